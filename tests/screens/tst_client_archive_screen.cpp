// The client archive screen over a scripted lifecycle service: rows with their fallbacks, the
// error view and its retry, both restores with the revision they send, and the permanent
// deletion's identity proof sent as typed.
#include "l10n/app_localizations.h"
#include "screens/client_archive_screen.h"
#include "support/task_watch.h"
#include "support/widget_test_support.h"
#include "sync/client_archive_service.h"
#include "sync/workspace_sync_exception.h"
#include "widgets/app_message.h"
#include "widgets/dialog_presenter.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// Each round handles pending events for up to 5 ms, then flushes deferred deletes explicitly.
// processEvents alone can leave objects passed to deleteLater() alive, and findChild would still
// return them.
void drain(int rounds = 10)
{
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Builds the default service reply with uneven entries: p1 has blank and oddly typed values, p2
// has only its ids, c2 has an unreadable date and c3 is purged. rowsAndFallbacks() checks the
// exact text these produce, so a change here changes that test too.
QVariantMap archive()
{
    const QVariantList periods{
        QVariantMap{{"client_id", "c1"}, {"period_id", "p1"}, {"client_name", "Ahmad"},
                    {"archived_at", "2024-03-20T10:15:00Z"}, {"transaction_count", "12"},
                    {"closing_balances", QVariantMap{{"Afghani", 0}}}, {"archive_reason", "  "},
                    {"actor_name", " "}, {"actor_device_name", "Desk PC"}},
        QVariantMap{{"client_id", "c4"}, {"period_id", "p2"}}};
    const QVariantList closed{
        QVariantMap{{"client_id", "c2"}, {"full_name", "Bahram"}, {"lifecycle_rev", 3},
                    {"closed_at", "broken"}, {"transaction_count", 12.7},
                    {"closing_balances", QVariantMap{{"Dollar", -20}}}, {"closure_reason", "moved"}},
        QVariantMap{{"client_id", "c3"}, {"full_name", "Cyrus"}, {"lifecycle_state", "Purged"}}};
    return {{"success", true}, {"data", QVariantMap{{"archived_periods", periods}, {"closed_clients", closed}}}};
}

} // namespace

// init() resets the scripted answers and the recorded calls before every test or data row. show()
// then builds a window around a screen wired to environment(), and the test drives the screen and
// compares what the fakes recorded with what the widgets display. Dialogs are answered by the
// handler that initTestCase() installs.
class tst_ClientArchiveScreen : public QObject
{
    Q_OBJECT
    std::unique_ptr<QWidget> m_window;
    // Owned by m_window through its layout, so it is usable only between show() and the reset in
    // cleanup().
    ClientArchiveScreen *m_screen = nullptr;
    QVariantMap m_archive;
    bool m_archiveFails = false;
    QVariantMap m_preflight;
    // When set, the preflight fake answers success false with this text; otherwise it answers with
    // m_preflight.
    std::optional<QString> m_preflightRefusal;
    QList<QVariantMap> m_mutations;
    QList<QVariantMap> m_grants;
    QList<QVariantMap> m_purges;
    // Read at each grant request, so a test can change the outcome between two purges of the same
    // screen.
    QVariantMap m_grantAnswer;
    // The identity dialog opened again after a refused proof: what it said, the code it kept.
    QString m_identityRefusal;
    // init() resets neither this nor m_identityRefusal. A test that checks the refusal clears it
    // first, so that text from an earlier purge cannot satisfy the comparison.
    QString m_keptCode;
    int m_replays = 0;
    bool m_replayFails = false;
    int m_archiveReads = 0;
    // Dialog result by object name. A name with no entry counts as Rejected, so a test must opt in
    // to every dialog it wants accepted.
    QMap<QString, int> m_answers;
    // Types into the identity dialog when it opens without an error; it is not run when the dialog
    // comes back with a refusal.
    std::function<void(QDialog *)> m_fill;
    // Runs on a dialog just before it is answered, except on an identity dialog that shows a
    // refusal.
    std::function<void(QDialog *)> m_inspect;

