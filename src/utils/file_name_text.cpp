/*
 * Prepares text for use in file names by dropping directional controls, finding the folder's limit
 * for a name and cutting text to a number of UTF-8 bytes at grapheme boundaries.
 */
#include "utils/file_name_text.h"

#include <QFile>
#include <QTextBoundaryFinder>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace FileNameText {

bool isBidiControl(char32_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E ||
           c == 0x200F || c == 0x061C;
}

QString withoutBidiControls(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Every one of them lies in the basic plane: a surrogate is never one.
        if (!isBidiControl(c.unicode()))
            out.append(c);
    }
    return out;
}

int maxNameBytes(const QString &directory)
{
    constexpr int common = 255;
#ifdef Q_OS_UNIX
    const QByteArray path = QFile::encodeName(directory.isEmpty() ? QStringLiteral(".")
                                                                  : directory);
    // pathconf() gives -1 both on failure and when there is no limit; either way the common value
    // below is used.
    const long reported = ::pathconf(path.constData(), _PC_NAME_MAX);
    if (reported > 0)
        return int(std::min<long>(reported, common));
#else
    Q_UNUSED(directory);
#endif
    return common;
}

QString leftUtf8Bytes(const QString &text, int maxBytes)
{
    if (text.toUtf8().size() <= maxBytes)
        return text;
    if (maxBytes <= 0)
        return {};
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype fitting = 0;
    qsizetype bytes = 0;
    qsizetype previous = 0;
    // toNextBoundary() returns -1 past the end, which ends the loop.
    for (qsizetype next = graphemes.toNextBoundary(); next > 0;
         next = graphemes.toNextBoundary()) {
        bytes += QStringView(text).mid(previous, next - previous).toUtf8().size();
        // The grapheme that would overflow is dropped whole: with maxBytes 2, "aé" counts 1, then
        // 1 + 2 = 3, and "a" is kept.
        if (bytes > maxBytes)
            break;
        fitting = next;
        previous = next;
    }
    return text.left(fitting);
}

} // namespace FileNameText
