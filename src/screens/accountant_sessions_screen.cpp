/*
 * Shows the accountant's sign-in sessions and lets other devices be signed out. The constructor
 * draws a loading view and queues the first load; the provider's list, statistics and error are
 * then read straight from it whenever rebuild() draws the page anew. Rebuilds come from the
 * provider's changed signal, from locale, direction or palette changes, and from the end of a
 * load. Sign-out runs in two steps, a question dialog and then the provider call, whose result
 * appears as a message. The operations are coroutines, so each one holds guarded pointers and
 * tests them after a wait before using the screen or the provider again.
 */
#include "screens/accountant_sessions_screen.h"

#include "providers/session_provider.h"
#include "screens/account_screen_parts.h"
#include "screens/session_cards.h"
#include "utils/app_theme.h"
#include "utils/owned_task.h"
#include "widgets/app_button.h"
#include "widgets/app_icons.h"
#include "widgets/app_message.h"
#include "widgets/app_theme_applier.h"
#include "widgets/client_icons.h"
#include "widgets/dashboard_icons.h"
#include "widgets/dialog_presenter.h"
#include "widgets/plain_message_bar.h"
#include "widgets/confirmation_dialog.h"

#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace AccountScreenParts;

namespace {

// The QRgb constructor of QColor ignores the leading alpha byte and yields an opaque colour;
// 0xFFEF6C00 gives red 239, green 108, blue 0.
const QColor kOrange(0xFFEF6C00);
const QColor kRed(0xFFD32F2F);

// The button is created without a parent and belongs to the caller until a layout takes it. Its
// colours are fixed in the style sheet at creation, so a palette change alters them only by a
// rebuild.
QPushButton *filledButton(const QString &text, const QColor &background, const QString &name)
{
    auto *button = new QPushButton(text);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none;"
                                         " border-radius: 8px; padding: 8px 14px; }")
                              .arg(cssColor(background)));
    return button;
}

} // namespace

AccountantSessionsScreen::AccountantSessionsScreen(SessionProvider *sessions, QWidget *parent)
    : Page(parent), m_sessions(sessions)
{
    setObjectName(QStringLiteral("accountantSessionsScreen"));
    setAutoFillBackground(true);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // The provider's changed signal is what redraws the list after a load or a sign-out, because
    // neither sign-out operation calls rebuild() itself. The signal also arrives while the first
    // load runs; m_initialised is still false then, so the loading card is simply drawn again.
    if (m_sessions)
        connect(m_sessions, &SessionProvider::changed, this, &AccountantSessionsScreen::rebuild);
    // Draws the loading view straight away, since m_initialised starts as false, so the page has
    // content before the queued load begins.
    rebuild();
    // After the first frame.
    QTimer::singleShot(0, this,
                       [this] { OwnedTask::start(this, loadInitialData(), "loadInitialData"); });
}

QString AccountantSessionsScreen::t(const QString &en, const QString &fa, const QString &ps) const
{
    return pick(this, en, fa, ps);
}

// Loads the list, then the statistics, and only then leaves the loading view. The same operation
// serves as the retry of the error card; m_initialised is already true by then, so the retry does
// not bring the loading card back.
QCoro::Task<void> AccountantSessionsScreen::loadInitialData()
{
    QPointer<AccountantSessionsScreen> self(this);
    // A local guarded copy is needed because the screen can be destroyed during a wait, and
    // reading m_sessions through a destroyed screen would be invalid. The copy turns null on its
    // own if the provider goes first.
    QPointer<SessionProvider> sessions = m_sessions;
    if (!sessions)
        co_return;
    co_await sessions->loadSessions();
    if (!sessions)
        co_return;
    co_await sessions->loadSessionStats();
    // The members are touched only from here on, so this is the point where the screen itself must
    // still exist.
    if (!self)
        co_return;
    // Set whether or not the calls succeeded; rebuild() tells a failure from a result by the
    // provider's error text. Nothing resets the flag, so the loading card belongs to the first
    // load only.
    m_initialised = true;
    rebuild();
}

