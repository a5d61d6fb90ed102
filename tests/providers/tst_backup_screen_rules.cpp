// What the backup screen shows without a window: sizes, times, progress texts, failure texts
// and the recovery-password rules, in English and Dari.
#include "l10n/app_localizations.h"
#include "providers/backup_screen_rules.h"

#include <QtTest>

// Qt Test calls a slot ending in _data first and then runs the slot of the same name once per row.
// The names and types in QFETCH must match the addColumn calls, or the row fails at run time.
class TestBackupScreenRules : public QObject
{
    Q_OBJECT

    static AppLocalizations en() { return *AppLocalizations::lookup(QStringLiteral("en")); }

private Q_SLOTS:
    // The rows sit on both sides of each unit step: 1023 bytes still print as whole bytes, 1024 is
    // the first value in KB and 1048576 the first in MB. KB and MB carry one decimal, bytes none.
    void sizes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("zero") << qint64(0) << "0 B";
        QTest::newRow("1023") << qint64(1023) << "1023 B";
        QTest::newRow("1024") << qint64(1024) << "1.0 KB";
        QTest::newRow("1536") << qint64(1536) << "1.5 KB";
        // 1048575 / 1024 is 1023.999, which one decimal rounds up to 1024.0. The unit is chosen
        // from the raw byte count before rounding, so the text stays in KB.
        QTest::newRow("just under a MB") << qint64(1048575) << "1024.0 KB";
        QTest::newRow("1048576") << qint64(1048576) << "1.0 MB";
    }
    void sizes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, shown);
        QCOMPARE(BackupScreenRules::formatBytes(bytes), shown);
    }

    void subtitleIsLocalTimeWithMillisecondsAndSize()
    {
        // The time is built in the machine's own zone and handed over as UTC, so the expected text
        // holds wherever the test runs. The milliseconds show that they reach the subtitle, and
        // 2048 / 1024 gives 2.0 KB.
        const QDateTime local(QDate(2025, 3, 1), QTime(14, 5, 9, 123));
        QCOMPARE(BackupScreenRules::backupSubtitle(local.toUTC(), 2048),
                 QStringLiteral("2025-03-01 14:05:09.123 • 2.0 KB"));
    }

    void operationTexts_data()
    {
        QTest::addColumn<QString>("language");
        // An optional column keeps "no message" apart from a message with text; the "none" row
        // needs that difference.
        QTest::addColumn<std::optional<QString>>("message");
        QTest::addColumn<QString>("shown");
        using M = std::optional<QString>;
        QTest::newRow("upload") << "en" << M("Uploading encrypted backup")
                                << "Uploading encrypted backup";
        QTest::newRow("finalize") << "en" << M("Finalizing backup") << "Finalizing backup";
        // A message outside the recognised set falls back to the general text, so step names and
        // retry counters do not reach the user.
        QTest::newRow("recovery step") << "en" << M("Restoring deleted transactions")
                                       << "Working on your backup";
        QTest::newRow("retry") << "en" << M("Retrying upload (attempt 2)")
                               << "Working on your backup";
        QTest::newRow("none") << "en" << M() << "Working on your backup";
        // Only the first letter differs from a real step name, which is enough to miss the match
        // and get the general text.
        QTest::newRow("case matters") << "en" << M("encrypting backup")
                                      << "Working on your backup";
        // The expected Dari text comes from the catalogue itself, so the row checks which entry is
        // chosen and not its wording.
        const AppLocalizations fa = *AppLocalizations::lookup(QStringLiteral("fa"));
        QTest::newRow("dari") << "fa" << M("Decrypting backup") << fa.operationDecrypting();
    }
    void operationTexts()
    {
        QFETCH(QString, language);
        QFETCH(std::optional<QString>, message);
        QFETCH(QString, shown);
        QCOMPARE(BackupScreenRules::operationText(message, *AppLocalizations::lookup(language)),
                 shown);
        // Without this, an empty catalogue entry would equal an empty result and the Dari row
        // would pass with nothing shown.
        QVERIFY(!shown.isEmpty());
    }

    // A missing code and operationFailed share one text; the other codes listed here each have
    // their own.
    void failureTexts_data()
    {
        QTest::addColumn<std::optional<CloudBackupFailureCode>>("code");
        QTest::addColumn<QString>("shown");
        using C = CloudBackupFailureCode;
        using O = std::optional<C>;
        QTest::newRow("none") << O() << "The backup operation did not complete. Please try again.";
        QTest::newRow("failed") << O(C::operationFailed)
                                << "The backup operation did not complete. Please try again.";
        QTest::newRow("password") << O(C::invalidRecoveryPassword)
                                  << "The recovery password is incorrect, or this backup cannot "
                                     "be decrypted.";
        QTest::newRow("other account") << O(C::differentAccount)
                                       << "This backup belongs to another accountant and cannot "
                                          "be restored here.";
        QTest::newRow("offline") << O(C::noConnection)
                                 << "No internet connection. Connect to the internet and try "
                                    "again.";
        QTest::newRow("not ready") << O(C::notInitialized)
                                   << "Backup is not ready yet. Close this page, open it again "
                                      "and retry.";
        QTest::newRow("corrupt") << O(C::corruptBackup)
                                 << "This backup file is damaged or incomplete. Choose another "
                                    "backup.";
    }
    void failureTexts()
    {
        QFETCH(std::optional<CloudBackupFailureCode>, code);
        QFETCH(QString, shown);
        QCOMPARE(BackupScreenRules::failureText(code, en()), shown);
    }

    void connectedAsKeepsTheAccountInOneRun()
    {
        // U+2066 and U+2069 isolate the account text, so its direction cannot reorder the sentence
        // around it in a right-to-left layout.
        QCOMPARE(BackupScreenRules::connectedAsText(en()),
                 QStringLiteral("Connected as \u2066Google account\u2069"));
    }

    void passwordRules_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("passwordError");
        QTest::addColumn<QString>("confirmationError");
        const QString tooShort = QStringLiteral("Use at least 12 characters.");
        const QString mismatch = QStringLiteral("The passwords do not match.");
        // "elevenchars" has 11 characters and 15 with its blanks. The error shows that outer
        // blanks do not count towards the 12.
        QTest::newRow("eleven plus blanks") << "  elevenchars  " << "  elevenchars  " << tooShort
                                            << "";
        // The inner blank counts: 6 + 1 + 5 makes exactly 12 once the outer blanks are gone.
        QTest::newRow("twelve inside blanks") << " twelve chars " << " twelve chars " << ""
                                              << "";
        // The length check ignores outer blanks, but the comparison does not: one trailing blank
        // makes the two entries differ.
        QTest::newRow("trailing blank differs") << "twelve chars" << "twelve chars " << ""
                                                << mismatch;
        // The two checks are independent, so a password that is too short does not hide the
        // mismatch.
        QTest::newRow("both wrong") << "short" << "other" << tooShort << mismatch;
    }
    void passwordRules()
    {
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(QString, passwordError);
        QFETCH(QString, confirmationError);
        // No error comes back as an empty optional; value_or turns it into the empty string that
        // the rows use for "passes".
        QCOMPARE(BackupScreenRules::recoveryPasswordError(password, en()).value_or(QString()),
                 passwordError);
        QCOMPARE(BackupScreenRules::confirmationError(password, confirmation, en())
                     .value_or(QString()),
                 confirmationError);
    }
};

// The guiless main creates a QCoreApplication only, so no display is needed. The moc include below
// it is required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestBackupScreenRules)
#include "tst_backup_screen_rules.moc"
