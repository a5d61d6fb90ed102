// The sync centre: the loading spinner, the banner of an interrupted setup, the counts, the
// progress percentage, which actions each state allows, the step-up sequence around pause and
// resume, the code dialog's Enter rule, and the look in English and Dari; the notice screens.
#include "providers/sync_v2_provider.h"
#include "repositories/sync_v2_consent_repository.h"
#include "screens/authenticator_code_dialog.h"
#include "screens/e2ee_client_management_screen.h"
#include "screens/e2ee_device_management_screen.h"
#include "screens/sync_center_screen.h"
#include "support/task_watch.h"
#include "support/widget_test_support.h"
#include "sync/sync_v2_local_status_reader.h"
#include "sync/workspace_sync_progress_notifier.h"
#include "widgets/app_button.h"
#include "widgets/dialog_presenter.h"
#include "widgets/notification_widgets.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <qcoro/qcorotimer.h>

namespace {

struct MemoryConsent : SyncV2ConsentRepository
{
    QHash<QString, SyncV2Status> stored;
    SyncV2Status read(const QString &id) override { return stored.value(id); }
    void write(const QString &id, const SyncV2Status &status) override { stored.insert(id, status); }
};

struct FixedReader : SyncV2LocalStatusReader
{
    SyncV2LocalQueueSnapshot counts;
    bool slow = false; // answers a moment later, as the database does
    QCoro::Task<SyncV2LocalQueueSnapshot> read(QString) override
    {
        if (slow)
            co_await QCoro::sleepFor(std::chrono::milliseconds(30));
        co_return counts;
    }
};

// Overwrites the stack below the caller, where the frames of a handler that has returned were:
// whatever still reads that handler's locals then reads zeros instead of stale copies that
// happen to work.
Q_NEVER_INLINE void wipeStackBelow()
{
    volatile char area[256 * 1024];
    for (char &c : const_cast<char(&)[sizeof area]>(area))
        c = 0;
}

} // namespace

class TestSyncCenterScreen : public QObject
{
    Q_OBJECT

    std::shared_ptr<MemoryConsent> m_consent;
    std::shared_ptr<FixedReader> m_reader;
    std::unique_ptr<SyncV2Provider> m_holder;
    std::unique_ptr<QWidget> m_window;
    SyncCenterScreen *m_screen = nullptr;
    QStringList m_codes;    // codes handed to the step-up
    bool m_refuse = false;  // the step-up refuses
    QStringList m_messages;

    void bind(const SyncV2Status &status, SyncV2LocalQueueSnapshot counts = {})
    {
        m_consent->stored.insert("ws-1", status);
        m_reader->counts = counts;
        SyncV2Provider::Collaborators c;
        c.consent = m_consent;
        c.reader = m_reader;
        c.currentWorkspace = []() -> QCoro::Task<std::optional<QString>> {
            co_return QStringLiteral("ws-1");
        };
        m_holder = std::make_unique<SyncV2Provider>(c);
        awaitTask(m_holder->initialize());
    }
    void open(int width = 400, const QString &language = QStringLiteral("en"))
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(width, 900);
        m_window->setLocale(QLocale(language));
        m_window->setLayoutDirection(language == QLatin1String("en") ? Qt::LeftToRight
                                                                     : Qt::RightToLeft);
        m_screen = new SyncCenterScreen(
            m_holder.get(),
            [this](QString code) -> QCoro::Task<void> {
                m_codes << code;
                if (m_refuse)
                    throw std::runtime_error("refused");
                co_return;
            },
            m_window.get());
        connect(m_screen, &SyncCenterScreen::messageShown, this,
                [this](const QString &text) { m_messages << text; });
        m_screen->resize(m_window->size());
        m_window->show();
    }
    QString label(const char *name) { return m_screen->findChild<QLabel *>(name)->text(); }
    QWidget *widget(const char *name) { return m_screen->findChild<QWidget *>(name); }
    static SyncV2Status status(SyncV2ConsentState state, bool kit = false, double upload = 0)
    {
        SyncV2Status::Changes c;
        c.state = state;
        c.recoveryKitConfirmed = kit;
        c.uploadProgress = upload;
        return SyncV2Status().copyWith(c);
    }
    // The next code dialog gets this text and is closed by the verify button.
    void typeCode(const QString &code)
    {
        setDialogAnswerer([code](QDialog *dialog) -> std::optional<int> {
            dialog->findChild<QLineEdit *>("sync-step-up-code")->setText(code);
            return QDialog::Accepted;
        });
    }