// Reloads the same two things as loadInitialData() but leaves m_initialised alone, so the present
// content stays on screen while the calls run.
QCoro::Task<void> AccountantSessionsScreen::refreshSessions()
{
    QPointer<AccountantSessionsScreen> self(this);
    QPointer<SessionProvider> sessions = m_sessions;
    if (!sessions)
        co_return;
    co_await sessions->loadSessions();
    if (!sessions)
        co_return;
    co_await sessions->loadSessionStats();
    if (self)
        rebuild();
}

// The id is taken by value because the coroutine outlives the click that started it; a reference
// could dangle after the first suspension.
QCoro::Task<void> AccountantSessionsScreen::logoutSession(QString sessionId)
{
    QPointer<AccountantSessionsScreen> self(this);
    QPointer<SessionProvider> sessions = m_sessions;
    if (!sessions)
        co_return;
    const bool done = co_await sessions->logoutSession(sessionId);
    if (!self)
        co_return;
    if (done) {
        PlainMessageBar::show(this, t(QStringLiteral("Device signed out successfully."),
                                      QStringLiteral("خروج از دستگاه با موفقیت انجام شد"),
                                      QStringLiteral("له وسیلې څخه په بریالیتوب ووتل.")),
                              PlainMessageBar::kGreen);
    } else {
        // The provider may have gone during the wait, which gives an empty text here. An empty
        // text, from either cause, falls back to the general message in the page's language, so
        // the bar is not shown blank.
        const QString error = sessions ? sessions->errorMessage() : QString();
        AppMessage::snackBar(this, AppMessageKind::error,
                             !error.isEmpty() ? error
                                              : t(QStringLiteral("Could not sign out the device."),
                                                  QStringLiteral("خطا در خارج شدن از دستگاه"),
                                                  QStringLiteral("له وسیلې څخه وتل ناکام شول.")));
    }
}

// Takes no count or list of ids: the provider is asked to end the other sessions as a whole, and
// the number named in the question dialog plays no part in it.
QCoro::Task<void> AccountantSessionsScreen::logoutOtherSessions()
{
    QPointer<AccountantSessionsScreen> self(this);
    QPointer<SessionProvider> sessions = m_sessions;
    if (!sessions)
        co_return;
    const bool done = co_await sessions->logoutOtherSessions();
    if (!self)
        co_return;
    if (done) {
        PlainMessageBar::show(this, t(QStringLiteral("All other devices were signed out."),
                                      QStringLiteral("خروج از تمام دستگاه‌های دیگر با موفقیت انجام شد"),
                                      QStringLiteral("له ټولو نورو وسیلو څخه په بریالیتوب ووتل.")),
                              PlainMessageBar::kGreen);
    } else {
        const QString error = sessions ? sessions->errorMessage() : QString();
        AppMessage::snackBar(this, AppMessageKind::error,
                             !error.isEmpty()
                                 ? error
                                 : t(QStringLiteral("Could not sign out the other devices."),
                                     QStringLiteral("خطا در خروج از دستگاه‌های دیگر"),
                                     QStringLiteral("له نورو وسیلو څخه وتل ناکام شول.")));
    }
}

namespace {

// A question with "Cancel" and one destructive action.
QDialog *question(QWidget *owner, const QString &title, const QString &body, const QString &cancel,
                  const QString &action, const QColor &, const QString &name)
{
    Confirmation asked;
    asked.title = title;
    asked.text = body;
    asked.cancelText = cancel;
    asked.confirmText = action;
    asked.name = name;
    asked.titleName = QStringLiteral("dialogTitle");
    asked.textName = QStringLiteral("dialogBody");
    asked.confirmName = QStringLiteral("dialogConfirm");
    asked.cancelName = QStringLiteral("dialogCancel");
    auto *dialog = new ConfirmationDialog(asked, owner);
    // The dialog gets the locale of the screen that asks, so both follow the same language even if
    // the application's default locale differs.
    dialog->setLocale(owner->locale());
    return dialog;
}

} // namespace

