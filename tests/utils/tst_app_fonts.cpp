#include "utils/app_fonts.h"

#include <QFontDatabase>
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
        QCOMPARE(AppFonts::registerBundled(), families);
        const QStringList styles = QFontDatabase::styles(AppFonts::kInterfaceFamily);
        QVERIFY2(styles.contains("Bold"), qPrintable(styles.join(",")));
        QVERIFY(QFontDatabase::styles(AppFonts::kDocumentFamily).contains("Bold"));
    }
};

QTEST_MAIN(tst_AppFonts)
#include "tst_app_fonts.moc"
