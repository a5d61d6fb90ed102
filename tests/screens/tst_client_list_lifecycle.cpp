// The client list's service flows against scripted service calls: archive or close after the
// preflight (the sheet, the disabled confirm, the revision and the sync failure text) and the
// password reset (random, custom trimmed, mismatch refused, an answer without a password).
#include "screens/client_list_screen.h"
#include "support/client_screen_fixture.h"
#include "support/task_watch.h"
#include "support/widget_test_support.h"
#include "sync/client_archive_service.h"
#include "sync/workspace_sync_exception.h"
#include "widgets/app_button.h"
#include "widgets/app_message.h"
#include "widgets/dialog_presenter.h"

#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>

// Drives the client list's archive-or-close and password-reset flows with the service calls
// replaced by scripted coroutines. init() builds a fixture with one client, resets the scripts and
// calls showScreen(), which installs the fakes. They read the members through this when called, so
// a test can change an answer between two runs of a flow. One answerer stands in for the user in
// dialogs: it logs the object name, runs m_onDialog, then takes the result from m_answers. The
// tests compare the logged dialogs, the recorded calls and the text bar() finds.
class tst_ClientListLifecycle : public QObject
{
    Q_OBJECT
    std::unique_ptr<ClientScreenFixture> m_f;
    // Holds a pointer to the fixture's permissions, so it is declared after m_f and goes first.
    std::unique_ptr<ClientListScreen> m_screen;
    // Dialog result by object name. A name without an entry counts as Rejected, so an unscripted
    // dialog is cancelled.
    QMap<QString, int> m_answers;
    QStringList m_seen;
    // Runs before the result is looked up, so a hook may fill in fields and even set m_answers for
    // the dialog it was given.
    std::function<void(QDialog *)> m_onDialog;
    QVariantMap m_preflight;
    bool m_syncFails = false;
    QList<QVariantMap> m_mutations;
    QList<QVariantMap> m_resets;
    QVariantMap m_resetAnswer;

    void showScreen()
    {
        m_screen = std::make_unique<ClientListScreen>(&m_f->permissions());
        m_screen->resize(400, 720);
        m_screen->show();
        // The flows need a loaded list: archiveOrClose() takes clients().first() straight away.
        SignedInStore::wait(m_screen->loadClients());
        ClientArchiveService::Collaborators c;
        c.syncNow = [this](bool) -> QCoro::Task<void> {
            if (m_syncFails)
                throw WorkspaceSyncException("PUSH", 503, QString("UNAVAILABLE"));
            // The co_return makes the lambda a coroutine, so the exception above is kept in the
            // task and reaches whoever awaits it instead of leaving the call itself.
            co_return;
        };
        c.assertSettled = [](QString) -> QCoro::Task<void> { co_return; };
        c.requestSyncPass = [] {};
        c.preflight = [this](QString) -> QCoro::Task<QVariantMap> {
            co_return QVariantMap{{"success", true}, {"data", m_preflight}};
        };
        // The unnamed parameters are not recorded, so no test here checks them.
        c.mutate = [this](QString id, QString action, QString, qlonglong revision, QString,
                          QString reason) -> QCoro::Task<QVariantMap> {
            m_mutations << QVariantMap{{"id", id}, {"action", action}, {"revision", revision}, {"reason", reason}};
            co_return QVariantMap{{"success", true}, {"data", QVariantMap{{"ok", true}}}};
        };
        m_screen->setLifecycleService(ClientArchiveService(c));
        m_screen->setPasswordReset([this](QString id, std::optional<QString> password,
                                          bool random) -> QCoro::Task<Reply<QString>> {
            // A missing password is stored as an invalid QVariant, which keeps "none given" apart
            // from an empty string.
            m_resets << QVariantMap{{"id", id}, {"password", password ? QVariant(*password) : QVariant()},
                                    {"random", random}};
            // The raw answer goes through the screen's own reader, so a test scripts the reply map
            // and the real parsing decides between success and failure.
            co_return ClientListState::readPasswordReset(m_resetAnswer);
        });
    }
    // Returns the first visible message, looking inside the screen before the other top-level
    // windows, or an empty string when no bar is visible.
    QString bar()
    {
        for (auto *b : m_screen->findChildren<AppMessageBar *>())
            if (b->isVisible())
                return b->text();
        for (QWidget *w : QApplication::topLevelWidgets())
            for (auto *b : w->findChildren<AppMessageBar *>())
                if (b->isVisible())
                    return b->text();
        return {};
    }

private Q_SLOTS:
    void initTestCase()
    {
        WidgetTestSupport::prepareApplication();
        setDialogAnswerer([this](QDialog *d) -> std::optional<int> {
            m_seen << d->objectName();
            if (m_onDialog)
                m_onDialog(d);
            return m_answers.value(d->objectName(), QDialog::Rejected);
        });
    }
    // The answerer captures this, so it is removed before the test object goes away.
    void cleanupTestCase() { setDialogAnswerer({}); }
    void init()
    {
        m_f = std::make_unique<ClientScreenFixture>();
        m_f->store().addClient("Ahmad", "0700112233");
        m_answers.clear();
        m_seen.clear();
        // Hooks capture locals of the test that set them; one kept into the next test would write
        // to variables that no longer exist.
        m_onDialog = nullptr;
        // Holds no revision on purpose: the archive test expects the client's own to be sent in
        // its place.
        m_preflight = {{"can_archive", false}, {"confirmed_transactions", "3"}, {"balances", QVariantMap{{"Afghani", -1500}}}};
        m_syncFails = false;
        m_mutations.clear();
        m_resets.clear();
        m_resetAnswer = {{"success", true}, {"data", QVariantMap{{"new_password", "Xy12ab"}}}};
        showScreen();
    }
    void cleanup()
    {
        // The screen goes before the fixture whose permissions it points to.
        m_screen.reset();
        m_f.reset();
    }

