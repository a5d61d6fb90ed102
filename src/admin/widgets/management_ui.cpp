/*
 * Shared pieces for admin lists and sheets: a chip button, a sideways scrolling strip, a label
 * that cuts long text, tags, label and value rows, a pull gesture, and loading and header parts.
 * The chip rebuilds its style when the theme changes, whereas tags, rows and headers keep the
 * colours of the moment they were made. PullToRefresh only reports the gesture; its owner does the
 * loading and calls setRefreshing to show and hide the ring. The functions that make widgets hand
 * them over for the caller to place and to show or hide.
 */
#include "admin/widgets/management_ui.h"

#include "widgets/app_message.h"
#include "widgets/app_theme_applier.h"
#include "widgets/bottom_sheet.h"
#include "widgets/busy_ring.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace admin::managementui {

using namespace securityui;

// The colour's own alpha is ignored in favour of the argument, so a solid colour can give a pale
// background: alpha 0.1 for a tag.
QString rgba(QColor c, qreal alpha)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

void showBar(QWidget *context, const QString &text, AppMessageKind kind)
{
    // Without a context there is no window to show the bar in, so the message is dropped.
    if (context)
        AppMessage::queue(context, kind, text);
}

// --- ChoiceChip ------------------------------------------------------------------------------

ChoiceChip::ChoiceChip(const QString &label, const QString &value, const QColor &colour,
                       QWidget *parent)
    : QPushButton(label, parent), m_value(value), m_colour(colour)
{
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Starts in the roomy form. A later restyle(true) switches to the compact one, and m_compact
    // remembers it for changes of mark or theme.
    restyle(false);
}

void ChoiceChip::setMarked(bool marked)
{
    // Setting the same state again costs nothing; a real change rebuilds the style sheet, which is
    // comparatively slow.
    if (m_marked == marked)
        return;
    m_marked = marked;
    restyle(m_compact);
}

void ChoiceChip::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    // A style sheet raises a palette change of its own: restyle for a new theme only.
    if (event->type() == QEvent::PaletteChange && themeChanged(m_styledDark))
        restyle(m_compact);
}

// Writes the whole look anew for the current mark, theme and size. Both looks have a 1 px border
// and the same padding, so marking a chip changes its width only through the check icon.
void ChoiceChip::restyle(bool compact)
{
    m_compact = compact;
    // The result is not needed here; the call brings m_styledDark up to date before setStyleSheet
    // below raises its own palette change. Otherwise changeEvent would take that for a new theme
    // and restyle again.
    themeChanged(m_styledDark);
    const Tones t = tones();
    const int font = sized(compact, 13, 12);
    if (m_marked) {
        setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: 1px solid %1;"
                                     " border-radius: 16px; padding: 5px 12px; font-family: Vazirmatn;"
                                     " font-size: %2px; }")
                          .arg(m_colour.name())
                          .arg(font));
        const int icon = sized(compact, 16, 14);
        setIcon(QIcon(glyph(Glyph::check, icon, Qt::white, devicePixelRatioF())));
        setIconSize(QSize(icon, icon));
    } else {
        setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3;"
                                     " border-radius: 16px; padding: 5px 12px; font-family: Vazirmatn;"
                                     " font-size: %4px; }")
                          .arg(t.surface.name(), AppThemeApplier::current().isDark() ? t.muted.name(QColor::HexArgb)
                                                                  : kChipGrey.name(),
                               AppThemeApplier::current().isDark() ? t.boxBorder.name(QColor::HexArgb) : kChipBorder.name())
                          .arg(font));
        // Removes the check mark left from the marked state.
        setIcon(QIcon());
    }
    // The icon and font size alter the size hint, and with a Fixed policy the layout follows that
    // hint, so it has to be told.
    updateGeometry();
}

// --- SideScroller ----------------------------------------------------------------------------

SideScroller::SideScroller(QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The strip accepts any width the page gives it and scrolls the rest, while its height stays
    // that of its content.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("sideScrollerContent"));
    content->setAutoFillBackground(false);
    m_row = new QHBoxLayout(content);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(8);
    // This closing stretch keeps the items packed at the start edge. Items have to be inserted
    // before it, or the free space would open up ahead of them.
    m_row->addStretch();
    setWidget(content);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QScrollArea, #sideScrollerContent { background: transparent; }"));
}

// Asks for the content's width up to 600 px: 900 px of chips still ask for 600, and the remainder
// is reached by scrolling.
QSize SideScroller::sizeHint() const
{
    const QSize content = widget()->sizeHint();
    return {std::min(content.width(), 600), content.height()};
}

