/*
 * Builds a two-tab page over the session lists a provider holds: live sessions whose cards carry
 * an end button, and past ones without it. Loads and terminations run as coroutines on the
 * provider, and rebuild() turns what it then holds into cards, choosing list, empty view or error
 * view per tab. Ending sessions goes through confirm(), then the provider call, then a message on
 * the page, except that ending the console's own session is reported to AdminSessionEvents
 * instead. Tab order, page order and the order of views inside each tab are all addressed by
 * number and have to stay in step.
 */
#include "admin/screens/session_management_screen.h"

#include "admin/models/console_failure_text.h"
#include "admin/providers/security_provider.h"
#include "admin/services/admin_session_events.h"
#include "admin/widgets/card_list.h"
#include "admin/widgets/console_confirmation.h"
#include "admin/widgets/security_ui.h"
#include "utils/owned_task.h"
#include "utils/text_language.h"
#include "widgets/dialog_presenter.h"

#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

namespace admin {

using namespace securityui;

namespace {

// QColor's QRgb constructor ignores the alpha byte, so this is opaque whatever the leading FF
// says. The card's end button and the end-all button share it.
const QColor kRed(0xFFD32F2F);

// One session: who, its state, address, sign-in time and length, the sign-out time of an
// ended one and, in the active tab, its end button.
cardlist::Card sessionCard(const AdminSession &s, bool withEnd, bool compact)
{
    using namespace cardlist;
    // fromRgba() keeps the alpha of the packed value, which the plain QRgb constructor would drop.
    // The dot and the status chip both use this colour.
    const QColor colour = QColor::fromRgba(s.statusColor());
    const int size = sized(compact, 13, 12);
    QList<Block> header{dot(colour, 10),
                        stretched(text(QStringLiteral("sessionAdminName"), s.adminName,
                                       sized(compact, 15, 13), 600, Ink::text, 0))};
    // The session this console runs on, told apart from the others of the same name.
    if (s.isCurrent)
        header << tag(QStringLiteral("sessionCurrentChip"), QStringLiteral("سشن فعلی شما"),
                      QColor(0xFF1565C0), sized(compact, 12, 11));
    header << tag(QStringLiteral("sessionStatusChip"), s.statusDisplay(), colour, sized(compact, 12, 11));
    // These four lines stand on each card in this order; the sign-out line and the end button are
    // appended below them when they apply.
    QList<Block> lines{
        row(header),
        iconLine(QStringLiteral("sessionIp"), glyphIcon(Glyph::globe), QStringLiteral("IP: ") + s.ipAddress,
                 size),
        iconLine(QStringLiteral("sessionLogin"), glyphIcon(Glyph::clock),
                 QStringLiteral("زمان ورود: ") + s.formattedLoginDate(), size),
        // In the Persian digits of the sign-in time above it, so the card reads one way.
        iconLine(QStringLiteral("sessionDuration"), glyphIcon(Glyph::timer),
                 QStringLiteral("مدت زمان: ") + localDigits(TextLanguage::Dari, s.duration()), size)};
    // Both conditions count: an ended session with no recorded sign-out time gets no line, rather
    // than a caption with nothing after it.
    if (!s.isActive && s.logoutAt)
        lines << iconLine(QStringLiteral("sessionLogout"), glyphIcon(Glyph::logout),
                          QStringLiteral("زمان خروج: ") + s.formattedLogoutDate(), size);
    // The tab decides this, not s.isActive. The key "endSessionButton" is what the constructor's
    // actionTriggered handler compares with, so the two strings have to change together.
    if (withEnd)
        lines << stretched(textButton(QStringLiteral("endSessionButton"),
                                      QStringLiteral("پایان دادن به سشن"), kRed, 14, true));
    Card card;
    card.body = column(lines, sized(compact, 10, 6));
    card.padding = sized(compact, 16, 12);
    return card;
}

// The model gets two callbacks: the first identifies a record by its session id, the second draws
// its card. withEnd is captured by value because the callbacks are used long after this call has
// returned.
cardlist::RecordCardModel<AdminSession> *sessionModel(bool withEnd, QObject *parent)
{
    return new cardlist::RecordCardModel<AdminSession>(
        [](const AdminSession &s) { return s.id; },
        [withEnd](const AdminSession &s, bool compact) { return sessionCard(s, withEnd, compact); },
        parent);
}

// Centres an icon over a text between two stretches. The child names are built from the given one,
// so "noActiveSessions" yields "noActiveSessionsIcon" and "noActiveSessionsText"; restyle() spells
// those names out, and a further empty view has to be added there to get its icon and colours.
QWidget *emptyView(const QString &name, Glyph icon, const QString &text, QWidget *parent)
{
    auto *view = new QWidget(parent);
    view->setObjectName(name);
    auto *column = new QVBoxLayout(view);
    column->addStretch();
    auto *mark = new QLabel(view);
    mark->setObjectName(name + QStringLiteral("Icon"));
    // The glyph is stored as a number because its picture depends on theme and pixel ratio.
    // restyle() casts it back to Glyph and draws it.
    mark->setProperty("glyph", int(icon));
    column->addWidget(mark, 0, Qt::AlignHCenter);
    auto *label = wrappedLabel(name + QStringLiteral("Text"), text, view);
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
    column->addStretch();
    return view;
}

} // namespace

// Builds both tabs completely before watch() and finishSetup(), because rebuild() uses the bodies
// and models without testing them for null.
SessionManagementScreen::SessionManagementScreen(SecurityProvider *provider, QWidget *parent)
    : ConsoleListPage(QStringLiteral("sessionManagementScreen"), QStringLiteral("مدیریت سشن‌ها"),
                      QStringLiteral("در حال بارگذاری اطلاعات سشن‌ها..."), parent),
      m_provider(provider)
{
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("sessionTabs"));
    m_tabs->addTab(QStringLiteral("سشن‌های فعال"));
    // The order gives index 0 to the active sessions and 1 to the history. The pages are added to
    // m_pages in the same order, since the tab index is passed on to it unchanged.
    m_tabs->addTab(QStringLiteral("تاریخچه سشن‌ها"));
    m_tabs->setExpanding(true);
    m_tabs->setDrawBase(false);
    addUnderBar(m_tabs);

