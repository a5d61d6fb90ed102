#pragma once

#include <QString>

// Typical use: write a PDF's bytes, then read its text the way viewers built on poppler do.
// Returns a null string when pdftotext is not installed (the caller skips).
namespace PdfTextExtraction {

QString pdfToText(const QByteArray &pdf, int firstPage = 0, int lastPage = 0);
// Reads the bidi embedding marks pdftotext adds as word breaks and folds runs of white space
// into one space.
QString normalized(const QString &text);

} // namespace PdfTextExtraction
