/*
 * Checks how stored transaction maps turn into the texts of a PDF report: first whole rows, then
 * the receiver name, the date and the zero test one at a time. Qt Test calls the private slots as
 * tests, and a slot with a _data partner runs once for each row that partner adds. Expected texts
 * are Dari, Pashto or English literals, so a change of wording in the tested code must be repeated
 * here. The slots share no state.
 */
#include "documents/pdf/pdf_report_transactions.h"

#include <QTest>

class tst_PdfReportTransactions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void reportRows()
    {
        // The first map holds readable values, the second leaves out currency, amount and date,
        // and the third has a currency and a date that cannot be recognised.
        const QVariantList rows = PdfReportTransactions::prepareForPdf({
            QVariantMap{{"id", "a"}, {"type", "Withdrawal"}, {"status", "Confirmed"},
                        {"sender_amount", 500}, {"sender_currency", "Dollar"},
                        {"date_time", "2024-03-21T10:00:00Z"}},
            QVariantMap{{"id", "b"}, {"type", "deposit"}, {"status", "Pending"}},
            QVariantMap{{"id", "c"}, {"type", "Deposit"}, {"sender_currency", "Yen"},
                        {"date_time", "not a date"}},
        });
        QCOMPARE(rows.size(), 3);
        const QVariantMap a = rows[0].toMap(), b = rows[1].toMap(), c = rows[2].toMap();
        // Six keys go in and 19 come out, so a key added to or dropped from the prepared row
        // changes this number.
        QCOMPARE(a.size(), 19);
        QCOMPARE(a["type"].toString(), u"برداشت"_qs);
        QCOMPARE(a["status"].toString(), u"تکمیل شده"_qs);
        QCOMPARE(a["currency"].toString(), u"دالر"_qs);
        // 1 Hamal 1403 fell on 20 March 2024, so 21 March is the 2nd; 10:00 UTC is 14:30 in Kabul,
        // still the same day.
        QCOMPARE(a["date"].toString(), u"۲ حمل ۱۴۰۳"_qs);
        QCOMPARE(b["type"].toString(), u"برداشت"_qs); // only the exact "Deposit" is a deposit
        QCOMPARE(b["status"].toString(), u"در انتظار"_qs);
        QCOMPARE(b["amount"].toDouble(), 0.0);
        // A missing name is replaced by the word for unknown, while a missing note stays empty.
        QCOMPARE(b["sender_name"].toString(), u"نامشخص"_qs);
        QCOMPARE(b["note"].toString(), QString());
        // A missing currency is not made bank toman; an unknown one stays as it is; a date
        // that cannot be read is shown as it stands, not as today.
        QCOMPARE(b["currency"].toString(), QString());
        QCOMPARE(b["date"].toString(), QString());
        QCOMPARE(c["type"].toString(), u"واریز"_qs);
        QCOMPARE(c["currency"].toString(), QStringLiteral("Yen"));
        QCOMPARE(c["date"].toString(), QStringLiteral("not a date"));
    }

    void receiverNames_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        // For type Other the custom name wins over "Karim", and the marker is turned into words of
        // the chosen language.
        QTest::newRow("Other with the self marker")
            << QVariantMap{{"receiver_type", "Other"}, {"custom_receiver_name", "__SELF__"},
                           {"receiver_name", "Karim"}}
            << "en" << "The client";
        // For a Client the order is reversed, and the blanks around the name are trimmed.
        QTest::newRow("Client: names before custom names")
            << QVariantMap{{"receiver_type", "Client"}, {"custom_receiver_name", "X"},
                           {"receiver_name", " Karim "}}
            << "en" << "Karim";
        QTest::newRow("raw transaction's name first, type from it")
            << QVariantMap{{"receiver_name", "Row"},
                           {"raw_transaction", QVariantMap{{"receiver_type", "Client"},
                                                           {"receiver_name", "Raw"}}}}
            << "en" << "Raw";
        // Both placeholder words count as no name, so the transaction type decides: a receipt
        // falls back to the accountant's account, a withdrawal (next row) to the word for unknown.
        QTest::newRow("unknown names skipped") << QVariantMap{{"receiver_name", u"نامشخص"_qs},
                                                              {"custom_receiver_name", "Unknown"},
                                                              {"type", u"رسید"_qs}}
                                               << "en" << "To the accountant account";
        QTest::newRow("withdrawal without a name") << QVariantMap{{"type", "Withdrawal"}} << "ps"
                                                   << u"نامعلوم"_qs;
        QTest::newRow("accountant marker, Pashto")
            << QVariantMap{{"custom_receiver_name", "__ACCOUNTANT_ACCOUNT__"}} << "ps"
            << u"د صراف حساب ته"_qs;
    }
    void receiverNames()
    {
        QFETCH(QVariantMap, row);
        QFETCH(QString, language);
        QTEST(PdfReportTransactions::receiverNameForPdf(row, PdfLocaleText(language)), "text");
    }

    // Solar dates written as numbers stay solar whatever separates their parts; only a strict
    // ISO-8601 text is a Gregorian moment.
    void reportDates_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("date");
        QTest::newRow("UTC stamp") << "2024-03-21T10:00:00Z" << u"۲ حمل ۱۴۰۳"_qs;
        // Read as a Gregorian year, 1403 would land near solar year 781, so the dashes alone must
        // not select the ISO reading.
        QTest::newRow("solar with dashes") << "1403-01-05" << u"۵ حمل ۱۴۰۳"_qs;
        QTest::newRow("solar with slashes") << "1403/01/05" << u"۵ حمل ۱۴۰۳"_qs;
        QTest::newRow("solar in Persian digits") << u"۱۴۰۳/۱/۵"_qs << u"۵ حمل ۱۴۰۳"_qs;
        QTest::newRow("Gregorian with slashes is no ISO date") << "2024/03/21T10:00:00Z"
                                                               << "2024/03/21T10:00:00Z";
        QTest::newRow("no such solar day") << "1403/13/05" << "1403/13/05";
    }
    void reportDates()
    {
        QFETCH(QString, value);
        QTEST(PdfReportTransactions::formatTransactionDateForPdf(value), "date");
    }

    void zeroAmounts_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("zero");
        QTest::newRow("number 0") << QVariant(0.0) << true;
        QTest::newRow("Persian zero with separator") << QVariant(u"۰٬۰۰۰"_qs) << true;
        QTest::newRow("1,500") << QVariant("1,500") << false;
        // A failed conversion also yields 0.0; the failure has to be told apart from a real zero.
        QTest::newRow("unreadable is shown, not zero") << QVariant("abc") << false;
        QTest::newRow("number") << QVariant(12) << false;
    }
    void zeroAmounts()
    {
        QFETCH(QVariant, value);
        QTEST(PdfReportTransactions::isZeroAmount(value), "zero");
    }
};

QTEST_GUILESS_MAIN(tst_PdfReportTransactions)
#include "tst_pdf_report_transactions.moc"