    QWidget *pagesHost = content();
    m_pages = new QStackedLayout;
    contentColumn()->addLayout(m_pages);

    // Active tab: the end-all strip above the list, or the empty view.
    auto *activePage = new QWidget(pagesHost);
    auto *activeContent = new QWidget(activePage);
    auto *activeColumn = new QVBoxLayout(activeContent);
    activeColumn->setContentsMargins(0, 0, 0, 0);
    activeColumn->setSpacing(0);
    m_endAllStrip = new QWidget(activeContent);
    m_endAllStrip->setObjectName(QStringLiteral("endAllStrip"));
    // Lets the widget paint the background that restyle() gives #endAllStrip in the style sheet.
    m_endAllStrip->setAttribute(Qt::WA_StyledBackground);
    auto *strip = new QHBoxLayout(m_endAllStrip);
    strip->setContentsMargins(12, 8, 12, 8);
    auto *endAll = new QPushButton(QStringLiteral("پایان دادن به همه سشن‌ها"), m_endAllStrip);
    endAll->setObjectName(QStringLiteral("endAllSessionsButton"));
    endAll->setCursor(Qt::PointingHandCursor);
    // A click handler cannot wait for a coroutine, so the task is handed to OwnedTask with this
    // page as its owner.
    connect(endAll, &QPushButton::clicked, this,
            [this] { OwnedTask::start(this, terminateAllSessions(), "terminateAllSessions"); });
    strip->addWidget(endAll);
    activeColumn->addWidget(m_endAllStrip);
    m_activeList = new cardlist::CardListView(activeContent);
    m_activeList->setObjectName(QStringLiteral("activeSessionList"));
    m_activeModel = sessionModel(true, this);
    m_activeList->setCardModel(m_activeModel);
    // The list reports a row and the key of the block that was clicked. The row is turned into a
    // session id at once, because a reload during the confirmation may put another session in that
    // row.
    connect(m_activeList, &cardlist::CardListView::actionTriggered, this,
            [this](int row, const QString &key) {
                if (key == QLatin1String("endSessionButton"))
                    OwnedTask::start(this, terminateSession(m_activeModel->idAt(row)),
                                     "terminateSession");
            });
    activeColumn->addWidget(m_activeList, 1);
    // The stack holds the list at 0, the empty view at 1 and the error view at 2, the numbers
    // rebuild() uses. The end-all strip is part of the first view, so it disappears along with the
    // list.
    m_activeBody = addBody(activeContent,
                           emptyView(QStringLiteral("noActiveSessions"), Glyph::people,
                                     QStringLiteral("هیچ سشن فعالی وجود ندارد"), activePage),
                           QStringLiteral("activeSessionsLoadError"), activePage, nullptr);
    m_pages->addWidget(activePage);

    auto *historyPage = new QWidget(pagesHost);
    m_historyList = new cardlist::CardListView(historyPage);
    m_historyList->setObjectName(QStringLiteral("sessionHistoryList"));
    m_historyModel = sessionModel(false, this);
    m_historyList->setCardModel(m_historyModel);
    m_historyBody = addBody(m_historyList,
                            emptyView(QStringLiteral("noSessionHistory"), Glyph::history,
                                      QStringLiteral("هیچ تاریخچه‌ای وجود ندارد"), historyPage),
                            QStringLiteral("sessionHistoryLoadError"), historyPage, nullptr);
    m_pages->addWidget(historyPage);
    // No first call is needed: the tab bar starts on tab 0 and the stacked layout on the first
    // page added to it.
    connect(m_tabs, &QTabBar::currentChanged, m_pages, &QStackedLayout::setCurrentIndex);

