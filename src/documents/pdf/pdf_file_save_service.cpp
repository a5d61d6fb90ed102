#include "documents/pdf/pdf_file_save_service.h"

#include "utils/file_name_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

QMutex g_locationMutex;
QString g_locationOverride;

enum class Claim { Taken, Claimed };

// Moves the finished file to `to` only while no file holds that name, in one step of the file
// system: two exports of one document at the same moment each get a name of their own, and
// neither replaces the other. QFile::rename is no help here: when the name is taken between
// its check and the move it falls back to copying over that file.
Claim claimName(const QString &from, const QString &to)
{
#ifdef Q_OS_WIN
    if (MoveFileExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(from).utf16()),
                    reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(to).utf16()),
                    MOVEFILE_WRITE_THROUGH))
        return Claim::Claimed;
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
        return Claim::Taken;
    throw PdfFileSaveError(QStringLiteral("The PDF could not be given its name (error %1).").arg(error),
                           to);
#else
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
#if defined(Q_OS_LINUX) && defined(RENAME_NOREPLACE)
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return Claim::Claimed;
    if (errno == EEXIST)
        return Claim::Taken;
    if (errno != EINVAL && errno != ENOSYS)
        throw PdfFileSaveError(QString::fromLocal8Bit(std::strerror(errno)), to);
#endif
    // A file system without an exclusive rename: a hard link fails on a taken name too.
    if (::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
        return Claim::Claimed;
    }
    if (errno == EEXIST)
        return Claim::Taken;
    throw PdfFileSaveError(QString::fromLocal8Bit(std::strerror(errno)), to);
#endif
}

} // namespace

QString PdfFileSaveService::fitName(const QString &base, const QString &ending, int maxBytes)
{
    if ((base + ending).toUtf8().size() <= maxBytes)
        return base + ending;
    // The last word of the base is the date: it stays, and the text before it is cut.
    const int space = base.lastIndexOf(QLatin1Char(' '));
    const QString head = space <= 0 ? base : base.left(space);
    const QString last = space <= 0 ? QString() : base.mid(space);
    const int room = maxBytes - int((last + ending).toUtf8().size());
    if (room > 0) {
        const QString cut = FileNameText::leftUtf8Bytes(head, room).trimmed();
        if (!cut.isEmpty())
            return cut + last + ending;
    }
    // Not even the last word fits: keep what does, and the ending.
    return FileNameText::leftUtf8Bytes(base, maxBytes - int(ending.toUtf8().size())).trimmed() +
           ending;
}

QString PdfFileSaveService::writeUnique(const QByteArray &bytes, const QString &directory,
                                        const QString &fileName)
{
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? fileName : fileName.left(dot);
    const QString ext = dot < 0 ? QString() : fileName.mid(dot);
    // A fresh account may have no documents folder yet: it is made, as a file manager would.
    if (directory.isEmpty())
        throw PdfFileSaveError(QStringLiteral("No folder to save the PDF in."), QString());
    const QDir dir(directory);
    if (!dir.exists() && !QDir().mkpath(directory))
        throw PdfFileSaveError(QStringLiteral("The folder could not be created."), directory);
    const int maxBytes = FileNameText::maxNameBytes(directory);
    // The document is written whole to a temporary file beside its names first and takes a
    // name only then, so a full disk or a crash never leaves a half-written PDF under a name.
    QTemporaryFile temporary(dir.filePath(QStringLiteral(".vandrimel-pdf-XXXXXX")));
    if (!temporary.open())
        throw PdfFileSaveError(temporary.errorString(), directory);
    if (temporary.write(bytes) != bytes.size() || !temporary.flush())
        throw PdfFileSaveError(temporary.errorString(), temporary.fileName());
#ifdef Q_OS_UNIX
    if (::fsync(temporary.handle()) != 0)
        throw PdfFileSaveError(QString::fromLocal8Bit(std::strerror(errno)), temporary.fileName());
#endif
    temporary.close();
    for (int n = 1; n <= 9999; ++n) {
        const QString number = n == 1 ? QString() : QStringLiteral(" (%1)").arg(n);
        const QString name = fitName(base, number + ext, maxBytes);
        const QString path = dir.filePath(name);
        // No look before the move: a name taken in between is simply the next number's turn.
        if (claimName(temporary.fileName(), path) == Claim::Claimed) {
            temporary.setAutoRemove(false);
            return path;
        }
    }
    throw PdfFileSaveError(QStringLiteral("No available PDF filename."), QString());
}

QString PdfFileSaveService::safeFileName(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0) || FileNameText::isBidiControl(u))
            continue;
        if (QStringLiteral("/\\<>:\"|?*").contains(c))
            continue;
        out.append(c);
    }
    out.replace(QStringLiteral(".."), QString());
    out = out.simplified();
    while (out.endsWith(QLatin1Char('.')) || out.endsWith(QLatin1Char(' ')))
        out.chop(1);
    while (out.startsWith(QLatin1Char('.')))
        out.remove(0, 1);
    if (out.isEmpty())
        return QStringLiteral("document");
    static const QRegularExpression reserved(
        QStringLiteral("\\A(?:(con|prn|aux|nul|com[1-9]|lpt[1-9])(\\..*)?)\\z"),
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