    void menuOffersBothFlows()
    {
        QMenu *menu = m_screen->showCardMenu(0, QPoint(10, 10));
        QStringList names;
        for (QAction *a : menu->actions())
            names << a->objectName();
        QCOMPARE(names, QStringList({"edit", "archive_or_close", "reset_password"}));
        menu->close();
    }

    // Dismissing the sheet asks nothing; "can_archive" false leaves only cancel; a yes sends the
    // client's own revision when the preflight has none, and the reason as typed.
    void archiveOrClose()
    {
        const Client client = m_screen->clients().first();
        // The sheet's rows once touched its edges: they keep an inner margin on both sides.
        int inset = -1;
        m_onDialog = [&inset](QDialog *d) {
            if (d->objectName() != "archiveOrCloseSheet")
                return;
            // Gives the sheet a fixed width and forces its layout, so the entry has its final
            // geometry when it is measured.
            d->resize(400, d->sizeHint().height());
            d->layout()->activate();
            auto *entry = d->findChild<QWidget *>("archiveCurrentTransactions");
            // QRect::right() is left + width - 1, hence the extra 1. In a 400 wide sheet an entry
            // at 16 with width 368 has right 383, and 400 - 1 - 383 gives 16 on that side too.
            inset = qMin(entry->geometry().left(), d->width() - 1 - entry->geometry().right());
        };
        SignedInStore::wait(m_screen->archiveOrCloseClient(client));
        QCOMPARE(m_seen, QStringList{"archiveOrCloseSheet"});
        QVERIFY2(inset >= 16, qPrintable(QString::number(inset)));
        m_onDialog = nullptr;

        m_answers["archiveOrCloseSheet"] = 10; // archive
        m_answers["archiveOrCloseConfirm"] = QDialog::Accepted;
        bool yesEnabled = true;
        QStringList lines;
        m_onDialog = [&](QDialog *d) {
            if (d->objectName() != QLatin1String("archiveOrCloseConfirm"))
                return;
            yesEnabled = d->findChild<AppButton *>("archiveConfirmYes")->isEnabled();
            lines.clear();
            for (auto *l : d->findChildren<QLabel *>("archiveConfirmLine"))
                lines << l->text();
            // Blank but not empty, so trimming the reason on its way to mutate would show in the
            // comparison below.
            d->findChild<QPlainTextEdit *>("archiveReason")->setPlainText("  ");
        };
        SignedInStore::wait(m_screen->archiveOrCloseClient(client));
        QVERIFY(!yesEnabled);
        // The -1500 of the preflight is expected with Persian digits and a grouping comma, with
        // the minus sign in front.
        QVERIFY(lines.contains(QString::fromUtf8("Final balance: -۱,۵۰۰ Afghani")));
        QVERIFY(lines.contains("Confirmed transactions: 3"));

        // Only the boolean true allows it: the text "true" and the number 1 do not.
        for (const QVariant &loose : {QVariant("true"), QVariant(1)}) {
            m_preflight.insert("can_archive", loose);
            // Reset before each run, so a false can only come from the hook of this run.
            yesEnabled = true;
            SignedInStore::wait(m_screen->archiveOrCloseClient(client));
            QVERIFY2(!yesEnabled, qPrintable(loose.toString()));
            // The script accepts the confirm even though its yes button is disabled, so zero calls
            // means the flow checks the permission itself and does not rely on the button.
            QCOMPARE(m_mutations.size(), 0);
        }

        m_preflight.insert("can_archive", true);
        SignedInStore::wait(m_screen->archiveOrCloseClient(client));
        QVERIFY(yesEnabled);
        QCOMPARE(m_mutations.size(), 1);
        QCOMPARE(m_mutations[0]["action"].toString(), QStringLiteral("archive-period"));
        QCOMPARE(m_mutations[0]["revision"].toLongLong(), client.lifecycleRev);
        QCOMPARE(m_mutations[0]["reason"].toString(), QStringLiteral("  "));
        QTRY_COMPARE(bar(), QStringLiteral("The current history was archived."));

        // Offline: the sync before the preflight fails; its code shows, no dialog opens.
        m_syncFails = true;
        // The earlier runs logged the confirm dialog, which would spoil the count below.
        m_seen.clear();
        m_answers["archiveOrCloseSheet"] = 11; // close
        SignedInStore::wait(m_screen->archiveOrCloseClient(client));
        QCOMPARE(m_seen.filter("archiveOrCloseConfirm").size(), 0);
        // The code joins the three arguments of the scripted exception: "PUSH", 503 and
        // "UNAVAILABLE".
        QCOMPARE(bar(), QStringLiteral("Synchronization failed. Diagnostic code: PUSH-503-UNAVAILABLE"));
        QCOMPARE(m_mutations.size(), 1);
    }

