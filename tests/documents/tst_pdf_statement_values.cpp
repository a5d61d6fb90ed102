/*
 * Checks the values printed in a statement PDF: totals over the rows, then amounts, currency
 * names, type words, dates and cleaned texts. Totals, type words and today's date come from static
 * functions, while the rest goes through a PdfStatementValues built on a PdfLocaleText, so the
 * same input is tried in several languages. The type rule is tested both alone and through the
 * totals, because table and totals must agree on what a deposit is.
 */
#include "documents/pdf/pdf_statement_values.h"

#include "utils/afghan_calendar.h"

#include <QTest>

#include <limits>

namespace {
// Sets just the five fields the totals tests need; the others keep the defaults of
// StatementPdfLine.
StatementPdfLine row(bool confirmed, const QString &type, double amount, const QString &currency,
                     double commission = 0)
{
    StatementPdfLine line;
    line.confirmed = confirmed;
    line.type = type;
    line.amount = amount;
    line.currency = currency;
    line.commission = commission;
    return line;
}
const bool kDone = true;
const bool kPending = false;
} // namespace

class tst_PdfStatementValues : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void summaryTotals()
    {
        // Each row aims at one rule, and the amounts differ so that a wrong total points to the
        // row that caused it.
        const QList<StatementPdfLine> rows{
            row(kPending, u"رسید"_qs, 1000, u"افغانی"_qs),              // pending: nothing
            row(kDone, " deposit", 700, u"افغانی"_qs),                   // as the table reads it
            row(kDone, u"برد"_qs, 500, u"دالر"_qs, 20),                  // withdrawal, commission
            row(kDone, u"رسید"_qs, 300, u"تومان"_qs),                    // rial
            row(kDone, "Deposit", 1250, u"یورو"_qs),
            row(kDone, u"واریز"_qs, std::numeric_limits<double>::quiet_NaN(), u"افغانی"_qs, 5), // no amount
            row(kDone, u"برداشت"_qs, 40, "Unknown", 3),                   // unknown currency
        };
        const QVariantMap s = PdfStatementValues::calculateSummaryFromTransactions(rows);
        // Counts the keys of the whole summary; a currency without rows, such as lira below, still
        // reads as 0.
        QCOMPARE(s.size(), 22);
        // The table shows " deposit" as received, so the totals count it: one rule for both.
        QVERIFY(PdfStatementValues::isDepositTransaction(QStringLiteral(" deposit")));
        // Only the 700 counts: the 1000 is pending, and adding the NaN amount would turn the whole
        // sum into NaN.
        QCOMPARE(s["total_deposits_afghani"].toDouble(), 700.0);
        QCOMPARE(s["total_withdrawals_dollar"].toDouble(), 500.0);
        // Net is deposits minus withdrawals, 0 - 500; the commission of 20 is not taken off.
        QCOMPARE(s["net_dollar"].toDouble(), -500.0);
        // The toman row enters the rial total as 300, with no conversion by ten.
        QCOMPARE(s["total_deposits_rial"].toDouble(), 300.0);
        QCOMPARE(s["total_deposits_euro"].toDouble(), 1250.0);
        QCOMPARE(s["net_lira"].toDouble(), 0.0);
        // 20 + 5 + 3: commission is summed in afghani whatever the row's currency, even where the
        // amount is NaN or the currency unknown.
        QCOMPARE(s["total_commission_afghani"].toDouble(), 28.0);
    }

    // Stored rows may carry blanks around their texts; the table shows them trimmed, and the
    // totals read type and currency by that one rule.
    void summaryReadsRowTextsAsTheTableShowsThem_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("currency");
        QTest::newRow("exact") << u"رسید"_qs << u"افغانی"_qs;
        QTest::newRow("type with a trailing blank") << u"رسید "_qs << u"افغانی"_qs;
        QTest::newRow("currency with blanks") << u"رسید"_qs << u" افغانی "_qs;
    }
    void summaryReadsRowTextsAsTheTableShowsThem()
    {
        QFETCH(QString, type);
        QFETCH(QString, currency);
        const QVariantMap s = PdfStatementValues::calculateSummaryFromTransactions(
            {row(kDone, type, 400, currency, 10)});
        QCOMPARE(s["total_deposits_afghani"].toDouble(), 400.0);
        QCOMPARE(s["total_commission_afghani"].toDouble(), 10.0);
        // A pending row stays out.
        const QVariantMap pending = PdfStatementValues::calculateSummaryFromTransactions(
            {row(kPending, type, 400, currency, 10)});
        QCOMPARE(pending["total_deposits_afghani"].toDouble(), 0.0);
        // The pending row in summaryTotals has no commission; this one carries 10, which shows
        // that the commission is held back along with the amount.
        QCOMPARE(pending["total_commission_afghani"].toDouble(), 0.0);
    }

    void amounts_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // 1234567.5 is exact in binary, so this is a true tie and not a rounding artefact.
        QTest::newRow("en grouped, half up") << "en" << 1234567.5 << "1,234,568";
        QTest::newRow("fa Persian digits") << "fa" << 1234567.5 << u"۱,۲۳۴,۵۶۸"_qs;
        QTest::newRow("ps Persian digits") << "ps" << 1234567.5 << u"۱,۲۳۴,۵۶۸"_qs;
        QTest::newRow("negative") << "en" << -1500.0 << "-1,500";
        // Rounding ties upward or to the even neighbour would both give -2.
        QTest::newRow("negative half away from zero") << "en" << -2.5 << "-3";
        // The sign must be judged after rounding, otherwise this prints "-0".
        QTest::newRow("negative rounding to zero") << "en" << -0.4 << "0";
        // -0.0 equals 0.0 in a comparison but keeps its sign bit, which a plain number formatter
        // may print.
        QTest::newRow("negative zero, Dari") << "fa" << -0.0 << u"۰"_qs;
        QTest::newRow("three digits") << "en" << 999.0 << "999";
    }
    void amounts()
    {
        QFETCH(QString, language);
        QFETCH(double, value);
        QTEST(PdfStatementValues(PdfLocaleText(language)).formatAmount(value), "text");
    }

    void currencies()
    {
        const PdfStatementValues en{PdfLocaleText("en")};
        const PdfStatementValues fa{PdfLocaleText("fa")};
        QCOMPARE(en.currencyText("Dollar"), QStringLiteral("Dollar"));
        QCOMPARE(fa.currencyText("ChequeToman"), u"تومان چک"_qs);
        // Unknown or missing currencies are not bank toman.
        QCOMPARE(fa.currencyText("Yen"), QStringLiteral("Yen"));
        QCOMPARE(fa.currencyText(QString()), QString());
    }

    void words_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("deposit");
        QTest::addColumn<bool>("withdrawal");
        // Case and outer blanks are ignored here, unlike the report rows, where only the exact
        // "Deposit" is a deposit.
        QTest::newRow("Deposit any case") << QString(" DePosit ") << true << false;
        QTest::newRow("رسید") << u"رسید"_qs << true << false;
        QTest::newRow("ترلاسه") << u"ترلاسه"_qs << true << false;
        QTest::newRow("paid") << QString("Paid") << false << true;
        QTest::newRow("ایستل") << u"ایستل"_qs << false << true;
        // Unknown and absent types are neither deposit nor withdrawal, so one test cannot be
        // replaced by the negation of the other.
        QTest::newRow("unknown") << u"نامشخص"_qs << false << false;
        QTest::newRow("absent") << QString() << false << false;
    }
    void words()
    {
        QFETCH(QString, type);
        QTEST(PdfStatementValues::isDepositTransaction(type), "deposit");
        QTEST(PdfStatementValues::isWithdrawalTransaction(type), "withdrawal");
    }

    void tableDates_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("dates");
        QTest::addColumn<QString>("date");
        // 10:00 UTC on 21 March 2024; the expected text is taken from AfghanCalendar, which ties
        // the table to the calendar's own format.
        const QDateTime stamp(QDate(2024, 3, 21), QTime(10, 0), Qt::UTC);
        QTest::newRow("ISO stamp: Kabul solar date, Persian digits in English")
            << "en" << QStringList{"2024-03-21T10:00:00Z"} << AfghanCalendar::toAfghanDate(stamp);
        // Kabul is UTC+4:30, so 19:30 on 20 March is 00:00 on the 21st, 2 Hamal; the UTC date
        // would give 1 Hamal.
        QTest::newRow("Kabul midnight stored as UTC evening")
            << "fa" << QStringList{"2024-03-20T19:30:00Z"} << u"۱۴۰۳/۰۱/۰۲"_qs;
        QTest::newRow("numeric solar, padded") << "fa" << QStringList{"1403/1/5"} << u"۱۴۰۳/۰۱/۰۵"_qs;
        // Solar dates follow the language's digits, so English gets Western ones, while the ISO
        // stamp above prints Persian digits even in English.
        QTest::newRow("numeric solar with dashes is solar")
            << "en" << QStringList{"1403-01-05"} << "1403/01/05";
        QTest::newRow("Persian digits with dashes")
            << "fa" << QStringList{u"۱۴۰۳-۰۱-۰۵"_qs} << u"۱۴۰۳/۰۱/۰۵"_qs;
        QTest::newRow("solar with a time of day is no Gregorian moment")
            << "en" << QStringList{"1403-01-05T10:00:00"} << "1403/01/05";
        // Same shape as 1403-01-05 above, so it is the year that tells Gregorian from solar.
        QTest::newRow("Gregorian date only") << "fa" << QStringList{"2024-03-21"} << u"۱۴۰۳/۰۱/۰۲"_qs;
        // Hamal is the first month, hence 01; without a day and a year, as in the next row, the
        // text is left as it is.
        QTest::newRow("month name") << "en" << QStringList{u"۵ حمل ۱۴۰۳"_qs} << "1403/01/05";
        QTest::newRow("month name alone") << "fa" << QStringList{u"حمل"_qs} << u"حمل"_qs;
        QTest::newRow("unreadable stays as it is, never today")
            << "en" << QStringList{"someday"} << "someday";
        // Candidates are tried in order; blank and null ones are passed over instead of ending the
        // search.
        QTest::newRow("first non-blank text") << "fa" << QStringList{" ", QString(), "1402/12/29"}
                                              << u"۱۴۰۲/۱۲/۲۹"_qs;
        QTest::newRow("none") << "fa" << QStringList{} << "";
    }
    void tableDates()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, dates);
        QTEST(PdfStatementValues(PdfLocaleText(language)).tableDate(dates), "date");
    }

    // Today's date comes from the calendar (the Kabul date), in Persian digits.
    void today()
    {
        // Takes no language, so the digits are the same in every statement.
        QCOMPARE(PdfStatementValues::currentPersianDate(),
                 AfghanCalendar::toAfghanDate(AfghanCalendar::getAfghanistanDate()));
    }

    void textCleanUp()
    {
        // The outer blanks are trimmed as well. The non-joiner has to survive because it shapes
        // the word without being visible.
        const PdfStatementValues fa{PdfLocaleText("fa")};
        // The non-joiner stays; shadda and fatha go.
        QCOMPARE(fa.fixText(u"  می\u200Cشود محمّد مَ "_qs), u"می\u200Cشود محمد م"_qs);
        const PdfStatementValues en{PdfLocaleText("en")};
        // In English the same call also translates a known heading, so it does more than clean.
        QCOMPARE(en.fixText(u"خلاصه مالی"_qs), QStringLiteral("Financial summary"));
        QCOMPARE(en.fixText(QString()), QString());
    }

    void namesAndFirstText()
    {
        const PdfStatementValues fa{PdfLocaleText("fa")};
        QCOMPARE(fa.nameWithFatherName(u"احمد"_qs, u"محمود"_qs), u"احمد ولد محمود"_qs);
        // A blank father's name drops the joining word too, leaving no dangling "ولد".
        QCOMPARE(fa.nameWithFatherName(u"احمد"_qs, " "), u"احمد"_qs);
        QCOMPARE(PdfStatementValues(PdfLocaleText("en")).nameWithFatherName("Ahmad", "Mahmood"),
                 QStringLiteral("Ahmad, child of Mahmood"));
        QCOMPARE(fa.firstNonEmptyText({QString(), "  ", u"کریم"_qs}), u"کریم"_qs);
        // A value of only non-joiners prints as nothing, so it is no choice.
        QCOMPARE(fa.firstNonEmptyText({u"\u200C"_qs, u" \u200C\u200C "_qs, u"بیلانس"_qs}),
                 u"بیلانس"_qs);
        QCOMPARE(fa.documentNumber(12), u"۱۲"_qs);
        QCOMPARE(PdfStatementValues(PdfLocaleText("en")).documentNumber(12), QStringLiteral("12"));
    }
};

// Runs the slots under QCoreApplication, so no display is needed. The moc include after it
// supplies the meta-object code, as the Q_OBJECT class lives in a .cpp file.
QTEST_GUILESS_MAIN(tst_PdfStatementValues)
#include "tst_pdf_statement_values.moc"
