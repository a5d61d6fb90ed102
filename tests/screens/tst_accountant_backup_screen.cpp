// The backup screen against the real backup holder, a fake Google and a scripted file picker:
// the password dialog's rules, a file backup saved, cancelled and restored, wrong passwords,
// the recovery of nothing, Drive connect, upload with its progress, listing, restore and
// disconnect, the desktop file dialogs, and the look in English and Dari.
#include "l10n/app_localizations.h"
#include "ledger/offline_store.h"
#include "providers/cloud_backup_provider.h"
#include "screens/accountant_backup_screen.h"
#include "screens/desktop_backup_file_picker.h"
#include "security/secure_store.h"
#include "support/fake_google.h"
#include "support/signed_in_store.h"
#include "support/widget_test_support.h"
#include "widgets/app_button.h"
#include "widgets/dialog_presenter.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <deque>

namespace {

// At 21 characters this clears the dialog's minimum of 12, and it has no outer spaces, so trimming
// leaves it as it is.
const QString kPassword = QStringLiteral("correct horse battery");

// Builds a confirmed deposit in the key names the ledger expects. The client id serves as the
// sender's name too, since the tests compare balances and never look at that name.
QVariantMap deposit(const QString &client, double amount, const QString &currency)
{
    return QVariantMap{{"type", "Deposit"},         {"sender_id", client},
                       {"sender_name", client},     {"receiver_type", "Other"},
                       {"sender_amount", amount},   {"sender_currency", currency},
                       {"status", "Confirmed"},     {"money_route", "Safe"}};
}

// Stands in for the file dialogs. A test sets the flags before it starts an action and reads the
// recorded bytes and name afterwards. Flags stay set until the test changes them, so one that runs
// several cases has to switch the last case off first.
struct ScriptedPicker : BackupFilePicker
{
    // Empty means the user chose no file.
    std::optional<QByteArray> toOpen;
    bool failOpen = false;
    bool cancelSave = false;
    bool failSave = false;
    bool diskFull = false;
    // Written on a successful save alone, so after a failed or cancelled save it still holds the
    // bytes of the one before, or nothing.
    QByteArray saved;
    QString suggested;

    // The co_return makes this a coroutine, so the exception is kept in the task and reaches the
    // screen where it awaits the result, not where it makes the call.
    QCoro::Task<std::optional<QByteArray>> pickEncryptedBackup() override
    {
        if (failOpen)
            throw std::runtime_error("unreadable");
        // The bytes are copied, not moved out, so one assignment to toOpen serves several restores
        // in a row.
        co_return std::optional<QByteArray>(toOpen);
    }
    QCoro::Task<std::optional<QString>> saveEncryptedBackup(QByteArray bytes,
                                                            QString name) override
    {
        // The name is noted before any failure is played, so it is known even when the save does
        // not succeed.
        suggested = name;
        // The order of the checks settles which outcome wins when several flags are set: a full
        // disk, then a failed write, then a cancel.
        if (diskFull)
            throw BackupFileDiskFull("no room");
        if (failSave)
            throw std::runtime_error("not writable");
        if (cancelSave)
            co_return std::nullopt;
        saved = bytes;
        co_return QStringLiteral("/backups/") + name;
    }
};

// How long a wait on the screen may take in a full parallel test run.
constexpr int kBusyMachineMs = 30000;

// Finds a descendant by type and object name. A missing one gives null, and the warning names it,
// so a renamed widget can be told from the log.
template <typename T> T *child(QWidget *root, const QString &name)
{
    T *found = root->findChild<T *>(name);
    if (!found)
        qWarning("no child %s", qPrintable(name));
    return found;
}

} // namespace

