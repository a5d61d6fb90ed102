// The safe summary as read from the store's map: every field lands in its place, amounts sent
// as text read as people write them, and a map of another shape is refused naming the field
// instead of showing made-up figures.
#include "models/safe_summary.h"

#include <QTest>

#include <stdexcept>

// The amounts table has a column of this type, and QTest stores and fetches its cells through Qt's
// meta-type system.
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

// A valid variant holding a null, unlike QVariant(), which is invalid. withValue keeps the key and
// stores this null, but takes an invalid value as an order to remove the key, so tests can tell
// null from missing.
const QVariant kNull = QVariant::fromValue(nullptr);

QVariantMap entryRow()
{
    return {{"entry_id", "e-1"},    {"ws_id", "ws-1"},     {"safe_id", "safe-ws-1"},
            {"currency", "Dollar"}, {"direction", "In"},   {"amount", 250.0},
            {"kind", "ManualAdd"},  {"status", "Pending"}, {"source_tx_id", kNull},
            {"note", "cash"},       {"rev", 1},            {"created_at", "2026-03-21T10:00:00Z"},
            {"updated_at", "2026-03-21T10:00:00Z"},        {"voided_at", kNull},
            {"deleted_at", kNull}};
}

// A summary shaped as the store sends it.
QVariantMap storeMap()
{
    QVariantMap automatic = entryRow();
    automatic.insert("entry_id", "e-2");
    automatic.insert("currency", "Afghani");
    automatic.insert("direction", "Out");
    // An integer here and a real in entryRow, so both number forms of an amount go through the
    // reader.
    automatic.insert("amount", qlonglong(1200));
    automatic.insert("kind", "Transaction");
    automatic.insert("status", "Confirmed");
    automatic.insert("source_tx_id", "tx-9");
    automatic.insert("note", kNull);
    // Only this stamp is set; voided_at stays null from entryRow, so a voided reading of this
    // entry can come from the deletion alone.
    automatic.insert("deleted_at", "2026-03-22T10:00:00Z");
    // Dollar is left out of the three currency maps, so a test can add it and its absence can be
    // read as 0. The figures agree with each other: Afghani 5000 in less 1200 out is 3800, Euro 0
    // less 700 is -700.
    return {{"safe_id", "safe-ws-1"},
            {"balances", QVariantMap{{"Rial", 0.0}, {"Afghani", 3800.0}, {"Euro", -700.0}}},
            {"today_cash_in", QVariantMap{{"Afghani", 5000.0}}},
            {"today_cash_out", QVariantMap{{"Afghani", 1200.0}, {"Euro", 700.0}}},
            {"pending_count", qlonglong(2)},
            {"opening_currencies", QVariantList{"Afghani", "Dollar"}},
            {"opening_conflicts", qlonglong(1)},
            {"entries", QVariantList{entryRow(), automatic}}};
}

// node with value put at path ("balances.Dollar", "entries.0.amount"); an invalid value
// removes the key.
QVariant withValue(const QVariant &node, QStringList path, const QVariant &value)
{
    // path is taken by value, so dropping its first part shortens only this call's copy. It must
    // hold at least one part.
    const QString key = path.takeFirst();
    if (node.typeId() == QMetaType::QVariantList) {
        QVariantList list = node.toList();
        const int i = key.toInt();
        // A list index must already exist, since nothing is appended. For entries.0.amount the
        // calls go from key entries to index 0 to key amount, and each level puts its changed copy
        // back into its own copy of the parent.
        list[i] = path.isEmpty() ? value : withValue(list.at(i), path, value);
        return list;
    }
    QVariantMap map = node.toMap();
    if (!path.isEmpty())
        map.insert(key, withValue(map.value(key), path, value));
    else if (value.isValid())
        map.insert(key, value);
    else
        map.remove(key);
    return map;
}

QVariantMap storeMapWith(const QString &path, const QVariant &value)
{
    // storeMap() builds a fresh map per call, so one data row's change cannot leak into the next.
    return withValue(storeMap(), path.split('.'), value).toMap();
}

} // namespace