// Asks first and signs out only on acceptance. Both strings are values, because the card that
// supplied them may be rebuilt away while the dialog is open.
QCoro::Task<void> AccountantSessionsScreen::confirmLogout(QString sessionId, QString deviceInfo)
{
    QPointer<AccountantSessionsScreen> self(this);
    QDialog *dialog =
        question(this,
                 t(QStringLiteral("Sign out device"), QStringLiteral("خروج از دستگاه"),
                   QStringLiteral("له وسیلې ووځئ")),
                 t(QStringLiteral("Sign out of "), QStringLiteral("آیا از خروج از دستگاه "),
                   QStringLiteral("ایا له ")) +
                     QStringLiteral("\"") + deviceInfo + QStringLiteral("\"") +
                     t(QStringLiteral("?"), QStringLiteral(" مطمئن هستید؟"),
                       QStringLiteral(" وسیلې څخه وځئ؟")),
                 t(QStringLiteral("Cancel"), QStringLiteral("انصراف"), QStringLiteral("لغوه")),
                 t(QStringLiteral("Sign out"), QStringLiteral("خروج"), QStringLiteral("وتل")), kRed,
                 QStringLiteral("sessionSignOutDialog"));
    QCoro::Task<int> shown = presentAndDispose(dialog);
    const int result = co_await std::move(shown);
    // The screen is tested before the result is used, as it can close while the dialog waits.
    // Every result other than Accepted, such as a cancel, ends here with nothing sent.
    if (!self || result != QDialog::Accepted)
        co_return;
    co_await logoutSession(sessionId);
}

// The count only words the question: 2 gives "Sign out 2 other active devices?". It is the number
// at the time the button was built.
QCoro::Task<void> AccountantSessionsScreen::confirmLogoutOthers(int count)
{
    QPointer<AccountantSessionsScreen> self(this);
    QDialog *dialog = question(
        this,
        t(QStringLiteral("Sign out all other devices"),
          QStringLiteral("خروج از تمام دستگاه‌های دیگر"),
          QStringLiteral("له ټولو نورو وسیلو ووځئ")),
        t(QStringLiteral("Sign out "), QStringLiteral("آیا از خروج از "),
          QStringLiteral("ایا له ")) +
            QString::number(count) +
            t(QStringLiteral(" other active devices?"), QStringLiteral(" دستگاه دیگر مطمئن هستید؟"),
              QStringLiteral(" نورو فعالو وسیلو څخه وځئ؟")),
        t(QStringLiteral("Cancel"), QStringLiteral("انصراف"), QStringLiteral("لغوه")),
        t(QStringLiteral("Sign out all"), QStringLiteral("خروج از همه"),
          QStringLiteral("له ټولو ووځئ")),
        kOrange, QStringLiteral("sessionSignOutOthersDialog"));
    QCoro::Task<int> shown = presentAndDispose(dialog);
    const int result = co_await std::move(shown);
    if (!self || result != QDialog::Accepted)
        co_return;
    co_await logoutOtherSessions();
}

void AccountantSessionsScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Texts are picked and colours turned into style sheets and pixmaps when the widgets are
    // built, so the finished widgets cannot follow these changes and the page has to be made anew.
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LayoutDirectionChange ||
        event->type() == QEvent::PaletteChange)
        rebuild();
}

