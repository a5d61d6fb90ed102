#include "documents/pdf/pdf_report_transactions.h"

#include "models/transaction.h"

#include <QTest>
#include <qcoro/qcorotask.h>

namespace {

QVariantMap transactionJson(int n)
{
    Transaction t;
    t.id = QStringLiteral("t%1").arg(n);
    t.dateTime = QDateTime(QDate(2024, 3, 21), QTime(10, 0), Qt::UTC);
    t.createdAt = t.dateTime;
    t.senderId = QStringLiteral("c1");
    t.senderName = QStringLiteral("احمد");
    t.senderAmount = n;
    t.senderCurrency = Currency::Dollar;
    t.status = Status::Confirmed;
    QVariantMap json = t.toJson();
    json.insert(QStringLiteral("id"), t.id);
    json.insert(QStringLiteral("created_at"), t.createdAt.toString(Qt::ISODateWithMs));
    return json;
}

// A reader over `total` transactions that records the offsets asked for.
PdfReportTransactions::PageReader pages(int total, QList<int> *offsets)
{
    return [total, offsets](int offset) -> QCoro::Task<QVariantMap> {
        offsets->append(offset);
        QVariantList list;
        for (int i = offset; i < std::min(total, offset + 500); ++i)
            list.append(transactionJson(i));
        co_return QVariantMap{{"success", true},
                              {"data", QVariantMap{{"transactions", list}}}};
    };
}

// The error message of a fetch that fails, caught inside a coroutine; empty when none.
QCoro::Task<QString> fetchError(PdfReportTransactions::PageReader reader)
{
    try {
        auto fetch = PdfReportTransactions::fetchAll(std::move(reader));
        co_await fetch;
    } catch (const PdfReportFetchError &e) {
        co_return e.message();
    }
    co_return QString();
}

} // namespace

class tst_PdfReportTransactions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fetchAllPages_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<QList<int>>("offsets");
        QTest::newRow("exactly 500") << 500 << QList<int>{0, 500};
        QTest::newRow("1001") << 1001 << QList<int>{0, 500, 1000};
        QTest::newRow("none") << 0 << QList<int>{0};
    }
    void fetchAllPages()
    {
        QFETCH(int, total);
        QList<int> offsets;
        const QVariantList rows = QCoro::waitFor(PdfReportTransactions::fetchAll(pages(total, &offsets)));
        QTEST(offsets, "offsets");
        QCOMPARE(rows.size(), total);
        if (total > 0) {
            QCOMPARE(rows.last().toMap().value("id").toString(), QStringLiteral("t%1").arg(total - 1));
            QCOMPARE(rows.first().toMap().value("sender_currency").toString(), QStringLiteral("Dollar"));
        }
    }

    void failedPage()
    {
        int calls = 0;
        auto reader = [&calls](int offset) -> QCoro::Task<QVariantMap> {
            ++calls;
            if (offset == 0) {
                QVariantList list;
                for (int i = 0; i < 500; ++i)
                    list.append(transactionJson(i));
                co_return QVariantMap{{"success", true}, {"data", QVariantMap{{"transactions", list}}}};
            }
            co_return QVariantMap{{"success", false}};
        };
        QCOMPARE(QCoro::waitFor(fetchError(reader)), u"دریافت معاملات ناموفق بود"_qs);
        QCOMPARE(calls, 2);
        auto withMessage = [](int) -> QCoro::Task<QVariantMap> {
            co_return QVariantMap{{"success", false}, {"message", "offline"}};
        };
        QCOMPARE(QCoro::waitFor(fetchError(withMessage)), QStringLiteral("offline"));
    }

    void reportRows()
    {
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
        QCOMPARE(a.size(), 19);
        QCOMPARE(a["type"].toString(), u"برداشت"_qs);
        QCOMPARE(a["status"].toString(), u"تکمیل شده"_qs);
        QCOMPARE(a["currency"].toString(), u"دالر"_qs);
        QCOMPARE(a["date"].toString(), u"۲ حمل ۱۴۰۳"_qs);
        QCOMPARE(b["type"].toString(), u"برداشت"_qs); // only the exact "Deposit" is a deposit
        QCOMPARE(b["status"].toString(), u"در انتظار"_qs);
        QCOMPARE(b["amount"].toDouble(), 0.0);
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
        QTest::newRow("Other with the self marker")
            << QVariantMap{{"receiver_type", "Other"}, {"custom_receiver_name", "__SELF__"},
                           {"receiver_name", "Karim"}}
            << "en" << "The client";
        QTest::newRow("Client: names before custom names")
            << QVariantMap{{"receiver_type", "Client"}, {"custom_receiver_name", "X"},
                           {"receiver_name", " Karim "}}
            << "en" << "Karim";
        QTest::newRow("raw transaction's name first, type from it")
            << QVariantMap{{"receiver_name", "Row"},
                           {"raw_transaction", QVariantMap{{"receiver_type", "Client"},
                                                           {"receiver_name", "Raw"}}}}
            << "en" << "Raw";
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