    // The fakes capture this and read the members when called, so a test may change an answer
    // after show(). None of them awaits anything, so each finishes within its call. A fake that
    // suspended would also need its lambda object to stay alive, because the captured pointer
    // lives there and not in the coroutine frame.
    ClientArchiveScreen::Environment environment()
    {
        ClientArchiveService::Collaborators c;
        c.syncNow = [](bool) -> QCoro::Task<void> { co_return; };
        c.assertSettled = [](QString) -> QCoro::Task<void> { co_return; };
        c.requestSyncPass = [] {};
        c.archive = [this]() -> QCoro::Task<QVariantMap> {
            ++m_archiveReads;
            // The text reaches the user: failedLoadShowsErrorAndRetries() expects exactly this
            // message in the error view.
            if (m_archiveFails)
                throw ClientArchiveException(QStringLiteral("no network"));
            co_return QVariantMap(m_archive);
        };
        c.preflight = [this](QString) -> QCoro::Task<QVariantMap> {
            if (m_preflightRefusal)
                co_return QVariantMap{{"success", false}, {"message", *m_preflightRefusal}};
            co_return QVariantMap{{"success", true}, {"data", m_preflight}};
        };
        // Records the call and always succeeds. The last argument is left unnamed and is not
        // recorded.
        c.mutate = [this](QString id, QString action, QString command, qlonglong revision, QString period,
                          QString) -> QCoro::Task<QVariantMap> {
            m_mutations << QVariantMap{{"id", id}, {"action", action}, {"command", command},
                                       {"revision", revision}, {"period", period}};
            co_return QVariantMap{{"success", true}, {"data", QVariantMap{{"ok", true}}}};
        };
        ClientArchiveScreen::Environment env;
        env.service = ClientArchiveService(c);
        env.createPurgeGrant = [this](QString id, QString name, qlonglong revision, QString password,
                                      QString code) -> QCoro::Task<Reply<QString>> {
            m_grants << QVariantMap{{"id", id}, {"name", name}, {"revision", revision},
                                    {"password", password}, {"code", code}};
            // The raw map goes through the real reader, so the tests with a null, empty or numeric
            // grant exercise readGrant() and not a shortcut in the fake.
            co_return ClientArchiveState::readGrant(m_grantAnswer);
        };
        env.purge = [this](QString id, QString command, qlonglong revision, QString grant) -> QCoro::Task<Reply<Done>> {
            m_purges << QVariantMap{{"id", id}, {"command", command}, {"revision", revision}, {"grant", grant}};
            co_return ClientArchiveState::readPurge({{"success", true}});
        };
        env.replaySync = [this]() -> QCoro::Task<void> {
            // Counted before the throw, so a failed replay still shows up as one attempt.
            ++m_replays;
            if (m_replayFails)
                throw WorkspaceSyncException("PUSH", 503, QString("UNAVAILABLE"));
            co_return;
        };
        return env;
    }

