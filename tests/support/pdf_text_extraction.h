#pragma once

#include <QList>
#include <QString>

#include <utility>

// Typical use: write a PDF's bytes, then read its text the way viewers built on poppler do.
// Returns a null string when pdftotext is not installed (the caller skips).
namespace PdfTextExtraction {

QString pdfToText(const QByteArray &pdf, int firstPage = 0, int lastPage = 0);
// Reads the bidi embedding marks pdftotext adds as word breaks and folds runs of white space
// into one space.
QString normalized(const QString &text);

// The text as readers built on mupdf extract it (`mutool draw -F txt`); null without mutool.
QString mutoolText(const QByteArray &pdf);

// Every drawing call mupdf makes of the document (`mutool draw -F trace`), paths with their
// points and transforms in page space, y down; null without mutool.
QString mutoolTrace(const QByteArray &pdf);

// One word of `pdftotext -bbox`, in points from the page's top-left corner.
struct Word
{
    QString text;
    double xMin = 0;
    double yMin = 0;
    double xMax = 0;
    double yMax = 0;
};
// The words of one page as poppler places them; empty without pdftotext.
QList<Word> words(const QByteArray &pdf, int page);

// One font line of `pdffonts`: its name and whether it is embedded, a subset and has a
// ToUnicode map. Empty without pdffonts.
struct FontRow
{
    QString name;
    bool embedded = false;
    bool subset = false;
    bool toUnicode = false;
};
QList<FontRow> fonts(const QByteArray &pdf);

// `qpdf --check`: the exit code and everything it printed; exit code -1 without qpdf.
std::pair<int, QString> qpdfCheck(const QByteArray &pdf);

} // namespace PdfTextExtraction
