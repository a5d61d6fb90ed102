// What one PDF document of the statements needs while it is built: its language, value rules,
// the regular and bold embedded fonts, the text renderer of its Arabic-script fonts, and the
// page parts the documents share (texts, table cells, the amount cell, the footer). Each export
// makes its own kit, so two exports never share fonts or locale state; a kit is used on one
// thread only.
#pragma once

#include "documents/pdf/layout_elements.h"
#include "documents/pdf/pdf_statement_values.h"
#include "documents/pdf/pdf_vector_text_renderer.h"
#include "documents/pdf/plain_text_element.h"

#include <QColor>
#include <QMarginsF>
#include <QString>

#include <memory>
#include <stdexcept>

class ShapedFont;

// The embedded fonts could not be read; the message names the asset or the font.
class PdfFontLoadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// How a text of a document is drawn.
struct PdfKitTextOptions
{
    bool bold = false;
    QColor color = Qt::black;
    std::optional<bool> softWrap;
    std::optional<PdfTextAlign> align;
    // Default: the document's direction.
    std::optional<PdfTextDirection> direction;
    // At most this many lines, then "…".
    std::optional<int> maximumLines;
};

class PdfDocumentKit
{
public:
    // Loads the document fonts (PdfFontLoadError) and then the text renderer (its own error).
    explicit PdfDocumentKit(const QString &languageOrLocale);
    ~PdfDocumentKit();
    PdfDocumentKit(const PdfDocumentKit &) = delete;
    PdfDocumentKit &operator=(const PdfDocumentKit &) = delete;

    const PdfLocaleText &locale() const { return m_values.locale(); }
    const PdfStatementValues &values() const { return m_values; }
    const PdfVectorTextRenderer &renderer() const { return *m_renderer; }
    bool rightToLeft() const { return locale().direction() == PdfTextDirection::RightToLeft; }
    const ShapedFont *regular() const { return m_regular.get(); }
    const ShapedFont *boldFont() const { return m_bold.get(); }

    using TextOptions = PdfKitTextOptions;
    // A label: cleaned up and translated, then built by the renderer.
    PageElementPtr label(const QString &text, double size, const TextOptions &options = {}) const;
    // A text built as it stands (already in the document's language).
    PageElementPtr text(const QString &text, double size, const TextOptions &options = {}) const;
    // Plain PDF text in the regular (or bold) embedded font, left to right, no wrapping.
    PageElementPtr plain(const QString &text, double size, QColor color = Qt::black,
                         bool bold = false) const;

    // A body cell of the transaction tables: white space folded, cleaned, centred at 7.5 pt
    // in the direction its letters ask for, 3 pt padding.
    PageElementPtr tableCell(const QString &value) const;
    // A header cell: the translated lines of the header, bold, centred, each shrunk to fit.
    PageElementPtr tableHeaderCell(const QString &persianHeader) const;
    // The width a header cell needs for its longest word at the size of the table's rows: the
    // column is never narrower, so a heading wraps between words and never shrinks below them.
    double tableHeaderLeastWidth(const QString &persianHeader) const;
    // An amount with its currency name, or the bare 0 for a zero amount; the currency name
    // alone for no amount; empty when hidden.
    PageElementPtr amountCell(std::optional<double> amount, const QString &currencyWireName,
                              bool landscape, bool visible = true,
                              std::optional<QColor> color = std::nullopt) const;

    // The footer every page carries: a divider, then "Page n of N", the product line and the
    // office contact line.
    PageElementPtr footer(int page, int total) const;

    // 9 mm at the sides, 10 mm at the top and bottom.
    static QMarginsF pageMargins();

    // The phone number of the footer's contact line is a setting of the deployment.
    static QString footerContactPhone();
    static void setFooterContactPhone(const QString &phone);

private:
    PdfStatementValues m_values;
    std::unique_ptr<ShapedFont> m_regular;
    std::unique_ptr<ShapedFont> m_bold;
    std::unique_ptr<PdfVectorTextRenderer> m_renderer;
};

// Folds white space, zero-width spaces and byte-order marks into single spaces and trims.
QString foldCellWhiteSpace(const QString &text);