    // Opens a screen and returns once its first load has ended, in success or failure. Anything
    // that load depends on, such as m_archiveFails, must be set before the call.
    void show(const QString &locale = QStringLiteral("en"), int width = 420, int height = 900)
    {
        m_window = std::make_unique<QWidget>();
        // Locale and direction are set on the window before the screen is added, so the screen's
        // widgets inherit them. Every locale that does not start with "en" is laid out right to
        // left, as "fa_AF" is.
        m_window->setLocale(QLocale(locale));
        m_window->setLayoutDirection(locale.startsWith("en") ? Qt::LeftToRight : Qt::RightToLeft);
        m_window->resize(width, height);
        auto *layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        m_screen = new ClientArchiveScreen(environment());
        layout->addWidget(m_screen);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // The test never calls load() here: the screen is expected to start loading by itself.
        QTRY_VERIFY(!m_screen->isLoading());
        drain();
    }
    // Text of the first visible message bar, or an empty string when none is visible. The search
    // starts at the window, so a bar placed outside the screen is found too.
    QString bar()
    {
        for (auto *b : m_window->findChildren<AppMessageBar *>())
            if (b->isVisible())
                return b->text();
        return {};
    }
    // Subtitles of the visible rows only, which limits the result to the tab on display.
    QStringList subtitles()
    {
        QStringList texts;
        for (auto *label : m_screen->findChildren<QLabel *>("clientArchiveRowSubtitle"))
            if (label->isVisible())
                texts << label->text();
        return texts;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Sends standard paths to Qt's test locations, so a run does not touch the user's own
        // settings and data.
        QStandardPaths::setTestModeEnabled(true);
        QLocale::setDefault(QLocale(QStringLiteral("en")));
        WidgetTestSupport::prepareApplication();
        // Installed once for the whole run; it stands in for the user and supplies the result of
        // each dialog.
        setDialogAnswerer([this](QDialog *dialog) -> std::optional<int> {
            if (dialog->objectName() == QLatin1String("clientPurgeIdentity")) {
                auto *error = dialog->findChild<QLabel *>("purgeError");
                // isHidden() reports whether the label itself was hidden, so it works even if the
                // dialog is not on screen yet; isVisible() would then be false regardless.
                if (error && !error->isHidden()) {
                    m_identityRefusal = error->text();
                    m_keptCode = dialog->findChild<QLineEdit *>("purgeCode")->text();
                    // Returning here skips m_fill, so the code just read is what the dialog kept
                    // and not something typed again. The answer must be Rejected: accepting would
                    // meet the same m_grantAnswer and bring the dialog back once more.
                    return QDialog::Rejected;
                }
                if (m_fill)
                    m_fill(dialog);
            }
            if (m_inspect)
                m_inspect(dialog);
            return m_answers.value(dialog->objectName(), QDialog::Rejected);
        });
    }
    // The handler captures this, so it is removed before the test object goes away.
    void cleanupTestCase() { setDialogAnswerer({}); }
    void init()
    {
        m_archive = archive();
        m_archiveFails = false;
        // Revision 4 appears nowhere in archive(), so a recorded 4 can only have come from the
        // preflight.
        m_preflight = {{"lifecycle_revision", 4}};
        m_preflightRefusal.reset();
        m_mutations.clear();
        m_grants.clear();
        m_purges.clear();
        m_grantAnswer = {{"success", true}, {"data", QVariantMap{{"purge_grant", "G-1"}}}};
        m_replays = 0;
        m_replayFails = false;
        m_archiveReads = 0;
        m_answers.clear();
        m_fill = nullptr;
        // A test's lambda may hold references to its own local variables, as in
        // confirmationButtonsKeysAndColour(), so it must not survive into the next test.
        m_inspect = nullptr;
    }
    void cleanup()
    {
        m_window.reset();
        // screenshots() may leave the dark theme applied, which would carry over to later tests.
        AppThemeApplier::apply(ThemeProvider::lightTheme());
    }

    // Every missing value has its fallback; a purged client shows one line and no menu.
    void rowsAndFallbacks()
    {
        show();
        // The text "12" is read as a number, a balance of 0 reads "Zero", and reason and actor
        // made only of spaces count as missing. The time 10:15 UTC is expected as 14:45, four and
        // a half hours ahead.
        QCOMPARE(subtitles().first(),
                 QStringLiteral("Transactions: 12\nArchived: 2024/03/20 - 14:45\nFinal balance: Zero\n"
                                "Reason: No reason recorded\nRecorded by: Accountant\nDevice: Desk PC"));
        QVERIFY(subtitles().at(1).contains("Transactions: 0\nArchived: Not recorded"));
        const QStringList titles = [this] {
            QStringList t;
            for (auto *l : m_screen->findChildren<QLabel *>("clientArchiveRowTitle"))
                t << l->text();
            return t;
        }();
        // "Client" replaces the missing name of p2. This search includes hidden labels, so the
        // exact list also shows that the closed rows have no title labels before their tab is
        // opened.
        QCOMPARE(titles, QStringList({"Ahmad", "Client"}));
        m_screen->setCurrentTab(1);
        drain();
        // The unreadable date "broken" falls back to "Not recorded", and the count 12.7 is cut to
        // 12, not rounded to 13. A missing actor and device get their default names.
        QCOMPARE(subtitles().first(),
                 QStringLiteral("Closed: Not recorded\nTransactions: 12\nFinal balance: -20 Dollar\n"
                                "Reason: moved\nRecorded by: Accountant\nDevice: Approved device"));
        QCOMPARE(subtitles().at(1), QStringLiteral("Permanently delete and anonymize"));
        // Hidden buttons would be counted too. The single menu belongs to c2, since c3 is purged.
        QCOMPARE(m_screen->findChildren<QToolButton *>("clientArchiveRowMenu").size(), 1);

        // Both lists empty: the empty views, never the error view.
        m_archive = {{"success", true}, {"data", QVariantMap{}}};
        // The reply has neither list, not even an empty one, and still counts as a successful
        // load. The closed tab stays selected, which is why its empty view is the one looked up
        // next.
        awaitTask(m_screen->load());
        drain();
        QVERIFY(m_screen->findChild<QWidget *>("clientArchiveNoClosed"));
        QVERIFY(!m_screen->findChild<QWidget *>("clientArchiveError"));
    }

