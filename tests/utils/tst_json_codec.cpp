#include "utils/json_codec.h"

#include <QTest>

namespace {

// A document of depth levels: arrays "[[[...]]]" or objects {"a":{"a":...}}.
QByteArray nested(int depth, bool objects)
{
    QByteArray open = objects ? "{\"a\":" : "[";
    QByteArray close = objects ? "}" : "]";
    return open.repeated(depth) + (objects ? "1" : "") + close.repeated(depth);
}

// The same, built in memory without the codec.
QVariant nestedValue(int depth)
{
    QVariant v = 1;
    for (int i = 0; i < depth; ++i)
        v = QVariantMap{{"a", v}};
    return v;
}

int depthOf(QVariant v)
{
    int depth = 0;
    while (v.typeId() == QMetaType::QVariantMap || v.typeId() == QMetaType::QVariantList) {
        ++depth;
        v = v.typeId() == QMetaType::QVariantMap ? v.toMap().value("a") : v.toList().value(0);
    }
    return depth;
}

} // namespace

class tst_JsonCodec : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void keepsIntegersAndRealsApart_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("typeId");
        QTest::newRow("integer") << QByteArray("3") << int(QMetaType::LongLong);
        QTest::newRow("real with zero fraction") << QByteArray("3.0") << int(QMetaType::Double);
        QTest::newRow("negative integer") << QByteArray("-12") << int(QMetaType::LongLong);
        QTest::newRow("exponent") << QByteArray("1e3") << int(QMetaType::Double);
        QTest::newRow("huge unsigned") << QByteArray("18446744073709551615")
                                       << int(QMetaType::Double);
    }
    void keepsIntegersAndRealsApart()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, typeId);
        const QVariant v = JsonCodec::decode(json);
        QCOMPARE(v.typeId(), typeId);
        QCOMPARE(JsonCodec::decode(JsonCodec::encode(v)).typeId(), typeId);
    }

    void roundTripsNestedPersianText()
    {
        const QByteArray text = R"({"a":[1,2.5,null,true],"name":"سه‌شنبه","n":{"x":"y"}})";
        const QVariantMap map = JsonCodec::decodeObject(text);
        QCOMPARE(map.value("name").toString(), QString::fromUtf8("سه‌شنبه"));
        QVERIFY(!map.value("a").toList().at(2).isValid());
        QCOMPARE(JsonCodec::encode(map), QByteArray(R"({"a":[1,2.5,null,true],"n":{"x":"y"},"name":"سه‌شنبه"})"));
        QCOMPARE(JsonCodec::decodeObject(JsonCodec::encode(map)), map);
    }

    // An object under a key whose order is shown keeps the service's order, at any depth,
    // through decode and encode; toMap() still reads it; other objects stay sorted maps.
    void keepsTheOrderOfOrderedKeys()
    {
        const QByteArray text = R"({"z":{"b":1,"a":2},"logs":[{"changes":{"Dollar":5,"Afghani":-3,"Dollar":7},"k":{"y":1,"x":2}}]})";
        const QVariantMap map = JsonCodec::decode(text, {QStringLiteral("changes")}).toMap();
        QCOMPARE(map.value("z").typeId(), int(QMetaType::QVariantMap));
        const QVariantMap log = map.value("logs").toList().at(0).toMap();
        QCOMPARE(log.value("k").typeId(), int(QMetaType::QVariantMap));
        const QVariant changes = log.value("changes");
        QVERIFY(JsonCodec::isObject(changes));
        QStringList keys;
        for (const auto &[key, value] : JsonCodec::objectEntries(changes))
            keys << key + "=" + value.toString();
        QCOMPARE(keys, QStringList({"Dollar=7", "Afghani=-3"})); // a repeated key: first place, last value
        QCOMPARE(changes.toMap(), (QVariantMap{{"Afghani", -3}, {"Dollar", 7}}));
        QCOMPARE(JsonCodec::encode(map),
                 QByteArray(R"({"logs":[{"changes":{"Dollar":7,"Afghani":-3},"k":{"x":2,"y":1}}],"z":{"a":2,"b":1}})"));
        // Without ordered keys nothing changes.
        QCOMPARE(JsonCodec::decode(text).toMap().value("logs").toList().at(0).toMap().value("changes").typeId(),
                 int(QMetaType::QVariantMap));
    }

    void rejectsMalformedAndNonObjects()
    {
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, JsonCodec::decode("{\"a\":"));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, JsonCodec::decodeObject("[1]"));
        bool ok = true;
        JsonCodec::tryDecode("nope", &ok);
        QVERIFY(!ok);
    }

    // The streamed array's elements arrive one by one, in order, each whole (nested values,
    // scalars and nulls alike); the other members come back as a map, wherever they stand.
    void streamedArrayElementsArriveOneByOne_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QVariantList>("elements");
        QTest::addColumn<QVariantMap>("rest");
        QTest::newRow("members on both sides")
            << QByteArray(R"({"a":1,"ops":[{"x":[1,{"y":null}]},2,null,"t",[]],"z":{"k":true}})")
            << QVariantList{QVariantMap{{"x", QVariantList{1LL, QVariantMap{{"y", QVariant()}}}}},
                            2LL, QVariant(), "t", QVariantList{}}
            << QVariantMap{{"a", 1LL}, {"z", QVariantMap{{"k", true}}}};
        QTest::newRow("nested ops key is no stream")
            << QByteArray(R"({"inner":{"ops":[1,2]},"ops":[]})") << QVariantList{}
            << QVariantMap{{"inner", QVariantMap{{"ops", QVariantList{1LL, 2LL}}}}};
        QTest::newRow("ops that is no array stays")
            << QByteArray(R"({"ops":{"a":1}})") << QVariantList{}
            << QVariantMap{{"ops", QVariantMap{{"a", 1LL}}}};
    }
    void streamedArrayElementsArriveOneByOne()
    {
        QFETCH(QByteArray, text);
        QFETCH(QVariantList, elements);
        QFETCH(QVariantMap, rest);
        QVariantList seen;
        const QVariantMap got = JsonCodec::decodeObjectStreaming(
            text, "ops", [&seen](QVariant element) { seen << element; });
        QCOMPARE(seen, elements);
        QCOMPARE(got, rest);
    }

    // A fault anywhere fails the whole text, after the elements read before it; a top level
    // that is no object and nesting past the bound are refused.
    void streamedTextFaults()
    {
        int seen = 0;
        auto count = [&seen](QVariant) { ++seen; };
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 JsonCodec::decodeObjectStreaming(R"({"ops":[1,2,{"a":)", "ops",
                                                                  count));
        QCOMPARE(seen, 2);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 JsonCodec::decodeObjectStreaming("[1,2]", "ops", count));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 JsonCodec::decodeObjectStreaming("7", "ops", count));
        QVERIFY_THROWS_EXCEPTION(
            std::invalid_argument,
            JsonCodec::decodeObjectStreaming("{\"ops\":[" + nested(JsonCodec::MaxDepth, false) +
                                                 "]}",
                                             "ops", count));
        QCOMPARE(seen, 2);
        // What the callback throws ends the parse and reaches the caller as it was.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 JsonCodec::decodeObjectStreaming(
                                     R"({"ops":[1]})", "ops",
                                     [](QVariant) { throw std::runtime_error("stop"); }));
    }

    // Outside documents are bounded in depth: past the bound they are refused with a clear
    // error instead of exhausting the stack.
    void nestingIsBounded_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("objects");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("arrays at the bound") << JsonCodec::MaxDepth << false << true;
        QTest::newRow("objects at the bound") << JsonCodec::MaxDepth << true << true;
        QTest::newRow("one level past the bound") << JsonCodec::MaxDepth + 1 << false << false;
        QTest::newRow("50000 arrays") << 50000 << false << false;
        QTest::newRow("50000 objects") << 50000 << true << false;
    }
    void nestingIsBounded()
    {
        QFETCH(int, depth);
        QFETCH(bool, objects);
        QFETCH(bool, accepted);
        const QByteArray text = nested(depth, objects);
        bool ok = !accepted;
        const QVariant tried = JsonCodec::tryDecode(text, &ok);
        QCOMPARE(ok, accepted);
        if (accepted) {
            QCOMPARE(depthOf(tried), depth);
            // Whatever the decoder lets through, the encoder writes back.
            QCOMPARE(JsonCodec::encode(tried), text);
            return;
        }
        try {
            JsonCodec::decode(text);
            QFAIL("a document past the bound was accepted");
        } catch (const std::invalid_argument &e) {
            QCOMPARE(QString(e.what()), QString("JSON nested deeper than 256 levels"));
        }
    }

    void encoderRefusesValuesPastItsBound()
    {
        // Room for envelopes around the deepest decoded value.
        const QVariant deepest = nestedValue(JsonCodec::MaxEncodeDepth);
        QCOMPARE(JsonCodec::encode(deepest), nested(JsonCodec::MaxEncodeDepth, true));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 JsonCodec::encode(nestedValue(JsonCodec::MaxEncodeDepth + 1)));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, JsonCodec::encode(nestedValue(20000)));
    }
};

QTEST_GUILESS_MAIN(tst_JsonCodec)
#include "tst_json_codec.moc"
