/*
 * Builds the page parts that the statement documents share, as layout elements that are measured
 * and painted later. The kit loads one regular and one bold font for the language, then the text
 * renderer; label() and the table cells clean their text and pass it to text(), while numbers go
 * through plain(). Elements are given raw pointers to the kit's fonts, and some keep callbacks
 * into the kit, so the kit must outlive them. The footer's phone number is the one piece of state
 * shared by all kits, and a mutex guards it.
 */
#include "documents/pdf/pdf_document_kit.h"

#include "documents/shaping/shaped_font.h"

#include <QMutex>
#include <QRegularExpression>

namespace {

// Points per millimetre: an inch is 72 points or 25.4 mm, so 9 mm comes to about 25.5 points.
constexpr double kMm = 72.0 / 25.4;
// The floor for shrinking headings and the size their least width is measured at. The body cells
// write 7.5 themselves, so a change of the row size has to be made in both places.
constexpr double kTableTextSize = 7.5;

// Kits on different threads share the one phone string; hold this for every use of contactPhone().
QMutex phoneMutex;
// Hands out a reference to the shared string itself, so the caller must hold phoneMutex until it
// has finished copying or assigning.
QString &contactPhone()
{
    static QString phone = QStringLiteral("+93 700 000 000");
    return phone;
}

std::unique_ptr<ShapedFont> loadDocumentFont(const QString &path, const QString &name)
{
    // Whatever standard exception the reading or parsing throws leaves as PdfFontLoadError with
    // its message kept, so a caller has one type to catch for the document fonts.
    try {
        return ShapedFont::fromBytes(PdfVectorTextRenderer::readFontAsset(path), name);
    } catch (const std::exception &e) {
        throw PdfFontLoadError(e.what());
    }
}

// Two pieces side by side, centred, or stacked when the width is too small for both.
class WrapPairElement : public PageElement
{
public:
    WrapPairElement(PageElementPtr first, PageElementPtr second, double gap)
        : m_first(std::move(first)), m_second(std::move(second)), m_gap(gap)
    {
    }
    // Stores the sizes and the stacked flag that paint() works from, so it has to run before
    // paint(), and again if the width changes.
    QSizeF layout(const BoxConstraints &constraints) override
    {
        // Both pieces are measured without limits: their natural widths decide whether they fit
        // side by side.
        const BoxConstraints natural = BoxConstraints::loose(BoxConstraints::infinity,
                                                             BoxConstraints::infinity);
        m_a = m_first->layout(natural);
        m_b = m_second->layout(natural);
        const double maxWidth = constraints.maxWidth;
        const double together = m_a.width() + m_gap + m_b.width();
        // The gap counts too: pieces of 30 and 40 with a gap of 3 need 73, so they stand side by
        // side at a width of 73 and are stacked at 72. An unlimited width never stacks.
        m_stacked = std::isfinite(maxWidth) && together > maxWidth;
        // Under a finite limit the element claims the whole width, which is what lets paint()
        // centre the pieces in it.
        const double width = std::isfinite(maxWidth) ? maxWidth
                                                     : (m_stacked ? std::max(m_a.width(), m_b.width())
                                                                  : together);
        // The gap applies across only; stacked pieces follow each other directly.
        const double height = m_stacked ? m_a.height() + m_b.height()
                                        : std::max(m_a.height(), m_b.height());
        m_size = QSizeF(width, constraints.constrainHeight(height));
        return m_size;
    }
    void paint(PageCanvas &canvas, const QPointF &topLeft) override
    {
        // Each stacked piece is centred by its own width, the second starting where the first
        // one's height ends.
        if (m_stacked) {
            m_first->paint(canvas, topLeft + QPointF((m_size.width() - m_a.width()) / 2, 0));
            m_second->paint(canvas, topLeft + QPointF((m_size.width() - m_b.width()) / 2, m_a.height()));
            return;
        }
        const double together = m_a.width() + m_gap + m_b.width();
        // The pair is centred as one block: at a width of 100, pieces of 30 and 40 with a gap of 3
        // start at 13.5 and 46.5.
        const double x = topLeft.x() + (m_size.width() - together) / 2;
        const double h = m_size.height();
        m_first->paint(canvas, QPointF(x, topLeft.y() + (h - m_a.height()) / 2));
        m_second->paint(canvas, QPointF(x + m_a.width() + m_gap, topLeft.y() + (h - m_b.height()) / 2));
    }

private:
    PageElementPtr m_first, m_second;
    double m_gap;
    QSizeF m_a, m_b, m_size;
    bool m_stacked = false;
};

} // namespace