QSize SideScroller::minimumSizeHint() const
{
    // Can shrink to 40 px in width but never below the content's height, since no vertical scroll
    // bar is shown to reach a cut-off part.
    return {40, widget()->sizeHint().height()};
}

// --- ElidedLabel -----------------------------------------------------------------------------

ElidedLabel::ElidedLabel(int maxLines, QWidget *parent)
    : QLabel(parent), m_maxLines(std::max(1, maxLines))
{
    setMinimumWidth(10);
    // With the width ignored, a long text cannot push its page wider; the label takes what it gets
    // and cuts the text to fit.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

// Keeps the uncut text as the source for every later cut. The tooltip and the accessible name
// carry it too, so nothing is lost when the visible text ends in an ellipsis.
void ElidedLabel::setFullText(const QString &text)
{
    m_full = text;
    setToolTip(text);
    setAccessibleName(text);
    updateText();
    updateGeometry();
}

QSize ElidedLabel::sizeHint() const
{
    const QMargins m = contentsMargins();
    const QFontMetrics metrics = fontMetrics();
    // Measured on the full text, not on the cut one. Otherwise each cut would shrink the hint, and
    // the label could not grow back.
    const int width = std::min(metrics.horizontalAdvance(m_full) + 2, 480);
    // An estimate, as the final width is not known here: explicit line breaks plus one, plus one
    // line per full 240 px of text. A 600 px text without breaks gives 0 + 1 + 2 = 3 lines,
    // limited to m_maxLines.
    const int lines = m_maxLines == 1 ? 1 : std::min(m_maxLines, int(m_full.count(QLatin1Char('\n'))) + 1 +
                                                                      metrics.horizontalAdvance(m_full) / 240);
    return {width + m.left() + m.right(), metrics.lineSpacing() * std::max(1, lines) + m.top() + m.bottom()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QMargins m = contentsMargins();
    return {10, fontMetrics().lineSpacing() + m.top() + m.bottom()};
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    // The cut depends on the width, so each resize starts again from the full text.
    updateText();
}

void ElidedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // A font or style change alters the measurements, and a direction change alters the side the
    // text is aligned to.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::LayoutDirectionChange)
        updateText();
}

// Fits m_full into the present width. One line is simply elided; for several, QTextLayout finds
// the breaks and the last permitted line takes all that is left.
void ElidedLabel::updateText()
{
    const QFontMetrics metrics = fontMetrics();
    const int width = std::max(10, contentsRect().width());
    QString shown;
    if (m_maxLines == 1) {
        QString flat = m_full;
        // A line break would start a second line in a label meant for one, so breaks become
        // spaces.
        flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
        shown = metrics.elidedText(flat, Qt::ElideRight, width);
    } else {
        QTextLayout layout(m_full, font());
        QTextOption option;
        // Breaks between words where possible, and inside a word only when it is too long for a
        // line.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        QStringList lines;
        int consumed = 0;
        while (lines.size() < m_maxLines) {
            QTextLine line = layout.createLine();
            // The text ran out before the line limit, so nothing has to be cut.
            if (!line.isValid())
                break;
            // The width has to be set before textLength() is read, because it decides how much
            // text the line holds.
            line.setLineWidth(width);
            // The last permitted line takes everything from its start to the end of the text and
            // elides it as one. With two lines allowed, the second gets the whole remainder and
            // shows an ellipsis only if that does not fit.
            if (lines.size() == m_maxLines - 1) {
                QString rest = m_full.mid(line.textStart());
                rest.replace(QLatin1Char('\n'), QLatin1Char(' '));
                lines << metrics.elidedText(rest, Qt::ElideRight, width);
                consumed = int(m_full.size());
                break;
            }
            // Trimming removes the space left at the wrapping point, which would otherwise shift
            // the line.
            lines << m_full.mid(line.textStart(), line.textLength()).trimmed();
            consumed = line.textStart() + line.textLength();
        }
        layout.endLayout();
        Q_UNUSED(consumed);
        shown = lines.join(QLatin1Char('\n'));
    }
    m_elided = shown != m_full;
    // The start side of the page, whatever the script of the text.
    setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter |
                 (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
    // Sets only the visible text; m_full stays untouched, so a wider label can show more again.
    QLabel::setText(shown);
}

// --- Tags and rows ---------------------------------------------------------------------------

QLabel *tag(const QString &name, const QString &text, const QColor &colour, int pixelSize,
            bool bold, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    // The object name doubles as the style selector, so it has to be a valid identifier without
    // spaces.
    label->setStyleSheet(QStringLiteral("#%1 { color: %2; background: %3; border-radius: 10px;"
                                        " padding: 3px 10px; font-family: Vazirmatn; font-size: %4px;"
                                        " font-weight: %5; }")
                             .arg(name, colour.name(), rgba(colour, 0.1))
                             .arg(pixelSize)
                             .arg(bold ? 700 : 500));
    return label;
}

QWidget *infoRow(const QString &name, const QString &label, const QString &value, int labelWidth,
                 bool compact, QWidget *parent)
{
    const Tones t = tones();
    auto *box = new QWidget(parent);
    box->setObjectName(name);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 3, 0, 3);
    row->setSpacing(8);
    auto *key = new QLabel(label + QLatin1Char(':'), box);
    key->setObjectName(name + QStringLiteral("Label"));
    key->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-size: %2px;")
                           .arg(t.muted.name(QColor::HexArgb))
                           .arg(sized(compact, 14, 13)));
    key->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    // A positive width lines up the values of several rows in one column; zero or less leaves the
    // label at its natural width.
    if (labelWidth > 0)
        key->setFixedWidth(labelWidth);
    row->addWidget(key, 0, Qt::AlignTop);
    auto *shown = new QLabel(value, box);
    // alignValues finds its labels by this "Value" ending together with word wrap, so both must
    // stay.
    shown->setObjectName(name + QStringLiteral("Value"));
    shown->setWordWrap(true);
    shown->setMinimumWidth(40);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    shown->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-weight: 500;"
                                        " font-size: %2px;")
                             .arg(t.text.name())
                             .arg(sized(compact, 14, 13)));
    row->addWidget(shown, 1);
    return box;
}

