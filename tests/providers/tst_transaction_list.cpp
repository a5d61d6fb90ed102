// The transaction list's data: the filter and search function, and the loader with its pages,
// its two-minute cache on the clock, its generation and its scopes (also through the real
// store under Kabul time).
#include "ledger/offline_store.h"
#include "ledger/transaction_cache_service.h"
#include "net/api_service.h"
#include "providers/transaction_list_filter.h"
#include "providers/transaction_list_loader.h"
#include "support/signed_in_store.h"

#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace {

// Builds the field map the tests start from. Both stamps take the same value. The default, 10:00
// UTC, is 14:30 in Kabul on 20 March 2024, the first day of solar year 1403, and the solar search
// rows depend on that. Receiver fields, a father's name and a note are absent, so a test that
// needs them adds them through tx().
QVariantMap row(int i, const QString &dateTime = "2024-03-20T10:00:00Z")
{
    return {{"id", QString("tx-%1").arg(i)},
            {"date_time", dateTime},
            {"created_at", dateTime},
            {"type", "Deposit"},
            {"sender_id", "a"},
            {"sender_name", "Ahmad"},
            {"sender_amount", 1500.0},
            {"sender_currency", "Afghani"},
            {"status", "Confirmed"},
            {"money_route", "Safe"}};
}

// Lays the changes over row 1 before parsing. A key that is already there is replaced and a new
// one is added, so a test names just the fields that matter to it.
Transaction tx(const QVariantMap &changes)
{
    QVariantMap r = row(1);
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        r.insert(it.key(), it.value());
    return Transaction::fromJson(r);
}

// A page reader over n rows that counts its calls.
struct CountingReader
{
    // Size of the pretended ledger. It is copied when reader() is called, so a later change does
    // not reach a reader already handed out.
    int rows = 0;
    // Shared with every closure that reader() returns. Calls made inside a loader are therefore
    // visible to the test, and several loaders fed from one CountingReader add to the same total.
    std::shared_ptr<int> calls = std::make_shared<int>(0);
    TransactionListLoader::PageReader reader() const
    {
        const int n = rows;
        auto counter = calls;
        return [n, counter](int offset, bool) -> QCoro::Task<Reply<QList<Transaction>>> {
            ++*counter;
            QList<Transaction> page;
            // A page holds at most 500 rows. With n = 1001, offset 1000 gives one row, while an
            // offset at or past n gives an empty page that still counts as a successful call.
            for (int i = offset; i < qMin(n, offset + 500); ++i)
                page << Transaction::fromJson(row(i));
            co_return Reply<QList<Transaction>>::agreed(page);
        };
    }
};

// Runs a task to its end before the test goes on. The task has to be moved, as a QCoro task cannot
// be copied.
void waitFor(QCoro::Task<void> task)
{
    SignedInStore::wait(std::move(task));
}

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name plus _data, and calls init
// and cleanup around each of those runs. Every data row therefore starts with its own store and a
// reset cache.
class tst_TransactionList : public QObject
{
    Q_OBJECT
    std::unique_ptr<SignedInStore> m_store;

private Q_SLOTS:
    void init()
    {
        m_store = std::make_unique<SignedInStore>();
        // The cache belongs to no single loader: a list read by one loader is served to the next.
        // Without this reset, a list from an earlier test could stand in for a read that this test
        // expects.
        TransactionCacheService::resetForTesting();
    }
    void cleanup()
    {
        // The cached list goes before the store whose rows it may hold.
        TransactionCacheService::resetForTesting();
        m_store.reset();
    }

    // --- Filter and search ---

