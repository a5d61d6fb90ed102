/*
 * Checks how a stored change row becomes the form that is pushed, and how credentials are kept out
 * of payloads. The ChangeLogOp tests start from row(), a complete valid row, and change one value,
 * so a failure points at that value. The credential tests work on bare payloads instead:
 * rejectPlaintextCredentials throws on a forbidden key, and redactCredentials returns the payload
 * without password hashes. The date checks depend on the time zone that initTestCase sets before
 * the other tests run.
 */
#include "support/json_key_order.h"
#include "local/repos/outbox_credentials.h"
#include "models/change_log_op.h"
#include "utils/json_codec.h"

#include <QTest>

namespace {
// An override replaces the value under its key and never removes the key, so overriding with
// QVariant() gives a row whose column is null.
QVariantMap row(const QVariantMap &overrides = {})
{
    // The payload is JSON text, not a map, and its date_time has no zone mark, so it counts as
    // local time. created_at ends in Z and is already UTC.
    QVariantMap r{{"op_id", "op-1"},
                  {"ws_id", "ws-1"},
                  {"device_id", "dev-1"},
                  {"entity", "transaction"},
                  {"entity_id", "tx-1"},
                  {"change_type", "update"},
                  {"payload", R"({"date_time":"2026-03-21T00:00:00","amount":3.0})"},
                  {"base_rev", qlonglong(1)},
                  {"client_rev", qlonglong(2)},
                  {"created_at", "2026-03-20T19:30:00.000Z"},
                  {"sync_state", "pending"},
                  {"acked_server_rev", QVariant()},
                  {"error", QVariant()}};
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it)
        r.insert(it.key(), it.value());
    return r;
}
} // namespace

