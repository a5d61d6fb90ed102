// Reading every transaction for the report page by page: the offsets asked for, where it stops,
// rows in their canonical form, and a failed page failing the whole read.
#include "providers/report_transaction_pages.h"

#include "models/transaction.h"

#include <QTest>
#include <qcoro/qcorotask.h>

using namespace ReportTransactionPages;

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
PageReader pages(int total, QList<int> *offsets)
{
    return [total, offsets](int offset) -> QCoro::Task<Reply<QList<QVariantMap>>> {
        offsets->append(offset);
        QList<QVariantMap> list;
        for (int i = offset; i < std::min(total, offset + 500); ++i)
            list.append(transactionJson(i));
        co_return Reply<QList<QVariantMap>>::agreed(list);
    };
}

// The error message of a fetch that fails, caught inside a coroutine; empty when none.
QCoro::Task<QString> fetchError(PageReader reader)
{
    try {
        auto fetch = fetchAll(std::move(reader));
        co_await fetch;
    } catch (const FetchError &e) {
        co_return e.message();
    }
    co_return QString();
}

} // namespace

class tst_ReportTransactionPages : public QObject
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
        const QVariantList rows = QCoro::waitFor(fetchAll(pages(total, &offsets)));
        QTEST(offsets, "offsets");
        QCOMPARE(rows.size(), total);
        if (total > 0) {
            QCOMPARE(rows.last().toMap().value("id").toString(),
                     QStringLiteral("t%1").arg(total - 1));
            QCOMPARE(rows.first().toMap().value("sender_currency").toString(),
                     QStringLiteral("Dollar"));
        }
    }

    void failedPage()
    {
        int calls = 0;
        auto reader = [&calls](int offset) -> QCoro::Task<Reply<QList<QVariantMap>>> {
            ++calls;
            if (offset == 0) {
                QList<QVariantMap> list;
                for (int i = 0; i < 500; ++i)
                    list.append(transactionJson(i));
                co_return Reply<QList<QVariantMap>>::agreed(list);
            }
            co_return Reply<QList<QVariantMap>>::refused(std::nullopt);
        };
        QCOMPARE(QCoro::waitFor(fetchError(reader)), u"دریافت معاملات ناموفق بود"_qs);
        QCOMPARE(calls, 2);
        auto withMessage = [](int) -> QCoro::Task<Reply<QList<QVariantMap>>> {
            co_return Reply<QList<QVariantMap>>::refused(QStringLiteral("offline"));
        };
        QCOMPARE(QCoro::waitFor(fetchError(withMessage)), QStringLiteral("offline"));
    }
};

QTEST_GUILESS_MAIN(tst_ReportTransactionPages)
#include "tst_report_transaction_pages.moc"
