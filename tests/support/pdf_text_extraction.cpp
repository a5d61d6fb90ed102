#include "support/pdf_text_extraction.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace PdfTextExtraction {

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
    result.replace(QRegularExpression(QStringLiteral("[\\s\\x{000C}]+")), QStringLiteral(" "));
    return result.trimmed();
}

} // namespace PdfTextExtraction
