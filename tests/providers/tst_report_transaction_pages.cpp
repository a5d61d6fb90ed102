// Reading every transaction for the report page by page: the offsets asked for, where it stops,
// the records in order, and a refused page refusing the whole read.
#include "providers/report_transaction_pages.h"

#include <QTest>
#include <qcoro/qcorotask.h>

using namespace ReportTransactionPages;

namespace {

// The same n gives the same fields, so a test can rebuild the expected rows. Only the id and the
// amount vary with n, which makes a swapped or repeated row visible.
Transaction transaction(int n)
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
    return t;
}

// The end is exclusive: page(500, 1001) holds t500 to t1000, and page(500, 500) is empty.
QList<Transaction> page(int from, int to)
{
    QList<Transaction> list;
    for (int i = from; i < to; ++i)
        list.append(transaction(i));
    return list;
}

// A reader over `total` transactions that records the offsets asked for.
PageReader pages(int total, QList<int> *offsets)
{
    // The captures live in the reader and not in the coroutine, so the reader and the offsets list
    // must last as long as a task it returned is running.
    return [total, offsets](int offset) -> QCoro::Task<Reply<QList<Transaction>>> {
        offsets->append(offset);
        co_return Reply<QList<Transaction>>::agreed(page(offset, std::min(total, offset + 500)));
    };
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
        // A full page cannot tell that it is the last, so 500 rows need a second, empty read at
        // 500. With 1001 rows the third page holds a single row, and that short page ends the
        // reading.
        QTest::newRow("exactly 500") << 500 << QList<int>{0, 500};
        QTest::newRow("1001") << 1001 << QList<int>{0, 500, 1000};
        QTest::newRow("none") << 0 << QList<int>{0};
    }
    void fetchAllPages()
    {
        QFETCH(int, total);
        QList<int> offsets;
        const Reply<QList<Transaction>> rows = QCoro::waitFor(fetchAll(pages(total, &offsets)));
        QTEST(offsets, "offsets");
        QVERIFY(rows.value);
        QCOMPARE(*rows.value, page(0, total));
    }

    void failedPage()
    {
        int calls = 0;
        auto reader = [&calls](int offset) -> QCoro::Task<Reply<QList<Transaction>>> {
            ++calls;
            // The first page succeeds, so 500 rows are already in hand when the second is refused.
            // They must not come back as a partial list, and two calls mean no retry.
            if (offset == 0)
                co_return Reply<QList<Transaction>>::agreed(page(0, 500));
            co_return Reply<QList<Transaction>>::refused(std::nullopt);
        };
        const Reply<QList<Transaction>> unsaid = QCoro::waitFor(fetchAll(reader));
        QVERIFY(!unsaid.value);
        // A refusal without a message gets this general text, while one with its own message, as
        // below, passes through unchanged.
        QCOMPARE(unsaid.message, std::optional<QString>(u"دریافت معاملات ناموفق بود"_qs));
        QCOMPARE(calls, 2);
        auto withMessage = [](int) -> QCoro::Task<Reply<QList<Transaction>>> {
            co_return Reply<QList<Transaction>>::refused(QStringLiteral("offline"));
        };
        const Reply<QList<Transaction>> said = QCoro::waitFor(fetchAll(withMessage));
        QVERIFY(!said.value);
        QCOMPARE(said.message, std::optional<QString>(QStringLiteral("offline")));
    }
};

QTEST_GUILESS_MAIN(tst_ReportTransactionPages)
#include "tst_report_transaction_pages.moc"
