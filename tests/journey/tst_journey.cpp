// The journey: the real application (started as main starts it) against the development
// service (started as `make run` starts it), signed in as one demo account, walking every page
// that account reaches in English, Dari and Pashto, light and dark, at the narrowest window
// and a wide one. Every page is checked for what a user would call broken (a warning of our
// own, cut text, a widget outside its parent, a dead back, a value turned by an unfocused
// wheel) and photographed under <out>/<account>/<lang>-<theme>-<width>/<page>.png.
//
//   journey_tst_journey --account <name> --service <dev service program> --out <folder>
//
// One process per account (CTest runs them side by side), so a crash names its account; the
// last "journey:" line on stderr names the page it happened on. Every fault found is listed
// at the end with account, page, language, theme and width.
#include "journey/journey_checks.h"

#include "app/accountant_shell.h"
#include "app/app_launch.h"
#include "app/app_navigator.h"
#include "app/app_state.h"
#include "app/my_app.h"
#include "net/http_transport.h"
#include "providers/locale_provider.h"
#include "providers/theme_provider.h"
#include "support/dev_service.h"
#include "support/fake_secure_storage_backend.h"
#include "support/task_watch.h"
#include "support/totp.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

#include <csignal>
#include <functional>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

// A language, theme and width a page is seen in.
struct Look
{
    QString language; // "en", "fa", "ps"
    bool dark = false;
    int width = 0;

    QString tag() const
    {
        return QStringLiteral("%1-%2-%3")
            .arg(language, dark ? QStringLiteral("dark") : QStringLiteral("light"))
            .arg(width);
    }
};

constexpr int kNarrow = 408;
constexpr int kWide = 1400;
constexpr int kHeight = 860;
// Generous: CI runs every test at once on two cores.
constexpr int kLoadMs = 45000;
constexpr int kStepMs = 20000;

// English and Dari at both widths, Pashto once, each theme in every language but Pashto; the
// first switch of each look happens with a page open. VANDRIMEL_JOURNEY_ALL=1 walks all twelve.
QList<Look> looks()
{
    if (qEnvironmentVariableIntValue("VANDRIMEL_JOURNEY_ALL") == 1) {
        QList<Look> all;
        for (const char *language : {"en", "fa", "ps"})
            for (const bool dark : {false, true})
                for (const int width : {kWide, kNarrow})
                    all.append({QString::fromLatin1(language), dark, width});
        return all;
    }
    return {{QStringLiteral("en"), false, kWide},
            {QStringLiteral("fa"), true, kNarrow},
            {QStringLiteral("en"), true, kNarrow},
            {QStringLiteral("fa"), false, kWide},
            {QStringLiteral("ps"), true, kNarrow}};
}

AppLanguage languageOf(const QString &code)
{
    if (code == QLatin1String("fa"))
        return AppLanguage::dari;
    if (code == QLatin1String("ps"))
        return AppLanguage::pashto;
    return AppLanguage::english;
}

// Something on the account's home that leads somewhere: a drawer entry (behind the drawer's
// opener when the drawer is not pinned), a bottom-navigation destination or a quick action
// (on the administrator's home, on a page of a carousel). Each is reached in one look at least.
struct Destination
{
    QString opener;
    QString reveal; // the button that shows opener when it is not in sight (drawer, carousel page)
};

struct Account
{
    QString name;
    QString home; // the page signed in lands on, for names of findings and pictures
    QStringList routes;
    QList<Destination> destinations;
};

const QStringList kAccountantRoutes = {
    QStringLiteral("/clients"),
    QStringLiteral("/add-client"),
    QStringLiteral("/transactions"),
    QStringLiteral("/add-transaction"),
    QStringLiteral("/client-reports"),
    QStringLiteral("/accountant-notifications"),
    QStringLiteral("/notification-preferences"),
    QStringLiteral("/accountant-profile"),
    QStringLiteral("/accountant-settings"),
    QStringLiteral("/accountant-backup"),
    QStringLiteral("/client-archive"),
    QStringLiteral("/quorvel-lock"),
    QStringLiteral("/sync-center"),
    QStringLiteral("/encrypted-client-access"),
    QStringLiteral("/encrypted-devices"),
    QStringLiteral("/accountant-two-factor-setup"),
    QStringLiteral("/device-management"),
};

QList<Destination> accountantDestinations()
{
    const QString menu = QStringLiteral("dashboard-menu");
    QList<Destination> list;
    for (const char *id : {"one_glance", "clients", "transactions", "safe", "reports",
                           "notifications", "settings"})
        list.append({QStringLiteral("dashboard-drawer-") + QLatin1String(id), menu});
    list.append({QStringLiteral("dashboard-drawer-header"), menu});
    for (const char *name : {"accountantNavClients", "accountantNavTransactions",
                             "dashboard-add-transaction", "dashboard-notifications",
                             "dashboard-quick-client-report", "dashboard-quick-accountant-report",
                             "dashboard-quick-safe", "dashboard-quick-one-glance"})
        list.append({QLatin1String(name), {}});
    return list;
}

const QStringList kAdminRoutes = {
    QStringLiteral("/admin-notifications"),      QStringLiteral("/admin-accountants"),
    QStringLiteral("/admin-clients"),            QStringLiteral("/admin/system-settings"),
    QStringLiteral("/admin/backup-management"),  QStringLiteral("/admin/system-health"),
    QStringLiteral("/admin/security-dashboard"), QStringLiteral("/admin/audit-logs"),
    QStringLiteral("/admin/session-management"), QStringLiteral("/admin/ip-whitelist"),
    QStringLiteral("/admin/security-events"),
    // Not "/admin/device-management": that page lists the signed-in accountant's own
    // installations through an accountant's session, so the console offers it nowhere.
};

QList<Destination> adminDestinations()
{
    const QString menu = QStringLiteral("adminDashboardMenu");
    QList<Destination> list = {{QStringLiteral("adminDrawerProfile"), menu},
                               {QStringLiteral("adminDrawerSettings"), menu},
                               {QStringLiteral("adminDashboardNotifications"), {}},
                               {QStringLiteral("adminDashboardFab"), {}}};
    // The quick actions, three to a page of the carousel; a page's dot shows it.
    const QStringList quick = {
        QStringLiteral("/admin-accountants"),          QStringLiteral("/admin-clients"),
        QStringLiteral("/admin/system-settings"),      QStringLiteral("/admin/backup-management"),
        QStringLiteral("/admin/system-health"),        QStringLiteral("/admin/security-dashboard"),
    };
    for (int i = 0; i < quick.size(); ++i)
        list.append({QStringLiteral("adminQuickAction-") + quick.at(i),
                     QStringLiteral("adminQuickActionDot%1").arg(i / 3)});
    return list;
}

QList<Destination> clientDestinations()
{
    const QString menu = QStringLiteral("clientHomeMenu");
    // The pending-transactions card of the demo client, who has none pending, only says so.
    return {{QStringLiteral("clientDrawerNotifications"), menu},
            {QStringLiteral("clientDrawerSettings"), menu},
            {QStringLiteral("clientHomeBell"), {}},
            {QStringLiteral("clientHomeAllTransactions"), {}}};
}

Account accountFor(const QString &name)
{
    if (name == QLatin1String("accountant") || name == QLatin1String("two-step-accountant"))
        return {name, QStringLiteral("/dashboard"), kAccountantRoutes, accountantDestinations()};
    if (name == QLatin1String("client"))
        return {name, QStringLiteral("/client-dashboard"),
                {QStringLiteral("/client-notifications"),
                 QStringLiteral("/notification-preferences")},
                clientDestinations()};
    if (name == QLatin1String("admin") || name == QLatin1String("two-step-admin"))
        return {name, QStringLiteral("/admin-dashboard"), kAdminRoutes, adminDestinations()};
    if (name == QLatin1String("new-accountant"))
        return {name, QStringLiteral("/pending-approval"), {}, {}};
    return {};
}

// Faults the journey finds that work under way elsewhere fixes; each is reported as known
// and does not fail the run until then. Take a line out as soon as its fix is in: a known
// fault that is gone says so in the output. Every line names the widget exactly.
struct KnownFault
{
    const char *finding; // a part of the finding's text
    const char *why;
};
const QList<KnownFault> kKnownFaults = {};

// Pages whose error state the account is meant to meet, with the reason. Every other page
// showing its error view, a service refusal or a failed load is a finding.
struct ExpectedError
{
    const char *account; // nullptr: every account
    const char *page;    // the page name of the finding, exactly; nullptr: every page
    const char *finding; // a part of the finding's text; nullptr: every error of the page
    const char *why;
};
const QList<ExpectedError> kExpectedErrors = {
    {nullptr, nullptr, "QWidget#sync-count-failed",
     "the sync centre's count of failed operations is captioned with the failure sentence"},
};

