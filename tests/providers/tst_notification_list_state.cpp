#include "providers/notification_list_state.h"
#include "providers/notification_screen_rules.h"
#include "support/task_watch.h"
#include "utils/async_completion.h"

#include <QSignalSpy>
#include <QTest>

namespace {

using PageReply = Reply<NotificationListPage>;
using ListReply = Reply<QList<UserNotification>>;

QVariantMap row(const QString &id, bool read = false)
{
    return {{"id", id}, {"title", "T " + id}, {"message", "M"}, {"type", "info"},
            {"created_at", "2026-12-14T08:00:00Z"}, {"is_read", read}};
}

QList<UserNotification> rows(int count, const QString &prefix, bool read = false)
{
    QList<UserNotification> list;
    for (int i = 0; i < count; ++i)
        list << UserNotification::fromJson(row(prefix + QString::number(i), read));
    return list;
}

// A page as the service's answer reads: a full one may have a next.
PageReply page(int count, const QString &prefix, bool read = false)
{
    return PageReply::agreed({rows(count, prefix, read), count >= NotificationRules::kPageSize});
}

ListReply pinnedList(int count, const QString &prefix)
{
    return ListReply::agreed(rows(count, prefix));
}

QVariantMap answer(const QVariantList &rows)
{
    return {{"success", true}, {"data", QVariantMap{{"notifications", rows}}}};
}

// Page and pinned reads that answer only when the test says so; "log" keeps what was asked.
struct Gates
{
    QList<AsyncCompletion<PageReply>> pages;
    QList<AsyncCompletion<ListReply>> pinned;
    QList<AsyncCompletion<Reply<Done>>> marks;
    QList<AsyncCompletion<QVariantMap>> thirds;
    QStringList log;

    NotificationListState::Sources sources()
    {
        return {[this](bool unreadOnly, int number) -> QCoro::Task<PageReply> {
                    log << QStringLiteral("page %1%2").arg(number).arg(unreadOnly ? " unread" : "");
                    pages.emplaceBack();
                    const auto gate = pages.last();
                    co_return co_await gate;
                },
                [this]() -> QCoro::Task<ListReply> {
                    log << "pinned";
                    pinned.emplaceBack();
                    const auto gate = pinned.last();
                    co_return co_await gate;
                }};
    }

    // The client's: as above, with a read mark and a third load.
    NotificationListState::Sources clientSources()
    {
        NotificationListState::Sources s = sources();
        s.mark = [this](QString id) -> QCoro::Task<Reply<Done>> {
            log << "mark " + id;
            marks.emplaceBack();
            const auto gate = marks.last();
            co_return co_await gate;
        };
        s.alongside = [this]() -> QCoro::Task<void> {
            log << "third";
            thirds.emplaceBack();
            const auto gate = thirds.last();
            co_await gate;
        };
        return s;
    }

    // A client state past its first view: page 1 holds n0 and n1, pinned holds n0.
    void openClient(NotificationListState &state)
    {
        auto load = watchTask(state.loadInitial());
        pages.last().setValue(page(2, "n"));
        pinned.last().setValue(pinnedList(1, "n"));
        thirds.last().setValue({});
        settle(load);
        log.clear();
    }

    static void settleEvents()
    {
        for (int i = 0; i < 8; ++i)
            QCoreApplication::processEvents();
    }
};

constexpr int kFull = NotificationRules::kPageSize;

} // namespace

