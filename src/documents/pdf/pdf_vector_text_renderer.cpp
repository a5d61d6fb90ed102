/*
 * Chooses for a text between shaped and plain drawing and settles fonts, size, colour, alignment
 * and line limit for the element it returns. load() picks the faces by language, and build() then
 * looks for right-to-left letters. Without usable fonts, as after empty() or dispose(), build()
 * still works but returns plain elements only. Elements are given raw pointers to the fonts held
 * here, so keep the renderer alive until they are painted.
 */
#include "documents/pdf/pdf_vector_text_renderer.h"

#include "documents/shaping/harfbuzz_unicode_properties.h"
#include "documents/shaping/shaped_font.h"
#include "documents/shaping/shaped_text.h"

#include <QFile>

#include <stdexcept>

// Stays outside the unnamed namespace because Q_INIT_RESOURCE expands to a declaration that only
// links from the global namespace.
static void initFontAssets()
{
    // The resource lives in a static library; it must be pulled in by name.
    Q_INIT_RESOURCE(fonts);
}

namespace {

struct FontAsset
{
    const char *path;
    const char *name;
};

constexpr FontAsset notoRegular{"assets/fonts/NotoNaskhArabic-Regular.ttf", "NotoNaskhArabic Regular"};
constexpr FontAsset notoBold{"assets/fonts/NotoNaskhArabic-Bold.ttf", "NotoNaskhArabic Bold"};
constexpr FontAsset vazirRegular{"assets/fonts/Vazirmatn-Regular.ttf", "Vazirmatn Regular"};
constexpr FontAsset vazirBold{"assets/fonts/Vazirmatn-Bold.ttf", "Vazirmatn Bold"};

std::unique_ptr<ShapedFont> loadFont(const FontAsset &asset)
{
    return ShapedFont::fromBytes(PdfVectorTextRenderer::readFontAsset(QString::fromLatin1(asset.path)),
                                 QString::fromLatin1(asset.name));
}

// Letters of Pashto that Persian writing does not use, such as U+067C and U+069A. One of them is
// enough for languageFor() to shape a whole text as Pashto.
bool isPashtoLetter(char32_t c)
{
    switch (c) {
    case 0x067C: case 0x0681: case 0x0685: case 0x0689: case 0x0693: case 0x0696:
    case 0x069A: case 0x06AB: case 0x06BC: case 0x06CD: case 0x06D0:
        return true;
    default:
        return false;
    }
}

} // namespace

// Only what follows the last slash of the path counts: assets/fonts/Vazirmatn-Bold.ttf opens
// :/fonts/Vazirmatn-Bold.ttf. The function-local static registers the resource once, before the
// first open.
QByteArray PdfVectorTextRenderer::readFontAsset(const QString &assetPath)
{
    static const bool resourcesReady = [] {
        initFontAssets();
        return true;
    }();
    Q_UNUSED(resourcesReady);
    // The fonts are compiled in under ":/fonts/" by their file name.
    QFile file(QStringLiteral(":/fonts/") + assetPath.section(QLatin1Char('/'), -1));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(("Unable to load asset: " + assetPath).toStdString());
    return file.readAll();
}

std::unique_ptr<PdfVectorTextRenderer> PdfVectorTextRenderer::load(const QString &languageCode)
{
    std::unique_ptr<PdfVectorTextRenderer> renderer(new PdfVectorTextRenderer);
    renderer->m_language = languageCode.toLower();
    const bool pashto = renderer->m_language == QLatin1String("ps");
    // Pashto takes the Noto faces first and other languages the Vazirmatn ones; the pair not
    // chosen becomes the fallback. If a load throws, the unique_ptr frees the fonts already
    // loaded.
    renderer->m_regularPrimary = loadFont(pashto ? notoRegular : vazirRegular);
    renderer->m_boldPrimary = loadFont(pashto ? notoBold : vazirBold);
    renderer->m_regularFallback = loadFont(pashto ? vazirRegular : notoRegular);
    renderer->m_boldFallback = loadFont(pashto ? vazirBold : notoBold);
    return renderer;
}

std::unique_ptr<PdfVectorTextRenderer> PdfVectorTextRenderer::empty()
{
    return std::unique_ptr<PdfVectorTextRenderer>(new PdfVectorTextRenderer);
}

PdfVectorTextRenderer::~PdfVectorTextRenderer() = default;

bool PdfVectorTextRenderer::isLoaded() const
{
    return m_regularPrimary && m_boldPrimary && m_regularFallback && m_boldFallback;
}

// Afterwards isLoaded() is false and build() returns plain text; a second call finds null pointers
// and does nothing. Let elements built earlier finish painting first, since their pointers to
// these fonts dangle from here on.
void PdfVectorTextRenderer::dispose()
{
    for (auto *font : {&m_regularPrimary, &m_boldPrimary, &m_regularFallback, &m_boldFallback}) {
        if (*font)
            (*font)->dispose();
        font->reset();
    }
}

