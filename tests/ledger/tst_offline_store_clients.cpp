/*
 * Exercises the client side of the offline store: generated user names, form validation, creation,
 * update, and the discarding of a client whose phone was refused. Tests act through a signed-in
 * store and then read the tables back with plain SQL, above all client for the stored state and
 * change_log for the queued operations. Where a call must fail, several tests compare a dump of
 * the database from before and after, so a partial write is caught as well as a wrong error code.
 * The clock is part of the input, because a generated user name contains the day, hour and minute.
 */
#include "ledger/offline_store.h"
#include "ledger/offline_write_exception.h"
#include "local/repos/outbox_repo.h"
#include "security/client_password_hasher.h"
#include "support/signed_in_store.h"
#include "utils/json_codec.h"

#include <QTest>

#include <stdexcept>

namespace {

// The text speaks of name and password, yet a user name that cannot be built from the phones fails
// with this same message.
const QString kValidationMessage =
    QString::fromUtf8("نام مشتری و رمز عبور را بررسی کنید. رمز عبور باید حداقل ۶ نویسه باشد.");

// A valid form that tests then spoil one field at a time. The blanks around the name are
// deliberate input: creation has to store "Ahmad". The password has 7 characters, one above the
// minimum of 6.
QVariantMap clientForm(const QString &phone = "0799000089")
{
    return QVariantMap{{"full_name", " Ahmad "},    {"father_name", "Karim"},
                       {"national_id", QVariant()}, {"phone_number", phone},
                       {"address", "Kabul"},        {"password", "secret1"}};
}

// amount is a QVariant so that rows can pass a number, decimal text such as "12.5", or text that
// is no number.
QVariantMap opening(const QVariant &amount, const QString &currency, const QString &type)
{
    return QVariantMap{{"amount", amount}, {"currency", currency}, {"type", type}};
}

} // namespace

// Every test function and data row works on its own SignedInStore, made in init and dropped in
// cleanup.
class tst_OfflineStoreClients : public QObject
{
    Q_OBJECT
    std::unique_ptr<SignedInStore> m_store;

    // Creates and yields the error code, or "" on success.
    QString createCode(const QVariantMap &form,
                       std::optional<QString> verifier = SignedInStore::verifier())
    {
        // Just OfflineWriteException is turned into a code. Any other exception leaves the helper
        // and fails the test, so an uncoded error cannot pass for an expected one.
        try {
            SignedInStore::wait(OfflineStore::createClient(form, verifier));
            return {};
        } catch (const OfflineWriteException &e) {
            return e.code();
        }
    }
    // Unlike createCode, this lets errors escape, which suits setup steps that must succeed.
    QVariantMap create(const QVariantMap &form)
    {
        return SignedInStore::wait(OfflineStore::createClient(form, SignedInStore::verifier()));
    }
    QList<QVariantMap> operations()
    {
        // Ordering by rowid gives the order of insertion, which the tests rely on when they take
        // ops[0] as the client's creation or last() as the newest operation.
        return m_store->query("SELECT * FROM change_log ORDER BY rowid");
    }
    QVariantMap payloadOf(const QVariantMap &operation)
    {
        // The payload column holds JSON text, so it is decoded before single keys can be checked.
        return JsonCodec::decode(operation.value("payload").toString().toUtf8()).toMap();
    }
    // Puts the client's create operation into conflict as a refused upload would, without a
    // server. The client must have been created first, since its operation is looked up by entity
    // id. The error text decides whether the store later sees a phone collision or some other
    // conflict.
    void markRefused(const QString &clientId, const QString &error)
    {
        auto db = m_store->database().open();
        // Both strings are captured by value, so the job owns what it needs however withDb
        // schedules it.
        auto job = [clientId, error](Db &d) {
            const QVariant opId =
                d.scalar("SELECT op_id FROM change_log WHERE entity = 'client' AND entity_id = ? "
                         "AND change_type = 'create'",
                         {clientId});
            OutboxRepo(d).markConflict(opId.toString(), {}, error);
        };
        SignedInStore::wait(db->withDb(std::move(job)));
    }
    QString discardCode(const QString &clientId)
    {
        try {
            SignedInStore::wait(OfflineStore::discardClientPhoneCollision(clientId));
            return {};
        } catch (const OfflineWriteException &e) {
            return e.code();
        }
    }

private Q_SLOTS:
    void init() { m_store = std::make_unique<SignedInStore>(); }
    void cleanup() { m_store.reset(); }