    void dateFilterComparesKabulDays_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<bool>("passes");
        // 2024-03-20T21:00Z is 21 March 01:30 in Kabul.
        QTest::newRow("one-day range of 21 March")
            << QDate(2024, 3, 21) << QDate(2024, 3, 21) << true;
        // The UTC date of the row is 20 March, so comparing UTC days would let it pass here. The
        // Kabul day has already moved on, and the row must be left out.
        QTest::newRow("one-day range of 20 March")
            << QDate(2024, 3, 20) << QDate(2024, 3, 20) << false;
        QTest::newRow("open end from 21 March") << QDate(2024, 3, 21) << QDate() << true;
        QTest::newRow("until 20 March") << QDate() << QDate(2024, 3, 20) << false;
    }
    void dateFilterComparesKabulDays()
    {
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(bool, passes);
        TransactionListFilter f;
        // An invalid QDate in the table means an open end. The filter's own field is then left
        // unset rather than given an invalid date.
        if (start.isValid())
            f.startDate = start;
        if (end.isValid())
            f.endDate = end;
        // One bound is enough to make the filter count as active, as the two open-ended rows show.
        QVERIFY(f.isActive());
        QCOMPARE(f.matches(tx({{"date_time", "2024-03-20T21:00:00Z"}})), passes);
    }

    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("found");
        QTest::newRow("Persian digits find the amount") << "۱۵۰۰" << true;
        QTest::newRow("Latin digits find the amount") << "1500" << true;
        // The searched text holds the amount with its decimal point and without grouping, so
        // "1500.0" is found and "1,500" in the next row is not.
        QTest::newRow("amount is written with a point") << "1500.0" << true;
        QTest::newRow("thousands separator does not") << "1,500" << false;
        QTest::newRow("solar year") << "۱۴۰۳" << true;
        QTest::newRow("solar date with slashes") << "1403/01/01" << true;
        QTest::newRow("name, any case") << "AHM" << true;
        QTest::newRow("father's name") << "karim" << true;
        QTest::newRow("note") << "door" << true;
        // The query is not trimmed: "ahmad" alone would match the sender's name, but no searched
        // text has a space right after it.
        QTest::newRow("trailing space only where it occurs") << "ahmad " << false;
        QTest::newRow("nothing") << "zzz" << false;
    }
    void search()
    {
        QFETCH(QString, query);
        QFETCH(bool, found);
        TransactionListFilter f;
        f.searchQuery = query;
        // A search text alone does not make the filter active; isActive() speaks for the other
        // criteria.
        QVERIFY(!f.isActive());
        QCOMPARE(f.matches(tx({{"sender_father_name", "Karim"}, {"note", "At the door"}})), found);
    }

    void filtersAndClearing()
    {
        // The first row meets all three criteria and each other row breaks exactly one: type,
        // status, then currency. The fourth has Afghani on the receiving side, which shows that
        // the currency filter does not accept a row for its receiver currency.
        const QList<Transaction> list = {
            tx({{"id", "1"}}),
            tx({{"id", "2"}, {"type", "Withdrawal"}}),
            tx({{"id", "3"}, {"status", "Pending"}}),
            tx({{"id", "4"}, {"sender_currency", "Dollar"}, {"receiver_currency", "Afghani"}}),
        };
        TransactionListFilter f;
        f.type = TransactionType::Deposit;
        f.status = Status::Confirmed;
        f.currency = Currency::Afghani;
        f.searchQuery = "ahmad";
        const QList<Transaction> passed = filterTransactions(list, f);
        QCOMPARE(passed.size(), 1);
        QCOMPARE(passed.first().id, "1");
        // Clearing drops the type, status and currency but keeps the search text. All four rows
        // then pass, because each still carries the sender name Ahmad.
        f.clearFilters();
        QVERIFY(!f.isActive());
        QCOMPARE(f.searchQuery, "ahmad");
        QCOMPARE(filterTransactions(list, f).size(), 4);
    }

    // --- Loader ---

    void pagesUntilAnEmptyOne_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("reads");
        QTest::newRow("empty") << 0 << 1;
        // Two full pages of 500 and then an empty one make three reads. With 1,001 rows the third
        // page holds a single row, and a fourth read is still needed: a short page does not end
        // the loading, only an empty one does.
        QTest::newRow("1,000") << 1000 << 3;
        QTest::newRow("1,001") << 1001 << 4;
    }
    void pagesUntilAnEmptyOne()
    {
        QFETCH(int, rows);
        QFETCH(int, reads);
        CountingReader counting{rows};
        TransactionListLoader loader(counting.reader());
        // The loader reports loading from its construction, before any load is asked for, so an
        // unread list can be told from an empty ledger.
        QVERIFY(loader.isLoading());
        waitFor(loader.loadTransactions());
        QCOMPARE(*counting.calls, reads);
        QCOMPARE(loader.transactions().size(), rows);
        QVERIFY(!loader.isLoading());
    }

    void cacheIsFreshForTwoMinutes()
    {
        CountingReader counting{3};
        {
            TransactionListLoader first(counting.reader());
            waitFor(first.loadTransactions());
        }
        // One page with the three rows and one empty page. Each full load in this test adds two to
        // the count.
        QCOMPARE(*counting.calls, 2);

        // The clock is in milliseconds, so this is one short of two minutes. The cached list is
        // still fresh and a new loader gets it without a read.
        m_store->clock().advance(119999);
        TransactionListLoader second(counting.reader());
        waitFor(second.loadTransactions());
        QCOMPARE(*counting.calls, 2); // nothing read
        QCOMPARE(second.transactions().size(), 3);
        QVERIFY(!second.isLoading());

        // At exactly 120,000 ms the list is stale. It is still shown at once, but a read follows
        // behind it, which the loader reports as refreshing instead of loading.
        m_store->clock().advance(1);
        TransactionListLoader third(counting.reader());
        bool refreshingSeen = false;
        // The intermediate state is over by the time the wait returns, so it has to be caught
        // while the change signals arrive. The flag keeps a hit once one is seen. The connection
        // is made before the load so that the first signal is not missed.
        connect(&third, &TransactionListLoader::changed, &third, [&] {
            refreshingSeen = refreshingSeen || (third.isRefreshing() && !third.isLoading() &&
                                                third.transactions().size() == 3);
        });
        waitFor(third.loadTransactions());
        QVERIFY(refreshingSeen);
        QCOMPARE(*counting.calls, 4);
        QVERIFY(!third.isRefreshing());

        // After a write the cache is gone: the loading indicator, then a read.
        waitFor(TransactionCacheService::markDirty());
        TransactionListLoader fourth(counting.reader());
        bool loadingSeen = false;
        connect(&fourth, &TransactionListLoader::changed, &fourth, [&] {
            loadingSeen = loadingSeen || (fourth.isLoading() && fourth.transactions().isEmpty());
        });
        waitFor(fourth.loadTransactions());
        QVERIFY(loadingSeen);
        QCOMPARE(*counting.calls, 6);
    }

    void lastScopeWins()
    {
        // Each scope gets a different row, tx-1 for today and tx-2 for all, so the id left at the
        // end tells whose answer was kept.
        std::shared_ptr<QList<bool>> asked = std::make_shared<QList<bool>>();
        TransactionListLoader loader(
            [asked](int offset, bool today) -> QCoro::Task<Reply<QList<Transaction>>> {
            asked->append(today);
            QList<Transaction> page;
            if (offset == 0)
                page << Transaction::fromJson(row(today ? 1 : 2));
            co_return Reply<QList<Transaction>>::agreed(page);
        });
        waitFor(loader.loadTransactions());
        // The scope changes follow each other without waiting, so the answer for today has been
        // overtaken by the time the test looks at the list.
        loader.setScope(TransactionListLoader::Scope::today);
        loader.setScope(TransactionListLoader::Scope::all);
        loader.setScope(TransactionListLoader::Scope::all); // same scope: nothing
        QTRY_VERIFY(!loader.isLoading() && !loader.isRefreshing());
        // Gives an overtaken answer time to arrive after the flags have settled; if it were
        // wrongly kept, the checks below would see tx-1.
        QTest::qWait(50);
        QCOMPARE(loader.scope(), TransactionListLoader::Scope::all);
        QCOMPARE(loader.transactions().size(), 1);
        QCOMPARE(loader.transactions().first().id, "tx-2");
    }

    void failedReadKeepsTheListAndSaysSo()
    {
        TransactionListLoader loader([](int, bool) -> QCoro::Task<Reply<QList<Transaction>>> {
            co_return Reply<QList<Transaction>>::refused(QStringLiteral("x"));
        });
        waitFor(loader.loadTransactions());
        // A refused read also ends the loading state, so the failure flag is what separates this
        // empty list from a ledger without rows.
        QVERIFY(loader.lastLoadFailed());
        QVERIFY(loader.transactions().isEmpty());
        QVERIFY(!loader.isLoading());
    }

    // A stored row the record cannot read fails the load through the real store: the list keeps
    // what it showed and says it failed, rather than pass for the ledger without that row. An
    // amount kept as grouped text is listed as its number.
    void unreadableStoredRowFailsTheLoad_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("listed");
        QTest::newRow("amount with a thousands comma") << "sender_amount" << "1,500" << true;
        QTest::newRow("date that is no stamp") << "date_time" << "yesterday" << false;
        QTest::newRow("recording time that is no stamp") << "created_at" << "2026-13-40" << false;
    }
    void unreadableStoredRowFailsTheLoad()
    {
        QFETCH(QString, column);
        QFETCH(QString, stored);
        QFETCH(bool, listed);
        const QString a = m_store->addClient("Ahmad", "0700000001");
        // Removes the sample id so that the store gives its own, which is returned and later used
        // as tx_id in the UPDATE.
        auto create = [&](double amount) {
            QVariantMap form = row(0);
            form.remove("id");
            form.insert("sender_id", a);
            form.insert("sender_amount", amount);
            return SignedInStore::wait(OfflineStore::createTransaction(form))
                .value("id")
                .toString();
        };
        // A readable row is loaded first, so that a failed second load has a list to keep.
        create(20);
        TransactionListLoader loader;
        waitFor(loader.loadTransactions());
        QCOMPARE(loader.transactions().size(), 1);

        const QString odd = create(1500);
        // Writes past the store's own functions to plant the value. The column name is put into
        // the text because SQL cannot bind an identifier; the value and the id are bound.
        m_store->execute(
            QStringLiteral("UPDATE \"transaction\" SET %1 = ? WHERE tx_id = ?").arg(column),
            {stored, odd});
        // The direct UPDATE tells the cache nothing, and the clock has not moved. Marking it dirty
        // makes the next load read the store again.
        waitFor(TransactionCacheService::markDirty());
        waitFor(loader.loadTransactions());
        QCOMPARE(loader.lastLoadFailed(), !listed);
        QVERIFY(!loader.isLoading() && !loader.isRefreshing());
        // Two rows when the value can be read. Otherwise the count stays at one, the list from the
        // first load, and not an empty list.
        QCOMPARE(loader.transactions().size(), listed ? 2 : 1);
        if (listed) {
            // Looked up by id, so the test does not depend on the order of the list.
            const auto it = std::find_if(loader.transactions().cbegin(),
                                         loader.transactions().cend(),
                                         [&odd](const Transaction &t) { return t.id == odd; });
            QVERIFY(it != loader.transactions().cend());
            QCOMPARE(it->senderAmount, 1500.0);
        }
    }

    // Today's scope is the Kabul day the row was recorded, not its transaction date.
    void todayScopeThroughTheStore()
    {
        const QString a = m_store->addClient("Ahmad", "0700000001");
        auto create = [&](const QString &dateTime) {
            QVariantMap form = row(0, dateTime);
            form.remove("id");
            form.insert("sender_id", a);
            return SignedInStore::wait(OfflineStore::createTransaction(form))
                .value("id")
                .toString();
        };
        // Both rows get the same transaction date, and the clock alone is moved between them. Only
        // the time of recording can then decide which row belongs to today.
        m_store->clock().setNow(
            QDateTime(QDate(2026, 3, 20), QTime(18, 30), Qt::UTC)); // 23:00 Kabul
        const QString yesterday = create("2026-03-20T10:00:00Z");
        // 21 March 2026, 10:30 in Kabul.
        m_store->clock().setNow(QDateTime(QDate(2026, 3, 21), QTime(6, 0), Qt::UTC));
        const QString today = create("2026-03-20T10:00:00Z"); // dated yesterday
        TransactionListLoader loader;
        waitFor(loader.loadTransactions());
        QCOMPARE(loader.transactions().size(), 2);
        loader.setScope(TransactionListLoader::Scope::today);
        // setScope() is not awaited, so the test polls while events run. The size is part of the
        // condition because the two rows of the earlier scope may still be shown.
        QTRY_VERIFY(!loader.isLoading() && !loader.isRefreshing() &&
                    loader.transactions().size() == 1);
        QCOMPARE(loader.transactions().first().id, today);
        QVERIFY(yesterday != today);
    }
};

int main(int argc, char **argv)
{
    // The zone is set before the application object exists and before a date is converted, and
    // tzset() makes the C library take it up. This is why the test has its own main. Kabul is at
    // UTC+4:30, the offset that the day boundaries above are worked out with.
    qputenv("TZ", "Asia/Kabul");
    tzset();
    QCoreApplication app(argc, argv);
    tst_TransactionList t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_transaction_list.moc"
