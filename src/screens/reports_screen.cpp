/*
 * Shows the reports page and runs its dialogs for filtering currencies, handling pending
 * transactions and exporting a PDF. The figures, filters and loading flag live in a ReportsState:
 * controls call it, its changed signal leads to rebuild(), and rebuild() draws the whole body
 * again from what the state then holds. Loading starts on the first show, not in the constructor.
 * Dialogs and exports are coroutines started through OwnedTask; after each wait they check a
 * QPointer to the screen before touching it. Small cards and label helpers at the top supply the
 * look, with colours taken from the palette at build time.
 */
#include "screens/reports_screen.h"

#include "l10n/app_localizations.h"
#include "l10n/report_localizations.h"
#include "l10n/transaction_localizations.h"
#include "providers/auth_provider.h"
#include "utils/afghan_calendar.h"
#include "utils/app_colors.h"
#include "utils/owned_task.h"
#include "widgets/app_button.h"
#include "widgets/active_locale.h"
#include "widgets/app_icons.h"
#include "widgets/app_message.h"
#include "widgets/app_bar.h"
#include "widgets/app_check_box.h"
#include "widgets/client_icons.h"
#include "widgets/confirmation_dialog.h"
#include "widgets/dashboard_icons.h"
#include "widgets/date_filter_sheet.h"
#include "widgets/dialog_presenter.h"
#include "widgets/toggle_switch.h"
#include "utils/name_initial.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Maps each ASCII digit to the same place in the block starting at U+06F0: '7' is 0x30 + 7, so it
// becomes 0x06F0 + 7 = U+06F7. Commas, signs and letters pass through unchanged. The text is taken
// by value, so the caller's string keeps its own digits.
QString toPersianDigits(QString text)
{
    for (QChar &c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            c = QChar(0x06F0 + (c.unicode() - '0'));
    }
    return text;
}

// Judges the theme by the window colour itself, on Qt's lightness scale of 0 to 255, so it follows
// whatever palette the widget has at the moment of the call.
bool isDark(const QWidget *widget)
{
    return widget->palette().color(QPalette::Window).lightness() < 128;
}

// The palette's Highlight role serves as the page's primary colour. A widget with its own palette
// gives its own answer, so callers pass the screen when they want the page's colour.
QColor primary(const QWidget *widget)
{
    return widget->palette().color(QPalette::Highlight);
}

// Built on isDark(), so the themed AppColors shades and the backgrounds picked by hand in
// rebuild() switch at the same threshold.
Brightness brightnessOf(const QWidget *widget)
{
    return isDark(widget) ? Brightness::dark : Brightness::light;
}

// These three stay the same in light and dark themes. Green fills the export button, red marks
// deleting, clearing and warnings, and orange marks pending transactions.
const QColor kGreen(0x2E, 0x7D, 0x32);
const QColor kRed(0xD3, 0x2F, 0x2F);
const QColor kOrange(0xEF, 0x6C, 0x00);

// Common maker for the page's text. The defaults give a wrapping label in the inherited size and
// colour, and wrap also decides how the label competes for width in a row.
QLabel *makeLabel(const QString &text, QWidget *parent, int pointSize = 0, bool bold = false,
                  std::optional<QColor> color = std::nullopt, bool wrap = true)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(wrap);
    QFont font = label->font();
    // Zero means keep the inherited size. QFont accepts only point sizes above zero, so the
    // default must not reach setPointSize().
    if (pointSize > 0)
        font.setPointSize(pointSize);
    font.setBold(bold);
    label->setFont(font);
    // Without a colour the palette is left alone and the label keeps following its parent. With
    // one, the colour is fixed for the life of the label, which is why a theme change needs new
    // labels.
    if (color) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, *color);
        label->setPalette(palette);
    }
    // A wrapping label gives up width to its row; a one-line label keeps its text.
    label->setSizePolicy(wrap ? QSizePolicy::Ignored : QSizePolicy::Preferred, QSizePolicy::Preferred);
    return label;
}

// Rounded corners and a border in the theme's colours. The rule names a property, not the
// object name: callers name the frame for tests, and the rule must still match it.
void frameAsCard(QFrame *frame, const QWidget *theme, std::optional<QColor> background = std::nullopt,
                 int radius = 12)
{
    // Both colours are written into the style sheet as plain values, so a finished card does not
    // follow a later palette change. The property is set before the style sheet because Qt does
    // not match property selectors again by itself when a property changes later.
    const QColor base = background.value_or(theme->palette().color(QPalette::Base));
    const QColor border = theme->palette().color(QPalette::Mid);
    frame->setProperty("reportCard", true);
    frame->setStyleSheet(QStringLiteral("QFrame[reportCard=\"true\"] { background: %1; border: 1px solid %2; "
                                        "border-radius: %3px; }")
                             .arg(base.name(), border.name())
                             .arg(radius));
}

QFrame *card(QWidget *parent, std::optional<QColor> background = std::nullopt)
{
    auto *frame = new QFrame(parent);
    frameAsCard(frame, parent, background);
    return frame;
}

// One line cut with an ellipsis when it does not fit; text() keeps the whole text.
class ElidedLabel : public QLabel
{
public:
    using QLabel::QLabel;
    // A minimum width of zero lets a row squeeze the label below the width of its text. With
    // QLabel's own hint a long date range or currency list would push its neighbours out.
    QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }

protected:
    // Replaces QLabel's painting completely, so only plain text in one line is drawn. The cut is
    // worked out again on every paint from the current width, so widening the window brings back
    // more of the text.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        const QRect box = contentsRect();
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, box.width());
        // AlignLeading follows the layout direction: the text starts at the left in a
        // left-to-right layout and at the right in a right-to-left one.
        painter.drawText(box, int(Qt::AlignLeading | Qt::AlignVCenter), shown);
    }
};

// The Ignored width means the label takes just what its row gives it, so callers add it with a
// stretch factor. The tool tip carries the whole text for when the painted line is cut.
QLabel *elidedLabel(const QString &text, QWidget *parent)
{
    auto *label = new ElidedLabel(text, parent);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setToolTip(text);
    return label;
}

QLabel *iconLabel(const QPixmap &pixmap, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(pixmap);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return label;
}

