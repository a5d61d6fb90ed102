#include "providers/client_form_state.h"
#include "support/task_watch.h"
#include "utils/async_completion.h"

#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

namespace {

QVariantMap clientRecord()
{
    return {{"client_id", "c7"},
            {"full_name", "Ahmad Karimi"},
            {"created_at", "2026-12-01T08:00:00Z"},
            {"updated_at", "2026-12-01T08:00:00Z"},
            {"opening_transactions", QVariantList{QVariantMap{{"tx_id", "t1"}}, "not a row"}}};
}

// Store writes that answer only when the test says so; "log" keeps the order of calls.
struct Gates
{
    QList<AsyncCompletion<std::optional<QString>>> verifiers;
    // One of the two per save, in call order.
    QList<AsyncCompletion<Reply<CreatedClient>>> creates;
    QList<AsyncCompletion<Reply<Client>>> updates;
    QStringList log;

    ClientFormState::Sources sources()
    {
        ClientFormState::Sources s;
        s.passwordVerifier = [this](QString password) -> QCoro::Task<std::optional<QString>> {
            log << "verifier " + password;
            verifiers.emplaceBack();
            const auto gate = verifiers.last();
            co_return co_await gate;
        };
        s.create = [this](QVariantMap form,
                          std::optional<QString> verifier) -> QCoro::Task<Reply<CreatedClient>> {
            log << "create " + form.value("full_name").toString() + " " + verifier.value_or("-");
            creates.emplaceBack();
            const auto gate = creates.last();
            co_return co_await gate;
        };
        s.update = [this](QString id, ClientCorrection values) -> QCoro::Task<Reply<Client>> {
            log << "update " + id + " " + values.fullName;
            updates.emplaceBack();
            const auto gate = updates.last();
            co_return co_await gate;
        };
        s.markBalancesDirty = [this]() -> QCoro::Task<void> {
            log << "dirty";
            co_return;
        };
        return s;
    }

    static void settleEvents()
    {
        for (int i = 0; i < 8; ++i)
            QCoreApplication::processEvents();
    }
};

} // namespace