// --- PullToRefresh ---------------------------------------------------------------------------

PullToRefresh::PullToRefresh(QAbstractScrollArea *area) : QObject(area), m_area(area)
{
    // A child of the area and not of its content, so the ring stays in place while the list
    // scrolls.
    auto *ring = new BusyRing(28, area);
    ring->setColor(kNavy);
    ring->setObjectName(QStringLiteral("pullIndicator"));
    ring->hide();
    m_ring = ring;
    // The viewport receives the wheel and mouse input, while the area is watched for resizes that
    // move the ring.
    area->viewport()->installEventFilter(this);
    area->installEventFilter(this);
}

void PullToRefresh::setRefreshing(bool refreshing)
{
    m_refreshing = refreshing;
    m_ring->setVisible(refreshing);
    if (refreshing) {
        // Centred near the top: a 28 px ring in a 400 px area lands at x = 186. Raising it keeps
        // it above the viewport.
        m_ring->move((m_area->width() - m_ring->width()) / 2, 8);
        m_ring->raise();
    }
}

// Only announces the gesture. Repeats are held back once the owner has called setRefreshing(true),
// and pulls are accepted again after setRefreshing(false).
void PullToRefresh::pull()
{
    if (!m_enabled || m_refreshing)
        return;
    Q_EMIT pulled();
}

// Watches without consuming: it returns false in each case, so scrolling and clicks work as
// before.
bool PullToRefresh::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_area) {
        if (event->type() == QEvent::Resize && m_ring->isVisible())
            m_ring->move((m_area->width() - m_ring->width()) / 2, 8);
        return false;
    }
    QScrollBar *bar = m_area->verticalScrollBar();
    // Read before the viewport handles the event, so it is the position the gesture started from.
    // A list too short to scroll has equal minimum and maximum and counts as being at the top.
    const bool atTop = bar->value() == bar->minimum();
    switch (event->type()) {
    case QEvent::Wheel:
        // A positive vertical delta means scrolling up, which at the top has nowhere left to go
        // and is taken as a pull.
        if (atTop && static_cast<QWheelEvent *>(event)->angleDelta().y() > 0)
            pull();
        break;
    case QEvent::MouseButtonPress:
        m_dragStartY = static_cast<QMouseEvent *>(event)->position().toPoint().y();
        break;
    case QEvent::MouseMove:
        if (m_dragStartY >= 0 && atTop &&
            static_cast<QMouseEvent *>(event)->position().toPoint().y() - m_dragStartY > kPullDistance) {
            // -1 means that no drag is being followed. Resetting it here lets one press cause at
            // most one pull, however far the pointer travels on.
            m_dragStartY = -1;
            pull();
        }
        break;
    case QEvent::MouseButtonRelease:
        m_dragStartY = -1;
        break;
    default:
        break;
    }
    return false;
}

