#include "documents/pdf/pdf_statement_values.h"

#include "utils/afghan_calendar.h"

#include <QTest>

namespace {
QVariantMap row(const QString &status, const QVariant &type, const QVariant &amount,
                const QString &currency, const QVariant &commission = {})
{
    QVariantMap r{{"status", status}, {"type", type}, {"amount", amount}, {"currency", currency}};
    if (commission.isValid())
        r.insert("commission_amount", commission);
    return r;
}
const QString kDone = u"تکمیل شده"_qs;
const QString kPending = u"در انتظار"_qs;
} // namespace

class tst_PdfStatementValues : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void summaryTotals()
    {
        const QVariantList rows{
            row(kPending, u"رسید"_qs, 1000, u"افغانی"_qs),              // pending: nothing
            row(kDone, " deposit", 700, u"افغانی"_qs),                   // as the table reads it
            row(kDone, u"برد"_qs, 500, u"دالر"_qs, 20),                  // withdrawal, commission
            row(kDone, u"رسید"_qs, 300, u"تومان"_qs),                    // rial
            row(kDone, "Deposit", "1,250", u"یورو"_qs),                   // text amount
            row(kDone, u"واریز"_qs, "abc", u"افغانی"_qs, 5),             // unreadable amount
            row(kDone, u"برداشت"_qs, 40, "Unknown", 3),                   // unknown currency
        };
        const QVariantMap s = PdfStatementValues::calculateSummaryFromTransactions(rows);
        QCOMPARE(s.size(), 22);
        // The table shows " deposit" as received, so the totals count it: one rule for both.
        QVERIFY(PdfStatementValues::isDepositTransaction(QStringLiteral(" deposit")));
        QCOMPARE(s["total_deposits_afghani"].toDouble(), 700.0);
        QCOMPARE(s["total_withdrawals_dollar"].toDouble(), 500.0);
        QCOMPARE(s["net_dollar"].toDouble(), -500.0);
        QCOMPARE(s["total_deposits_rial"].toDouble(), 300.0);
        QCOMPARE(s["total_deposits_euro"].toDouble(), 1250.0);
        QCOMPARE(s["net_lira"].toDouble(), 0.0);
        QCOMPARE(s["total_commission_afghani"].toDouble(), 28.0);
    }

    // Stored rows may carry blanks around their texts; the table shows them trimmed, and the
    // totals read status, type and currency by that one rule.
    void summaryReadsRowTextsAsTheTableShowsThem_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("currency");
        QTest::newRow("exact") << kDone << u"رسید"_qs << u"افغانی"_qs;
        QTest::newRow("type with a trailing blank") << kDone << u"رسید "_qs << u"افغانی"_qs;
        QTest::newRow("status with a leading blank") << u" تکمیل شده"_qs << u"رسید"_qs << u"افغانی"_qs;
        QTest::newRow("currency with blanks") << kDone << u"رسید"_qs << u" افغانی "_qs;
    }
    void summaryReadsRowTextsAsTheTableShowsThem()
    {
        QFETCH(QString, status);
        QFETCH(QString, type);
        QFETCH(QString, currency);
        const QVariantMap s = PdfStatementValues::calculateSummaryFromTransactions(
            {row(status, type, 400, currency, 10)});
        QCOMPARE(s["total_deposits_afghani"].toDouble(), 400.0);
        QCOMPARE(s["total_commission_afghani"].toDouble(), 10.0);
        // A pending row stays out however it is spaced.
        const QVariantMap pending = PdfStatementValues::calculateSummaryFromTransactions(
            {row(u" در انتظار "_qs, type, 400, currency, 10)});
        QCOMPARE(pending["total_deposits_afghani"].toDouble(), 0.0);
        QCOMPARE(pending["total_commission_afghani"].toDouble(), 0.0);
    }

    void amounts_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("en grouped, half up") << "en" << 1234567.5 << "1,234,568";
        QTest::newRow("fa Persian digits") << "fa" << 1234567.5 << u"۱,۲۳۴,۵۶۸"_qs;
        QTest::newRow("ps Persian digits") << "ps" << 1234567.5 << u"۱,۲۳۴,۵۶۸"_qs;
        QTest::newRow("negative") << "en" << -1500.0 << "-1,500";
        QTest::newRow("negative half away from zero") << "en" << -2.5 << "-3";
        QTest::newRow("negative rounding to zero") << "en" << -0.4 << "0";
        QTest::newRow("negative zero, Dari") << "fa" << -0.0 << u"۰"_qs;
        QTest::newRow("three digits") << "en" << 999.0 << "999";
    }
    void amounts()
    {
        QFETCH(QString, language);
        QFETCH(double, value);
        QTEST(PdfStatementValues(PdfLocaleText(language)).formatAmount(value), "text");
    }

    void amountValuesAndCurrencies()
    {
        const PdfStatementValues en{PdfLocaleText("en")};
        const PdfStatementValues fa{PdfLocaleText("fa")};
        QCOMPARE(en.formatAmountValue(QVariant(u"۱۲۵۰"_qs)), QStringLiteral("1,250"));
        QCOMPARE(en.formatAmountValue(QVariant("n/a")), QStringLiteral("n/a")); // never "0"
        QCOMPARE(en.formatAmountValue(QVariant()), QString());
        QCOMPARE(en.currencyText("Dollar"), QStringLiteral("Dollar"));
        QCOMPARE(fa.currencyText("ChequeToman"), u"تومان چک"_qs);
        // Unknown or missing currencies are not bank toman.
        QCOMPARE(fa.currencyText("Yen"), QStringLiteral("Yen"));
        QCOMPARE(fa.currencyText(QVariant()), QString());
    }

    void words_data()
    {
        QTest::addColumn<QVariant>("type");
        QTest::addColumn<bool>("deposit");
        QTest::addColumn<bool>("withdrawal");
        QTest::newRow("Deposit any case") << QVariant(" DePosit ") << true << false;
        QTest::newRow("رسید") << QVariant(u"رسید"_qs) << true << false;
        QTest::newRow("ترلاسه") << QVariant(u"ترلاسه"_qs) << true << false;
        QTest::newRow("paid") << QVariant("Paid") << false << true;
        QTest::newRow("ایستل") << QVariant(u"ایستل"_qs) << false << true;
        QTest::newRow("unknown") << QVariant(u"نامشخص"_qs) << false << false;
        QTest::newRow("absent") << QVariant() << false << false;
    }
    void words()
    {
        QFETCH(QVariant, type);
        QTEST(PdfStatementValues::isDepositTransaction(type), "deposit");
        QTEST(PdfStatementValues::isWithdrawalTransaction(type), "withdrawal");
    }

    void tableDates_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<QString>("date");
        const QDateTime stamp(QDate(2024, 3, 21), QTime(10, 0), Qt::UTC);
        QTest::newRow("ISO stamp: Kabul solar date, Persian digits in English")
            << "en" << QVariantMap{{"date_time", "2024-03-21T10:00:00Z"}}
            << AfghanCalendar::toAfghanDate(stamp);
        QTest::newRow("Kabul midnight stored as UTC evening")
            << "fa" << QVariantMap{{"date_time", "2024-03-20T19:30:00Z"}} << u"۱۴۰۳/۰۱/۰۲"_qs;
        QTest::newRow("numeric solar, padded") << "fa" << QVariantMap{{"date", "1403/1/5"}}
                                               << u"۱۴۰۳/۰۱/۰۵"_qs;
        QTest::newRow("numeric solar with dashes is solar")
            << "en" << QVariantMap{{"raw_date", "1403-01-05"}} << "1403/01/05";
        QTest::newRow("Persian digits with dashes")
            << "fa" << QVariantMap{{"date", u"۱۴۰۳-۰۱-۰۵"_qs}} << u"۱۴۰۳/۰۱/۰۵"_qs;
        QTest::newRow("solar with a time of day is no Gregorian moment")
            << "en" << QVariantMap{{"date_time", "1403-01-05T10:00:00"}} << "1403/01/05";
        QTest::newRow("Gregorian date only") << "fa" << QVariantMap{{"date", "2024-03-21"}}
                                             << u"۱۴۰۳/۰۱/۰۲"_qs;
        QTest::newRow("month name") << "en" << QVariantMap{{"date", u"۵ حمل ۱۴۰۳"_qs}}
                                    << "1403/01/05";
        QTest::newRow("month name alone") << "fa" << QVariantMap{{"date", u"حمل"_qs}} << u"حمل"_qs;
        QTest::newRow("unreadable stays as it is, never today")
            << "en" << QVariantMap{{"date", "someday"}} << "someday";
        QTest::newRow("first non-empty key") << "fa"
                                             << QVariantMap{{"date_time", " "}, {"created_at", "1402/12/29"}}
                                             << u"۱۴۰۲/۱۲/۲۹"_qs;
        QTest::newRow("none") << "fa" << QVariantMap{} << "";
    }
    void tableDates()
    {
        QFETCH(QString, language);
        QFETCH(QVariantMap, row);
        QTEST(PdfStatementValues(PdfLocaleText(language)).tableDate(row), "date");
    }

    // Today's date comes from the calendar (the Kabul date), in Persian digits.
    void today()
    {
        QCOMPARE(PdfStatementValues::currentPersianDate(),
                 AfghanCalendar::toAfghanDate(AfghanCalendar::getAfghanistanDate()));
    }

    void textCleanUp()
    {
        const PdfStatementValues fa{PdfLocaleText("fa")};
        // The non-joiner stays; shadda and fatha go.
        QCOMPARE(fa.fixText(u"  می\u200Cشود محمّد مَ "_qs), u"می\u200Cشود محمد م"_qs);
        const PdfStatementValues en{PdfLocaleText("en")};
        QCOMPARE(en.fixText(u"خلاصه مالی"_qs), QStringLiteral("Financial summary"));
        QCOMPARE(en.fixText(QString()), QString());
    }

    void namesAndFirstText()
    {
        const PdfStatementValues fa{PdfLocaleText("fa")};
        QCOMPARE(fa.nameWithFatherName(u"احمد"_qs, u"محمود"_qs), u"احمد ولد محمود"_qs);
        QCOMPARE(fa.nameWithFatherName(u"احمد"_qs, " "), u"احمد"_qs);
        QCOMPARE(PdfStatementValues(PdfLocaleText("en")).nameWithFatherName("Ahmad", "Mahmood"),
                 QStringLiteral("Ahmad, child of Mahmood"));
        QCOMPARE(fa.firstNonEmptyText({QVariant(), QVariant("  "), QVariant(u"کریم"_qs)}), u"کریم"_qs);
        // A value of only non-joiners prints as nothing, so it is no choice.
        QCOMPARE(fa.firstNonEmptyText({QVariant(u"\u200C"_qs), QVariant(u" \u200C\u200C "_qs),
                                       QVariant(u"بیلانس"_qs)}),
                 u"بیلانس"_qs);
        QCOMPARE(fa.documentNumber(12), u"۱۲"_qs);
        QCOMPARE(PdfStatementValues(PdfLocaleText("en")).documentNumber(12), QStringLiteral("12"));
    }
};

QTEST_GUILESS_MAIN(tst_PdfStatementValues)
#include "tst_pdf_statement_values.moc"
