#include "providers/device_management_state.h"
#include "support/task_watch.h"
#include "utils/async_completion.h"

#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

namespace {

QVariantMap deviceRow(const QString &id, const QString &deviceId, bool approved)
{
    return {{"id", id},
            {"device_id", deviceId},
            {"device_name", QStringLiteral("Desk %1").arg(id)},
            {"is_approved", approved},
            {"approved_at", "2026-12-14T08:00:00Z"}};
}

QVariantMap listAnswer(const QVariantList &rows, int approved, int maximum)
{
    return {{"success", true},
            {"data", QVariantMap{{"devices", rows},
                                 {"approved_count", approved},
                                 {"max_devices", maximum}}}};
}

// Service calls that answer only when the test says so, one gate per call, in call order.
struct Gates
{
    QList<AsyncCompletion<QVariant>> lists;
    QList<AsyncCompletion<QString>> identities;
    QList<AsyncCompletion<QVariantMap>> approvals;
    QList<AsyncCompletion<QVariant>> removals;
    QList<AsyncCompletion<QVariant>> renames;
    QStringList renamed; // "id=name" as sent
    qsizetype answeredIdentities = 0;

    DeviceManagementState::Sources sources()
    {
        return {[this]() -> QCoro::Task<QVariant> {
                    lists.emplaceBack();
                    const auto gate = lists.last();
                    co_return co_await gate;
                },
                [this]() -> QCoro::Task<QString> {
                    identities.emplaceBack();
                    const auto gate = identities.last();
                    co_return co_await gate;
                },
                [this](QString) -> QCoro::Task<QVariantMap> {
                    approvals.emplaceBack();
                    const auto gate = approvals.last();
                    co_return co_await gate;
                },
                [this](QString) -> QCoro::Task<QVariant> {
                    removals.emplaceBack();
                    const auto gate = removals.last();
                    co_return co_await gate;
                },
                [this](QString id, QString name) -> QCoro::Task<QVariant> {
                    renamed << id + QLatin1Char('=') + name;
                    renames.emplaceBack();
                    const auto gate = renames.last();
                    co_return co_await gate;
                }};
    }

    void answerList(int index, const QVariant &answer, const QString &thisDevice = "dev-1")
    {
        lists[index].setValue(answer);
        settle();
        // The identity is asked for once the list has answered: its gate is the newest.
        if (identities.size() > answeredIdentities)
            identities[answeredIdentities++].setValue(thisDevice);
    }

    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
};

} // namespace