class tst_ClientFormState : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The verifier prepared for the password goes with the form; the created record, its
    // opening rows and the password the service shows come back typed; the balances are marked
    // stale after the write.
    void creating_data()
    {
        QTest::addColumn<QVariantMap>("record");
        QTest::addColumn<QVariant>("shownPassword"); // nothing: none given
        QTest::addColumn<bool>("typedClient");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("openingRows");
        QTest::newRow("the store's record and password")
            << clientRecord() << QVariant("Zx81pq") << true << "Zx81pq" << 1;
        QTest::newRow("no record: the form stands in")
            << QVariantMap{} << QVariant() << false << "typed-pw" << 0;
        QTest::newRow("a record that does not read")
            << QVariantMap{{"full_name", "X"}} << QVariant() << false << "typed-pw" << 0;
    }
    void creating()
    {
        QFETCH(QVariantMap, record);
        QFETCH(QVariant, shownPassword);
        QFETCH(bool, typedClient);
        QFETCH(QString, password);
        QFETCH(int, openingRows);
        Gates gates;
        ClientFormState state(gates.sources());
        QSignalSpy changed(&state, &ClientFormState::changed);
        const QVariantMap form{{"full_name", "Ahmad Karimi"}, {"password", "typed-pw"}};
        auto create = watchTask(state.create(form, "typed-pw"));
        QVERIFY(state.isSubmitting());
        QCOMPARE(awaitTask(state.create(form, "typed-pw")).code, QStringLiteral("busy"));
        gates.verifiers[0].setValue(QString("verifier-1"));
        Gates::settleEvents();
        gates.creates[0].setValue(Reply<CreatedClient>::agreed(
            {record, shownPassword.isValid() ? std::optional<QString>(shownPassword.toString())
                                             : std::nullopt}));
        settle(create);
        QCOMPARE(gates.log, (QStringList{"verifier typed-pw", "create Ahmad Karimi verifier-1", "dirty"}));
        QVERIFY(!state.isSubmitting());
        QCOMPARE(changed.count(), 2);
        const ClientSaveOutcome outcome = create->get();
        QVERIFY(outcome.ok);
        QCOMPARE(outcome.client.has_value(), typedClient);
        QCOMPARE(outcome.password, password);
        QCOMPARE(outcome.openingTransactions.size(), openingRows);
        QCOMPARE(outcome.record.value("full_name").toString(),
                 typedClient ? QStringLiteral("Ahmad Karimi") : record.isEmpty() ? "Ahmad Karimi" : "X");
    }

    void refusedAndFailedSaves_data()
    {
        QTest::addColumn<bool>("update");
        QTest::addColumn<bool>("throws");
        QTest::newRow("create refused") << false << false;
        QTest::newRow("create fails") << false << true;
        QTest::newRow("update refused") << true << false;
        QTest::newRow("update fails") << true << true;
    }
    void refusedAndFailedSaves()
    {
        QFETCH(bool, update);
        QFETCH(bool, throws);
        Gates gates;
        ClientFormState state(gates.sources());
        std::shared_ptr<TaskWatch<ClientSaveOutcome>> save;
        if (update) {
            save = watchTask(state.update("c7", ClientCorrection{"New"}));
        } else {
            save = watchTask(state.create({{"full_name", "New"}}, "pw"));
            gates.verifiers[0].setValue(std::nullopt);
            Gates::settleEvents();
        }
        const QString code = QStringLiteral("client_phone_already_in_workspace");
        const auto error = std::make_exception_ptr(std::runtime_error("disk"));
        if (update && throws)
            gates.updates[0].setError(error);
        else if (update)
            gates.updates[0].setValue(Reply<Client>::refused(std::nullopt, code));
        else if (throws)
            gates.creates[0].setError(error);
        else
            gates.creates[0].setValue(Reply<CreatedClient>::refused(std::nullopt, code));
        settle(save);
        const ClientSaveOutcome outcome = save->get();
        QVERIFY(!outcome.ok);
        QCOMPARE(outcome.code, throws ? QStringLiteral("failed") : QStringLiteral("refused"));
        QCOMPARE(outcome.refusal.code, throws ? std::nullopt : std::optional<QString>(code));
        QVERIFY(!outcome.refusal.message);
        QVERIFY(!gates.log.contains("dirty"));
        QVERIFY(!state.isSubmitting());
    }

    void updating()
    {
        Gates gates;
        ClientFormState state(gates.sources());
        auto save = watchTask(state.update("c7", ClientCorrection{"Ahmad K."}));
        gates.updates[0].setValue(Reply<Client>::agreed(Client::fromJson(clientRecord())));
        settle(save);
        QVERIFY(save->get().ok);
        QCOMPARE(save->get().client->id, QStringLiteral("c7"));
        QCOMPARE(gates.log, (QStringList{"update c7 Ahmad K.", "dirty"}));
    }

    // The store's answer to a correction is read once where it arrives: a refusal keeps its
    // code and text; a stored row reads as the client; a row that does not read is refused, so
    // the form stays open instead of announcing a client it cannot show.
    void updateAnswersRead_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("clientId"); // empty: refused
        QTest::addColumn<std::optional<QString>>("code");
        QTest::addColumn<std::optional<QString>>("message");
        QVariantMap noName = clientRecord();
        noName.remove("full_name");
        QVariantMap badStamp = clientRecord();
        badStamp.insert("created_at", "01/12/2026");
        QVariantMap numberName = clientRecord();
        numberName.insert("full_name", 12);
        const auto agreed = [](const QVariantMap &row) {
            return QVariant::fromValue(Reply<QVariantMap>::agreed(row));
        };
        const std::optional<QString> none;
        QTest::newRow("stored row") << agreed(clientRecord()) << "c7" << none << none;
        QTest::newRow("refused with code and text")
            << QVariant::fromValue(Reply<QVariantMap>::refused(QStringLiteral("مشتری مورد نظر یافت نشد."),
                                                               QStringLiteral("client_not_found")))
            << "" << std::optional<QString>("client_not_found")
            << std::optional<QString>("مشتری مورد نظر یافت نشد.");
        QTest::newRow("row without a name") << agreed(noName) << "" << none << none;
        QTest::newRow("unreadable stamp") << agreed(badStamp) << "" << none << none;
        QTest::newRow("name not a text") << agreed(numberName) << "" << none << none;
    }
    void updateAnswersRead()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, clientId);
        QFETCH(std::optional<QString>, code);
        QFETCH(std::optional<QString>, message);
        const Reply<Client> read = ClientFormState::readUpdated(stored.value<Reply<QVariantMap>>());
        QCOMPARE(read.value.has_value(), !clientId.isEmpty());
        if (read.value) {
            QCOMPARE(read.value->id, clientId);
            QCOMPARE(read.value->fullName, QStringLiteral("Ahmad Karimi"));
            return;
        }
        QCOMPARE(read.code, code);
        QCOMPARE(read.message, message);
    }

    // The page is closed while the write is on its way: nothing is marked, nothing announced.
    void pageClosedDuringTheSave_data()
    {
        QTest::addColumn<bool>("update");
        QTest::newRow("create") << false;
        QTest::newRow("update") << true;
    }
    void pageClosedDuringTheSave()
    {
        QFETCH(bool, update);
        Gates gates;
        auto *state = new ClientFormState(gates.sources());
        std::shared_ptr<TaskWatch<ClientSaveOutcome>> save;
        if (update) {
            save = watchTask(state->update("c7", ClientCorrection{}));
        } else {
            save = watchTask(state->create({}, "pw"));
            gates.verifiers[0].setValue(std::nullopt);
            Gates::settleEvents();
        }
        int changes = 0;
        connect(state, &ClientFormState::changed, this, [&changes] { ++changes; });
        delete state;
        if (update)
            gates.updates[0].setValue(Reply<Client>::agreed(Client::fromJson(clientRecord())));
        else
            gates.creates[0].setValue(Reply<CreatedClient>::agreed({clientRecord(), std::nullopt}));
        settle(save);
        QCOMPARE(save->get().code, QStringLiteral("page_closed"));
        QVERIFY(!save->get().ok);
        QCOMPARE(changes, 0);
        QVERIFY(!gates.log.contains("dirty"));
    }
};

QTEST_GUILESS_MAIN(tst_ClientFormState)
#include "tst_client_form_state.moc"
