// The console's one paging: how a page of an answer is read (a page without paging data ends
// paging rather than offering a load-more that repeats it), how it joins the list, and when a
// "load more" may ask.
#include "admin/providers/paged_load.h"

#include <QTest>

#include <stdexcept>

using namespace admin;

namespace {

// The smallest record the paging templates can read: they need a static fromJson that returns the
// record or throws.
struct Row
{
    QString id;
    static Row fromJson(const QVariantMap &json)
    {
        if (!json.contains(QStringLiteral("id")))
            throw std::invalid_argument("id");
        return {json.value(QStringLiteral("id")).toString()};
    }
};

// Builds an answer holding a list of rows. An invalid QVariant as paging leaves the pagination key
// out altogether, which differs from a key with an unusable value.
QVariantMap pageData(const QStringList &ids, const QVariant &paging)
{
    QVariantList rows;
    for (const QString &id : ids)
        rows << QVariantMap{{QStringLiteral("id"), id}};
    QVariantMap data{{QStringLiteral("rows"), rows}};
    if (paging.isValid())
        data.insert(QStringLiteral("pagination"), paging);
    return data;
}

QStringList idsOf(const QList<Row> &rows)
{
    QStringList ids;
    for (const Row &row : rows)
        ids << row.id;
    return ids;
}

} // namespace

class TestPagedLoad : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pagingDataDecidesWhetherMoreFollow_data()
    {
        QTest::addColumn<QVariant>("paging");
        QTest::addColumn<bool>("paged");
        QTest::addColumn<bool>("hasMore");
        QTest::newRow("more") << QVariant(QVariantMap{{"has_next", true}}) << true << true;
        QTest::newRow("last") << QVariant(QVariantMap{{"has_next", false}}) << true << false;
        // The text "true" is not accepted as a boolean. The page still counts as paged, but
        // nothing further is offered.
        QTest::newRow("textNotTaken") << QVariant(QVariantMap{{"has_next", "true"}}) << true << false;
        QTest::newRow("noPagingEndsPaging") << QVariant() << false << false;
        // Paging data that is not an object is treated like missing data: hasNext stays empty and
        // paging ends.
        QTest::newRow("pagingNotAnObject") << QVariant(QVariantList{true}) << false << false;
    }
    void pagingDataDecidesWhetherMoreFollow()
    {
        QFETCH(QVariant, paging);
        QFETCH(bool, paged);
        QFETCH(bool, hasMore);
        PageOf<Row> page = readPage<Row>(pageData({"a", "b"}, paging), QStringLiteral("rows"));
        QCOMPARE(idsOf(page.records), QStringList({"a", "b"}));
        // Has to be read here, because the page is moved into takePage below.
        QCOMPARE(page.hasNext.has_value(), paged);
        QList<Row> list;
        Paging state;
        // The last two arguments are the page's number and whether a load-more asked for it, in
        // which case its rows are appended.
        takePage(list, state, std::move(page), 1, false);
        QCOMPARE(state.hasMore, hasMore);
        // A next page is named exactly when more rows follow. The argument says whether a load is
        // already under way.
        QCOMPARE(state.nextPage(false).has_value(), hasMore);
    }

    void anUnreadablePageThrows_data()
    {
        QTest::addColumn<QVariantMap>("data");
        QTest::newRow("noList") << QVariantMap{};
        QTest::newRow("listIsText") << QVariantMap{{"rows", "a,b"}};
        QTest::newRow("elementNotAnObject") << QVariantMap{{"rows", QVariantList{1}}};
        // The list itself is fine here; the refusal comes from Row::fromJson and must pass through
        // readPage. One bad element thus rejects the whole page, not just its row.
        QTest::newRow("elementRefused") << QVariantMap{{"rows", QVariantList{QVariantMap{{"x", 1}}}}};
    }
    void anUnreadablePageThrows()
    {
        QFETCH(QVariantMap, data);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, readPage<Row>(data, QStringLiteral("rows")));
    }

    void morePagesAppendAndAFirstPageReplaces()
    {
        const QVariant more = QVariantMap{{"has_next", true}};
        QList<Row> list;
        Paging paging;
        takePage(list, paging, readPage<Row>(pageData({"a", "b"}, more), "rows"), 1, false);
        // Page 1 was taken and more follow, so 2 is next.
        QCOMPARE(paging.nextPage(false), std::optional<int>(2));
        takePage(list, paging, readPage<Row>(pageData({"c"}, more), "rows"), 2, true);
        QCOMPARE(idsOf(list), QStringList({"a", "b", "c"}));
        QCOMPARE(paging.page, 2);
        // Page 1 arrives again, as after a refresh: z replaces a, b and c, and the page number
        // drops from 2 to 1. Without paging data no further page is offered.
        takePage(list, paging, readPage<Row>(pageData({"z"}, QVariant()), "rows"), 1, false);
        QCOMPARE(idsOf(list), QStringList({"z"}));
        QCOMPARE(paging.page, 1);
        QVERIFY(!paging.nextPage(false));
    }

    void loadMoreWaitsForTheLoadOnItsWayAndRestartAssumesMore()
    {
        // A fresh Paging already assumes that more follow, which is why page 3 gives 4 below
        // without hasMore being set.
        Paging paging;
        paging.page = 3;
        QCOMPARE(paging.nextPage(false), std::optional<int>(4));
        // While a load is on its way no page is named, so a second request can't fetch the same
        // page twice.
        QVERIFY(!paging.nextPage(true));
        paging.hasMore = false;
        QVERIFY(!paging.nextPage(false));
        // Restarting resets the page to 1 and hasMore to true. If hasMore stayed false, load-more
        // would remain shut for the new list.
        paging.restart();
        QCOMPARE(paging.page, 1);
        QCOMPARE(paging.nextPage(false), std::optional<int>(2));
    }
};

QTEST_GUILESS_MAIN(TestPagedLoad)
#include "tst_paged_load.moc"