    void failedLoadShowsErrorAndRetries()
    {
        m_archiveFails = true;
        show();
        QCOMPARE(m_screen->findChild<QLabel *>("clientArchiveErrorMessage")->text(), QStringLiteral("no network"));
        // The service must recover before the click, because the retry reads the archive again
        // through the same fake.
        m_archiveFails = false;
        auto *retry = m_screen->findChild<QAbstractButton *>("clientArchiveRetry");
        QTest::mouseClick(retry, Qt::LeftButton, {}, retry->rect().center());
        QTRY_COMPARE(m_screen->archivedPeriods().size(), 2);
        // Lets the replaced error view be deleted; findChild would still find it while its
        // deletion is pending.
        drain();
        QVERIFY(!m_screen->findChild<QWidget *>("clientArchiveError"));
    }

    // A period restore takes the revision of a fresh preflight; an account restore the entry's,
    // 1 when it has none. A refused preflight sends nothing.
    void restoresSendTheirRevision()
    {
        show();
        QTRY_COMPARE(m_screen->archivedPeriods().size(), 2);
        m_answers["clientArchiveConfirm"] = QDialog::Accepted;
        awaitTask(m_screen->restorePeriod(m_screen->archivedPeriods()[0]));
        QCOMPARE(m_mutations.size(), 1);
        QCOMPARE(m_mutations[0]["action"].toString(), QStringLiteral("restore-period"));
        QCOMPARE(m_mutations[0]["period"].toString(), QStringLiteral("p1"));
        // The 4 is the value from m_preflight; the entry for p1 carries no revision of its own.
        QCOMPARE(m_mutations[0]["revision"].toLongLong(), 4);
        QCOMPARE(bar(), QStringLiteral("Operation completed successfully."));

        m_preflightRefusal = QStringLiteral("finish syncing first");
        awaitTask(m_screen->restorePeriod(m_screen->archivedPeriods()[0]));
        // The count stays at 1: the refused preflight stopped the restore before anything was
        // sent, and its message is passed on to the bar.
        QCOMPARE(m_mutations.size(), 1);
        QCOMPARE(bar(), QStringLiteral("finish syncing first"));

        // The preflight refusal is still set, yet this restore goes through, so an account restore
        // does not depend on the preflight. The entry has no lifecycle_rev, hence revision 1
        // below.
        awaitTask(m_screen->restoreClient(ClosedClient::fromJson({{"client_id", "c9"}, {"full_name", "Zia"}})));
        QCOMPARE(m_mutations.size(), 2);
        QCOMPARE(m_mutations[1]["action"].toString(), QStringLiteral("restore"));
        QCOMPARE(m_mutations[1]["revision"].toLongLong(), 1);

        m_answers["clientArchiveConfirm"] = QDialog::Rejected;
        awaitTask(m_screen->restoreClient(ClosedClient::fromJson({{"client_id", "c9"}})));
        QCOMPARE(m_mutations.size(), 2);
    }