bool errorExpected(const QString &account, const QString &page, const QString &finding)
{
    for (const ExpectedError &expected : kExpectedErrors) {
        if ((!expected.account || account == QLatin1String(expected.account)) &&
            (!expected.page || page == QLatin1String(expected.page)) &&
            (!expected.finding || finding.contains(QLatin1String(expected.finding))))
            return true;
    }
    return false;
}

// Words of the other script that a page shows on purpose, whatever its language: fixed texts
// of that page, or values its rules write in Dari (solar month names, currency names).
struct PageWords
{
    const char *page; // a part of the page name
    QStringList words;
    const char *why;
};
const QStringList kSolarMonths = {
    QStringLiteral("حمل"), QStringLiteral("ثور"),  QStringLiteral("جوزا"),  QStringLiteral("سرطان"),
    QStringLiteral("اسد"), QStringLiteral("سنبله"), QStringLiteral("میزان"), QStringLiteral("عقرب"),
    QStringLiteral("قوس"), QStringLiteral("جدی"),  QStringLiteral("دلو"),   QStringLiteral("حوت")};
const QStringList kDariCurrencies = {
    QStringLiteral("تومان"), QStringLiteral("بانکی"), QStringLiteral("چک"), QStringLiteral("افغانی"),
    QStringLiteral("دالر"), QStringLiteral("یورو"), QStringLiteral("درهم"), QStringLiteral("لیر"),
    QStringLiteral("کلدار"), QStringLiteral("پوند"), QStringLiteral("روپیه")};
const QList<PageWords> kPageWords = {
    {"clientHomeAllTransactions",
     kDariCurrencies + QStringList{QStringLiteral("تمام"), QStringLiteral("معاملات"),
                                   QStringLiteral("فرستنده"), QStringLiteral("گیرنده"),
                                   QStringLiteral("مبلغ"), QStringLiteral("تاریخ"),
                                   QStringLiteral("یادداشت"), QStringLiteral("تکمیل"),
                                   QStringLiteral("شده"), QStringLiteral("در"),
                                   QStringLiteral("انتظار")},
     "the client's own transaction list has a Dari title, Dari currency names, and Dari labels "
     "and statuses on its cards in every language"},
    {"client-notifications", kSolarMonths,
     "the client's notices are dated by solar day, Dari month and year in every language"},
    {"clientDrawerNotifications", kSolarMonths, "the client's notices, reached from the drawer"},
    {"clientHomeBell", kSolarMonths, "the client's notices, reached from the bell"},
    {"notification-preferences", {QStringLiteral("push")},
     "the row of push notifications keeps the word push in Dari and Pashto"},
    {"clientDrawerSettings", {QStringLiteral("push")},
     "the client's settings are the notification preferences"},
    {"two-factor-setup",
     {QStringLiteral("qr"), QStringLiteral("code"), QStringLiteral("google"),
      QStringLiteral("authenticator")},
     "the two-step set-up names the QR code and the authenticator app in Latin letters"},
    {"system-health", {QStringLiteral("ms"), QStringLiteral("conn"), QStringLiteral("users")},
     "the console's response time is in ms and its metrics carry the service's own units"},
    {"system-settings",
     {QStringLiteral("session"), QStringLiteral("push"), QStringLiteral("asia"),
      QStringLiteral("kabul"), QStringLiteral("info"), QStringLiteral("supported"),
      QStringLiteral("currencies")},
     "the console's settings keep the word session and push in their names, and show the "
     "service's own keys and values"},
    {"adminDrawerSettings",
     {QStringLiteral("session"), QStringLiteral("push"), QStringLiteral("asia"),
      QStringLiteral("kabul"), QStringLiteral("info"), QStringLiteral("supported"),
      QStringLiteral("currencies")},
     "the drawer's settings are the console's system settings"},
    {"safe",
     {QStringLiteral("transaction"), QStringLiteral("opening"), QStringLiteral("manualadd"),
      QStringLiteral("manualremove"), QStringLiteral("correction")},
     "a safe entry without a note is described by the code of its kind"},
};

// Values whose digits a page's rule fixes in every language, whatever the page's own: the
// widget (a part of its path, as a finding names it), the kind of value in its texts and the
// rule's reason. Every other number on a page is written in the digits of the page's language.
struct PageDigits
{
    const char *page;   // a part of the page name; nullptr: every page
    const char *widget; // a part of the widget's path
    const char *value;  // a pattern of the values kept in the widget's texts; nullptr: all of them
    const char *why;
};
const QList<PageDigits> kPageDigits = {
    // The console: counts in Latin digits, its amounts and dates in the Persian of its page.
    {nullptr, "StatCard#adminStat", nullptr,
     "the console home's statistics write their counters and deposits in Western digits"},
    {nullptr, "accountantsCounterValue", nullptr,
     "the accountant counters are plain numbers in Latin digits"},
    {nullptr, "#accountantsList <", "\\d+ مشتری",
     "an accountant card counts its clients in Latin digits"},
    {nullptr, "#accountantsList <", "\\d+ روز پیش",
     "an accountant card's age in days is written in Latin digits"},
    {nullptr, "#clientList <", "\\d+ تراکنش",
     "a console client card counts its transactions in Latin digits"},
    {nullptr, "tileValue < QWidget#tileTotal", nullptr, "the console's client counts are Latin"},
    {nullptr, "tileValue < QWidget#tileActive", nullptr,
     "the console's client and announcement counts are Latin"},
    {nullptr, "tileValue < QWidget#tileToday", nullptr, "the console's client counts are Latin"},
    {nullptr, "tileValue < QWidget#tileSystem", nullptr,
     "the notification centre counts its notices in Latin digits"},
    {nullptr, "tileValue < QWidget#tileGeneral", nullptr,
     "the notification centre counts its notices in Latin digits"},
    {nullptr, "bellBadge < QPushButton#bellButton", nullptr,
     "the notification centre's unread count is in Latin digits"},
    {nullptr, "statValue < admin::securityui::Panel#stat", nullptr,
     "the security counters are in Latin digits"},
    {nullptr, "QWidget#statsSection < admin::BackupManagementScreen", nullptr,
     "the backup statistics count in Latin digits and give the storage in the backup size form"},
    {nullptr, "#backupList <", "(?:MB|GB) [\\d.]+|[\\d.]+ (?:MB|GB)",
     "a backup's size is written with a point and Latin digits"},
    {nullptr, "activeConnectionsValue", nullptr, "the health screen's whole numbers are Latin"},
    {nullptr, "responseTimeValue", nullptr, "the health screen's response time is Latin"},
    {nullptr, "metricValue", nullptr, "a health metric's value is shown as the service sent it"},
    {nullptr, "metricFormattedValue", nullptr,
     "a health metric's value and unit are shown as the service sent them"},
    {nullptr, "metricScale", nullptr, "a metric's scale gives its value's whole per cent as sent"},
    // A setting's value: one field of its row's text, or the whole text of its value box.
    {nullptr, "#settingsList <", "(?:^|(?<=, ))[\\d.]+(?=, |$)",
     "a setting's value is shown as the service holds it"},
    {nullptr, "transactionList", nullptr,
     "the transaction list writes its amounts and solar dates in Persian digits in every language"},
    {nullptr, "dashboard-recent-date", nullptr,
     "the home's recent transactions show their solar dates in Persian digits also in English"},
    {nullptr, "safe-entry-title", nullptr, "a safe entry's amount is in Persian digits in every language"},
    {nullptr, "safe-balance-amount", nullptr, "the safe's balances are in Persian digits in every language"},
    {nullptr, "SafeMovementCard#safe-cash-", nullptr,
     "the safe's money in and out today are in Persian digits in every language"},
    {nullptr, "client-notifications-list", nullptr,
     "a transaction notice's amounts are shown as the service wrote them (its dates in the "
     "page's form)"},
    {nullptr, "one-glance-line-text", nullptr,
     "the at-a-glance balance lines are drawn in Persian digits in every language"},
    {nullptr, "CurrencySection#currency-section-", nullptr,
     "the accountant report's amounts per currency are in Persian digits in every language"},
    {nullptr, "StatCard#reports-stat-", nullptr,
     "the accountant report's statistics tiles show Persian digits in every language"},
    {nullptr, "clientReportInfo-", nullptr,
     "the client statement's dates, phone and id are in Persian digits in every language"},
    {nullptr, "clientReportCurrency-", nullptr,
     "the client statement's amounts per currency are in Persian digits in every language"},
    {"clientHomeAllTransactions", "clientListRows", nullptr,
     "the client's own transactions show their solar dates in Persian digits in every language"},
    {nullptr, "accountant-notifications-list", nullptr,
     "the accountant's notifications show their dates in the notification date form, Persian "
     "digits in every language"},
    {nullptr, "pinned-notification-date", nullptr,
     "a pinned notification's date is in the notification date form, Persian digits in every "
     "language"},
    {nullptr, "pinned-notification-message", nullptr,
     "a pinned notification's message is shown as the service wrote it"},
    {nullptr, "clientHomeBellBadge", nullptr, "the portal's bell counts in Latin digits in every language"},
    {nullptr, "profileDeviceCount", nullptr,
     "the profile counts approved devices in Latin digits in every language"},
    {nullptr, "QScrollArea#devicesScroll", nullptr,
     "the device list writes its slots and Gregorian dates in Latin digits in every language"},
    {nullptr, "add-client-phone", nullptr,
     "the phone hint's examples are written with Latin digits in every language"},
};