// A small rounded button in the primary colour with a white icon.
void stylePrimaryIconButton(QToolButton *button, const QPixmap &icon, const QColor &primaryColour)
{
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(18, 18));
    button->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 8px; "
                                         "padding: 5px; }")
                              .arg(primaryColour.name()));
}

// Picks among three wordings given in the code as UTF-8, for the few texts not taken from the
// catalogue. Only the start of the locale name counts, so "en_US" gives the English text, and a
// locale that is neither English nor Pashto gets the Persian one.
QString textFor(const QWidget *w, const char *en, const char *fa, const char *ps)
{
    const QString name = catalogueOf(w).localeName();
    if (name.startsWith(QLatin1String("en")))
        return QString::fromUtf8(en);
    if (name.startsWith(QLatin1String("ps")))
        return QString::fromUtf8(ps);
    return QString::fromUtf8(fa);
}

} // namespace

// --- CurrencySection, StatCard, PendingTransactionCard -----------------------------------

CurrencySection::CurrencySection(const QString &title, double deposits, double withdrawals,
                                 double net, std::optional<double> commission, bool showCommission,
                                 QWidget *parent)
    : QWidget(parent)
{
    const ReportLocalizations texts = catalogueOf(parent).report();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *header = new QHBoxLayout;
    header->addWidget(iconLabel(dashboardIconPixmap(DashboardIcon::exchange, 18,
                                                    parent->palette().color(QPalette::WindowText)),
                                this));
    auto *heading = makeLabel(title, this, 0, true);
    heading->setObjectName(QStringLiteral("currency-section-title"));
    header->addWidget(heading, 1);
    column->addLayout(header);
    // Builds one line of label and amount, so all figures share the same rounding, digits and
    // alignment. The lambda captures by reference, which holds because it is called only while
    // this constructor runs.
    const auto row = [&](const QString &name, const QString &label, const QColor &color, double amount) {
        auto *line = new QHBoxLayout;
        line->addWidget(makeLabel(label, this), 1);
        auto *value = makeLabel(ReportsScreen::formatNumber(amount), this, 0, true, color, false);
        value->setObjectName(name);
        value->setLayoutDirection(Qt::LeftToRight); // the minus stays in front of the number
        // The label was just forced to left-to-right, so its own direction can no longer say where
        // the row ends. The section's direction is asked instead, and AlignAbsolute stops Qt from
        // mirroring the result: the amount sits at the right in left-to-right layouts and at the
        // left in right-to-left ones.
        value->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
        if (layoutDirection() == Qt::RightToLeft)
            value->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
        value->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        line->addWidget(value);
        column->addLayout(line);
    };
    const Brightness brightness = brightnessOf(parent);
    row(QStringLiteral("currency-deposits"), texts.reportTotalDeposits(),
        AppColors::successTextThemed(brightness), deposits);
    row(QStringLiteral("currency-withdrawals"), texts.reportTotalWithdrawals(),
        AppColors::dangerTextThemed(brightness), withdrawals);
    // The commission line needs both the flag and a value, so the dereference below is reached
    // only when a value is present. The net is printed as passed in; it is not worked out from the
    // lines above it.
    if (showCommission && commission)
        row(QStringLiteral("currency-commission"), texts.reportTotalCommission(),
            AppColors::purpleTextThemed(brightness), *commission);
    row(QStringLiteral("currency-net"), texts.reportRemaining(), AppColors::accentTextThemed(brightness),
        net);
}

StatCard::StatCard(const QString &title, const QString &value, const QColor &color,
                   std::function<void()> onTap, QWidget *parent)
    : QFrame(parent)
    , m_onTap(std::move(onTap))
{
    frameAsCard(this, parent);
    auto *column = new QVBoxLayout(this);
    auto *number = makeLabel(toPersianDigits(value), this, 18, true, color);
    number->setObjectName(QStringLiteral("stat-value"));
    number->setAlignment(Qt::AlignCenter);
    auto *caption = makeLabel(title, this);
    caption->setAlignment(Qt::AlignCenter);
    column->addWidget(number);
    column->addWidget(caption);
    // Only a card with an action looks and behaves like a button. Without one it keeps the normal
    // cursor and stays out of the keyboard's tab order.
    if (m_onTap) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(title);
    }
}

void StatCard::mouseReleaseEvent(QMouseEvent *event)
{
    // The base handler runs first and the action last, so this method touches nothing of the card
    // after the action has run.
    QFrame::mouseReleaseEvent(event);
    if (m_onTap)
        m_onTap();
}

void StatCard::keyPressEvent(QKeyEvent *event)
{
    // Return, keypad Enter and Space act like a click and stop here, so the key does not also
    // reach a parent widget. Other keys, and all keys on a card without an action, go on to the
    // base class.
    if (m_onTap && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
                    || event->key() == Qt::Key_Space)) {
        m_onTap();
        return;
    }
    QFrame::keyPressEvent(event);
}

// The card shows one pending transaction but keeps no copy of it: editing and deleting are left to
// the two callbacks. Both must be set, because the buttons call them without a test and an empty
// std::function throws when called.
PendingTransactionCard::PendingTransactionCard(const Transaction &transaction,
                                               std::function<void()> onEdit,
                                               std::function<void()> onDelete, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("pendingCard"));
    frameAsCard(this, parent, std::nullopt, 10);
    auto *row = new QHBoxLayout(this);
    const QString name = transaction.senderName.trimmed();
    auto *badge = new QLabel(NameInitial::of(name, QStringLiteral("?")), this);
    badge->setObjectName(QStringLiteral("pending-badge"));
    badge->setAlignment(Qt::AlignCenter);
    // The fixed 36 by 36 size and the 18 pixel radius belong together: half the side makes the
    // badge a circle. Change one and the other must follow.
    badge->setFixedSize(36, 36);
    badge->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 18px; font-weight: bold;")
                             .arg(kOrange.name()));
    row->addWidget(badge);
    auto *texts = new QVBoxLayout;
    auto *title = makeLabel(name, this, 0, true);
    title->setObjectName(QStringLiteral("pending-name"));
    auto *amount = makeLabel(transaction.formattedSenderAmount(), this, 0, false,
                             palette().color(QPalette::PlaceholderText));
    amount->setObjectName(QStringLiteral("pending-amount"));
    texts->addWidget(title);
    texts->addWidget(amount);
    row->addLayout(texts, 1);
    auto *edit = new QToolButton(this);
    edit->setObjectName(QStringLiteral("pending-edit"));
    edit->setIcon(QIcon(clientIconPixmap(ClientIcon::edit, 20, parent->palette().color(QPalette::Highlight))));
    // The button shows only an icon, so the accessible name is its sole text for screen readers,
    // and the tool tip reuses it. The delete button below does the same.
    edit->setAccessibleName(textFor(parent, "Edit", "ویرایش", "سمول"));
    edit->setToolTip(edit->accessibleName());
    connect(edit, &QToolButton::clicked, this, [onEdit] { onEdit(); });
    auto *remove = new QToolButton(this);
    remove->setObjectName(QStringLiteral("pending-delete"));
    remove->setIcon(QIcon(clientIconPixmap(ClientIcon::deleteBin, 20, kRed)));
    remove->setAccessibleName(textFor(parent, "Delete", "حذف", "ړنګول"));
    remove->setToolTip(remove->accessibleName());
    connect(remove, &QToolButton::clicked, this, [onDelete] { onDelete(); });
    row->addWidget(edit);
    row->addWidget(remove);
}