PdfDocumentKit::PdfDocumentKit(const QString &languageOrLocale)
    : m_values(PdfLocaleText(languageOrLocale))
{
    // locale() reads m_values, which the initialiser list has already built. One flag picks both
    // weights, so regular and bold come from the same family.
    const bool pashto = locale().isPashto();
    m_regular = loadDocumentFont(pashto ? QStringLiteral("assets/fonts/NotoNaskhArabic-Regular.ttf")
                                        : QStringLiteral("assets/fonts/Vazirmatn-Regular.ttf"),
                                 pashto ? QStringLiteral("NotoNaskhArabic Regular")
                                        : QStringLiteral("Vazirmatn Regular"));
    m_bold = loadDocumentFont(pashto ? QStringLiteral("assets/fonts/NotoNaskhArabic-Bold.ttf")
                                     : QStringLiteral("assets/fonts/Vazirmatn-Bold.ttf"),
                              pashto ? QStringLiteral("NotoNaskhArabic Bold")
                                     : QStringLiteral("Vazirmatn Bold"));
    m_renderer = PdfVectorTextRenderer::load(locale().language());
}

PdfDocumentKit::~PdfDocumentKit()
{
    if (m_renderer)
        m_renderer->dispose();
}

QMarginsF PdfDocumentKit::pageMargins()
{
    return QMarginsF(9 * kMm, 10 * kMm, 9 * kMm, 10 * kMm);
}

QString PdfDocumentKit::footerContactPhone()
{
    // The returned copy is made before the lock is released, so a setter on another thread cannot
    // change the string halfway.
    QMutexLocker lock(&phoneMutex);
    return contactPhone();
}

void PdfDocumentKit::setFooterContactPhone(const QString &phone)
{
    // footer() reads the number when it is built, so a change reaches only footers made
    // afterwards.
    QMutexLocker lock(&phoneMutex);
    contactPhone() = phone;
}

PageElementPtr PdfDocumentKit::text(const QString &value, double size,
                                    const TextOptions &options) const
{
    PdfVectorTextRenderer::BuildOptions build;
    build.bold = options.bold;
    build.pdfColor = options.color;
    build.softWrap = options.softWrap;
    build.textAlign = options.align;
    build.maximumLines = options.maximumLines;
    // Only the direction falls back to the document's here; unset wrapping, alignment and line
    // limit are passed on unset for the renderer to settle.
    return m_renderer->build(value, options.bold ? m_bold.get() : m_regular.get(),
                             options.direction.value_or(locale().direction()), size, build);
}

PageElementPtr PdfDocumentKit::label(const QString &value, double size,
                                     const TextOptions &options) const
{
    return text(m_values.fixText(value), size, options);
}

PageElementPtr PdfDocumentKit::plain(const QString &value, double size, QColor color,
                                     bool bold) const
{
    PlainTextElement::Style style;
    style.font = bold ? m_bold.get() : m_regular.get();
    // The renderer's fonts of the same weight back up the kit's own, primary before fallback. A
    // missing or disposed font is left out, and so is the kit's font itself, which is already
    // first.
    for (const ShapedFont *font : {bold ? m_renderer->boldPrimary() : m_renderer->regularPrimary(),
                                   bold ? m_renderer->boldFallback() : m_renderer->regularFallback()}) {
        if (font && !font->isDisposed() && font != style.font)
            style.fallbackFonts.append(font);
    }
    style.fontSize = size;
    style.color = color;
    style.bold = bold;
    style.softWrap = false;
    // Fixed whatever the document's direction: amounts, page numbers and the phone number are
    // drawn through here.
    style.direction = PdfTextDirection::LeftToRight;
    return std::make_unique<PlainTextElement>(value, style);
}

