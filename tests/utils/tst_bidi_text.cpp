/*
 * Checks how phone numbers, e-mail addresses and amounts inside right-to-left text are wrapped so
 * that they read in the order they were typed. One test compares the rewritten string character by
 * character; the other lays the string out with Qt and looks at where the digits land, on one wide
 * line and on narrow wrapped ones. The second needs real font metrics, hence the GUI test main.
 */
#include "utils/bidi_text.h"

#include <QGuiApplication>
#include <QTest>
#include <QTextLayout>

namespace {

// U+2066 opens a left-to-right isolate and U+2069 closes it: the text between them is ordered on
// its own and does not disturb the words around it. U+00A0 is a space at which a line may not
// break.
const QChar kLri(0x2066);
const QChar kPdi(0x2069);
const QChar kNoBreak(0x00A0);

// The cursor's place before each character of a laid-out text: the left edge of a
// left-to-right character.
QList<double> leftEdges(QTextLayout &layout)
{
    QList<double> edges;
    for (int i = 0; i < layout.text().size(); ++i) {
        // cursorToX belongs to a line, so the line holding the character has to be looked up
        // first; after wrapping it differs from character to character.
        const QTextLine line = layout.lineForTextPosition(i);
        edges.append(line.cursorToX(i));
    }
    return edges;
}

} // namespace

class tst_BidiText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void typedRuns_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // The expected form of a run: isolate marks around it and its spaces made unbreakable. The
        // argument is a copy because replace changes it in place.
        const auto run = [](QString typed) {
            return kLri + typed.replace(QLatin1Char(' '), kNoBreak) + kPdi;
        };
        QTest::newRow("phone in a Persian note")
            << QStringLiteral("تماس: +93 799 123 456 بعد از ظهر")
            << QStringLiteral("تماس: ") + run(QStringLiteral("+93 799 123 456")) + QStringLiteral(" بعد از ظهر");
        QTest::newRow("phone in Persian digits")
            << QStringLiteral("شماره ۰۷۹۹ ۱۲۳ ۴۵۶")
            << QStringLiteral("شماره ") + run(QStringLiteral("۰۷۹۹ ۱۲۳ ۴۵۶"));
        QTest::newRow("e-mail address")
            << QStringLiteral("ahmad.karimi@example.com ته خبر ورکړئ")
            << run(QStringLiteral("ahmad.karimi@example.com")) + QStringLiteral(" ته خبر ورکړئ");
        QTest::newRow("negative amount")
            << QStringLiteral("باقی -1,250.50 دالر")
            << QStringLiteral("باقی ") + run(QStringLiteral("-1,250.50")) + QStringLiteral(" دالر");
        QTest::newRow("amount with the Arabic thousands sign")
            << QStringLiteral("مبلغ ۱٬۲۵۰ افغانی")
            << QStringLiteral("مبلغ ") + run(QStringLiteral("۱٬۲۵۰")) + QStringLiteral(" افغانی");
        // Digits alone do not make a run: a date with slashes, a two-digit count and a hyphenated
        // name must come back without any marks.
        QTest::newRow("dates, counts and hyphenated names stay")
            << QStringLiteral("تاریخ 1403/01/05 برای 12 نفر در Mazar-i-Sharif")
            << QStringLiteral("تاریخ 1403/01/05 برای 12 نفر در Mazar-i-Sharif");
        QTest::newRow("empty") << QString() << QString();
    }
    void typedRuns()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(BidiText::withTypedRuns(text), shown);
    }

    // Inside a right-to-left line the number reads left to right in the order it was typed,
    // and a narrow line wraps around it, never inside it.
    void phoneReadsInTypedOrderAndWrapsWhole()
    {
        const QString note = BidiText::withTypedRuns(
            QStringLiteral("لطفا با برادرش در بازار شهر نو به شماره +93 799 123 456 تماس بگیرید"));
        const qsizetype plus = note.indexOf(QLatin1Char('+'));
        const qsizetype last = note.indexOf(QStringLiteral("456"));
        QVERIFY(plus > 0 && last > plus);

        QFont font;
        font.setPixelSize(14);
        // At 2000 pixels the note has room for a single line; 120 forces it to wrap, which is
        // where a number could be torn apart.
        for (const double width : {2000.0, 120.0}) {
            QTextLayout layout(note, font);
            QTextOption option;
            option.setTextDirection(Qt::RightToLeft);
            option.setWrapMode(QTextOption::WordWrap);
            layout.setTextOption(option);
            layout.beginLayout();
            // createLine returns an invalid line once the text is used up. Each line needs its
            // width before the next is created, since the width decides where the next one starts.
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
                line.setLineWidth(width);
            layout.endLayout();
            const QList<double> left = leftEdges(layout);
            const QTextLine line = layout.lineForTextPosition(int(plus));
            // last is where "456" begins, so last + 2 is the final 6. If it shares a line with the
            // plus sign, the whole number stayed together.
            QCOMPARE(layout.lineForTextPosition(int(last + 2)).lineNumber(), line.lineNumber());
            // Each group stands to the right of the one typed before it (by their first digits:
            // the cursor before the "+" stands where the isolate meets the Persian words).
            const QList<qsizetype> groups = {plus + 1, note.indexOf(QStringLiteral("799")),
                                             note.indexOf(QStringLiteral("123")), last};
            for (qsizetype i = 1; i < groups.size(); ++i)
                QVERIFY2(left.at(groups.at(i)) > left.at(groups.at(i - 1)),
                         qPrintable(QStringLiteral("width %1, group %2: %3 after %4").arg(width).arg(i)
                                        .arg(left.at(groups.at(i))).arg(left.at(groups.at(i - 1)))));
            // Proves that the narrow width really wrapped the note; on a single line the check
            // above would hold for any text.
            if (width < 1000)
                QVERIFY(layout.lineCount() > 2);
        }
    }
};

QTEST_MAIN(tst_BidiText)
#include "tst_bidi_text.moc"
