/*
 * Checks that TransactionDeletion deletes an entry, reports the outcome and marks the dependent
 * caches stale after a success. The delete stays suspended until the test answers it, so the busy
 * state can be seen in between, while the marking calls finish at once and just log themselves.
 * One table-driven test covers success, refusal and an exception; another destroys the object
 * while the delete is under way.
 */
#include "providers/transaction_deletion.h"
#include "support/task_watch.h"
#include "utils/async_completion.h"

#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

// What the delete answers; nothing: it throws.
using DeleteAnswer = std::optional<Reply<Done>>;
// Lets the optional reply travel through a test data column. The macro has to stand at global
// scope, which is why the alias is outside the unnamed namespace.
Q_DECLARE_METATYPE(DeleteAnswer)

namespace {

// The delete answers when the test says so; "log" keeps the order of calls.
struct Gates
{
    QList<AsyncCompletion<Reply<Done>>> deletes;
    QStringList log;

    TransactionDeletion::Sources sources(bool withPages)
    {
        TransactionDeletion::Sources s;
        // Logs before it suspends, so "delete t1" is recorded at the call. The gate is copied,
        // since a reference into the list might not survive a later emplaceBack.
        s.remove = [this](QString id) -> QCoro::Task<Reply<Done>> {
            log << "delete " + id;
            deletes.emplaceBack();
            const auto gate = deletes.last();
            co_return co_await gate;
        };
        s.markBalancesDirty = [this]() -> QCoro::Task<void> {
            log << "balances";
            co_return;
        };
        // Without pages the function stays empty, and the deletion has to check for that before
        // calling it.
        if (withPages) {
            s.markTransactionsDirty = [this]() -> QCoro::Task<void> {
                log << "pages";
                co_return;
            };
        }
        return s;
    }
};

} // namespace

class tst_TransactionDeletion : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The caches are marked stale only after a success; the transaction pages only where the
    // page keeps them.
    void deleting_data()
    {
        QTest::addColumn<bool>("withPages");
        QTest::addColumn<DeleteAnswer>("answer");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("code");
        // An invalid variant stands for no message at all, which differs from an empty one.
        QTest::addColumn<QVariant>("message");
        QTest::addColumn<QStringList>("log");
        const DeleteAnswer deleted = Reply<Done>::agreed({});
        QTest::newRow("deleted, list page") << true << deleted << true << "" << QVariant()
                                            << QStringList{"delete t1", "balances", "pages"};
        QTest::newRow("deleted, statement page")
            << false << deleted << true << "" << QVariant() << QStringList{"delete t1", "balances"};
        // A refusal passes on what the store gave: here a message and an empty code, in the next
        // row a code and no message.
        QTest::newRow("refused with a message")
            << true << DeleteAnswer(Reply<Done>::refused(QStringLiteral("Already synced")))
            << false << "" << QVariant("Already synced") << QStringList{"delete t1"};
        QTest::newRow("refused with a code alone")
            << true << DeleteAnswer(Reply<Done>::refused(std::nullopt, QStringLiteral("synced")))
            << false << "synced" << QVariant() << QStringList{"delete t1"};
        // The empty optional makes the gate throw. The outcome is then the code "failed" without a
        // message; the exception's text is not passed on.
        QTest::newRow("thrown") << true << DeleteAnswer() << false << "failed" << QVariant()
                                << QStringList{"delete t1"};
    }
    void deleting()
    {
        QFETCH(bool, withPages);
        QFETCH(DeleteAnswer, answer);
        QFETCH(bool, ok);
        QFETCH(QString, code);
        QFETCH(QVariant, message);
        QFETCH(QStringList, log);
        Gates gates;
        TransactionDeletion deletion(gates.sources(withPages));
        QSignalSpy changed(&deletion, &TransactionDeletion::changed);
        auto remove = watchTask(deletion.remove("t1"));
        // The delete is still unanswered, so the busy state must already be set when remove
        // returns.
        QVERIFY(deletion.isDeleting());
        if (answer)
            gates.deletes[0].setValue(*answer);
        else
            gates.deletes[0].setError(std::make_exception_ptr(std::runtime_error("locked")));
        settle(remove);
        QVERIFY(!deletion.isDeleting());
        // One notification when the delete starts and one when it ends, whether it succeeds, is
        // refused or throws.
        QCOMPARE(changed.count(), 2);
        const PageOutcome outcome = remove->get();
        QCOMPARE(outcome.ok, ok);
        QCOMPARE(outcome.code, code);
        // Presence is compared first; a mismatch ends the test here, so the optional is not read
        // while empty.
        QCOMPARE(outcome.message.has_value(), message.isValid());
        if (message.isValid())
            QCOMPARE(*outcome.message, message.toString());
        QCOMPARE(gates.log, log);
    }

    // The page is closed while the delete is on its way: nothing is marked or announced.
    void pageClosedDuringTheSave()
    {
        Gates gates;
        auto *deletion = new TransactionDeletion(gates.sources(true));
        auto remove = watchTask(deletion->remove("t1"));
        int changes = 0;
        // Connected after the delete has started, so the starting notification is not counted and
        // any change seen here would come from the destroyed object's unfinished work.
        connect(deletion, &TransactionDeletion::changed, this, [&changes] { ++changes; });
        delete deletion;
        // Answered with a success, so the missing marks in the log are due to the closed page and
        // not to a refusal.
        gates.deletes[0].setValue(Reply<Done>::agreed({}));
        settle(remove);
        QCOMPARE(remove->get().code, QStringLiteral("page_closed"));
        QCOMPARE(changes, 0);
        QCOMPARE(gates.log, QStringList{"delete t1"});
    }
};

QTEST_GUILESS_MAIN(tst_TransactionDeletion)
#include "tst_transaction_deletion.moc"
