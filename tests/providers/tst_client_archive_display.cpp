// The archive's display texts: balance lines, dates in Kabul time, counts, and the fallbacks
// of values missing from an entry.
#include "l10n/app_localizations.h"
#include "providers/client_archive_display.h"
#include "sync/client_archive_service.h"
#include "sync/workspace_sync_exception.h"
#include "utils/json_codec.h"

#include <QTest>

using namespace ClientArchiveDisplay;

namespace {

// The lookup result is dereferenced unchecked, so callers must pass a locale the catalogue knows,
// either a bare language such as "en" or one with a territory such as "fa_AF".
AppLocalizations catalogue(const QString &locale)
{
    return *AppLocalizations::lookup(QLocale(locale));
}

// Balances as the service's answer gives them, in its order.
QVariant answered(const QByteArray &balances)
{
    // A QVariantMap sorts its keys and would lose the order of the JSON text. Going through the
    // decoder with the "balances" key named lets the rows below expect Zloty before Pound, as
    // written and not as sorted.
    return JsonCodec::decode("{\"balances\":" + balances + "}", {QStringLiteral("balances")})
        .toMap()
        .value(QStringLiteral("balances"));
}

// A row's values as the archive list reads them, for the row texts.
ArchivedPeriod period(const QVariantMap &row)
{
    return ArchivedPeriod::fromJson(row);
}

// The value passes through ArchivedPeriod::fromJson, so the tests cover the reading of balances
// together with their formatting.
QList<ClosingBalance> balances(const QVariant &value)
{
    return period({{"closing_balances", value}}).closingBalances;
}

// Balances as the preflight reads them.
QList<ClosingBalance> preflightBalances(const QVariant &value)
{
    return ArchivePreflight::fromJson({{"balances", value}}).balances;
}

} // namespace

