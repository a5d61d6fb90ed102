/*
 * Checks that the bundled font families are registered with Qt and that the interface family has a
 * separate face for each weight in use. Registration comes first in both tests, since the font
 * database and font matching can find the families only after it. The second test asks for a
 * weight and compares the face Qt really picked.
 */
#include "utils/app_fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QTest>

class tst_AppFonts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void bundledFacesRegisterOnce()
    {
        const QStringList families = AppFonts::registerBundled();
        QVERIFY(families.contains(AppFonts::kInterfaceFamily));
        QVERIFY(families.contains(AppFonts::kDocumentFamily));
        // A repeated call must return the same list, so callers may register without checking
        // whether it was done before.
        QCOMPARE(AppFonts::registerBundled(), families);
        const QStringList styles = QFontDatabase::styles(AppFonts::kInterfaceFamily);
        QVERIFY2(styles.contains("Bold"), qPrintable(styles.join(",")));
        QVERIFY(QFontDatabase::styles(AppFonts::kDocumentFamily).contains("Bold"));
    }

    // Each weight the text styles and painted controls use is drawn by its own face, not by
    // the nearest of Regular and Bold.
    void everyUsedWeightHasItsOwnFace_data()
    {
        QTest::addColumn<int>("weight");
        QTest::addColumn<QString>("style");
        QTest::newRow("400 body") << 400 << "Regular";
        QTest::newRow("500 labels") << 500 << "Medium";
        QTest::newRow("600 titles and buttons") << 600 << "SemiBold";
        QTest::newRow("700 headlines") << 700 << "Bold";
        QTest::newRow("800 selected navigation label") << 800 << "ExtraBold";
    }
    void everyUsedWeightHasItsOwnFace()
    {
        QFETCH(int, weight);
        QFETCH(QString, style);
        AppFonts::registerBundled();
        QFont font(QString::fromLatin1(AppFonts::kInterfaceFamily));
        font.setPixelSize(14);
        font.setWeight(QFont::Weight(weight));
        // QFont holds only the request; QFontInfo reports the font that was matched, so a fallback
        // family or a neighbouring weight shows up here.
        const QFontInfo info(font);
        QCOMPARE(info.family(), QString::fromLatin1(AppFonts::kInterfaceFamily));
        QCOMPARE(info.styleName(), style);
    }
};

QTEST_MAIN(tst_AppFonts)
#include "tst_app_fonts.moc"
