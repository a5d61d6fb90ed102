#include "utils/json_codec.h"

#include <QTest>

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

    void rejectsMalformedAndNonObjects()
    {
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, JsonCodec::decode("{\"a\":"));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, JsonCodec::decodeObject("[1]"));
        bool ok = true;
        JsonCodec::tryDecode("nope", &ok);
        QVERIFY(!ok);
    }
};

QTEST_GUILESS_MAIN(tst_JsonCodec)
#include "tst_json_codec.moc"
