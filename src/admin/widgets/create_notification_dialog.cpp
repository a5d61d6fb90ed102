/*
 * Shows the editor for a notification and saves it through the provider. Whether m_notification is
 * set decides between editing and creating, in the wording, the prefill and the provider call. The
 * constructor builds the widgets from top to bottom, wires and styles them, then fills them in.
 * The pickers write m_date and m_time, input() gathers the form, and submitForm() checks it, sends
 * it and closes the dialog on success. m_submitting and m_closed keep a running save from being
 * started twice or from reporting into a dialog that was closed meanwhile.
 */
#include "admin/widgets/create_notification_dialog.h"

#include "admin/models/console_failure_text.h"
#include "admin/providers/notification_provider.h"
#include "admin/widgets/management_ui.h"
#include "platform/clock.h"
#include "utils/accounting_time_service.h"
#include "utils/display_dates.h"
#include "utils/owned_task.h"
#include "widgets/app_icons.h"
#include "widgets/app_theme_applier.h"
#include "widgets/busy_ring.h"
#include "widgets/dashboard_icons.h"
#include "widgets/dialog_presenter.h"
#include "widgets/schedule_pickers.h"
#include "widgets/toggle_switch.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace admin {

using namespace securityui;
using namespace managementui;
namespace rules = AnnouncementRules;

namespace {

// One entry of a drop-down: the label is shown beside a dot in the colour, while the value is
// stored as the item's data, which is what records are matched against and what input() reads
// back.
struct Option
{
    QString label;
    QString value;
    QColor colour;
};

// The first entry is what a new notification starts with, because a combo box selects the first
// item added to it. input() also relies on index 0 being that untouched start.
const QList<Option> &typeOptions()
{
    static const QList<Option> options = {
        {QStringLiteral("اعلان"), QStringLiteral("announcement"), QColor(0xFF3B82F6)},
        {QStringLiteral("تبلیغاتی"), QStringLiteral("promotional"), QColor(0xFF8B5CF6)},
        {QStringLiteral("سیستمی"), QStringLiteral("system"), QColor(0xFF10B981)},
    };
    return options;
}

// As with the types, order matters: "all" comes first, so a new notification addresses everyone
// until another audience is picked.
const QList<Option> &audienceOptions()
{
    static const QList<Option> options = {
        {QStringLiteral("همه کاربران"), QStringLiteral("all"), QColor(0xFF6B7280)},
        {QStringLiteral("صرافان"), QStringLiteral("accountants"), QColor(0xFF3B82F6)},
        {QStringLiteral("مشتریان"), QStringLiteral("clients"), QColor(0xFF10B981)},
        {QStringLiteral("مدیران"), QStringLiteral("admins"), QColor(0xFF8B5CF6)},
    };
    return options;
}

QIcon dot(const QColor &colour)
{
    QPixmap pixmap(12, 12);
    // A new pixmap has undefined content, so it is cleared before the 8-pixel circle is drawn with
    // a 2-pixel margin on each side (2 + 8 + 2 = 12).
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(2, 2, 8, 8));
    return QIcon(pixmap);
}

QComboBox *selector(const QString &name, const QList<Option> &options, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    for (const Option &o : options)
        box->addItem(dot(o.colour), o.label, o.value);
    // The width hint of the longest label is ignored, so the box follows the column's width and
    // cannot push a narrow dialog wider; the minimum keeps it usable.
    box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    box->setMinimumWidth(80);
    return box;
}

QLabel *caption(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    // The style sheet set in applyLook() finds captions by this property, since each has an object
    // name of its own.
    label->setProperty("role", QStringLiteral("caption"));
    label->setWordWrap(true);
    label->setMinimumWidth(40);
    return label;
}

} // namespace