    void usernameBase_data()
    {
        QTest::addColumn<QString>("workspacePhone");
        QTest::addColumn<QString>("clientPhone");
        QTest::addColumn<QDateTime>("at");
        QTest::addColumn<QString>("expected"); // "" for the validation error
        // Kabul is 4:30 ahead of UTC, so 21:47 on 5 March is 02:17 on 6 March there. Expected
        // names therefore carry day 06, hour 02 and minute 17.
        const QDateTime lateMarch5(QDate(2026, 3, 5), QTime(21, 47), Qt::UTC);
        // The name reads VM00, then 34 from the end of the workspace phone, 89 from the end of the
        // client phone, and 06 02 17 for day, hour and minute.
        QTest::newRow("Kabul time is the next day") << "0700 123 434"
                                                    << "0799000089" << lateMarch5
                                                    << "VM0034890602"
                                                       "17";
        // The two phones use different digit sets, Persian and Arabic-Indic, mixed with spaces, a
        // plus and dashes. The digits must still yield 34 and 89; 03:04 UTC is 07:34 in Kabul on
        // the 9th.
        QTest::newRow("Persian digits and signs")
            << "+93 ۷۰۰ ۱۲۳ ۴۳۴"
            << "٠٧٩٩-٠٠٠-٠٨٩" << QDateTime(QDate(2026, 1, 9), QTime(3, 4), Qt::UTC)
            << "VM0034890907"
               "34";
        // 19:30 UTC is exactly midnight in Kabul, so the day rolls over from 31 December to 1
        // January and the time part is 01 00 00.
        QTest::newRow("two digits are enough")
            << "12"
            << "56" << QDateTime(QDate(2026, 12, 31), QTime(19, 30), Qt::UTC)
            << "VM0012560100"
               "00";
        // Two digits are needed from each phone, so from here on the rows expect the validation
        // error, marked by an empty expected name.
        QTest::newRow("client phone of one digit") << "0700123434"
                                                   << "7" << lateMarch5 << "";
        QTest::newRow("no client phone") << "0700123434"
                                         << "" << lateMarch5 << "";
        QTest::newRow("no workspace phone") << ""
                                            << "0799000089" << lateMarch5 << "";
    }
    void usernameBase()
    {
        QFETCH(QString, workspacePhone);
        QFETCH(QString, clientPhone);
        QFETCH(QDateTime, at);
        QFETCH(QString, expected);
        try {
            QCOMPARE(OfflineStore::clientUsernameBase(workspacePhone, clientPhone, at), expected);
            // Without this check, a row that expects an error would pass if the call simply
            // returned an empty string.
            QVERIFY(!expected.isEmpty());
        } catch (const OfflineWriteException &e) {
            QVERIFY(expected.isEmpty());
            QCOMPARE(e.code(), "offline_client_validation");
            QCOMPARE(e.message(), kValidationMessage);
        }
    }

    void usernameAllocation_data()
    {
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("expected");
        // The name for workspace phone 0700123434 and client phone 0799000089 at the time set in
        // the test. When it is taken, a two-digit suffix is counted up from 01.
        const QString base = "VM0034890602"
                             "17";
        QTest::newRow("free base") << QStringList{} << base;
        // User names must be unique across workspaces, not just inside the one that is signed in.
        QTest::newRow("base taken in another workspace") << QStringList{base} << base + "01";
        // The lower-case form of the base blocks it too, and 01 is also gone, so the search has to
        // go on to 02.
        QTest::newRow("taken in another letter case")
            << QStringList{base.toLower(), base + "01"} << base + "02";
    }
    void usernameAllocation()
    {
        QFETCH(QStringList, taken);
        QFETCH(QString, expected);
        // The extra 30 seconds do not change the name, which stops at the minute.
        m_store->clock().setNow(QDateTime(QDate(2026, 3, 5), QTime(21, 47, 30), Qt::UTC));
        m_store->signIn("ws-other", "0700000000");
        int n = 0;
        for (const QString &name : taken) {
            // Phones run 0700000001, 0700000002 and so on, since a workspace does not accept the
            // same phone twice. The temporary user names differ as well, until the UPDATE below
            // sets the wanted one.
            QVariantMap form = clientForm(QStringLiteral("07000000%1").arg(++n, 2, 10, QChar('0')));
            form.insert("username", "VM00999999999" + QString::number(n));
            const QString id = create(form).value("id").toString();
            // A name the user-name rule would not accept, put straight into the table.
            m_store->execute("UPDATE client SET username = ? WHERE client_id = ?", {name, id});
        }
        // Back to the workspace whose phone ends in 34; the names just stored belong to ws-other
        // and must still be respected.
        m_store->signIn("ws-1", "0700123434");
        const QVariantMap created = create(clientForm("0799000089"));
        QCOMPARE(created.value("username").toString(), expected);
        QCOMPARE(created.value("username_generated").toLongLong(), 1);
    }