    watch(m_provider.data());
    finishSetup();
}

// Reads the active sessions and then the history, without a message for either result. A failed
// load shows through loadFailed() when rebuild() picks the view.
QCoro::Task<void> SessionManagementScreen::firstLoad()
{
    QPointer<SessionManagementScreen> self(this);
    QPointer<SecurityProvider> provider = m_provider;
    if (provider) {
        auto active = provider->loadActiveSessions();
        co_await active;
    }
    // With the page gone there is nobody to show the history to, so the second request is not
    // sent.
    if (!self)
        co_return;
    if (provider) {
        auto history = provider->loadSessionHistory();
        co_await history;
    }
}

// Reads both lists in turn, the history even when the active sessions failed, then reports once.
// If the active load is flagged as failed while the history arrives, no message appears: the error
// view in the first tab tells it.
QCoro::Task<void> SessionManagementScreen::refreshData()
{
    QPointer<SessionManagementScreen> self(this);
    // A local guard, so the provider can still be tested after a wait without going through the
    // page's member.
    QPointer<SecurityProvider> provider = m_provider;
    if (!provider)
        co_return;
    auto active = provider->loadActiveSessions();
    const bool activeOk = co_await active;
    if (!self || !provider)
        co_return;
    auto history = provider->loadSessionHistory();
    const bool historyOk = co_await history;
    if (!self || !provider)
        co_return;
    // "Updated" only when both loads answered true; otherwise the reason, when there is one.
    // A load that got no answer has its tab's error view say so.
    if (activeOk && historyOk)
        showOutcome(this, QStringLiteral("اطلاعات سشن‌ها به‌روزرسانی شد"), true);
    else if (!provider->loadFailed(SecurityProvider::Load::activeSessions) &&
             !provider->loadFailed(SecurityProvider::Load::sessionHistory))
        showOutcome(this, consoleFailureText(provider->sessionsError(), QStringLiteral("خطا در دریافت سشن‌ها")), false);
}

// Not a coroutine itself: it returns the task of the dialog, and the bool its callers wait for is
// the administrator's answer. Both ways of ending sessions use it, so they share one dialog name.
QCoro::Task<bool> SessionManagementScreen::confirm(QString title, QString text, QString yes)
{
    ConsoleConfirmation::Keys keys;
    keys.dialog = QStringLiteral("sessionConfirmDialog");
    return ConsoleConfirmation::ask(this, title, text, yes, true, keys);
}

// Asks, ends the session, then reports. The id is taken by value because the coroutine goes on
// using it after the caller's string is gone.
QCoro::Task<void> SessionManagementScreen::terminateSession(QString id)
{
    QPointer<SessionManagementScreen> self(this);
    // Settled before the dialog opens, since it chooses the wording, and kept for the end: once
    // the session is terminated, the provider's list may no longer contain it.
    bool own = false;
    if (m_provider) {
        for (const AdminSession &s : m_provider->activeSessions())
            own = own || (s.id == id && s.isCurrent);
    }
    // Ending the session this console runs on signs the administrator out: said first.
    auto ask = own ? confirm(QStringLiteral("پایان سشن فعلی"),
                             QStringLiteral("این سشن، سشن فعلی شماست. با پایان دادن به آن از پنل "
                                            "مدیریت خارج می‌شوید و باید دوباره وارد شوید. "
                                            "ادامه می‌دهید؟"),
                             QStringLiteral("پایان دادن و خروج"))
                   : confirm(QStringLiteral("تأیید پایان سشن"),
                             QStringLiteral("آیا از پایان دادن به این سشن اطمینان دارید؟"),
                             QStringLiteral("پایان دادن"));
    const bool yes = co_await ask;
    QPointer<SecurityProvider> provider = m_provider;
    if (!self || !yes || !provider)
        co_return;
    auto end = provider->terminateSession(id);
    const bool ok = co_await end;
    if (!self || !provider)
        co_return;
    // No message on this page here: the notice goes to whoever listens to AdminSessionEvents, as
    // the administrator is losing the session this page depends on.
    if (ok && own) {
        AdminSessionEvents::instance().report(AdminSessionEvents::kOwnSessionEndedNotice);
        co_return;
    }
    // Used below only when the call failed; the Persian text beside it is the fallback handed to
    // consoleFailureText().
    const auto &error = provider->sessionsError();
    showOutcome(this, ok ? QStringLiteral("سشن با موفقیت پایان یافت")
                     : consoleFailureText(error, QStringLiteral("خطا در پایان دادن به سشن")), ok);
}