class tst_SafeSummary : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsWhatTheStoreSends()
    {
        const SafeSummary s = SafeSummary::fromMap(storeMap());
        QCOMPARE(s.balances.of(Currency::Afghani), 3800.0);
        QCOMPARE(s.balances.of("Euro"), -700.0);
        // A currency the store left out holds nothing; a name that is no currency reads 0.
        QCOMPARE(s.balances.of(Currency::Dollar), 0.0);
        QCOMPARE(s.balances.of("Toman"), 0.0);
        QCOMPARE(s.todayCashIn.of(Currency::Afghani), 5000.0);
        QCOMPARE(s.todayCashOut.of(Currency::Euro), 700.0);
        QCOMPARE(s.todayCashOut.of(Currency::Afghani), 1200.0);
        QCOMPARE(s.pendingCount, 2);
        QCOMPARE(s.openingConflicts, 1);
        QCOMPARE(s.openingCurrencies, QStringList({"Afghani", "Dollar"}));
        QCOMPARE(s.entries.size(), 2);

        // The reader keeps the store's order, so the two entries are told apart by position.
        const SafeEntry manual = s.entries.at(0);
        QCOMPARE(manual.entryId, QString("e-1"));
        QCOMPARE(manual.currency, QString("Dollar"));
        QVERIFY(manual.in);
        QCOMPARE(manual.amount, 250.0);
        QCOMPARE(manual.kind, QString("ManualAdd"));
        QCOMPARE(manual.status, QString("Pending"));
        QCOMPARE(manual.note, std::optional<QString>("cash"));
        // Null in source_tx_id becomes an empty optional, and with both stamps null the entry is
        // not voided.
        QVERIFY(!manual.sourceTxId && !manual.voided);

        const SafeEntry automatic = s.entries.at(1);
        QVERIFY(!automatic.in);
        QCOMPARE(automatic.amount, 1200.0);
        QCOMPARE(automatic.sourceTxId, std::optional<QString>("tx-9"));
        QVERIFY(!automatic.note);
        // Deleted without a void stamp still counts as voided.
        QVERIFY(automatic.voided);

        // Counts sent as whole-number texts or reals read as the number.
        QCOMPARE(SafeSummary::fromMap(storeMapWith("pending_count", "3")).pendingCount, 3);
        QCOMPARE(SafeSummary::fromMap(storeMapWith("opening_conflicts", 4.0)).openingConflicts, 4);
    }

    // An amount the store sent: numbers as they are, text as people write amounts; anything
    // else refuses the summary naming where it was.
    void amounts_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QVariant>("value");
        // The amount expected back; an empty optional means that fromMap must throw.
        QTest::addColumn<std::optional<double>>("read");
        using V = std::optional<double>;
        QTest::newRow("balance as a real") << "balances.Dollar" << QVariant(1250.5) << V(1250.5);
        QTest::newRow("balance as an integer") << "balances.Dollar" << QVariant(qlonglong(-40)) << V(-40);
        QTest::newRow("balance as text with a thousands comma")
            << "balances.Dollar" << QVariant("1,250") << V(1250);
        QTest::newRow("negative balance as text") << "balances.Dollar" << QVariant("-2,500") << V(-2500);
        QTest::newRow("balance in Persian digits")
            << "balances.Dollar" << QVariant(QString::fromUtf8("۱٬۲۵۰٫۵")) << V(1250.5);
        // kNull leaves the key in place, so this is refused, while a currency with no key reads 0
        // in readsWhatTheStoreSends.
        QTest::newRow("null balance") << "balances.Dollar" << kNull << V();
        QTest::newRow("unreadable balance") << "balances.Dollar" << QVariant("12abc") << V();
        QTest::newRow("empty balance text") << "balances.Dollar" << QVariant("") << V();
        QTest::newRow("balance as a boolean") << "balances.Dollar" << QVariant(true) << V();
        QTest::newRow("cash in as a list") << "today_cash_in.Dollar" << QVariant(QVariantList{1}) << V();
        QTest::newRow("entry amount with a thousands comma")
            << "entries.0.amount" << QVariant("1,250") << V(1250);
        // A balance may be negative, as the rows above show; an entry's signed text is refused,
        // the way the money went being held in direction.
        QTest::newRow("entry amount with a sign") << "entries.0.amount" << QVariant("-5") << V();
        QTest::newRow("entry amount null") << "entries.0.amount" << kNull << V();
        QTest::newRow("entry amount missing") << "entries.0.amount" << QVariant() << V();
    }
    // fromMap either returns or throws, and both ways check read: a return with no expected amount
    // fails, and so does a throw where one was expected.
    void amounts()
    {
        QFETCH(QString, path);
        QFETCH(QVariant, value);
        QFETCH(std::optional<double>, read);
        const QVariantMap map = storeMapWith(path, value);
        try {
            const SafeSummary s = SafeSummary::fromMap(map);
            // Must stand before the comparison below, which dereferences read.
            QVERIFY2(read.has_value(), "read although it is no amount");
            const double got = path.startsWith("entries")          ? s.entries.at(0).amount
                               : path.startsWith("today_cash_in") ? s.todayCashIn.of(Currency::Dollar)
                                                                   : s.balances.of(Currency::Dollar);
            QCOMPARE(got, *read);
        } catch (const std::invalid_argument &e) {
            QVERIFY2(!read.has_value(), e.what());
            // For an entry only the last part, amount, must be in the message; for a currency map
            // the whole path, such as balances.Dollar, must be there.
            const QString field = path.startsWith("entries") ? path.section('.', -1) : path;
            QVERIFY2(QString::fromUtf8(e.what()).contains(field), e.what());
        }
    }

    // A summary of another shape is refused naming the field: never shown as zeros or as an
    // empty list.
    void malformed_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("no balances") << "balances" << QVariant();
        QTest::newRow("balances as a list") << "balances" << QVariant(QVariantList{});
        QTest::newRow("today's cash out null") << "today_cash_out" << kNull;
        QTest::newRow("no pending count") << "pending_count" << QVariant();
        // 4.0 passes as a count above because it is whole; 1.5 must be refused, not cut to 1.
        QTest::newRow("a fractional pending count") << "pending_count" << QVariant(1.5);
        QTest::newRow("conflicts as words") << "opening_conflicts" << QVariant("some");
        QTest::newRow("opening currencies as a text") << "opening_currencies" << QVariant("Dollar");
        QTest::newRow("an opening currency as a number")
            << "opening_currencies" << QVariant(QVariantList{1});
        QTest::newRow("no entries") << "entries" << QVariant();
        QTest::newRow("entries as a map") << "entries" << QVariant(QVariantMap{});
        // The list itself has the right type here, but its element is not a map; the shape of an
        // entry is checked too.
        QTest::newRow("an entry as a text") << "entries" << QVariant(QVariantList{"e-1"});
        QTest::newRow("entry without an id") << "entries.0.entry_id" << QVariant();
        QTest::newRow("entry id as a number") << "entries.0.entry_id" << QVariant(7);
        QTest::newRow("entry without a currency") << "entries.0.currency" << kNull;
        // Direction names are matched by case, so in is not read as In and must not fall silently
        // to Out.
        QTest::newRow("entry of another direction") << "entries.0.direction" << QVariant("in");
        QTest::newRow("entry without a kind") << "entries.0.kind" << QVariant();
        QTest::newRow("entry without a status") << "entries.0.status" << kNull;
    }
    void malformed()
    {
        QFETCH(QString, path);
        QFETCH(QVariant, value);
        const QString field = path.section('.', -1);
        try {
            SafeSummary::fromMap(storeMapWith(path, value));
            QFAIL("read a malformed summary");
        } catch (const std::invalid_argument &e) {
            // The message must hold a double quote directly followed by the field name, as in
            // "entry_id, so the bare word elsewhere in the text does not pass.
            QVERIFY2(QString::fromUtf8(e.what()).contains('"' + field), e.what());
        }
    }
};

QTEST_GUILESS_MAIN(tst_SafeSummary)
#include "tst_safe_summary.moc"