QString foldCellWhiteSpace(const QString &value)
{
    // The zero-width non-joiner (U+200C) is not in the set and stays, since Persian spelling needs
    // it inside words.
    static const QRegularExpression blanks(QStringLiteral("[\\s\\x{200B}\\x{FEFF}]+"));
    QString folded = value;
    // A mixed run becomes one space. This comes before trimming because trimmed() does not count
    // U+200B or U+FEFF as white space; turned into spaces, they go from the ends as well.
    folded.replace(blanks, QStringLiteral(" "));
    return folded.trimmed();
}

PageElementPtr PdfDocumentKit::tableCell(const QString &value) const
{
    // Folding comes after fixText, so blanks in its result are folded too, and the direction below
    // is judged from the text as drawn.
    const QString cell = foldCellWhiteSpace(m_values.fixText(value));
    TextOptions options;
    options.align = PdfTextAlign::Center;
    options.direction = PdfVectorTextRenderer::directionForText(cell);
    BoxElement::Style box;
    box.padding = QMarginsF(3, 3, 3, 3);
    box.expand = true;
    return std::make_unique<BoxElement>(text(cell, 7.5, options), box);
}

PageElementPtr PdfDocumentKit::tableHeaderCell(const QString &persianHeader) const
{
    const double size = locale().transactionTableHeaderFontSize(persianHeader);
    auto column = std::make_unique<ColumnElement>(rightToLeft(), CrossAxisAlign::Center);
    for (const QString &line : locale().transactionTableHeaderLines(persianHeader)) {
        // The builders below are kept by the element and can run after this loop has ended, so
        // they capture their own copy of the line.
        const QString lineText = line;
        // Makes a builder for a given wrapping: the element gets the one-line form for shrinking
        // and the wrapping form for its minimum size. Each line is fitted alone, so two lines of a
        // heading can end at different sizes.
        const auto build = [this, lineText](bool wrap) {
            return [this, lineText, wrap](double fontSize) {
                TextOptions options;
                options.bold = true;
                options.softWrap = wrap;
                options.align = PdfTextAlign::Center;
                return text(lineText, fontSize, options);
            };
        };
        auto fitted = std::make_unique<FitWidthElement>(build(false), size);
        // A heading shrinks a little to keep to one line, never below the size of the rows
        // under it: a narrow column's heading wraps instead.
        fitted->setMinimum(kTableTextSize, build(true));
        column->add(std::move(fitted));
    }
    BoxElement::Style box;
    // tableHeaderLeastWidth() counts these 4 points on each side as its 8; change them together.
    box.padding = QMarginsF(4, 4, 4, 4);
    box.expand = true;
    return std::make_unique<BoxElement>(
        std::make_unique<AlignElement>(std::move(column), MainAxisAlign::Center, rightToLeft()), box);
}

double PdfDocumentKit::tableHeaderLeastWidth(const QString &persianHeader) const
{
    double widest = 0;
    for (const QString &line : locale().transactionTableHeaderLines(persianHeader)) {
        for (const QString &word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            TextOptions options;
            options.bold = true;
            options.softWrap = false;
            // Set up as the heading is drawn, bold and at its smallest size, but unwrapped and
            // without a width limit, to get the word's natural width.
            PageElementPtr measured = text(word, kTableTextSize, options);
            widest = std::max(widest, measured->layout(BoxConstraints::loose(BoxConstraints::infinity,
                                                                              BoxConstraints::infinity))
                                          .width());
        }
    }
    // A widest word of 31.5 gives 40.5; a header without words still gives 9.
    return widest + 8 + 1; // the cell's padding, and a point for the border
}

