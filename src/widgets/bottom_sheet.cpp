/*
 * Keeps a frameless dialog on the lower edge of its window and lets the pointer drag it down.
 * place() works out the resting rectangle, and dragging and the spring both move the sheet from
 * there through setDragOffset(). Because the sheet is translucent, a picture of what lies behind
 * it is taken again after each move and painted under the shadow and the surface. A release either
 * rejects the dialog or sends the offset back to zero.
 */
#include "widgets/bottom_sheet.h"

#include "widgets/app_theme_applier.h"
#include "widgets/motion.h"
#include "widgets/surface_shadow.h"
#include "widgets/window_backdrop.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

// Without a context there is no window to anchor to: place() returns at once, m_rest stays invalid
// and a drag changes only the stored offset.
BottomSheet::BottomSheet(QWidget *context, int maxWidth)
    : QDialog(context ? context->window() : nullptr,
              Qt::Dialog | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
      m_window(context ? context->window() : nullptr), m_maxWidth(maxWidth),
      m_spring(new MotionValue(kSpringBackMs, QEasingCurve::OutCubic, this))
{
    setObjectName(QStringLiteral("bottomSheet"));
    setAttribute(Qt::WA_TranslucentBackground);
    // The application's style sheet fills dialogs edge to edge; the sheet paints its own
    // surface below a transparent shadow band.
    setStyleSheet(QStringLiteral("BottomSheet { background: transparent; }"));
    // A dialog is a window of its own and does not inherit the direction set on another widget, so
    // it is copied here.
    if (context)
        setLayoutDirection(context->layoutDirection());
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, kShadowMargin, 0, 0);
    m_column->setSpacing(0);
    if (m_window)
        m_window->installEventFilter(this);
    // The spring uses the same path as the pointer, so its steps are clamped and refresh the
    // backdrop too.
    connect(m_spring, &MotionValue::valueChanged, this,
            [this](qreal value) { setDragOffset(qRound(value)); });
}

void BottomSheet::addDragHandle()
{
    auto *handle = new QWidget(this);
    handle->setObjectName(QStringLiteral("bottomSheetHandle"));
    handle->setFixedSize(32, 4);
    handle->setAttribute(Qt::WA_StyledBackground, true);
    // Presses on the handle reach the sheet, which drags.
    handle->setAttribute(Qt::WA_TransparentForMouseEvents);
    const QColor colour = AppThemeApplier::current().scheme.onSurface;
    // An alpha of 102 out of 255 is 40 percent of the theme's text colour, read once when the
    // handle is made.
    handle->setStyleSheet(QStringLiteral("background: rgba(%1, %2, %3, 102); border-radius: 2px;")
                              .arg(colour.red())
                              .arg(colour.green())
                              .arg(colour.blue()));
    handle->setCursor(Qt::OpenHandCursor);
    // Inserting at 0, 1 and 2 puts the handle above rows that were added earlier; with its spacing
    // it takes 10 + 4 + 10 = 24 pixels.
    m_column->insertSpacing(0, 10);
    m_column->insertWidget(1, handle, 0, Qt::AlignHCenter);
    m_column->insertSpacing(2, 10);
}

QRect BottomSheet::surfaceRect() const
{
    return rect().adjusted(0, kShadowMargin, 0, 0);
}

int BottomSheet::dragOffset() const
{
    return m_offset;
}

bool BottomSheet::isSpringingBack() const
{
    return m_spring->isRunning();
}

void BottomSheet::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = AppThemeApplier::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal r = theme.bottomSheet.topRadius;
    const QRectF box = QRectF(surfaceRect());
    // Source mode replaces the pixels, transparency included, instead of blending the backdrop
    // with what the surface held.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawPixmap(0, 0, m_backdrop);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Cast upwards over the dimmed window; the part below the sheet's edge is never seen.
    SurfaceShadow::paint(painter, box.adjusted(0, 0, 0, r), r, theme.bottomSheet.shadow,
                         QPointF(0, -2), kShadowMargin - 3);
    QPainterPath path;
    path.moveTo(box.left(), box.bottom() + 1);
    path.lineTo(box.left(), box.top() + r);
    path.quadTo(box.left(), box.top(), box.left() + r, box.top());
    path.lineTo(box.right() + 1 - r, box.top());
    path.quadTo(box.right() + 1, box.top(), box.right() + 1, box.top() + r);
    path.lineTo(box.right() + 1, box.bottom() + 1);
    path.closeSubpath();
    // The shadow's rings run under the sheet too: the sheet paints over them opaque.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillPath(path, theme.scheme.surface);
}

