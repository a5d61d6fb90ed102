/*
 * Checks which text a page shows for a failure reason. A connection failure becomes the one
 * "server unreachable" text, a reason worded for people passes unchanged, and anything else falls
 * back to the text the calling page supplies.
 */
#include "admin/models/console_failure_text.h"

#include <QTest>

using namespace admin;

// What a console page says for a failure: people's words pass, the transport's and the
// service's raw English never reach the page.
class tst_ConsoleFailureText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void failureTexts_data()
    {
        const QString fallback = QStringLiteral("خطا در حذف IP");
        const QString unreachable = serverUnreachableText();
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("none");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no reason") << QString() << true << fallback;
        QTest::newRow("blank reason") << QStringLiteral("  ") << false << fallback;
        QTest::newRow("refused connection")
            << QStringLiteral("Network Error: Connection refused") << false << unreachable;
        // The prefix may be Persian while the cause behind it is raw English; the whole must still
        // be replaced.
        QTest::newRow("silent line, Persian prefix")
            << QStringLiteral("خطای شبکه: no connection within 30000 ms") << false << unreachable;
        QTest::newRow("mark-read prefix")
            << QStringLiteral("خطا در برقراری ارتباط با سرور: Host not found") << false << unreachable;
        // Shares its prefix with the refused connection, but the server did answer, so the page's
        // fallback is shown and not "unreachable".
        QTest::newRow("unreadable answer")
            << QStringLiteral("Network Error: FormatException: the answer is not JSON") << false << fallback;
        QTest::newRow("service status word") << QStringLiteral("Unauthorized") << false << fallback;
        QTest::newRow("service refusal for people")
            << QStringLiteral("این IP قبلاً ثبت شده است") << false << QStringLiteral("این IP قبلاً ثبت شده است");
    }
    void failureTexts()
    {
        QFETCH(QString, reason);
        QFETCH(bool, none);
        QFETCH(QString, shown);
        // Rebuilds the optional from two columns, so that an absent reason and a blank one are
        // separate cases.
        const std::optional<QString> given = none ? std::nullopt : std::optional<QString>(reason);
        QCOMPARE(consoleFailureText(given, QStringLiteral("خطا در حذف IP")), shown);
    }

    void unreachableIsTheCataloguesPersianText()
    {
        // The rows above take their expected text from this same function, so only this literal
        // would notice a changed wording.
        QCOMPARE(serverUnreachableText(), QStringLiteral("ارتباط با سرور برقرار نشد."));
    }
};

QTEST_MAIN(tst_ConsoleFailureText)
#include "tst_console_failure_text.moc"