// The build steps must come before the connections and applyLook(), which use the widgets those
// steps create. Filling in comes after the connections, so that switching a toggle already updates
// its word and the schedule box. The dialog belongs to the window of context, while context itself
// is kept for the success message shown after closing.
CreateNotificationDialog::CreateNotificationDialog(NotificationProvider *provider,
                                                   std::optional<AppNotification> notification,
                                                   std::function<void()> onSuccess, QWidget *context)
    : QDialog(context ? context->window() : nullptr), m_provider(provider),
      m_notification(std::move(notification)), m_onSuccess(std::move(onSuccess)), m_context(context)
{
    setObjectName(QStringLiteral("createNotificationDialog"));
    if (context)
        setLayoutDirection(context->layoutDirection());
    // A window 359 pixels wide is compact, one of 360 is not. It is measured once, here, so a
    // later resize does not change the sizes.
    const bool compact = context && context->window()->width() < 360;

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("editorContent"));
    auto *column = new QVBoxLayout(content);
    const int pad = sized(compact, 20, 14);
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(8);
    scroll->setWidget(content);
    outer->addWidget(scroll);

    QLabel *title = addHeader(column, content);
    addTextFields(column, content);
    addChoices(column, content);
    column->addWidget(buildSwitches(content));
    column->addWidget(buildScheduleBox(content));
    column->addSpacing(6);
    column->addLayout(buildButtons(content));

    connect(m_active, &QAbstractButton::toggled, this, [this] { updateSwitchWords(); });
    connect(m_scheduled, &QAbstractButton::toggled, this, [this] {
        updateSwitchWords();
        updateScheduleBox();
    });
    applyLook(compact, title);
    // activated comes only from the user, not from setCurrentIndex(), so filling in a record
    // leaves the mark unset. It also comes when the user picks the entry already shown, which lets
    // input() tell a deliberate first entry from an untouched one.
    connect(m_type, &QComboBox::activated, this, [this] { m_type->setProperty("touched", true); });
    connect(m_audience, &QComboBox::activated, this, [this] { m_audience->setProperty("touched", true); });

    // A new notification starts active; an existing one brings its own state.
    if (m_notification)
        initializeWithNotification(*m_notification);
    else
        m_active->setChecked(true);
    // Needed even after filling in: a toggle that does not change sends no signal. For an inactive
    // record without a schedule neither switch moves, and without these calls the state words
    // would stay blank and the schedule box would stay visible.
    updateSwitchWords();
    updateScheduleBox();
    const int available = context ? context->window()->width() : 480;
    // The width stays between 280 and 520: a window of 400 gives 376, one of 1000 gives 520, one
    // of 300 gives 280 because 276 is too little. The height is the window's less 40, at most 720,
    // so 700 gives 660. Without a context it is 456 by 720.
    resize(std::min(520, std::max(280, available - 24)), std::min(720, context ? context->window()->height() - 40 : 720));
}

// Returns the title label because applyLook() may have to recolour it for the dark theme. The
// close button ends in reject(), just like Cancel.
QLabel *CreateNotificationDialog::addHeader(QVBoxLayout *column, QWidget *content)
{
    const Tones t = tones();
    const qreal dpr = devicePixelRatioF();
    auto *header = new QHBoxLayout;
    auto *title = new QLabel(isEdit() ? QStringLiteral("ویرایش اعلان") : QStringLiteral("ایجاد اعلان جدید"), content);
    title->setObjectName(QStringLiteral("editorTitle"));
    title->setWordWrap(true);
    title->setMinimumWidth(40);
    header->addWidget(title, 1);
    auto *close = new QPushButton(content);
    close->setObjectName(QStringLiteral("editorClose"));
    close->setAccessibleName(QStringLiteral("بستن"));
    close->setFlat(true);
    close->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; padding: 6px; }"));
    close->setIcon(QIcon(crossPixmap(22, t.muted, dpr)));
    close->setIconSize(QSize(22, 22));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    header->addWidget(close);
    column->addLayout(header);
    return title;
}