    void passwordReset()
    {
        // Random.
        m_answers["passwordResetOptions"] = 20;
        QString shown;
        m_onDialog = [&](QDialog *d) {
            if (auto *box = d->findChild<QLabel *>("newClientPassword"))
                shown = box->text();
        };
        SignedInStore::wait(m_screen->resetPassword("c1", "Ahmad"));
        QCOMPARE(m_resets.size(), 1);
        QCOMPARE(m_resets[0], (QVariantMap{{"id", "c1"}, {"password", QVariant()}, {"random", true}}));
        QCOMPARE(shown, QStringLiteral("Xy12ab"));

        // Custom: trimmed before sending; a mismatch keeps the dialog and sends nothing.
        m_answers["passwordResetOptions"] = 21;
        // The hook reads both by reference, so the mismatch run below only changes the texts and
        // keeps the hook.
        QString first = "  abcdef  ", second = "  abcdef  ";
        QString mismatch;
        m_onDialog = [&](QDialog *d) {
            if (d->objectName() != QLatin1String("customPassword"))
                return;
            d->findChild<QLineEdit *>("newPassword")->setText(first);
            d->findChild<QLineEdit *>("confirmNewPassword")->setText(second);
            auto *save = d->findChild<AppButton *>("savePassword");
            // Clicks the real button, so the dialog's own check of the two fields runs.
            QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
            mismatch.clear();
            for (auto *l : d->findChildren<QLabel *>())
                if (l->text() == QLatin1String("The passwords do not match."))
                    mismatch = l->text();
            // Passes on what the click did: an accepted dialog yields Accepted, while a refused
            // one keeps the default result 0, which is Rejected.
            m_answers["customPassword"] = d->result();
        };
        SignedInStore::wait(m_screen->resetPassword("c1", "Ahmad"));
        QCOMPARE(m_resets.size(), 2);
        QCOMPARE(m_resets[1]["password"].toString(), QStringLiteral("abcdef"));
        QCOMPARE(m_resets[1]["random"].toBool(), false);

        // These are equal once trimmed, yet a mismatch is expected: the fields are compared as
        // typed, and trimming matters only for what is sent.
        first = "abcdef ";
        second = "abcdef";
        SignedInStore::wait(m_screen->resetPassword("c1", "Ahmad"));
        QCOMPARE(mismatch, QStringLiteral("The passwords do not match."));
        QCOMPARE(m_resets.size(), 2);

        // A success without any password to hand over is a failure.
        m_answers["passwordResetOptions"] = 20;
        m_resetAnswer = {{"success", true}};
        m_seen.clear();
        SignedInStore::wait(m_screen->resetPassword("c1", "Ahmad"));
        QCOMPARE(bar(), QStringLiteral("Could not reset the client password."));
        QCOMPARE(m_seen.filter("passwordResetSuccess").size(), 0);
        // A failure that brings its own message shows that text instead of the general one.
        m_resetAnswer = {{"success", false}, {"message", "busy"}};
        SignedInStore::wait(m_screen->resetPassword("c1", "Ahmad"));
        QCOMPARE(bar(), QStringLiteral("busy"));
    }
};

QTEST_MAIN(tst_ClientListLifecycle)
#include "tst_client_list_lifecycle.moc"
