/*
 * Pins how typed text becomes a ledger amount and how large that amount may be. LedgerAmount::read
 * gives either a value or a Problem, and the table walks through digits, separators, signs and the
 * limit. The second test takes the largest amount through text formatting, a thousandfold sum and
 * the spelling in words. The limit thus depends on what a double holds exactly and on what
 * AmountInWords can spell, and raising it has to satisfy both.
 */
#include "models/ledger_amount.h"
#include "utils/amount_in_words.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <optional>

using LedgerAmount::Problem;
using LedgerAmount::Sign;

class tst_LedgerAmount : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void reading_data()
    {
        // Problems travel as int so that a plain column holds them. In rows with a problem the
        // value 0.0 is only a filler, which reading() does not compare.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("signed_");
        QTest::addColumn<int>("problem");
        QTest::addColumn<double>("value");
        const int none = int(Problem::None);
        const int nan = int(Problem::NotANumber);
        const int large = int(Problem::TooLarge);
        const int empty = int(Problem::Empty);
        QTest::newRow("plain") << "1500" << false << none << 1500.0;
        QTest::newRow("grouped as the field shows it") << "۱,۵۰۰٫۲۵" << false << none << 1500.25;
        QTest::newRow("persian digits and separator") << "۱۲٫۵" << false << none << 12.5;
        QTest::newRow("arabic-indic group separator") << "١٬٠٠٠" << false << none << 1000.0;
        QTest::newRow("blanks at the ends") << "  42 " << false << none << 42.0;
        QTest::newRow("the largest") << "999,999,999,999" << false << none << 999999999999.0;
        // The limit is checked to the cent: 999,999,999,998.99 passes, while 999,999,999,999.01 is
        // too large although its whole part equals the maximum.
        QTest::newRow("a cent below the largest") << "999,999,999,998.99" << false << none << 999999999998.99;
        QTest::newRow("a cent more") << "999,999,999,999.01" << false << large << 0.0;
        QTest::newRow("a trillion") << "1000000000000" << false << large << 0.0;
        QTest::newRow("twenty digits") << "99999999999999999999" << false << large << 0.0;
        // Sixteen digits, more than the maximum has, yet the value is 12: the limit is on the
        // value and not on the length of the text.
        QTest::newRow("leading zeros do not count") << "0000000000000012" << false << none << 12.0;
        QTest::newRow("minus where no sign") << "-5" << false << nan << 0.0;
        QTest::newRow("minus where signed") << "-5" << true << none << -5.0;
        // Where a sign is allowed the limit holds for the size of the amount, so minus a trillion
        // is refused just as a trillion is.
        QTest::newRow("signed beyond the largest") << "-1000000000000" << true << large << 0.0;
        // Allowing a sign admits the minus only.
        QTest::newRow("plus") << "+5" << true << nan << 0.0;
        QTest::newRow("letters") << "12abc" << false << nan << 0.0;
        QTest::newRow("exponent") << "1e5" << false << nan << 0.0;
        QTest::newRow("two separators") << "1.2.3" << false << nan << 0.0;
        // At most two decimals are taken. A third makes the text unreadable; it is neither rounded
        // to 1.23 nor taken for a group, which would give 1234.
        QTest::newRow("three decimals") << "1.234" << false << nan << 0.0;
        QTest::newRow("a group separator after the decimals") << "1.2,3" << false << nan << 0.0;
        QTest::newRow("a dangling group separator") << "12," << false << nan << 0.0;
        // Groups after the first need exactly three digits. Dropping the comma here would turn
        // "12,50" into 1250.
        QTest::newRow("a group of two") << "12,50" << false << nan << 0.0;
        QTest::newRow("a first group of four") << "1234,567" << false << nan << 0.0;
        QTest::newRow("groups before decimals") << "1,234.5" << false << none << 1234.5;
        QTest::newRow("a line break inside") << "1\n2" << false << nan << 0.0;
        QTest::newRow("only a separator") << "." << false << nan << 0.0;
        // Blanks alone have their own problem, apart from NotANumber, which a lone separator gets.
        QTest::newRow("empty") << "   " << false << empty << 0.0;
        QTest::newRow("infinity") << "inf" << false << nan << 0.0;
    }
    void reading()
    {
        QFETCH(QString, typed);
        QFETCH(bool, signed_);
        QFETCH(int, problem);
        QFETCH(double, value);
        const auto read = LedgerAmount::read(typed, signed_ ? Sign::Allowed : Sign::NotAllowed);
        QCOMPARE(int(read.problem), problem);
        // A value is there exactly when the problem is None, so a caller may test either one.
        QCOMPARE(read.value.has_value(), problem == int(Problem::None));
        if (read.value)
            QCOMPARE(*read.value, value);
    }

    // The largest amount is shown the same everywhere it goes: an amount just below it keeps
    // its cents as the real it is stored as, a thousand of the largest total exactly, and
    // times the toman receipt unit it is still spelled in full.
    void theLargestAmountStaysExact()
    {
        const double most = LedgerAmount::kMaximum;
        QCOMPARE(QString::number(most, 'f', 2), QStringLiteral("999999999999.00"));
        const double cents = *LedgerAmount::read(QStringLiteral("999999999998.99")).value;
        QCOMPARE(QString::number(cents, 'f', 2), QStringLiteral("999999999998.99"));
        double sum = 0;
        // Each partial sum is a whole number below 2^53 (about 9.007e15), the range where a double
        // holds every integer; the last, 999999999999000, is about 1e15. The addition therefore
        // loses nothing.
        for (int i = 0; i < 1000; ++i)
            sum += most;
        QCOMPARE(QString::number(sum, 'f', 2), QStringLiteral("999999999999000.00"));
        // Multiplied as integers, 999999999999 * 1000 is about 1e15, well inside qint64.
        const qint64 whole = AmountInWords::roundedWhole(most);
        QVERIFY(whole * 1000 <= AmountInWords::kLargestSpelled);
        // The amount itself ends in the billions; only a thousand times it reaches the trillions.
        // Finding the word for trillion shows that the factor was applied and that the result was
        // still spelled.
        QVERIFY(AmountInWords::transactionAmountInWords(QStringLiteral("تومان"), most)
                    .contains(QStringLiteral("تریلیون")));
        // The limit is inclusive: the maximum passes, the next whole number, 1e12, does not.
        QVERIFY(LedgerAmount::withinLimit(most));
        QVERIFY(!LedgerAmount::withinLimit(1e12));
        QVERIFY(!LedgerAmount::withinLimit(std::numeric_limits<double>::infinity()));
    }
};

QTEST_APPLESS_MAIN(tst_LedgerAmount)
#include "tst_ledger_amount.moc"