PageElementPtr PdfDocumentKit::amountCell(std::optional<double> amount, const QString &currencyWireName,
                                          bool landscape, bool visible,
                                          std::optional<QColor> color) const
{
    BoxElement::Style box;
    box.padding = QMarginsF(3, 3, 3, 3);
    box.expand = true;
    // A hidden amount still gives a padded box, so the cell keeps its place in the row.
    if (!visible)
        return std::make_unique<BoxElement>(plain(QString(), 7.5), box);
    const QColor ink = color.value_or(Qt::black);
    PageElementPtr content;
    // An empty optional does not equal 0.0, so a missing amount goes to the other branch and shows
    // its currency with an empty number.
    if (amount == 0.0) {
        content = plain(m_values.formatAmount(0), 7.5, ink);
    } else {
        const QString currency = m_values.currencyText(currencyWireName);
        const QString number = amount ? m_values.formatAmount(*amount) : QString();
        TextOptions currencyOptions;
        currencyOptions.color = ink;
        currencyOptions.direction = PdfTextDirection::RightToLeft;
        currencyOptions.softWrap = false;
        if (landscape) {
            // Laid out left to right in every language: the currency stands left of the number.
            auto row = std::make_unique<RowElement>(false, MainAxisAlign::Start,
                                                    CrossAxisAlign::Center, 3);
            row->setFixedHeight(14);
            row->setSeparateWords(false);
            row->add(std::make_unique<AlignElement>(
                         std::make_unique<FitWidthElement>(
                             [this, currency, currencyOptions](double size) {
                                 return text(currency, size, currencyOptions);
                             },
                             7.5),
                         MainAxisAlign::Center, false),
                     1);
            row->add(std::make_unique<AlignElement>(
                         std::make_unique<FitWidthElement>(
                             [this, number, ink](double size) { return plain(number, size, ink); },
                             7.5),
                         MainAxisAlign::Center, false),
                     1);
            // The row takes the cell's whole width, each piece half of it.
            return std::make_unique<BoxElement>(std::move(row), box);
        } else {
            // In portrait the pieces keep their size, and the number drops below the currency when
            // the cell is too narrow for both.
            content = std::make_unique<WrapPairElement>(text(currency, 7.5, currencyOptions),
                                                        plain(number, 7.5, ink), 3);
        }
    }
    return std::make_unique<BoxElement>(
        std::make_unique<AlignElement>(std::move(content), MainAxisAlign::Center, false), box);
}

PageElementPtr PdfDocumentKit::footer(int page, int total) const
{
    const bool rtl = rightToLeft();
    auto indicator = std::make_unique<RowElement>(rtl, MainAxisAlign::Start, CrossAxisAlign::Center, 2);
    TextOptions noWrap;
    noWrap.softWrap = false;
    // pick() is given the words in the order English, Persian, Pashto.
    indicator->add(text(locale().pick(QStringLiteral("Page"), QStringLiteral("صفحه"),
                                      QStringLiteral("پاڼه")),
                        9, noWrap));
    indicator->add(plain(m_values.documentNumber(page), 9));
    indicator->add(text(locale().pick(QStringLiteral("of"), QStringLiteral("از"),
                                      QStringLiteral("له")),
                        9, noWrap));
    indicator->add(plain(m_values.documentNumber(total), 9));

    const QColor grey(0x75, 0x75, 0x75);
    auto contact = std::make_unique<RowElement>(rtl, MainAxisAlign::Start, CrossAxisAlign::Center, 3);
    TextOptions greyText = noWrap;
    greyText.color = grey;
    contact->add(text(locale().footerContactLabel(), 9, greyText));
    contact->add(plain(footerContactPhone(), 9, grey));

    auto row = std::make_unique<RowElement>(rtl, MainAxisAlign::SpaceBetween, CrossAxisAlign::Center);
    row->add(std::move(indicator));
    // The product line, the contact and the divider are the same on every page and are marked
    // repeatable; the page indicator changes with its number and stays outside.
    row->add(std::make_unique<RepeatableElement>(
        label(QStringLiteral("وندری مل - اپلیکیشن حسابداری صرافی"), 10, noWrap)));
    row->add(std::make_unique<RepeatableElement>(std::move(contact)));

    auto column = std::make_unique<ColumnElement>(rtl, CrossAxisAlign::Stretch);
    column->addGap(4);
    column->add(std::make_unique<RepeatableElement>(
        std::make_unique<DividerElement>(1, QColor(0xBD, 0xBD, 0xBD), 16)));
    column->addGap(3);
    column->add(std::move(row));
    return column;
}
