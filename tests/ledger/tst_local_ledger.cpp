// The local-first ledger operations of the API client over a real encrypted store: the offline
// permission gate, the reads with their paging, the writes with the bookkeeping after them, and
// what a caller gets when the store or the bookkeeping fails. The sync coordinator is replaced
// by one whose runner only counts the passes asked of it.
#include "l10n/app_localizations.h"
#include "l10n/core_localizations.h"
#include "ledger/ledger_fault.h"
#include "ledger/local_ledger.h"
#include "ledger/offline_store.h"
#include "ledger/transaction_cache_service.h"
#include "ledger/workspace_data_refresh_notifier.h"
#include "local/db.h"
#include "platform/preference_store.h"
#include "repositories/connectivity_stream.h"
#include "support/ledger_drafts.h"
#include "support/signed_in_store.h"
#include "sync/workspace_sync_coordinator.h"
#include "utils/json_codec.h"
#include "utils/persian_number_utils.h"
#include "utils/service_reply.h"

#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>
#include <stdexcept>

// Lets a TransactionDraft sit in a QVariant, which is how a test-data table carries its columns.
// draftWritesWhatTheFormMapWrote_data() adds such a column. The macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(TransactionDraft)

namespace {

// The gate's refusal texts, compared word for word through said(). Rewording them in the ledger
// makes the gate's table fail until these are changed to match.
const QString kAccountantOnly = QStringLiteral("این عملیات فقط برای حساب صراف مجاز است.");
const QString kProfileMissing = QStringLiteral("اطلاعات دسترسی حساب در این دستگاه موجود نیست.");
const QString kLevel =
    QStringLiteral("سطح دسترسی فعلی شما اجازه این عملیات را نمی\u200Cدهد.");

// Builds the exact three-key map that said() makes from a refused reply with both a code and a
// message. QVariantMap equality also compares the set of keys, so a refusal without a code must be
// written out by hand instead, as the "Client not found" checks do.
QVariantMap refusal(const QString &code, const QString &message)
{
    return {{"success", false}, {"code", code}, {"message", message}};
}

// A reply in the form the tables compare: {"success"} and the refusal's code and message
// where given.
template <typename T> QVariantMap said(const Reply<T> &reply)
{
    // Success is read from the presence of a value, not from the absence of a code. A missing code
    // or message leaves its key out instead of adding an empty one, so comparing with a two-key
    // map also proves that the reply carried no code.
    QVariantMap answer{{"success", reply.value.has_value()}};
    if (reply.code)
        answer.insert("code", *reply.code);
    if (reply.message)
        answer.insert("message", *reply.message);
    return answer;
}

// The ids of the transactions a read answered: a reply's (none when refused), or the list's.
QStringList idsOf(const QList<Transaction> &rows)
{
    QStringList ids;
    for (const Transaction &row : rows)
        ids << row.id;
    return ids;
}

QStringList idsOf(const Reply<QList<Transaction>> &reply)
{
    // A refused reply and an empty list both give no ids here. Tests that must tell the two apart
    // check reply.value first, as the read past the last page does.
    return idsOf(reply.value.value_or(QList<Transaction>()));
}

QVariantMap said(const std::optional<LedgerRefusal> &denial)
{
    // No denial becomes the empty map. That is why the gate table can use an empty "expected" both
    // to compare with and to choose the branch for an allowed action.
    return denial ? refusal(denial->code, denial->message) : QVariantMap();
}

TransactionDraft deposit(const QString &clientId, double amount)
{
    // All drafts made here share one moment, 20 March 2026 10:00 UTC. The reports test relies on
    // it falling in its March range. A test that needs an order between rows has to set date_time
    // itself, as addTransactions() does.
    return LedgerDrafts::deposit(clientId, amount, Currency::Dollar,
                                 QDateTime(QDate(2026, 3, 20), QTime(10, 0), Qt::UTC));
}

NewClient newClient(const QString &name, const QString &phone)
{
    // Sets just the three fields the callers need; the rest keep the record's defaults. The
    // password matters too, because the ledger hands the typed one back in its answer.
    NewClient client;
    client.fullName = name;
    client.phoneNumber = phone;
    client.password = "secret1";
    return client;
}

ClientCorrection renamed(const QString &name, std::optional<QString> phone = std::nullopt)
{
    // Leaving the phone out keeps phoneNumber unset, which is different from passing the old
    // number again: the phone rule is skipped altogether when no phone is given.
    ClientCorrection correction;
    correction.fullName = name;
    correction.phoneNumber = std::move(phone);
    return correction;
}

// Preferences over the fixture's file that can refuse to write one key, as a full or
// read-only disk would.
class FaultyPreferences : public PreferenceStore
{
public:
    using PreferenceStore::PreferenceStore;
    // The one key whose write throws. Reads and writes of other keys go on as usual, so a test can
    // break the cache mark alone while the profile and user type stay readable.
    QString failingKey;
    void setValue(const QString &key, const QVariant &value) override
    {
        // The check comes before the base class is called, so a refused key keeps its earlier
        // value. The ledger reaches this override because init() installs the object as the
        // PreferenceStore instance.
        if (key == failingKey)
            throw std::runtime_error("preference file is read-only");
        PreferenceStore::setValue(key, value);
    }
};

} // namespace

// Qt Test runs init() and cleanup() around each test function and around each row of a data table,
// so every row starts from a newly built store, preferences and coordinator. Nothing a row writes
// can reach the next one, and the tests may run in any order.
class tst_LocalLedger : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignedInStore> m_store;
    // PreferenceStore::instance() is given a raw pointer to this object in init(), so it has to
    // outlive whatever still reads preferences. cleanup() therefore releases it last.
    std::unique_ptr<FaultyPreferences> m_prefs;
    // The baseline account record: what the fixture stored, made active with full access.
    // setProfile() works on a copy, so changes from one call do not carry over into the next.
    QVariantMap m_profile;
    // Counts the runs of the coordinator's runner. init() sets it back to zero after the start-up
    // work has been drained, so what a test sees was asked for by its own calls.
    int m_syncPasses = 0;
    // A guarded pointer, because the stream belongs to the parent the coordinator passes to the
    // factory and is destroyed with it. The fixture keeps it just to feed connection states.
    QPointer<ConnectivityStream> m_stream;
    // Records the data-changed notices. Tests clear it after their set-up writes and right before
    // the call they examine, so the sizes they compare count that call alone.
    std::unique_ptr<QSignalSpy> m_notices;

    template <typename T> static auto wait(QCoro::Task<T> task)
    {
        // Blocks until the task is done and lets an exception from it come out here, which the
        // tests for thrown store errors depend on. It is static so that lambdas capturing nothing,
        // such as those given to thrown(), can call it.
        return SignedInStore::wait(std::move(task));
    }
    void setProfile(const QVariantMap &changes)
    {
        // Lays the changes over a copy of the baseline. Passing status "pending" and level "full"
        // replaces those two keys and keeps the rest of the record, while an empty map writes the
        // baseline back unchanged.
        QVariantMap profile = m_profile;
        for (auto it = changes.cbegin(); it != changes.cend(); ++it)
            profile.insert(it.key(), it.value());
        m_prefs->setValue("accountant", QString::fromUtf8(JsonCodec::encode(profile)));
    }
    // Lets queued sync requests run.
    static void drainEvents()
    {
        // Handling one queued event may queue another, so a single round could leave a sync pass
        // waiting. The count is bounded and does not wait for time to pass: anything held back by
        // a delay also needs the fixture's clock moved first.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    // The store's row of the transaction with this id; empty when there is none.
    QVariantMap storedRow(const QString &id)
    {
        // Searches the store's own list instead of querying the table, so a row found here is also
        // one the list shows. Callers compare fields of the result, and the empty map of a missing
        // row fails those comparisons.
        for (const QVariantMap &row : wait(OfflineStore::transactions())) {
            if (row.value("id").toString() == id)
                return row;
        }
        return {};
    }

    QString addTransaction(const QString &clientId, double amount)
    {
        // Writes straight to the store, past the ledger's gate and its bookkeeping. Tests use it
        // for set-up and count on it asking for no sync pass: after one such row and one ledger
        // write they still expect exactly one.
        return wait(OfflineStore::createTransaction(deposit(clientId, amount).toStoreForm()))
            .value("id")
            .toString();
    }
    // Many rows in one database transaction, as the store writes them.
    void addTransactions(const QString &clientId, int count)
    {
        // The job holds copies of the client id and the count, so it does not depend on this
        // function's arguments. One shared transaction also spares a separate commit for each of
        // several hundred rows.
        auto db = m_store->database().open();
        auto job = [clientId, count](Db &t) {
            for (int i = 0; i < count; ++i) {
                QVariantMap form = deposit(clientId, 1 + i).toStoreForm();
                // Replaces the fixed moment from deposit() with one minute per row: row 0 is at
                // 00:00 UTC on 1 January 2026 and row 504 at 08:24. With distinct times the
                // newest-to-oldest order does not hang on ties between equal stamps.
                form.insert("date_time",
                            QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC)
                                .addSecs(60LL * i)
                                .toString(Qt::ISODate));
                OfflineStore::createTransactionInDatabase(t, "device-bulk", form, "ws-1");
            }
        };
        wait(db->transaction(std::move(job)));
    }