// Dates a page's rule writes in another form than the date formatter's: the page (a part of its
// name; nullptr: every page), the widget (a part of its path) and the rule's reason.
struct DateForm
{
    const char *page;
    const char *widget;
    const char *why;
};
const QList<DateForm> kDateForms = {};

// The dialogs and sheets the walk opens on a page, each photographed and checked like a page,
// then closed: the button that opens it (a part of the page name first).
struct DialogOpener
{
    const char *page;
    const char *opener; // a button's name; "client-list-view" opens the first row's menu
    const char *name;   // the dialog's part of the picture's name
};
const QList<DialogOpener> kDialogs = {
    {"add-transaction", "transactionDateButton", "date-picker"},
    {"quorvel-lock", "lock-enabled-switch", "pin"},
    {"accountant-report", "reports-export-pdf", "export"},
    {"drawer-reports", "reports-export-pdf", "export"},
    {"/clients", "client-list-view", "archive-or-close"},
};

// A page that shows a count of the same things it lists: the label holding the count (a
// child of the counter when both are named), the list, and the button that loads its next page.
struct CountRule
{
    const char *counter;
    const char *value; // nullptr: the counter itself holds the number
    const char *list;
    const char *more;  // nullptr: the list is whole
};
const QList<CountRule> kCountRules = {
    {"tileTotal", "tileValue", "clientList", "loadMoreButton"},                 // console clients
    {"accountantsCounter-total", "accountantsCounterValue", "accountantsList", "accountantsMore"},
    {"client-list-count", nullptr, "client-list-view", nullptr},               // the accountant's clients
};

const KnownFault *knownFault(const QString &finding)
{
    for (const KnownFault &known : kKnownFaults) {
        if (finding.contains(QLatin1String(known.finding)))
            return &known;
    }
    return nullptr;
}

// Warnings from the application's own code, collected between two checks.
QStringList *g_ownWarnings = nullptr;
QtMessageHandler g_previousHandler = nullptr;

bool isOwnMessage(const QMessageLogContext &context)
{
    const QByteArray category(context.category ? context.category : "default");
    if (category.startsWith("vandrimel"))
        return true;
    // The default category is everybody's: only messages written in our sources count.
    const QByteArray file(context.file ? context.file : "");
    return category == "default" && file.contains("src/") && !file.startsWith("/usr/");
}

void collectWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg && g_ownWarnings && isOwnMessage(context))
        g_ownWarnings->append(QString::fromLatin1(context.category ? context.category : "default") +
                              QStringLiteral(": ") + message);
    // The offscreen platform says this of every dialog; it is no news.
    if (message == QLatin1String("This plugin does not support propagateSizeHints()"))
        return;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

struct Options
{
    QString account;
    QString service;
    QString out;
};
Options g_options;

class JourneyFailure : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace

class tst_Journey : public QObject
{
    Q_OBJECT

    Account m_account;
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QProcess> m_service;
    std::unique_ptr<MyApp> m_app;
    Look m_look;
    int m_lookIndex = 0;
    QStringList m_warnings;
    QStringList m_findings;
    int m_pages = 0;
    QSet<QString> m_reached; // the destinations opened in some look
    // The two-step key and backup codes the last set-up issued (the journey's own set-up
    // replaces the demo account's).
    QString m_twoStepSecret = DevService::kTwoStepSecret;
    QStringList m_backupCodes = DevService::kTwoStepBackupCodes;
    bool m_setUpTwoStep = false;
    QElapsedTimer m_clock;
    QStringList m_typed; // everything the journey typed
    QSet<QString> m_userWords;
    QSet<QString> m_userNumbers;
    QSet<QString> m_userTexts; // whole names and addresses users wrote that hold numbers
    int m_userWordsLook = -1;

    // --- Finding widgets ---------------------------------------------------------------------

    AppNavigator *nav() const { return m_app->navigator(); }