// Creates the title and message fields, each followed by its own error label. The labels start
// hidden and take no room until submitForm() finds a problem with that field.
void CreateNotificationDialog::addTextFields(QVBoxLayout *column, QWidget *content)
{
    const Tones t = tones();
    const qreal dpr = devicePixelRatioF();
    column->addWidget(caption(QStringLiteral("mainSection"), QStringLiteral("اطلاعات اصلی"), content));
    column->addWidget(caption(QStringLiteral("titleLabel"), QStringLiteral("عنوان اعلان"), content));
    m_title = new QLineEdit(content);
    m_title->setObjectName(QStringLiteral("titleField"));
    m_title->addAction(QIcon(dashboardIconPixmap(DashboardIcon::receipt, 18, t.muted, dpr)),
                       QLineEdit::LeadingPosition);
    m_title->setMinimumWidth(60);
    column->addWidget(m_title);
    m_titleError = caption(QStringLiteral("titleError"), QString(), content);
    m_titleError->hide();
    column->addWidget(m_titleError);
    column->addWidget(caption(QStringLiteral("messageLabel"), QStringLiteral("متن اعلان"), content));
    m_message = new QPlainTextEdit(content);
    m_message->setObjectName(QStringLiteral("messageField"));
    // Tab moves on to the next control instead of writing a tab character into the message.
    m_message->setTabChangesFocus(true);
    m_message->setMinimumWidth(60);
    // Room for four lines plus 24 pixels of padding and frame: with a line spacing of 20 that is
    // 104. Longer messages scroll inside the field.
    m_message->setFixedHeight(m_message->fontMetrics().lineSpacing() * 4 + 24);
    column->addWidget(m_message);
    m_messageError = caption(QStringLiteral("messageError"), QString(), content);
    m_messageError->hide();
    column->addWidget(m_messageError);
}

void CreateNotificationDialog::addChoices(QVBoxLayout *column, QWidget *content)
{
    column->addWidget(caption(QStringLiteral("settingsSection"), QStringLiteral("تنظیمات"), content));
    column->addWidget(caption(QStringLiteral("typeLabel"), QStringLiteral("نوع اعلان"), content));
    m_type = selector(QStringLiteral("typeSelector"), typeOptions(), content);
    column->addWidget(m_type);
    column->addWidget(caption(QStringLiteral("audienceLabel"), QStringLiteral("مخاطب"), content));
    m_audience = selector(QStringLiteral("audienceSelector"), audienceOptions(), content);
    column->addWidget(m_audience);
}

// Builds both switches with one helper and stores them in m_active and m_scheduled, with their
// state words beside them. The words are still empty here; updateSwitchWords() fills them once the
// constructor is done with the prefill.
QWidget *CreateNotificationDialog::buildSwitches(QWidget *content)
{
    const qreal dpr = devicePixelRatioF();
    auto *switches = new QWidget(content);
    switches->setObjectName(QStringLiteral("switchBox"));
    switches->setAttribute(Qt::WA_StyledBackground);
    auto *switchColumn = new QVBoxLayout(switches);
    switchColumn->setContentsMargins(12, 8, 12, 8);
    // toggle and word are references to the caller's members and are assigned inside. The name
    // becomes the stem of the object names: "active" yields activeLabel, activeState and
    // activeSwitch.
    auto addSwitch = [&](const QString &name, const QString &label, const QColor &colour, QPixmap icon,
                         ToggleSwitch *&toggle, QLabel *&word) {
        auto *row = new QHBoxLayout;
        auto *mark = new QLabel(switches);
        mark->setPixmap(icon);
        row->addWidget(mark);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *text = caption(name + QStringLiteral("Label"), label, switches);
        texts->addWidget(text);
        word = new QLabel(switches);
        word->setObjectName(name + QStringLiteral("State"));
        word->setProperty("colour", colour.name());
        texts->addWidget(word);
        row->addLayout(texts, 1);
        toggle = new ToggleSwitch(switches);
        toggle->setObjectName(name + QStringLiteral("Switch"));
        toggle->setCheckable(true);
        toggle->setAccessibleName(label);
        row->addWidget(toggle);
        switchColumn->addLayout(row);
    };
    addSwitch(QStringLiteral("active"), QStringLiteral("وضعیت اعلان"), rules::kGreen,
              dashboardIconPixmap(DashboardIcon::bell, 20, rules::kGreen, dpr), m_active, m_activeWord);
    addSwitch(QStringLiteral("scheduled"), QStringLiteral("زمان\u200Cبندی ارسال"), rules::kAmber,
              glyph(Glyph::clock, 20, rules::kAmber, dpr), m_scheduled, m_scheduledWord);
    return switches;
}