    // The bare base plus the suffixes 01 to 99 make 100 candidates. With all of them in use,
    // creation must give up with its own code and not loop or repeat a name.
    void allHundredCandidatesTaken()
    {
        // The clock must stay in this minute. In another one the base would differ and a free name
        // would be found.
        m_store->clock().setNow(QDateTime(QDate(2026, 3, 5), QTime(21, 47), Qt::UTC));
        m_store->signIn("ws-1", "0700123434");
        const QString base = "VM0034890602"
                             "17";
        QVariantMap first = clientForm("0700000001");
        first.insert("username", base);
        create(first);
        // Phones run from 0700000002 to 0700000100, clear of the first client's 0700000001. The
        // suffix is padded to two digits, so 1 becomes 01.
        for (int n = 1; n < 100; ++n) {
            QVariantMap form = clientForm(QStringLiteral("07000%1").arg(n + 1, 5, 10, QChar('0')));
            form.insert("username", base + QStringLiteral("%1").arg(n, 2, 10, QChar('0')));
            create(form);
        }
        QCOMPARE(createCode(clientForm("0799000089")), "offline_client_username_exhausted");
    }

    // A row holds just the fields it changes in the valid form, so a refusal can be traced to
    // them. The password rows test both edges: 5 and 257 characters are refused, 6 and 256
    // accepted.
    void validation_data()
    {
        QTest::addColumn<QVariantMap>("changes");
        QTest::addColumn<QString>("code"); // "" when accepted
        QTest::newRow("password of 5")
            << QVariantMap{{"password", "12345"}} << "offline_client_validation";
        QTest::newRow("password of 6") << QVariantMap{{"password", "123456"}} << "";
        QTest::newRow("password of 256") << QVariantMap{{"password", QString(256, 'p')}} << "";
        QTest::newRow("password of 257")
            << QVariantMap{{"password", QString(257, 'p')}} << "offline_client_validation";
        QTest::newRow("blank name")
            << QVariantMap{{"full_name", "  "}} << "offline_client_validation";
        // With no user name requested, one has to be derived from the phone, so a missing phone
        // makes the form invalid.
        QTest::newRow("no phone, no user name")
            << QVariantMap{{"phone_number", QVariant()}} << "offline_client_validation";
        QTest::newRow("phone of one digit")
            << QVariantMap{{"phone_number", "7"}} << "offline_client_validation";
        // A requested name removes the need for a phone. Surrounding blanks and lower case are
        // tolerated, and 12 digits follow VM00.
        QTest::newRow("requested name in lower case with 12 digits")
            << QVariantMap{{"username", " vm00123456789012 "}, {"phone_number", QVariant()}} << "";
        // With 11 digits after VM00 the name is refused, although 12 pass here and the 10-digit
        // base is accepted in allHundredCandidatesTaken.
        QTest::newRow("requested name with 11 digits")
            << QVariantMap{{"username", "VM0012345678901"}} << "offline_client_validation";
        QTest::newRow("eight opening balances")
            << QVariantMap{{"opening_balances",
                            QVariantList{
                                opening(1, "Rial", "Deposit"), opening(1, "ChequeToman", "Deposit"),
                                opening(1, "Afghani", "Deposit"), opening(1, "Dollar", "Deposit"),
                                opening(1, "Kaldar", "Deposit"), opening(1, "Euro", "Deposit"),
                                opening(1, "Lira", "Deposit"), opening(1, "Pound", "Deposit")}}}
            << "offline_client_validation";
        // A currency may appear once per form, even when the two entries have different types.
        QTest::newRow("currency twice")
            << QVariantMap{{"opening_balances", QVariantList{opening(1, "Dollar", "Deposit"),
                                                             opening(2, "Dollar", "Withdrawal")}}}
            << "offline_client_validation";
        QTest::newRow("amount of 0")
            << QVariantMap{{"opening_balances", QVariantList{opening(0, "Dollar", "Deposit")}}}
            << "offline_client_validation";
        QTest::newRow("amount text that is no number")
            << QVariantMap{{"opening_balances", QVariantList{opening("ten", "Dollar", "Deposit")}}}
            << "offline_client_validation";
        QTest::newRow("unknown type")
            << QVariantMap{{"opening_balances", QVariantList{opening(5, "Dollar", "Transfer")}}}
            << "offline_client_validation";
        QTest::newRow("unknown currency")
            << QVariantMap{{"opening_balances", QVariantList{opening(5, "Pound", "Deposit")}}}
            << "offline_client_validation";
        QTest::newRow("not a list")
            << QVariantMap{{"opening_balances", "Dollar"}} << "offline_client_validation";
        QTest::newRow("amount as decimal text")
            << QVariantMap{{"opening_balances", QVariantList{opening("12.5", "Dollar", "Deposit")}}}
            << "";
        // Each entry names a different currency, since a repeated one would be refused, and both
        // types are mixed.
        QTest::newRow("seven opening balances")
            << QVariantMap{{"opening_balances",
                            QVariantList{
                                opening(1, "Rial", "Deposit"), opening(1, "ChequeToman", "Deposit"),
                                opening(1, "Afghani", "Withdrawal"),
                                opening(1, "Dollar", "Deposit"), opening(1, "Kaldar", "Deposit"),
                                opening(1, "Euro", "Deposit"), opening(1, "Lira", "Deposit")}}}
            << "";
    }
    void validation()
    {
        QFETCH(QVariantMap, changes);
        QFETCH(QString, code);
        QVariantMap form = clientForm();
        // insert replaces an existing key, so a row's value overrides the default one.
        for (auto it = changes.cbegin(); it != changes.cend(); ++it)
            form.insert(it.key(), it.value());
        SignedInStore::wait(OfflineStore::workspaceId()); // the workspace row exists before
        const QString before = m_store->dump();
        QCOMPARE(createCode(form), code);
        // The whole database must be unchanged after a refusal, which also rules out a client row
        // left behind by a bad opening balance.
        if (!code.isEmpty())
            QCOMPARE(m_store->dump(), before);
    }