// --- ReportsScreen -------------------------------------------------------------------------

QString ReportsScreen::formatNumber(double amount)
{
    const bool negative = amount < 0;
    // Amounts are shown whole. The sign is taken off before rounding and put back at the end, so
    // halves round away from zero on both sides: 2.5 gives 3 and -2.5 gives 3 with a minus.
    const qint64 whole = qint64(std::llround(std::abs(amount)));
    QString digits = QString::number(whole);
    // Commas go in from the right, so a position still to come is not shifted by one already
    // inserted. For "1234567" the index starts at 4, giving "1234,567", then 1, giving
    // "1,234,567". The test i > 0 keeps "123" free of a leading comma.
    for (int i = int(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    // Grouping comes before the digit change, and the sign is U+2212, the true minus, not the
    // ASCII hyphen. Code that reads the shown text back must expect both.
    return (negative ? QString(QChar(0x2212)) : QString()) + toPersianDigits(digits);
}

ReportsScreen::ReportsScreen(bool openPendingOnLoad, Environment environment, QWidget *parent)
    : Page(parent)
    , m_env(std::move(environment))
{
    setObjectName(QStringLiteral("reportsScreen"));
    // Reads the sources from m_env, not from the parameter, which was emptied by the move in the
    // initialiser list. The state is a child of the screen and so shares its lifetime.
    m_state = new ReportsState(m_env.sources, openPendingOnLoad, this);
    connect(m_state, &ReportsState::changed, this, &ReportsScreen::rebuild);
    connect(m_state, &ReportsState::notice, this, &ReportsScreen::showNotice);
    // A request for the pending dialog that arrives while the page is hidden is dropped, so no
    // dialog opens over another page.
    connect(m_state, &ReportsState::pendingDialogRequested, this, [this] {
        if (isVisible())
            OwnedTask::start(this, showPendingTransactions(), "showPendingTransactions");
    });
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // Must come last: rebuild() reads m_state and adds the body to m_column, so both have to exist
    // by now.
    rebuild();
}

ReportsScreen::~ReportsScreen()
{
    // Runs while the screen's own members are still alive. The state itself is deleted later, when
    // the QObject base class destroys its children.
    m_state->close();
}

void ReportsScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The page may be hidden and shown many times, but this starts the two loads only on the first
    // show. The flag is set before they start, so a show event arriving during them cannot start a
    // second pair.
    if (m_started)
        return;
    m_started = true;
    OwnedTask::start(this, m_state->loadReportsData(), "loadReportsData");
    OwnedTask::start(this, m_state->loadPendingTransactions(), "loadPendingTransactions");
}

void ReportsScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Texts and colours are fixed when widgets are built, so a new theme or language needs a new
    // body. The call is queued because replacing child widgets while Qt is still delivering the
    // change to them would disturb that delivery; a queued call is dropped if the screen is
    // destroyed first.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::LanguageChange
        || event->type() == QEvent::LocaleChange)
        QMetaObject::invokeMethod(this, &ReportsScreen::rebuild, Qt::QueuedConnection);
}

// The state names currencies by Persian keys, which are matched exactly and must not be translated
// or respelled here. An unknown key is returned as it is, so a new currency still shows some name
// before it gets a translation.
QString ReportsScreen::localizedCurrencyName(const QString &key) const
{
    const AppLocalizations l10n = catalogueOf(this);
    if (key == QStringLiteral("تومان بانکی"))
        return l10n.bankToman();
    if (key == QStringLiteral("تومان چک"))
        return l10n.chequeToman();
    if (key == QStringLiteral("افغانی"))
        return l10n.afghani();
    if (key == QStringLiteral("کلدار"))
        return l10n.kaldar();
    if (key == QStringLiteral("دالر"))
        return l10n.dollar();
    if (key == QStringLiteral("یورو"))
        return l10n.euro();
    if (key == QStringLiteral("لیر"))
        return l10n.lira();
    return key;
}

// Either end of the range may be open, which gives four wordings: between, from, until and all
// dates. The controls card and the PDF question both use this text, so they describe a range in
// the same way.
QString ReportsScreen::dateRangeText() const
{
    const ReportLocalizations texts = catalogueOf(this).report();
    const auto &start = m_state->startDate();
    const auto &end = m_state->endDate();
    if (start && end)
        return texts.reportBetween(AfghanCalendar::toAfghanDateWithMonth(*start),
                                   AfghanCalendar::toAfghanDateWithMonth(*end));
    if (start)
        return texts.reportFrom(AfghanCalendar::toAfghanDateWithMonth(*start));
    if (end)
        return texts.reportUntil(AfghanCalendar::toAfghanDateWithMonth(*end));
    return texts.reportAllDates();
}