// Creates the box with the date and time buttons but decides neither its visibility nor the
// buttons' texts: both come from updateScheduleBox(), which must run before the dialog is shown.
QWidget *CreateNotificationDialog::buildScheduleBox(QWidget *content)
{
    const Tones t = tones();
    const qreal dpr = devicePixelRatioF();
    m_scheduleBox = new QWidget(content);
    m_scheduleBox->setObjectName(QStringLiteral("scheduleBox"));
    m_scheduleBox->setAttribute(Qt::WA_StyledBackground);
    auto *scheduleColumn = new QVBoxLayout(m_scheduleBox);
    scheduleColumn->setContentsMargins(12, 8, 12, 8);
    auto *scheduleCaption = new QHBoxLayout;
    auto *clock = new QLabel(m_scheduleBox);
    clock->setPixmap(glyph(Glyph::clock, 18, rules::kAmber, dpr));
    scheduleCaption->addWidget(clock);
    scheduleCaption->addWidget(caption(QStringLiteral("scheduleCaption"), QStringLiteral("زمان\u200Cبندی ارسال:"),
                                       m_scheduleBox),
                               1);
    scheduleColumn->addLayout(scheduleCaption);
    auto *pickers = new QHBoxLayout;
    m_dateButton = new QPushButton(m_scheduleBox);
    m_dateButton->setObjectName(QStringLiteral("dateField"));
    m_dateButton->setIcon(QIcon(appIconPixmap(AppIcon::calendarToday, 18, t.muted, dpr)));
    m_dateButton->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_timeButton = new QPushButton(m_scheduleBox);
    m_timeButton->setObjectName(QStringLiteral("timeField"));
    m_timeButton->setIcon(QIcon(glyph(Glyph::clock, 18, t.muted, dpr)));
    m_timeButton->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    pickers->addWidget(m_dateButton, 1);
    pickers->addWidget(m_timeButton, 1);
    scheduleColumn->addLayout(pickers);
    // The pickers are coroutines, so a click only starts a task bound to this dialog and returns
    // while the picker is open.
    connect(m_dateButton, &QPushButton::clicked, this,
            [this] { OwnedTask::start(this, pickDate(), "pickDate"); });
    connect(m_timeButton, &QPushButton::clicked, this,
            [this] { OwnedTask::start(this, pickTime(), "pickTime"); });
    return m_scheduleBox;
}

QHBoxLayout *CreateNotificationDialog::buildButtons(QWidget *content)
{
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    m_cancel = new QPushButton(QStringLiteral("انصراف"), content);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_cancel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_submit = new QPushButton(isEdit() ? QStringLiteral("بروزرسانی") : QStringLiteral("ایجاد اعلان"), content);
    m_submit->setObjectName(QStringLiteral("submitButton"));
    m_submit->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // The layout sits on the button itself, so the ring is centred over the place of the text.
    // setSubmitting() empties the text while the ring shows, which keeps the two from overlapping.
    auto *ringRow = new QHBoxLayout(m_submit);
    ringRow->setContentsMargins(0, 0, 0, 0);
    auto *ring = new BusyRing(18, m_submit);
    ring->setColor(Qt::white);
    ring->hide();
    m_submitRing = ring;
    ringRow->addWidget(ring, 0, Qt::AlignCenter);
    connect(m_submit, &QPushButton::clicked, this,
            [this] { OwnedTask::start(this, submitForm(), "submitForm"); });
    buttons->addWidget(m_cancel, 1);
    buttons->addWidget(m_submit, 1);
    return buttons;
}

