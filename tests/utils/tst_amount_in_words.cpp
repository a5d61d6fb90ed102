// Amounts in words in the three languages, the bank-toman receipt unit and the figures that
// stand in for amounts too large for words.
#include "utils/amount_in_words.h"

#include <QTest>

using namespace AmountInWords;

namespace {

// Builds the expected words for a number whose three-digit groups are all 999. The joiner j goes
// both inside a group and between groups, and scales run from the largest down to an empty one for
// the units. In English, "thousand" and "" give "nine hundred ninety nine thousand nine hundred
// ninety nine".
QString nines(const QString &hundreds, const QString &j, const QString &ninety, const QString &nine,
              const QStringList &scales)
{
    const QString group = hundreds + j + ninety + j + nine;
    QStringList parts;
    // The units group has no scale word. Appending a space anyway would leave one at the end of
    // the expected text, and the comparison is exact.
    for (const QString &scale : scales)
        parts << (scale.isEmpty() ? group : group + " " + scale);
    return parts.join(j);
}

} // namespace

// Each _data slot fills a table, and Qt Test runs the slot of the same name once per row. QFETCH
// finds a column by name and type, so the two must change together.
class tst_AmountInWords : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void wholeNumbers_data()
    {
        // The column type is exact: a row has to stream qint64(21), because a plain 21 is an int
        // and Qt Test refuses it.
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("fa");
        QTest::addColumn<QString>("ps");
        QTest::addColumn<QString>("en");
        // Zero differs by language here: integerToPersianWords gives an empty string, while the
        // Pashto and English functions have a word for it. numberToPersianWords, tested below,
        // does say zero in words.
        QTest::newRow("0") << qint64(0) << ""
                           << "صفر"
                           << "zero";
        QTest::newRow("21") << qint64(21) << "بیست و یک"
                            << "شل او یو"
                            << "twenty one";
        QTest::newRow("100") << qint64(100) << "صد"
                             << "سل"
                             << "one hundred";
        QTest::newRow("110") << qint64(110) << "صد و ده"
                             << "سل او لس"
                             << "one hundred ten";
        QTest::newRow("305") << qint64(305) << "سیصد و پنج"
                             << "درې سوه او پنځه"
                             << "three hundred five";
        QTest::newRow("1,250") << qint64(1250) << "یک هزار و دویست و پنجاه"
                               << "یو زره او دوه سوه او پنځوس"
                               << "one thousand two hundred fifty";
        // The groups are 1, 000 and 005. The middle one adds neither a scale word nor a joiner, so
        // the text goes straight from the million to the five.
        QTest::newRow("1,000,005 skips the empty thousands") << qint64(1000005) << "یک میلیون و پنج"
                                                             << "یو میلیون او پنځه"
                                                             << "one million five";
        // The largest number still written in words: fifteen digits, five groups, each with its
        // own scale.
        QTest::newRow("999,999,999,999,999 in full")
            << qint64(999999999999999)
            << nines("نهصد", " و ", "نود", "نه", {"تریلیون", "میلیارد", "میلیون", "هزار", ""})
            << nines("نهه سوه", " او ", "نوي", "نه", {"تریلیون", "میلیارد", "میلیون", "زره", ""})
            << nines("nine hundred", " ", "ninety", "nine",
                     {"trillion", "billion", "million", "thousand", ""});
        // Beyond five groups the words would drop the leading digits: figures instead.
        QTest::newRow("10^15 in figures") << qint64(1000000000000000) << "۱,۰۰۰,۰۰۰,۰۰۰,۰۰۰,۰۰۰"
                                          << "۱,۰۰۰,۰۰۰,۰۰۰,۰۰۰,۰۰۰"
                                          << "1,000,000,000,000,000";
        // A non-round number past the limit. Words made from the lower five groups alone would say
        // just "one", so this row shows that the leading 2 survives. The Persian and Pashto
        // figures use Persian digits but keep the Latin comma.
        QTest::newRow("2,000,000,000,000,001 in figures")
            << qint64(2000000000000001) << "۲,۰۰۰,۰۰۰,۰۰۰,۰۰۰,۰۰۱"
            << "۲,۰۰۰,۰۰۰,۰۰۰,۰۰۰,۰۰۱"
            << "2,000,000,000,000,001";
    }
    void wholeNumbers()
    {
        QFETCH(qint64, n);
        QFETCH(QString, fa);
        QFETCH(QString, ps);
        QFETCH(QString, en);
        QCOMPARE(integerToPersianWords(n), fa);
        QCOMPARE(integerToPashtoWords(n), ps);
        QCOMPARE(integerToEnglishWords(n), en);
    }

    // The scale matters only when isRial is true: at 1000 the number is multiplied by 1000 before
    // it is spelled, at 1000000 it is spelled as it stands.
    void dariWithTomanRule_data()
    {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<bool>("isRial");
        QTest::addColumn<qint64>("scale");
        QTest::addColumn<QString>("words");
        QTest::newRow("zero") << qint64(0) << true << qint64(1000) << "صفر";
        QTest::newRow("sign never spelled") << qint64(-15) << false << qint64(1000) << "پانزده";
        QTest::newRow("toman 250 at unit 1000 is 250,000")
            << qint64(250) << true << qint64(1000) << "دویست و پنجاه هزار";
        QTest::newRow("toman 250 at unit 1000000")
            << qint64(250) << true << qint64(1000000) << "دویست و پنجاه";
        QTest::newRow("other currencies unscaled")
            << qint64(250) << false << qint64(1000) << "دویست و پنجاه";
        // The limit applies to the multiplied number: 10^12 times 1000 is 10^15, which needs a
        // sixth group and so comes out in figures. The next row keeps 10^12 and stays in words.
        QTest::newRow("toman 10^12 at unit 1000 goes beyond words")
            << qint64(1000000000000) << true << qint64(1000) << "۱,۰۰۰,۰۰۰,۰۰۰,۰۰۰,۰۰۰";
        QTest::newRow("toman 10^12 at unit 1000000 has words")
            << qint64(1000000000000) << true << qint64(1000000) << "یک تریلیون";
    }
    void dariWithTomanRule()
    {
        QFETCH(qint64, n);
        QFETCH(bool, isRial);
        QFETCH(qint64, scale);
        QFETCH(QString, words);
        QCOMPARE(numberToPersianWords(n, isRial, scale), words);
    }

    void languageOfTheImage_data()
    {
        QTest::addColumn<QString>("localeName");
        QTest::addColumn<QString>("words");
        QTest::newRow("fa") << "fa"
                            << "دویست و پنجاه هزار";
        // Letter case and the country part of the locale name make no difference to the language
        // chosen.
        QTest::newRow("FA_af any case") << "FA_af"
                                        << "دویست و پنجاه هزار";
        QTest::newRow("en_US") << "en_US"
                               << "two hundred fifty thousand";
        QTest::newRow("ps") << "ps"
                            << "دوه سوه او پنځوس زره";
        QTest::newRow("ps_AF") << "ps_AF"
                               << "دوه سوه او پنځوس زره";
        QTest::newRow("any other name is Pashto") << "de"
                                                  << "دوه سوه او پنځوس زره";
    }
    void languageOfTheImage()
    {
        QFETCH(QString, localeName);
        QFETCH(QString, words);
        // The amount is the same for all rows: -250 loses its sign and, at unit 1000, becomes
        // 250,000, so only the language varies.
        QCOMPARE(receiptImageAmountInWords(-250, true, localeName, 1000), words);
    }

    void listEntryPoint_data()
    {
        QTest::addColumn<QString>("currency");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("words");
        // No unit is passed to this function. With the English name 5 stays 5, while the two Dari
        // names below turn it into 5,000.
        QTest::newRow("Bank Toman by its English name") << "Bank Toman" << 5.0 << "پنج";
        QTest::newRow("Dari toman name") << "تومان بانکی" << 5.0 << "پنج هزار";
        QTest::newRow("plain toman") << "تومان" << 5.0 << "پنج هزار";
        // Halves tell the rounding rules apart: 2.5 becomes 3, where rounding to the even
        // neighbour would give 2. In the next row -2.5 becomes -3 and is spelled without its sign.
        QTest::newRow("2.5 rounds away from zero") << "دالر" << 2.5 << "سه";
        QTest::newRow("-2.5 too") << "دالر" << -2.5 << "سه";
        QTest::newRow("zero") << "دالر" << 0.2 << "صفر";
    }
    void listEntryPoint()
    {
        QFETCH(QString, currency);
        QFETCH(double, amount);
        QFETCH(QString, words);
        QCOMPARE(transactionAmountInWords(currency, amount), words);
    }
};

QTEST_APPLESS_MAIN(tst_AmountInWords)
#include "tst_amount_in_words.moc"
