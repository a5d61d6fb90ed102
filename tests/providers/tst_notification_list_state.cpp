#include "providers/notification_list_state.h"
#include "providers/notification_screen_rules.h"
#include "support/task_watch.h"
#include "utils/async_completion.h"

#include <QSignalSpy>
#include <QTest>

namespace {

QVariantMap row(const QString &id, bool read = false)
{
    return {{"id", id}, {"title", "T " + id}, {"message", "M"}, {"type", "info"},
            {"created_at", "2026-12-14T08:00:00Z"}, {"is_read", read}};
}

QVariantMap page(int count, const QString &prefix, bool read = false)
{
    QVariantList rows;
    for (int i = 0; i < count; ++i)
        rows << row(prefix + QString::number(i), read);
    return {{"success", true}, {"data", QVariantMap{{"notifications", rows}}}};
}

// Page and pinned reads that answer only when the test says so; "log" keeps what was asked.
struct Gates
{
    QList<AsyncCompletion<QVariantMap>> pages;
    QList<AsyncCompletion<QVariantMap>> pinned;
    QList<AsyncCompletion<QVariantMap>> marks;
    QList<AsyncCompletion<QVariantMap>> thirds;
    QStringList log;

    NotificationListState::Sources sources()
    {
        return {[this](bool unreadOnly, int number) -> QCoro::Task<QVariantMap> {
                    log << QStringLiteral("page %1%2").arg(number).arg(unreadOnly ? " unread" : "");
                    pages.emplaceBack();
                    const auto gate = pages.last();
                    co_return co_await gate;
                },
                [this]() -> QCoro::Task<QVariantMap> {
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
        s.mark = [this](QString id) -> QCoro::Task<QVariantMap> {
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
        pinned.last().setValue(page(1, "n"));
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
        gates.pinned[0].setValue(page(1, "p"));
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
        gates.pinned[0].setValue(page(0, "p"));
        settle(load);

        auto more = watchTask(state.loadMore());
        QVERIFY(state.isLoadingMore());
        QCOMPARE(state.currentPage(), 2);
        awaitTask(state.loadMore());
        QCOMPARE(gates.pages.size(), 2);
        gates.pages[1].setValue(QVariantMap{{"success", false}});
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
        gates.pinned[0].setValue(page(0, "p"));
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
        gates.pinned[0].setValue(page(0, "p"));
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
            gates.pinned[1].setValue(page(0, "p"));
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
        QVariantMap first = page(2, "n");
        gates.pages[0].setValue(first);
        gates.pinned[0].setValue(QVariantMap{{"success", true},
                                             {"data", QVariantMap{{"notifications", QVariantList{row("n0"), row("p9", true)}}}}});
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
        gates.pinned[0].setValue(page(1, "p"));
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
        gates.pinned.last().setValue(page(0, "p"));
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
        QTest::addColumn<QVariantMap>("answer");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("accepted") << QVariantMap{{"success", true}} << true;
        QTest::newRow("refused") << QVariantMap{{"success", false}, {"message", "no"}} << false;
        QTest::newRow("no answer") << QVariantMap{} << false;
    }
    void clientMarks()
    {
        QFETCH(QVariantMap, answer);
        QFETCH(bool, accepted);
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
            gates.marks.last().setValue(QVariantMap{{"success", false}});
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
            gates.marks.last().setValue(QVariantMap{{"success", true}});
            settle(mark);
            QVERIFY(!mark->get());
        } else {
            gates.pages.last().setValue(page(1, "n"));
            gates.pinned.last().setValue(page(1, "p"));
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
        gates.pinned.last().setValue(page(0, "p"));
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