    template <typename T = QWidget> T *visible(const QString &name) const
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (!top->isVisible())
                continue;
            for (T *widget : top->findChildren<T *>(name)) {
                if (widget->isVisible())
                    return widget;
            }
        }
        return nullptr;
    }

    template <typename T = QWidget> T *waitVisible(const QString &name, int ms = kStepMs)
    {
        T *found = nullptr;
        QTest::qWaitFor([&] { return (found = visible<T>(name)) != nullptr; }, ms);
        return found;
    }

    template <typename T = QWidget> T *require(const QString &name, int ms = kStepMs)
    {
        T *found = waitVisible<T>(name, ms);
        if (!found)
            throw JourneyFailure(
                QStringLiteral("%1 did not appear (on %2)").arg(name, location()).toStdString());
        return found;
    }

    void click(QWidget *target)
    {
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    }

    void type(QLineEdit *field, const QString &text)
    {
        m_typed << text;
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }

    AccountantShell *dashboard() const
    {
        QWidget *top = nav()->currentPage();
        if (!top)
            return nullptr;
        if (auto *screen = qobject_cast<AccountantShell *>(top))
            return screen;
        return top->findChild<AccountantShell *>();
    }

    // A window in front of the root (a dialog or sheet), if any.
    QWidget *frontWindow() const
    {
        if (QWidget *modal = QApplication::activeModalWidget())
            return modal;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            // The window type, not a flag test: Qt::ToolTip shares bits with Qt::Dialog.
            if (top != m_app.get() && top->isVisible() && top->isWindow() &&
                top->windowType() != Qt::Popup && top->windowType() != Qt::ToolTip &&
                top->windowType() != Qt::Desktop)
                return top;
        }
        return nullptr;
    }

    // Where the user is: the pages of the stack and, on the accountant's dashboard, the page
    // shown in it.
    QString location() const
    {
        QString where = nav()->routeNames().join(QLatin1Char('>'));
        if (AccountantShell *screen = dashboard()) {
            where += QStringLiteral(" [%1 tab %2 depth %3]")
                         .arg(screen->desktopDestinationId())
                         .arg(screen->mobileTabIndex())
                         .arg(screen->desktopBackStackDepth());
        }
        return where;
    }

    // --- Waiting -----------------------------------------------------------------------------

    // Until no busy ring, skeleton or loading view has been seen for a few turns of the event
    // loop (a page starts its load a turn after it is shown).
    bool settle(int ms = kLoadMs)
    {
        int quiet = 0;
        return QTest::qWaitFor(
            [&] {
                // Loaded means the data arrived: no request on its way either.
                const bool busy = JourneyChecks::isLoading(m_app.get()) ||
                                  (frontWindow() && JourneyChecks::isLoading(frontWindow())) ||
                                  HttpTransport::callsInFlight() > 0;
                quiet = busy ? 0 : quiet + 1;
                return quiet >= 6;
            },
            ms);
    }

    void settleOrNote(const QString &page)
    {
        if (!settle())
            note(page, QStringLiteral("still loading after %1 s").arg(kLoadMs / 1000));
    }

    // --- Findings ----------------------------------------------------------------------------

    void note(const QString &page, const QString &what)
    {
        const QString line = QStringLiteral("%1 | %2 | %3 | %4")
                                 .arg(m_account.name, page, m_look.tag(), what);
        if (const KnownFault *known = knownFault(what)) {
            std::fprintf(stderr, "journey known fault (%s): %s\n", known->why, qPrintable(line));
            return;
        }
        if (!m_findings.contains(line)) {
            m_findings << line;
            std::fprintf(stderr, "journey finding: %s\n", qPrintable(line));
        }
    }

    void progress(const QString &page)
    {
        std::fprintf(stderr, "journey: %6.1f s %s %s %s\n", m_clock.elapsed() / 1000.0,
                     qPrintable(m_account.name), qPrintable(m_look.tag()), qPrintable(page));
        std::fflush(stderr);
    }

    QString pictureName(const QString &page) const
    {
        QString name = page;
        if (name.startsWith(QLatin1Char('/')))
            name.remove(0, 1);
        name.replace(QLatin1Char('/'), QLatin1Char('_'));
        return name.isEmpty() ? QStringLiteral("home") : name;
    }

    // Every check of one page as it stands, then its picture.
    void checkPage(const QString &page)
    {
        ++m_pages;
        QApplication::processEvents();
        // A page that has just changed (an answer that came in a moment ago) has asked for new
        // layouts; they run before the next paint, so the page is judged, and photographed, as
        // that paint shows it. Each level of nested layouts asks the next once it has run.
        for (int i = 0; i < 12; ++i)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        for (const QString &warning : std::exchange(m_warnings, {}))
            note(page, QStringLiteral("warning: ") + warning);
        // The last click left the pointer over whatever now sits where it was.
        for (const QString &hovered : JourneyChecks::movePointerAway())
            note(page, QStringLiteral("still under the pointer: ") + hovered);
        QWidget *front = frontWindow();
        QList<QWidget *> windows = {m_app.get()};
        if (front)
            windows << front;
        const QString folder = QDir(g_options.out).filePath(m_account.name + QLatin1Char('/') +
                                                              m_look.tag());
        QDir().mkpath(folder);
        for (QWidget *window : windows) {
            for (const QString &cut : JourneyChecks::cutTexts(window))
                note(page, cut);
            for (const QString &outside : JourneyChecks::childrenOutsideParents(window))
                note(page, outside);
            for (const QString &foreign :
                 JourneyChecks::foreignWords(window, pageLanguage(), allowedWords(page)))
                note(page, foreign);
            for (const QString &digits : JourneyChecks::otherDigits(
                     window, pageLanguage(), userNumbers(),
                     [&](const QString &path, const QString &text) {
                         return digitsToJudge(page, path, text, userTexts());
                     }))
                note(page, digits);
            checkDateForms(page, window);
            for (const QString &sheet : JourneyChecks::colourUnderSheet(window))
                note(page, sheet);
            // The console writes Persian but sets no direction of its own: it reads the way the
            // look's language does.
            for (const QString &direction : JourneyChecks::wrongDirection(window, m_look.language))
                note(page, direction);
            for (const QString &covered : JourneyChecks::coveredTexts(window))
                note(page, covered);
            for (const QString &error : JourneyChecks::errorStates(window)) {
                if (!errorExpected(m_account.name, page, error))
                    note(page, error);
            }
            // A dialog or sheet in front is photographed on its own, beside the page.
            const QImage picture = window->grab().toImage();
            picture.save(QDir(folder).filePath(
                pictureName(page) + (window == front ? QStringLiteral("+front") : QString()) +
                QStringLiteral(".png")));
            // A page behind a dialog is dimmed by its scrim on purpose: only the dialog is judged.
            if (!front || window == front) {
                for (const QString &faint : JourneyChecks::lowContrast(window, picture))
                    note(page, faint);
            }
            if (JourneyChecks::isFlat(picture))
                note(page, QStringLiteral("the picture is one flat colour"));
            else if (JourneyChecks::everythingEmpty(window))
                note(page, QStringLiteral("every visible widget is empty"));
        }
        checkCounts(page);
        checkDemoLedger(page);
        if (!front) {
            const QStringList changed = JourneyChecks::valuesChangedByWheel(m_app.get());
            for (const QString &one : changed)
                note(page, one);
            // A turned value may have started a load; back waits for its end.
            if (!changed.isEmpty())
                settle();
        }
    }

    // Every date on a page in one of the date formatter's forms, but where a page's rule keeps
    // another.
    void checkDateForms(const QString &page, QWidget *window)
    {
        const auto kept = [&page](const QString &path, const QString &) {
            for (const DateForm &one : kDateForms) {
                if ((!one.page || page.contains(QLatin1String(one.page))) &&
                    path.contains(QLatin1String(one.widget)))
                    return true;
            }
            return false;
        };
        for (const QString &form : JourneyChecks::otherDateForms(window, kept))
            note(page, form);
    }

    // --- What a page means --------------------------------------------------------------------

    // The language a page speaks: the look's, but the administrator's console speaks Persian
    // in every look.
    QString pageLanguage() const
    {
        const bool console = m_account.name == QLatin1String("admin") ||
                             m_account.name == QLatin1String("two-step-admin");
        return console ? QStringLiteral("fa") : m_look.language;
    }

    // The user's words and those the page shows on purpose.
    QSet<QString> allowedWords(const QString &page)
    {
        QSet<QString> allowed = userWords();
        for (const PageWords &one : kPageWords) {
            if (page.contains(QLatin1String(one.page))) {
                for (const QString &word : one.words)
                    allowed.insert(word.toLower());
            }
        }
        return allowed;
    }

    // A text of the widget at path with the values a page's rule keeps and the user's data
    // (names and addresses with numbers in them, standing whole) taken out.
    static QString digitsToJudge(const QString &page, const QString &path, const QString &text,
                                 const QSet<QString> &userTexts)
    {
        QString left = text;
        for (const PageDigits &one : kPageDigits) {
            if ((one.page && !page.contains(QLatin1String(one.page))) ||
                !path.contains(QLatin1String(one.widget)))
                continue;
            if (!one.value)
                return {};
            left.replace(QRegularExpression(QString::fromUtf8(one.value)), QStringLiteral(" "));
        }
        for (const QString &data : userTexts) {
            if (left.contains(data))
                left.replace(QRegularExpression(QStringLiteral("(?:^|(?<=, ))%1(?=, |$)")
                                                    .arg(QRegularExpression::escape(data))),
                             QStringLiteral(" "));
        }
        return left;
    }

    // The long numbers users typed (phones, ids), Latin digits: they show as typed.
    const QSet<QString> &userNumbers()
    {
        userWords();
        return m_userNumbers;
    }

    const QSet<QString> &userTexts()
    {
        userWords();
        return m_userTexts;
    }

    // The words of what users typed, in whatever script: the service's records (names, shop
    // names, notes, the receipt lines of a transaction notice, which the client shows as the
    // service words them), what the journey typed, and this computer's names, which a device
    // list shows. A notice's title and message are the office's words to its readers: their
    // Persian words may stand on any page, their Latin ones on none in Dari or Pashto.
    const QSet<QString> &userWords()
    {
        // Read again once a look: the service writes its state after every request, and the
        // records the walk adds are few.
        const QString path = m_home->filePath(QStringLiteral("state.json"));
        if (m_userWordsLook == m_lookIndex && !m_userWords.isEmpty())
            return m_userWords;
        m_userWordsLook = m_lookIndex;
        m_userWords.clear();
        m_userNumbers.clear();
        m_userTexts.clear();
        const auto add = [this](const QString &text) {
            const QStringList words = JourneyChecks::wordsOf(text);
            for (const QString &word : words)
                m_userWords.insert(word.toLower());
            if (!words.isEmpty() && !JourneyChecks::numbersOf(text).isEmpty() &&
                !text.contains(QLatin1Char('\n')))
                m_userTexts.insert(text.trimmed());
            for (const QString &number : JourneyChecks::numbersOf(text)) {
                if (number.size() >= 5)
                    m_userNumbers.insert(number);
            }
        };
        static const QRegularExpression freeText(
            QStringLiteral("name|title|message|body|address|reason|note|description|email|"
                           "file|label|detail|comment|agent|location|key|value|unit|phone|national|login"),
            QRegularExpression::CaseInsensitiveOption);
        const auto addNotice = [&](const QString &text) {
            QString persian;
            for (const QString &word : JourneyChecks::wordsOf(text)) {
                if (word.at(0).script() != QChar::Script_Latin)
                    persian += word + QLatin1Char(' ');
            }
            add(persian);
            for (const QString &number : JourneyChecks::numbersOf(text)) {
                if (number.size() >= 5)
                    m_userNumbers.insert(number);
            }
        };
        std::function<void(const QJsonValue &, const QString &, bool)> walk =
            [&](const QJsonValue &value, const QString &key, bool notice) {
                if (value.isObject()) {
                    const QJsonObject object = value.toObject();
                    for (auto it = object.begin(); it != object.end(); ++it)
                        walk(it.value(), it.key(),
                             notice || it.key() == QLatin1String("notifications") ||
                                 it.key() == QLatin1String("announcements"));
                } else if (value.isArray()) {
                    for (const QJsonValue &one : value.toArray())
                        walk(one, key, notice);
                } else if (value.isString() && notice &&
                           (key == QLatin1String("title") || key == QLatin1String("message"))) {
                    addNotice(value.toString());
                } else if (value.isString() && freeText.match(key).hasMatch()) {
                    add(value.toString());
                }
            };
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            walk(QJsonDocument::fromJson(file.readAll()).object(), QString(), false);
        for (const QString &typed : std::as_const(m_typed))
            add(typed);
        add(QSysInfo::machineHostName());
        add(QSysInfo::prettyProductName());
        add(QSysInfo::productType());
        add(QSysInfo::kernelType());
        return m_userWords;
    }

    // Each list beside its own count holds as many rows as the count says, once every page of
    // it has been loaded.
    void checkCounts(const QString &page)
    {
        for (const CountRule &rule : kCountRules) {
            QWidget *counter = visible(QLatin1String(rule.counter));
            auto *list = visible<QAbstractItemView>(QLatin1String(rule.list));
            if (!counter || !list || !list->model())
                continue;
            auto *value = rule.value ? counter->findChild<QLabel *>(QLatin1String(rule.value))
                                     : qobject_cast<QLabel *>(counter);
            if (!value)
                continue;
            const qlonglong count = JourneyChecks::firstNumber(value->text());
            for (int i = 0; i < 20 && list->model()->rowCount(list->rootIndex()) < count; ++i) {
                auto *more = rule.more ? visible<QAbstractButton>(QLatin1String(rule.more)) : nullptr;
                if (!more || !more->isEnabled())
                    break;
                const int before = list->model()->rowCount(list->rootIndex());
                click(more);
                if (!QTest::qWaitFor(
                        [&] { return list->model()->rowCount(list->rootIndex()) > before; }, kStepMs))
                    break;
            }
            const int rows = list->model()->rowCount(list->rootIndex());
            if (count != rows)
                note(page, QStringLiteral("%1 says %2 but %3 lists %4")
                               .arg(QLatin1String(rule.counter), value->text(),
                                    QLatin1String(rule.list))
                               .arg(rows));
        }
    }

    bool showsText(const QString &text) const
    {
        QStringList texts = JourneyChecks::visibleTexts(m_app.get());
        if (QWidget *front = frontWindow())
            texts << JourneyChecks::visibleTexts(front);
        for (const QString &one : std::as_const(texts)) {
            if (one.contains(text))
                return true;
        }
        return false;
    }

    // The demo ledger where the development service's seed puts it.
    void checkDemoLedger(const QString &page)
    {
        using Ledger = DevService::DemoLedger;
        const bool accountant = m_account.name == QLatin1String("accountant") ||
                                m_account.name == QLatin1String("two-step-accountant");
        if (accountant && visible(QStringLiteral("client-list-view"))) {
            for (const QString &name : Ledger::activeClientNames()) {
                if (!showsText(name))
                    note(page, QStringLiteral("the client list does not show %1").arg(name));
            }
        }
        // The archive opens on the archived periods (closed accounts are a tab of their own).
        if (accountant && visible(QStringLiteral("clientArchiveScreen")) &&
            !showsText(Ledger::kArchivedPeriodClientName))
            note(page, QStringLiteral("the archive does not show %1")
                           .arg(Ledger::kArchivedPeriodClientName));
        if (accountant && page == m_account.home)
            checkDashboardFigures(page);
        if (m_account.name == QLatin1String("client") && page == m_account.home) {
            if (!showsText(Ledger::kDemoClientName))
                note(page, QStringLiteral("the portal does not name %1").arg(Ledger::kDemoClientName));
            if (!visiblePrefixed(QStringLiteral("clientHomeCurrency-")))
                note(page, QStringLiteral("the portal shows no balance"));
        }
        if (auto *rows = visible<QAbstractItemView>(QStringLiteral("clientListRows"));
            rows && m_account.name == QLatin1String("client") && rows->model() &&
            rows->model()->rowCount() < Ledger::kDemoClientMovements)
            note(page, QStringLiteral("the portal lists %1 of the %2 demo movements")
                           .arg(rows->model()->rowCount())
                           .arg(Ledger::kDemoClientMovements));
    }

    QWidget *visiblePrefixed(const QString &prefix) const
    {
        for (QWidget *widget : m_app->findChildren<QWidget *>()) {
            if (widget->isVisible() && widget->objectName().startsWith(prefix))
                return widget;
        }
        return nullptr;
    }

    // The home shows the active clients' number and a balance in the currency of the open
    // demo balance.
    void checkDashboardFigures(const QString &page)
    {
        using Ledger = DevService::DemoLedger;
        QWidget *count = visible(QStringLiteral("dashboard-client-count"));
        if (!count)
            count = visible(QStringLiteral("dashboard-mobile-client-count"));
        const QString counted =
            count ? (qobject_cast<QLabel *>(count) ? QStringList{qobject_cast<QLabel *>(count)->text()}
                                                    : JourneyChecks::visibleTexts(count))
                        .join(QLatin1Char(' '))
                  : QString();
        if (!count) {
            note(page, QStringLiteral("the dashboard shows no client count"));
        } else if (JourneyChecks::firstNumber(counted) != Ledger::activeClientNames().size()) {
            note(page, QStringLiteral("the dashboard counts %1 clients, the demo ledger has %2 active")
                           .arg(counted)
                           .arg(Ledger::activeClientNames().size()));
        }
        auto *currency = visible<QComboBox>(QStringLiteral("dashboard-hero-currency"));
        const int index = currency ? currency->findData(Ledger::kOwingCurrency) : -1;
        if (index < 0) {
            note(page, QStringLiteral("the dashboard offers no %1 balance").arg(Ledger::kOwingCurrency));
            return;
        }
        if (currency->currentIndex() != index) {
            currency->setCurrentIndex(index);
            Q_EMIT currency->activated(index);
        }
        // The hero is drawn again in the chosen currency a turn or two later.
        const auto nonZero = [this] {
            for (const char *side : {"dashboard-hero-receivable", "dashboard-hero-payable"}) {
                QWidget *half = visible(QLatin1String(side));
                for (QWidget *part : half ? half->findChildren<QWidget *>() : QList<QWidget *>()) {
                    if (JourneyChecks::firstNumber(part->accessibleName()) > 0)
                        return true;
                }
            }
            return false;
        };
        if (!QTest::qWaitFor(nonZero, 3000))
            note(page, QStringLiteral("the dashboard shows no %1 owed by or to a client")
                           .arg(Ledger::kOwingCurrency));
    }

    // The two-step set-up as a user goes through it: the key and its picture appear, a code of
    // the key is accepted, the backup codes are shown and kept for later sign-ins.
    void completeTwoStepSetUp(const QString &page)
    {
        auto *secret = waitVisible<QLabel>(QStringLiteral("qrSecretText"), kLoadMs);
        auto *image = visible<QLabel>(QStringLiteral("qrCodeImage"));
        if (!secret || secret->text().trimmed().isEmpty() || !image || image->pixmap().isNull()) {
            note(page, QStringLiteral("no two-step key and QR image appeared"));
            return;
        }
        // The key is shown with break opportunities (zero-width spaces) between its groups.
        QString key = secret->text();
        key.remove(QChar(0x200B));
        key.remove(QLatin1Char(' '));
        key = key.trimmed();
        click(require<QAbstractButton>(QStringLiteral("setupContinueButton")));
        // Six characters verify at once.
        type(require<QLineEdit>(QStringLiteral("setupCodeField")), Totp::codeNow(key));
        if (!waitVisible(QStringLiteral("setupFinishButton"), kLoadMs)) {
            note(page, QStringLiteral("a code of the key was not accepted"));
            return;
        }
        settle();
        checkPage(page + QStringLiteral("+backup-codes"));
        QStringList codes;
        for (QLabel *code : m_app->findChildren<QLabel *>(QStringLiteral("setupBackupCodeText"))) {
            if (code->isVisible())
                codes << code->text().trimmed();
        }
        if (codes.isEmpty())
            note(page, QStringLiteral("no backup codes after the key was accepted"));
        m_twoStepSecret = key;
        m_backupCodes = codes;
        m_setUpTwoStep = true;
        click(require<QAbstractButton>(QStringLiteral("setupFinishButton")));
    }

    // Every dialog the page offers in kDialogs: opened, checked and photographed in front of
    // the page, closed again.
    void openDialogs(const QString &page)
    {
        for (const DialogOpener &one : kDialogs) {
            if (!page.contains(QLatin1String(one.page)) || frontWindow())
                continue;
            const QString opened = page + QLatin1Char('+') + QLatin1String(one.name);
            if (auto *list = visible<QAbstractItemView>(QLatin1String(one.opener))) {
                if (!list->model() || list->model()->rowCount(list->rootIndex()) == 0)
                    continue;
                // The row's menu, as the keyboard opens it, then its archive entry.
                list->setFocus();
                list->setCurrentIndex(list->model()->index(0, 0, list->rootIndex()));
                QTest::keyClick(list, Qt::Key_Menu);
                QAction *entry = nullptr;
                (void)QTest::qWaitFor([&] {
                    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                    entry = menu ? menu->findChild<QAction *>(QStringLiteral("archive_or_close"))
                                 : nullptr;
                    return entry != nullptr;
                }, kStepMs);
                if (!entry) {
                    note(opened, QStringLiteral("the row's menu offers no archive entry"));
                    continue;
                }
                if (QWidget *popup = QApplication::activePopupWidget())
                    popup->close();
                entry->trigger();
            } else if (auto *button = visible<QAbstractButton>(QLatin1String(one.opener))) {
                if (!button->isEnabled())
                    continue;
                click(button);
            } else {
                continue;
            }
            if (!QTest::qWaitFor([&] { return frontWindow() != nullptr; }, kStepMs)) {
                note(opened, QStringLiteral("%1 opened nothing").arg(QLatin1String(one.opener)));
                continue;
            }
            progress(opened);
            settle();
            checkPage(opened);
            closeFrontWindows();
            settle();
        }
    }

    // --- Moving about ------------------------------------------------------------------------

    // The visible back button of the page on top: the one nearest the top of the window whose
    // name ends in "back" or "backButton".
    QAbstractButton *backButton() const
    {
        static const QRegularExpression name(QStringLiteral("back(button)?$"),
                                             QRegularExpression::CaseInsensitiveOption);
        QAbstractButton *best = nullptr;
        int bestY = 0;
        for (QAbstractButton *button : m_app->findChildren<QAbstractButton *>()) {
            if (!button->isVisible() || !name.match(button->objectName()).hasMatch())
                continue;
            const int y = button->mapTo(m_app.get(), QPoint(0, 0)).y();
            if (y > 200)
                continue;
            if (!best || y < bestY) {
                best = button;
                bestY = y;
            }
        }
        return best;
    }

    void pressEscape()
    {
        QWidget *target = QApplication::focusWidget();
        if (!target || target->window() != m_app.get())
            target = m_app.get();
        QTest::keyClick(target, Qt::Key_Escape);
    }

    // Back the way a user goes: the page's back button, or Escape. A page reached by a push
    // must have a back button.
    void goBack(const QString &page, const QString &before, int depth, bool byEscape)
    {
        QString how = QStringLiteral("Escape");
        if (!byEscape) {
            // A page rebuilt just now shows its new bar a turn later.
            QAbstractButton *back = backButton();
            if (!back && nav()->depth() > depth)
                QTest::qWaitFor([&] { return (back = backButton()) != nullptr; }, 3000);
            if (back) {
                how = back->objectName();
                click(back);
            } else {
                if (nav()->depth() > depth) {
                    QStringList seen;
                    for (QAbstractButton *b : m_app->findChildren<QAbstractButton *>()) {
                        if (b->objectName().contains(QLatin1String("back"), Qt::CaseInsensitive))
                            seen << QStringLiteral("%1 %2 y%3").arg(b->objectName()).arg(b->isVisible()).arg(b->mapTo(m_app.get(), QPoint()).y());
                    }
                    note(page, QStringLiteral("no back button (%1)").arg(seen.join(", ")));
                }
                byEscape = true;
            }
        }
        if (byEscape)
            pressEscape();
        if (!QTest::qWaitFor([&] { return location() == before; }, kStepMs)) {
            note(page, QStringLiteral("back by %1 left the user on %2 instead of %3")
                           .arg(how, location(), before));
            recover(depth);
        }
        settle();
    }

    // Back to the home as it was, whatever the page did.
    void recover(int depth)
    {
        closeFrontWindows();
        while (nav()->depth() > depth && nav()->pop()) {
        }
        if (AccountantShell *screen = dashboard()) {
            if (screen->desktopDestinationId() != QLatin1String("dashboard"))
                screen->selectDesktopDestination(QStringLiteral("dashboard"));
            if (screen->mobileTabIndex() != 0)
                screen->onBottomNavigationTap(0);
            screen->closeDrawer();
        }
        settle();
    }

    void closeFrontWindows()
    {
        for (int i = 0; i < 5; ++i) {
            QWidget *front = frontWindow();
            if (!front)
                return;
            front->close();
            QTest::qWaitFor([&] { return !front->isVisible(); }, 2000);
        }
    }

    void visitRoute(const QString &path, int index)
    {
        progress(path);
        const QString before = location();
        const int depth = nav()->depth();
        if (!nav()->pushNamed(path)) {
            note(path, QStringLiteral("the route table has no such page"));
            return;
        }
        settleOrNote(path);
        checkPage(path);
        openDialogs(path);
        if (frontWindow()) {
            note(path, QStringLiteral("a window opened in front of the page on arrival"));
            closeFrontWindows();
        }
        if (path == QLatin1String("/accountant-two-factor-setup")) {
            completeTwoStepSetUp(path);
            if (QTest::qWaitFor([&] { return location() == before; }, kStepMs)) {
                settle();
                return;
            }
        }
        goBack(path, before, depth, (index + m_lookIndex) % 2 == 1);
    }

    void visitDestination(const Destination &destination, int index)
    {
        const QString page = m_account.home + QLatin1Char('+') + destination.opener;
        QWidget *opener = visible(destination.opener);
        if (!opener) {
            // A home that rebuilt itself a moment ago shows its new content a turn later.
            settle();
            opener = visible(destination.opener);
        }
        if (!opener && !destination.reveal.isEmpty()) {
            if (auto *reveal = visible<QAbstractButton>(destination.reveal)) {
                click(reveal);
                opener = waitVisible(destination.opener, 5000);
            }
        }
        if (!opener) {
            // Not offered at this width: leave the home as it was.
            if (AccountantShell *screen = dashboard())
                screen->closeDrawer();
            if (!destination.reveal.isEmpty())
                pressEscape();
            return;
        }
        m_reached.insert(destination.opener);
        progress(page);
        const QString before = location();
        const int depth = nav()->depth();
        click(opener);
        if (!QTest::qWaitFor([&] { return location() != before || frontWindow(); }, kStepMs)) {
            note(page, QStringLiteral("the button opened nothing"));
            recover(depth);
            return;
        }
        settleOrNote(page);
        checkPage(page);
        openDialogs(page);
        if (frontWindow()) {
            // A dialog in place of a page (the permission notice): it closes and nothing moved.
            closeFrontWindows();
            if (location() != before)
                recover(depth);
            return;
        }
        goBack(page, before, depth, (index + m_lookIndex) % 2 == 1);
    }

    void applyLook(const Look &look)
    {
        m_look = look;
        auto *locale = m_app->state().holder<LocaleProvider>();
        if (locale->language() != languageOf(look.language)) {
            auto watch = watchTask(locale->setLanguage(languageOf(look.language)));
            ::settle(watch, kStepMs);
        }
        auto *theme = m_app->state().holder<ThemeProvider>();
        if (theme->isDarkMode() != look.dark)
            theme->toggleTheme(look.dark);
        m_app->resize(look.width, kHeight);
        if (!QTest::qWaitFor([&] { return m_app->width() == look.width; }, kStepMs))
            note(QStringLiteral("window"),
                 QStringLiteral("the window keeps %1 px wide").arg(m_app->width()));
        settle();
    }

    // Every look: the first route open while the look changes, then every route and every
    // destination of the home.
    void walk()
    {
        const QList<Look> all = looks();
        for (int i = 0; i < all.size(); ++i) {
            m_lookIndex = i;
            if (i == 0 || m_account.routes.isEmpty()) {
                applyLook(all.at(i));
                progress(m_account.home);
                checkPage(m_account.home);
            } else {
                const QString first = m_account.routes.first();
                const QString before = location();
                const int depth = nav()->depth();
                progress(first + QStringLiteral(" (look changes)"));
                if (nav()->pushNamed(first)) {
                    settleOrNote(first);
                    applyLook(all.at(i));
                    settleOrNote(first);
                    checkPage(first + QStringLiteral("+look-changed"));
                    goBack(first, before, depth, i % 2 == 1);
                } else {
                    applyLook(all.at(i));
                }
                checkPage(m_account.home);
            }
            for (int r = 0; r < m_account.routes.size(); ++r)
                visitRoute(m_account.routes.at(r), r);
            for (int d = 0; d < m_account.destinations.size(); ++d)
                visitDestination(m_account.destinations.at(d), d);
        }
        for (const Destination &destination : std::as_const(m_account.destinations)) {
            if (!m_reached.contains(destination.opener))
                note(m_account.home + QLatin1Char('+') + destination.opener,
                     QStringLiteral("not offered in any language, theme or width"));
        }
    }

    // --- Signing in --------------------------------------------------------------------------

    QLineEdit *signInScreen()
    {
        return require<QLineEdit>(QStringLiteral("loginIdentifierField"), kLoadMs);
    }

    void accountantSignIn(const QString &phone, const QString &password)
    {
        QLineEdit *id = signInScreen();
        click(require<QAbstractButton>(QStringLiteral("loginModeAccountant")));
        type(id, phone);
        type(require<QLineEdit>(QStringLiteral("loginPasswordField")), password);
        click(require<QAbstractButton>(QStringLiteral("loginSignInButton")));
    }

    void answerTwoStep(const QString &backupCode)
    {
        if (backupCode.isEmpty()) {
            type(require<QLineEdit>(QStringLiteral("twoFactorCodeField"), kLoadMs),
                 Totp::codeNow(m_twoStepSecret));
        } else {
            require<QLineEdit>(QStringLiteral("twoFactorCodeField"), kLoadMs);
            click(require<QAbstractButton>(QStringLiteral("twoFactorUseBackupCode")));
            type(require<QLineEdit>(QStringLiteral("twoFactorBackupField")), backupCode);
        }
        auto *verify = require<QAbstractButton>(QStringLiteral("twoFactorVerifyButton"));
        if (verify->isVisible() && verify->isEnabled())
            click(verify);
    }

    void openAdminSignIn()
    {
        signInScreen();
        // The administrator's entry shows after seven taps on the sign-in page's background.
        QWidget *login = require(QStringLiteral("loginScreen"));
        for (int i = 0; i < 7 && !visible(QStringLiteral("loginAdminChip")); ++i)
            QTest::mouseClick(login, Qt::LeftButton, {}, QPoint(4, 4));
        click(require<QAbstractButton>(QStringLiteral("loginAdminChip")));
    }

    // On the administrator's sign-in page (signing out leads back to it).
    void adminSignIn(const QString &user, const QString &password)
    {
        type(require<QLineEdit>(QStringLiteral("adminUsernameField"), kLoadMs), user);
        type(require<QLineEdit>(QStringLiteral("adminPasswordField")), password);
        click(require<QAbstractButton>(QStringLiteral("adminLoginButton")));
    }

    void answerAdminTwoStep(const QString &backupCode)
    {
        QLineEdit *code = require<QLineEdit>(QStringLiteral("adminTwoFactorCodeField"), kLoadMs);
        if (backupCode.isEmpty()) {
            type(code, Totp::codeNow(DevService::kTwoStepSecret));
        } else {
            click(require<QAbstractButton>(QStringLiteral("adminTwoFactorUseBackup")));
            type(require<QLineEdit>(QStringLiteral("adminTwoFactorBackupField")), backupCode);
        }
        // Six digits of the authenticator go on their own; a backup code goes with the button.
        auto *verify = require<QAbstractButton>(QStringLiteral("adminTwoFactorVerifyButton"));
        if (verify->isVisible() && verify->isEnabled())
            click(verify);
    }

    void registerAccountant()
    {
        signInScreen();
        click(require<QAbstractButton>(QStringLiteral("loginRegisterLink")));
        const QList<QPair<const char *, QString>> fields = {
            {"registerFullNameField", QStringLiteral("Journey Tester")},
            {"registerFatherNameField", QStringLiteral("Walker")},
            {"registerNationalIdField", QStringLiteral("1234567890")},
            {"registerShopNameField", QStringLiteral("Journey Exchange")},
            {"registerPhoneField", QStringLiteral("0700000555")},
            {"registerPasswordField", QStringLiteral("journey-pass-1")},
            {"registerRepeatPasswordField", QStringLiteral("journey-pass-1")},
        };
        for (const auto &[name, value] : fields)
            type(require<QLineEdit>(QLatin1String(name)), value);
        auto *address = require<QPlainTextEdit>(QStringLiteral("registerAddressField"));
        address->setFocus();
        m_typed << QStringLiteral("Shar-e Naw, Kabul");
        QTest::keyClicks(address, m_typed.last());
        auto *province = require<QComboBox>(QStringLiteral("registerProvinceField"));
        province->setCurrentIndex(1);
        click(require<QAbstractButton>(QStringLiteral("registerSubmitButton")));
    }

    void signOutAccountant()
    {
        AccountantShell *screen = dashboard();
        if (!screen)
            throw JourneyFailure("no dashboard to sign out from");
        if (!visible(QStringLiteral("dashboard-drawer-logout")))
            click(require<QAbstractButton>(QStringLiteral("dashboard-menu")));
        click(require<QAbstractButton>(QStringLiteral("dashboard-drawer-logout")));
        click(require<QAbstractButton>(QStringLiteral("dashboardLogoutConfirm")));
    }

    void signOutAdmin()
    {
        if (!visible(QStringLiteral("adminDrawerLogout")))
            click(require<QAbstractButton>(QStringLiteral("adminDashboardMenu")));
        click(require<QAbstractButton>(QStringLiteral("adminDrawerLogout")));
        click(require<QAbstractButton>(QStringLiteral("adminLogoutConfirm")));
    }

    void reachHome(const QString &objectName)
    {
        require(objectName, kLoadMs);
        settleOrNote(m_account.home);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_clock.start();
        m_account = accountFor(g_options.account);
        QVERIFY2(!m_account.name.isEmpty(), "unknown account");
        QVERIFY2(QFile::exists(g_options.service), qPrintable(g_options.service));
        g_ownWarnings = &m_warnings;
        g_previousHandler = qInstallMessageHandler(collectWarnings);

        // The development service as `make run` starts it, with a fresh state file.
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
        const QString ready = m_home->filePath(QStringLiteral("ready"));
        m_service = std::make_unique<QProcess>();
        m_service->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // It goes with this process, even when a crash ends it.
#ifdef Q_OS_LINUX
        m_service->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
#endif
        m_service->start(g_options.service,
                         {QStringLiteral("--state"), m_home->filePath(QStringLiteral("state.json")),
                          QStringLiteral("--ready-file"), ready});
        QVERIFY2(m_service->waitForStarted(kStepMs), qPrintable(m_service->errorString()));
        // It prints its address once the ready file is written.
        QTRY_VERIFY_WITH_TIMEOUT(m_service->state() != QProcess::Running ||
                                     m_service->canReadLine(),
                                 kLoadMs);
        QVERIFY2(m_service->state() == QProcess::Running, "the development service stopped");
        QFile readyFile(ready);
        QVERIFY(readyFile.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(readyFile.readAll()).split(QLatin1Char('\n'));
        QVERIFY(lines.size() >= 2);
        qputenv("VANDRIMEL_API_HOST", lines.at(0).toUtf8());
        qputenv("VANDRIMEL_TRUSTED_CA", lines.at(1).toUtf8());

        // The key store of this process alone.
        FakeSecureStorageBackend::install();

        QString error;
        m_app = AppLaunch::start(&error);
        QVERIFY2(m_app, qPrintable(error));
        m_app->activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(m_app.get()));
        m_look = looks().first();
        applyLook(m_look);
    }

    void cleanupTestCase()
    {
        m_app.reset();
        if (m_service) {
            m_service->terminate();
            if (!m_service->waitForFinished(5000))
                m_service->kill();
        }
        qInstallMessageHandler(g_previousHandler);
        g_ownWarnings = nullptr;
    }

    // A row whose delegate paints words and numbers its model does not hold is read as it is
    // drawn: the checks see the Latin date the delegate writes beside a Persian display text.
    void paintedRowsAreRead()
    {
        class Painting : public QStyledItemDelegate
        {
        public:
            using QStyledItemDelegate::QStyledItemDelegate;
            void paint(QPainter *painter, const QStyleOptionViewItem &option,
                       const QModelIndex &) const override
            {
                painter->save();
                painter->translate(option.rect.topLeft());
                painter->drawText(QPointF(4, 14), QStringLiteral("Date:"));
                painter->drawText(QPointF(60, 14), QStringLiteral("2026/03/20"));
                // A right-to-left line is read from its right end.
                painter->setLayoutDirection(Qt::RightToLeft);
                painter->drawText(QRect(0, 18, 200, 16), Qt::AlignRight,
                                  QStringLiteral("مانده: ۱۴۰۲/۱۲/۱۹"));
                painter->restore();
            }
            QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
            {
                return {200, 40};
            }
        };
        QWidget window;
        window.resize(240, 80);
        auto *view = new QListView(&window);
        view->setFrameShape(QFrame::NoFrame);
        view->setGeometry(window.rect());
        QStandardItemModel model;
        for (int i = 0; i < 5; ++i)
            model.appendRow(new QStandardItem(QStringLiteral("۱۴۰۵/۰۱/۰۱")));
        view->setModel(&model);
        Painting delegate;
        view->setItemDelegate(&delegate);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const QStringList painted = JourneyChecks::paintedTexts(view);
        // Two rows fit the viewport; the three below it are not in sight.
        const QString dari = QStringLiteral("مانده: ۱۴۰۲/۱۲/۱۹");
        QCOMPARE(painted, (QStringList{QStringLiteral("Date: 2026/03/20"), dari,
                                       QStringLiteral("Date: 2026/03/20"), dari}));
        const QStringList digits = JourneyChecks::otherDigits(&window, QStringLiteral("fa"), {}, {});
        QCOMPARE(digits.size(), 1);
        QVERIFY2(digits.first().contains(QStringLiteral("2026/03/20")), qPrintable(digits.first()));
        QVERIFY(!JourneyChecks::foreignWords(&window, QStringLiteral("fa"), {}).isEmpty());
    }

    // A value whose digits a rule fixes is kept on its own widget and of its own kind only, and
    // the user's data only where it stands whole: the console's Latin counts beside its Persian
    // amounts and dates are told apart value by value.
    void keptDigitsAreNarrow_data()
    {
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("child");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("reported");
        const QString accountants = QStringLiteral("accountantsList");
        QTest::newRow("client count on a card") << accountants << QString()
                                                << QStringLiteral("0799000010 کابل 4 مشتری") << false;
        QTest::newRow("days on a card") << accountants << QString() << QStringLiteral("3 روز پیش")
                                        << false;
        QTest::newRow("Latin amount on a card")
            << accountants << QString() << QStringLiteral("موجودی: 2400") << true;
        QTest::newRow("a shop name the service holds")
            << accountants << QString()
            << QStringLiteral("احمد کریمی, صرافی نمونه 1, فعال, 4 مشتری") << false;
        QTest::newRow("a shop name inside a longer text")
            << accountants << QString() << QStringLiteral("صرافی نمونه 12") << true;
        QTest::newRow("a setting's value")
            << QStringLiteral("settingsList") << QString()
            << QStringLiteral("حداقل طول رمز عبور, کمترین طول, 8, امنیتی, آخرین تغییر: ۱۴۰۵/۰۱/۰۱")
            << false;
        QTest::newRow("a setting's Latin date")
            << QStringLiteral("settingsList") << QString()
            << QStringLiteral("حداقل طول رمز عبور, 8, آخرین تغییر: 2026/01/01") << true;
        QTest::newRow("a count on the client's own list")
            << QStringLiteral("clientListRows") << QString() << QStringLiteral("5 تراکنش") << true;
        QTest::newRow("a count tile") << QStringLiteral("tileTotal") << QStringLiteral("tileValue")
                                      << QStringLiteral("8") << false;
        QTest::newRow("the balance tile")
            << QStringLiteral("tileBalance") << QStringLiteral("tileValue") << QStringLiteral("2400")
            << true;
        QTest::newRow("a backup's size")
            << QStringLiteral("backupList") << QString()
            << QStringLiteral("نوع: خودکار ⁦ حجم: MB 12.5 ⁩") << false;
        QTest::newRow("a backup's Latin date")
            << QStringLiteral("backupList") << QString()
            << QStringLiteral("تاریخ ایجاد: 2026/01/01 - 02:00") << true;
    }
    void keptDigitsAreNarrow()
    {
        QFETCH(QString, parent);
        QFETCH(QString, child);
        QFETCH(QString, text);
        QFETCH(bool, reported);
        QWidget window;
        auto *page = new QWidget(&window);
        page->setObjectName(QStringLiteral("page"));
        auto *holder = new QWidget(page);
        holder->setObjectName(parent);
        auto *label = new QLabel(text, holder);
        label->setObjectName(child);
        label->adjustSize();
        holder->adjustSize();
        page->adjustSize();
        window.show();
        const QSet<QString> userTexts = {QStringLiteral("صرافی نمونه 1")};
        const QStringList found = JourneyChecks::otherDigits(
            &window, QStringLiteral("fa"), {}, [&](const QString &path, const QString &one) {
                return digitsToJudge(QStringLiteral("/admin-accountants"), path, one, userTexts);
            });
        QVERIFY2(found.size() == (reported ? 1 : 0), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // The forms the date formatter writes pass, in either digits; the forms seen on pages that
    // wrote their own dates are named.
    void dateFormsAreJudged_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("other");
        QTest::newRow("date") << QStringLiteral("۱۴۰۵/۰۹/۲۵") << false;
        QTest::newRow("moment") << QStringLiteral("Sent 2026/12/16 - 06:44") << false;
        QTest::newRow("moment with seconds") << QStringLiteral("۲۰۲۶/۱۲/۱۶ - ۱۵:۳۷:۵۲") << false;
        QTest::newRow("two dates") << QStringLiteral("2025/03/21 - 1404/01/01") << false;
        QTest::newRow("named day") << QStringLiteral("۲۵ لیندۍ ۱۴۰۵") << false;
        QTest::newRow("dashes and seconds") << QStringLiteral("2026-12-16 06:44:16") << true;
        QTest::newRow("time first") << QStringLiteral("10:15 - 2026/03/20") << true;
        QTest::newRow("one-digit month") << QStringLiteral("۱۴۰۵/۹/۲۵") << true;
        QTest::newRow("time without dash") << QStringLiteral("2026/12/16 06:44") << true;
        QTest::newRow("named day with time") << QStringLiteral("۱۶ دسامبر ۲۰۲۶، ۰۶:۴۴") << true;
    }
    void dateFormsAreJudged()
    {
        QFETCH(QString, text);
        QFETCH(bool, other);
        QWidget window;
        auto *label = new QLabel(text, &window);
        label->adjustSize();
        window.show();
        const QStringList found = JourneyChecks::otherDateForms(&window, {});
        QVERIFY2(found.isEmpty() != other, qPrintable(found.join(QLatin1Char('\n'))));
    }

    void journey()
    {
        try {
            const QString name = m_account.name;
            if (name == QLatin1String("accountant")) {
                accountantSignIn(DevService::kAccountantPhone, DevService::kAccountantPassword);
                reachHome(QStringLiteral("dashboardScreen"));
            } else if (name == QLatin1String("two-step-accountant")) {
                accountantSignIn(DevService::kTwoStepPhone, DevService::kTwoStepPassword);
                answerTwoStep({});
                reachHome(QStringLiteral("dashboardScreen"));
            } else if (name == QLatin1String("client")) {
                signInScreen();
                click(require<QAbstractButton>(QStringLiteral("loginModeClient")));
                // The screen shows the fixed "VM00"; the rest is typed.
                QString user = DevService::kClientUserName;
                user.remove(0, QStringLiteral("VM00").size());
                type(require<QLineEdit>(QStringLiteral("loginIdentifierField")), user);
                type(require<QLineEdit>(QStringLiteral("loginPasswordField")),
                     DevService::kClientPassword);
                click(require<QAbstractButton>(QStringLiteral("loginSignInButton")));
                reachHome(QStringLiteral("clientDashboardScreen"));
            } else if (name == QLatin1String("admin")) {
                openAdminSignIn();
                adminSignIn(DevService::kAdminUserName, DevService::kAdminPassword);
                reachHome(QStringLiteral("adminDashboardScreen"));
            } else if (name == QLatin1String("two-step-admin")) {
                openAdminSignIn();
                adminSignIn(DevService::kTwoStepAdminUserName, DevService::kTwoStepAdminPassword);
                answerAdminTwoStep({});
                reachHome(QStringLiteral("adminDashboardScreen"));
            } else if (name == QLatin1String("new-accountant")) {
                registerAccountant();
                reachHome(QStringLiteral("pendingApprovalScreen"));
            }
            walk();

            // Each two-step account signs in once more with a backup code in place of the
            // authenticator's; the demo accountant, whose two-step sign-in the walk switched on,
            // signs in again with a code of the key the set-up issued.
            if (name == QLatin1String("two-step-accountant")) {
                signOutAccountant();
                accountantSignIn(DevService::kTwoStepPhone, DevService::kTwoStepPassword);
                answerTwoStep(m_backupCodes.value(0));
                reachHome(QStringLiteral("dashboardScreen"));
                checkPage(m_account.home + QStringLiteral("+backup-code"));
            } else if (name == QLatin1String("accountant")) {
                if (!m_setUpTwoStep)
                    throw JourneyFailure("two-step sign-in was never set up");
                signOutAccountant();
                accountantSignIn(DevService::kAccountantPhone, DevService::kAccountantPassword);
                answerTwoStep({});
                reachHome(QStringLiteral("dashboardScreen"));
                checkPage(m_account.home + QStringLiteral("+two-step"));
            } else if (name == QLatin1String("two-step-admin")) {
                signOutAdmin();
                adminSignIn(DevService::kTwoStepAdminUserName, DevService::kTwoStepAdminPassword);
                answerAdminTwoStep(DevService::kTwoStepBackupCodes.first());
                reachHome(QStringLiteral("adminDashboardScreen"));
                checkPage(m_account.home + QStringLiteral("+backup-code"));
            }
        } catch (const JourneyFailure &failure) {
            m_app->grab().save(QDir(g_options.out).filePath(m_account.name +
                                                            QStringLiteral("-stuck.png")));
            QFAIL(failure.what());
        }
        std::fprintf(stderr, "journey: %s: %d pages checked, %lld findings\n",
                     qPrintable(m_account.name), m_pages, qlonglong(m_findings.size()));
        QVERIFY2(m_findings.isEmpty(), qPrintable(QStringLiteral("\n") + m_findings.join('\n')));
    }
};