// Each case builds its input through the same fromJson readers that turn service answers into
// rows, then compares the finished text. A change in either reading or formatting can therefore
// break a row here.
class tst_ClientArchiveDisplay : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void archiveBalances_data()
    {
        QTest::addColumn<QVariant>("balances");
        QTest::addColumn<QString>("text");
        // Zero amounts are left out of the line, and a ten-millionth counts as zero. With nothing
        // left, the text is "Zero" instead of an empty line.
        QTest::newRow("zero and a ten-millionth")
            << QVariant(QVariantMap{{"Afghani", 0}, {"Dollar", 0.0000001}}) << "Zero";
        // Numbers may arrive as JSON numbers or as text, so "20" reads like 20. A debt keeps its
        // minus sign in front of the digits.
        QTest::newRow("debt and credit")
            << QVariant(QVariantMap{{"Afghani", -1500}, {"Euro", "20"}}) << QString::fromUtf8("-۱,۵۰۰ Afghani • ۲۰ Euro");
        QTest::newRow("unknown key unchanged") << QVariant(QVariantMap{{"ChequeToman", 5}}) << QString::fromUtf8("۵ ChequeToman");
        // The key Toman is shown as "Bank Toman", while ChequeToman in the row above keeps its key
        // as its label.
        QTest::newRow("toman is bank toman") << QVariant(QVariantMap{{"Toman", 7}}) << QString::fromUtf8("۷ Bank Toman");
        QTest::newRow("unreadable counts as zero") << QVariant(QVariantMap{{"Lira", "abc"}}) << "Zero";
        // A comma used for grouping is accepted on input: "1,500" reads as 1500 and is grouped
        // again on output.
        QTest::newRow("grouped text") << QVariant(QVariantMap{{"Dollar", "1,500"}}) << QString::fromUtf8("۱,۵۰۰ Dollar");
        // The ledger's currency order, whatever order the service wrote its map in; a key
        // outside it follows, in the service's order.
        QTest::newRow("currency order, not the service's")
            << answered(R"({"Euro":20,"Dollar":0,"Afghani":-1500})")
            << QString::fromUtf8("-۱,۵۰۰ Afghani • ۲۰ Euro");
        // Rial and Toman share the label "Bank Toman" but stay separate entries: 3 and 1201 are
        // not added up.
        QTest::newRow("bank toman keys before cheque toman")
            << answered(R"({"ChequeToman":250000,"Toman":1201,"Rial":3})")
            << QString::fromUtf8("۳ Bank Toman • ۱,۲۰۱ Bank Toman • ۲۵۰,۰۰۰ ChequeToman");
        // Afghani and Lira belong to the known order and move to the front; Zloty and Pound do
        // not, and follow as the answer listed them.
        QTest::newRow("other keys last, in the service's order")
            << answered(R"({"Zloty":1,"Lira":2,"Pound":4,"Afghani":3})")
            << QString::fromUtf8("۳ Afghani • ۲ Lira • ۱ Zloty • ۴ Pound");
        // The map hands its keys over as Afghani, Dollar, Kaldar, Rial. Rial still comes out
        // first, so the order does not depend on how the container sorts.
        QTest::newRow("sorted map") << QVariant(QVariantMap{{"Afghani", 1}, {"Dollar", 2}, {"Kaldar", 3}, {"Rial", 4}})
                                    << QString::fromUtf8("۴ Bank Toman • ۱ Afghani • ۲ Dollar • ۳ Kaldar");
    }
    void archiveBalances()
    {
        QFETCH(QVariant, balances);
        QFETCH(QString, text);
        // The catalogue is English in every row, yet the expected digits are Persian: this
        // formatter does not take its digits from the language.
        QCOMPARE(formatArchiveBalances(preflightBalances(balances), catalogue("en")), text);
    }

    void rowValues_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QVariant>("stamp");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QVariant>("count");
        QTest::addColumn<QString>("countText");
        // Kabul is UTC+4:30, so 10:15 UTC is shown as 14:45. The count arrives as text and is read
        // as a number.
        QTest::newRow("en") << "en_US" << QVariant("2024-03-20T10:15:00Z") << "2024/03/20 - 14:45"
                            << QVariant("12") << "12";
        // 21:00 UTC plus 4:30 passes midnight, so the date moves on to the 21st at 01:30. The
        // count 12.7 is cut to 12, not rounded to 13, and both texts use Persian digits.
        QTest::newRow("fa") << "fa_AF" << QVariant("2024-03-20T21:00:00Z")
                            << QString::fromUtf8("۲۰۲۴/۰۳/۲۱ - ۰۱:۳۰") << QVariant(12.7)
                            << QString::fromUtf8("۱۲");
        QTest::newRow("missing") << "en_US" << QVariant() << "Not recorded" << QVariant() << "0";
        // A stamp that cannot be parsed reads like a missing one, and an unreadable count becomes
        // zero in the digits of the locale.
        QTest::newRow("unreadable") << "ps_AF" << QVariant("yesterday") << QString::fromUtf8("نه دی ثبت شوی")
                                    << QVariant("x") << QString::fromUtf8("۰");
    }
    void rowValues()
    {
        QFETCH(QString, locale);
        QFETCH(QVariant, stamp);
        QFETCH(QString, date);
        QFETCH(QVariant, count);
        QFETCH(QString, countText);
        const AppLocalizations texts = catalogue(locale);
        QCOMPARE(formatDateTime(period({{"archived_at", stamp}}).archivedAt, texts), date);
        QCOMPARE(formatCount(period({{"transaction_count", count}}).transactionCount, texts), countText);
    }

    void rowBalancesAndFallbacks()
    {
        const AppLocalizations en = catalogue("en_US");
        // Afghani is dropped for being zero, and Rial precedes Dollar. Unlike
        // formatArchiveBalances, formatBalances follows the catalogue's digits, so English gives
        // Western ones.
        QCOMPARE(formatBalances(balances(QVariantMap{{"Dollar", -1234.5}, {"Afghani", 0}, {"Rial", 1000000}}), en),
                 QStringLiteral("1,000,000 Bank Toman • -1,234.5 Dollar"));
        QCOMPARE(formatBalances(balances(QVariantMap{{"Euro", 0.0000002}}), en), QStringLiteral("Zero"));
        // The answer lists Dollar before Rial, and the line must still match the one built from
        // the sorted map.
        QCOMPARE(formatBalances(balances(answered(R"({"Dollar":-1234.5,"Rial":1000000})")), en),
                 QStringLiteral("1,000,000 Bank Toman • -1,234.5 Dollar"));
        QCOMPARE(formatArchiveBalances(preflightBalances(answered(R"({"Dollar":-25,"Rial":1000})")), catalogue("fa_AF")),
                 QString::fromUtf8("۱,۰۰۰ تومان بانکی • -۲۵ دالر"));
        // An absent value gives an empty list of balances, which reads as "Zero" and not as an
        // error.
        QCOMPARE(formatBalances(balances(QVariant()), en), QStringLiteral("Zero"));
        // 2.456 is rounded to two decimals, 2.46, and written with the Persian decimal separator.
        QCOMPARE(formatBalances(balances(QVariantMap{{"Lira", 2.456}}), catalogue("fa_AF")),
                 QString::fromUtf8("۲٫۴۶ لیر"));
        // Names made only of blanks count as missing and get the fallback; real ones are trimmed,
        // as "Desk PC" shows.
        const ArchivedPeriod blanks = period({{"actor_name", "  "}, {"actor_device_name", " "}});
        QCOMPARE(actorName(blanks, en), QStringLiteral("Accountant"));
        QCOMPARE(deviceName(blanks, en), QStringLiteral("Approved device"));
        QCOMPARE(deviceName(period({{"actor_device_name", " Desk PC "}}), en), QStringLiteral("Desk PC"));
        QCOMPARE(formatReason(period({{"archive_reason", " "}}).archiveReason, en),
                 QStringLiteral("No reason recorded"));
        QCOMPARE(formatReason(ClosedClient::fromJson({{"closure_reason", " moved "}}).closureReason, en),
                 QStringLiteral("moved"));
    }

    // A sync failure reads as the catalogue's text with its code, never the exception's name.
    void failureTexts()
    {
        const AppLocalizations en = catalogue("en_US");
        // The diagnostic code joins the three constructor values with hyphens: "PULL", 503 and
        // "UNSPECIFIED".
        const QString sync = failureText(
            std::make_exception_ptr(WorkspaceSyncException("PULL", 503, QString("UNSPECIFIED"))), en);
        QCOMPARE(sync, QStringLiteral("Synchronization failed. Diagnostic code: PULL-503-UNSPECIFIED"));
        QCOMPARE(failureText(std::make_exception_ptr(ClientArchiveException("refused", QString("X"))), en),
                 QStringLiteral("refused"));
        // A thrown int is no exception class at all, so it proves that anything unknown ends in
        // the general message instead of escaping.
        QCOMPARE(failureText(std::make_exception_ptr(42), en), ClientArchiveException::notDoneMessage());
    }
};

QTEST_GUILESS_MAIN(tst_ClientArchiveDisplay)
#include "tst_client_archive_display.moc"
