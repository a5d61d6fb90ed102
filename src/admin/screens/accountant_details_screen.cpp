/*
 * Shows one accountant's record and lets the administrator change its status or access level,
 * reset the password or open quick actions. Loads and accepted changes store their result in
 * m_accountant and call rebuild(), which picks the ring, the error or the record from m_loading
 * and m_accountant. A change runs from showMenu() to change(), whose dialog starts the request;
 * the answer is then patched into the record held here without a new load. The flows are
 * coroutines that hold QPointers and test them after an await, because the page, a dialog or the
 * provider may be gone by then.
 */
#include "admin/screens/accountant_details_screen.h"

#include "admin/models/console_failure_text.h"
#include "admin/models/accountant_rules.h"
#include "admin/models/admin_readers.h"
#include "admin/providers/admin_provider.h"
#include "admin/widgets/accountant_style.h"
#include "admin/widgets/raised_card.h"
#include "admin/widgets/restriction_notification_dialog.h"
#include "utils/owned_task.h"
#include "widgets/app_button.h"
#include "widgets/back_control.h"
#include "widgets/app_icons.h"
#include "widgets/app_message.h"
#include "widgets/bottom_sheet.h"
#include "widgets/busy_ring.h"
#include "widgets/client_icons.h"
#include "widgets/dialog_presenter.h"
#include "widgets/dialog_submit.h"

#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace admin {

namespace {

// Word wrap with a minimum width of 0 lets a long value break over lines instead of widening the
// page. The object name is what the style sheets' # rules match, so a label without one gets only
// the general QLabel rule.
QLabel *text(const QString &value, const QString &name = {})
{
    auto *l = new QLabel(value);
    l->setWordWrap(true);
    l->setMinimumWidth(0);
    if (!name.isEmpty())
        l->setObjectName(name);
    return l;
}

// One colour gives both the text and a 12 % tint behind it: 0xFF10B981 becomes "color: #10b981" on
// rgba(16,185,129,0.12). The label's own style sheet wins over the page's QLabel colour.
QLabel *chip(const QString &value, QRgb colour, const QString &name)
{
    auto *l = new QLabel(value);
    l->setObjectName(name);
    const QColor c = QColor::fromRgba(colour);
    l->setStyleSheet(QStringLiteral("color: %1; background: rgba(%2,%3,%4,0.12); border-radius: 10px;"
                                    " padding: 3px 10px; font-weight: 600;")
                         .arg(c.name())
                         .arg(c.red())
                         .arg(c.green())
                         .arg(c.blue()));
    return l;
}

struct Option
{
    // The value is what the record holds and what is sent to the provider; the label is only
    // shown.
    QString value;
    QString label;
    QRgb colour;
};

QList<Option> statusOptions()
{
    return {{QStringLiteral("active"), QStringLiteral("فعال"), 0xFF10B981},
            {QStringLiteral("inactive"), QStringLiteral("غیرفعال"), 0xFF6B7280},
            {QStringLiteral("pending"), QStringLiteral("در انتظار"), 0xFFF59E0B},
            {QStringLiteral("suspended"), QStringLiteral("تعلیق شده"), 0xFFEF4444}};
}

QList<Option> accessOptions()
{
    return {{QStringLiteral("full"), QStringLiteral("دسترسی کامل"), 0xFF10B981},
            {QStringLiteral("view_only"), QStringLiteral("فقط مشاهده"), 0xFF3B82F6},
            {QStringLiteral("restricted"), QStringLiteral("محدود"), 0xFFF59E0B},
            {QStringLiteral("limited"), QStringLiteral("محدود شده"), 0xFFEF4444}};
}

// The captions share a fixed width of 92, so the values of all rows start at the same edge. Top
// alignment keeps a caption beside the first line when its value wraps.
QWidget *infoCard(const QString &title, const QList<QPair<QString, QString>> &rows)
{
    auto *card = new RaisedCard;
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    column->addWidget(text(title, QStringLiteral("detailsCardTitle")));
    for (const auto &[label, value] : rows) {
        auto *row = new QHBoxLayout;
        auto *caption = text(label + QStringLiteral(":"), QStringLiteral("detailsInfoLabel"));
        caption->setFixedWidth(92);
        row->addWidget(caption, 0, Qt::AlignTop);
        row->addWidget(text(value, QStringLiteral("detailsInfoValue")), 1);
        column->addLayout(row);
    }
    return card;
}

// The sheets sit on the window, outside this page's style sheet: they carry their own.
void styleSheetOf(QDialog *sheet)
{
    const AccountantStyle::Colours c = AccountantStyle::current();
    // Added to the sheet's own style sheet, not put in its place, so the rules BottomSheet may
    // have set stay in force. Colours set on a single row's label still win over the QLabel rule
    // here.
    sheet->setStyleSheet(sheet->styleSheet() +
                         QStringLiteral("QWidget { font-family: Vazirmatn; }"
                                        "QLabel { color: %1; }"
                                        "#detailsCardTitle { font-family: Shabnam, Vazirmatn;"
                                        "  font-weight: bold; font-size: 16px; }"
                                        "#detailsCaption { color: %2; }"
                                        "QPushButton { border: none; background: transparent;"
                                        "  border-radius: 10px; min-height: 44px; }"
                                        "QPushButton:hover { background: rgba(128,128,128,0.12); }")
                             .arg(c.text, c.muted));
}

// The margins belong to an inner widget, so the sheet's own column keeps its settings. The
// returned layout is owned by that widget.
QVBoxLayout *sheetColumn(BottomSheet *sheet)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(6);
    sheet->column()->addWidget(body);
    return column;
}