// Anchors the sheet to the window, centred. In a window of 1000 by 800 with a limit of 720, the
// sheet is 720 wide, starts 140 pixels in and is at most 720 + 16 = 736 high.
void BottomSheet::place()
{
    if (!m_window)
        return;
    const int width = qMin(m_maxWidth, m_window->width());
    // Brings the layout up to date, so the heights asked for below count rows added since the last
    // pass.
    layout()->activate();
    const int wanted =
        layout()->hasHeightForWidth() ? layout()->heightForWidth(width) : sizeHint().height();
    // The cap is applied last, so it wins over the minimum height when the window is very low.
    const int height = qMin(qMax(wanted, minimumSizeHint().height()),
                            int(m_window->height() * 0.9) + kShadowMargin);
    const QPoint bottomLeft = m_window->mapToGlobal(QPoint(0, m_window->height()));
    m_rest = QRect(bottomLeft.x() + (m_window->width() - width) / 2, bottomLeft.y() - height, width,
                   height);
    // The current offset is kept, so a window resized during a drag does not snap the sheet back
    // to rest.
    setGeometry(m_rest.translated(0, m_offset));
    takeBackdrop();
}

void BottomSheet::takeBackdrop()
{
    m_backdrop = WindowBackdrop::behind(this, m_window);
    update();
}

// Negative offsets become zero, so the sheet cannot be pulled above its resting place. Before the
// first place() only the number is stored, and place() applies it later.
void BottomSheet::setDragOffset(int offset)
{
    m_offset = qMax(0, offset);
    if (m_rest.isValid()) {
        move(m_rest.topLeft() + QPoint(0, m_offset));
        takeBackdrop();
    }
}

void BottomSheet::showEvent(QShowEvent *event)
{
    place();
    QDialog::showEvent(event);
}

// A hidden sheet ignores changes of its window, since showEvent() places it afresh.
bool BottomSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && (event->type() == QEvent::Resize || event->type() == QEvent::Move) &&
        isVisible())
        place();
    // A new look of the window (theme, language) shows behind the band too, once it is drawn.
    if (watched == m_window && WindowBackdrop::changesLook(event->type()) && isVisible())
        QTimer::singleShot(0, this, &BottomSheet::takeBackdrop);
    return QDialog::eventFilter(watched, event);
}

void BottomSheet::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QDialog::mousePressEvent(event);
        return;
    }
    event->accept();
    // The shadow band lies over the dimmed window: a press there is a tap outside.
    if (event->position().y() < kShadowMargin) {
        // An unset property is an invalid QVariant, which differs from false, so a tap here closes
        // the sheet unless the property was set to false explicitly.
        if (property("barrierDismissible") != QVariant(false))
            reject();
        return;
    }
    m_spring->jumpTo(m_offset);
    m_dragging = true;
    // This is the pointer position that would mean offset zero. A press at 500 with the sheet 30
    // down stores 470, and a move to 520 then gives 50. Global coordinates are needed because the
    // sheet moves under the pointer.
    m_pressY = qRound(event->globalPosition().y()) - m_offset;
}

void BottomSheet::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging) {
        QDialog::mouseMoveEvent(event);
        return;
    }
    event->accept();
    setDragOffset(qRound(event->globalPosition().y()) - m_pressY);
}

void BottomSheet::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging) {
        QDialog::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    m_dragging = false;
    const int sheetHeight = surfaceRect().height();
    // A surface 400 high closes from an offset of 160. The test for more than zero keeps a surface
    // without height from closing on a plain click.
    if (m_offset > 0 && m_offset >= sheetHeight * kCloseFraction) {
        // Dragged away: a dismissal, which chooses nothing.
        reject();
        return;
    }
    // The drag moved the sheet without telling the spring, so the spring must be set to the
    // present offset before it runs to zero.
    m_spring->jumpTo(m_offset);
    m_spring->animateTo(0);
}
