/*
 * Runs the input formatters on a text with its selection and checks both the new text and where
 * the caret lands. Most cases are table rows of a typed and a shown value. One test feeds the
 * currency formatter its own output key by key, as a field does while someone types, so formatted
 * text must also be valid input.
 */
#include "utils/text_input_formatters.h"

#include <QTest>

// Lets the value type travel through test table columns and QFETCH.
Q_DECLARE_METATYPE(TextInputValue)

namespace {

TextInputValue at(const QString &text, int caret)
{
    return TextInputValue::withCaret(text, caret);
}

} // namespace

class tst_TextInputFormatters : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void phoneNumber_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // The limit depends on the prefix: ten digits after 07, eleven after 09.
        QTest::newRow("eleven digits from 07 cut to ten") << "07912345678"
                                                          << "0791234567";
        QTest::newRow("eleven digits from 09 kept") << "09121234567"
                                                    << "09121234567";
        QTest::newRow("twelve digits cut to eleven") << "091212345678"
                                                     << "09121234567";
        QTest::newRow("any digit set, other characters dropped") << u"+۰۷٩ 12-34"_qs << "0791234";
        QTest::newRow("nothing left") << "abc"
                                      << "";
    }
    void phoneNumber()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        // The caret goes in at 1 and must come out at the end of the text, so the incoming
        // position is not carried over.
        const TextInputValue out = PhoneNumberInputFormatter().format(at(typed, 1));
        QCOMPARE(out, at(shown, int(shown.size())));
    }

    void currency_data()
    {
        QTest::addColumn<TextInputValue>("typed");
        QTest::addColumn<TextInputValue>("shown");
        QTest::newRow("first digit") << at("1", 1) << at(u"۱"_qs, 1);
        // The new comma before the caret moves it on by one: four digits and a comma make 5.
        QTest::newRow("fourth digit regroups, caret at end")
            << at(u"۱۲۳4"_qs, 4) << at(u"۱,۲۳۴"_qs, 5);
        // The caret keeps its place among the digits, not its index. Two digits stand before
        // position 3 in the typed text, and in the regrouped text two digits end at position 2.
        QTest::newRow("digit inserted after the comma")
            << at(u"۱,5۲۳۴"_qs, 3) << at(u"۱۵,۲۳۴"_qs, 2);
        QTest::newRow("caret at start") << at(u"9۱,۲۳۴"_qs, 0) << at(u"۹۱,۲۳۴"_qs, 0);
        QTest::newRow("deleting the last digit") << at(u"۱,۲۳"_qs, 4) << at(u"۱۲۳"_qs, 3);
        // The currency formatter does not keep a range or a missing selection; both become a caret
        // after the last character, here 6 for five digits and a comma.
        QTest::newRow("range selection goes to the end")
            << TextInputValue{"12345", 1, 3} << at(u"۱۲,۳۴۵"_qs, 6);
        QTest::newRow("no selection goes to the end")
            << TextInputValue{"12345", -1, -1} << at(u"۱۲,۳۴۵"_qs, 6);
        QTest::newRow("caret beyond the text goes to the end")
            << at("12345", 9) << at(u"۱۲,۳۴۵"_qs, 6);
        // Arabic-Indic digits are dropped here, whereas the phone and digits-only formatters
        // convert them.
        QTest::newRow("letters and Arabic-Indic digits dropped")
            << at(u"a1٢b2"_qs, 5) << at(u"۱۲"_qs, 2);
        QTest::newRow("nothing left") << at("abc", 2) << at("", 0);
        // Decimals: one separator, at most two decimals, only the whole part grouped.
        QTest::newRow("12.5 stays twelve and a half") << at("12.5", 4) << at(u"۱۲٫۵"_qs, 4);
        QTest::newRow("Persian separator and digits")
            << at(u"۱۲۳۴٫۵۶"_qs, 7) << at(u"۱,۲۳۴٫۵۶"_qs, 8);
        // Nine digits, two commas and the separator make 12; the decimals get no comma.
        QTest::newRow("grouping stops at the separator")
            << at("1234567.89", 10) << at(u"۱,۲۳۴,۵۶۷٫۸۹"_qs, 12);
        QTest::newRow("third decimal dropped") << at(u"۱۲٫۳۴5"_qs, 6) << at(u"۱۲٫۳۴"_qs, 5);
        QTest::newRow("second separator dropped") << at(u"۱۲٫۳."_qs, 5) << at(u"۱۲٫۳"_qs, 4);
        // Dropping a trailing separator would make it impossible to type decimals one key at a
        // time.
        QTest::newRow("separator typed last is kept") << at(u"۱,۲۳۴."_qs, 6) << at(u"۱,۲۳۴٫"_qs, 6);
        QTest::newRow("leading separator reads as zero") << at(".", 1) << at(u"۰٫"_qs, 2);
        // Before the caret stand four digits, which gain one comma, so 4 becomes 5; the decimals
        // after it have no effect.
        QTest::newRow("digit typed before the separator regroups")
            << at(u"۱۲۳4٫۵"_qs, 4) << at(u"۱,۲۳۴٫۵"_qs, 5);
    }
    void currency()
    {
        QFETCH(TextInputValue, typed);
        QFETCH(TextInputValue, shown);
        const TextInputValue out = CurrencyInputFormatter().format(typed);
        // The fields are compared one by one so that a failure tells which of them differs.
        QCOMPARE(out.text, shown.text);
        QCOMPARE(out.selectionBase, shown.selectionBase);
        QCOMPARE(out.selectionExtent, shown.selectionExtent);
    }

    // After the fourth digit the text gains its comma. Then ".", "5" and "0" are accepted, and "7"
    // is dropped as a third decimal, leaving eight characters with the caret at 8.
    void typingDigitsInTurn()
    {
        CurrencyInputFormatter f;
        TextInputValue v = at("", 0);
        for (const QString &digit : {"1", "2", "3", "4"}) {
            const QString typed = v.text + digit;
            v = f.format(at(typed, int(typed.size())));
        }
        QCOMPARE(v, at(u"۱,۲۳۴"_qs, 5));
        for (const QString &key : {".", "5", "0", "7"}) {
            const QString typed = v.text + key;
            v = f.format(at(typed, int(typed.size())));
        }
        QCOMPARE(v, at(u"۱,۲۳۴٫۵۰"_qs, 8));
    }

    void digitsOnly_data()
    {
        QTest::addColumn<TextInputValue>("typed");
        QTest::addColumn<TextInputValue>("shown");
        QTest::newRow("mixed digit sets become ASCII") << at(u"۱۲3٤"_qs, 4) << at("1234", 4);
        QTest::newRow("letters removed, caret follows") << at(u"12ab۳"_qs, 4) << at("123", 2);
        // Each end is moved by the characters removed before it: one digit stands before 1, and
        // "1-2-" before 4 holds two digits, so the range becomes 1 to 2.
        QTest::newRow("selection across removed text")
            << TextInputValue{"1-2-3", 1, 4} << TextInputValue{"123", 1, 2};
        // A selection of -1 stays -1 here, unlike in the currency formatter.
        QTest::newRow("no selection stays none")
            << TextInputValue{"a1", -1, -1} << TextInputValue{"1", -1, -1};
    }
    void digitsOnly()
    {
        QFETCH(TextInputValue, typed);
        QFETCH(TextInputValue, shown);
        const TextInputValue out = PersianEnglishDigitsInputFormatter::digitsOnly().format(typed);
        QCOMPARE(out.text, shown.text);
        QCOMPARE(out.selectionBase, shown.selectionBase);
        QCOMPARE(out.selectionExtent, shown.selectionExtent);
    }

    void denyPatternWithReplacement()
    {
        // With false the pattern names what to replace instead of what to keep. Each run of
        // letters becomes a single star, the Persian digit becomes ASCII, and the caret moves from
        // 5 to 3.
        const PersianEnglishDigitsInputFormatter f(QRegularExpression("[a-z]+"), false, "*");
        const TextInputValue out = f.format(at(u"ab۱cd"_qs, 5));
        QCOMPARE(out, at("*1*", 3));
    }
};

QTEST_GUILESS_MAIN(tst_TextInputFormatters)
#include "tst_text_input_formatters.moc"
