/*
 * Exercises OutboxRepo, which keeps local changes as rows of change_log until the server has
 * answered them. An operation enters as pending through enqueue and leaves the pending list by an
 * acknowledgement, a conflict or an already set safe opening; the tests follow rows along each of
 * these ways. Credentials are the common thread: plaintext ones are refused on entry, while a
 * password hash may wait in the queue and is dropped with the answer. Each test builds its own
 * database in memory and checks the repo's results with direct SQL on that same database.
 */
#include "local/db.h"
#include "local/repos/outbox_repo.h"
#include "support/test_database.h"
#include "utils/json_codec.h"

#include <QTest>

#include <stdexcept>

namespace {

// Decodes the stored text rather than comparing it as written, so the order of keys and the
// spacing do not affect a test.
QVariantMap payloadOf(Db &db, const QString &opId)
{
    return JsonCodec::decodeObject(
        db.scalar("SELECT payload FROM change_log WHERE op_id = ?;", {opId}).toString().toUtf8());
}

} // namespace

class tst_OutboxRepo : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void enqueueWritesOnePendingOperation()
    {
        auto db = TestDatabase::memoryDb();
        OutboxRepo repo(*db, QStringLiteral("dev-1"));
        const QVariantMap payload{{"client_id", "c1"}, {"password_hash", "pbkdf2$x"}, {"rev", 1}};
        const QString opId = repo.enqueue("w", "client", "c1", "create", payload, 0, 1);
        // The id is a hyphenated UUID of 36 characters. Index 14 follows the groups of 8 and 4
        // digits and their two hyphens, and holds the version digit; version 7 starts with a
        // timestamp, so ids sort by time.
        QCOMPARE(opId.size(), 36);
        QCOMPARE(opId.at(14), QChar('7'));
        const auto row = db->queryOne("SELECT * FROM change_log;");
        QCOMPARE(row->value("device_id").toString(), QString("dev-1"));
        QCOMPARE(row->value("sync_state").toString(), QString("pending"));
        QCOMPARE(row->value("base_rev"), QVariant(0LL));
        QCOMPARE(row->value("client_rev"), QVariant(1LL));
        QVERIFY(row->value("created_at").toString().endsWith('Z'));
        // A password_hash passes enqueue and stays in the payload while the operation is pending.
        QCOMPARE(payloadOf(*db, opId), payload);

        const QList<ChangeLogOp> pending = repo.listPending("w");
        QCOMPARE(pending.size(), 1);
        QCOMPARE(pending.first().opId, opId);
        QCOMPARE(pending.first().payload.value("rev"), QVariant(1LL));
        QVERIFY(repo.listPending("other").isEmpty());
    }

    void credentialsNeverReachTheOutbox_data()
    {
        // The keys vary in case, in hyphen or underscore and in depth, so a check for exact
        // top-level names would let some of them through.
        QTest::addColumn<QVariantMap>("payload");
        QTest::newRow("Password") << QVariantMap{{"Password", "x"}};
        QTest::newRow("new-password") << QVariantMap{{"new-password", "x"}};
        QTest::newRow("refresh_token") << QVariantMap{{"refresh_token", "x"}};
        QTest::newRow("auth_token") << QVariantMap{{"auth_token", "x"}};
        // The first map of the list is harmless and the second holds the pin, so the search has to
        // go on through the whole list.
        QTest::newRow("nested list of maps") << QVariantMap{
            {"legs", QVariantList{QVariantMap{{"ok", 1}}, QVariantMap{{"pin", "1234"}}}}};
    }
    void credentialsNeverReachTheOutbox()
    {
        QFETCH(QVariantMap, payload);
        auto db = TestDatabase::memoryDb();
        OutboxRepo repo(*db, QStringLiteral("dev"));
        try {
            repo.enqueue("w", "client", "c1", "create", payload, 0, 1);
            // Reached only if enqueue returns normally; QFAIL then leaves the test, so the counts
            // below are not read.
            QFAIL("credential accepted");
        } catch (const std::invalid_argument &e) {
            QCOMPARE(QString(e.what()),
                     QString("Plaintext credentials cannot be written to the outbox."));
        }
        QCOMPARE(db->scalar("SELECT count(*) FROM change_log;").toLongLong(), 0);
        // The repo was given the id "dev", which a successful enqueue stores. An empty table shows
        // that a refused payload does not leave even the device row behind.
        QCOMPARE(db->scalar("SELECT count(*) FROM device_identity;").toLongLong(), 0);
    }

    // The acknowledgement leaves a text that can hold no credential as it is, and drops
    // every credential however its key is spelt in the stored text.
    void acknowledgedPayloadTexts_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QVariantMap>("kept");
        QTest::newRow("nothing to drop")
            << R"({"tx_id":"t1","note":"Kabul","rev":2})"
            << QVariantMap{{"tx_id", "t1"}, {"note", "Kabul"}, {"rev", 2LL}};
        QTest::newRow("key in capitals")
            << R"({"tx_id":"t1","Password_Hash":"x"})" << QVariantMap{{"tx_id", "t1"}};
        QTest::newRow("key spelt with an escape")
            << R"({"tx_id":"t1","password":"x"})" << QVariantMap{{"tx_id", "t1"}};
        // Two removals at different depths: the token goes from the top level and api_key from a
        // map inside a list, while its neighbour k stays and the list keeps its shape.
        QTest::newRow("hyphenated token")
            << R"({"tx_id":"t1","Refresh-Token":"x","nested":[{"api_key":"y","k":1}]})"
            << QVariantMap{{"tx_id", "t1"}, {"nested", QVariantList{QVariantMap{{"k", 1LL}}}}};
    }
    void acknowledgedPayloadTexts()
    {
        QFETCH(QString, stored);
        QFETCH(QVariantMap, kept);
        auto db = TestDatabase::memoryDb();
        OutboxRepo repo(*db, QStringLiteral("dev"));
        const QString op = repo.enqueue("w", "transaction", "t1", "create", {{"tx_id", "t1"}}, 0, 1);
        // Puts the text straight into the row. Going through enqueue would refuse the token case
        // and would encode a map itself, losing the exact spelling under test.
        db->execute("UPDATE change_log SET payload = ? WHERE op_id = ?;", {stored, op});
        repo.markAckedMany({op}, 7);
        QCOMPARE(payloadOf(*db, op), kept);
        QCOMPARE(db->scalar("SELECT sync_state FROM change_log WHERE op_id = ?;", {op}).toString(),
                 QString("acked"));
    }

    void answeredOperationsKeepNoCredential()
    {
        auto db = TestDatabase::memoryDb();
        OutboxRepo repo(*db, QStringLiteral("dev"));
        const QVariantMap payload{{"client_id", "c1"},
                                  {"password_hash", "pbkdf2$x"},
                                  {"nested", QVariantMap{{"password_hash", "y"}, {"k", 1}}}};
        // Both operations carry the same payload, hash at two depths included; a will be
        // acknowledged and b will end in a conflict, so both answers are tested for what they
        // leave behind.
        const QString a = repo.enqueue("w", "client", "c1", "create", payload, 0, 1);
        const QString b = repo.enqueue("w", "client", "c2", "create", payload, 0, 1);
        // An id given twice and an id without a row must not disturb the acknowledgement of a.
        repo.markAckedMany({a, a, "missing"}, 41);
        const QVariantMap redacted{{"client_id", "c1"}, {"nested", QVariantMap{{"k", 1LL}}}};
        QCOMPARE(payloadOf(*db, a), redacted);
        QCOMPARE(db->scalar("SELECT acked_server_rev FROM change_log WHERE op_id = ?;", {a}),
                 QVariant(41LL));
        // Operation b is still pending here, which is enough to keep the workspace unresolved.
        QVERIFY(repo.hasUnresolvedOperations("w"));

        repo.markConflict(b, {{"client_id", "c2"}, {"session_token", "s"}, {"rev", 3}},
                          "client_phone_already_registered");
        const auto conflict = db->queryOne("SELECT * FROM conflict WHERE op_id = ?;", {b});
        QVERIFY(conflict);
        QCOMPARE(conflict->value("status").toString(), QString("pending_user"));
        // The payload of b names client c1, so c2 cannot have been taken from the local payload.
        QCOMPARE(conflict->value("entity_id").toString(), QString("c2"));
        QVERIFY(!conflict->value("local_payload").toString().contains("password_hash"));
        QVERIFY(!conflict->value("server_payload").toString().contains("session_token"));
        QVERIFY(!payloadOf(*db, b).contains("password_hash"));
        // The reason passed to markConflict is what marks b as a phone collision; the set holds
        // the client's id, not the operation's.
        QCOMPARE(repo.clientPhoneCollisionCreateIds("w"), QSet<QString>({"c2"}));
        // A conflict is no longer pending, so it is not sent again, yet it counts as unresolved
        // until somebody settles it.
        QVERIFY(repo.listPending("w").isEmpty());
        QVERIFY(repo.hasUnresolvedOperations("w"));
        QVERIFY(!repo.hasUnresolvedOperations("other"));

        // An operation that does not exist gets no conflict row: the count stays at the one made
        // for b.
        repo.markConflict("missing", {});
        QCOMPARE(db->scalar("SELECT count(*) FROM conflict;").toLongLong(), 1);
    }

    void deviceIdentifierOfNewOperations_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("expected");
        QTest::newRow("given overwrites another stored one") << "old"
                                                             << "new"
                                                             << "new";
        QTest::newRow("stored one used without a given one") << "old"
                                                             << ""
                                                             << "old";
        QTest::newRow("given one stored when none") << ""
                                                    << "new"
                                                    << "new";
        QTest::newRow("neither: a new device- id") << ""
                                                   << ""
                                                   << "device-";
    }
    void deviceIdentifierOfNewOperations()
    {
        QFETCH(QString, stored);
        QFETCH(QString, given);
        QFETCH(QString, expected);
        auto db = TestDatabase::memoryDb();
        if (!stored.isEmpty())
            db->execute("INSERT INTO device_identity VALUES (1, ?, 'x');", {stored});
        // The two empty cases are expressed differently: without a stored id no row is inserted
        // above, and without a given id the repo receives nullopt rather than an empty text.
        OutboxRepo repo(*db, given.isEmpty() ? std::nullopt : std::optional<QString>(given));
        repo.enqueue("w", "client", "c", "create", {}, 0, 1);
        const QString used = db->scalar("SELECT device_id FROM change_log;").toString();
        // Whichever id wins, the operation and the device_identity row must agree, and the count
        // below shows that a differing id replaces the row instead of adding a second one.
        QCOMPARE(db->scalar("SELECT device_id FROM device_identity WHERE id = 1;").toString(),
                 used);
        QCOMPARE(db->scalar("SELECT count(*) FROM device_identity;").toLongLong(), 1);
        if (expected == "device-") {
            QVERIFY(used.startsWith("device-"));
            // The prefix "device-" has 7 characters and the UUID after it 36, which makes 43.
            QCOMPARE(used.size(), 7 + 36);
        } else {
            QCOMPARE(used, expected);
        }
    }

    void safeOpeningAlreadySetVoidsTheEntry()
    {
        auto db = TestDatabase::memoryDb();
        db->executeScript(
            "INSERT INTO workspace VALUES ('w', NULL, NULL, 'x', 'x');"
            "INSERT INTO safe_account (safe_id, ws_id, created_at, updated_at) VALUES ('safe:w', "
            "'w', 'x', 'x');"
            "INSERT INTO safe_entry (entry_id, ws_id, safe_id, currency, direction, amount, kind, "
            "status, created_at, updated_at) VALUES ('e1', 'w', 'safe:w', 'Dollar', 'In', 5, "
            "'Opening', 'Confirmed', 'x', 'x');");
        OutboxRepo repo(*db, QStringLiteral("dev"));
        // This operation shares the entity id e1 with the safe entry but is of entity transaction,
        // so the call must leave it pending.
        const QString tx = repo.enqueue("w", "transaction", "e1", "create", {{"a", 1}}, 0, 1);
        repo.markSafeOpeningAlreadySet(tx);
        QCOMPARE(db->scalar("SELECT sync_state FROM change_log WHERE op_id = ?;", {tx}).toString(),
                 QString("pending"));

        const QString op = repo.enqueue("w", "safe_entry", "e1", "create", {{"a", 1}}, 0, 1);
        // Runs on a repo made inside an open transaction and without a device id, so the method
        // has to work with both.
        db->transaction([&](Db &t) { OutboxRepo(t).markSafeOpeningAlreadySet(op); });
        const auto row = db->queryOne("SELECT * FROM change_log WHERE op_id = ?;", {op});
        QCOMPARE(row->value("sync_state").toString(), QString("conflict"));
        QCOMPARE(row->value("error").toString(), QString("safe_opening_already_set"));
        // The payload is replaced as a whole by a marker, not filtered key by key; the conflict
        // row below gets a shorter marker without the reason.
        QCOMPARE(row->value("payload").toString(),
                 QString("{\"_redacted\":true,\"reason\":\"safe_opening_already_set\"}"));
        const auto entry = db->queryOne("SELECT * FROM safe_entry WHERE entry_id = 'e1';");
        QVERIFY(entry->value("voided_at").isValid());
        QCOMPARE(entry->value("deleted_at"), entry->value("voided_at"));
        QCOMPARE(entry->value("rev"), QVariant(1LL));
        const auto conflict = db->queryOne("SELECT * FROM conflict WHERE op_id = ?;", {op});
        QCOMPARE(conflict->value("local_payload").toString(), QString("{\"_redacted\":true}"));
        QCOMPARE(conflict->value("entity").toString(), QString("safe_entry"));
    }

    void cursorAndLookups()
    {
        auto db = TestDatabase::memoryDb();
        OutboxRepo repo(*db);
        // A workspace without a cursor row reads as revision 0. Saving twice must then update one
        // row, as the count below shows.
        QCOMPARE(repo.lastServerRevision("w"), 0);
        repo.saveServerRevision("w", 17);
        repo.saveServerRevision("w", 18);
        QCOMPARE(repo.lastServerRevision("w"), 18);
        QCOMPARE(db->scalar("SELECT count(*) FROM sync_cursor;").toLongLong(), 1);
        QVERIFY(!repo.hasOperation("w", ""));
        const QString op = repo.enqueue("w", "client", "c", "create", {}, 0, 1);
        QVERIFY(repo.hasOperation("w", op));
        QVERIFY(!repo.hasOperation("other", op));
        // Operations come back in the order they were made, also within one millisecond.
        QStringList made{op};
        // The loop is fast enough for several operations to share a created_at, so the timestamp
        // alone cannot give their order.
        for (int i = 0; i < 5; ++i)
            made << repo.enqueue("w", "client", QString::number(i), "update", {}, 1, 2);
        QStringList listed;
        for (const ChangeLogOp &pending : repo.listPending("w"))
            listed << pending.opId;
        QCOMPARE(listed, made);
    }
};

// Runs without a GUI. The moc file is included below because the Q_OBJECT class is declared in
// this source file, not in a header.
QTEST_GUILESS_MAIN(tst_OutboxRepo)
#include "tst_outbox_repo.moc"