class tst_ChangeLogOp : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Kabul is 4:30 ahead of UTC with no summer time, so the expected wire dates are the same on
    // every machine. Without this line they would shift with the zone of the host.
    void initTestCase() { qputenv("TZ", "Asia/Kabul"); }

    void wireFormHasTheTenKeysAndUtcDates()
    {
        const ChangeLogOp op = ChangeLogOp::fromJson(row());
        const QVariantMap wire = op.toWireJson();
        // The push form's keys and their order, written out: a typo in the code shows here.
        const QStringList keys{"op_id",     "ws_id",       "device_id", "entity",
                               "entity_id", "change_type", "payload",   "base_rev",
                               "client_rev", "created_at"};
        QCOMPARE(ChangeLogOp::wireKeys(), keys);
        // The order is checked on the result of toJson() itself, because a QVariantMap sorts its
        // keys and would lose it.
        QCOMPARE(op.toJson().keys(), keys);
        QCOMPARE(JsonKeyOrder::written(op.toJson()), keys);
        // The wire form is held in a QVariantMap here, so only the set of keys can be compared.
        QCOMPARE(QSet<QString>(wire.keyBegin(), wire.keyEnd()),
                 QSet<QString>(keys.begin(), keys.end()));
        const QVariantMap payload = wire.value("payload").toMap();
        // Local Kabul midnight is 19:30 UTC the day before.
        QCOMPARE(payload.value("date_time").toString(), QString("2026-03-20T19:30:00.000Z"));
        // 3.0 has no fraction and could easily come back as an integer, so the type is checked and
        // not the value.
        QCOMPARE(payload.value("amount").typeId(), int(QMetaType::Double));
        QCOMPARE(wire.value("created_at").toString(), QString("2026-03-20T19:30:00.000Z"));
        // The stored payload itself is untouched.
        QCOMPARE(op.payload.value("date_time").toString(), QString("2026-03-21T00:00:00"));
    }

    void wireFormLeavesNonDatesAlone_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("not a date") << QVariant("soon");
        QTest::newRow("number") << QVariant(qlonglong(17));
        QTest::newRow("null") << QVariant();
    }
    void wireFormLeavesNonDatesAlone()
    {
        QFETCH(QVariant, value);
        ChangeLogOp op = ChangeLogOp::fromJson(row());
        // The value goes into the parsed op directly, past fromJson, so only the conversion in
        // toWireJson is under test. It has to hand back the same value without throwing.
        op.payload.insert("date_time", value);
        QCOMPARE(op.toWireJson().value("payload").toMap().value("date_time"), value);
    }

    // Types are strict: client_rev as the text "2" is refused though it reads as a number. The
    // cases called missing send a null under the key. An error may be null, as in the base row,
    // but not a number.
    void fromJsonRejectsMalformedRows_data()
    {
        QTest::addColumn<QVariantMap>("overrides");
        QTest::newRow("payload is a list") << QVariantMap{{"payload", "[1,2]"}};
        QTest::newRow("payload is not JSON") << QVariantMap{{"payload", "{"}};
        QTest::newRow("client_rev missing") << QVariantMap{{"client_rev", QVariant()}};
        QTest::newRow("client_rev text") << QVariantMap{{"client_rev", "2"}};
        QTest::newRow("created_at not a date") << QVariantMap{{"created_at", "yesterday"}};
        QTest::newRow("sync_state missing") << QVariantMap{{"sync_state", QVariant()}};
        QTest::newRow("error not text") << QVariantMap{{"error", qlonglong(3)}};
    }
    void fromJsonRejectsMalformedRows()
    {
        QFETCH(QVariantMap, overrides);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ChangeLogOp::fromJson(row(overrides)));
    }

    void nullBaseRevReadsAsZero()
    {
        // A null is accepted for base_rev and gives 0, while the same null in client_rev makes the
        // row fail.
        QCOMPARE(ChangeLogOp::fromJson(row({{"base_rev", QVariant()}})).baseRev, 0);
    }

    // Keys match whatever their case and with hyphens as well as underscores. A bare search for
    // "password" or "token" inside the key would be too wide, since password_hash and tokens_left
    // must pass.
    void refusesCredentialKeysAtAnyDepth_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("refused");
        QTest::newRow("Password") << QByteArray(R"({"Password":"x"})") << true;
        QTest::newRow("new-password") << QByteArray(R"({"new-password":"x"})") << true;
        QTest::newRow("refresh_token") << QByteArray(R"({"refresh_token":"x"})") << true;
        QTest::newRow("auth_token") << QByteArray(R"({"auth_token":"x"})") << true;
        QTest::newRow("pin") << QByteArray(R"({"PIN":"1234"})") << true;
        QTest::newRow("x-api-key") << QByteArray(R"({"x-api-key":"k"})") << true;
        // The forbidden key sits under rows, second item, b, first item, so the walk has to go
        // through both lists and maps.
        QTest::newRow("nested list of maps")
            << QByteArray(R"({"rows":[{"a":1},{"b":[{"client_secret":"s"}]}]})") << true;
        QTest::newRow("password_hash allowed") << QByteArray(R"({"password_hash":"h"})") << false;
        QTest::newRow("ordinary keys") << QByteArray(R"({"full_name":"A","tokens_left":3})") << false;
    }
    void refusesCredentialKeysAtAnyDepth()
    {
        QFETCH(QByteArray, payload);
        QFETCH(bool, refused);
        const QVariant value = JsonCodec::decode(payload);
        // A flag is used so that one body serves both outcomes and can also check the message. An
        // exception of another type is not caught and fails the test.
        bool threw = false;
        try {
            OutboxCredentials::rejectPlaintextCredentials(value);
        } catch (const std::invalid_argument &e) {
            threw = true;
            QCOMPARE(QString(e.what()),
                     QString("Plaintext credentials cannot be written to the outbox."));
        }
        QCOMPARE(threw, refused);
    }

    void redactionDropsThePasswordHashEverywhere()
    {
        // password_hash passes the rejection above but has to be gone after redaction, at the top
        // level and inside lists, with its neighbours kept.
        const QVariantMap payload = JsonCodec::decodeObject(
            R"({"password_hash":"h","full_name":"A","rows":[{"password_hash":"h2","n":1}]})");
        const QVariantMap redacted = OutboxCredentials::redactCredentials(payload);
        QVERIFY(!redacted.contains("password_hash"));
        QCOMPARE(redacted.value("full_name").toString(), QString("A"));
        const QVariantMap inner = redacted.value("rows").toList().first().toMap();
        QVERIFY(!inner.contains("password_hash"));
        QCOMPARE(inner.value("n").toLongLong(), 1);
    }

    // Pulled payloads are outside input: the walks over them end in an error, not a
    // crash, however deep the value, and handle the deepest one the decoder lets through.
    void credentialWalksSurviveDeepPayloads()
    {
        // MaxDepth - 1 wrappers around the innermost object make exactly MaxDepth nested objects.
        // With a limit of 3 the text would be {"a":{"a":{"password_hash":"h","n":1}}}.
        const QByteArray deepest = QByteArray("{\"a\":").repeated(JsonCodec::MaxDepth - 1) +
                                   "{\"password_hash\":\"h\",\"n\":1}" +
                                   QByteArray("}").repeated(JsonCodec::MaxDepth - 1);
        const QVariantMap decoded = JsonCodec::decodeObject(deepest);
        OutboxCredentials::rejectPlaintextCredentials(decoded);
        const QVariantMap redacted = OutboxCredentials::redactCredentials(decoded);
        QVERIFY(!JsonCodec::encode(redacted).contains("password_hash"));
        const QByteArray wrapped = JsonCodec::encode(QVariantMap{{"wrapped", redacted}});
        // The closing braces are one for the innermost object, MaxDepth - 1 for its wrappers and
        // one for "wrapped", so MaxDepth + 1 in all. The encoder must therefore write a value one
        // level deeper than the decoder's limit.
        QVERIFY(wrapped.endsWith("\"n\":1" + QByteArray("}").repeated(JsonCodec::MaxDepth + 1)));

        // Built as a value in memory, so no decoder limit applies and the walks have to stop by
        // their own check on depth.
        QVariant tooDeep = QVariantMap{{"n", 1}};
        for (int i = 0; i < 20000; ++i)
            tooDeep = QVariantList{tooDeep};
        const QVariantMap payload{{"rows", tooDeep}};
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 OutboxCredentials::redactCredentials(payload));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 OutboxCredentials::rejectPlaintextCredentials(payload));
    }
};

QTEST_GUILESS_MAIN(tst_ChangeLogOp)
#include "tst_change_log_op.moc"