    // The identity proof goes as typed; the deletion follows with the same revision and a fresh
    // command id, then the history is replayed. Stopping at either question sends nothing.
    void purgeSendsTheProofAsTyped()
    {
        show();
        const ClosedClient bahram =
            ClosedClient::fromJson({{"client_id", "c2"}, {"full_name", "Bahram"}, {"lifecycle_rev", 3}});
        // The inner space, the leading zero and the trailing space would each reveal trimming or a
        // conversion to a number on the way to the service.
        m_fill = [](QDialog *d) {
            d->findChild<QLineEdit *>("purgePassword")->setText("pass word");
            d->findChild<QLineEdit *>("purgeCode")->setText("0123 ");
            d->findChild<QLineEdit *>("purgeName")->setText("Bahram");
        };
        m_answers["clientPurgeIdentity"] = QDialog::Accepted;
        awaitTask(m_screen->purge(bahram)); // "absolutely sure?" refused
        // No grant has been requested although the identity dialog was accepted: the proof leaves
        // the screen only after the second question is accepted as well.
        QVERIFY(m_grants.isEmpty());

        m_answers["clientArchiveConfirm"] = QDialog::Accepted;
        awaitTask(m_screen->purge(bahram));
        QCOMPARE(m_grants.size(), 1);
        // The recorded revision is a qlonglong and the expected 3 an int; QVariant compares the
        // two by value.
        QCOMPARE(m_grants[0], (QVariantMap{{"id", "c2"}, {"name", "Bahram"}, {"revision", 3},
                                           {"password", "pass word"}, {"code", "0123 "}}));
        QCOMPARE(m_purges.size(), 1);
        QCOMPARE(m_purges[0]["grant"].toString(), QStringLiteral("G-1"));
        QCOMPARE(m_purges[0]["revision"].toLongLong(), 3);
        QCOMPARE(m_replays, 1);
        QCOMPARE(bar(), QStringLiteral("Operation completed successfully."));

        // The same client is purged again with the same answers, so the command id is what must
        // differ between the two recorded calls.
        awaitTask(m_screen->purge(bahram));
        QVERIFY(m_purges[1]["command"] != m_purges[0]["command"]);

        // A refused proof opens the identity dialog again with the refusal in it and what was
        // typed still there (a wrong code used to close it).
        m_grantAnswer = {{"success", false}};
        m_identityRefusal.clear();
        awaitTask(m_screen->purge(bahram));
        // Still the two earlier deletions: without a grant the purge call is not made.
        QCOMPARE(m_purges.size(), 2);
        QCOMPARE(m_identityRefusal, QStringLiteral("Identity verification failed."));
        QCOMPARE(m_keptCode, QStringLiteral("0123 "));

        // A success without a usable grant sends no deletion.
        for (const QVariant &grant : {QVariant(), QVariant(""), QVariant(7)}) {
            // Tries a null, an empty string and the number 7. The 7 must be refused and not turned
            // into the text "7".
            m_grantAnswer = {{"success", true}, {"data", QVariantMap{{"purge_grant", grant}}}};
            m_identityRefusal.clear();
            awaitTask(m_screen->purge(bahram));
            QCOMPARE(m_purges.size(), 2);
            QCOMPARE(m_identityRefusal, QStringLiteral("Identity verification failed."));
        }
    }

    // The service deleted the client but the replay after it failed: the deletion is done and
    // the list reloads; the sync failure is said on its own.
    void purgeDoneEvenWhenTheReplayFails()
    {
        show();
        m_fill = [](QDialog *d) {
            d->findChild<QLineEdit *>("purgePassword")->setText("pw");
            d->findChild<QLineEdit *>("purgeCode")->setText("012345");
            d->findChild<QLineEdit *>("purgeName")->setText("Bahram");
        };
        m_answers["clientPurgeIdentity"] = QDialog::Accepted;
        m_answers["clientArchiveConfirm"] = QDialog::Accepted;
        m_replayFails = true;
        // Taken after show(), so the first load is left out and the difference counts only the
        // reload that follows the purge.
        const int readsBefore = m_archiveReads;
        awaitTask(m_screen->purge(
            ClosedClient::fromJson({{"client_id", "c2"}, {"full_name", "Bahram"}, {"lifecycle_rev", 3}})));
        QCOMPARE(m_purges.size(), 1);
        QCOMPARE(m_replays, 1);
        QCOMPARE(m_archiveReads, readsBefore + 1);
        // Both outcomes share one bar, success first. The diagnostic code joins the three values
        // thrown by the replay fake: PUSH, 503 and UNAVAILABLE.
        QCOMPARE(bar(), QStringLiteral("Operation completed successfully.\n"
                                       "Synchronization failed. Diagnostic code: PUSH-503-UNAVAILABLE"));
    }