class tst_DeviceManagementState : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void loadReadsDevicesAndSlots()
    {
        Gates gates;
        DeviceManagementState state(gates.sources());
        QSignalSpy changed(&state, &DeviceManagementState::changed);
        auto load = watchTask(state.load());
        QVERIFY(state.isFetching());
        QCOMPARE(changed.count(), 1);
        gates.answerList(0,
                         listAnswer({deviceRow("r1", "dev-1", true), deviceRow("r2", "dev-2", false),
                                     QVariantMap{{"id", "broken"}}},
                                    1, 3));
        settle(load);
        QVERIFY(!state.isFetching());
        QVERIFY(state.fetchFailure().isEmpty());
        QCOMPARE(state.devices().size(), 2);
        QVERIFY(state.devices().at(0).isCurrentDevice);
        QVERIFY(state.devices().at(1).isPending);
        QCOMPARE(state.availableSlots(), 2);
        QCOMPARE(state.shownGeneration(), 1);
        QCOMPARE(changed.count(), 2);

        // A failed reload keeps the rows of the last success and says why.
        auto again = watchTask(state.load());
        gates.answerList(1, QVariantMap{{"success", false}, {"message", "Session expired"}});
        settle(again);
        QCOMPARE(state.fetchFailure(), QStringLiteral("Session expired"));
        QCOMPARE(state.devices().size(), 2);
        QCOMPARE(state.shownGeneration(), 1);
    }

    void supersededLoadIsDropped_data()
    {
        QTest::addColumn<bool>("olderAnswersLast");
        QTest::newRow("older answers after the newer") << true;
        QTest::newRow("older answers before the newer") << false;
    }
    void supersededLoadIsDropped()
    {
        QFETCH(bool, olderAnswersLast);
        Gates gates;
        DeviceManagementState state(gates.sources());
        auto first = watchTask(state.load());
        auto second = watchTask(state.load());
        const QVariant older = listAnswer({deviceRow("old", "dev-9", true)}, 1, 1);
        const QVariant newer =
            listAnswer({deviceRow("new", "dev-1", true), deviceRow("n2", "dev-2", true)}, 2, 5);
        if (olderAnswersLast) {
            gates.answerList(1, newer);
            Gates::settle();
            gates.answerList(0, older);
        } else {
            gates.answerList(0, older);
            Gates::settle();
            QVERIFY(state.isFetching());
            QVERIFY(state.devices().isEmpty());
            gates.answerList(1, newer);
        }
        settle(first);
        settle(second);
        QVERIFY(!state.isFetching());
        QCOMPARE(state.devices().size(), 2);
        QCOMPARE(state.devices().first().id, QStringLiteral("new"));
        QCOMPARE(state.availableSlots(), 3);
        QCOMPARE(state.shownGeneration(), 2);
    }

    void actionOutcome_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        const QVariantMap refused{{"success", false},
                                  {"code", "device_limit_reached"},
                                  {"message", "No free device slot."}};
        QTest::newRow("approve refused") << "approve" << QVariant(refused) << false
                                         << "device_limit_reached" << "No free device slot.";
        QTest::newRow("remove refused, no text") << "remove"
                                                 << QVariant(QVariantMap{{"success", false},
                                                                         {"code", 409}})
                                                 << false << "409" << "";
        QTest::newRow("rename: success as text is no success")
            << "rename" << QVariant(QVariantMap{{"success", "true"}}) << false << "" << "";
        QTest::newRow("remove: not a map") << "remove" << QVariant(QVariantList{}) << false << ""
                                           << "";
        QTest::newRow("rename accepted") << "rename" << QVariant(QVariantMap{{"success", true}})
                                         << true << "" << "";
    }
    void actionOutcome()
    {
        QFETCH(QString, action);
        QFETCH(QVariant, answer);
        QFETCH(bool, ok);
        QFETCH(QString, code);
        QFETCH(QString, message);
        Gates gates;
        DeviceManagementState state(gates.sources());
        std::shared_ptr<TaskWatch<PageOutcome>> act;
        if (action == "approve") {
            act = watchTask(state.approve("r2"));
            gates.approvals[0].setValue(answer.toMap());
        } else if (action == "remove") {
            act = watchTask(state.remove("r2"));
            gates.removals[0].setValue(answer);
        } else {
            act = watchTask(state.rename("r2", "  Office  "));
            QCOMPARE(gates.renamed, QStringList{"r2=Office"});
            gates.renames[0].setValue(answer);
        }
        settle(act);
        const PageOutcome outcome = act->get();
        QCOMPARE(outcome.ok, ok);
        QCOMPARE(outcome.code, code);
        // No row has a message given empty, so an empty text here means none was given.
        QCOMPARE(outcome.message.has_value(), !message.isEmpty());
        QCOMPARE(outcome.message.value_or(QString()), message);
    }

    void blankNameIsRefusedWithoutAsking()
    {
        Gates gates;
        DeviceManagementState state(gates.sources());
        auto act = watchTask(state.rename("r1", " \t "));
        settle(act);
        QVERIFY(gates.renamed.isEmpty());
        QCOMPARE(act->get().ok, false);
        QCOMPARE(act->get().code, QStringLiteral("name_required"));
        QCOMPARE(act->get().message, std::optional<QString>("Device name is required."));
    }

    void failingListEscapesAndKeepsFetching()
    {
        Gates gates;
        DeviceManagementState state(gates.sources());
        auto load = watchTask(state.load());
        gates.lists[0].setError(std::make_exception_ptr(std::runtime_error("offline")));
        settle(load);
        QVERIFY(load->error);
        QVERIFY(state.isFetching());
    }

    // The page is closed while an answer is on the wire: the state is gone when it comes.
    void pageClosedDuringTheSave_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("approve") << "approve";
        QTest::newRow("remove") << "remove";
        QTest::newRow("rename") << "rename";
        QTest::newRow("load") << "load";
    }
    void pageClosedDuringTheSave()
    {
        QFETCH(QString, action);
        Gates gates;
        auto *state = new DeviceManagementState(gates.sources());
        int changes = 0;
        connect(state, &DeviceManagementState::changed, this, [&changes] { ++changes; });
        const QVariantMap accepted{{"success", true}};
        if (action == "load") {
            auto load = watchTask(state->load());
            delete state;
            const int before = changes;
            gates.answerList(0, listAnswer({deviceRow("r1", "dev-1", true)}, 1, 2));
            settle(load);
            QVERIFY(!load->error);
            QCOMPARE(changes, before);
            QCOMPARE(gates.identities.size(), 0);
            return;
        }
        std::shared_ptr<TaskWatch<PageOutcome>> act;
        if (action == "approve") {
            act = watchTask(state->approve("r2"));
            delete state;
            gates.approvals[0].setValue(accepted);
        } else if (action == "remove") {
            act = watchTask(state->remove("r2"));
            delete state;
            gates.removals[0].setValue(accepted);
        } else {
            act = watchTask(state->rename("r2", "Office"));
            delete state;
            gates.renames[0].setValue(accepted);
        }
        settle(act);
        QCOMPARE(act->get().ok, false);
        QCOMPARE(act->get().code, QStringLiteral("page_closed"));
        QCOMPARE(changes, 0);
        QVERIFY(gates.lists.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_DeviceManagementState)
#include "tst_device_management_state.moc"