    void createWritesClientPeriodOpeningsAndOperations()
    {
        QVariantMap form = clientForm();
        // One amount is a number and the other decimal text, and the types differ, so both
        // directions are covered by a single creation.
        form.insert("opening_balances", QVariantList{opening(1000, "Afghani", "Deposit"),
                                                     opening("250.5", "Dollar", "Withdrawal")});
        const QVariantMap created = create(form);
        const QString id = created.value("id").toString();
        QCOMPARE(created.value("client_id").toString(), id);
        QCOMPARE(created.value("full_name").toString(), "Ahmad");
        QCOMPARE(created.value("phone_number").toString(), "0799000089");
        QCOMPARE(created.value("rev").toLongLong(), 1);
        // The plain password must not come back to the caller; further down it must not enter the
        // queued payload either.
        QVERIFY(!created.contains("password"));

        const auto stored = m_store->query("SELECT * FROM client WHERE client_id = ?", {id});
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored[0].value("lifecycle_state").toString(), "Active");
        QCOMPARE(stored[0].value("current_period_id").toString(), "period:" + id + ":initial");
        QCOMPARE(m_store
                     ->query("SELECT * FROM client_account_period WHERE client_id = ? AND "
                             "status = 'Active'",
                             {id})
                     .size(),
                 1);

