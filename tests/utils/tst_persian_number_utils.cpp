/*
 * Checks the number, phone and loose-value helpers that deal with Persian, Arabic-Indic and ASCII
 * digits. The helpers differ in which digits they accept: PersianNumberUtils converts only Persian
 * ones to ASCII, while PhoneUtils converts Arabic-Indic ones as well. The formatting tests expect
 * Persian digits with ASCII commas and no sign.
 */
#include "utils/persian_number_utils.h"
#include "utils/phone_utils.h"
#include "utils/value_readers.h"

#include <QTest>

class tst_PersianNumberUtils : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void formatNumberWithCommas_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // Characters other than digits are dropped before grouping, so "12.50" becomes 1250, not a
        // rounded 12 or 13.
        QTest::newRow("decimal point dropped") << "12.50" << u"۱,۲۵۰"_qs;
        QTest::newRow("old separators regrouped") << "1,2,3,4,5,6,7" << u"۱,۲۳۴,۵۶۷"_qs;
        QTest::newRow("Persian digits") << u"۹۸۷۶"_qs << u"۹,۸۷۶"_qs;
        // Only the ASCII 3 survives, because the filter knows Persian and ASCII digits but not
        // Arabic-Indic ones.
        QTest::newRow("Arabic-Indic digits are not kept") << u"١٢3"_qs << u"۳"_qs;
        QTest::newRow("minus sign dropped") << "-1000" << u"۱,۰۰۰"_qs;
        QTest::newRow("three digits need no comma") << "999" << u"۹۹۹"_qs;
        QTest::newRow("no digits") << "abc"
                                   << "";
    }
    void formatNumberWithCommas()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(PersianNumberUtils::formatNumberWithCommas(input), expected);
    }

    void formatNumber_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        // The magnitude 1500.6 rounds to 1501, and the minus sign is then lost.
        QTest::newRow("negative rounds away from zero, sign dropped") << -1500.6 << u"۱,۵۰۱"_qs;
        QTest::newRow("half rounds up") << 2.5 << u"۳"_qs;
        QTest::newRow("zero") << 0.0 << u"۰"_qs;
        QTest::newRow("large") << 12345678901.0 << u"۱۲,۳۴۵,۶۷۸,۹۰۱"_qs;
    }
    void formatNumber()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(PersianNumberUtils::formatNumber(value), expected);
    }

    void digitConversions()
    {
        // The same input goes to both converters to pin their difference: the second group of
        // digits stays as it is here and becomes "079" in the next call.
        QCOMPARE(PersianNumberUtils::convertToEnglishDigits(u"۰۷۹ ٠٧٩"_qs), u"079 ٠٧٩"_qs);
        QCOMPARE(PhoneUtils::convertToEnglishDigits(u"۰۷۹ ٠٧٩"_qs), QString("079 079"));
        QCOMPARE(PersianNumberUtils::toPersianDigits("Tx-2024"), u"Tx-۲۰۲۴"_qs);
    }

    void isValidPhone_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("valid");
        QTest::newRow("ten Persian digits from 07") << u"۰۷۹۱۲۳۴۵۶۷"_qs << true;
        QTest::newRow("ten ASCII digits with blanks around") << " 0791234567 " << true;
        QTest::newRow("eleven digits from 09") << "09121234567" << true;
        QTest::newRow("Arabic-Indic digits") << u"٠٧٩١٢٣٤٥٦٧"_qs << true;
        // The length goes with the prefix: 07 needs ten digits and 09 needs eleven, so this row
        // and the eleven digits from 07 both fail.
        QTest::newRow("ten digits from 09") << "0912123456" << false;
        QTest::newRow("leading plus") << "+93791234567" << false;
        QTest::newRow("eleven digits from 07") << "07912345678" << false;
        // Blanks are forgiven around the number but not inside it.
        QTest::newRow("inner blank") << "079 1234567" << false;
    }
    void isValidPhone()
    {
        QFETCH(QString, input);
        QFETCH(bool, valid);
        QCOMPARE(PhoneUtils::isValidPhone(input), valid);
    }

    void parseInt_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("expected"); // invalid: nothing
        QTest::newRow("nothing") << QVariant() << QVariant();
        QTest::newRow("integer") << QVariant(qlonglong(12)) << QVariant(qlonglong(12));
        // Truncation goes towards zero; rounding down or to the nearest would give -8.
        QTest::newRow("real truncated") << QVariant(-7.9) << QVariant(qlonglong(-7));
        QTest::newRow("text") << QVariant(" 42 ") << QVariant(qlonglong(42));
        QTest::newRow("text with fraction") << QVariant("4.2") << QVariant();
        // QVariant itself would turn true into 1, so the reader has to refuse booleans by type.
        QTest::newRow("flag") << QVariant(true) << QVariant();
    }
    void parseInt()
    {
        QFETCH(QVariant, value);
        QFETCH(QVariant, expected);
        const auto parsed = ValueReaders::parseInt(value);
        QCOMPARE(parsed.has_value(), expected.isValid());
        if (parsed)
            QCOMPARE(*parsed, expected.toLongLong());
    }
};

QTEST_GUILESS_MAIN(tst_PersianNumberUtils)
#include "tst_persian_number_utils.moc"
