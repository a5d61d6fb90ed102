/*
 * Supplies paper sizes, turns them between portrait and landscape, and hands a saved file to the
 * desktop. A page setup starts from the orientation of a current format, and the choice comes back
 * through chosenFormat, which looks the paper up by name and then turns it. The dialog texts are
 * picked per language through PdfLocaleText. Opening a file tries the Windows shell where that
 * applies and otherwise, or when that start fails, the URL launcher.
 */
#include "documents/pdf/pdf_page_format.h"

#include "documents/pdf/pdf_locale_text.h"
#include "platform/process_launcher.h"
#include "platform/url_launcher.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

PdfPageFormat PdfPageFormat::landscape() const
{
    // A page already wider than high comes back unchanged, so a second call does not turn it back;
    // the margin is kept either way.
    return isLandscape() ? *this : PdfPageFormat{height, width, margin};
}

PdfPageFormat PdfPageFormat::portrait() const
{
    // A square page counts as portrait and stays as it is.
    return width <= height ? *this : PdfPageFormat{height, width, margin};
}

PdfPageFormat PdfPageFormat::a4()
{
    return {595.2756, 841.8898, 56.6929};
}

PdfPageFormat PdfPageFormat::a3()
{
    return {841.8898, 1190.5512, 56.6929};
}

PdfPageFormat PdfPageFormat::letter()
{
    return {612, 792, 72};
}

QStringList PdfPageFormat::paperNames()
{
    return {QStringLiteral("A4"), QStringLiteral("A3"), QStringLiteral("Letter")};
}

std::optional<PdfPageFormat> PdfPageFormat::paper(const QString &name)
{
    if (name == QLatin1String("A4"))
        return a4();
    if (name == QLatin1String("A3"))
        return a3();
    if (name == QLatin1String("Letter"))
        return letter();
    return std::nullopt;
}

PdfPageSetupState PdfPageSetupState::startingFrom(const PdfPageFormat &current)
{
    PdfPageSetupState state;
    state.landscape = current.isLandscape();
    return state;
}

PdfPageFormat PdfPageSetupState::chosenFormat() const
{
    // A name outside the offered ones falls back to A4. With "A4" and landscape set, the 595.2756
    // by 841.8898 page becomes 841.8898 wide and 595.2756 high.
    const PdfPageFormat format = PdfPageFormat::paper(paper).value_or(PdfPageFormat::a4());
    return landscape ? format.landscape() : format.portrait();
}

PdfPageSetupTexts PdfPageSetupTexts::forLanguage(const QString &languageOrLocale)
{
    const PdfLocaleText t(languageOrLocale);
    PdfPageSetupTexts texts;
    texts.title = t.pick(QStringLiteral("PDF page setup"), QStringLiteral("تنظیم صفحه PDF"),
                         QStringLiteral("د PDF پاڼې تنظیم"));
    texts.paperSize = t.pick(QStringLiteral("Paper size"), QStringLiteral("اندازه کاغذ"),
                             QStringLiteral("د کاغذ اندازه"));
    texts.orientation = t.pick(QStringLiteral("Orientation"), QStringLiteral("جهت صفحه"),
                               QStringLiteral("د پاڼې لوری"));
    texts.landscape = t.pick(QStringLiteral("Landscape"), QStringLiteral("افقی"), QStringLiteral("افقي"));
    texts.portrait = t.pick(QStringLiteral("Portrait"), QStringLiteral("عمودی"), QStringLiteral("عمودي"));
    texts.cancel = t.pick(QStringLiteral("Cancel"), QStringLiteral("انصراف"), QStringLiteral("لغوه"));
    texts.create = t.pick(QStringLiteral("Create PDF"), QStringLiteral("ایجاد PDF"),
                          QStringLiteral("PDF جوړول"));
    return texts;
}

bool PdfPreviewService::shouldOpenSavedFile()
{
#ifdef Q_OS_WIN
    return true;
#else
    return false;
#endif
}

bool PdfPreviewService::openSavedFile(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // A missing path or a folder stops here, before a program is started.
    if (!QFileInfo(absolute).isFile())
        return false;
    if (shouldOpenSavedFile()) {
        QString root = qEnvironmentVariable("SystemRoot").trimmed();
        if (root.isEmpty())
            root = QStringLiteral("C:\\Windows");
        try {
            // A false result or an exception falls through to the URL launcher below, so a failed
            // shell start is not yet a failure.
            if (ProcessLauncher::instance().startDetached(root + QStringLiteral("\\explorer.exe"),
                                                          {QDir::toNativeSeparators(absolute)}))
                return true;
        } catch (...) {
        }
    }
    try {
        return UrlLauncher::instance().openExternal(QUrl::fromLocalFile(absolute));
    } catch (...) {
        return false;
    }
}