class tst_NotificationListState : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The service's list answer is read once where it arrives: rows read whole, a full page may
    // have a next, and a refusal, a row that does not read or a part of another kind refuses the
    // answer (a broken answer then leaves the shown list as it was).
    void listAnswersRead_data()
    {
        QTest::addColumn<QVariantMap>("given");
        QTest::addColumn<int>("rowsRead"); // -1: refused
        QTest::addColumn<bool>("more");
        QTest::addColumn<std::optional<QString>>("message");
        QVariantList full;
        for (int i = 0; i < kFull; ++i)
            full << row("f" + QString::number(i));
        QVariantMap noStamp = row("x");
        noStamp.remove("created_at");
        QVariantMap badStamp = row("x");
        badStamp.insert("created_at", "14/12/2026");
        const std::optional<QString> none;
        QTest::newRow("full page") << answer(full) << kFull << true << none;
        QTest::newRow("short page") << answer({row("a"), row("b", true)}) << 2 << false << none;
        QTest::newRow("no data") << QVariantMap{{"success", true}} << 0 << false << none;
        QTest::newRow("null list")
            << QVariantMap{{"success", true}, {"data", QVariantMap{{"notifications", QVariant()}}}}
            << 0 << false << none;
        QTest::newRow("refused") << QVariantMap{{"success", false}, {"message", "نه"}} << -1
                                 << false << std::optional<QString>("نه");
        QTest::newRow("success as text")
            << QVariantMap{{"success", "true"}, {"data", answer({row("a")}).value("data")}} << -1
            << false << none;
        QTest::newRow("empty answer") << QVariantMap{} << -1 << false << none;
        QTest::newRow("row without a stamp") << answer({row("a"), noStamp}) << -1 << false << none;
        QTest::newRow("unreadable stamp") << answer({badStamp}) << -1 << false << none;
        QTest::newRow("row not an object") << answer({row("a"), "b"}) << -1 << false << none;
        QTest::newRow("data a list")
            << QVariantMap{{"success", true}, {"data", QVariantList{row("a")}}} << -1 << false
            << none;
        QTest::newRow("list an object")
            << QVariantMap{{"success", true}, {"data", QVariantMap{{"notifications", row("a")}}}}
            << -1 << false << none;
    }
    void listAnswersRead()
    {
        QFETCH(QVariantMap, given);
        QFETCH(int, rowsRead);
        QFETCH(bool, more);
        QFETCH(std::optional<QString>, message);
        const PageReply read = NotificationAnswer::page(given);
        const ListReply pinned = NotificationAnswer::list(given);
        QCOMPARE(read.value.has_value(), rowsRead >= 0);
        QCOMPARE(pinned.value.has_value(), rowsRead >= 0);
        if (rowsRead < 0) {
            if (message)
                QCOMPARE(read.message, message);
            return;
        }
        QCOMPARE(read.value->items.size(), rowsRead);
        QCOMPARE(read.value->morePages, more);
        QCOMPARE(read.value->items, *pinned.value);
        if (rowsRead > 0) {
            QCOMPARE(read.value->items.first().id, given["data"].toMap()["notifications"]
                                                       .toList()
                                                       .first()
                                                       .toMap()["id"]
                                                       .toString());
            QVERIFY(read.value->items.first().createdAt.isValid());
        }
    }

    // A mark counts as accepted only on a JSON true "success".
    void markAnswersRead_data()
    {
        QTest::addColumn<QVariantMap>("given");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("accepted") << QVariantMap{{"success", true}} << true;
        QTest::newRow("refused") << QVariantMap{{"success", false}, {"message", "no"}} << false;
        QTest::newRow("success as 1") << QVariantMap{{"success", 1}} << false;
        QTest::newRow("no answer") << QVariantMap{} << false;
    }
    void markAnswersRead()
    {
        QFETCH(QVariantMap, given);
        QFETCH(bool, accepted);
        QCOMPARE(NotificationAnswer::mark(given).value.has_value(), accepted);
    }

    // The loading view lasts until the first page and the pinned ones have both ended.
    void initialLoadWaitsForBoth()
    {
        Gates gates;
        NotificationListState state(gates.sources());
        QSignalSpy changed(&state, &NotificationListState::changed);
        auto load = watchTask(state.loadInitial());
        QCOMPARE(gates.log, (QStringList{"page 1", "pinned"}));
        gates.pages[0].setValue(page(kFull, "n"));
        Gates::settleEvents();
        QVERIFY(state.isLoading());
        QCOMPARE(changed.count(), 0);
        gates.pinned[0].setValue(pinnedList(1, "p"));
        settle(load);
        QVERIFY(!state.isLoading());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(state.notifications().size(), kFull);
        QCOMPARE(state.pinned().size(), 1);
        QVERIFY(state.hasMorePages());
    }

    // Pages are appended; a short page ends the list; a page that did not arrive is asked for
    // again; no second page goes out while one is on its way.
    void pagesAppendAndEnd()
    {
        Gates gates;
        NotificationListState state(gates.sources());
        auto load = watchTask(state.loadInitial());
        gates.pages[0].setValue(page(kFull, "a"));
        gates.pinned[0].setValue(pinnedList(0, "p"));
        settle(load);

        auto more = watchTask(state.loadMore());
        QVERIFY(state.isLoadingMore());
        QCOMPARE(state.currentPage(), 2);
        awaitTask(state.loadMore());
        QCOMPARE(gates.pages.size(), 2);
        gates.pages[1].setValue(PageReply::refused(std::nullopt));
        settle(more);
        QCOMPARE(state.currentPage(), 1);
        QVERIFY(!state.isLoadingMore());

        auto again = watchTask(state.loadMore());
        QCOMPARE(gates.log.last(), QStringLiteral("page 2"));
        gates.pages[2].setValue(page(3, "b"));
        settle(again);
        QCOMPARE(state.notifications().size(), kFull + 3);
        QVERIFY(!state.hasMorePages());
        awaitTask(state.loadMore());
        QCOMPARE(gates.pages.size(), 3);
    }

    void unreadFilterStartsOver()
    {
        Gates gates;
        NotificationListState state(gates.sources());
        auto load = watchTask(state.loadInitial());
        gates.pages[0].setValue(page(kFull, "a"));
        gates.pinned[0].setValue(pinnedList(0, "p"));
        settle(load);
        auto more = watchTask(state.loadMore());
        gates.pages[1].setValue(page(kFull, "b"));
        settle(more);
        auto toggled = watchTask(state.toggleUnreadOnly());
        QVERIFY(state.unreadOnly());
        QCOMPARE(gates.log.last(), QStringLiteral("page 1 unread"));
        gates.pages[2].setValue(page(2, "u"));
        settle(toggled);
        QCOMPARE(state.notifications().size(), 2);
        QCOMPARE(state.currentPage(), 1);
    }

    // A page of a list that has since started over answers after the new list's page 1: it
    // is dropped, so the shown list is the new one alone (an "all" page under the unread
    // filter, or a page 2 taken as page 1 after a refresh, was the fault).
    void lateAnswerOfAnEarlierList_data()
    {
        QTest::addColumn<bool>("toggle");
        QTest::newRow("filter switched") << true;
        QTest::newRow("refreshed during more") << false;
    }
    void lateAnswerOfAnEarlierList()
    {
        QFETCH(bool, toggle);
        Gates gates;
        NotificationListState state(gates.sources());
        auto load = watchTask(state.loadInitial());
        gates.pages[0].setValue(page(kFull, "a"));
        gates.pinned[0].setValue(pinnedList(0, "p"));
        settle(load);

        // The earlier list's page on its way (page 1 again, or the next page), then the new
        // list's page 1, which answers first.
        if (toggle) {
            auto earlier = watchTask(state.loadPage());
            auto later = watchTask(state.toggleUnreadOnly());
            gates.pages[2].setValue(page(2, "u"));
            settle(later);
            gates.pages[1].setValue(page(kFull, "x"));
            settle(earlier);
            QVERIFY(!earlier->get());
        } else {
            auto earlier = watchTask(state.loadMore());
            auto later = watchTask(state.refresh());
            gates.pages[2].setValue(page(2, "u"));
            Gates::settleEvents();
            // Without a third load the pinned ones follow page 1.
            gates.pinned[1].setValue(pinnedList(0, "p"));
            settle(later);
            gates.pages[1].setValue(page(kFull, "x"));
            settle(earlier);
        }
        QCOMPARE(gates.pages.size(), 3);

        QCOMPARE(state.notifications().size(), 2);
        QCOMPARE(state.notifications().at(0).id, QStringLiteral("u0"));
        QCOMPARE(state.currentPage(), 1);
        QVERIFY(!state.hasMorePages());
        QVERIFY(!state.isLoadingMore());
    }

    void readMarksApplyToBothLists()
    {
        Gates gates;
        NotificationListState state(gates.sources());
        auto load = watchTask(state.loadInitial());
        gates.pages[0].setValue(page(2, "n"));
        gates.pinned[0].setValue(ListReply::agreed(
            {UserNotification::fromJson(row("n0")), UserNotification::fromJson(row("p9", true))}));
        settle(load);
        QCOMPARE(state.unreadIds(), (QStringList{"n0", "n1"}));
        QSignalSpy changed(&state, &NotificationListState::changed);
        state.applyRead({"n0"}, QDateTime(QDate(2026, 12, 14), QTime(9, 0), Qt::UTC));
        QCOMPARE(changed.count(), 1);
        QVERIFY(state.notifications().at(0).isRead);
        QVERIFY(state.pinned().at(0).isRead);
        QCOMPARE(state.unreadIds(), QStringList{"n1"});
    }

    // The page is closed while a page is on its way: nothing changes when it comes.
    void pageClosedDuringTheLoad()
    {
        Gates gates;
        auto *state = new NotificationListState(gates.sources());
        auto load = watchTask(state->loadInitial());
        int changes = 0;
        connect(state, &NotificationListState::changed, this, [&changes] { ++changes; });
        delete state;
        gates.pages[0].setValue(page(1, "n"));
        gates.pinned[0].setValue(pinnedList(1, "p"));
        settle(load);
        QVERIFY(!load->error);
        QCOMPARE(changes, 0);
    }

    // With a third load, the first view and a refresh ask for all three at once and end only
    // when the third has ended too.
    void thirdLoadIsAwaited_data()
    {
        QTest::addColumn<bool>("refresh");
        QTest::newRow("first view") << false;
        QTest::newRow("refresh") << true;
    }
    void thirdLoadIsAwaited()
    {
        QFETCH(bool, refresh);
        Gates gates;
        NotificationListState state(gates.clientSources());
        if (refresh)
            gates.openClient(state);
        auto load = watchTask(refresh ? state.refresh() : state.loadInitial());
        QCOMPARE(gates.log, (QStringList{"page 1", "pinned", "third"}));
        gates.pages.last().setValue(page(3, "r"));
        gates.pinned.last().setValue(pinnedList(0, "p"));
        Gates::settleEvents();
        QVERIFY(!load->done);
        QCOMPARE(state.isLoading(), !refresh);
        QCOMPARE(state.notifications().size(), 3);
        gates.thirds.last().setValue({});
        settle(load);
        QVERIFY(!state.isLoading());
        QVERIFY(state.pinned().isEmpty());
    }

    // A mark shows only once the service accepted it, in the notifications and not in the
    // pinned copy; a notification the list already holds as read is not sent again.
    void clientMarks_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<std::optional<QString>>("message");
        QTest::newRow("accepted") << true << std::optional<QString>();
        QTest::newRow("refused") << false << std::optional<QString>("no");
        QTest::newRow("no answer") << false << std::optional<QString>();
    }
    void clientMarks()
    {
        QFETCH(bool, accepted);
        QFETCH(std::optional<QString>, message);
        const Reply<Done> answer =
            accepted ? Reply<Done>::agreed(Done{}) : Reply<Done>::refused(message);
        Gates gates;
        NotificationListState state(gates.clientSources());
        gates.openClient(state);
        QSignalSpy changed(&state, &NotificationListState::changed);
        auto mark = watchTask(state.markRead("n0"));
        QCOMPARE(gates.log, QStringList{"mark n0"});
        gates.marks.last().setValue(answer);
        settle(mark);
        QCOMPARE(mark->get(), accepted);
        QCOMPARE(changed.count(), accepted ? 1 : 0);
        QCOMPARE(state.notifications().at(0).isRead, accepted);
        QVERIFY(state.notifications().at(0).readAt.has_value() == accepted);
        QVERIFY(!state.notifications().at(1).isRead);
        QVERIFY(!state.pinned().at(0).isRead);

        auto again = watchTask(state.markRead("n0"));
        if (accepted) {
            settle(again);
            QVERIFY(!again->get());
            QCOMPARE(gates.log, QStringList{"mark n0"});
        } else {
            QCOMPARE(gates.log, (QStringList{"mark n0", "mark n0"}));
            gates.marks.last().setValue(Reply<Done>::refused(std::nullopt));
            settle(again);
            QVERIFY(!again->get());
        }
    }

    // The page is closed while a load or a mark is on its way: nothing changes when it comes,
    // and the mark counts as not accepted.
    void clientPageClosed_data()
    {
        QTest::addColumn<bool>("marking");
        QTest::newRow("first view") << false;
        QTest::newRow("mark") << true;
    }
    void clientPageClosed()
    {
        QFETCH(bool, marking);
        Gates gates;
        auto *state = new NotificationListState(gates.clientSources());
        std::shared_ptr<TaskWatch<bool>> mark;
        std::shared_ptr<TaskWatch<void>> load;
        if (marking) {
            gates.openClient(*state);
            mark = watchTask(state->markRead("n1"));
        } else {
            load = watchTask(state->loadInitial());
        }
        int changes = 0;
        connect(state, &NotificationListState::changed, this, [&changes] { ++changes; });
        delete state;
        if (marking) {
            gates.marks.last().setValue(Reply<Done>::agreed(Done{}));
            settle(mark);
            QVERIFY(!mark->get());
        } else {
            gates.pages.last().setValue(page(1, "n"));
            gates.pinned.last().setValue(pinnedList(1, "p"));
            gates.thirds.last().setValue({});
            settle(load);
            QVERIFY(!load->error);
        }
        QCOMPARE(changes, 0);
    }

    // The filter is switched while the first view's page 1 is on its way: the later page 1
    // replaces the earlier one instead of joining it, and the first view still waits for all.
    void supersededFirstPage()
    {
        Gates gates;
        NotificationListState state(gates.clientSources());
        auto load = watchTask(state.loadInitial());
        auto toggled = watchTask(state.toggleUnreadOnly());
        QCOMPARE(gates.log, (QStringList{"page 1", "pinned", "third", "page 1 unread"}));
        gates.pages[0].setValue(page(kFull, "a"));
        gates.pages[1].setValue(page(2, "u", false));
        settle(toggled);
        QVERIFY(state.isLoading());
        gates.pinned.last().setValue(pinnedList(0, "p"));
        gates.thirds.last().setValue({});
        settle(load);
        QCOMPARE(state.notifications().size(), 2);
        QCOMPARE(state.notifications().at(0).id, QStringLiteral("u0"));
        QVERIFY(!state.hasMorePages());
        QCOMPARE(state.currentPage(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_NotificationListState)
#include "tst_notification_list_state.moc"