        const QVariantList openings = created.value("opening_transactions").toList();
        QCOMPARE(openings.size(), 2);
        const QVariantMap deposit = openings[0].toMap();
        const QVariantMap withdrawal = openings[1].toMap();
        // The result carries the key twice, as id and tx_id, just as the client itself has id and
        // client_id.
        QCOMPARE(deposit.value("id"), deposit.value("tx_id"));
        QCOMPARE(deposit.value("money_route").toString(), "OpeningBalance");
        // A deposit is booked to the accountant's account and has no receiver amount. A withdrawal
        // goes to the client's own marker and repeats amount and currency on the receiver's side.
        QCOMPARE(deposit.value("custom_receiver_name").toString(), "__ACCOUNTANT_ACCOUNT__");
        QVERIFY(deposit.value("receiver_amount").isNull());
        QCOMPARE(withdrawal.value("custom_receiver_name").toString(), "__SELF__");
        QCOMPARE(withdrawal.value("receiver_amount").toDouble(), 250.5);
        QCOMPARE(withdrawal.value("receiver_currency").toString(), "Dollar");
        QCOMPARE(withdrawal.value("status").toString(), "Confirmed");
        QCOMPARE(withdrawal.value("date_time"), created.value("created_at"));
        // Openings count in the balance and make no safe entries.
        const QVariantMap summary = SignedInStore::wait(OfflineStore::clientBalanceSummary(id));
        QCOMPARE(summary.value("net_afghani").toDouble(), 1000.0);
        // Deposits add to the balance and withdrawals subtract, so 250.5 Dollar comes out as
        // -250.5 while Afghani stays at 1000.
        QCOMPARE(summary.value("net_dollar").toDouble(), -250.5);
        QVERIFY(m_store->query("SELECT 1 FROM safe_entry").isEmpty());