void ReportsScreen::showNotice(ReportsState::Notice notice)
{
    // Notices are not kept for later: one that arrives while the page is hidden is lost.
    if (!isVisible())
        return;
    const AppLocalizations l10n = catalogueOf(this);
    const ReportLocalizations texts = l10n.report();
    switch (notice) {
    case ReportsState::Notice::loadFailed:
        AppMessage::snackBar(this, AppMessageKind::info, texts.reportLoadFailed());
        break;
    case ReportsState::Notice::connectionFailed:
        AppMessage::snackBar(this, AppMessageKind::info, texts.reportConnectionFailed());
        break;
    case ReportsState::Notice::autoRefreshOn:
        AppMessage::snackBar(this, AppMessageKind::info, texts.reportAutoRefreshEnabled());
        break;
    case ReportsState::Notice::autoRefreshOff:
        AppMessage::snackBar(this, AppMessageKind::info, texts.reportAutoRefreshDisabled());
        break;
    case ReportsState::Notice::deleted:
        AppMessage::snackBar(this, AppMessageKind::success, l10n.transactionDeleted());
        break;
    case ReportsState::Notice::deleteFailed:
        AppMessage::snackBar(this, AppMessageKind::error, l10n.transactionDeleteFailed());
        break;
    }
}

void ReportsScreen::rebuild()
{
    const AppLocalizations l10n = catalogueOf(this);
    const ReportLocalizations texts = l10n.report();
    int scroll = 0;
    if (m_body) {
        if (auto *area = m_body->findChild<QScrollArea *>())
            scroll = area->verticalScrollBar() ? 0 : 0;
        // A rebuild is often caused by a widget inside the old body, such as the scope menu, whose
        // signal is still running. Deleting the body at once would destroy that sender in
        // mid-call, so it goes when control returns to the event loop. Hiding it takes it out of
        // the layout until then.
        m_body->deleteLater();
        m_body->hide();
    }
    Q_UNUSED(scroll);
    // Nothing is carried over from the old body, so whatever must outlast a rebuild belongs in
    // m_state and not in a widget. Pointers to widgets of the body must not be kept across a state
    // change either.
    m_body = new QWidget(this);
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    m_column->addWidget(m_body);

    // Title bar.
    auto *bar = new AppBar(m_body, texts.reportTitle());
    bar->setObjectName(QStringLiteral("reports-app-bar"));
    QToolButton *back = bar->backButton();
    back->setObjectName(QStringLiteral("reports-back"));
    // Queued so that the bar's own signal has returned before anyone reacts; a listener may then
    // dispose of this page.
    connect(bar, &AppBar::backRequested, this, &ReportsScreen::backRequested,
            Qt::QueuedConnection);
    bar->titleLabel()->setObjectName(QStringLiteral("reports-title"));
    body->addWidget(bar);

    // While loading, the body is just the title bar and a busy mark. The early return leaves out
    // the controls too, so filters cannot be changed from here until the load ends.
    if (m_state->isLoading()) {
        auto *busy = new QProgressBar(m_body);
        busy->setObjectName(QStringLiteral("reports-loading"));
        // A range from 0 to 0 is Qt's way to ask for a bar that moves without showing progress.
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        busy->setMaximumWidth(160);
        body->addStretch(1);
        body->addWidget(busy, 0, Qt::AlignHCenter);
        body->addStretch(1);
        return;
    }

    auto *area = new QScrollArea(m_body);
    area->setObjectName(QStringLiteral("reports-scroll"));
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn); // scrollable even when it fits
    auto *content = new QWidget(area);
    auto *column = new QVBoxLayout(content);
    const int spacing = width() < 500 ? 12 : 16;
    column->setContentsMargins(spacing, spacing, spacing, spacing);
    column->setSpacing(spacing);
    // The layout is already installed on content at this point, as QScrollArea requires; a layout
    // added after setWidget() would leave the content invisible. Rows may still be added to that
    // layout below.
    area->setWidget(content);
    body->addWidget(area, 1);

    // A warning does not end the build: the controls and any report still follow under it. It may
    // come from the state or from a failed PDF export, which sets it through setWarning().
    if (const auto &warning = m_state->warningMessage()) {
        auto *frame = card(content, isDark(this) ? QColor(0x5D, 0x1A, 0x1A) : QColor(0xFF, 0xEB, 0xEE));
        frame->setObjectName(QStringLiteral("reports-warning"));
        auto *v = new QVBoxLayout(frame);
        auto *message = makeLabel(*warning, frame, 0, true, kRed);
        message->setObjectName(QStringLiteral("reports-warning-text"));
        message->setAlignment(Qt::AlignCenter);
        v->addWidget(message);
        auto *dismiss = new QPushButton(QStringLiteral("✕ ") + texts.reportDismissWarning(), frame);
        dismiss->setObjectName(QStringLiteral("reports-dismiss-warning"));
        dismiss->setStyleSheet(QStringLiteral("color: %1;").arg(kRed.name()));
        connect(dismiss, &QPushButton::clicked, m_state, &ReportsState::dismissWarning);
        v->addWidget(dismiss, 0, Qt::AlignHCenter);
        column->addWidget(frame);
    }

    const std::optional<ReportData> &report = m_state->reportData();
    // Shown only when a report is present and counts at least one pending transaction. The number
    // comes from the report, while the pending dialog lists m_state->pendingList(), which has its
    // own load.
    if (report && report->pendingTransactions > 0) {
        auto *notice = card(content, isDark(this) ? QColor(0x4A, 0x3A, 0x26) : QColor(0xFF, 0xF3, 0xE0));
        notice->setObjectName(QStringLiteral("reports-pending-notice"));
        auto *row = new QHBoxLayout(notice);
        row->addWidget(iconLabel(dashboardIconPixmap(DashboardIcon::pendingActions, 24,
                                                     isDark(this) ? QColor(0xFF, 0xC1, 0x07) : kOrange),
                                 notice),
                       0, Qt::AlignTop);
        auto *v = new QVBoxLayout;
        auto *head = makeLabel(texts.reportPendingNotice(report->pendingTransactions), notice, 0, true);
        head->setObjectName(QStringLiteral("reports-pending-notice-title"));
        v->addWidget(head);
        v->addWidget(makeLabel(texts.reportPendingCardGuidance(), notice));
        row->addLayout(v, 1);
        column->addWidget(notice);
    }

    // Added before the test for a report, so the user can still change the scope, dates or
    // currencies when there is nothing to show.
    column->addWidget(buildControls(content));

    // Ends the build with a retry card. Everything below this block dereferences report and relies
    // on the return here.
    if (!report) {
        auto *frame = card(content);
        frame->setObjectName(QStringLiteral("reports-unavailable"));
        auto *v = new QVBoxLayout(frame);
        v->addWidget(iconLabel(appIconPixmap(AppIcon::info, 40, primary(this), 2.0), frame), 0,
                     Qt::AlignHCenter);
        auto *empty = makeLabel(texts.reportEmpty(), frame, 0, true);
        empty->setAlignment(Qt::AlignCenter);
        v->addWidget(empty);
        auto *retry = new AppButton(
            texts.reportRetry(),
            [this] { OwnedTask::start(this, m_state->loadReportsData(), "loadReportsData"); },
            AppButtonVariant::primary,
            QIcon(dashboardIconPixmap(DashboardIcon::refresh, 18, Qt::white)), false, frame);
        retry->setObjectName(QStringLiteral("reports-retry"));
        v->addWidget(retry, 0, Qt::AlignHCenter);
        column->addWidget(frame);
        column->addStretch(1);
        return;
    }

    column->addWidget(buildSummary(content));

    auto *stats = new QHBoxLayout;
    stats->setSpacing(spacing);
    // The empty braces pass no action, so this card is plain text, while the pending one beside it
    // opens the dialog by mouse or keyboard.
    auto *confirmed = new StatCard(texts.reportConfirmedTransactions(),
                                   QString::number(report->totalTransactions), primary(this), {}, content);
    confirmed->setObjectName(QStringLiteral("reports-stat-confirmed"));
    auto *pending = new StatCard(
        texts.reportPendingTransactions(), QString::number(report->pendingTransactions), kOrange,
        [this] { OwnedTask::start(this, showPendingTransactions(), "showPendingTransactions"); },
        content);
    pending->setObjectName(QStringLiteral("reports-stat-pending"));
    stats->addWidget(confirmed, 1);
    stats->addWidget(pending, 1);
    column->addLayout(stats);

    auto *exportButton = new QPushButton(texts.reportPdfExport(), content);
    exportButton->setIcon(QIcon(dashboardIconPixmap(DashboardIcon::pdf, 20, Qt::white)));
    exportButton->setObjectName(QStringLiteral("reports-export-pdf"));
    exportButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; font-weight: bold; "
                                               "padding: 10px; border-radius: 8px; }")
                                    .arg(kGreen.name()));
    exportButton->setEnabled(!m_state->isLoading());
    connect(exportButton, &QPushButton::clicked, this,
            [this] { OwnedTask::start(this, exportToPdf(), "exportToPdf"); });
    column->addWidget(exportButton);
    column->addStretch(1);
}

