/*
 * Compares strings in a folded form used for search. Each table row holds two strings and whether
 * they must count as equal, and the comparison is run in both directions. A separate check covers
 * substring search, where the text and the query may each use other letter forms or digits.
 */
#include "utils/search_folding.h"

#include <QTest>

class tst_SearchFolding : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // What a person typed and what is stored meet in one form; nothing else about the letters
    // changes (a heh stays a heh, an alef stays an alef).
    void folding_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("arabic yeh and kaf") << QString::fromUtf8("كريمي") << QString::fromUtf8("کریمی") << true;
        QTest::newRow("alef maksura") << QString::fromUtf8("موسى") << QString::fromUtf8("موسی") << true;
        QTest::newRow("tatweel") << QString::fromUtf8("کـــریمی") << QString::fromUtf8("کریمی") << true;
        // The joiner has no width on screen but is a character of its own, so a plain comparison
        // would treat these two spellings as different.
        QTest::newRow("zero-width non-joiner")
            << QString::fromUtf8("سه\u200Cشنبه") << QString::fromUtf8("سهشنبه") << true;
        QTest::newRow("direction marks and isolates")
            << QString::fromUtf8("\u200F\u2067احمد\u2069\u200E") << QString::fromUtf8("احمد") << true;
        QTest::newRow("persian digits") << QString::fromUtf8("۰۷۰۰") << "0700" << true;
        QTest::newRow("arabic-indic digits") << QString::fromUtf8("٠٧٠٠") << QString::fromUtf8("۰۷۰۰") << true;
        QTest::newRow("latin case") << "KARIM" << "karim" << true;
        // The false rows guard against folding too much: letters that merely look alike, other
        // digits and blanks must still tell two strings apart.
        QTest::newRow("heh is not teh marbuta") << QString::fromUtf8("فاطمه") << QString::fromUtf8("فاطمة") << false;
        QTest::newRow("different digits") << QString::fromUtf8("۰۷۰۱") << "0700" << false;
        QTest::newRow("a blank is kept") << "a b" << "ab" << false;
    }
    void folding()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QCOMPARE(SearchFolding::same(a, b), same);
        // Swapping the arguments catches a fold applied to just one side, which could pass in one
        // order and fail in the other.
        QCOMPARE(SearchFolding::same(b, a), same);
    }

    void containsFoldsBothSides()
    {
        QVERIFY(SearchFolding::contains(QString::fromUtf8("احمد كريمي ۰۷۹۹"), QString::fromUtf8("کریمی 0799")));
        // A null query counts as contained in the text.
        QVERIFY(SearchFolding::contains(QString::fromUtf8("کریمی"), QString()));
        QVERIFY(!SearchFolding::contains(QString::fromUtf8("کریمی"), QString::fromUtf8("رحیمی")));
    }
};

QTEST_APPLESS_MAIN(tst_SearchFolding)
#include "tst_search_folding.moc"
