// Paper formats of the PDF documents, in points (72 per inch), with the format's own margin.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

struct PdfPageFormat
{
    double width = 0;
    double height = 0;
    double margin = 0;

    bool isLandscape() const { return width > height; }
    PdfPageFormat landscape() const;
    PdfPageFormat portrait() const;
    bool operator==(const PdfPageFormat &) const = default;

    static PdfPageFormat a4();
    static PdfPageFormat a3();
    static PdfPageFormat letter();
    // "A4", "A3", "Letter" in the order offered; another name gives nothing.
    static QStringList paperNames();
    static std::optional<PdfPageFormat> paper(const QString &name);
};

// What the page setup dialog shows and returns: the paper starts as "A4" whatever the current
// format; only its orientation is taken over.
struct PdfPageSetupState
{
    QString paper = QStringLiteral("A4");
    bool landscape = false;

    static PdfPageSetupState startingFrom(const PdfPageFormat &current);
    PdfPageFormat chosenFormat() const;
};

// The page setup dialog's texts in a document language ("en", "ps", else Dari).
struct PdfPageSetupTexts
{
    QString title, paperSize, orientation, landscape, portrait, cancel, create;
    static PdfPageSetupTexts forLanguage(const QString &languageOrLocale);
};

class PdfPreviewService
{
public:
    // Windows opens a saved PDF through the shell.
    static bool shouldOpenSavedFile();
    // Opens the saved file in the user's PDF viewer: on Windows "explorer.exe" (from the
    // Windows folder) with the path, detached; elsewhere the desktop's handler for the file.
    // False when neither started.
    static bool openSavedFile(const QString &path);
};