private Q_SLOTS:
    void initTestCase() { WidgetTestSupport::prepareApplication(); }
    void init()
    {
        m_consent = std::make_shared<MemoryConsent>();
        m_reader = std::make_shared<FixedReader>();
        m_codes.clear();
        m_messages.clear();
        m_refuse = false;
    }
    void cleanup()
    {
        setDialogAnswerer({});
        m_window.reset();
        m_holder.reset();
    }

    void interruptedSetupCountsAndDisabledActions()
    {
        bind(status(SyncV2ConsentState::enabling, false, 0.255), {2, 1, 0});
        open();
        QCOMPARE(label("sync-status-title"), QStringLiteral("Encrypted synchronization: Needs attention"));
        QCOMPARE(label("sync-status-failure"),
                 QStringLiteral("Setup was interrupted before it completed."));
        QVERIFY(label("sync-status-retry").startsWith("Retry after "));
        QCOMPARE(label("sync-count-pending-value"), QStringLiteral("2"));
        QCOMPARE(label("sync-count-failed-value"), QStringLiteral("1"));
        QCOMPARE(label("sync-count-conflicts-value"), QStringLiteral("0"));
        QCOMPARE(label("sync-upload-percent"), QStringLiteral("26%"));
        QCOMPARE(widget("sync-status-banner")->accessibleName(),
                 QStringLiteral("Status: Encrypted synchronization: Needs attention"));
        // Error without a recovery kit: enable, disabled; erase, disabled.
        QVERIFY(!widget("enable-encrypted-sync")->isEnabled());
        QVERIFY(!widget("erase-online-copy")->isEnabled());
        QVERIFY(!widget("pause-encrypted-sync"));
    }

    // Every figure of the page in the language's digits: the queue counts, the approved
    // devices and the percentages, also inside one card.
    void figuresInTheLanguageDigits_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("expected"); // pending, failed, upload, approved devices
        QTest::newRow("en") << "en" << QStringList{"2", "1", "26%", "3"};
        QTest::newRow("fa") << "fa" << QStringList{"۲", "۱", "۲۶%", "۳"};
        QTest::newRow("ps") << "ps" << QStringList{"۲", "۱", "۲۶%", "۳"};
    }
    void figuresInTheLanguageDigits()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, expected);
        SyncV2Status::Changes devices;
        devices.approvedDeviceCount = 3;
        bind(status(SyncV2ConsentState::enabling, false, 0.255).copyWith(devices), {2, 1, 0});
        open(400, language);
        QCOMPARE(label("sync-count-pending-value"), expected.at(0));
        QCOMPARE(label("sync-count-failed-value"), expected.at(1));
        QCOMPARE(label("sync-upload-percent"), expected.at(2));
        QVERIFY2(label("sync-approved-devices").startsWith(expected.at(3)),
                 qPrintable(label("sync-approved-devices")));
    }

    void resumeRunsTheStepUpAndReportsItsFailure()
    {
        bind(status(SyncV2ConsentState::paused));
        open();
        auto *resume = m_screen->findChild<AppButton *>("resume-encrypted-sync");
        QVERIFY(resume->isEnabled());
        typeCode("123456");
        resume->click();
        QTRY_COMPARE(m_codes, QStringList{"123456"});
        QTest::qWait(20);
        QVERIFY(m_messages.isEmpty());
        m_refuse = true;
        resume->click();
        QTRY_COMPARE(m_messages,
                     QStringList{"The authenticator code could not be verified. No encrypted "
                                 "data was uploaded."});
    }

    void pauseInErrorReportsItsFailureText()
    {
        bind(status(SyncV2ConsentState::error, true));
        open();
        QVERIFY(!widget("sync-now")->isEnabled());
        auto *pause = m_screen->findChild<AppButton *>("pause-encrypted-sync");
        QVERIFY(pause->isEnabled());
        typeCode("654321");
        pause->click();
        QTRY_COMPARE(m_messages, QStringList{"Synchronization could not be paused."});
    }

    // Pulling the page down reads the counts again; the ring stops once they are in, however
    // long the read takes.
    void pullToRefreshReadsTheCountsAndStops()
    {
        bind(status(SyncV2ConsentState::enabled, true), {1, 0, 0});
        open();
        QCOMPARE(label("sync-count-pending-value"), QStringLiteral("1"));
        m_reader->counts = {4, 0, 0};
        m_reader->slow = true;
        auto *area = m_screen->findChild<PullRefreshArea *>("sync-center-scroll");
        QVERIFY(area);
        QWheelEvent pull(QPointF(20, 20), area->mapToGlobal(QPointF(20, 20)), QPoint(),
                         QPoint(0, 3 * PullRefreshArea::kPullDistance), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        QApplication::sendEvent(area->viewport(), &pull);
        QVERIFY(area->isRefreshing());
        wipeStackBelow();
        QTRY_COMPARE(label("sync-count-pending-value"), QStringLiteral("4"));
        area = m_screen->findChild<PullRefreshArea *>("sync-center-scroll");
        QTRY_VERIFY(!area->isRefreshing());
    }

    void enterNeedsSixDigitsButVerifySendsWhatIsTyped()
    {
        QWidget parent;
        AuthenticatorCodeDialog dialog(&parent);
        dialog.field()->setText("12345");
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(&dialog, &enter);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        dialog.field()->clear();
        QTest::keyClicks(dialog.field(), "12a3");
        QCOMPARE(dialog.code(), QStringLiteral("123")); // digits only
        dialog.field()->setText("123456");
        QApplication::sendEvent(&dialog, &enter);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));

        // The verify button hands on five digits, which the step-up then refuses.
        bind(status(SyncV2ConsentState::paused));
        open();
        m_refuse = true;
        setDialogAnswerer([](QDialog *d) -> std::optional<int> {
            d->findChild<QLineEdit *>("sync-step-up-code")->setText("12345");
            QTimer::singleShot(0, d, [d] { d->findChild<AppButton *>("sync-step-up-verify")->click(); });
            return std::nullopt;
        });
        m_screen->findChild<AppButton *>("resume-encrypted-sync")->click();
        QTRY_COMPARE(m_codes, QStringList{"12345"});
        QTRY_COMPARE(m_messages.size(), 1);
    }

    // The ledger does leave the device through the sync with the service: the page says so
    // first, and the encrypted synchronisation's texts ("Offline only", "Not synchronized
    // yet", the notice) stand under their own heading, after it.
    void eachTextSaysWhichSyncItIsAbout_data()
    {
        QTest::addColumn<bool>("synced");
        QTest::newRow("after a sync with the service") << true;
        QTest::newRow("before the first one") << false;
    }
    void eachTextSaysWhichSyncItIsAbout()
    {
        QFETCH(bool, synced);
        SyncV2LocalQueueSnapshot counts{0, 0, 1};
        if (synced)
            counts.lastServiceSync = QDateTime(QDate(2026, 3, 1), QTime(8, 30), Qt::UTC);
        bind(status(SyncV2ConsentState::offlineOnly), counts);
        open(400);
        QCOMPARE(label("service-sync-title"), QStringLiteral("Sync with the service"));
        QVERIFY(label("service-sync-description").contains("your ledger is sent to the service"));
        if (synced) {
            // The application's own form of a moment, on Kabul's clock.
            QCOMPARE(label("service-sync-last"), QStringLiteral("1404/12/10 - 13:00"));
        } else {
            QCOMPARE(label("service-sync-last"), QStringLiteral("Not yet"));
        }
        QCOMPARE(label("e2ee-sync-heading"), QStringLiteral("End-to-end encrypted synchronization"));
        QCOMPARE(label("sync-status-title"), QStringLiteral("Encrypted synchronization: Offline only"));
        // The encrypted sync was never on: no "Not synchronized yet" below the service's
        // last sync.
        QVERIFY(!m_screen->findChild<QLabel *>("sync-last-success"));

        const auto top = [this](const char *name) {
            QWidget *w = widget(name);
            return w->mapTo(m_screen, QPoint(0, 0)).y();
        };
        const int heading = top("e2ee-sync-heading");
        // The outbox counts belong to the sync with the service.
        QVERIFY(top("service-sync-card") < heading);
        QVERIFY(top("sync-queue-card") < heading);
        QCOMPARE(label("sync-count-conflicts-value"), QStringLiteral("1"));
        for (const char *name : {"sync-status-banner", "sync-details-card", "sync-unavailable-notice"})
            QVERIFY2(top(name) > heading, name);
    }

    // Pulled changes the ledger could not apply are listed with their entity, reason and the
    // moment they were set aside (Kabul time); without any there is no list.
    // The reason is the screen language's own text, never the refusal's developer wording.
    void setAsideChangesAreListed_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("firstRow");
        QTest::addColumn<QString>("lastRow");
        QTest::newRow("en") << "en" << "Changes that could not be applied: 2"
                            << "Client c9\nThis change belongs to another office."
                            << "Other record g1\nThis kind of change is not supported by this "
                               "version.";
        QTest::newRow("fa") << "fa" << "تغییراتی که اعمال نشد: ۲"
                            << "مشتری c9\nاین تغییر به دفتر دیگری تعلق دارد."
                            << "رکورد دیگر g1\nاین نوع تغییر در این نسخه پشتیبانی نمی\u200cشود.";
        QTest::newRow("none") << "" << "" << "" << "";
    }
    void setAsideChangesAreListed()
    {
        QFETCH(QString, language);
        QFETCH(QString, title);
        QFETCH(QString, firstRow);
        QFETCH(QString, lastRow);
        SyncV2LocalQueueSnapshot counts;
        if (!language.isEmpty()) {
            counts.setAsideCount = 2;
            counts.setAside = {{"client", "c9", "other_workspace",
                                QDateTime(QDate(2026, 3, 1), QTime(20, 0), Qt::UTC),
                                "CLIENT_UPDATE"},
                               {"gadget", "g1", "unsupported",
                                QDateTime(QDate(2026, 2, 28), QTime(8, 30), Qt::UTC),
                                "GADGET_CREATE"}};
        }
        bind(status(SyncV2ConsentState::offlineOnly), counts);
        open(400, language.isEmpty() ? QStringLiteral("en") : language);
        QList<QLabel *> rows = m_screen->findChildren<QLabel *>("service-sync-set-aside-row");
        if (language.isEmpty()) {
            QVERIFY(!widget("service-sync-set-aside-title"));
            QVERIFY(rows.isEmpty());
            return;
        }
        QCOMPARE(label("service-sync-set-aside-title"), title);
        QCOMPARE(rows.size(), 2);
        // 20:00 UTC is half past midnight of the next day in Kabul, in the application's one
        // form of a moment (never the computer's locale format).
        QCOMPARE(rows.first()->text(),
                 firstRow + "\n" +
                     QString(language == "fa" ? "۱۴۰۴/۱۲/۱۱ - ۰۰:۳۰" : "1404/12/11 - 00:30"));
        QVERIFY2(rows.last()->text().startsWith(lastRow + "\n"), qPrintable(rows.last()->text()));
    }

    // A running sync with the service shows where it is, in the page's language and digits,
    // as it moves; at rest the line is gone.
    void runningSyncShowsWhereItIs()
    {
        bind(status(SyncV2ConsentState::offlineOnly));
        open(400, "fa");
        QLabel *line = m_screen->findChild<QLabel *>("service-sync-progress");
        QVERIFY(line);
        QVERIFY(!line->isVisible());
        WorkspaceSyncProgress applying;
        applying.step = WorkspaceSyncProgress::Step::applying;
        applying.applied = 500;
        applying.total = 3464;
        WorkspaceSyncProgressNotifier::publish(applying);
        QVERIFY(line->isVisible());
        QCOMPARE(line->text(), QString("اعمال تغییرات: ۵۰۰ از ۳۴۶۴"));
        WorkspaceSyncProgressNotifier::publish(WorkspaceSyncProgress{});
        QVERIFY(!line->isVisible());
    }

    // After a sync with the service, nothing visible on the page says that the ledger stays on
    // the device or is not sent: the encrypted synchronisation's card names its own sync.
    void noTextSaysTheLedgerIsNotSent_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("offlineOnly");
        QTest::addColumn<QStringList>("claims");
        QTest::newRow("en") << "en" << "Offline only"
                            << QStringList{"stays on this device", "no ledger data is sent",
                                           "remains offline", "not sent"};
        QTest::newRow("fa") << "fa" << QString::fromUtf8("فقط آفلاین")
                            << QStringList{QString::fromUtf8("در همین دستگاه می\u200Cماند"),
                                           QString::fromUtf8("فرستاده نمی\u200Cشود"),
                                           QString::fromUtf8("آفلاین می\u200Cماند")};
        QTest::newRow("ps") << "ps" << QString::fromUtf8("یوازې آفلاین")
                            << QStringList{QString::fromUtf8("وسیله کې پاتې کېږي"),
                                           QString::fromUtf8("نه لېږل کېږي"),
                                           QString::fromUtf8("آفلاین پاتې کېږي")};
    }
    void noTextSaysTheLedgerIsNotSent()
    {
        QFETCH(QString, language);
        QFETCH(QString, offlineOnly);
        QFETCH(QStringList, claims);
        SyncV2LocalQueueSnapshot counts{0, 0, 0};
        counts.lastServiceSync = QDateTime(QDate(2026, 3, 1), QTime(8, 30), Qt::UTC);
        bind(status(SyncV2ConsentState::offlineOnly), counts);
        open(400, language);
        QCoreApplication::processEvents();
        QStringList shown;
        for (QLabel *l : m_screen->findChildren<QLabel *>())
            if (l->isVisibleTo(m_screen) && !l->text().isEmpty())
                shown << l->text();
        QVERIFY(shown.size() > 5);
        for (const QString &text : shown)
            for (const QString &claim : claims)
                QVERIFY2(!text.contains(claim, Qt::CaseInsensitive), qPrintable(text));
        // The state keeps its name, under the name of the sync it belongs to.
        const QString title = label("sync-status-title");
        QVERIFY2(title.contains(offlineOnly), qPrintable(title));
        QVERIFY2(title != offlineOnly, qPrintable(title));
    }

    void noticeScreensShowTheirNotice()
    {
        E2eeClientManagementScreen client;
        QVERIFY(!client.findChild<QLabel *>("e2ee-notice-text"));
        QTRY_VERIFY(client.isReady());
        QCOMPARE(client.findChild<QLabel *>("e2ee-notice-text")->text(),
                 QStringLiteral("Encrypted client access is disabled in this build. No request "
                                "was sent."));
        QCOMPARE(client.findChild<QLabel *>("e2ee-notice-title")->text(),
                 QStringLiteral("Encrypted client access"));
        E2eeDeviceManagementScreen devices(nullptr);
        QTRY_VERIFY(devices.isReady());
        QCOMPARE(devices.findChild<QLabel *>("e2ee-notice-title")->text(),
                 QStringLiteral("Trusted devices"));
        // The devices page speaks of devices, not of the client access.
        QCOMPARE(devices.findChild<QLabel *>("e2ee-notice-text")->text(),
                 QStringLiteral("Trusted devices of the encrypted synchronization are disabled in "
                                "this build. No request was sent."));
    }

    void screenshots_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::newRow("en-narrow-light") << "en" << 320 << false;
        QTest::newRow("fa-narrow-light") << "fa" << 320 << false;
        QTest::newRow("fa-wide-dark") << "fa" << 900 << true;
    }
    void screenshots()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        QFETCH(bool, dark);
        AppThemeApplier::apply(dark ? ThemeProvider::darkTheme() : ThemeProvider::lightTheme());
        bind(status(SyncV2ConsentState::error, true, 0.4), {2, 1, 0});
        open(width, language);
        QTest::qWait(20);
        for (auto *button : m_screen->findChildren<AppButton *>()) {
            if (button->isVisible())
                QVERIFY2(button->mapTo(m_window.get(), QPoint(button->width(), 0)).x() <= width,
                         qPrintable(button->objectName()));
        }
        QVERIFY(!WidgetTestSupport::saveScreenshot(
                     m_window.get(), QStringLiteral("sync-center-%1-%2").arg(language).arg(width))
                     .isEmpty());
        AppThemeApplier::apply(ThemeProvider::lightTheme());
    }
};

QTEST_MAIN(TestSyncCenterScreen)
#include "tst_sync_center_screen.moc"