QPixmap crossPixmap(int size, const QColor &colour, qreal dpr)
{
    // Allocated in device pixels but drawn in logical ones: size 22 at a ratio of 2 gives 44 by 44
    // pixels, with strokes 2 units wide running from 5.94 to 16.06.
    QPixmap pixmap(QSize(size, size) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    // A new pixmap has undefined content, so it is cleared before drawing.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, size / 11.0, Qt::SolidLine, Qt::RoundCap));
    const qreal a = size * 0.27, b = size * 0.73;
    p.drawLine(QPointF(a, a), QPointF(b, b));
    p.drawLine(QPointF(b, a), QPointF(a, b));
    return pixmap;
}

// Puts wrapped values on the page's start side whatever script they are in. AlignAbsolute stops Qt
// from mirroring the chosen side again. It reaches only labels that exist at the time of the call,
// so it belongs after the rows are built.
void alignValues(QWidget *root)
{
    const Qt::Alignment side = Qt::AlignAbsolute | (root->layoutDirection() == Qt::RightToLeft
                                                        ? Qt::AlignRight
                                                        : Qt::AlignLeft);
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (label->objectName().endsWith(QLatin1String("Value")) && label->wordWrap())
            label->setAlignment(side | Qt::AlignTop);
    }
}

QColor accent()
{
    // Navy on light pages; on dark ones a light tint of it stays readable.
    return AppThemeApplier::current().isDark() ? QColor(0xFF93A8E0) : kNavy;
}

QWidget *sheetHeader(const QString &title, BottomSheet *sheet, bool compact)
{
    const Tones t = tones();
    auto *box = new QWidget(sheet);
    box->setObjectName(QStringLiteral("sheetHeader"));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(title, box);
    label->setObjectName(QStringLiteral("sheetTitle"));
    label->setWordWrap(true);
    label->setMinimumWidth(40);
    label->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-weight: 700;"
                                        " font-size: %2px;")
                             .arg(t.text.name())
                             .arg(sized(compact, 17, 15)));
    row->addWidget(label, 1);
    auto *close = new QPushButton(box);
    close->setObjectName(QStringLiteral("sheetClose"));
    // The button shows only a drawn cross, so screen readers need this text.
    close->setAccessibleName(QStringLiteral("بستن"));
    close->setFlat(true);
    close->setCursor(Qt::PointingHandCursor);
    const int icon = sized(compact, 22, 20);
    close->setIcon(QIcon(crossPixmap(icon, t.muted, box->devicePixelRatioF())));
    close->setIconSize(QSize(icon, icon));
    close->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; padding: 6px; }"));
    // Closing this way ends the sheet with the rejected result, as for any dismissed QDialog.
    QObject::connect(close, &QPushButton::clicked, sheet, &QDialog::reject);
    // Keeps the cross beside the first line when a long title wraps.
    row->addWidget(close, 0, Qt::AlignTop);
    return box;
}

QWidget *makeFirstLoadView(QWidget *parent)
{
    auto *loading = new QWidget(parent);
    loading->setObjectName(QStringLiteral("listLoading"));
    auto *loadingColumn = new QVBoxLayout(loading);
    auto *ring = new BusyRing(36, loading);
    ring->setColor(kNavy);
    // Equal stretches above and below hold the ring at mid-height.
    loadingColumn->addStretch();
    loadingColumn->addWidget(ring, 0, Qt::AlignHCenter);
    loadingColumn->addStretch();
    return loading;
}

// Builds a row without a parent, so the caller has to place it in a layout or parent that takes
// ownership; the ring and button belong to the row. Neither is hidden here, so the caller decides
// which one shows.
LoadMoreFooter makeLoadMoreFooter(int bottomMargin, bool centredButton)
{
    LoadMoreFooter footer;
    footer.row = new QWidget;
    footer.row->setObjectName(QStringLiteral("listFooter"));
    auto *footerColumn = new QVBoxLayout(footer.row);
    footerColumn->setContentsMargins(0, 4, 0, bottomMargin);
    auto *ring = new BusyRing(24, footer.row);
    ring->setColor(kNavy);
    footer.ring = ring;
    footerColumn->addWidget(ring, 0, Qt::AlignHCenter);
    footer.more = new QPushButton(QStringLiteral("بارگذاری بیشتر"), footer.row);
    footer.more->setObjectName(QStringLiteral("loadMoreButton"));
    footer.more->setCursor(Qt::PointingHandCursor);
    // An empty alignment lets the button fill the row's width; otherwise it keeps its natural
    // width in the centre.
    footerColumn->addWidget(footer.more, 0, centredButton ? Qt::AlignHCenter : Qt::Alignment());
    return footer;
}

} // namespace admin::managementui