// Gives the single-line controls one common height and styles the whole dialog from its own sheet.
// It reaches into the widgets of all the build steps, so it has to run after the last of them.
void CreateNotificationDialog::applyLook(bool compact, QLabel *title)
{
    const Tones t = tones();
    const int field = sized(compact, 44, 38);
    for (QWidget *w : {static_cast<QWidget *>(m_title), static_cast<QWidget *>(m_type),
                       static_cast<QWidget *>(m_audience), static_cast<QWidget *>(m_dateButton),
                       static_cast<QWidget *>(m_timeButton), static_cast<QWidget *>(m_cancel),
                       static_cast<QWidget *>(m_submit)})
        w->setFixedHeight(field);
    // The first arg() call fills %1 to %6 in one go; the two after it fill the lowest markers
    // left, %7 with the normal text size and %8 with the title size, so their order counts. Within
    // the sheet, the later padding rule for the message field overrides the shared one above it,
    // and rules by object name win over the caption role.
    setStyleSheet(QStringLiteral("QDialog, #editorContent { background: %1; }"
                                 "QLabel { font-family: Vazirmatn; color: %2; font-size: %7px; }"
                                 "#editorTitle { font-weight: 700; font-size: %8px; color: %5; }"
                                 "QLabel[role=\"caption\"] { color: %3; }"
                                 "#mainSection, #settingsSection { color: %5; font-weight: 700; }"
                                 "#titleError, #messageError { color: #F44336; font-size: 12px; }"
                                 "QLineEdit, QPlainTextEdit, QComboBox, #dateField, #timeField {"
                                 " background: %4; border: 1px solid %6; border-radius: 10px; padding: 0 10px;"
                                 " font-family: Vazirmatn; color: %2; font-size: %7px; }"
                                 "QPlainTextEdit { padding: 6px; }"
                                 "#switchBox, #scheduleBox { background: %4; border: 1px solid %6; border-radius: 12px; }"
                                 "#cancelButton { color: %5; background: transparent; border: 1px solid %5;"
                                 " border-radius: 10px; font-family: Vazirmatn; }"
                                 "#submitButton { color: white; background: %5; border: none; border-radius: 10px;"
                                 " font-family: Vazirmatn; font-weight: 600; }"
                                 "#submitButton:disabled, #cancelButton:disabled { opacity: 0.6; }")
                      .arg(t.surface.name(), t.text.name(), t.muted.name(QColor::HexArgb), t.page.name(),
                           kNavy.name(), t.boxBorder.name(QColor::HexArgb))
                      .arg(sized(compact, 14, 13))
                      .arg(sized(compact, 18, 16)));
    // In the dark theme the title takes the text colour instead of navy. A widget's own sheet wins
    // over its parent's, so this overrides the #editorTitle rule without touching its size or
    // weight.
    if (AppThemeApplier::current().isDark())
        title->setStyleSheet(QStringLiteral("color: %1;").arg(t.text.name()));
}

// Puts a record into the form. A type or audience the lists do not offer leaves its box at the
// first entry; input() then hands back the record's own value as long as the user has not chosen
// in that box.
void CreateNotificationDialog::initializeWithNotification(const AppNotification &n)
{
    m_title->setText(n.title);
    m_message->setPlainText(n.message);
    const int type = m_type->findData(n.type);
    if (type >= 0)
        m_type->setCurrentIndex(type);
    const int audience = m_audience->findData(n.targetAudience);
    if (audience >= 0)
        m_audience->setCurrentIndex(audience);
    m_active->setChecked(n.isActive);
    if (n.scheduledFor) {
        const QDateTime wall = rules::scheduleWallTime(*n.scheduledFor);
        m_date = wall.date();
        // Seconds are dropped, as in setScheduleTime(): 14:35:42 becomes 14:35, the precision the
        // picker works in.
        m_time = QTime(wall.time().hour(), wall.time().minute());
        // Comes after the date and time are stored, because switching on runs updateScheduleBox()
        // at once, and that reads them.
        m_scheduled->setChecked(true);
    }
}

// Takes a copy of the form as it stands, without checking it; submitForm() passes the copy to the
// rules. The date and time go along even with the schedule switch off, and the scheduled flag
// tells whether they were meant.
rules::EditorInput CreateNotificationDialog::input() const
{
    rules::EditorInput in;
    in.title = m_title->text();
    in.message = m_message->toPlainText();
    // Suppose a record has the type "x", which is not in the list: the box shows the first entry,
    // announcement, but "x" is returned while the box is untouched. Once the user picks an entry,
    // even announcement itself, the box's value counts. The audience below works the same way.
    in.type = m_type->currentData().toString();
    // A type or audience of the record that the lists do not offer stays as it was.
    if (m_notification && m_type->findData(m_notification->type) < 0 && m_type->currentIndex() == 0 &&
        !m_type->property("touched").toBool())
        in.type = m_notification->type;
    in.audience = m_audience->currentData().toString();
    if (m_notification && m_audience->findData(m_notification->targetAudience) < 0 &&
        m_audience->currentIndex() == 0 && !m_audience->property("touched").toBool())
        in.audience = m_notification->targetAudience;
    in.active = m_active->isChecked();
    in.scheduled = m_scheduled->isChecked();
    in.date = m_date;
    in.time = m_time;
    return in;
}