// The controls hold no settings of their own. Each one takes its starting value from m_state and
// reports a change back to it, and the next rebuild creates them again from the new values.
QWidget *ReportsScreen::buildControls(QWidget *parent)
{
    const AppLocalizations l10n = catalogueOf(this);
    const ReportLocalizations texts = l10n.report();
    auto *frame = card(parent);
    frame->setObjectName(QStringLiteral("reports-controls"));
    auto *v = new QVBoxLayout(frame);

    v->addWidget(makeLabel(texts.reportScope(), frame));
    auto *scope = new QComboBox(frame);
    scope->setObjectName(QStringLiteral("reports-scope"));
    scope->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The menu asks for room for about eight characters instead of its longest entry, so a long
    // translated scope name cannot widen the card.
    scope->setMinimumContentsLength(8);
    scope->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The enum value travels as the item's data and the word is only the key to its translation.
    // The order here sets the order in the menu and may change freely.
    const QList<std::pair<AccountingPeriodScope, QString>> scopes{
        {AccountingPeriodScope::current, QStringLiteral("current")},
        {AccountingPeriodScope::all, QStringLiteral("all")},
        {AccountingPeriodScope::archived, QStringLiteral("archived")}};
    for (const auto &[value, name] : scopes) {
        scope->addItem(texts.reportPeriodScope(name), int(value));
        if (value == m_state->periodScope())
            scope->setCurrentIndex(scope->count() - 1);
    }
    // activated comes only from the user's choice, not from setCurrentIndex(), so selecting the
    // current scope during a rebuild does not set it again in the state.
    connect(scope, &QComboBox::activated, this, [this, scope](int index) {
        m_state->setPeriodScope(AccountingPeriodScope(scope->itemData(index).toInt()));
    });
    v->addWidget(scope);

    auto *dates = new QHBoxLayout;
    dates->addWidget(makeLabel(texts.reportChooseDate(), frame, 0, true, AppColors::accentTextThemed(brightnessOf(this)), false));
    auto *choose = new QToolButton(frame);
    choose->setObjectName(QStringLiteral("reports-choose-date"));
    stylePrimaryIconButton(choose, dashboardIconPixmap(DashboardIcon::calendar, 18, Qt::white), primary(this));
    choose->setToolTip(texts.reportChooseDate());
    choose->setAccessibleName(texts.reportChooseDate());
    QPointer<ReportsScreen> self(this);
    connect(choose, &QToolButton::clicked, this, [self] {
        if (!self)
            return;
        // Both callbacks check the pointer because the sheet may answer after the screen is gone.
        // They go through the state and touch no widget of this body, which may have been replaced
        // by then.
        DateFilterSheet::showDateFilterDialog(
            self,
            [self](const QDateTime &start, const QDateTime &end) {
                if (self)
                    self->m_state->applyDateRange(start, end);
            },
            [self] {
                if (self)
                    self->m_state->clearDateRange();
            });
    });
    dates->addWidget(choose);
    auto *range = elidedLabel(dateRangeText(), frame);
    range->setObjectName(QStringLiteral("reports-date-range"));
    dates->addWidget(range, 1);
    // One set end is enough for the clear button, since a range may be open on the other side.
    if (m_state->startDate() || m_state->endDate()) {
        auto *clear = new QToolButton(frame);
        clear->setObjectName(QStringLiteral("reports-clear-date"));
        clear->setText(QStringLiteral("✕"));
        clear->setStyleSheet(QStringLiteral("color: %1;").arg(kRed.name()));
        clear->setToolTip(texts.reportClearDate());
        clear->setAccessibleName(texts.reportClearDate());
        connect(clear, &QToolButton::clicked, m_state, &ReportsState::clearDateRange);
        dates->addWidget(clear);
    }
    v->addLayout(dates);

    auto *currencies = new QHBoxLayout;
    currencies->addWidget(makeLabel(texts.reportChooseCurrenciesLabel(), frame, 0, true, AppColors::accentTextThemed(brightnessOf(this)), false));
    QStringList names;
    for (const QString &key : m_state->selectedCurrencies())
        names.append(localizedCurrencyName(key));
    // An empty selection is worded as all currencies, not as none. Otherwise the names appear in
    // the order the state holds them, which need not be the fixed order of the summary.
    auto *chosen = elidedLabel(names.isEmpty() ? texts.reportAllCurrencies()
                                               : names.join(QStringLiteral("، ")),
                               frame);
    chosen->setObjectName(QStringLiteral("reports-currencies"));
    currencies->addWidget(chosen, 1);
    auto *filter = new QToolButton(frame);
    filter->setObjectName(QStringLiteral("reports-choose-currencies"));
    stylePrimaryIconButton(filter, dashboardIconPixmap(DashboardIcon::tune, 18, Qt::white), primary(this));
    filter->setToolTip(texts.reportChooseCurrencies());
    filter->setAccessibleName(texts.reportChooseCurrencies());
    connect(filter, &QToolButton::clicked, this, [this] {
        OwnedTask::start(this, showCurrencyFilterDialog(), "showCurrencyFilterDialog");
    });
    currencies->addWidget(filter);
    v->addLayout(currencies);

    auto *refreshRow = new QHBoxLayout;
    auto *refreshLabel = makeLabel(texts.reportAutoRefresh(), frame);
    refreshRow->addWidget(refreshLabel, 1);
    auto *refresh = new ToggleSwitch(frame);
    refresh->setObjectName(QStringLiteral("reports-auto-refresh"));
    refresh->setAccessibleName(texts.reportAutoRefresh());
    // Set before the connection below, so showing the current value does not call
    // setAutoRefresh(). Connected first, a rebuild with the switch on would report a change the
    // user did not make.
    refresh->setChecked(m_state->autoRefreshEnabled());
    connect(refresh, &ToggleSwitch::toggled, m_state, &ReportsState::setAutoRefresh);
    refreshRow->addWidget(refresh);
    v->addLayout(refreshRow);
    return frame;
}