    // Each confirmation carries its two buttons under the names of their actions; the
    // confirming button of a permanent deletion is red, that of a restore is not.
    void confirmationButtonsKeysAndColour_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("confirmKey");
        QTest::addColumn<bool>("red");
        QTest::newRow("restore period") << "restorePeriod" << "clientArchiveConfirm" << "confirm" << false;
        QTest::newRow("restore account") << "restoreClient" << "clientArchiveConfirm" << "confirm" << false;
        // This row and the next run the same purge and differ only in which of its two dialogs is
        // examined.
        QTest::newRow("deletion identity")
            << "purge" << "clientPurgeIdentity" << "continuePermanentDelete" << true;
        QTest::newRow("deletion, absolutely sure") << "purge" << "clientArchiveConfirm" << "confirm" << true;
    }
    void confirmationButtonsKeysAndColour()
    {
        QFETCH(QString, action);
        QFETCH(QString, dialog);
        QFETCH(QString, confirmKey);
        QFETCH(bool, red);
        show();
        // The final confirmation has no entry and is therefore rejected, so no row of this test
        // restores or deletes anything.
        m_answers["clientPurgeIdentity"] = QDialog::Accepted; // go on to "absolutely sure?"
        bool seen = false;
        m_inspect = [&](QDialog *d) {
            // A purge opens two dialogs; the one that this row does not name passes through
            // unchecked.
            if (d->objectName() != dialog)
                return;
            // The checks sit inside a callback, so without this flag a dialog that never opened
            // would let the test pass.
            seen = true;
            auto *cancel = d->findChild<QPushButton *>("cancel");
            auto *confirm = d->findChild<QPushButton *>(confirmKey);
            QVERIFY(cancel);
            QVERIFY(confirm);
            // Gives the dialog and its buttons their laid-out size before the button is rendered
            // to an image.
            d->adjustSize();
            const QImage face = confirm->grab().toImage();
            // Samples one pixel near the left edge at half height. It counts as red when red is
            // above 150 and both others are below 110: (200, 40, 40) passes, while (200, 120, 40)
            // does not.
            const QColor fill = face.pixelColor(12, face.height() / 2);
            const bool isRed = fill.red() > 150 && fill.green() < 110 && fill.blue() < 110;
            QVERIFY2(isRed == red, qPrintable(fill.name()));
        };
        QTRY_COMPARE(m_screen->closedClients().size(), 2);
        const ArchivedPeriod period = m_screen->archivedPeriods()[0];
        // The first closed entry is c2, which can still be restored or deleted; the second is
        // already purged.
        const ClosedClient closed = m_screen->closedClients()[0];
        if (action == QLatin1String("restorePeriod"))
            awaitTask(m_screen->restorePeriod(period));
        else if (action == QLatin1String("restoreClient"))
            awaitTask(m_screen->restoreClient(closed));
        else
            awaitTask(m_screen->purge(closed));
        QVERIFY(seen);
    }

    void screenshots_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("tab");
        // Two locales, two widths and two themes give eight rows, named like "fa_AF-340-dark". The
        // tab follows the theme: light rows show the archived periods, dark rows the closed
        // clients.
        for (const char *locale : {"en", "fa_AF"})
            for (int width : {340, 900})
                for (bool dark : {false, true})
                    QTest::addRow("%s-%d-%s", locale, width, dark ? "dark" : "light")
                        << QString::fromLatin1(locale) << width << dark << (dark ? 1 : 0);
    }
    void screenshots()
    {
        QFETCH(QString, locale);
        QFETCH(int, width);
        QFETCH(bool, dark);
        QFETCH(int, tab);
        // Applied before show(), so the screen is built under the theme it is captured in.
        AppThemeApplier::apply(dark ? ThemeProvider::darkTheme() : ThemeProvider::lightTheme());
        show(locale, width);
        m_screen->setCurrentTab(tab);
        drain();
        for (QWidget *child : m_screen->findChildren<QWidget *>()) {
            if (!child->isVisible())
                continue;
            // Child positions are relative to their parents, so each is mapped to the window
            // first. QRect::right() is left plus width minus one: in a 340 wide window a child
            // that fills it ends at 339, and up to 341 is accepted. Only the right edge is
            // checked.
            const QRect inWindow(child->mapTo(m_window.get(), QPoint(0, 0)), child->size());
            QVERIFY2(inWindow.right() <= m_window->width() + 1, qPrintable(child->objectName()));
        }
        // An empty return value fails the test; the names follow the pattern
        // "client-archive-en-340-light".
        QVERIFY(!WidgetTestSupport::saveScreenshot(
                     m_window.get(),
                     QStringLiteral("client-archive-%1-%2-%3").arg(locale).arg(width).arg(dark ? "dark" : "light"))
                     .isEmpty());
    }
};

QTEST_MAIN(tst_ClientArchiveScreen)
#include "tst_client_archive_screen.moc"