// A row of a sheet: a mark at the start, the label, and an optional mark at the end.
QPushButton *sheetRow(const QPixmap &lead, const QString &label, const QString &colour,
                      const QPixmap &trail)
{
    auto *row = new QPushButton;
    // The button has no text of its own, only labels laid inside it, so a screen reader needs the
    // name set by hand.
    row->setAccessibleName(label);
    row->setCursor(Qt::PointingHandCursor);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(8, 6, 8, 6);
    line->setSpacing(12);
    auto *icon = new QLabel;
    icon->setPixmap(lead);
    // The labels cover the button. Letting mouse events through makes a press on the mark or the
    // text count as a press on the row.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(icon);
    auto *caption = new QLabel(label);
    caption->setObjectName(QStringLiteral("sheetRowLabel"));
    caption->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
    caption->setWordWrap(true);
    caption->setMinimumWidth(0);
    caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(caption, 1);
    // A null pixmap means no end mark: the option rows of showMenu() pass none, the quick actions
    // pass an arrow.
    if (!trail.isNull()) {
        auto *end = new QLabel;
        end->setPixmap(trail);
        end->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(end);
    }
    return row;
}

} // namespace

AccountantDetailsScreen::AccountantDetailsScreen(QString accountantId, AdminProvider *admin,
                                                 QWidget *parent)
    : Page(parent), m_id(std::move(accountantId)), m_admin(admin)
{
    setObjectName(QStringLiteral("accountantDetailsScreen"));
    setAttribute(Qt::WA_StyledBackground);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *bar = new QFrame;
    bar->setObjectName(QStringLiteral("detailsTitleBar"));
    bar->setMinimumHeight(56);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 4, 8, 4);
    auto *back = new QPushButton;
    back->setObjectName(QStringLiteral("detailsBack"));
    back->setFixedSize(40, 40);
    back->setAccessibleName(QStringLiteral("بازگشت"));
    BackControl::apply(back, Qt::white);
    connect(back, &QPushButton::clicked, this, [this] { Q_EMIT backRequested(); });
    row->addWidget(back);
    auto *title = text(QStringLiteral("جزئیات صراف"), QStringLiteral("detailsTitle"));
    title->setAlignment(Qt::AlignCenter);
    row->addWidget(title, 1);
    m_refresh = new QPushButton;
    m_refresh->setObjectName(QStringLiteral("detailsRefresh"));
    m_refresh->setFixedSize(40, 40);
    m_refresh->setAccessibleName(QStringLiteral("بارگذاری مجدد"));
    m_refresh->setIcon(QIcon(clientIconPixmap(ClientIcon::refresh, 22, Qt::white, devicePixelRatioF())));
    // Goes through refreshData(), which blocks this button during the load; the retry button below
    // starts the load directly.
    connect(m_refresh, &QPushButton::clicked, this,
            [this] { OwnedTask::start(this, refreshData(), "refreshData"); });
    row->addWidget(m_refresh);
    outer->addWidget(bar);

    // The order in which pages are added fixes the indexes that rebuild() uses: 0 is the ring, 1
    // the error, 2 the record. A page inserted between them would shift those numbers.
    m_stack = new QStackedWidget;
    outer->addWidget(m_stack, 1);
    auto *loading = new QWidget;
    auto *loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addWidget(new BusyRing(36), 0, Qt::AlignCenter);
    m_stack->addWidget(loading);
    auto *error = new QWidget;
    error->setObjectName(QStringLiteral("detailsError"));
    auto *errorColumn = new QVBoxLayout(error);
    errorColumn->addStretch(1);
    auto *icon = new QLabel;
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(appIconPixmap(AppIcon::error, 64, QColor(0xFFEF4444), devicePixelRatioF()));
    errorColumn->addWidget(icon);
    auto *errorText = text(QStringLiteral("خطا در دریافت اطلاعات"));
    errorText->setAlignment(Qt::AlignCenter);
    errorColumn->addWidget(errorText);
    auto *retry = new QPushButton(QStringLiteral("تلاش مجدد"));
    retry->setObjectName(QStringLiteral("detailsRetry"));
    // loadAccountantDetails() switches to the ring before it awaits the answer, so this button
    // leaves the screen while the request is under way.
    connect(retry, &QPushButton::clicked, this,
            [this] { OwnedTask::start(this, loadAccountantDetails(), "loadAccountantDetails"); });
    errorColumn->addWidget(retry, 0, Qt::AlignHCenter);
    errorColumn->addStretch(1);
    m_stack->addWidget(error);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("detailsScroll"));
    // The content takes the width of the view, which makes the labels wrap. This is needed because
    // the horizontal bar is switched off and wider content could not be reached.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("detailsContent"));
    m_content = new QVBoxLayout(content);
    m_content->setContentsMargins(12, 12, 12, 12);
    m_content->setSpacing(12);
    scroll->setWidget(content);
    m_stack->addWidget(scroll);
    // Both calls need what was built above: restyle() looks up the back button and m_refresh,
    // rebuild() uses m_stack and m_content. They stay at the end of the construction.
    restyle();
    rebuild();
    QPointer<AccountantDetailsScreen> self(this);
    // The load waits for the event loop, so it starts after the constructor has returned and its
    // caller has had the chance to place the page and connect to its signals.
    QTimer::singleShot(0, this, [self] {
        if (self) {
            OwnedTask::start(self, self->loadAccountantDetails(), "loadAccountantDetails");
        }
    });
}

