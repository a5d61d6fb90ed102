/*
 * Hands a PDF held in memory to command-line tools and turns what they print into text, word
 * boxes, font rows or a check result. Most calls go through one helper that writes the bytes to a
 * temporary file, puts its path into the arguments and collects the exit code and both output
 * streams; the plain text call does the same steps itself. Nothing is shared between calls, so
 * each one starts its own process on its own copy. When a tool is not installed, callers get an
 * empty result or, from the check, an exit code of -1.
 */
#include "support/pdf_text_extraction.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Writes the document to a temporary file and runs `program` on it; null without the program.
struct ToolRun
{
    int exitCode = -1;
    QString out;
    QString err;
    // Stays false when the program is not found or the document could not be written in full,
    // which lets callers tell that from a run that printed nothing.
    bool ran = false;
};

// Each argument containing the placeholder gets the real path, so callers can put the file
// wherever the tool's syntax wants it.
ToolRun runOnPdf(const QString &programName, const QByteArray &pdf, QStringList arguments,
                 const QString &pathPlaceholder = QStringLiteral("%PDF%"))
{
    ToolRun run;
    const QString program = QStandardPaths::findExecutable(programName);
    if (program.isEmpty())
        return run;
    // Removes the folder and the document when it goes out of scope, so it has to outlive the
    // process below.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("document.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        return run;
    // Flushes buffered bytes to disk before another process opens the file.
    file.close();
    for (QString &argument : arguments)
        argument.replace(pathPlaceholder, path);
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    run.ran = true;
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QString xmlUnescaped(QString text)
{
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    text.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    // The ampersand comes last so that nothing is unescaped twice: "&amp;lt;" ends as the text
    // "&lt;", while replacing it first would give "<".
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text;
}

} // namespace

namespace PdfTextExtraction {

QString mutoolText(const QByteArray &pdf)
{
    const ToolRun run = runOnPdf(QStringLiteral("mutool"), pdf,
                                 {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-F"),
                                  QStringLiteral("txt"), QStringLiteral("-o"), QStringLiteral("-"),
                                  QStringLiteral("%PDF%")});
    return run.ran ? run.out : QString();
}

QString mutoolTrace(const QByteArray &pdf)
{
    const ToolRun run = runOnPdf(QStringLiteral("mutool"), pdf,
                                 {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-F"),
                                  QStringLiteral("trace"), QStringLiteral("-o"), QStringLiteral("-"),
                                  QStringLiteral("%PDF%")});
    return run.ran ? run.out : QString();
}

// Passing the same page as first and last limits the output to that page. Without a run the output
// is empty, nothing matches and the list is empty.
QList<Word> words(const QByteArray &pdf, int page)
{
    const ToolRun run = runOnPdf(QStringLiteral("pdftotext"), pdf,
                                 {QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                  QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                  QString::number(page), QStringLiteral("%PDF%"), QStringLiteral("-")});
    QList<Word> result;
    static const QRegularExpression pattern(QStringLiteral(
        "<word xMin=\"([-\\d.]+)\" yMin=\"([-\\d.]+)\" xMax=\"([-\\d.]+)\" yMax=\"([-\\d.]+)\">([^<]*)</word>"));
    for (auto it = pattern.globalMatch(run.out); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        result.append({xmlUnescaped(match.captured(5)), match.captured(1).toDouble(),
                       match.captured(2).toDouble(), match.captured(3).toDouble(),
                       match.captured(4).toDouble()});
    }
    return result;
}

QList<FontRow> fonts(const QByteArray &pdf)
{
    const ToolRun run = runOnPdf(QStringLiteral("pdffonts"), pdf, {QStringLiteral("%PDF%")});
    QList<FontRow> result;
    const QStringList lines = run.out.split(QLatin1Char('\n'));
    // Two heading lines; then the name, the type and encoding words, and "emb sub uni" as
    // yes/no before the object number.
    static const QRegularExpression row(QStringLiteral("^(\\S+)\\s.*\\s(yes|no)\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+\\s*$"));
    // Empty output splits into a single empty line, so the loop is skipped. A row ending in "yes
    // no yes 12 0" gives true, false, true; lines that don't fit the pattern are dropped.
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QRegularExpressionMatch match = row.match(lines.at(i));
        if (match.hasMatch())
            result.append({match.captured(1), match.captured(2) == QLatin1String("yes"),
                           match.captured(3) == QLatin1String("yes"),
                           match.captured(4) == QLatin1String("yes")});
    }
    return result;
}

// Standard output comes first in the returned text, followed by standard error, so a message is
// found whichever stream carried it.
std::pair<int, QString> qpdfCheck(const QByteArray &pdf)
{
    const ToolRun run = runOnPdf(QStringLiteral("qpdf"), pdf, {QStringLiteral("--check"), QStringLiteral("%PDF%")});
    if (!run.ran)
        return {-1, QString()};
    return {run.exitCode, run.out + run.err};
}

// A page bound of zero or less is left out: 2 and 0 read from page 2 to the end, 0 and 2 from the
// start through page 2.
QString pdfToText(const QByteArray &pdf, int firstPage, int lastPage)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (program.isEmpty())
        return {};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("document.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        return {};
    file.close();
    QStringList arguments;
    if (firstPage > 0)
        arguments << QStringLiteral("-f") << QString::number(firstPage);
    if (lastPage > 0)
        arguments << QStringLiteral("-l") << QString::number(lastPage);
    arguments << QStringLiteral("-enc") << QStringLiteral("UTF-8") << path << QStringLiteral("-");
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString normalized(const QString &text)
{
    QString result = text;
    // pdftotext wraps each left-to-right stretch of a right-to-left line in embedding marks and
    // may put the stretch's spaces inside them on one side; the marks stand between words.
    result.replace(QRegularExpression(QStringLiteral("[\\x{202A}-\\x{202E}\\x{200E}\\x{200F}]")),
                   QStringLiteral(" "));
    // Runs after the marks have become spaces, so a mark beside a space still leaves one space.
    // Line and page breaks collapse too, letting a phrase match across them.
    result.replace(QRegularExpression(QStringLiteral("[\\s\\x{000C}]+")), QStringLiteral(" "));
    return result.trimmed();
}

} // namespace PdfTextExtraction
