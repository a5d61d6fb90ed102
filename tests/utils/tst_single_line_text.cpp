/*
 * Turns typed or pasted text into one line and compares the stored result with the table. Breaks,
 * tabs and Unicode separators become a space, while other control characters are dropped and also
 * reported by a separate call. The form shown during typing is checked on the same inputs.
 */
#include "utils/single_line_text.h"

#include <QTest>

class tst_SingleLineText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleaning_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("refused");
        QTest::newRow("pasted line break") << "Ahmad\nKarimi" << "Ahmad Karimi" << false;
        // The pair gives one space, not two.
        QTest::newRow("windows line break counts once") << "Ahmad\r\nKarimi" << "Ahmad Karimi" << false;
        QTest::newRow("a tab") << "A\tB" << "A B" << false;
        // The paragraph separator at the end also becomes a blank, which trimming then removes.
        QTest::newRow("unicode separators") << QString::fromUtf16(u"A\u2028B\u2029") << "A B" << false;
        QTest::newRow("ends trimmed") << "\n  Nadia Sultani\t" << "Nadia Sultani" << false;
        QTest::newRow("zero-width non-joiner stays")
            << QString::fromUtf16(u"سه\u200Cشنبه") << QString::fromUtf16(u"سه\u200Cشنبه") << false;
        QTest::newRow("escape dropped") << QString::fromUtf16(u"A\u001BB") << "AB" << true;
        // Joined from pieces because a conversion from a C string would stop at the NUL and leave
        // just "A".
        QTest::newRow("nul dropped") << QString(QStringLiteral("A") + QChar(0) + QStringLiteral("B"))
                                     << "AB" << true;
    }
    void cleaning()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(bool, refused);
        QCOMPARE(SingleLineText::clean(typed), stored);
        QCOMPARE(SingleLineText::hasControlCharacter(typed), refused);
        // What a field shows while typing never holds a break or a control character.
        const QString shown = SingleLineText::typedForm(typed);
        QVERIFY(!SingleLineText::hasControlCharacter(shown));
        QVERIFY(!shown.contains(QLatin1Char('\n')) && !shown.contains(QLatin1Char('\t')));
    }
};

QTEST_APPLESS_MAIN(tst_SingleLineText)
#include "tst_single_line_text.moc"