void AccountantDetailsScreen::restyle()
{
    const AccountantStyle::Colours c = AccountantStyle::current();
    // Setting a style sheet polishes the whole widget tree again, so a palette event that leaves
    // the theme as it was stops here. The theme is noted before setStyleSheet(), so that a palette
    // event raised during that call finds it current and does not style a second time.
    if (m_styledDark == int(c.dark))
        return;
    m_styledDark = int(c.dark);
    // The places are %1 background, %2 text, %3 muted, %4 accent and %5 surface. The single arg()
    // call with five values must keep this order.
    setStyleSheet(QStringLiteral(
                      "#accountantDetailsScreen, #detailsContent, #detailsError { background: %1; }"
                      "#detailsScroll { background: %1; border: none; }"
                      "QWidget { font-family: Vazirmatn; }"
                      "QLabel { color: %2; }"
                      // The console's one title bar: the surface, a centred bold title,
                      // actions in the accent.
                      "#detailsTitleBar { background: %5; }"
                      "#detailsTitle { color: %2; font-family: Vazirmatn; font-size: 18px;"
                      "  font-weight: bold; }"
                      "#detailsTitleBar QPushButton { border: none; background: transparent; }"
                      "#detailsName, #detailsCardTitle, #detailsFigureValue { font-family: Shabnam,"
                      "  Vazirmatn; font-weight: bold; font-size: 16px; }"
                      "#detailsShop, #detailsInfoLabel, #detailsFigureCaption, #detailsCaption { color: %3; }"
                      "#detailsRetry, #detailsQuick { background: #1E3A8A; color: white; border: none;"
                      "  border-radius: 10px; padding: 8px 16px; }"
                      "#detailsReset { border: 1px solid %4; color: %4; background: transparent;"
                      "  border-radius: 10px; padding: 8px 16px; }")
                      .arg(c.background, c.text, c.muted, c.accent, c.surface));
    if (auto *back = findChild<QPushButton *>(QStringLiteral("detailsBack")))
        BackControl::apply(back, QColor(c.text));
    // The icon is a finished pixmap that a style sheet cannot recolour, so it is drawn again in
    // the new accent.
    if (m_refresh)
        m_refresh->setIcon(QIcon(clientIconPixmap(ClientIcon::refresh, 22, QColor(c.accent), devicePixelRatioF())));
}

void AccountantDetailsScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A palette event can arrive while the constructor is still at work, before there is a stack
    // to rebuild.
    if (event->type() == QEvent::PaletteChange && m_stack) {
        restyle();
        rebuild();
    }
}

QCoro::Task<void> AccountantDetailsScreen::loadAccountantDetails()
{
    // Without a provider nothing is touched: the loading flag stays as it was and the page keeps
    // what it shows.
    if (!m_admin)
        co_return;
    QPointer<AccountantDetailsScreen> self(this);
    // Set before the request so that rebuild() shows the ring at once. The earlier record stays in
    // m_accountant meanwhile and is only hidden.
    m_loading = true;
    rebuild();
    QPointer<AdminProvider> admin = m_admin;
    auto call = admin->getAccountantDetails(m_id);
    const std::optional<Accountant> found = co_await call;
    // The page may have been closed during the request. No member may be touched before this test,
    // not even to clear the flag.
    if (!self)
        co_return;
    // An empty result replaces the record too, so a failed reload ends on the error page with its
    // retry button and not on the old figures.
    m_accountant = found;
    m_loading = false;
    rebuild();
}

