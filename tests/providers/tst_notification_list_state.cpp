#include "providers/notification_list_state.h"
#include "services/notification_screen_rules.h"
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
};

QTEST_GUILESS_MAIN(tst_NotificationListState)
#include "tst_notification_list_state.moc"