QCoro::Task<void> SessionManagementScreen::terminateAllSessions()
{
    QPointer<SessionManagementScreen> self(this);
    auto ask = confirm(QStringLiteral("تأیید پایان همه سشن‌ها"),
                       QStringLiteral("آیا از پایان دادن به همه سشن‌های فعال اطمینان دارید؟"),
                       QStringLiteral("پایان دادن به همه"));
    const bool yes = co_await ask;
    QPointer<SecurityProvider> provider = m_provider;
    if (!self || !yes || !provider)
        co_return;
    auto end = provider->terminateAllSessions();
    const bool ok = co_await end;
    if (!self || !provider)
        co_return;
    if (ok) {
        // The history still lists the ended sessions as live: read it again.
        auto history = provider->loadSessionHistory();
        // The result is left unread: the sessions have ended either way, and a failed history load
        // shows in its own tab. After a failed termination this read is skipped, so
        // sessionsError() below is not overwritten by it.
        co_await history;
        if (!self || !provider)
            co_return;
    }
    const auto &error = provider->sessionsError();
    showOutcome(this, ok ? QStringLiteral("همه سشن‌ها با موفقیت پایان یافتند")
                     : consoleFailureText(error, QStringLiteral("خطا در پایان دادن به سشن‌ها")), ok);
}

// Fills both tabs from the provider's current state without asking the service for anything, so it
// can run as often as needed.
void SessionManagementScreen::rebuild()
{
    if (!m_provider)
        return;
    const QList<AdminSession> active = m_provider->activeSessions();
    const QList<AdminSession> history = m_provider->sessionHistory();
    // No answer is not an empty list: each tab shows the error view, not "none".
    const bool loading = m_provider->isSessionsLoading();
    // A failure flag counts only while nothing is loading, so a retry does not keep the error view
    // up until its answer comes.
    const bool activeUnanswered =
        !loading && m_provider->loadFailed(SecurityProvider::Load::activeSessions);
    const bool historyUnanswered =
        !loading && m_provider->loadFailed(SecurityProvider::Load::sessionHistory);
    // Failure outranks content. A failed load gives 2 even if older records are still held; an
    // answered load gives 1 for no sessions and 0 for three.
    m_activeBody->setCurrentIndex(activeUnanswered ? 2 : active.isEmpty() ? 1 : 0);
    m_historyBody->setCurrentIndex(historyUnanswered ? 2 : history.isEmpty() ? 1 : 0);
    // The models are filled even when their list is hidden, so they match the provider whichever
    // view is showing.
    m_activeModel->setRecords(active);
    m_historyModel->setRecords(history);
}

void SessionManagementScreen::restyle()
{
    const Tones t = tones();
    // The first arg() call fills %1 to %5 together and the second fills the remaining %6. The
    // muted tone is written with HexArgb because the plain name() would lose its alpha. Selectors
    // go by object name, so renaming a widget silently loses its style.
    setStyleSheet(
        QStringLiteral("#sessionManagementScreen, #noActiveSessions, #noSessionHistory"
                       " { background: %1; }"
                       "#endAllStrip, #sessionTabs { background: %2; }"
                       "QTabBar::tab { color: %3; font-family: Vazirmatn; padding: 10px 8px;"
                       " border: none; border-bottom: 2px solid transparent; font-size: %6px; }"
                       "QTabBar::tab:selected { color: %4; border-bottom: 2px solid %4; }"
                       "#endAllSessionsButton { background: %5; color: white; border: none; border-radius: 8px;"
                       " padding: 10px; font-family: Vazirmatn; }"
                       "#noActiveSessionsText, #noSessionHistoryText { color: %3; font-family: Vazirmatn;"
                       " font-size: 15px; }")
            .arg(t.page.name(), t.surface.name(), t.muted.name(QColor::HexArgb), kBlue.name(), kRed.name())
            .arg(sized(compact(), 14, 12)));
    // Pixmaps do not follow the style sheet: they are drawn again here for the current tones and
    // the screen's pixel ratio.
    const qreal dpr = devicePixelRatioF();
    for (const char *name : {"noActiveSessionsIcon", "noSessionHistoryIcon"}) {
        if (auto *mark = findChild<QLabel *>(QLatin1String(name)))
            mark->setPixmap(glyph(Glyph(mark->property("glyph").toInt()), 72, t.empty, dpr));
    }
    // The button is not kept as a member, so it is looked up by the name given in the constructor.
    if (auto *endAll = findChild<QPushButton *>(QStringLiteral("endAllSessionsButton"))) {
        endAll->setIcon(QIcon(glyph(Glyph::logout, 18, Qt::white, dpr)));
        endAll->setIconSize(QSize(18, 18));
    }
    bar()->restyle(compact());
}

} // namespace admin