// Walks the currencies in the fixed order of currencyKeys() and skips those not in
// shownCurrencies(), so the order in which the user ticked them does not affect the summary.
QWidget *ReportsScreen::buildSummary(QWidget *parent)
{
    const ReportLocalizations texts = catalogueOf(this).report();
    auto *frame = card(parent);
    frame->setObjectName(QStringLiteral("reports-summary"));
    auto *v = new QVBoxLayout(frame);
    auto *header = new QHBoxLayout;
    header->addWidget(iconLabel(dashboardIconPixmap(DashboardIcon::wallet, 20, primary(this)), frame));
    header->addWidget(makeLabel(texts.reportFinancialDetails(), frame, 0, true, AppColors::accentTextThemed(brightnessOf(this))), 1);
    v->addLayout(header);
    const QStringList order = ReportsState::currencyKeys();
    const QStringList shown = m_state->shownCurrencies();
    // Matched to currencyKeys() by position and used for object names. It needs an entry for each
    // key in the same order, since at(i) does not allow an index past the end. The currency dialog
    // has an equal list to keep in step.
    static const QStringList names{QStringLiteral("rial"),   QStringLiteral("cheque_toman"),
                                   QStringLiteral("afghani"), QStringLiteral("kaldar"),
                                   QStringLiteral("dollar"), QStringLiteral("euro"),
                                   QStringLiteral("lira")};
    for (int i = 0; i < order.size(); ++i) {
        const QString &key = order.at(i);
        if (!shown.contains(key))
            continue;
        // A divider when the section just before this one in the fixed order is shown; before
        // the afghani, when either toman section is.
        bool divider = i > 0 && shown.contains(order.at(i - 1));
        // With only the first and third currencies shown, the general rule finds the second hidden
        // and gives no divider; this case adds one because the first is shown. With only the first
        // and fourth shown, there is none, as the third is hidden.
        if (i == 2)
            divider = shown.contains(order.at(0)) || shown.contains(order.at(1));
        if (divider) {
            auto *line = new QFrame(frame);
            line->setObjectName(QStringLiteral("reports-divider"));
            line->setFrameShape(QFrame::HLine);
            v->addWidget(line);
        }
        const ReportsState::Figures f = m_state->figures(key);
        // The afghani is known by its position, both here and in the divider rule, so putting a
        // currency before it in currencyKeys() means changing both. Only this section gets the
        // commission, which is one total and not a figure for each currency.
        const bool afghani = i == 2;
        auto *section = new CurrencySection(localizedCurrencyName(key), f.deposits, f.withdrawals, f.net,
                                            afghani ? std::optional<double>(m_state->totalCommission())
                                                    : std::nullopt,
                                            afghani, frame);
        section->setObjectName(QStringLiteral("currency-section-") + names.at(i));
        v->addWidget(section);
    }
    return frame;
}