// Each test gets a fresh signed-in store, a fake Google and a real backup holder from init(), then
// builds the screen with makeScreen(). A test queues its dialog answers first and then waits on
// the screen's action; the answerer installed in init() takes one answer per dialog, in the order
// the dialogs appear. What happened is then read from the picker, the dialog names, the messages
// and the balances. Queued answers must therefore match the screen's order of dialogs, such as
// confirmation before password in a restore.
class TestAccountantBackupScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignedInStore> m_store;
    std::unique_ptr<FakeGoogle> m_google;
    std::unique_ptr<FakeBrowser> m_browser;
    // The service it builds keeps a plain pointer to the browser, and the screen keeps one to this
    // holder, so it must outlive the window and go before the browser.
    std::unique_ptr<CloudBackupProvider> m_holder;
    std::unique_ptr<QWidget> m_window;
    // Owned by m_window, as the picker is owned by the screen it was moved into. Both plain
    // pointers are dead after m_window is reset, until makeScreen() sets them again.
    AccountantBackupScreen *m_screen = nullptr;
    ScriptedPicker *m_picker = nullptr;
    // Answers for the dialogs as they come; each records what it saw.
    std::deque<std::function<std::optional<int>(QDialog *)>> m_answers;
    // Object names of the dialogs in order of appearance. The list grows through the whole test,
    // so a test clears it just before the step whose dialogs it wants to compare.
    QStringList m_dialogs;
    // Text of each message the screen showed, with true when it was shown as an error.
    QList<QPair<QString, bool>> m_messages;

    // Makes the function by which the holder builds its service, wired to the test's own store,
    // Google and browser.
    CloudBackupProvider::ServiceFactory factory()
    {
        // The lambda is a coroutine, and its captured pointer lives in the closure, not in the
        // coroutine's frame. The closure must stay alive until the task ends, because m_store and
        // m_google are read after the first co_await.
        return [this]() -> QCoro::Task<std::unique_ptr<CloudBackupService>> {
            auto storeTask = SecureStore::instance();
            SecureStore *store = co_await std::move(storeTask);
            CloudBackupService::Collaborators c;
            // No sync is started and none is ever reported as running, so a backup or restore here
            // does not depend on the sync engine.
            c.requestSync = []() -> QCoro::Task<void> { co_return; };
            c.syncRunning = [] { return false; };
            // Waits go through the shared clock, the same one for the service as for other code
            // that sleeps on it.
            c.delay = [](int ms) { return Clock::instance().sleep(ms); };
            co_return std::make_unique<CloudBackupService>(
                m_store->database().open(), store,
                std::make_unique<GoogleDriveClient>(nullptr, m_google->config(), m_browser.get()),
                c);
        };
    }

    // Builds a window with the screen in it and returns once the screen reports that it is ready.
    // It may be called again within a test after m_window has been reset; the holder and its state
    // carry over to the new screen.
    void makeScreen(int width = 400, const QString &language = QStringLiteral("en"))
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(width, 900);
        // Language and direction are set on the window before the screen is made, so the screen
        // finds them on its parent from the start. Any language but "en" is laid out from right to
        // left.
        m_window->setLocale(QLocale(language));
        m_window->setLayoutDirection(language == QLatin1String("en") ? Qt::LeftToRight
                                                                     : Qt::RightToLeft);
        auto picker = std::make_unique<ScriptedPicker>();
        // The plain pointer has to be taken before the move, which leaves the unique_ptr empty.
        m_picker = picker.get();
        m_screen = new AccountantBackupScreen(m_holder.get(), std::move(picker), m_window.get());
        // The window has no layout to stretch its child, so the screen is given the window's size
        // by hand.
        m_screen->resize(m_window->size());
        // Connected before the window is shown, so that messages from the loading phase are
        // recorded too.
        connect(m_screen, &AccountantBackupScreen::messageShown, this,
                [this](const QString &text, bool error) { m_messages << qMakePair(text, error); });
        m_window->show();
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->isReady(), kBusyMachineMs);
    }

    // The next password dialog gets text typed and its confirming button pressed.
    void typePassword(const QString &password, std::optional<QString> confirmation = {})
    {
        // Returning nothing leaves the dialog to run by itself. The timer then fires from the
        // dialog's event loop, when its fields are there to be filled, and it dies with the dialog
        // because the dialog is its context object.
        m_answers.push_back([=](QDialog *dialog) -> std::optional<int> {
            QTimer::singleShot(0, dialog, [=] {
                dialog->findChild<QLineEdit *>("recovery-password")->setText(password);
                // Some password dialogs may have no second field, so a missing one is passed over.
                // Where it exists it gets the same password unless the caller gave another.
                if (auto *second = dialog->findChild<QLineEdit *>("recovery-password-confirm"))
                    second->setText(confirmation.value_or(password));
                dialog->findChild<AppButton *>("recovery-password-continue")->click();
            });
            return std::nullopt;
        });
    }
    // Closes the next dialog with the given result code, without anything being typed or pressed
    // in it.
    void answer(int code)
    {
        m_answers.push_back([code](QDialog *) { return std::optional<int>(code); });
    }

    // Balances as the ledger holds them now. The restore test compares these lists to tell whether
    // the data was replaced or left alone.
    QList<ClientBalanceRow> balances() { return SignedInStore::wait(OfflineStore::clientBalances()); }