// An invalid date leaves the earlier choice in place; the button's text is refreshed either way.
void CreateNotificationDialog::setScheduleDate(const QDate &date)
{
    if (date.isValid() && m_date != date)
        m_date = date;
    updateScheduleBox();
}

void CreateNotificationDialog::setScheduleTime(const QTime &time)
{
    // Cut to the minute before comparing, so 09:30:20 counts as the 09:30 already held. An invalid
    // time gives an invalid value here, and the isValid() test below keeps it out of m_time.
    const QTime minute(time.hour(), time.minute());
    if (time.isValid() && m_time != minute)
        m_time = minute;
    updateScheduleBox();
}

// Opens on the date already chosen, or on today, and offers nothing before today. Today is Kabul's
// date, which can already be tomorrow by UTC. A picker closed without a choice changes nothing.
QCoro::Task<void> CreateNotificationDialog::pickDate()
{
    QPointer<CreateNotificationDialog> self(this);
    const QDate today = AccountingTimeService::todayInKabul();
    auto pick = SchedulePickers::pickDate(this, m_date.value_or(today), today,
                                          lastSelectableDate());
    const std::optional<QDate> chosen = co_await pick;
    // The dialog can be destroyed while the picker is open; no member may be used before this
    // test.
    if (!self)
        co_return;
    if (chosen)
        setScheduleDate(*chosen);
}

QCoro::Task<void> CreateNotificationDialog::pickTime()
{
    QPointer<CreateNotificationDialog> self(this);
    // Without an earlier choice the picker opens at the present Kabul minute: 08:00 UTC is 12:30
    // there. Whether the chosen moment has passed is not judged here, since the date may still
    // change; submitForm() has it checked against the clock.
    const QTime now = AccountingTimeService::inKabul(Clock::instance().nowUtc()).time();
    auto pick = SchedulePickers::pickTime(this, m_time.value_or(QTime(now.hour(), now.minute())));
    const std::optional<QTime> chosen = co_await pick;
    if (!self)
        co_return;
    if (chosen)
        setScheduleTime(*chosen);
}

// Writes on or off beside each switch, in the switch's own colour when on and in grey when off. It
// reads both switches afresh, so it can be called at any time after they are built.
void CreateNotificationDialog::updateSwitchWords()
{
    auto word = [](QLabel *label, bool on, const QColor &colour) {
        label->setText(on ? QStringLiteral("فعال") : QStringLiteral("غیرفعال"));
        label->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(on ? colour.name() : QStringLiteral("#9E9E9E")));
    };
    word(m_activeWord, m_active->isChecked(), rules::kGreen);
    word(m_scheduledWord, m_scheduled->isChecked(), rules::kAmber);
}

// Brings the box in line with the switch, m_date and m_time, and must be called after a change to
// one of them. Hiding the box does not clear the values, so switching the schedule off and on
// again brings back the earlier choice.
void CreateNotificationDialog::updateScheduleBox()
{
    m_scheduleBox->setVisible(m_scheduled->isChecked());
    // The console's dates: Gregorian, Persian digits; the time 24-hour beside it.
    m_dateButton->setText(m_date ? DisplayDates::date(*m_date, TextLanguage::Dari,
                                                      DisplayDates::Calendar::Gregorian)
                                 : QStringLiteral("انتخاب تاریخ"));
    m_timeButton->setText(m_time ? DisplayDates::clock(*m_time, TextLanguage::Dari)
                                 : QStringLiteral("انتخاب زمان"));
}

// Locks or frees both bottom buttons and swaps the submit text for the ring. The close button in
// the header stays usable, so the dialog can be closed during a save; done() records that for
// submitForm().
void CreateNotificationDialog::setSubmitting(bool submitting)
{
    m_submitting = submitting;
    m_cancel->setEnabled(!submitting);
    m_submit->setEnabled(!submitting);
    m_submit->setText(submitting ? QString()
                                 : (isEdit() ? QStringLiteral("بروزرسانی") : QStringLiteral("ایجاد اعلان")));
    m_submitRing->setVisible(submitting);
}