int main(int argc, char **argv)
{
    // Our own arguments first; the rest belongs to QtTest.
    QList<char *> rest = {argv[0]};
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if ((arg == "--account" || arg == "--service" || arg == "--out") && i + 1 < argc) {
            const QString value = QString::fromLocal8Bit(argv[++i]);
            if (arg == "--account")
                g_options.account = value;
            else if (arg == "--service")
                g_options.service = value;
            else
                g_options.out = value;
        } else {
            rest.append(argv[i]);
        }
    }
    if (g_options.out.isEmpty())
        g_options.out = QDir::current().filePath(QStringLiteral("journey"));

    // Private folders: nothing of the real home, key store or display is touched, and every
    // run starts from nothing.
    QTemporaryDir folders;
    if (!folders.isValid())
        return 1;
    for (const char *sub : {"config", "data", "cache", "runtime", "home"})
        QDir(folders.path()).mkpath(QLatin1String(sub));
    QFile::setPermissions(folders.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_CONFIG_HOME", folders.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", folders.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CACHE_HOME", folders.filePath(QStringLiteral("cache")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", folders.filePath(QStringLiteral("runtime")).toUtf8());
    qputenv("HOME", folders.filePath(QStringLiteral("home")).toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    tst_Journey journey;
    int restCount = int(rest.size());
    return QTest::qExec(&journey, restCount, rest.data());
}

#include "tst_journey.moc"
