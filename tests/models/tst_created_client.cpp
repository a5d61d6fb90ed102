/*
 * Feeds CreatedClient::read a stored client map with its opening rows under opening_transactions,
 * and checks the three parts of the result: client, openings and password. The parts are judged
 * apart. One test varies the rows while the client stays readable, the other spoils the client
 * while one good row stays. Both start from a new storedClient() map and add the rows before
 * reading.
 */
#include "models/created_client.h"

#include <QTest>

namespace {

// The client's fields lie at the top level of the answer, next to the list of openings the tests
// add. Both id keys hold "c7", so the id check passes whichever of them is read.
QVariantMap storedClient()
{
    return {{"client_id", "c7"},
            {"id", "c7"},
            {"full_name", "Ahmad Karimi"},
            {"created_at", "2026-12-01T08:00:00Z"},
            {"updated_at", "2026-12-01T08:00:00Z"}};
}

// The parameters are QVariants so that a case can put a null, a text or a number where another
// kind belongs.
QVariantMap opening(const QVariant &type, const QVariant &amount, const QVariant &currency)
{
    return {{"type", type}, {"sender_amount", amount}, {"sender_currency", currency}};
}

} // namespace

using Openings = QList<CreatedClient::Opening>;
Q_DECLARE_METATYPE(Openings)

class tst_CreatedClient : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The store's answer is read once: each opening row that reads becomes an opening in order;
    // a row that does not is left out rather than shown with a guessed figure.
    void openingsRead_data()
    {
        QTest::addColumn<QVariantList>("rows");
        QTest::addColumn<Openings>("expected");
        // The expected figures double as the source of the good rows: a withdrawal of 1500 dollars
        // and a deposit of 20.5 afghani, different in all three fields so that their order shows.
        const CreatedClient::Opening paid{TransactionType::Withdrawal, 1500, Currency::Dollar};
        const CreatedClient::Opening received{TransactionType::Deposit, 20.5, Currency::Afghani};
        QTest::newRow("two rows in order") << QVariantList{opening("Withdrawal", 1500.0, "Dollar"),
                                                           opening("Deposit", 20.5, "Afghani")}
                                           << Openings{paid, received};
        // "1,500" must give the very same opening as the number 1500.0 in the case above.
        QTest::newRow("amount as text with a thousands comma")
            << QVariantList{opening("Withdrawal", "1,500", "Dollar")} << Openings{paid};
        QTest::newRow("amount null")
            << QVariantList{opening("Withdrawal", QVariant(), "Dollar")} << Openings{};
        // The bad row comes first: skipping it must not end the reading, so the deposit after it
        // is still expected.
        QTest::newRow("amount not a number") << QVariantList{opening("Withdrawal", "abc", "Dollar"),
                                                             opening("Deposit", 20.5, "Afghani")}
                                             << Openings{received};
        // A name outside the known currencies drops the whole row. Falling back to a default
        // currency would show 1500 of the wrong money.
        QTest::newRow("unknown currency")
            << QVariantList{opening("Withdrawal", 1500.0, "Toman")} << Openings{};
        QTest::newRow("currency not a text")
            << QVariantList{opening("Withdrawal", 1500.0, 3)} << Openings{};
        QTest::newRow("unknown type")
            << QVariantList{opening("Transfer", 1500.0, "Dollar")} << Openings{};
        QTest::newRow("not a row")
            << QVariantList{"not a row", opening("Deposit", 20.5, "Afghani")} << Openings{received};
    }
    void openingsRead()
    {
        QFETCH(QVariantList, rows);
        QFETCH(Openings, expected);
        QVariantMap stored = storedClient();
        stored.insert("opening_transactions", rows);
        const CreatedClient created = CreatedClient::read(stored, QString("pw"));
        QCOMPARE(created.openings, expected);
        // Has to come before the id check: QVERIFY leaves the test on failure, so an empty client
        // is not dereferenced.
        QVERIFY(created.client);
        QCOMPARE(created.client->id, QStringLiteral("c7"));
        QCOMPARE(created.password, std::optional<QString>("pw"));
    }

    // A client row that does not read leaves the client out; the openings and the password
    // still come back (the client is stored all the same).
    void clientRead_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value"); // invalid: the key removed
        // The empty key means nothing is changed. clientRead() also takes it as the mark of the
        // one case where a client is expected.
        QTest::newRow("readable") << "" << QVariant();
        QTest::newRow("no name") << "full_name" << QVariant();
        QTest::newRow("name not a text") << "full_name" << QVariant(12);
        QTest::newRow("unreadable stamp") << "created_at" << QVariant("01/12/2026");
    }
    void clientRead()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QVariantMap stored = storedClient();
        if (!key.isEmpty()) {
            if (value.isValid())
                stored.insert(key, value);
            else
                stored.remove(key);
        }
        // The same readable row goes into each case, so one opening must come back whether or not
        // the client reads.
        stored.insert("opening_transactions", QVariantList{opening("Deposit", 20.5, "Afghani")});
        const CreatedClient created = CreatedClient::read(stored, std::nullopt);
        // The expectation comes from the key itself: any named key spoils the client, so a new
        // case that leaves it readable needs a column of its own.
        QCOMPARE(created.client.has_value(), key.isEmpty());
        QCOMPARE(created.openings.size(), 1);
        QVERIFY(!created.password);
    }
};

QTEST_GUILESS_MAIN(tst_CreatedClient)
#include "tst_created_client.moc"