// Persian and Arabic-Indic digits lie inside the tested blocks but do not count, so U+06F1 U+06F2
// gives false and goes out as plain text. Everything else in the blocks counts, punctuation
// included: the Arabic comma U+060C alone gives true.
bool PdfVectorTextRenderer::containsStrongRtlText(const QString &text)
{
    for (const char32_t c : HarfBuzzUnicodeProperties::codePoints(text)) {
        if ((c >= 0x0660 && c <= 0x0669) || (c >= 0x06F0 && c <= 0x06F9))
            continue;
        if ((c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF)
            || (c >= 0xFE70 && c <= 0xFEFC))
            return true;
    }
    return false;
}

PdfTextDirection PdfVectorTextRenderer::directionForText(const QString &text)
{
    return containsStrongRtlText(text) ? PdfTextDirection::RightToLeft
                                       : PdfTextDirection::LeftToRight;
}

// Enlarges Pashto text by 8 percent, 10 becoming 10.8; a text without right-to-left letters, such
// as a number, keeps its size.
double PdfVectorTextRenderer::effectiveFontSize(const QString &text, double fontSize) const
{
    if (m_language == QLatin1String("ps") && containsStrongRtlText(text))
        return fontSize * 1.08;
    return fontSize;
}

// A Pashto document is shaped as "ps" throughout. In any other document a single Pashto letter
// switches that text to "ps", and the rest is "fa", whatever m_language holds.
QString PdfVectorTextRenderer::languageFor(const QString &text) const
{
    if (m_language == QLatin1String("ps"))
        return QStringLiteral("ps");
    for (const char32_t c : HarfBuzzUnicodeProperties::codePoints(text)) {
        if (isPashtoLetter(c))
            return QStringLiteral("ps");
    }
    return QStringLiteral("fa");
}

std::unique_ptr<PageElement> PdfVectorTextRenderer::build(const QString &text,
                                                          const ShapedFont *pdfFont,
                                                          std::optional<PdfTextDirection> direction,
                                                          double fontSize,
                                                          const BuildOptions &options) const
{
    const bool rightToLeft = containsStrongRtlText(text);
    const double size = effectiveFontSize(text, fontSize);
    const ShapedFont *primary = options.bold ? m_boldPrimary.get() : m_regularPrimary.get();
    const ShapedFont *fallback = options.bold ? m_boldFallback.get() : m_regularFallback.get();
    QColor color = QColor::fromRgb((options.argb >> 16) & 0xFF, (options.argb >> 8) & 0xFF,
                                   options.argb & 0xFF, (options.argb >> 24) & 0xFF);
    if (options.pdfColor)
        color = *options.pdfColor;

    const auto plain = [&](std::optional<PdfTextDirection> textDirection) {
        PlainTextElement::Style style;
        style.font = pdfFont;
        // The caller's font may lack a neutral character ("/", "-" and "+" are missing from
        // the Pashto documents' Naskh face): the loaded fonts draw what it cannot.
        for (const ShapedFont *font : {primary, fallback}) {
            if (font && !font->isDisposed() && font != pdfFont)
                style.fallbackFonts.append(font);
        }
        style.fontSize = size;
        style.color = color;
        style.bold = options.bold;
        style.softWrap = options.softWrap;
        style.direction = textDirection;
        style.align = options.textAlign;
        style.maximumLines = options.maximumLines;
        return std::make_unique<PlainTextElement>(text, style);
    };

    // Shaping needs both faces, so this test comes first. It keeps the caller's direction, while a
    // text without right-to-left letters is forced left to right below.
    if (!primary || !fallback || primary->isDisposed() || fallback->isDisposed())
        return plain(direction);
    if (!rightToLeft)
        return plain(PdfTextDirection::LeftToRight);

    ShapedTextStyle style;
    style.primaryFont = primary;
    style.fallbackFonts = {fallback};
    style.fontSize = size;
    style.color = color;
    if (direction)
        style.direction = *direction == PdfTextDirection::RightToLeft
                              ? ShapedTextDirection::RightToLeft
                              : ShapedTextDirection::LeftToRight;
    const bool directionRightToLeft = style.direction == ShapedTextDirection::RightToLeft;
    // The shaped style aligns by start and end, so the physical sides are translated: Left is the
    // end of a right-to-left text and the start of a left-to-right one. Justify is laid out as
    // Start.
    switch (options.textAlign.value_or(PdfTextAlign::Start)) {
    case PdfTextAlign::Center:
        style.align = ShapedTextAlign::Center;
        break;
    case PdfTextAlign::Left:
        style.align = directionRightToLeft ? ShapedTextAlign::End : ShapedTextAlign::Start;
        break;
    case PdfTextAlign::Right:
        style.align = directionRightToLeft ? ShapedTextAlign::Start : ShapedTextAlign::End;
        break;
    case PdfTextAlign::End:
        style.align = ShapedTextAlign::End;
        break;
    case PdfTextAlign::Start:
    case PdfTextAlign::Justify:
        style.align = ShapedTextAlign::Start;
        break;
    }
    std::optional<int> maximumLines;
    // An unset softWrap does not equal false, so only an explicit false forces one line, and it
    // outranks maximumLines.
    if (options.softWrap == false)
        maximumLines = 1;
    else if (options.maximumLines)
        maximumLines = options.maximumLines;
    auto shaped = std::make_unique<ShapedText>(text, style, languageFor(text), maximumLines);
    // Only a limit the caller asked for elides; the single line forced by softWrap does not.
    shaped->setElided(options.maximumLines.has_value());
    return shaped;
}