// Lets the user tick currencies on a copy of the selection and hands it to the state only on
// Apply. Until then the page behind keeps its old filter.
QCoro::Task<void> ReportsScreen::showCurrencyFilterDialog()
{
    const ReportLocalizations texts = catalogueOf(this).report();
    const AppLocalizations l10n = catalogueOf(this);
    QPointer<ReportsScreen> self(this);
    // Shared between the coroutine and the handlers of the check boxes, so the list lives as long
    // as any of them can still use it.
    auto working = std::make_shared<QStringList>(m_state->selectedCurrencies());
    // Owned by the window and not by the page body, so a rebuild while the dialog is open does not
    // take it away. The other dialogs below that use window() as parent gain the same.
    auto *dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("reports-currency-dialog"));
    dialog->setWindowTitle(texts.reportChooseCurrencies());
    dialog->setLayoutDirection(layoutDirection());
    auto *v = new QVBoxLayout(dialog);
    v->addWidget(makeLabel(texts.reportChooseCurrencies(), dialog, 0, true));
    static const QStringList names{QStringLiteral("rial"),   QStringLiteral("cheque_toman"),
                                   QStringLiteral("afghani"), QStringLiteral("kaldar"),
                                   QStringLiteral("dollar"), QStringLiteral("euro"),
                                   QStringLiteral("lira")};
    const QStringList keys = ReportsState::currencyKeys();
    for (int i = 0; i < keys.size(); ++i) {
        const QString key = keys.at(i);
        auto *box = new AppCheckBox(localizedCurrencyName(key), dialog);
        box->setObjectName(QStringLiteral("currency-check-") + names.at(i));
        // Ticked before the handler is connected; otherwise the starting ticks would run it and
        // reorder the list to the fixed order.
        box->setChecked(working->contains(key));
        connect(box, &QCheckBox::toggled, dialog, [working, key](bool on) {
            // Removing first keeps a key from appearing twice. From [A, B], unticking A leaves
            // [B], and ticking it again gives [B, A].
            working->removeAll(key);
            if (on)
                working->append(key); // ticked ones go to the end, in the order ticked
        });
        v->addWidget(box);
    }
    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(l10n.cancel(), dialog);
    cancel->setObjectName(QStringLiteral("reports-currency-cancel"));
    auto *apply = new QPushButton(texts.reportApply(), dialog);
    apply->setObjectName(QStringLiteral("reports-currency-apply"));
    apply->setDefault(true);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(apply, &QPushButton::clicked, dialog, &QDialog::accept);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(apply);
    v->addLayout(buttons);
    auto presented = presentAndDispose(dialog);
    const int result = co_await std::move(presented);
    // The screen may be destroyed while the dialog is open, so nothing of it is used before this
    // test, and afterwards only through self.
    if (!self)
        co_return;
    if (result == QDialog::Accepted)
        self->m_state->applyCurrencies(*working);
}

// Lists the pending transactions in a dialog. Edit closes the dialog and goes on after it, while
// delete runs as its own task and leaves it open.
QCoro::Task<void> ReportsScreen::showPendingTransactions()
{
    QPointer<ReportsScreen> self(this);
    const AppLocalizations l10n = catalogueOf(this);
    const ReportLocalizations texts = l10n.report();
    auto *dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("reports-pending-dialog"));
    dialog->setLayoutDirection(layoutDirection());
    // The width is the window's less 24, kept between 300 and 480: a window of 400 gives 376, one
    // of 1000 gives 480 and one of 310 gives 300. The height is 60 percent of the window's.
    dialog->resize(std::min(480, std::max(300, window()->width() - 24)), int(window()->height() * 0.6));
    auto *v = new QVBoxLayout(dialog);
    v->addWidget(makeLabel(texts.reportPendingTransactions(), dialog, 0, true));
    // Carries the answer out of the dialog. It stays empty unless an edit button was pressed,
    // which tells editing apart from closing.
    auto chosen = std::make_shared<std::optional<Transaction>>();
    // A copy of the list, and each card's callbacks copy their transaction too, so a reload of the
    // state while the dialog is open cannot pull the data away from them.
    const QList<Transaction> list = m_state->pendingList();
    if (list.isEmpty()) {
        auto *none = makeLabel(texts.reportNoPending(), dialog, 0, false,
                               dialog->palette().color(QPalette::PlaceholderText));
        none->setObjectName(QStringLiteral("reports-no-pending"));
        none->setAlignment(Qt::AlignCenter);
        v->addWidget(none, 1);
    } else {
        auto *area = new QScrollArea(dialog);
        area->setWidgetResizable(true);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *content = new QWidget(area);
        auto *cards = new QVBoxLayout(content);
        for (const Transaction &transaction : list) {
            auto *cardWidget = new PendingTransactionCard(
                transaction,
                [dialog, chosen, transaction] {
                    *chosen = transaction;
                    // Editing starts only after the dialog has closed, in the code behind the wait
                    // below, so the editor does not open on top of this list.
                    dialog->accept();
                },
                [self, transaction] {
                    // The dialog belongs to the window, so its buttons may still exist when the
                    // screen does not.
                    if (self)
                        OwnedTask::start(self, self->deleteTransaction(transaction),
                                         "deleteTransaction");
                },
                content);
            cards->addWidget(cardWidget);
        }
        cards->addStretch(1);
        area->setWidget(content);
        v->addWidget(area, 1);
    }
    auto *close = new QPushButton(l10n.transaction().txClose(), dialog);
    close->setObjectName(QStringLiteral("reports-pending-close"));
    connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    v->addWidget(close);
    auto presented = presentAndDispose(dialog);
    co_await std::move(presented);
    // Stops when the screen is gone, when the user has moved to another page, or when the dialog
    // closed without a choice. The order matters, since self must be tested before it is used.
    if (!self || !self->isVisible() || !chosen->has_value())
        co_return;
    if (!self->m_env.editTransaction)
        co_return;
    const Transaction transaction = **chosen;
    // The callback runs after this coroutine may have ended, so it holds only the guarded pointer.
    // It reloads both the report and the pending list, because an edit can change either.
    self->m_env.editTransaction(self, transaction, [self] {
        if (!self)
            return;
        OwnedTask::start(self, self->m_state->loadReportsData(), "loadReportsData");
        OwnedTask::start(self, self->m_state->loadPendingTransactions(), "loadPendingTransactions");
        // The loads above are started but not waited for, so the message can appear before the new
        // figures do. A hidden page still reloads but shows no message.
        if (self->isVisible())
            AppMessage::snackBar(self, AppMessageKind::success,
                                 catalogueOf(self).report().reportTransactionUpdated());
    });
}

