/*
 * Checks that installing the toolkit's own translations changes its button texts for Persian, and
 * that a language without them takes an earlier set out again.
 */
#include "l10n/toolkit_translations.h"

#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTest>

namespace {

// A text of the toolkit's own standard buttons.
QString cancelButton()
{
    return QCoreApplication::translate("QPlatformTheme", "Cancel");
}

} // namespace

class tst_ToolkitTranslations : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void dariGetsTheToolkitSetAndPashtoKeepsEnglish()
    {
        const QString file =
            QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_fa.qm");
        // Without this file the Persian install could not succeed, so the test is skipped instead
        // of failing.
        if (!QFileInfo::exists(file))
            QSKIP("the toolkit's Persian texts are not installed (qt6-translations-l10n)");
        QVERIFY(ToolkitTranslations::install(QLocale(QLocale::Persian, QLocale::Afghanistan)));
        QVERIFY(cancelButton() != QStringLiteral("Cancel"));
        // Persian was installed just before, so "Cancel" coming back proves removal.
        QVERIFY(!ToolkitTranslations::install(QLocale(QLocale::Pashto, QLocale::Afghanistan)));
        QCOMPARE(cancelButton(), QStringLiteral("Cancel"));
        // Installed again to give the English call something to remove.
        QVERIFY(ToolkitTranslations::install(QLocale(QLocale::Persian, QLocale::Iran)));
        QVERIFY(!ToolkitTranslations::install(QLocale(QLocale::English, QLocale::UnitedStates)));
        QCOMPARE(cancelButton(), QStringLiteral("Cancel"));
    }
};

QTEST_GUILESS_MAIN(tst_ToolkitTranslations)
#include "tst_toolkit_translations.moc"
