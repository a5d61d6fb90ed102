// Reading a client's statement rows page by page: where paging stops, repeated ids, and a
// failed page failing the whole read.
#include "providers/client_statement_pages.h"
#include "support/test_database.h"

#include <QTest>

using namespace ClientStatementPages;

namespace {

// A page source over n rows with ids r0..r(n-1); reads are counted.
struct ScriptedPages
{
    // The order of the fields matters, since the tests fill this struct by position.
    int rows = 0;
    bool ignorePage = false;
    // Pages count from 1, so the default 0 never matches and no page fails.
    int failOnPage = 0;
    QList<int> repeatedAt; // positions whose id is "dup"
    int reads = 0;

    PageSource source()
    {
        return [this](QString, int page,
                      AccountingPeriodScope) -> QCoro::Task<Reply<QList<ClientTransactionRow>>> {
            // Counted before the failure check, so a refused page counts as a read too.
            ++reads;
            if (page == failOnPage)
                co_return Reply<QList<ClientTransactionRow>>::refused(QStringLiteral("disk"));
            // Each page holds up to 100 rows. With 250 rows, page 3 starts at 200 and yields the
            // 50 rows 200 to 249; a page past the end is empty.
            const int first = ignorePage ? 0 : (page - 1) * 100;
            QList<ClientTransactionRow> list;
            for (int i = first; i < qMin(rows, first + 100); ++i) {
                ClientTransactionRow row;
                row.id = repeatedAt.contains(i) ? QString("dup") : QString("r%1").arg(i);
                // The note keeps the row's position, which tells two rows with the same id apart.
                row.note = QString::number(i);
                list.append(row);
            }
            co_return Reply<QList<ClientTransactionRow>>::agreed(list);
        };
    }
};

} // namespace

class tst_ClientStatementPages : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void paging_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("ignorePage");
        QTest::addColumn<QList<int>>("repeatedAt");
        QTest::addColumn<int>("reads");
        QTest::addColumn<int>("kept");
        // A page with fewer than 100 rows ends the paging, here after 100, 100 and 50. Exactly 100
        // rows need a second, empty read to find the end.
        QTest::newRow("250 rows in three reads") << 250 << false << QList<int>{} << 3 << 250;
        QTest::newRow("100 rows in two reads") << 100 << false << QList<int>{} << 2 << 100;
        // The second read brings the same 100 ids again. A page with nothing new stops the paging,
        // which would otherwise never end.
        QTest::newRow("a source that ignores the page") << 250 << true << QList<int>{} << 2 << 100;
        // Positions 5 and 120 share an id across two pages, so 149 of the 150 rows remain.
        QTest::newRow("a repeated id is kept once")
            << 150 << false << QList<int>{5, 120} << 2 << 149;
    }
    void paging()
    {
        QFETCH(int, rows);
        QFETCH(bool, ignorePage);
        QFETCH(QList<int>, repeatedAt);
        ScriptedPages pages{rows, ignorePage, 0, repeatedAt};
        const QList<ClientTransactionRow> read =
            TestDatabase::wait(loadAllPages(pages.source(), "c1", AccountingPeriodScope::current));
        QTEST(pages.reads, "reads");
        QTEST(int(read.size()), "kept");
        if (!repeatedAt.isEmpty()) {
            // The first occurrence keeps its place.
            QCOMPARE(read.at(5).id, "dup");
            QCOMPARE(read.at(5).note, "5");
            QCOMPARE(read.at(6).id, "r6");
        }
    }

    // Both rows have an empty id, which must not be taken for a repetition.
    void rowsWithoutIdsAreAllKept()
    {
        PageSource source = [](QString, int,
                               AccountingPeriodScope) -> QCoro::Task<Reply<QList<ClientTransactionRow>>> {
            ClientTransactionRow first, second;
            first.note = "1";
            second.note = "2";
            co_return Reply<QList<ClientTransactionRow>>::agreed({first, second});
        };
        QCOMPARE(TestDatabase::wait(loadAllPages(source, "c1", AccountingPeriodScope::all)).size(),
                 2);
    }

    void failingPageFailsTheLoad()
    {
        // Pages 1 and 2 deliver 200 rows before page 3 refuses. Those rows are not returned; the
        // read throws instead.
        ScriptedPages pages{250, false, 3};
        QVERIFY_THROWS_EXCEPTION(
            PageReadError,
            TestDatabase::wait(loadAllPages(pages.source(), "c1", AccountingPeriodScope::current)));
        PageSource throwing = [](QString, int,
                                 AccountingPeriodScope) -> QCoro::Task<Reply<QList<ClientTransactionRow>>> {
            // The co_return below is never reached but makes this lambda a coroutine, so the error
            // is stored in the task and thrown when it is awaited. The caller still sees a
            // PageReadError.
            throw std::runtime_error("closed");
            co_return Reply<QList<ClientTransactionRow>>::agreed({});
        };
        QVERIFY_THROWS_EXCEPTION(
            PageReadError,
            TestDatabase::wait(loadAllPages(throwing, "c1", AccountingPeriodScope::current)));
    }
};

QTEST_GUILESS_MAIN(tst_ClientStatementPages)
#include "tst_client_statement_pages.moc"