private Q_SLOTS:
    void init()
    {
        // The order of the steps matters. The store comes first because the preference file lies
        // in its directory, the preferences are installed before the cache service and the
        // coordinator can read them, and the coordinator starts once the account is in place.
        m_store = std::make_unique<SignedInStore>();
        m_prefs = std::make_unique<FaultyPreferences>(m_store->database().dirs().root() +
                                                      "/prefs.ini");
        PreferenceStore::setInstance(m_prefs.get());
        // Starts from the record the fixture left in the preference file, so its other fields stay
        // realistic. The two fields the gate judges are then set explicitly, which gives each test
        // full permission unless it says otherwise.
        m_profile = JsonCodec::decodeObject(m_prefs->string("accountant").toUtf8());
        m_profile.insert("status", "active");
        m_profile.insert("access_level", "full");
        setProfile({});
        m_prefs->setValue("userType", "accountant");
        TransactionCacheService::resetForTesting();

        m_syncPasses = 0;
        // The coordinator itself is the real one; just its outside contacts are replaced. The
        // connection is fed by hand, the pass is only counted, the sign-in check always agrees,
        // and delays go through the Clock so that a test decides when they end.
        WorkspaceSyncCoordinator::Collaborators c;
        c.connectivity = [this](QObject *parent) {
            m_stream = new ConnectivityStream(parent);
            return m_stream.data();
        };
        c.syncRunner = [this]() -> QCoro::Task<void> {
            ++m_syncPasses;
            co_return;
        };
        c.signInCheck = []() -> QCoro::Task<bool> { co_return true; };
        c.delay = [](int ms) { return Clock::instance().sleep(ms); };
        WorkspaceSyncCoordinator::installForTesting(std::move(c));
        WorkspaceSyncCoordinator::instance().start();
        // A connection state counts only after the debounce time, so the clock is moved by exactly
        // that much before draining. Any pass started by going online runs here and is then wiped
        // from the counter; otherwise it would be added to the first write's pass.
        m_stream->feed(true);
        m_store->clock().advance(ConnectivityStream::kDebounceMs);
        drainEvents();
        m_syncPasses = 0;
        // Created last, so notices from the set-up above are not recorded.
        m_notices = std::make_unique<QSignalSpy>(&WorkspaceDataRefreshNotifier::instance(),
                                                 &WorkspaceDataRefreshNotifier::changed);
    }
    void cleanup()
    {
        // Undoes init() from the outside in. The coordinator's collaborators hold this fixture and
        // write to its members, so the coordinator goes while those still exist. The store
        // follows, and the preferences that others read through the shared instance go last.
        m_notices.reset();
        WorkspaceSyncCoordinator::resetForTesting();
        TransactionCacheService::resetForTesting();
        m_store.reset();
        m_prefs.reset();
    }

    // --- The gate ---

    void gateRefusesWithItsMapsAndWritesNothing_data()
    {
        QTest::addColumn<QString>("userType");
        QTest::addColumn<QVariant>("profile"); // a map to merge, a text stored as is, or none
        QTest::addColumn<QString>("action");
        QTest::addColumn<QVariantMap>("expected"); // empty: allowed

        // The empty map is what said() gives when there is no denial.
        const QVariantMap allowed;
        const QVariantMap level = refusal("permission_denied", kLevel);
        const QVariantMap notAccountant = refusal("permission_denied", kAccountantOnly);
        const QVariantMap missing = refusal("profile_unavailable", kProfileMissing);
        auto p = [](const QString &status, const QString &accessLevel) {
            return QVariant(QVariantMap{{"status", status}, {"access_level", accessLevel}});
        };
        const QVariant full = p("active", "full");
        const QStringList actions{"create_transaction", "edit_transaction", "delete_transaction",
                                  "create_client", "edit_client"};

        // Ten rows from five actions: a client user is refused each of them even though the record
        // says active and full, and an accountant with the same record is allowed each. This pins
        // the user type as a condition of its own.
        for (const QString &action : actions) {
            QTest::addRow("client user, %s", qPrintable(action))
                << "client" << full << action << notAccountant;
            QTest::addRow("full, %s", qPrintable(action)) << "accountant" << full << action
                                                           << allowed;
        }
        // A null string, not an empty one: the test body takes null as the sign to remove the key
        // altogether, as on a device where no user type was saved.
        QTest::newRow("no user type") << QString() << full << "create_transaction"
                                      << notAccountant;
        // The user type is checked before the stored record is read.
        QTest::newRow("client user without a record")
            << "client" << QVariant() << "create_transaction" << notAccountant;
        QTest::newRow("no record") << "accountant" << QVariant() << "create_transaction"
                                   << missing;
        QTest::newRow("record is a list") << "accountant" << QVariant("[1,2]")
                                          << "create_transaction" << missing;
        QTest::newRow("record is null") << "accountant" << QVariant("null") << "create_client"
                                        << missing;
        // Text that does not parse is answered differently from text that parses to something
        // other than an object. "[1,2]" and "null" give profile_unavailable, while this cut-off
        // object gives the permission refusal. Both refuse, but the caller sees another code and
        // message.
        QTest::newRow("broken record") << "accountant" << QVariant("{\"status\":")
                                       << "create_transaction" << level;
        // Full access does not help an account that is not active, and a blank status counts as
        // not active.
        for (const QString &status : {"pending", "suspended", "inactive", ""}) {
            QTest::addRow("status '%s'", qPrintable(status))
                << "accountant" << p(status, "full") << "create_transaction" << level;
        }
        // Surrounding spaces and letter case do not count: " Active " passes as active and "FULL "
        // as full. Delete is used because it needs full access; the limited level would be
        // refused.
        QTest::newRow("status ' Active ', level 'FULL '")
            << "accountant" << p(" Active ", "FULL ") << "delete_transaction" << allowed;
        // The limited level may record and edit transactions, but not delete one or touch clients.
        // Each of the five actions has an entry, so widening or narrowing the level in the ledger
        // shows up here by name.
        const QMap<QString, QVariantMap> limited{{"create_transaction", allowed},
                                                 {"edit_transaction", allowed},
                                                 {"delete_transaction", level},
                                                 {"create_client", level},
                                                 {"edit_client", level}};
        for (auto it = limited.cbegin(); it != limited.cend(); ++it) {
            QTest::addRow("limited, %s", qPrintable(it.key()))
                << "accountant" << p("active", "limited") << it.key() << it.value();
        }
        // Levels that grant no writing and levels the gate does not know, including a blank one
        // and "owner", are refused alike. Each is tried with the two actions at the ends of the
        // range: one that the limited level still allows and one that it does not.
        for (const QString &lvl : {"view_only", "restricted", "", "owner"}) {
            for (const QString &action : {"create_transaction", "edit_client"}) {
                QTest::addRow("level '%s', %s", qPrintable(lvl), qPrintable(action))
                    << "accountant" << p("active", lvl) << action << level;
            }
        }
    }
    void gateRefusesWithItsMapsAndWritesNothing()
    {
        QFETCH(QString, userType);
        QFETCH(QVariant, profile);
        QFETCH(QString, action);
        QFETCH(QVariantMap, expected);

        // The client and the transaction exist before the dump is taken, so the edit and delete
        // rows have something to act on and any difference from the dump comes from the action
        // itself.
        const QString client = m_store->addClient("Ahmad", "0700000001");
        const QString tx = addTransaction(client, 10);
        const QString before = m_store->dump();
        m_notices->clear();

        // The raw text branch writes the profile unparsed, because a broken record could not be
        // made through setProfile(), which always encodes a proper object. A missing profile and a
        // missing user type are made by removing their keys.
        if (userType.isNull())
            m_prefs->remove("userType");
        else
            m_prefs->setValue("userType", userType);
        if (!profile.isValid())
            m_prefs->remove("accountant");
        else if (profile.typeId() == QMetaType::QString)
            m_prefs->setValue("accountant", profile.toString());
        else
            setProfile(profile.toMap());

        // The gate is asked directly first and then through the operation below. Both must give
        // the same refusal, and the dump compared at the end covers the question as well as the
        // attempt.
        QCOMPARE(said(wait(LocalLedger::offlineMutationDenial(action))), expected);

        // The last branch takes whatever is left, which today is just "edit_client". A new action
        // added to the table needs its own branch here, or it would be tried as a client edit.
        QVariantMap answer;
        if (action == "create_transaction")
            answer = said(wait(LocalLedger::createTransaction(deposit(client, 20))));
        else if (action == "edit_transaction")
            answer = said(wait(LocalLedger::updateTransaction(tx, deposit(client, 30))));
        else if (action == "delete_transaction")
            answer = said(wait(LocalLedger::deleteTransaction(tx)));
        else if (action == "create_client")
            answer = said(wait(
                LocalLedger::createClient(newClient("Bashir", "0700000002"), SignedInStore::verifier())));
        else
            answer = said(wait(LocalLedger::updateClient(client, renamed("Ahmad K"))));
        drainEvents();

        // An allowed action must succeed, change the stored data and ask for exactly one pass. A
        // refused one must give the complete expected map and leave the dump, the notices and the
        // pass counter untouched.
        if (expected.isEmpty()) {
            QCOMPARE(answer.value("success"), QVariant(true));
            QVERIFY(m_store->dump() != before);
            QCOMPARE(m_syncPasses, 1);
        } else {
            QCOMPARE(answer, expected);
            QCOMPARE(m_store->dump(), before);
            QCOMPARE(m_notices->size(), 0);
            QCOMPARE(m_syncPasses, 0);
        }
    }

    void unknownActionIsRefused()
    {
        // The account here is active with full access, so this refusal comes from the action's
        // name alone: the gate lets through what it knows and refuses the rest.
        QCOMPARE(said(wait(LocalLedger::offlineMutationDenial("delete_everything"))),
                 refusal("permission_denied", kLevel));
    }

    // --- Reads ---

    // The count is taken in the database and must follow the list's rule: live, active clients
    // of the signed-in workspace only.
    void clientCountFollowsTheList()
    {
        // Four clients of ws-1, one then deleted and one archived, leave 4 - 2 = 2. The fifth is
        // added while signed in to ws-2, and the fixture signs back in before counting, so a count
        // without the workspace filter would give 3.
        m_store->addClient("Ahmad", "0700000001");
        const QString deleted = m_store->addClient("Bashir", "0700000002");
        const QString archived = m_store->addClient("Karim", "0700000003");
        m_store->addClient("Nadir", "0700000004");
        m_store->execute("UPDATE client SET deleted_at = '2026-01-01T00:00:00.000Z' WHERE client_id = ?",
                         {deleted});
        m_store->execute("UPDATE client SET lifecycle_state = 'Archived' WHERE client_id = ?",
                         {archived});
        m_store->signIn("ws-2", "0700000035");
        m_store->addClient("Other workspace", "0700000005");
        m_store->signIn("ws-1", "0700000034");

        QCOMPARE(wait(LocalLedger::getClientCount()).value, std::optional<int>(2));
        QCOMPARE(wait(OfflineStore::clients()).size(), 2);
    }

    void readsAnswerTheStoreRows()
    {
        // Bashir is added before Ahmad on purpose: the lists are expected by name, so an answer in
        // order of insertion would put the wrong client first.
        const QString bashir = m_store->addClient("Bashir", "0700000002");
        const QString ahmad = m_store->addClient("Ahmad", "0700000001");
        addTransaction(ahmad, 100);
        addTransaction(bashir, 50);

        const Reply<QList<Client>> clients = wait(LocalLedger::getClients());
        QVERIFY(clients.value);
        QCOMPARE(clients.value->size(), 2);
        QCOMPARE(clients.value->first().id, ahmad); // by name
        QCOMPARE(clients.value->first().fullName, QString("Ahmad"));
        QCOMPARE(clients.value->first().phoneNumber, std::optional<QString>("0700000001"));
        QCOMPARE(wait(LocalLedger::getClientCount()).value, std::optional<int>(2));

        const Reply<QList<ClientBalanceRow>> balances = wait(LocalLedger::getAllClientsBalances());
        QVERIFY(balances.value);
        QCOMPARE(balances.value->size(), 2);
        QCOMPARE(balances.value->first().clientId, ahmad); // by name
        QCOMPARE(balances.value->first().net(Currency::Dollar), 100.0);
        QCOMPARE(balances.value->last().net(Currency::Dollar), 50.0);

        const Reply<AccountantClientDashboard> dashboard =
            wait(LocalLedger::getClientDashboardForAccountant(ahmad));
        QVERIFY(dashboard.value);
        QCOMPARE(dashboard.value->recentTransactions.size(), 1);
        QCOMPARE(dashboard.value->recentTransactions.first().senderAmount,
                 std::optional<double>(100));
        // Compares the whole record with the one read from the store's own map, so a field the
        // ledger dropped or changed on the way is caught even though the lines above check just a
        // few.
        QCOMPARE(*dashboard.value, AccountantClientDashboard::fromStoreMap(
                                       *wait(OfflineStore::clientDashboard(ahmad))));
        // An unknown client is a refusal with a message and no code. The two-key map also proves
        // that no code was added.
        QCOMPARE(said(wait(LocalLedger::getClientDashboardForAccountant("nobody"))),
                 QVariantMap({{"success", false}, {"message", "Client not found"}}));

        // The range holds 20 March, the day of both deposits, so the total is 100 + 50 = 150 over
        // two transactions.
        const Reply<ReportData> report = wait(LocalLedger::getReportsData(
            QString("2026-03-01"), QString("2026-03-31"), AccountingPeriodScope::current));
        QVERIFY(report.value);
        QCOMPARE(report.value->totalDepositDollar, 150.0);
        QCOMPARE(report.value->totalTransactions, 2);
        QCOMPARE(report.value->transactions.size(), 2);
        QCOMPARE(report.value->transactions.first().senderCurrency, Currency::Dollar);
    }

    // Rows reach the store from other devices too. One whose stamps do not read refuses each
    // read that lists it (named, not dropped: a list without it would pass for the ledger);
    // an amount kept as grouped text is its number.
    void storedRowsAreReadIntoRecords_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("readable");
        QTest::newRow("amount with a thousands comma") << "sender_amount" << "1,500" << true;
        QTest::newRow("date that is no stamp") << "date_time" << "yesterday" << false;
        QTest::newRow("recording time that is no stamp") << "created_at" << "later" << false;
    }
    void storedRowsAreReadIntoRecords()
    {
        QFETCH(QString, column);
        QFETCH(QString, stored);
        QFETCH(bool, readable);
        // The row of 20 stays intact, so a refusal below is caused by one odd row among good ones,
        // and a wrong conversion of the other amount cannot be hidden by a list of one.
        const QString ahmad = m_store->addClient("Ahmad", "0700000001");
        addTransaction(ahmad, 20);
        const QString odd = addTransaction(ahmad, 1500);
        // A column name cannot be bound as a parameter, so it is put into the text; it comes from
        // the fixed table above. The value is bound. The table name needs its quotes because
        // TRANSACTION is a keyword in SQL.
        m_store->execute(QStringLiteral("UPDATE \"transaction\" SET %1 = ? WHERE tx_id = ?")
                             .arg(column),
                         {stored, odd});

        const Reply<QList<Transaction>> page = wait(LocalLedger::getTransactions(0));
        const Reply<ReportData> report =
            wait(LocalLedger::getReportsData(std::nullopt, std::nullopt));
        QCOMPARE(bool(page.value), readable);
        QCOMPARE(bool(report.value), readable);
        // The two replies carry the failure as a message that names the column. The recent list is
        // returned bare, with no place for a message, so the same failure leaves it as an
        // exception.
        if (!readable) {
            QVERIFY(page.message && page.message->contains(column));
            QVERIFY(report.message && report.message->contains(column));
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                     wait(LocalLedger::getRecentTransactions()));
            return;
        }
        const QList<Transaction> recent = wait(LocalLedger::getRecentTransactions());
        // All three reads must hold both rows, the odd one exactly once, and read the text "1,500"
        // as 1500. Parsing that stopped at the comma would give 1.
        for (const QList<Transaction> &rows : {*page.value, report.value->transactions, recent}) {
            QCOMPARE(rows.size(), 2);
            QCOMPARE(idsOf(rows).count(odd), 1);
            for (const Transaction &row : rows)
                QCOMPARE(row.senderAmount, row.id == odd ? 1500.0 : 20.0);
        }
    }

    // A stored client the record cannot read refuses the whole list: a list without that
    // client would pass for the workspace's own.
    void anUnreadableClientRowRefusesTheList()
    {
        m_store->addClient("Ahmad", "0700000001");
        const QString bashir = m_store->addClient("Bashir", "0700000002");
        m_store->execute("UPDATE client SET created_at = 'yesterday' WHERE client_id = ?", {bashir});
        const Reply<QList<Client>> clients = wait(LocalLedger::getClients());
        // The refusal has to name the column, so that the row can be found; an empty list with
        // success would hide the trouble.
        QVERIFY(!clients.value);
        QVERIFY(clients.message && clients.message->contains("created_at"));
    }

    void transactionListsPageThroughTheRows()
    {
        const QString ahmad = m_store->addClient("Ahmad", "0700000001");
        // Five rows more than the ledger's page of 500, so the second page is a short one. The ids
        // are compared with the store's full list, which checks the order and the joint between
        // the pages as well as the sizes.
        addTransactions(ahmad, 505);
        const QList<QVariantMap> all = wait(OfflineStore::transactions());
        QCOMPARE(all.size(), 505);

        QStringList expected;
        for (const QVariantMap &row : all)
            expected << row.value("id").toString();

        QCOMPARE(idsOf(wait(LocalLedger::getTransactions(0))), expected.mid(0, 500));
        QCOMPARE(idsOf(wait(LocalLedger::getTransactions(500))), expected.mid(500));
        // An offset past the end is a success with no rows, not a refusal; a caller that pages
        // until nothing comes back relies on that.
        const Reply<QList<Transaction>> beyond = wait(LocalLedger::getTransactions(900));
        QVERIFY(beyond.value);
        QVERIFY(beyond.value->isEmpty());
        QCOMPARE(idsOf(wait(LocalLedger::getRecentTransactions())), expected.mid(0, 10));
        // Fewer when fewer are asked for, never more than ten, and a count below one is none
        // (the store would read "no limit" as every row).
        QCOMPARE(idsOf(wait(LocalLedger::getRecentTransactions(3))), expected.mid(0, 3));
        QCOMPARE(idsOf(wait(LocalLedger::getRecentTransactions(50))), expected.mid(0, 10));
        QVERIFY(wait(LocalLedger::getRecentTransactions(-1)).isEmpty());

        // Statement pages of 100 from page 1.
        const auto pageIds = [](const Reply<QList<ClientTransactionRow>> &answer) {
            // A refused statement gives no ids, and an id missing from a row becomes an empty
            // string. The size and first-id checks below fail in those cases.
            QStringList out;
            for (const ClientTransactionRow &row : answer.value.value_or(QList<ClientTransactionRow>()))
                out << row.id.value_or(QString());
            return out;
        };
        const QStringList page1 =
            pageIds(wait(LocalLedger::getClientTransactionsForAccountant(ahmad, 1)));
        const QStringList page3 =
            pageIds(wait(LocalLedger::getClientTransactionsForAccountant(ahmad, 3)));
        QCOMPARE(page1.size(), 100);
        QCOMPARE(page3.size(), 100);
        // Statement pages count from 1, so page 3 starts at offset (3 - 1) * 100 = 200, which is
        // the offset given to the store here. Counting from 0 would start it at 300.
        QList<QVariantMap> fromStore = wait(OfflineStore::clientTransactions(ahmad, 200));
        QCOMPARE(page3.first(), fromStore.first().value("id").toString());
        QVERIFY(page1.first() != page3.first());
    }

    void todaysListKeepsRowsRecordedOnTheKabulDay()
    {
        // Kabul is four and a half hours ahead of UTC: 20:00 becomes 00:30 on 21 March, 19:00
        // becomes 23:30 on the 20th, and 06:00 becomes 10:30 on the 21st. The three rows share the
        // same date_time on 20 March, so what decides is when they were recorded, not the date
        // they carry.
        const QString ahmad = m_store->addClient("Ahmad", "0700000001");
        // Recorded at 20:00 UTC on 20 March: already 21 March in Kabul, the fixture's today.
        m_store->clock().setNow(QDateTime(QDate(2026, 3, 20), QTime(20, 0), Qt::UTC));
        const QString late = addTransaction(ahmad, 1);
        m_store->clock().setNow(QDateTime(QDate(2026, 3, 20), QTime(19, 0), Qt::UTC));
        addTransaction(ahmad, 2); // 23:30 on 20 March in Kabul
        m_store->clock().setNow(QDateTime(QDate(2026, 3, 21), QTime(6, 0), Qt::UTC));
        const QString now = addTransaction(ahmad, 3);

        const Reply<QList<Transaction>> today = wait(LocalLedger::getTransactions(0, true));
        QVERIFY(today.value);
        // Both sides are sorted because this test is about which rows belong to the day, not about
        // their order.
        QStringList ids = idsOf(today);
        ids.sort();
        QStringList expected{late, now};
        expected.sort();
        QCOMPARE(ids, expected);
    }

    void statementKnowsArchivedButNotDeletedClients()
    {
        const QString ahmad = m_store->addClient("Ahmad", "0700000001");
        const QString bashir = m_store->addClient("Bashir", "0700000002");
        addTransaction(ahmad, 5);
        m_store->execute("UPDATE client SET lifecycle_state = 'Archived' WHERE client_id = ?;",
                         {ahmad});
        m_store->execute("UPDATE client SET deleted_at = '2026-03-21T00:00:00Z' WHERE client_id "
                         "= ?;",
                         {bashir});
        // The whole period is asked for, and an archived client's row must still be there:
        // archiving takes a client off the lists but keeps the statement readable.
        const Reply<QList<ClientTransactionRow>> archived = wait(
            LocalLedger::getClientTransactionsForAccountant(ahmad, 1, AccountingPeriodScope::all));
        QVERIFY(archived.value);
        QCOMPARE(archived.value->size(), 1);
        const QVariantMap notFound{{"success", false}, {"message", "Client not found"}};
        // A deleted client and an id that never existed get the same answer, so a caller cannot
        // tell one from the other.
        QCOMPARE(said(wait(LocalLedger::getClientTransactionsForAccountant(bashir, 1))), notFound);
        QCOMPARE(said(wait(LocalLedger::getClientTransactionsForAccountant("never", 1))), notFound);
    }

    // A store failure of a read names the store's own trouble, not the connection.
    void readFailuresAnswerTheStoreMessage()
    {
        const Reply<ReportData> badDate =
            wait(LocalLedger::getReportsData(QString("21/03/2026"), std::nullopt));
        QVERIFY(!badDate.value);
        const QString badDateMessage = badDate.message.value_or(QString());
        QVERIFY(!badDateMessage.isEmpty());
        QVERIFY(badDateMessage != ServiceReply::connectionErrorMessage());
        QVERIFY(badDateMessage != ServiceReply::offlineMessage());
        // The same malformed date is given to the store directly, and its exception text must be
        // the ledger's message word for word. QFAIL covers the case where the store accepts the
        // date, which would leave nothing to compare.
        try {
            wait(OfflineStore::reportData(QString("21/03/2026"), std::nullopt));
            QFAIL("the store took a malformed date");
        } catch (const std::exception &e) {
            QCOMPARE(badDateMessage, QString::fromUtf8(e.what()));
        }

        m_store->signOut(); // no workspace to read
        QString storeText;
        // Takes the store's text for a missing workspace from one direct call. The check after it
        // makes sure that the call did throw; with an empty text the comparisons below would prove
        // nothing.
        try {
            wait(OfflineStore::clients());
        } catch (const std::exception &e) {
            storeText = QString::fromUtf8(e.what());
        }
        QVERIFY(!storeText.isEmpty());
        const QVariantMap expected{{"success", false}, {"message", storeText}};
        QCOMPARE(said(wait(LocalLedger::getClients())), expected);
        QCOMPARE(said(wait(LocalLedger::getClientCount())), expected);
        QCOMPARE(said(wait(LocalLedger::getTransactions(0))), expected);
        QCOMPARE(said(wait(LocalLedger::getAllClientsBalances())), expected);
        // "x" names no client, yet the answer is the missing workspace and not "Client not found":
        // the workspace is settled before the client is looked up.
        QCOMPARE(said(wait(LocalLedger::getClientDashboardForAccountant("x"))), expected);
        QCOMPARE(said(wait(LocalLedger::getClientTransactionsForAccountant("x", 1))), expected);
        // The bare list has no reply to carry the message, so here the store's exception passes
        // through.
        QVERIFY_THROWS_EXCEPTION(std::exception, wait(LocalLedger::getRecentTransactions()));
    }

    // A damaged page is met at the open or at the read, depending on where it lies; either
    // way every read and write names it DATABASE_DAMAGED with the catalogue's words, never
    // the engine's generic error.
    void aDamagedFileIsNamedOnReadsAndWrites()
    {
        // Long names in 240 rows make the file large enough for the middle pages to hold data. The
        // check for more than 8 pages below guards that assumption.
        QString clientId;
        for (int i = 0; i < 240; ++i)
            clientId = m_store->addClient(QStringLiteral("Client %1 ").arg(i) + QString(80, 'x'));
        const QString path = m_store->database().path();
        // The store has to let go of its connection before the file is changed from outside, so
        // that the next read opens the file anew and meets the damage instead of pages it already
        // holds.
        m_store->database().forget();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        const qint64 pages = file.size() / 4096;
        QVERIFY(pages > 8);
        // Three pages in a row from the middle, each overwritten 200 bytes in. With 20 pages,
        // these are the ones at index 10, 11 and 12, and the first write lands at 10 * 4096 + 200
        // = 41160. The start of the file stays as it was.
        for (qint64 page = pages / 2; page < pages / 2 + 3; ++page) {
            file.seek(page * 4096 + 200);
            file.write("damage");
        }
        file.close();

        // The message is taken from the catalogue for the current locale, so the test does not
        // depend on the language of the machine it runs on.
        const QVariantMap damaged{{"success", false},
                                  {"code", "DATABASE_DAMAGED"},
                                  {"message", AppLocalizations::forLocale(QLocale()).core().databaseDamaged()}};
        QCOMPARE(said(wait(LocalLedger::getClients())), damaged);
        QCOMPARE(said(wait(LocalLedger::getAllClientsBalances())), damaged);
        QCOMPARE(said(wait(LocalLedger::createTransaction(deposit(clientId, 5)))), damaged);
        const QVariantMap client = said(wait(
            LocalLedger::createClient(newClient("Late", "0700000009"), SignedInStore::verifier())));
        QCOMPARE(client, damaged);
    }

    // One byte changed in a page but the first, one page at a time: the reads the pages make
    // (the client list, a client's page, the transactions, the reports, the home figures, the
    // Safe) and a write either succeed or name the damaged file with the catalogue's words and
    // what to do, never the engine's bare error.
    void everyDamagedPageIsNamedByEveryRead()
    {
        QString clientId;
        for (int i = 0; i < 12; ++i)
            clientId = m_store->addClient(QStringLiteral("Client %1 ").arg(i) + QString(60, 'x'));
        addTransactions(clientId, 60);
        // One write through the ledger on the intact file shows that the operations work, so
        // failures in the sweep come from the damage.
        QVERIFY(wait(LocalLedger::createTransaction(deposit(clientId, 5))).value);
        const QString path = m_store->database().path();
        m_store->database().forget();
        // The intact bytes are kept in memory and each round starts from them. Damage therefore
        // never adds up, and a failure can be put down to one page.
        QByteArray pristine;
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            pristine = file.readAll();
        }
        QVERIFY(pristine.size() % 4096 == 0);

        const QVariantMap damaged{
            {"success", false},
            {"code", "DATABASE_DAMAGED"},
            {"message", AppLocalizations::forLocale(QLocale()).core().databaseDamaged()}};
        // Failures without the proper name are collected rather than stopping the test, so one run
        // lists each page and read that went wrong. "named" counts the proper ones.
        QStringList bare;
        int named = 0;
        // A success is accepted without comment, because a read may never touch the changed page.
        // A refusal must equal the whole expected map, code and message included.
        auto answer = [&](int page, const char *what, const auto &given) {
            const QVariantMap reply = said(given);
            if (reply.value("success").toBool())
                return;
            if (reply == damaged)
                ++named;
            else
                bare << QStringLiteral("page %1, %2: %3")
                            .arg(page)
                            .arg(what, reply.value("message").toString());
        };
        // For calls that report by throwing. The exception is classified inside the handler
        // because std::current_exception() holds it only there.
        auto thrown = [&](int page, const char *what, const std::function<void()> &read) {
            try {
                read();
            } catch (const std::exception &e) {
                if (LedgerFault::isDamage(std::current_exception()))
                    ++named;
                else
                    bare << QStringLiteral("page %1, %2: %3").arg(page).arg(what, e.what());
            }
        };
        // Every fifth page: schema, table and index pages all come round, and each open costs
        // a key derivation (every page one by one is the engine-level sweep's work).
        for (int page = 2; page <= pristine.size() / 4096; page += 5) {
            // Pages count from 1, so page 2 is changed at byte 4096 + 100 = 4196 and page 7 at 6 *
            // 4096 + 100 = 24676. XOR with a value other than zero always gives a different byte,
            // whatever was there.
            QByteArray bytes = pristine;
            const int at = (page - 1) * 4096 + 100;
            bytes[at] = char(bytes[at] ^ 0x5a);
            // Each round ends with a write, which may leave a journal behind. On the next open it
            // would be played back into the fresh copy and change more than the one byte.
            QFile::remove(path + "-journal");
            {
                QFile file(path);
                // Truncating matters because the write at the end of a round may have made the
                // file longer than the intact copy; leftover pages would stay at its end.
                QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                file.write(bytes);
            }
            answer(page, "client list", wait(LocalLedger::getClients()));
            answer(page, "client page", wait(LocalLedger::getClientDashboardForAccountant(clientId)));
            answer(page, "reports", wait(LocalLedger::getReportsData(std::nullopt, std::nullopt)));
            answer(page, "transactions", wait(LocalLedger::getTransactions(0)));
            answer(page, "balances", wait(LocalLedger::getAllClientsBalances()));
            thrown(page, "home figures", [] { wait(OfflineStore::dashboardActivitySummary()); });
            thrown(page, "home balances", [] { wait(OfflineStore::clientBalances()); });
            thrown(page, "recent", [] { wait(LocalLedger::getRecentTransactions()); });
            thrown(page, "safe", [] { wait(OfflineStore::safeDashboard()); });
            // The write comes last so that the reads before it see a file with the single changed
            // byte and nothing else.
            answer(page, "write", wait(LocalLedger::createTransaction(deposit(clientId, 5))));
            // Closes this round's file before the next round replaces it, and makes the next read
            // open the new bytes.
            m_store->database().forget();
        }
        QVERIFY2(bare.isEmpty(), qPrintable(bare.join(QLatin1Char('\n'))));
        // Without this check the sweep would also pass if no read ever met a damaged page.
        QVERIFY(named > 0);
    }

    // --- Writes ---

    void createTransactionMarksTheCacheBeforeTheNoticeAndAsksForSync()
    {
        const QString ahmad = m_store->addClient("Ahmad", "0700000001");
        addTransaction(ahmad, 40);
        // Filled in by the listener at the moment of the notice. Reading the flag after the call
        // would not show whether the mark came first, and a listener that reloads on the notice
        // must already find the cache marked.
        bool dirtyAtNotice = false;
        QString noticeSeen;
        QMetaObject::Connection c = connect(
            &WorkspaceDataRefreshNotifier::instance(), &WorkspaceDataRefreshNotifier::changed,
            this, [&] {
                dirtyAtNotice = PreferenceStore::instance().value("transactions_dirty_v1").toBool();
            });
        // Set to false beforehand, so a true seen by the listener can come just from the write
        // under test.
        m_prefs->setValue("transactions_dirty_v1", false);
        m_notices->clear();

        const Reply<StoredTransaction> answer =
            wait(LocalLedger::createTransaction(deposit(ahmad, 60)));
        // The listener refers to local variables of this function, so it has to be gone before
        // they are.
        disconnect(c);
        drainEvents();
        QVERIFY(answer.value);
        const QVariantMap tx = storedRow(answer.value->id);
        QCOMPARE(tx.value("sender_id").toString(), ahmad);
        // The summary is the balance after the write: the earlier 40 plus the new 60 gives 100. It
        // is then compared with what the store itself answers for the client.
        QVERIFY(answer.value->balanceSummary);
        QCOMPARE(answer.value->balanceSummary->net(Currency::Dollar), 100.0);
        QCOMPARE(*answer.value->balanceSummary,
                 ClientBalanceRow::fromSummary(ahmad, wait(OfflineStore::clientBalanceSummary(ahmad))));
        QCOMPARE(m_notices->size(), 1);
        QVERIFY(dirtyAtNotice);
        QCOMPARE(m_syncPasses, 1);
    }

    void internalTransferAnswersTheSenderLegWithBothLegs()
    {
        const QString ahmad = m_store->addClient("Ahmad", "0700000001");
        const QString bashir = m_store->addClient("Bashir", "0700000002");
        // Turned from a deposit into a payment from one client to another. The custom receiver
        // name belongs to a receiver who is not a client, so it is cleared.
        TransactionDraft form = deposit(ahmad, 100);
        form.type = TransactionType::Withdrawal;
        form.receiverId = bashir;
        form.receiverName = "Bashir";
        form.receiverType = ReceiverType::Client;
        form.customReceiverName.reset();
        form.receiverAmount = 100.0;
        form.receiverCurrency = Currency::Dollar;
        form.moneyRoute = MoneyRoute::InternalTransfer;
        const Reply<StoredTransaction> answer = wait(LocalLedger::createTransaction(form));
        QVERIFY(answer.value);
        // The answer names the sender's leg; both legs are stored under one transfer.
        const QVariantMap tx = storedRow(answer.value->id);
        QCOMPARE(tx.value("sender_id").toString(), ahmad);
        QCOMPARE(tx.value("transfer_leg").toString(), QStringLiteral("Sender"));
        // Adds one for each stored row that shares the answered row's transfer group. Two means
        // that both legs were written and tied together; the sender's balance then falls by 100.
        int legs = 0;
        for (const QVariantMap &row : wait(OfflineStore::transactions()))
            legs += row.value("transfer_group_id") == tx.value("transfer_group_id");
        QCOMPARE(legs, 2);
        QVERIFY(answer.value->balanceSummary);
        QCOMPARE(answer.value->balanceSummary->net(Currency::Dollar), -100.0);
    }

    void storeRefusalOfATransactionWritesNothing()
    {
        const QString ahmad = m_store->addClient("Ahmad", "0700000001");
        TransactionDraft form = deposit(ahmad, 100);
        form.moneyRoute = MoneyRoute::InternalTransfer; // without a receiving client
        const QString before = m_store->dump();
        m_notices->clear();
        // A refused write is answered with the general connection message and no code, unlike a
        // failed read, which passes on the store's own text. The dump shows that not even one leg
        // of the transfer was left behind.
        const QVariantMap answer = said(wait(LocalLedger::createTransaction(form)));
        drainEvents();
        QCOMPARE(answer, QVariantMap({{"success", false},
                                      {"message", ServiceReply::connectionErrorMessage()}}));
        QCOMPARE(m_store->dump(), before);
        QCOMPARE(m_notices->size(), 0);
        QCOMPARE(m_syncPasses, 0);
    }

    // A draft is written exactly as the form's key map was: the same stored rows and the same
    // outbox payload text, once the fresh ids are masked. "before" is the map the form used to
    // send, written by the store as the ledger used to hand it on.
    void draftWritesWhatTheFormMapWrote_data()
    {
        QTest::addColumn<QVariantMap>("before");
        QTest::addColumn<TransactionDraft>("after");
        QTest::addColumn<bool>("edit");
        // The 250 milliseconds are there to show whether fractions of a second survive. The map
        // carries the moment as local text without a zone and the draft as a UTC time; both must
        // end up stored the same.
        const QDateTime at(QDate(2026, 3, 20), QTime(10, 0, 0, 250), Qt::UTC);
        const QString localText = at.toLocalTime().toString("yyyy-MM-ddTHH:mm:ss.zzz");
        // "<A>" and "<B>" stand in for client ids, which do not exist until the test body has
        // added the clients; the body puts the real ones in.
        const QVariantMap deposit{{"date_time", localText},
                                  {"type", "Deposit"},
                                  {"sender_id", "<A>"},
                                  {"sender_name", "Ahmad"},
                                  {"receiver_id", QVariant()},
                                  {"receiver_name", "To accountant account"},
                                  {"receiver_type", "Other"},
                                  {"custom_receiver_name", "To accountant account"},
                                  {"sender_amount", 1234.5},
                                  {"sender_currency", "Dollar"},
                                  {"receiver_amount", QVariant()},
                                  {"receiver_currency", QVariant()},
                                  {"commission_amount", 0.0},
                                  {"receiver_phone_number", QVariant()},
                                  {"status", "Pending"},
                                  {"note", "first"},
                                  {"locale_name", "fa"},
                                  {"money_route", "Safe"}};
        // Receiver id, receiver amount, commission, status, locale and route are left unset here.
        // The row therefore also pins the draft's defaults to the map's null values, zero
        // commission, "Pending", "fa" and "Safe". Changing one of those defaults breaks this row.
        TransactionDraft depositDraft;
        depositDraft.dateTime = at;
        depositDraft.type = TransactionType::Deposit;
        depositDraft.senderId = "<A>";
        depositDraft.senderName = "Ahmad";
        depositDraft.receiverName = "To accountant account";
        depositDraft.receiverType = ReceiverType::Other;
        depositDraft.customReceiverName = "To accountant account";
        depositDraft.senderAmount = 1234.5;
        depositDraft.senderCurrency = Currency::Dollar;
        depositDraft.note = "first";
        QTest::newRow("deposit") << deposit << depositDraft << false;

        QVariantMap transfer = deposit;
        transfer.insert("type", "Withdrawal");
        transfer.insert("receiver_id", "<B>");
        transfer.insert("receiver_name", "Bashir");
        transfer.insert("receiver_type", "Client");
        transfer.insert("custom_receiver_name", QVariant());
        transfer.insert("receiver_amount", 7000.0);
        transfer.insert("receiver_currency", "Afghani");
        transfer.insert("commission_amount", 5.0);
        transfer.insert("status", "Confirmed");
        transfer.insert("note", QVariant());
        transfer.insert("locale_name", "en");
        transfer.insert("money_route", "InternalTransfer");
        TransactionDraft transferDraft = depositDraft;
        transferDraft.type = TransactionType::Withdrawal;
        transferDraft.receiverId = "<B>";
        transferDraft.receiverName = "Bashir";
        transferDraft.receiverType = ReceiverType::Client;
        transferDraft.customReceiverName.reset();
        transferDraft.receiverAmount = 7000.0;
        transferDraft.receiverCurrency = Currency::Afghani;
        transferDraft.commissionAmount = 5;
        transferDraft.status = Status::Confirmed;
        transferDraft.note.reset();
        transferDraft.localeName = "en";
        transferDraft.moneyRoute = MoneyRoute::InternalTransfer;
        QTest::newRow("internal transfer") << transfer << transferDraft << false;

        // An edit sends an untouched date back as the stored UTC text; here it pays Bashir
        // from the Safe instead.
        QVariantMap edit = transfer;
        // The same moment as in the other rows, but written as UTC text with its zone mark, while
        // the draft keeps its date unchanged. Both forms have to be stored as one value.
        edit.insert("date_time", at.toString(Qt::ISODateWithMs));
        edit.insert("receiver_phone_number", "0700000077");
        edit.insert("note", "paid in cash");
        edit.insert("money_route", "Safe");
        TransactionDraft editDraft = transferDraft;
        editDraft.receiverPhoneNumber = "0700000077";
        editDraft.note = "paid in cash";
        editDraft.moneyRoute = MoneyRoute::Safe;
        QTest::newRow("edit") << edit << editDraft << true;
    }
    void draftWritesWhatTheFormMapWrote()
    {
        QFETCH(QVariantMap, before);
        QFETCH(TransactionDraft, after);
        QFETCH(bool, edit);
        const QString ahmad = m_store->addClient("Ahmad", "0700000001");
        const QString bashir = m_store->addClient("Bashir", "0700000002");
        // Replaces the placeholders on the map's side; the draft's ids are set right after. The
        // fetched variables are copies, so the table itself is not changed.
        for (const QString &key : {QString("sender_id"), QString("receiver_id")}) {
            if (before.value(key) == "<A>")
                before.insert(key, ahmad);
            if (before.value(key) == "<B>")
                before.insert(key, bashir);
        }
        after.senderId = ahmad;
        if (after.receiverId)
            after.receiverId = bashir;

        // Each side: the rows its write added or changed and the outbox payload it queued, fresh
        // ids masked.
        auto written = [this](auto write, const QString &editedId) {
            // Notes the highest row number so far, so that a create can be told from the rows
            // already there. On an empty table MAX gives NULL, which is taken as 0 below. An edit
            // adds no row, so its row is fetched by id instead.
            const QVariant lastRow =
                m_store->query("SELECT MAX(rowid) AS n FROM \"transaction\";")[0].value("n");
            write();
            QString payload = m_store->query("SELECT payload FROM change_log ORDER BY rowid DESC "
                                             "LIMIT 1;")[0].value("payload").toString();
            QList<QVariantMap> rows =
                editedId.isEmpty()
                    ? m_store->query("SELECT * FROM \"transaction\" WHERE rowid > ? ORDER BY rowid;",
                                     {lastRow.isNull() ? QVariant(0) : lastRow})
                    : m_store->query("SELECT * FROM \"transaction\" WHERE tx_id = ?;", {editedId});
            // The ids are new on each write and would make equal writes look different. They are
            // replaced in the payload and taken out of the row. A deposit has no transfer group,
            // and the empty text is skipped because replacing an empty string would insert the
            // mask between all characters.
            for (QVariantMap &row : rows) {
                for (const char *key : {"tx_id", "transfer_group_id"}) {
                    const QString id = row.value(key).toString();
                    if (!id.isEmpty())
                        payload.replace(id, "<id>");
                    row.remove(key);
                }
            }
            return std::pair{payload, rows};
        };
        std::pair<QString, QList<QVariantMap>> old;
        std::pair<QString, QList<QVariantMap>> now;
        // Each side edits a row of its own, and both rows start out equal. Editing the same row
        // twice would let the second write start from the result of the first.
        if (edit) {
            const QString first = addTransaction(ahmad, 100);
            const QString second = addTransaction(ahmad, 100);
            old = written([&] { wait(OfflineStore::updateTransaction(first, before)); }, first);
            now = written([&] { QVERIFY(wait(LocalLedger::updateTransaction(second, after)).value); },
                          second);
        } else {
            old = written([&] { wait(OfflineStore::createTransaction(before)); }, QString());
            now = written([&] { QVERIFY(wait(LocalLedger::createTransaction(after)).value); },
                          QString());
        }
        QCOMPARE(now.second.size(), old.second.size());
        // Two empty lists would also be equal, and a payload without the written id would not be
        // the one looked for. These two checks make sure that there was something to compare.
        QVERIFY(!now.second.isEmpty());
        QCOMPARE(now.second, old.second);
        QVERIFY(now.first.contains("<id>"));
        QCOMPARE(now.first, old.first);
    }

    // Once the store committed, a failing cache mark must not turn the answer into a failure:
    // the caller would record the same transaction a second time.
    void aCommittedWriteSucceedsThoughTheCacheMarkFails()
    {
        // The row to be deleted is written before the preferences begin to fail, so it exists
        // whatever the ledger makes of the failure.
        const QString ahmad = m_store->addClient("Ahmad", "0700000001");
        const QString voided = addTransaction(ahmad, 5);
        m_prefs->failingKey = "transactions_dirty_v1";
        m_notices->clear();
        // One call covers one message, so it is repeated before each write. It also works as a
        // check: Qt Test fails the test when the expected warning does not come.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("marking the transaction cache failed"));
        const Reply<StoredTransaction> created =
            wait(LocalLedger::createTransaction(deposit(ahmad, 60)));
        QVERIFY(created.value);
        const QString id = created.value->id;
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("marking the transaction cache failed"));
        const Reply<StoredTransaction> edited =
            wait(LocalLedger::updateTransaction(id, deposit(ahmad, 70)));
        QVERIFY(edited.value);
        QCOMPARE(edited.value->id, id);
        // An edit answers the id without a balance summary, unlike a create.
        QVERIFY(!edited.value->balanceSummary);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("marking the transaction cache failed"));
        QCOMPARE(said(wait(LocalLedger::deleteTransaction(voided))),
                 QVariantMap({{"success", true}}));
        drainEvents();

        // Each write is stored once, with one outbox operation, and still announced and synced.
        QCOMPARE(m_store->query("SELECT tx_id FROM \"transaction\" WHERE deleted_at IS NULL AND "
                                "voided_at IS NULL;")
                     .size(),
                 1);
        // The value of the edit, not of the create. The outbox holds two operations for this id,
        // one for each of them; a write repeated after the failed mark would add another.
        QCOMPARE(m_store->query("SELECT sender_amount FROM \"transaction\" WHERE tx_id = ?;", {id})
                     .first()
                     .value("sender_amount")
                     .toDouble(),
                 70.0);
        QCOMPARE(m_store->query("SELECT op_id FROM change_log WHERE entity_id = ?;", {id}).size(),
                 2);
        // One for each of the three writes, create, edit and delete, and the same for the sync
        // passes.
        QCOMPARE(m_notices->size(), 3);
        QCOMPARE(m_syncPasses, 3);
    }

    void deleteTransactionVoidsAndAnnounces()
    {
        const QString ahmad = m_store->addClient("Ahmad", "0700000001");
        const QString tx = addTransaction(ahmad, 5);
        m_notices->clear();
        QCOMPARE(said(wait(LocalLedger::deleteTransaction(tx))), QVariantMap({{"success", true}}));
        drainEvents();
        // Deleting keeps the row and stamps voided_at, so it is looked up by id and not expected
        // to be gone.
        QCOMPARE(m_store->query("SELECT voided_at FROM \"transaction\" WHERE tx_id = ? AND "
                                "voided_at IS NOT NULL;",
                                {tx})
                     .size(),
                 1);
        QCOMPARE(m_notices->size(), 1);
        QCOMPARE(m_syncPasses, 1);
        QVERIFY(wait(TransactionCacheService::isDirty()));

        // A second void finds no live row: a failure, nothing announced.
        m_notices->clear();
        // The refusal carries a message of some kind, and no notice goes out: listeners are told
        // just about writes that changed something.
        const Reply<Done> again = wait(LocalLedger::deleteTransaction(tx));
        QVERIFY(!again.value);
        QVERIFY(!again.message.value_or(QString()).isEmpty());
        QCOMPARE(m_notices->size(), 0);
    }

    void createClientAnswersTheFormPasswordAndStoreCodes()
    {
        m_notices->clear();
        // The phone is typed in Persian digits and must come back in Latin ones. The opening
        // balances go in with text for currency and type, and come out as enum values below.
        NewClient typed = newClient("Ahmad", "۰۷۰۰۰۰۰۰۰۱");
        typed.openingBalances = {{1500.0, "Dollar", "Withdrawal"}, {20.5, "Afghani", "Deposit"}};
        const Reply<CreatedClient> answer =
            wait(LocalLedger::createClient(typed, SignedInStore::verifier()));
        drainEvents();
        QVERIFY(answer.value);
        QCOMPARE(answer.value->password, std::optional<QString>("secret1"));
        QVERIFY(answer.value->client);
        const Client client = *answer.value->client;
        QCOMPARE(client.phoneNumber, std::optional<QString>("0700000001"));
        QCOMPARE(client.fullName, QString("Ahmad"));
        QVERIFY(!client.id.isEmpty());
        QVERIFY(client.username.value_or(QString()).startsWith("VM00"));
        QCOMPARE(answer.value->openings,
                 (QList<CreatedClient::Opening>{{TransactionType::Withdrawal, 1500, Currency::Dollar},
                                                {TransactionType::Deposit, 20.5, Currency::Afghani}}));
        // One notice and one pass for the whole call, though the client came with two opening
        // balances that are stored as transactions.
        QCOMPARE(m_notices->size(), 1);
        QCOMPARE(m_syncPasses, 1);

        const QString before = m_store->dump();
        // The same phone under another name. It is refused with a code the form can act on, and
        // the unchanged dump shows that no half-made client stays behind.
        const Reply<CreatedClient> duplicate = wait(
            LocalLedger::createClient(newClient("Other", "0700000001"), SignedInStore::verifier()));
        QVERIFY(!duplicate.value);
        QCOMPARE(duplicate.code, std::optional<QString>("offline_client_phone_already_in_workspace"));
        QVERIFY(!duplicate.message.value_or(QString()).isEmpty());
        QCOMPARE(m_store->dump(), before);
    }

    // A typed new client and a typed correction are written exactly as the forms' key maps
    // were: the same stored client row and the same outbox payload texts, once the fresh ids
    // and the sign-in name are masked. "before" is the map the form used to send (its phone
    // already in Latin digits, as the ledger used to pass it on), written by the store; the
    // first client is then set aside so the second may take the same phone.
    void clientRecordsWriteWhatTheFormMapsWrote_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::newRow("create") << false;
        QTest::newRow("edit") << true;
    }
    void clientRecordsWriteWhatTheFormMapsWrote()
    {
        QFETCH(bool, edit);
        const QVariantMap created{
            {"full_name", "Nadia Sultani"},
            {"father_name", "Rahim"},
            {"national_id", "12345"},
            {"phone_number", "0700000011"},
            {"address", "Kabul, Karte 4"},
            {"password", "secret1"},
            {"opening_balances",
             QVariantList{QVariantMap{{"amount", 1500.0}, {"currency", "Dollar"}, {"type", "Withdrawal"}},
                          QVariantMap{{"amount", 20.5}, {"currency", "Afghani"}, {"type", "Deposit"}}}}};
        NewClient typed;
        typed.fullName = "Nadia Sultani";
        typed.fatherName = "Rahim";
        typed.nationalId = "12345";
        typed.phoneNumber = "۰۷۰۰۰۰۰۰۱۱";
        typed.address = "Kabul, Karte 4";
        typed.password = "secret1";
        typed.openingBalances = {{1500.0, "Dollar", "Withdrawal"}, {20.5, "Afghani", "Deposit"}};
        // The null address is an instruction to clear it, and the typed correction says the same
        // with an unset value. The record is filled by position with the address before the phone,
        // the reverse of the map's order.
        const QVariantMap corrected{{"full_name", "Nadia S."},
                                    {"father_name", "Rahim K."},
                                    {"national_id", "999"},
                                    {"address", QVariant()},
                                    {"phone_number", "0700000012"}};
        ClientCorrection correction{"Nadia S.", "Rahim K.", "999", std::nullopt, "۰۷۰۰۰۰۰۰۱۲"};

        // The client row and the payloads queued since lastOp, ids and sign-in name masked.
        auto written = [this](const QString &clientId, qlonglong lastOp) {
            QVariantMap row =
                m_store->query("SELECT * FROM client WHERE client_id = ?;", {clientId}).value(0);
            // Three kinds of fresh text can appear in the payloads: the client's id, the sign-in
            // name, and the ids of the opening transactions. All are collected before the payloads
            // are read and masked.
            QStringList masked{clientId, row.value("username").toString()};
            for (const QVariantMap &tx :
                 m_store->query("SELECT tx_id FROM \"transaction\" WHERE sender_id = ?;", {clientId}))
                masked << tx.value("tx_id").toString();
            QString payloads;
            for (const QVariantMap &op :
                 m_store->query("SELECT payload FROM change_log WHERE rowid > ? ORDER BY rowid;",
                                {lastOp}))
                payloads += op.value("payload").toString() + "\n";
            for (const QString &id : masked)
                payloads.replace(id, "<masked>");
            // The client id can also stand inside other text columns of the row, so it is masked
            // there. The id and sign-in name columns themselves are then removed.
            for (auto value = row.begin(); value != row.end(); ++value) {
                if (value->typeId() == QMetaType::QString)
                    *value = value->toString().replace(clientId, "<masked>");
            }
            row.remove("client_id");
            row.remove("username");
            return std::pair{payloads, row};
        };
        auto lastOp = [this] {
            // COALESCE turns the NULL of an empty table into 0, so that "rowid > ?" then covers
            // all operations.
            return m_store->query("SELECT COALESCE(MAX(rowid), 0) AS n FROM change_log;")
                .value(0)
                .value("n")
                .toLongLong();
        };

        qlonglong mark = lastOp();
        const QString first =
            wait(OfflineStore::createClient(created, SignedInStore::verifier())).value("id").toString();
        // For an edit the mark is moved past the operations of the create, so the comparison
        // covers the correction alone.
        if (edit) {
            mark = lastOp();
            wait(OfflineStore::updateClient(first, corrected));
        }
        const auto old = written(first, mark);
        // Runs after written() has read the first client, so the deletion stamp does not show up
        // in the row kept for comparison.
        m_store->execute("UPDATE client SET deleted_at = '2026-03-21T00:00:00Z';");

        mark = lastOp();
        const Reply<CreatedClient> made =
            wait(LocalLedger::createClient(typed, SignedInStore::verifier()));
        QVERIFY(made.value && made.value->client);
        const QString second = made.value->client->id;
        if (edit) {
            mark = lastOp();
            QVERIFY(wait(LocalLedger::updateClient(second, correction)).value);
        }
        const auto now = written(second, mark);
        QVERIFY(now.first.contains("<masked>"));
        // A create queues three payloads, the client and its two opening balances; an edit queues
        // one. The count catches a missing or extra operation and says more than two long texts
        // that differ.
        QCOMPARE(now.first.count('\n'), edit ? 1 : 3);
        QCOMPARE(now.first, old.first);
        QCOMPARE(now.second, old.second);
    }

    void updateClientFollowsThePhoneRule_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("phone"); // invalid: the phone may not change
        QTest::addColumn<QString>("setUp"); // SQL run on the client first, or empty
        QTest::addColumn<QString>("code");  // empty: success
        QTest::newRow("same phone in Persian digits")
            << "A" << QVariant("۰۷۰۰۰۰۰۰۰۱") << QString() << QString();
        // The statements in this column end in a semicolon, which the test body cuts off to add
        // its own WHERE clause. A new entry has to end the same way.
        QTest::newRow("no phone, user name not generated")
            << "A" << QVariant() << "UPDATE client SET username_generated = 0;" << QString();
        // Next to "new phone, no user name" this shows where the rule starts: without a user name
        // an edit still passes as long as it brings no phone.
        QTest::newRow("no phone skips the rule")
            << "A" << QVariant() << "UPDATE client SET username = NULL;" << QString();
        QTest::newRow("new phone with a generated user name")
            << "Ahmad" << QVariant("0700000009") << QString() << QString();
        QTest::newRow("new phone, user name not generated")
            << "Ahmad" << QVariant("0700000009") << "UPDATE client SET username_generated = 0;"
            << "client_phone_requires_username";
        // A user name of spaces alone counts as none.
        QTest::newRow("new phone, no user name")
            << "Ahmad" << QVariant("0700000009") << "UPDATE client SET username = '  ';"
            << "client_phone_requires_username";
        QTest::newRow("phone of another client")
            << "Ahmad" << QVariant("0700000002") << QString()
            << "offline_client_phone_already_in_workspace";
        // The digits are converted before the search for duplicates. Otherwise a number already in
        // use could be entered again by typing it in another script.
        QTest::newRow("phone of another client in persian digits")
            << "Ahmad" << QVariant(QString::fromUtf8("۰۷۰۰۰۰۰۰۰۲")) << QString()
            << "offline_client_phone_already_in_workspace";
        QTest::newRow("phone of another client in arabic-indic digits")
            << "Ahmad" << QVariant(QString::fromUtf8("٠٧٠٠٠٠٠٠٠٢")) << QString()
            << "offline_client_phone_already_in_workspace";
    }
    void updateClientFollowsThePhoneRule()
    {
        QFETCH(QString, name);
        QFETCH(QVariant, phone);
        QFETCH(QString, setUp);
        QFETCH(QString, code);
        const QString ahmad = m_store->addClient("Ahmad", "0700000001");
        m_store->addClient("Bashir", "0700000002");
        // "UPDATE client SET username = NULL;" loses its last character and becomes "UPDATE client
        // SET username = NULL WHERE client_id = ?;". The other client keeps its user name and
        // phone.
        if (!setUp.isEmpty())
            m_store->execute(setUp.chopped(1) + " WHERE client_id = ?;", {ahmad});
        const QString before = m_store->dump();
        m_notices->clear();

        const Reply<Client> answer = wait(LocalLedger::updateClient(
            ahmad, renamed(name, phone.isValid() ? std::optional<QString>(phone.toString())
                                                 : std::nullopt)));
        drainEvents();
        // A renamed client's old name stayed on the dashboard until the next sync: an edit is
        // announced like every other committed write, a refusal is not.
        QCOMPARE(m_notices->size(), code.isEmpty() ? 1 : 0);
        // A success must answer the client as it now stands, with the phone in Latin digits
        // whichever script it was typed in. A refusal needs its code, a message and an unchanged
        // store.
        if (code.isEmpty()) {
            QVERIFY(answer.value);
            QCOMPARE(answer.value->id, ahmad);
            QCOMPARE(answer.value->fullName, name);
            if (phone.isValid())
                QCOMPARE(answer.value->phoneNumber,
                         std::optional<QString>(PersianNumberUtils::convertToEnglishDigits(
                             phone.toString())));
            QCOMPARE(m_syncPasses, 1);
        } else {
            QVERIFY(!answer.value);
            QCOMPARE(answer.code, std::optional<QString>(code));
            QVERIFY(!answer.message.value_or(QString()).isEmpty());
            QCOMPARE(m_store->dump(), before);
            QCOMPARE(m_syncPasses, 0);
        }
    }

    // The correction is stored, but its row no longer reads as a client: refused without a
    // code, so the form stays open with what was typed instead of showing a client it cannot.
    void updateClientWhoseRowDoesNotReadIsRefusedWithoutCode()
    {
        const QString ahmad = m_store->addClient("Ahmad", "0700000001");
        // Spoils the stamp directly in the table, since an edit through the ledger does not set
        // it. The name change that follows is valid in itself.
        m_store->execute("UPDATE client SET created_at = '01/12/2026' WHERE client_id = ?;", {ahmad});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("does not read as a client"));
        const Reply<Client> answer = wait(LocalLedger::updateClient(ahmad, renamed("Ahmad K")));
        QVERIFY(!answer.value);
        QVERIFY(!answer.code);
        QVERIFY(!answer.message);
        // The new name is in the store although the answer was a refusal, so a caller may not take
        // this kind of refusal as proof that nothing was written.
        QCOMPARE(m_store->query("SELECT full_name FROM client WHERE client_id = ?;", {ahmad})
                     .value(0)
                     .value("full_name")
                     .toString(),
                 QString("Ahmad K"));
    }

    void updateClientOfNoLiveClientIsNotFound()
    {
        const QString ahmad = m_store->addClient("Ahmad", "0700000001");
        // A deleted client and an id never used get the same refusal, this time with a code, and
        // neither asks for a sync pass.
        m_store->execute("UPDATE client SET deleted_at = '2026-03-21T00:00:00Z';");
        const QVariantMap expected =
            refusal("client_not_found", QStringLiteral("مشتری مورد نظر یافت نشد."));
        QCOMPARE(said(wait(LocalLedger::updateClient(ahmad, renamed("X")))), expected);
        QCOMPARE(said(wait(LocalLedger::updateClient("never", renamed("X")))), expected);
        QCOMPARE(m_syncPasses, 0);
    }
};

// Runs on a QCoreApplication without a GUI, which is enough for the event loop that drainEvents()
// turns. The include after it is needed because a class with Q_OBJECT is defined in this source
// file and not in a header.
QTEST_GUILESS_MAIN(tst_LocalLedger)
#include "tst_local_ledger.moc"