QCoro::Task<void> AccountantDetailsScreen::refreshData()
{
    QPointer<AccountantDetailsScreen> self(this);
    m_refreshing = true;
    // Disabled until the load has ended, so a second press cannot start another refresh alongside
    // the first.
    m_refresh->setEnabled(false);
    auto load = loadAccountantDetails();
    co_await load;
    if (!self)
        co_return;
    m_refreshing = false;
    m_refresh->setEnabled(true);
}

void AccountantDetailsScreen::rebuild()
{
    // Loading is tested before the record, so a reload shows the ring even when a record is
    // already held. With neither a load nor a record, the error page shows.
    if (m_loading) {
        m_stack->setCurrentIndex(0);
        return;
    }
    if (!m_accountant) {
        m_stack->setCurrentIndex(1);
        return;
    }
    m_stack->setCurrentIndex(2);
    while (QLayoutItem *item = m_content->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // deleteLater() frees the widget only when control is back in the event loop. That
            // matters when the rebuild was set off by one of these widgets, and hiding it now
            // keeps the old card from showing beside the new one until then.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const Accountant &a = *m_accountant;
    // Pixmaps are drawn for the pixel ratio of the present screen, read again at each rebuild.
    const qreal ratio = devicePixelRatioF();

    auto *header = new RaisedCard;
    header->setObjectName(QStringLiteral("detailsHeader"));
    auto *hc = new QVBoxLayout(header);
    hc->setContentsMargins(16, 16, 16, 16);
    auto *person = new QLabel;
    person->setAlignment(Qt::AlignCenter);
    person->setPixmap(clientIconPixmap(ClientIcon::person, 48, QColor(0xFF1E3A8A), ratio));
    hc->addWidget(person);
    auto *name = text(a.fullName, QStringLiteral("detailsName"));
    name->setAlignment(Qt::AlignCenter);
    hc->addWidget(name);
    auto *shop = text(a.shopName, QStringLiteral("detailsShop"));
    shop->setAlignment(Qt::AlignCenter);
    hc->addWidget(shop);
    auto *chips = new QHBoxLayout;
    chips->addStretch(1);
    // The text and colour of the chips come from the record's own methods, as do those of the two
    // controls further down. The option lists above serve only the menu.
    chips->addWidget(chip(a.statusDisplay(), a.statusColor(), QStringLiteral("detailsStatusChip")));
    chips->addWidget(chip(a.accessLevelDisplay(), a.accessLevelColor(),
                          QStringLiteral("detailsAccessChip")));
    chips->addStretch(1);
    hc->addLayout(chips);
    m_content->addWidget(header);

    // The record carries the client count only; no invented transaction or pending figures.
    auto *figure = new RaisedCard;
    figure->setObjectName(QStringLiteral("detailsClientsFigure"));
    auto *fc = new QHBoxLayout(figure);
    fc->setContentsMargins(16, 12, 16, 12);
    auto *fi = new QLabel;
    fi->setPixmap(clientIconPixmap(ClientIcon::people, 24, QColor(0xFF10B981), ratio));
    fc->addWidget(fi);
    fc->addWidget(text(QStringLiteral("مشتریان"), QStringLiteral("detailsFigureCaption")), 1);
    fc->addWidget(text(QString::number(a.clientCount), QStringLiteral("detailsFigureValue")));
    m_content->addWidget(figure);

    m_content->addWidget(infoCard(QStringLiteral("اطلاعات شخصی"),
                                  {{QStringLiteral("نام کامل"), a.fullName},
                                   {QStringLiteral("نام پدر"), a.fatherName},
                                   {QStringLiteral("کد ملی"), a.nationalId},
                                   {QStringLiteral("شماره تماس"), a.phoneNumber}}));
    m_content->addWidget(infoCard(QStringLiteral("اطلاعات تجاری"),
                                  {{QStringLiteral("نام صرافی"), a.shopName},
                                   {QStringLiteral("ولایت"), a.province},
                                   {QStringLiteral("آدرس"), a.address},
                                   {QStringLiteral("تاریخ ثبت\u200Cنام"),
                                    formatDate(a.createdAt, DatePattern::DateTime)}}));

    auto *status = new RaisedCard;
    status->setObjectName(QStringLiteral("detailsStatusSection"));
    auto *sc = new QVBoxLayout(status);
    sc->setContentsMargins(16, 14, 16, 14);
    sc->addWidget(text(QStringLiteral("وضعیت حساب"), QStringLiteral("detailsCardTitle")));
    auto *controls = new QHBoxLayout;
    // Builds a caption over a button and adds the pair to the row. It can hold the row by
    // reference because it is called only within this method.
    auto control = [this, &controls](const QString &caption, const QString &label, QRgb colour,
                                      const QString &name, bool isStatus) {
        auto *box = new QVBoxLayout;
        box->addWidget(text(caption, QStringLiteral("detailsCaption")));
        auto *button = new QPushButton(label + QStringLiteral("  ▾"));
        button->setObjectName(name);
        const QColor c = QColor::fromRgba(colour);
        button->setStyleSheet(QStringLiteral("color: %1; background: rgba(%2,%3,%4,0.12);"
                                             " border: none; border-radius: 10px; padding: 8px;")
                                  .arg(c.name())
                                  .arg(c.red())
                                  .arg(c.green())
                                  .arg(c.blue()));
        // The click comes long after this method has returned, so the lambda copies isStatus and
        // holds nothing of the method's locals.
        connect(button, &QPushButton::clicked, this,
                [this, isStatus] { OwnedTask::start(this, showMenu(isStatus), "showMenu"); });
        box->addWidget(button);
        controls->addLayout(box, 1);
    };
    // The last argument decides which menu the button opens: true for the status, false for the
    // access level.
    control(QStringLiteral("وضعیت"), a.statusDisplay(), a.statusColor(),
            QStringLiteral("detailsStatusControl"), true);
    control(QStringLiteral("دسترسی"), a.accessLevelDisplay(), a.accessLevelColor(),
            QStringLiteral("detailsAccessControl"), false);
    sc->addLayout(controls);
    m_content->addWidget(status);

    auto *actions = new QHBoxLayout;
    auto *reset = new QPushButton(QStringLiteral("بازنشانی رمز"));
    reset->setObjectName(QStringLiteral("detailsReset"));
    reset->setIcon(QIcon(appIconPixmap(AppIcon::lockReset, 18, QColor(0xFF1E3A8A), ratio)));
    // The record is tested at the time of the click, since a failed load empties it.
    // resetPassword() takes its copy by value, so a later reload does not change whom an open
    // dialog is about.
    connect(reset, &QPushButton::clicked, this, [this] {
        if (m_accountant) {
            OwnedTask::start(this, resetPassword(this, m_admin, *m_accountant), "resetPassword");
        }
    });
    auto *quick = new QPushButton(QStringLiteral("عملیات سریع"));
    quick->setObjectName(QStringLiteral("detailsQuick"));
    connect(quick, &QPushButton::clicked, this,
            [this] { OwnedTask::start(this, showQuickActions(), "showQuickActions"); });
    actions->addWidget(reset, 1);
    actions->addWidget(quick, 1);
    m_content->addLayout(actions);
    m_content->addStretch(1);
}

// Lets the administrator pick a value in a sheet and hands it to change(). Nothing is sent from
// here: the method awaits the sheet first, then the dialog that change() opens.
QCoro::Task<void> AccountantDetailsScreen::showMenu(bool status)
{
    if (!m_accountant)
        co_return;
    QPointer<AccountantDetailsScreen> self(this);
    // A copy, because a load may replace or empty m_accountant while the sheet is open. The marked
    // row and the later comparison both rest on the value the sheet was opened with.
    const Accountant shown = *m_accountant;
    auto *sheet = new BottomSheet(this);
    sheet->setObjectName(status ? QStringLiteral("detailsStatusMenu")
                                : QStringLiteral("detailsAccessMenu"));
    styleSheetOf(sheet);
    auto *column = sheetColumn(sheet);
    column->addWidget(text(status ? QStringLiteral("تغییر وضعیت حساب")
                                  : QStringLiteral("تغییر سطح دسترسی"),
                           QStringLiteral("detailsCardTitle")));
    column->addWidget(text(status ? QStringLiteral("وضعیت فعلی: ") + shown.statusDisplay()
                                  : QStringLiteral("سطح دسترسی فعلی: ") + shown.accessLevelDisplay(),
                           QStringLiteral("detailsCaption")));
    // The rows write to this by reference. It lives in the coroutine's frame, which stays
    // suspended until the sheet has ended. It remains empty when the sheet is dismissed without a
    // choice.
    QString chosen;
    const QString present = status ? shown.status : shown.accessLevel;
    const QString plain = AccountantStyle::current().text;
    for (const Option &option : status ? statusOptions() : accessOptions()) {
        // With the status "pending" only the third row is marked and its label turns #f59e0b; the
        // others keep the plain text colour. A value that is in neither list leaves every row
        // unmarked.
        const bool marked = option.value == present;
        const QColor c = QColor::fromRgba(option.colour);
        auto *row = sheetRow(AccountantStyle::optionSquare(20, c, marked, devicePixelRatioF()),
                             option.label, marked ? c.name() : plain, {});
        row->setObjectName(QStringLiteral("detailsOption-") + option.value);
        row->setProperty("marked", marked);
        // Copied for the click handler, because the loop's option is gone by the time a row is
        // pressed.
        const QString value = option.value;
        connect(row, &QPushButton::clicked, sheet, [sheet, &chosen, value] {
            chosen = value;
            sheet->accept();
        });
        column->addWidget(row);
    }
    auto shownSheet = presentAndDispose(sheet);
    co_await shownSheet;
    // The state it already has changes nothing and tells the accountant nothing.
    if (!self || chosen.isEmpty() || chosen == present)
        co_return;
    auto next = change(status ? QStringLiteral("status") : QStringLiteral("access_level"), chosen);
    co_await next;
}

// Opens the same menu as the status control, and finishes only when the menu and the dialog that
// may follow it have ended.
QCoro::Task<void> AccountantDetailsScreen::showStatusMenu()
{
    auto menu = showMenu(true);
    co_await menu;
}

QCoro::Task<void> AccountantDetailsScreen::showAccessLevelMenu()
{
    auto menu = showMenu(false);
    co_await menu;
}

// Enters the flow after the sheet, so the value goes straight to the dialog without showMenu()'s
// comparison with the present one.
QCoro::Task<void> AccountantDetailsScreen::updateAccountantStatus(QString newStatus)
{
    auto flow = change(QStringLiteral("status"), newStatus);
    co_await flow;
}

QCoro::Task<void> AccountantDetailsScreen::updateAccountantAccessLevel(QString newLevel)
{
    auto flow = change(QStringLiteral("access_level"), newLevel);
    co_await flow;
}

// Opens the dialog for one change and gives it a callback that carries the change out. The type is
// "status" or "access_level", and any text other than "status" is handled as an access level.
QCoro::Task<void> AccountantDetailsScreen::change(QString type, QString newValue)
{
    if (!m_accountant || !m_admin)
        co_return;
    const bool status = type == QLatin1String("status");
    const Accountant shown = *m_accountant;
    QPointer<AccountantDetailsScreen> self(this);
    QPointer<AdminProvider> admin = m_admin;
    // Captureless with its state as parameters: the coroutine outlives the dialog (and the
    // callback object) that starts it.
    auto apply = [](QPointer<AccountantDetailsScreen> self, QPointer<AdminProvider> admin,
                    bool status, QString newValue, QString id) -> QCoro::Task<void> {
        // The provider went away before the request could start, so nothing is sent and nothing is
        // reported.
        if (!admin)
            co_return;
        auto call = status ? admin->updateAccountantStatus(id, newValue)
                           : admin->updateAccountantAccessLevel(id, newValue);
        const bool done = co_await call;
        if (!self)
            co_return;
        if (done) {
            // Tested again because a reload during the request may have emptied the record. In
            // that case the success message still shows, but there is nothing to patch.
            if (self->m_accountant) {
                // copyWith() takes the access level first and the status second, so a status
                // change passes nullopt for the level to leave it alone. The page thus shows the
                // new value without asking the service again.
                self->m_accountant = status ? self->m_accountant->copyWith(std::nullopt, newValue)
                                            : self->m_accountant->copyWith(newValue);
                self->rebuild();
            }
            // A blank record used only to turn the raw value into its display text. Both fields
            // are filled, but only the one that was changed is read.
            Accountant now;
            now.status = newValue;
            now.accessLevel = newValue;
            AppMessage::queue(self, AppMessageKind::success,
                              status ? QStringLiteral("وضعیت حساب به ") + now.statusDisplay() +
                                           QStringLiteral(" تغییر یافت")
                                     : QStringLiteral("سطح دسترسی به ") + now.accessLevelDisplay() +
                                           QStringLiteral(" تغییر یافت و اعلان ارسال شد"));
            co_return;
        }
        // The reason is the provider's last error. It is an empty text when there is none or when
        // the provider has gone during the request, and the second argument names the action that
        // failed.
        const QString reason = admin ? admin->error().value_or(QString()) : QString();
        AppMessage::queue(self, AppMessageKind::error,
                          consoleFailureText(reason, status ? QStringLiteral("خطا در بروزرسانی وضعیت")
                                                            : QStringLiteral("خطا در بروزرسانی سطح دسترسی")));
    };
    auto *dialog = new RestrictionNotificationDialog(
        shown, type, status ? shown.status : shown.accessLevel, newValue,
        [apply, self, admin, status, newValue, id = shown.id] {
            // The page is passed as the owner, not the dialog, because the request may go on after
            // the dialog has closed.
            OwnedTask::start(self, apply(self, admin, status, newValue, id), "apply");
        },
        this);
    // Here the dialog hands over a more current record than the one it was given. The page takes
    // it whole and redraws, so its chips and controls agree with it; no request is sent by this
    // step.
    dialog->setOnStale([self](const Accountant &current) {
        if (!self)
            return;
        self->m_accountant = current;
        self->rebuild();
    });
    // This awaits the dialog, not the request, which runs as a task of its own. change() and the
    // methods that await it can therefore return before the service has answered.
    auto presented = presentAndDispose(dialog);
    co_await presented;
}

QCoro::Task<void> AccountantDetailsScreen::showQuickActions()
{
    if (!m_accountant)
        co_return;
    QPointer<AccountantDetailsScreen> self(this);
    // Copied because the record may be replaced or emptied while the sheet is open, and the
    // messages after it still need the name.
    const QString name = m_accountant->fullName;
    auto *sheet = new BottomSheet(this);
    sheet->setObjectName(QStringLiteral("detailsQuickActions"));
    styleSheetOf(sheet);
    auto *column = sheetColumn(sheet);
    column->addWidget(text(QStringLiteral("عملیات سریع - ") + name, QStringLiteral("detailsCardTitle")));
    // Stays -1 when the sheet is dismissed, which falls to the default case below and does
    // nothing.
    int chosen = -1;
    struct Entry
    {
        QString label;
        QRgb colour;
        AppIcon icon;
    };
    // The position in this list is the number the switch below acts on. Moving or inserting an
    // entry means changing the cases too, or a row would run its neighbour's action.
    const QList<Entry> entries{{QStringLiteral("مشاهده مشتریان"), 0xFF10B981, AppIcon::group},
                               {QStringLiteral("مشاهده تراکنش\u200Cها"), 0xFF3B82F6, AppIcon::swapHoriz},
                               {QStringLiteral("ارسال اعلان"), 0xFFF59E0B, AppIcon::notifications},
                               {QStringLiteral("گزارش فعالیت"), 0xFF8B5CF6, AppIcon::history}};
    const qreal ratio = devicePixelRatioF();
    const QString plain = AccountantStyle::current().text;
    // The arrow points forward in the reading direction, which is to the left in a right-to-left
    // layout.
    const QPixmap arrow = appIconPixmap(layoutDirection() == Qt::RightToLeft ? AppIcon::chevronLeft
                                                                              : AppIcon::chevronRight,
                                        18, QColor(0xFF9CA3AF), ratio);
    for (int i = 0; i < entries.size(); ++i) {
        const Entry &entry = entries.at(i);
        auto *row = sheetRow(appIconPixmap(entry.icon, 22, QColor::fromRgba(entry.colour), ratio),
                             entry.label, plain, arrow);
        row->setObjectName(QStringLiteral("detailsQuickAction%1").arg(i));
        // The index is copied for each row, while chosen is shared by reference and lives in this
        // coroutine's frame until the sheet has ended.
        connect(row, &QPushButton::clicked, sheet, [sheet, &chosen, i] {
            chosen = i;
            sheet->accept();
        });
        column->addWidget(row);
    }
    auto presented = presentAndDispose(sheet);
    co_await presented;
    // The page may have been closed along with the sheet. The actions below emit its signals and
    // show messages on it, so they need it alive.
    if (!self)
        co_return;
    // The choice is acted on only after the sheet has ended, so a new page or a message does not
    // appear beneath it.
    switch (chosen) {
    case 0:
        Q_EMIT routeRequested(QStringLiteral("/admin-clients"));
        break;
    case 1:
        AppMessage::queue(this, AppMessageKind::info,
                          QStringLiteral("مشاهده تراکنش\u200Cهای ") + name +
                              QStringLiteral(" در این نسخه هنوز فعال نشده است."));
        break;
    case 2:
        Q_EMIT routeRequested(QStringLiteral("/admin-notifications"));
        break;
    case 3:
        AppMessage::queue(this, AppMessageKind::info,
                          QStringLiteral("گزارش فعالیت ") + name +
                              QStringLiteral(" در این نسخه هنوز فعال نشده است."));
        break;
    default:
        break;
    }
}

// Asks for a new password in a dialog and sends it from the confirm button's handler. It works
// only through its parameters and no member of the page, so the host can be any widget. Without a
// host or a provider no dialog opens.
QCoro::Task<void> AccountantDetailsScreen::resetPassword(QWidget *host, AdminProvider *admin,
                                                         Accountant accountant)
{
    if (!host || !admin)
        co_return;
    QPointer<QWidget> screen(host);
    QPointer<AdminProvider> holder(admin);
    auto *dialog = new QDialog(host);
    dialog->setObjectName(QStringLiteral("resetPasswordDialog"));
    dialog->setWindowTitle(QStringLiteral("بازنشانی رمز عبور"));
    // Qt does not pass a layout direction on to a child that is a window, so the dialog has to be
    // given the host's.
    dialog->setLayoutDirection(host->layoutDirection());
    dialog->setMinimumWidth(280);
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(20, 16, 20, 16);
    column->addWidget(text(QStringLiteral("بازنشانی رمز عبور"), QStringLiteral("detailsCardTitle")));
    column->addWidget(text(QStringLiteral("رمز عبور جدید برای ") + accountant.fullName));
    column->addWidget(text(QStringLiteral("رمز عبور جدید")));
    auto *password = new QLineEdit;
    password->setObjectName(QStringLiteral("resetPasswordField"));
    password->setEchoMode(QLineEdit::Password);
    column->addWidget(password);
    column->addWidget(text(QStringLiteral("تکرار رمز عبور")));
    auto *repeat = new QLineEdit;
    repeat->setObjectName(QStringLiteral("resetPasswordRepeat"));
    repeat->setEchoMode(QLineEdit::Password);
    column->addWidget(repeat);
    // Refusals, the form's and the service's, show here in red; the dialog keeps the fields.
    QLabel *refusal = DialogSubmit::errorLine(dialog, QStringLiteral("resetPasswordError"));
    column->addWidget(refusal);
    auto *buttons = new QHBoxLayout;
    QPushButton *cancel = new AppButton(QStringLiteral("انصراف"), {}, AppButtonVariant::secondary);
    cancel->setObjectName(QStringLiteral("resetPasswordCancel"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QPushButton *confirm = new AppButton(QStringLiteral("تایید"));
    confirm->setObjectName(QStringLiteral("resetPasswordConfirm"));
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    column->addLayout(buttons);
    QPointer<QDialog> open(dialog);
    // Shared between the click handler and the running request. The request may outlast the dialog
    // and with it the handler's captures, so neither can be the flag's sole owner.
    auto busy = std::make_shared<bool>(false);
    const QString id = accountant.id;
    const QString name = accountant.fullName;
    QObject::connect(confirm, &QPushButton::clicked, dialog,
                     [open, screen, holder, busy, id, name, password, repeat, cancel, confirm,
                      refusal] {
        // One request at a time: a further click is dropped until the answer clears the flag.
        if (*busy)
            return;
        // Read once, so the password that is sent is exactly the one that was checked, even if the
        // field is edited while the request runs.
        const QString value = password->text();
        // Clears the refusal of the last attempt first, so an old message does not stand beside a
        // new request.
        DialogSubmit::showError(refusal, QString());
        // The form's own rules come before the busy flag is set, so a refused entry leaves the
        // buttons enabled and the fields ready for another try.
        if (const auto problem = AccountantRules::resetPasswordProblem(value, repeat->text())) {
            DialogSubmit::showError(refusal, *problem);
            return;
        }
        *busy = true;
        cancel->setEnabled(false);
        confirm->setEnabled(false);
        // Captureless for the same reason as the one in change(): run is a local of this handler
        // and ends with it, whereas parameters are copied into the coroutine's frame and last as
        // long as the request.
        auto run = [](QPointer<QDialog> dlg, QPointer<QWidget> scr, QPointer<AdminProvider> h,
                      std::shared_ptr<bool> flag, QString accountantId, QString fullName,
                      QString newPassword, QPushButton *cancelButton, QPushButton *confirmButton,
                      QLabel *refusalLine) -> QCoro::Task<void> {
            auto call = h->resetAccountantPassword(accountantId, newPassword);
            const bool done = co_await call;
            // The bar shows on its page even when the dialog was closed before the answer.
            if (!scr)
                co_return;
            // The two buttons and the refusal line are plain pointers to children of the dialog,
            // so they may be used only while the dialog still exists.
            if (dlg) {
                *flag = false;
                cancelButton->setEnabled(true);
                confirmButton->setEnabled(true);
            }
            if (done) {
                // Success closes the dialog if it is still open; the message goes to the host page
                // in either case.
                if (dlg)
                    dlg->accept();
                AppMessage::queue(scr, AppMessageKind::success,
                                  QStringLiteral("رمز عبور ") + fullName +
                                      QStringLiteral(" با موفقیت بازنشانی شد"));
                co_return;
            }
            const QString reason = h ? h->error().value_or(QString()) : QString();
            const QString shown =
                consoleFailureText(reason, QStringLiteral("خطا در بازنشانی رمز عبور"));
            // A refusal shows in one place only: in the dialog, where the entry can be corrected,
            // or on the page once the dialog is gone.
            if (dlg)
                DialogSubmit::showError(refusalLine, shown);
            else
                AppMessage::queue(scr, AppMessageKind::error, shown);
        };
        // Owned by the host and not by the dialog, so closing the dialog does not take the request
        // with it and its result can still be reported.
        OwnedTask::start(screen,
                         run(open, screen, holder, busy, id, name, value, cancel, confirm, refusal),
                         "run");
    });
    // Ends when the dialog does. A request still under way goes on by itself and reports through
    // the host.
    auto presented = presentAndDispose(dialog);
    co_await presented;
}

} // namespace admin