// Draws one of three pages from the current state: the loading card, the error card, or the
// scrolling list. The first two return early, so the code after them can rely on a finished load
// and a live provider.
void AccountantSessionsScreen::rebuild()
{
    QVBoxLayout *bodyColumn = freshBody(this, m_column, m_body);

    TitleBar bar = titleBar(m_body, QStringLiteral("sessions"),
                            t(QStringLiteral("Device management"), QStringLiteral("مدیریت دستگاه‌ها"),
                              QStringLiteral("د وسیلو مدیریت")));
    connect(bar.back, &QToolButton::clicked, this, &AccountantSessionsScreen::backRequested);
    QToolButton *refresh =
        addRefreshAction(bar, QStringLiteral("sessionsRefresh"),
                         t(QStringLiteral("Refresh"), QStringLiteral("به‌روزرسانی"),
                           QStringLiteral("تازه کول")));
    // Disabled during the first load, so a refresh cannot start alongside it; the rebuild at the
    // end of loadInitialData() makes the enabled button.
    refresh->setEnabled(m_initialised);
    connect(refresh, &QToolButton::clicked, this,
            [this] { OwnedTask::start(this, refreshSessions(), "refreshSessions"); });
    bodyColumn->addWidget(bar.frame);

    // The null test guards the m_sessions reads below, since the guarded pointer turns null when
    // the provider is destroyed.
    if (!m_initialised || !m_sessions) {
        QFrame *loading = card(QStringLiteral("sessionsLoading"), m_body, 24);
        auto *ring = centredBusy(QStringLiteral("sessionsBusy"),
                                 t(QStringLiteral("Loading devices…"),
                                   QStringLiteral("در حال بارگذاری دستگاه‌ها"),
                                   QStringLiteral("وسیلې پورته کېږي…")),
                                 loading);
        column(loading)->addWidget(ring);
        auto *holder = new QVBoxLayout;
        holder->setContentsMargins(16, 16, 16, 16);
        holder->addWidget(loading);
        holder->addStretch(1);
        bodyColumn->addLayout(holder, 1);
        return;
    }

    // A reference into the provider, used only during this call. The click handlers below take
    // copies instead, because they run later, when a reload may have replaced the list.
    const QList<AccountantSession> &list = m_sessions->sessions();
    const QString error = m_sessions->errorMessage();
    // The error takes over the page only when there is nothing else to show. After a failed
    // refresh or sign-out with sessions still in the list, the list stays visible.
    if (!error.isEmpty() && list.isEmpty()) {
        QFrame *failure = card(QStringLiteral("sessionsErrorCard"), m_body, 24, 12);
        auto *symbol = new QLabel(failure);
        symbol->setPixmap(appIconPixmap(AppIcon::error, 48, kRed, devicePixelRatioF()));
        symbol->setAlignment(Qt::AlignCenter);
        column(failure)->addWidget(symbol);
        QLabel *text = label(error, QStringLiteral("sessionsErrorText"), 15, 500, failure);
        text->setAlignment(Qt::AlignCenter);
        text->setLayoutDirection(Qt::RightToLeft);
        colour(text, kRed);
        column(failure)->addWidget(text);
        auto *retry = new AppButton(
            t(QStringLiteral("Try again"), QStringLiteral("تلاش مجدد"), QStringLiteral("بیا هڅه وکړئ")),
            [this] { OwnedTask::start(this, loadInitialData(), "loadInitialData"); });
        retry->setParent(failure);
        retry->setObjectName(QStringLiteral("sessionsRetry"));
        column(failure)->addWidget(retry, 0, Qt::AlignHCenter);
        auto *holder = new QVBoxLayout;
        holder->setContentsMargins(16, 16, 16, 16);
        holder->addStretch(1);
        holder->addWidget(failure);
        holder->addStretch(1);
        bodyColumn->addLayout(holder, 1);
        return;
    }

    const ScrollPage page = scrollPage(this, bodyColumn, QStringLiteral("sessionsScroll"), 12, 12);
    QWidget *content = page.content;
    QVBoxLayout *col = page.column;

    QFrame *header = card(QStringLiteral("sessionsHeaderCard"), content);
    column(header)->addWidget(label(t(QStringLiteral("Manage connected devices"),
                                      QStringLiteral("مدیریت دستگاه‌های متصل"),
                                      QStringLiteral("وصلې شوې وسیلې مدیریت کړئ")),
                                    QStringLiteral("sessionsHeading"), 16, 700, header));
    QLabel *sub = label(t(QStringLiteral("View and manage devices signed in to your account."),
                          QStringLiteral("شما می‌توانید دستگاه‌هایی که به حساب شما وارد شده‌اند را "
                                         "مشاهده و مدیریت کنید"),
                          QStringLiteral("خپل حساب ته ننوتلې وسیلې وګورئ او مدیریت یې کړئ.")),
                        QStringLiteral("sessionsSubheading"), 13, 400, header);
    colour(sub, secondaryText());
    column(header)->addWidget(sub);
    col->addWidget(header);

    // The statistics come from a separate call, so they can be missing although the list is there;
    // they must be tested before being dereferenced.
    if (m_sessions->stats() && !list.isEmpty())
        col->addWidget(new SessionStatsCard(*m_sessions->stats(), content));

    QFrame *toolbar = card(QStringLiteral("sessionsToolbar"), content, 12);
    auto *tools = new QHBoxLayout;
    column(toolbar)->addLayout(tools);
    // With a single session there is no other device to sign out, so the button is left out.
    if (list.size() >= 2) {
        QPushButton *others = filledButton(t(QStringLiteral("Sign out other devices"),
                                             QStringLiteral("خروج از سایر دستگاه‌ها"),
                                             QStringLiteral("له نورو وسیلو ووځئ")),
                                           kOrange, QStringLiteral("sessionsSignOutOthers"));
        others->setIcon(QIcon(dashboardIconPixmap(DashboardIcon::logout, 18, Qt::white)));
        others->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // Lets the button become narrower than its text on a small window instead of forcing the
        // toolbar wider.
        others->setMinimumWidth(0);
        // One session is counted as this device: 3 sessions give 2 others. The test above keeps
        // the result at 1 or more.
        const int count = static_cast<int>(list.size()) - 1;
        connect(others, &QPushButton::clicked, this, [this, count] {
            OwnedTask::start(this, confirmLogoutOthers(count), "confirmLogoutOthers");
        });
        tools->addWidget(others);
    }
    // The stretch keeps the count at the far end, with or without the button before it.
    tools->addStretch(1);
    QLabel *countLabel = label(QString::number(list.size()) +
                                   t(QStringLiteral(" active devices"), QStringLiteral(" دستگاه فعال"),
                                     QStringLiteral(" فعالې وسیلې")),
                               QStringLiteral("sessionsCount"), 13, 600, toolbar);
    countLabel->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    tools->addWidget(countLabel);
    col->addWidget(toolbar);

    if (list.isEmpty()) {
        QFrame *empty = card(QStringLiteral("sessionsEmptyCard"), content, 24);
        auto *symbol = new QLabel(empty);
        symbol->setPixmap(dashboardIconPixmap(DashboardIcon::home, 48, secondaryText()));
        symbol->setAlignment(Qt::AlignCenter);
        column(empty)->addWidget(symbol);
        QLabel *text = label(t(QStringLiteral("No active devices found."),
                               QStringLiteral("هیچ دستگاه فعالی یافت نشد"),
                               QStringLiteral("کومه فعاله وسیله ونه موندل شوه.")),
                             QStringLiteral("sessionsEmptyText"), 14, 400, empty);
        text->setAlignment(Qt::AlignCenter);
        colour(text, secondaryText());
        column(empty)->addWidget(text);
        col->addWidget(empty);
    } else {
        for (const AccountantSession &session : list) {
            const QString id = session.id;
            const QString info = session.deviceInfo();
            col->addWidget(new SessionCard(
                session,
                [this, id, info] {
                    OwnedTask::start(this, confirmLogout(id, info), "confirmLogout");
                },
                content));
        }
    }
    // Takes up the spare height, so a short list stays at the top instead of its cards spreading
    // out.
    col->addStretch(1);
}
