/*
 * Feeds JSON maps and QR strings to the static parsers of the two-factor records and checks the
 * returned value or the std::invalid_argument they throw. Qt Test calls each _data() slot first,
 * then runs the slot of the same name once per row. The slots share no state, so each can run
 * alone.
 */
#include "models/two_factor_models.h"

#include <QTest>

#include <stdexcept>

// The two-factor records refuse a value of the wrong type; the QR text is read with or
// without its data-URL prefix.
class tst_TwoFactorModels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void statusReadsTheFlag_data()
    {
        QTest::addColumn<QVariantMap>("json");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("absent") << QVariantMap{} << true << false;
        QTest::newRow("null") << QVariantMap{{"two_factor_enabled", QVariant::fromValue(nullptr)}}
                              << true << false;
        QTest::newRow("on") << QVariantMap{{"two_factor_enabled", true},
                                           {"two_factor_setup_completed", true}}
                            << true << true;
        // QVariant would convert "true" to a bool, so this row passes only if the stored type is
        // checked.
        QTest::newRow("flag as text") << QVariantMap{{"two_factor_enabled", "true"}} << false
                                      << false;
        QTest::newRow("completed as number")
            << QVariantMap{{"two_factor_setup_completed", 1}} << false << false;
    }
    void statusReadsTheFlag()
    {
        QFETCH(QVariantMap, json);
        QFETCH(bool, valid);
        QFETCH(bool, enabled);
        // The enabled column is only a filler in rows that must throw; returning here keeps the
        // comparison below from parsing them again.
        if (!valid) {
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, TwoFactorStatus::fromJson(json));
            return;
        }
        QCOMPARE(TwoFactorStatus::fromJson(json).twoFactorEnabled, enabled);
    }

    void verificationResultRefusesNonTextCodes()
    {
        // The number comes second, so checking only the first code would miss it.
        const QVariantMap json{{"success", true},
                               {"data", QVariantMap{{"backup_codes", QVariantList{"1", 2}}}}};
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 TwoFactorVerificationResult::fromJson(json));
        QVERIFY(!TwoFactorVerificationResult::fromJson({}).success);
    }

    void qrTextDecodes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray png("\x89PNG\r\n", 6);
        const QString base64 = QString::fromLatin1(png.toBase64());
        QTest::newRow("data URL") << "data:image/png;base64," + base64 << png;
        QTest::newRow("bare Base64") << base64 << png;
        // Cutting at the first comma would leave "b," in front of the Base64.
        QTest::newRow("two commas, last one counts") << "a,b," + base64 << png;
        QTest::newRow("not Base64") << "data:image/png;base64,@@@" << QByteArray();
        QTest::newRow("empty after comma") << "data:image/png;base64," << QByteArray();
        QTest::newRow("Persian letters") << "سلام" << QByteArray();
    }
    void qrTextDecodes()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        const auto decoded = TwoFactorSetup::decodeQrImage(text);
        // An empty bytes column stands for std::nullopt, so a decoder that returned an empty array
        // instead would fail.
        if (bytes.isEmpty())
            QCOMPARE(decoded, std::nullopt);
        else
            QCOMPARE(decoded, std::optional<QByteArray>(bytes));
    }
};

// Runs on QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_TwoFactorModels)
#include "tst_two_factor_models.moc"
