/*
 * Saves bytes under a name not yet taken in a directory, cleans names for use as file names, and
 * resolves the documents folder. Failures to save are thrown as PdfFileSaveError. The folder
 * override is shared state, read and written under one mutex.
 */
#include "services/pdf_file_save_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

QMutex g_locationMutex;
QString g_locationOverride;

} // namespace

QString PdfFileSaveService::writeUnique(const QByteArray &bytes, const QString &directory,
                                        const QString &fileName)
{
    // Splits at the last dot so the counter goes before the extension: "report.pdf" is followed by
    // "report (2).pdf". A name without a dot gets the counter at its end.
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? fileName : fileName.left(dot);
    const QString ext = dot < 0 ? QString() : fileName.mid(dot);
    const QDir dir(directory);
    for (int n = 1; n <= 9999; ++n) {
        const QString name = n == 1 ? base + ext : base + QStringLiteral(" (%1)").arg(n) + ext;
        const QString path = dir.filePath(name);
        QFile file(path);
        // NewOnly makes creation fail when the file exists, so an existing file is never
        // overwritten, even if it appears between two attempts.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // If nothing exists at the path, the failure has another cause, such as a missing
            // directory, and trying more numbers would not help.
            if (!QFileInfo::exists(path))
                throw PdfFileSaveError(file.errorString(), path);
            continue; // taken
        }
        const bool written = file.write(bytes) == bytes.size() && file.flush();
        if (!written) {
            // The error text is read before close, which resets it; the partial file is then
            // removed so that no truncated document stays behind.
            const QString error = file.errorString();
            file.close();
            QFile::remove(path);
            throw PdfFileSaveError(error, path);
        }
        file.close();
        return path;
    }
    throw PdfFileSaveError(QStringLiteral("No available PDF filename."), QString());
}

QString PdfFileSaveService::safeFileName(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0))
            continue;
        if (QStringLiteral("/\\<>:\"|?*").contains(c))
            continue;
        out.append(c);
    }
    out.replace(QStringLiteral(".."), QString());
    out = out.simplified();
    // Runs after the replacements above, since they can expose a new trailing dot or space. A name
    // made only of dots ends up empty and becomes "document".
    while (out.endsWith(QLatin1Char('.')) || out.endsWith(QLatin1Char(' ')))
        out.chop(1);
    while (out.startsWith(QLatin1Char('.')))
        out.remove(0, 1);
    if (out.isEmpty())
        return QStringLiteral("document");
    // Windows reserves these device names with or without an extension, so "con.txt" becomes
    // "_con.txt" while "console" is left alone.
    static const QRegularExpression reserved(
        QStringLiteral("^(con|prn|aux|nul|com[1-9]|lpt[1-9])(\\..*)?$"),
        QRegularExpression::CaseInsensitiveOption);
    if (reserved.match(out).hasMatch())
        out.prepend(QLatin1Char('_'));
    return out;
}

QString DocumentsLocation::path()
{
    {
        QMutexLocker lock(&g_locationMutex);
        if (!g_locationOverride.isEmpty())
            return g_locationOverride;
    }
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

void DocumentsLocation::setPathForTesting(const QString &path)
{
    QMutexLocker lock(&g_locationMutex);
    g_locationOverride = path;
}