// accept() and reject() both end here, which makes it the one place to note the closing. A closed
// dialog can still exist, so submitForm() needs this flag besides its check that the object is
// alive.
void CreateNotificationDialog::done(int result)
{
    m_closed = true;
    QDialog::done(result);
}

// Checks the form, sends it and reports the outcome. A problem found by the rules ends it before
// anything is sent. While the request runs the buttons are locked; a failed save unlocks them and
// keeps the entries for another try, and a successful one closes the dialog.
QCoro::Task<void> CreateNotificationDialog::submitForm()
{
    // The disabled button stops a second click; this also stops a second call that does not come
    // from the button.
    if (m_submitting)
        co_return;
    QPointer<CreateNotificationDialog> self(this);
    const rules::EditorInput in = input();
    const rules::EditorProblem problem = rules::check(in, Clock::instance().nowUtc());
    // Both labels are set on each try, so an error from the last attempt disappears once its field
    // is in order. The rules name one problem at a time, hence at most one label shows.
    m_titleError->setVisible(problem == rules::EditorProblem::title);
    m_messageError->setVisible(problem == rules::EditorProblem::message);
    if (problem == rules::EditorProblem::title) {
        m_titleError->setText(rules::problemText(problem));
        co_return;
    }
    if (problem == rules::EditorProblem::message) {
        m_messageError->setText(rules::problemText(problem));
        co_return;
    }
    // Schedule problems have no label of their own in the form and are shown in a message bar
    // instead.
    if (problem == rules::EditorProblem::schedule || problem == rules::EditorProblem::pastSchedule) {
        showBar(this, rules::problemText(problem), AppMessageKind::error);
        co_return;
    }
    // Held as a guarded pointer because the provider may go away during the wait; the failure
    // branch at the end tests it again before asking for its error.
    QPointer<NotificationProvider> provider = m_provider;
    if (!provider)
        co_return;
    setSubmitting(true);
    // Built from the copy taken before the checks, so what is sent is exactly what was checked,
    // even if the fields are edited during the save.
    const QVariantMap body = rules::body(in);
    bool ok = false;
    try {
        if (m_notification) {
            auto save = provider->updateNotification(m_notification->id, body);
            ok = co_await save;
        } else {
            auto save = provider->createNotification(body);
            ok = co_await save;
        }
    } catch (const std::exception &) {
        // An exception's own text is no message for an administrator.
        if (self && !m_closed) {
            // Unlocks the form so the administrator can try again with the entries still in place.
            setSubmitting(false);
            showBar(this, QStringLiteral("خطا در ایجاد اعلان"), AppMessageKind::error);
        }
        co_return;
    }
    // Closing the dialog during the save ends the matter here: no message appears and onSuccess is
    // not called.
    if (!self || m_closed)
        co_return;
    setSubmitting(false);
    if (ok) {
        // Copied into locals because accept() closes the dialog, and it may not outlive that; from
        // there on no member is used. The guarded context also covers a page that has gone, in
        // which case only the message is skipped.
        QPointer<QWidget> context = m_context;
        const auto onSuccess = m_onSuccess;
        const bool edit = isEdit();
        accept();
        if (context)
            showBar(context,
                    edit ? QStringLiteral("اعلان با موفقیت بروزرسانی شد")
                         : QStringLiteral("اعلان با موفقیت ایجاد شد"),
                    AppMessageKind::success);
        // Called last, after the dialog has closed, so whatever the caller does in it no longer
        // meets an open editor.
        if (onSuccess)
            onSuccess();
        co_return;
    }
    // The provider answered without success: its own error, if it still exists and has one, goes
    // to consoleFailureText() along with a general text. The dialog stays open.
    std::optional<QString> error;
    if (provider)
        error = provider->error();
    showBar(this, consoleFailureText(error, QStringLiteral("خطا در ایجاد اعلان")),
            AppMessageKind::error);
}

} // namespace admin