private Q_SLOTS:
    void initTestCase() { WidgetTestSupport::prepareApplication(); }

    void init()
    {
        m_store = std::make_unique<SignedInStore>();
        m_google = std::make_unique<FakeGoogle>();
        // The fake has to be in place before the browser and the holder are made, since both work
        // against it.
        m_google->install();
        m_browser = std::make_unique<FakeBrowser>(*m_google);
        const QString a = m_store->addClient("Ahmad", "0700000001");
        // One deposit of 100 dollars gives a backup something to hold and the balance lists
        // something to differ in.
        SignedInStore::wait(OfflineStore::createTransaction(deposit(a, 100, "Dollar")));
        m_holder = std::make_unique<CloudBackupProvider>(factory());
        m_answers.clear();
        m_dialogs.clear();
        m_messages.clear();
        setDialogAnswerer([this](QDialog *dialog) -> std::optional<int> {
            m_dialogs << dialog->objectName();
            // A dialog nobody prepared for is rejected, so an unexpected question cannot hang the
            // run, and its name still lands in m_dialogs.
            if (m_answers.empty())
                return QDialog::Rejected;
            // The answer is copied out and removed before it runs, so a dialog opened meanwhile
            // would take the next answer and not this one again.
            auto next = m_answers.front();
            m_answers.pop_front();
            return next(dialog);
        });
    }
    void cleanup()
    {
        // The answerer goes first because it refers to this object, and in the desktop dialog test
        // to local variables that are already gone by now.
        setDialogAnswerer({});
        // The rest is taken down from user to used: the screen before the holder, the holder
        // before the browser its service points to, the browser before the fake Google it was
        // built on, and the store last.
        m_window.reset();
        if (m_holder)
            m_holder->dispose();
        m_holder.reset();
        m_browser.reset();
        m_google.reset();
        m_store.reset();
    }

    void passwordDialogChecksOnlyOnConfirmAndHandsOnTrimmed()
    {
        makeScreen();
        QStringList errors;
        QVariant dismissible;
        // The lambdas capture the locals by reference. That works because the test waits for the
        // export to end before these go out of scope.
        m_answers.push_back([&](QDialog *dialog) -> std::optional<int> {
            dismissible = dialog->property("barrierDismissible");
            QTimer::singleShot(0, dialog, [&, dialog] {
                auto *first = dialog->findChild<QLineEdit *>("recovery-password");
                auto *second = dialog->findChild<QLineEdit *>("recovery-password-confirm");
                auto *go = dialog->findChild<AppButton *>("recovery-password-continue");
                auto firstError = dialog->findChild<QLabel *>("recovery-password-error");
                auto secondError = dialog->findChild<QLabel *>("recovery-password-confirm-error");
                // Nothing is said before the button is pressed.
                first->setText(QStringLiteral("  elevenchars  "));
                second->setText(QStringLiteral("  elevenchars  "));
                errors << (firstError->isVisibleTo(dialog) ? firstError->text() : "-");
                go->click();
                errors << firstError->text();
                // "twelve chars" has exactly twelve characters and passes the length rule. The
                // second field lacks the last space, and the mismatch error shows that the two are
                // compared as typed, before trimming.
                first->setText(QStringLiteral(" twelve chars "));
                second->setText(QStringLiteral(" twelve chars"));
                go->click();
                errors << (firstError->isVisibleTo(dialog) ? firstError->text() : "-")
                       << secondError->text();
                // Now both fields agree to the last space, so this press closes the dialog and the
                // export goes on.
                second->setText(QStringLiteral(" twelve chars "));
                go->click();
            });
            return std::nullopt;
        });
        SignedInStore::wait(m_screen->exportBackupFile());
        QCOMPARE(dismissible, QVariant(false));
        QCOMPARE(errors, (QStringList{"-", "Use at least 12 characters.", "-",
                                      "The passwords do not match."}));
        // The backup was made with the trimmed password: it opens with it.
        QVERIFY(m_picker->saved.startsWith("VBK1"));
        QVERIFY(m_picker->suggested.startsWith("vandrimel_backup_"));
        QVERIFY(m_picker->suggested.endsWith(".vbk"));
        QCOMPARE(m_messages.last(),
                 qMakePair(QStringLiteral("Encrypted backup saved. Keep the recovery password "
                                          "separately."),
                           false));
        // The typed password had a space at each end; the one given here has none, so this shows
        // which of the two encrypted the file.
        QVERIFY(SignedInStore::wait(m_holder->previewDeletedTransactionRecovery(
            m_picker->saved, QStringLiteral("twelve chars"))));
    }

    void fileBackupSaveOutcomesAndRestore()
    {
        makeScreen();
        const QList<ClientBalanceRow> before = balances();

        typePassword(kPassword);
        // The flag is set after the password is queued but before the export starts, which is when
        // it counts.
        m_picker->cancelSave = true;
        SignedInStore::wait(m_screen->exportBackupFile());
        // A cancelled save is shown as an error, although nothing went wrong.
        QCOMPARE(m_messages.last(), qMakePair(QStringLiteral("Backup save was cancelled."), true));

        typePassword(kPassword);
        m_picker->cancelSave = false;
        m_picker->failSave = true;
        SignedInStore::wait(m_screen->exportBackupFile());
        QCOMPARE(m_messages.last().first,
                 QStringLiteral("The backup file could not be saved. Check that the chosen "
                                "folder can be written to and try again."));

        typePassword(kPassword);
        m_picker->failSave = false;
        SignedInStore::wait(m_screen->exportBackupFile());
        // Kept aside because the rest of the test restores this state, with Ahmad's 100 dollars
        // and no later client.
        const QByteArray backup = m_picker->saved;
        QVERIFY(backup.startsWith("VBK1"));

        // Changes after the backup; a refused restore leaves them.
        const QString later = m_store->addClient("Later", "0700000003");
        SignedInStore::wait(OfflineStore::createTransaction(deposit(later, 7, "Euro")));
        const QList<ClientBalanceRow> changed = balances();
        m_picker->toOpen = backup;

        answer(QDialog::Rejected); // "Cancel" on the confirmation: nothing more is asked
        // Cleared after the answer is queued and before the restore, so the comparison sees this
        // restore's dialogs alone. A password dialog after the refusal would show up as a second
        // name.
        m_dialogs.clear();
        SignedInStore::wait(m_screen->restoreFromFile());
        QCOMPARE(m_dialogs, QStringList{"backup-confirm-dialog"});

        answer(QDialog::Accepted);
        typePassword(QStringLiteral("another long password"));
        SignedInStore::wait(m_screen->restoreFromFile());
        QCOMPARE(m_messages.last(),
                 qMakePair(QStringLiteral("The recovery password is incorrect, or this backup "
                                          "cannot be decrypted."),
                           true));
        // A wrong password must be found out before anything is written: the 7 euros entered after
        // the backup are still there.
        QCOMPARE(balances(), changed);

        answer(QDialog::Accepted);
        typePassword(kPassword);
        SignedInStore::wait(m_screen->restoreFromFile());
        QCOMPARE(m_messages.last(),
                 qMakePair(QStringLiteral("Backup restored. The app will reconcile your data "
                                          "when online."),
                           false));
        // The restore replaces the data and does not merge it, so the later client's 7 euros are
        // gone again.
        QCOMPARE(balances(), before);

        // A file that cannot be read, and one that is not a backup.
        m_picker->failOpen = true;
        SignedInStore::wait(m_screen->restoreFromFile());
        QCOMPARE(m_messages.last().first,
                 QStringLiteral("The backup file could not be opened. Choose a valid .vbk file "
                                "and try again."));
        m_picker->failOpen = false;
        m_picker->toOpen = QByteArray("not a backup");
        answer(QDialog::Accepted);
        typePassword(kPassword);
        SignedInStore::wait(m_screen->restoreFromFile());
        QCOMPARE(m_messages.last().first,
                 QStringLiteral("This backup file is damaged or incomplete. Choose another "
                                "backup."));
    }

    // A full disk is named as such, in the screen's language, and nothing is kept as saved.
    void fullDiskBackupSaveSaysSoInDari()
    {
        makeScreen(400, QStringLiteral("fa"));
        typePassword(kPassword);
        m_picker->diskFull = true;
        SignedInStore::wait(m_screen->exportBackupFile());
        QCOMPARE(m_messages.last(),
                 qMakePair(QString::fromUtf8("فایل پشتیبان ذخیره نشد: دیسک پر است. مقداری فضا "
                                             "آزاد کنید یا درایو دیگری را انتخاب کرده و دوباره "
                                             "تلاش کنید."),
                           true));
        // The picker was new for this test and throws before it stores any bytes.
        QVERIFY(m_picker->saved.isEmpty());
    }

    // Nothing was deleted after the backup, so there is nothing to bring back. The password is
    // still needed to look inside the file, but the question whether to go ahead is left out.
    void recoveryOfNothingAsksNoConfirmation()
    {
        makeScreen();
        typePassword(kPassword);
        SignedInStore::wait(m_screen->exportBackupFile());
        m_picker->toOpen = m_picker->saved;
        m_dialogs.clear();
        typePassword(kPassword);
        SignedInStore::wait(m_screen->recoverDeletedTransactionsFromFile());
        QCOMPARE(m_dialogs, QStringList{"recovery-password-dialog"});
        QCOMPARE(m_messages.last(),
                 qMakePair(QStringLiteral("No deleted transactions from this backup can be "
                                          "safely recovered."),
                           false));
        // No file chosen: nothing at all.
        m_picker->toOpen.reset();
        // An empty choice means the user backed out of the file dialog, so neither a password is
        // asked nor a message shown; the count before and after proves it.
        const int shown = m_messages.size();
        m_dialogs.clear();
        SignedInStore::wait(m_screen->recoverDeletedTransactionsFromFile());
        QVERIFY(m_dialogs.isEmpty());
        QCOMPARE(m_messages.size(), shown);
    }

    void driveConnectUploadListRestoreAndDisconnect()
    {
        makeScreen();
        QVERIFY(!m_screen->isConnected());
        QVERIFY(!child<QWidget>(m_screen, "backup-drive-list-section")->isVisibleTo(m_screen));
        QVERIFY(child<QWidget>(m_screen, "backup-connect-drive")->isVisibleTo(m_screen));

        SignedInStore::wait(m_screen->connectGoogleDrive());
        QCOMPARE(m_messages.first(), qMakePair(QStringLiteral("Google Drive connected."), false));
        QVERIFY(m_screen->isConnected());
        // The list's new rows are shown on the event loop's next turn, which a busy machine may
        // not have taken yet when the connect task ends.
        const auto emptyListShown = [this] {
            auto *empty = m_screen->findChild<QWidget *>(QStringLiteral("backup-list-empty"));
            return empty && empty->isVisibleTo(m_screen);
        };
        QTRY_VERIFY_WITH_TIMEOUT(emptyListShown(), kBusyMachineMs);
        QCOMPARE(child<QLabel>(m_screen, "backup-drive-status")->text(),
                 QStringLiteral("Connected as \u2066Google account\u2069"));

        // What the screen shows while the upload runs.
        bool seenUpload = false;
        // Starts as true so that the check below passes only if the watcher really saw the buttons
        // disabled.
        bool buttonsEnabled = true;
        QString progressText;
        QString percent;
        QString shot;
        // The progress state is short-lived, so it is looked at from inside the holder's change
        // signal and not after the upload has ended.
        auto watch = connect(m_holder.get(), &CloudBackupProvider::changed, this, [&] {
            const auto &p = m_holder->operationProgress();
            if (seenUpload || p.message != QStringLiteral("Uploading encrypted backup"))
                return;
            // Set before events are processed. Those events may bring another change signal into
            // this same lambda, and the flag makes that second call return at once.
            seenUpload = true;
            QCoreApplication::processEvents(); // the screen's own slot has run by now
            // Joined with "or", so one button left enabled is enough to fail the test.
            buttonsEnabled = child<QWidget>(m_screen, "backup-export-file")->isEnabled() ||
                             child<QWidget>(m_screen, "backup-disconnect-drive")->isEnabled();
            progressText = child<QLabel>(m_screen, "backup-progress-text")->text();
            percent = child<QLabel>(m_screen, "backup-progress-percent")->text();
            shot = WidgetTestSupport::saveScreenshot(m_window.get(), "backup-upload-progress");
        });
        typePassword(kPassword);
        SignedInStore::wait(m_screen->createGoogleBackup());
        // The watcher writes to local variables by reference, so it is cut off as soon as the
        // upload is over.
        disconnect(watch);
        QVERIFY(seenUpload);
        QVERIFY(!buttonsEnabled);
        QCOMPARE(progressText, QStringLiteral("Uploading encrypted backup"));
        QCOMPARE(percent, QStringLiteral("60%"));
        QVERIFY(!shot.isEmpty());
        QVERIFY(!child<QWidget>(m_screen, "backup-progress-card")->isVisibleTo(m_screen));
        QVERIFY(child<QWidget>(m_screen, "backup-export-file")->isEnabled());
        QCOMPARE(m_messages.last().first,
                 QStringLiteral("Encrypted backup uploaded to Google Drive."));

        QCOMPARE(m_screen->backups().size(), 1);
        const QList<QWidget *> entries =
            m_screen->findChildren<QWidget *>(QStringLiteral("backup-entry"));
        QCOMPARE(entries.size(), 1);
        const CloudBackupMetadata listed = m_screen->backups().first();
        QCOMPARE(entries.first()->findChild<QLabel *>("backup-entry-title")->text(),
                 listed.filename);
        QVERIFY(entries.first()
                    ->findChild<QLabel *>("backup-entry-subtitle")
                    ->text()
                    .contains(QStringLiteral(" • ")));

        // Another screen on the same holder lists at once.
        m_window.reset();
        makeScreen(400, QStringLiteral("fa"));
        QCOMPARE(m_screen->backups().size(), 1);

        // A tap on the entry runs the restore sequence.
        const QString client = m_store->addClient("Later", "0700000003");
        Q_UNUSED(client);
        answer(QDialog::Accepted);
        typePassword(kPassword);
        // A click hands back no task to wait for, unlike the direct calls above, so the outcome
        // has to be polled for.
        QTest::mouseClick(m_screen->findChild<QWidget *>("backup-entry"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_dialogs.size(), 2, kBusyMachineMs);
        QTRY_VERIFY_WITH_TIMEOUT(!m_holder->isBusy(), kBusyMachineMs);
        QTRY_VERIFY_WITH_TIMEOUT(!m_messages.isEmpty(), kBusyMachineMs);
        QCOMPARE(m_messages.last().second, false);

        // Disconnecting has to empty the list as well as hide its section, and bring the connect
        // button back.
        SignedInStore::wait(m_screen->disconnectGoogleDrive());
        QVERIFY(!m_screen->isConnected());
        QVERIFY(m_screen->backups().isEmpty());
        QVERIFY(!child<QWidget>(m_screen, "backup-drive-list-section")->isVisibleTo(m_screen));
        QVERIFY(child<QWidget>(m_screen, "backup-connect-drive")->isVisibleTo(m_screen));
    }

    void installationBoundBackupSaysSoBeforeRestore()
    {
        makeScreen();
        SignedInStore::wait(m_screen->connectGoogleDrive());
        // Calls the service directly, since the screen's own path asks for a password first. The
        // screen knows nothing of this backup until the refresh on the next line.
        SignedInStore::wait(m_holder->service()->createBackup()); // no recovery password
        SignedInStore::wait(m_screen->refreshBackups());
        QCOMPARE(m_screen->backups().size(), 1);
        QString shown;
        // The text is read while the answerer holds the dialog, before it is rejected. The refusal
        // keeps the test from restoring anything.
        m_answers.push_back([&](QDialog *dialog) -> std::optional<int> {
            shown = dialog->findChild<QLabel *>("backup-confirm-text")->text();
            return QDialog::Rejected;
        });
        SignedInStore::wait(m_screen->restoreCloudBackup(m_screen->backups().first()));
        // The usual warning comes first and the notice for such a backup is added at its end, so
        // both ends of the text are checked.
        QVERIFY(shown.startsWith(QStringLiteral("Your current offline data")));
        QVERIFY(shown.endsWith(AccountantBackupScreen::installationBoundNotice(
            *AppLocalizations::lookup(QStringLiteral("en")))));
    }

    // Tests the real desktop picker by itself, with no backup screen. The save and the open share
    // one path, so reading back the same bytes proves both.
    void desktopDialogsWriteAndReadTheFile()
    {
        QTemporaryDir dir;
        QWidget window;
        window.resize(600, 500);
        DesktopBackupFilePicker picker(&window);
        QString chosen = dir.filePath(QStringLiteral("mine.vbk"));
        QStringList names;
        // Replaces the answerer from init(). It selects a path in the file dialog and accepts, so
        // the picker reads its result from the dialog as it would after a user's choice; an empty
        // path stands for Cancel.
        setDialogAnswerer([&](QDialog *dialog) -> std::optional<int> {
            names << dialog->objectName();
            auto *files = qobject_cast<QFileDialog *>(dialog);
            if (chosen.isEmpty())
                return QDialog::Rejected;
            files->selectFile(chosen);
            return QDialog::Accepted;
        });
        QCOMPARE(SignedInStore::wait(picker.saveEncryptedBackup("VBK1 bytes", "x.vbk")),
                 std::optional<QString>(chosen));
        QCOMPARE(SignedInStore::wait(picker.pickEncryptedBackup()),
                 std::optional<QByteArray>("VBK1 bytes"));
        // Checked before the later calls, which would add more names to the list.
        QCOMPARE(names, (QStringList{"backup-save-dialog", "backup-open-dialog"}));
        chosen.clear();
        QCOMPARE(SignedInStore::wait(picker.pickEncryptedBackup()), std::nullopt);
        // A folder that does not exist cannot take the file.
        chosen = dir.filePath(QStringLiteral("missing/inner.vbk"));
        // The folder "missing" was never created in the temporary directory, so the write fails
        // and the picker must throw instead of returning a path.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 SignedInStore::wait(picker.saveEncryptedBackup("x", "x.vbk")));
    }

    // Each language is shown narrow in the light theme and wide in the dark one: four rows, not
    // all eight combinations.
    void screenshots_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::newRow("en-narrow-light") << "en" << 320 << false;
        QTest::newRow("fa-narrow-light") << "fa" << 320 << false;
        QTest::newRow("fa-wide-dark") << "fa" << 900 << true;
        QTest::newRow("en-wide-dark") << "en" << 900 << true;
    }
    void screenshots()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        QFETCH(bool, dark);
        // The theme belongs to the whole application, so it is set before the screen is built and
        // put back to light at the end.
        AppThemeApplier::apply(dark ? ThemeProvider::darkTheme() : ThemeProvider::lightTheme());
        makeScreen(width, language);
        // Connecting and uploading one backup first fills the Drive section, so the picture and
        // the width check cover the list entry too.
        SignedInStore::wait(m_screen->connectGoogleDrive());
        typePassword(kPassword);
        SignedInStore::wait(m_screen->createGoogleBackup());
        // Gives the event loop a moment to show the new row and settle the layout before sizes are
        // measured.
        QTest::qWait(50);
        // Nothing wider than the window.
        for (QWidget *w : m_screen->findChildren<QWidget *>()) {
            // Hidden buttons are skipped, as their size may never have been laid out. The object
            // name in the failure text tells which button is too wide.
            if (w->isVisibleTo(m_screen) && qobject_cast<AppButton *>(w))
                QVERIFY2(w->width() <= width, qPrintable(w->objectName()));
        }
        // The name is made from the row, for example "backup-fa-900-dark", so the four pictures do
        // not overwrite each other. An empty return fails the test.
        QVERIFY(!WidgetTestSupport::saveScreenshot(
                     m_window.get(), QStringLiteral("backup-%1-%2-%3")
                                         .arg(language)
                                         .arg(width)
                                         .arg(dark ? "dark" : "light"))
                     .isEmpty());
        AppThemeApplier::apply(ThemeProvider::lightTheme());
    }
};

// The test class is declared in a .cpp file with Q_OBJECT, so its generated moc code has to be
// included here, after the class.
QTEST_MAIN(TestAccountantBackupScreen)
#include "tst_accountant_backup_screen.moc"