// The transaction is taken by value because a coroutine keeps its parameters across a wait; a
// reference could outlive the card or list it came from.
QCoro::Task<void> ReportsScreen::deleteTransaction(Transaction transaction)
{
    QPointer<ReportsScreen> self(this);
    const AppLocalizations l10n = catalogueOf(this);
    Confirmation question;
    question.title = l10n.deleteTransactionTitle();
    question.confirmText = textFor(this, "Delete", "حذف", "ړنګول");
    question.cancelText = l10n.cancel();
    question.name = QStringLiteral("reports-delete-dialog");
    question.confirmName = QStringLiteral("reports-delete-confirm");
    question.cancelName = QStringLiteral("reports-delete-cancel");
    auto *dialog = new ConfirmationDialog(question, this);
    // The amount is put under the question so the user can tell which of several pending
    // transactions is about to go.
    auto *content = makeLabel(l10n.confirmDeleteTransaction() + QLatin1Char('\n')
                                  + l10n.transaction().txAmountHint() + QStringLiteral(": ")
                                  + transaction.formattedSenderAmount(),
                              dialog);
    content->setObjectName(QStringLiteral("reports-delete-text"));
    dialog->contentLayout()->addWidget(content);
    QCoro::Task<bool> asked = ConfirmationDialog::ask(dialog);
    const bool confirmed = co_await std::move(asked);
    if (!self || !confirmed)
        co_return;
    // No result is read here. The state's deleted and deleteFailed notices have their messages in
    // showNotice().
    auto deleting = self->m_state->deleteTransaction(transaction);
    co_await std::move(deleting);
}

// Gathers the full rows, asks the user to confirm the details and then hands everything to the
// export function from the environment. Without a report on the page it does nothing.
QCoro::Task<void> ReportsScreen::exportToPdf()
{
    if (!m_state->reportData())
        co_return;
    QPointer<ReportsScreen> self(this);
    const AppLocalizations l10n = catalogueOf(this);
    const ReportLocalizations texts = l10n.report();
    // Copied before the first wait, so a sign-out or profile change during the export cannot alter
    // or remove it. Without a signed-in accountant a default profile stands in.
    const AccountantProfile profile = m_env.auth && m_env.auth->accountant()
                                          ? *m_env.auth->accountant()
                                          : AccountantProfile();
    auto gathering = m_state->fetchCompleteTransactions();
    const std::optional<QList<Transaction>> gathered = co_await std::move(gathering);
    if (!self || !self->isVisible())
        co_return;
    // No value means the rows could not be gathered, which is different from an empty list: that
    // one goes on and gives a report with zero transactions.
    if (!gathered) {
        // Never the report of another range under this range's heading.
        m_state->setWarning(texts.reportLoadFailed());
        co_return;
    }
    // Refers to gathered, which lives in the coroutine itself, so the rows stay valid through the
    // waits below.
    const QList<Transaction> &rows = *gathered;
    // Names made only of spaces count as missing. The name and the shop then get a general
    // wording, while a missing address or phone is passed on empty.
    QString name = profile.fullName.trimmed();
    if (name.isEmpty())
        name = l10n.transaction().txUnknown();
    QString shop = profile.shopName.trimmed();
    if (shop.isEmpty())
        shop = l10n.transaction().txExchange();
    const QString address = profile.address.trimmed();
    const QString phone = profile.phoneNumber.trimmed();

    auto *dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("reports-pdf-confirm"));
    dialog->setLayoutDirection(layoutDirection());
    dialog->setWindowTitle(texts.reportPdfConfirm());
    auto *v = new QVBoxLayout(dialog);
    v->addWidget(makeLabel(texts.reportPdfConfirm(), dialog, 0, true));
    auto *lines = makeLabel(QStringList{texts.reportAccountantName(name), texts.reportShopName(shop),
                                        texts.reportDateRange(dateRangeText()),
                                        l10n.localDigits(texts.reportTransactionsCount(rows.size()))}
                                .join(QLatin1Char('\n')),
                            dialog);
    lines->setObjectName(QStringLiteral("reports-pdf-confirm-text"));
    // A window does not ask its wrapped lines for their height at a width: the lines get the
    // room of a narrow window and the height they need there, so long names are not cut.
    const int room = qBound(240, window()->width() - 96, 420);
    lines->setMinimumWidth(room);
    lines->setMaximumWidth(room);
    lines->setMinimumHeight(lines->heightForWidth(room));
    v->addWidget(lines);
    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(l10n.cancel(), dialog);
    cancel->setObjectName(QStringLiteral("reports-pdf-cancel"));
    auto *create = new QPushButton(texts.reportCreatePdf(), dialog);
    create->setObjectName(QStringLiteral("reports-pdf-create"));
    create->setDefault(true);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(create, &QPushButton::clicked, dialog, &QDialog::accept);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(create);
    v->addLayout(buttons);
    auto presented = presentAndDispose(dialog);
    const int answer = co_await std::move(presented);
    // Besides a destroyed screen and a refusal, this covers an environment without an export
    // function, as calling an empty one would throw.
    if (!self || answer != QDialog::Accepted || !self->m_env.exportPdf)
        co_return;
    const auto &start = self->m_state->startDate();
    const auto &end = self->m_state->endDate();
    // Indexed by the number of the enum value, so the order must follow AccountingPeriodScope,
    // unlike the menu's list, which stores its values. value() gives an empty string for a number
    // outside the list instead of failing.
    static const QStringList scopeNames{QStringLiteral("current"), QStringLiteral("all"),
                                        QStringLiteral("archived")};
    const QString period = texts.reportPeriodScope(scopeNames.value(int(self->m_state->periodScope())));
    try {
        // The end date comes before the period and the start date after it. Both dates have the
        // same type, so swapping them would compile and print the range backwards. An open end is
        // passed as no value.
        auto exporting = self->m_env.exportPdf(
            self, rows, name, shop, address, phone,
            end ? std::optional<QString>(AfghanCalendar::toAfghanDate(*end)) : std::nullopt, period,
            start ? std::optional<QString>(AfghanCalendar::toAfghanDate(*start)) : std::nullopt);
        // The wait belongs inside the try block, because an exception thrown within the export
        // task comes out here and not where the task was created.
        co_await std::move(exporting);
    } catch (const std::exception &e) {
        // A failure is shown as the page's warning card, and only if the screen still exists and
        // is visible; otherwise it is dropped.
        if (self && self->isVisible()) {
            QString text = QString::fromUtf8(e.what());
            // Takes a technical prefix off the message, so "Exception: disk full" is shown as
            // "disk full". Text without it stays as it is.
            text.remove(QStringLiteral("Exception: "));
            self->m_state->setWarning(text);
        }
    }
}
