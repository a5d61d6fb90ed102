/*
 * Checks how a name is reduced to the one character shown for it: leading blanks and invisible
 * direction marks are skipped, and the caller's fallback, "?" here, is returned when nothing
 * visible remains.
 */
#include "utils/name_initial.h"

#include <QTest>

class tst_NameInitial : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A right-to-left mark pasted before a name left its avatar blank.
    void firstVisibleCharacter_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initial");
        QTest::newRow("plain") << QString::fromUtf8("کریمی") << QString::fromUtf8("ک");
        QTest::newRow("right-to-left mark first") << QString::fromUtf8("\u200Fکریمی") << QString::fromUtf8("ک");
        QTest::newRow("isolate and blanks first") << QString::fromUtf8(" \u2067\u200E Ahmad") << "A";
        QTest::newRow("zero-width joiner first") << QString::fromUtf8("\u200Dاحمد") << QString::fromUtf8("ا");
        // The emoji takes two UTF-16 units, so returning the first QChar alone would cut it in
        // half.
        QTest::newRow("emoji kept whole") << QString::fromUtf8("🌟 Ahmad") << QString::fromUtf8("🌟");
        // Two code points form one visible character here, so the accent must stay with its
        // letter.
        QTest::newRow("letter with its mark") << QString::fromUtf8("e\u0301mile") << QString::fromUtf8("e\u0301");
        QTest::newRow("marks only") << QString::fromUtf8("\u200F\u200E ") << "?";
        QTest::newRow("empty") << QString() << "?";
    }
    void firstVisibleCharacter()
    {
        QFETCH(QString, name);
        QFETCH(QString, initial);
        QCOMPARE(NameInitial::of(name, "?"), initial);
    }
};

QTEST_APPLESS_MAIN(tst_NameInitial)
#include "tst_name_initial.moc"
