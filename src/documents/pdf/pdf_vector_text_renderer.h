#pragma once

#include "documents/canvas/page_element.h"
#include "documents/pdf/plain_text_element.h"

#include <QColor>
#include <QString>

#include <memory>
#include <optional>

class ShapedFont;

// Turns one text of a PDF document into a page element: text with right-to-left letters becomes
// a ShapedText in the document language's Arabic-script fonts, anything else the writer's own
// text in the font the caller passes. Owns the four Arabic-script fonts of one export.
class PdfVectorTextRenderer
{
public:
    struct BuildOptions
    {
        quint32 argb = 0xFF000000;
        bool bold = false;
        std::optional<QColor> pdfColor;
        std::optional<bool> softWrap;
        std::optional<PdfTextAlign> textAlign;
        // At most this many lines, the last one ending in "…" when the text goes on (headers
        // that must keep to their column).
        std::optional<int> maximumLines;
    };

    // Loads regular primary, bold primary, regular fallback and bold fallback, in that order.
    // Throws the loader's or the font's error; no renderer comes back then.
    static std::unique_ptr<PdfVectorTextRenderer> load(const QString &languageCode);
    // Language "en", no fonts: builds plain text only.
    static std::unique_ptr<PdfVectorTextRenderer> empty();

    ~PdfVectorTextRenderer();
    PdfVectorTextRenderer(const PdfVectorTextRenderer &) = delete;
    PdfVectorTextRenderer &operator=(const PdfVectorTextRenderer &) = delete;

    const QString &language() const { return m_language; }
    bool isLoaded() const;
    const ShapedFont *regularPrimary() const { return m_regularPrimary.get(); }
    const ShapedFont *boldPrimary() const { return m_boldPrimary.get(); }
    const ShapedFont *regularFallback() const { return m_regularFallback.get(); }
    const ShapedFont *boldFallback() const { return m_boldFallback.get(); }

    void dispose();

    // `pdfFont` serves only the plain text element.
    std::unique_ptr<PageElement> build(const QString &text, const ShapedFont *pdfFont,
                                       std::optional<PdfTextDirection> direction, double fontSize,
                                       const BuildOptions &options) const;
    std::unique_ptr<PageElement> build(const QString &text, const ShapedFont *pdfFont,
                                       std::optional<PdfTextDirection> direction,
                                       double fontSize) const
    {
        return build(text, pdfFont, direction, fontSize, BuildOptions());
    }

    static bool containsStrongRtlText(const QString &text);
    static PdfTextDirection directionForText(const QString &text);

    // The asset's bytes; throws std::runtime_error naming the asset when it cannot be read.
    static QByteArray readFontAsset(const QString &assetPath);

private:
    PdfVectorTextRenderer() = default;
    double effectiveFontSize(const QString &text, double fontSize) const;
    QString languageFor(const QString &text) const;

    QString m_language = QStringLiteral("en");
    std::unique_ptr<ShapedFont> m_regularPrimary;
    std::unique_ptr<ShapedFont> m_boldPrimary;
    std::unique_ptr<ShapedFont> m_regularFallback;
    std::unique_ptr<ShapedFont> m_boldFallback;
};