        const auto ops = operations();
        // One operation for the client and one for each opening. The account period is written
        // locally but queues none of its own.
        QCOMPARE(ops.size(), 3);
        // The client comes before its transactions, and these follow in the order of the form.
        QCOMPARE(ops[0].value("entity").toString(), "client");
        QCOMPARE(ops[1].value("entity_id"), deposit.value("tx_id"));
        QCOMPARE(ops[2].value("entity_id"), withdrawal.value("tx_id"));
        const QVariantMap payload = payloadOf(ops[0]);
        QCOMPARE(payload.value("password_hash").toString(), SignedInStore::verifier());
        QVERIFY(!payload.contains("password"));
        QCOMPARE(payload.value("username"), created.value("username"));
    }

    void passwordIsHashedWhenNoVerifierIsGiven()
    {
        create(clientForm()); // keeps the workspace warm
        // A second phone is needed, as 0799000089 now belongs to the first client in this
        // workspace.
        QVariantMap form = clientForm("0799000077");
        form.insert("password", "another-secret");
        // A verifier of blanks counts as none, so the store must hash the form's password itself.
        SignedInStore::wait(OfflineStore::createClient(form, QString("  ")));
        const QString verifier = payloadOf(operations().last()).value("password_hash").toString();
        // The result is tested with verify and not against a fixed string, so the test does not
        // depend on the exact hash text.
        QVERIFY(ClientPasswordHasher::verify("another-secret", verifier));
    }

    void failuresBecomeCodedErrors()
    {
        // A malformed verifier is reported as a failed write, not as invalid input. The next
        // creation uses the same phone and succeeds, so the failed attempt left no client holding
        // it.
        QCOMPARE(createCode(clientForm(), QString("not-a-verifier")),
                 "offline_client_write_failed");
        create(clientForm("0799000089"));
        // The phone is trimmed before it is compared, so blanks cannot hide a duplicate.
        QCOMPARE(createCode(clientForm(" 0799000089 ")),
                 "offline_client_phone_already_in_workspace");
        // The same phone is free in another workspace.
        m_store->signIn("ws-2", "0700000002");
        QCOMPARE(createCode(clientForm("0799000089")), "");
        m_store->signOut();
        // A missing sign-in reaches the caller as a coded error here, whereas workspaceId() and
        // open() throw WorkspaceIdentityException itself.
        QCOMPARE(createCode(clientForm("0799000011")), "offline_workspace_unavailable");
    }

    void updateChangesTheAllowedColumns()
    {
        const QVariantMap created = create(clientForm());
        const QString id = created.value("id").toString();
        // Time has to pass, or the old and new updated_at would be equal and the check below would
        // fail.
        m_store->clock().advance(2000);
        // username and rev are not open to callers: the name stays as created, and rev goes from 1
        // to 2 and not to 40. A null address, by contrast, is a real change and clears the column.
        const QVariantMap updated =
            SignedInStore::wait(OfflineStore::updateClient(id, {{"full_name", "Ahmad Shah"},
                                                                {"address", QVariant()},
                                                                {"phone_number", " 0799000089 "},
                                                                {"username", "VM00111111111111"},
                                                                {"rev", 40}}));
        QCOMPARE(updated.value("id").toString(), id);
        QCOMPARE(updated.value("full_name").toString(), "Ahmad Shah");
        QVERIFY(updated.value("address").isNull());
        QCOMPARE(updated.value("username"), created.value("username"));
        QCOMPARE(updated.value("rev").toLongLong(), 2);
        QVERIFY(updated.value("updated_at") != created.value("updated_at"));
        const auto stored = m_store->query("SELECT * FROM client WHERE client_id = ?", {id});
        QCOMPARE(stored[0].value("full_name").toString(), "Ahmad Shah");
        // Trimmed as creation trims it, so the same number typed later is caught.
        QCOMPARE(stored[0].value("phone_number").toString(), "0799000089");
        QString duplicate;
        try {
            create(clientForm("0799000089"));
        } catch (const OfflineWriteException &e) {
            duplicate = e.code();
        }
        QCOMPARE(duplicate, "offline_client_phone_already_in_workspace");
        const auto ops = operations();
        // The rejected duplicate queued nothing, so the last operation is still the update.
        QCOMPARE(ops.last().value("change_type").toString(), "update");
        // The operation records the revision it started from and the one it produced, here 1 and
        // 2.
        QCOMPARE(ops.last().value("base_rev").toLongLong(), 1);
        QCOMPARE(ops.last().value("client_rev").toLongLong(), 2);
    }

    // A new phone is accepted only for a client with a generated user name. An invalid QVariant
    // means the phone is left out of the update, and an empty error means success.
    void updatePhoneRules_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<int>("generated");
        QTest::addColumn<QVariant>("phone");
        QTest::addColumn<QString>("error");
        QTest::newRow("no user name, new phone")
            << "" << 0 << QVariant("0799000090") << "client_phone_requires_username";
        QTest::newRow("user name not generated, new phone")
            << "VM00123456789012" << 0 << QVariant("0799000090")
            << "client_phone_requires_username";
        // After trimming this is the stored number, so it is no phone change and the user name
        // rule does not apply.
        QTest::newRow("no user name, same phone with blanks")
            << "" << 0 << QVariant(" 0799000089 ") << "";
        QTest::newRow("no user name, phone left out") << "" << 0 << QVariant() << "";
        QTest::newRow("generated user name, new phone")
            << "VM00123456789012" << 1 << QVariant("0799000090") << "";
        QTest::newRow("phone of another client")
            << "VM00123456789012" << 1 << QVariant("0700000001")
            << "offline_client_phone_already_in_workspace";
    }
    void updatePhoneRules()
    {
        QFETCH(QString, username);
        QFETCH(int, generated);
        QFETCH(QVariant, phone);
        QFETCH(QString, error);
        m_store->addClient("Other", "0700000001");
        const QString id = create(clientForm("0799000089")).value("id").toString();
        // The combination is written directly, because creation would always supply a user name.
        // An empty text is stored as NULL.
        m_store->execute(
            "UPDATE client SET username = ?, username_generated = ? WHERE client_id = ?",
            {username.isEmpty() ? QVariant() : QVariant(username), generated, id});
        QVariantMap values{{"full_name", "New name"}};
        if (phone.isValid())
            values.insert("phone_number", phone);
        const QString before = m_store->dump();
        try {
            SignedInStore::wait(OfflineStore::updateClient(id, values));
            // A row that expects an error must not get this far, so a missing exception fails the
            // test.
            QVERIFY(error.isEmpty());
        } catch (const OfflineWriteException &e) {
            QCOMPARE(e.code(), error);
            QCOMPARE(m_store->dump(), before);
        }
    }

    // A row with deleted_at set counts as missing. The result is a std::logic_error and not a
    // coded error, so callers cannot rely on catching OfflineWriteException alone.
    void updateOfAMissingClient()
    {
        const QString id = create(clientForm()).value("id").toString();
        m_store->execute("UPDATE client SET deleted_at = '2026-01-01T00:00:00.000Z' "
                         "WHERE client_id = ?",
                         {id});
        QVERIFY_THROWS_EXCEPTION(std::logic_error, SignedInStore::wait(OfflineStore::updateClient(
                                                       id, {{"full_name", "x"}})));
    }

    void discardOfARefusedClient()
    {
        const QString kept = m_store->addClient("Kept", "0700000001");
        const QString refused = create(clientForm()).value("id").toString();
        // This queues a second operation, so the discard has to remove the later update as well as
        // the refused creation.
        SignedInStore::wait(OfflineStore::updateClient(refused, {{"address", "Herat"}}));
        markRefused(refused, "client_phone_already_registered");
        // The pending creation of the other client must not appear here; just those refused for
        // their phone are listed.
        QCOMPARE(SignedInStore::wait(OfflineStore::clientPhoneCollisionCreateIds()),
                 QSet<QString>{refused});

        QCOMPARE(discardCode(refused), "");
        // The discard deletes the row outright instead of setting deleted_at, and takes the
        // period, operations and conflict entries with it.
        QVERIFY(m_store->query("SELECT 1 FROM client WHERE client_id = ?", {refused}).isEmpty());
        QVERIFY(m_store->query("SELECT 1 FROM client_account_period WHERE client_id = ?", {refused})
                    .isEmpty());
        QVERIFY(
            m_store->query("SELECT 1 FROM change_log WHERE entity_id = ?", {refused}).isEmpty());
        QVERIFY(m_store->query("SELECT 1 FROM conflict WHERE entity_id = ?", {refused}).isEmpty());
        QVERIFY(SignedInStore::wait(OfflineStore::clientPhoneCollisionCreateIds()).isEmpty());
        // Other clients stay untouched.
        QCOMPARE(m_store->query("SELECT 1 FROM client WHERE client_id = ?", {kept}).size(), 1);
        QCOMPARE(m_store->query("SELECT 1 FROM change_log WHERE entity_id = ?", {kept}).size(), 1);
    }

    // Discarding is allowed for a creation refused because of its phone, with no transactions and
    // no acknowledged operation. Each row breaks one of these conditions.
    void discardIsRefused_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("code");
        QTest::newRow("creation merely pending") << "pending"
                                                 << "offline_client_phone_collision_not_resolvable";
        QTest::newRow("conflict for another reason")
            << "other conflict"
            << "offline_client_phone_collision_not_resolvable";
        QTest::newRow("has an opening balance")
            << "opening"
            << "offline_client_phone_collision_has_transactions";
        QTest::newRow("received a voided transaction")
            << "voided receipt"
            << "offline_client_phone_collision_has_transactions";
        QTest::newRow("an operation was acknowledged")
            << "acked"
            << "offline_client_phone_collision_not_resolvable";
    }
    void discardIsRefused()
    {
        QFETCH(QString, situation);
        QFETCH(QString, code);
        QVariantMap form = clientForm();
        if (situation == "opening")
            form.insert("opening_balances", QVariantList{opening(5, "Euro", "Deposit")});
        const QString id = create(form).value("id").toString();
        // The other situations start from a refused creation, so that the later obstacle is what
        // stops the discard. "other conflict" differs in the error text alone.
        if (situation != "pending")
            markRefused(id, situation == "other conflict" ? "conflict"
                                                          : "client_phone_already_registered");
        // The client is merely the receiver and the transaction is voided, yet it still counts as
        // one. A check limited to the sender or to valid transactions would miss it.
        if (situation == "voided receipt") {
            const QString other = m_store->addClient("Other", "0700000001");
            const QString tx =
                SignedInStore::wait(OfflineStore::createTransaction({{"type", "Withdrawal"},
                                                                     {"sender_id", other},
                                                                     {"receiver_id", id},
                                                                     {"sender_amount", 1.0},
                                                                     {"sender_currency", "Euro"},
                                                                     {"money_route", "External"}}))
                    .value("id")
                    .toString();
            SignedInStore::wait(OfflineStore::voidTransaction(tx));
        }
        if (situation == "acked") {
            SignedInStore::wait(OfflineStore::updateClient(id, {{"address", "Herat"}}));
            // The update is set to acked by hand, while the creation remains in conflict. One
            // acknowledged operation is enough to block the discard.
            m_store->execute("UPDATE change_log SET sync_state = 'acked' WHERE entity_id = ? "
                             "AND change_type = 'update'",
                             {id});
        }
        // Taken after the setup is complete, so the comparison covers the refused discard and
        // nothing else.
        const QString before = m_store->dump();
        QCOMPARE(discardCode(id), code);
        QCOMPARE(m_store->dump(), before);
    }
};

QTEST_GUILESS_MAIN(tst_OfflineStoreClients)
#include "tst_offline_store_clients.moc"
