/*
 * Paints a frameless dialog in layers: the captured backdrop, the shadow, then the filled and
 * outlined surface. The backdrop has to match what lies behind the margin, so takeBackdrop runs
 * when the dialog is shown, when it moves or resizes while visible, and when the parent's window
 * reports a change of look. Each capture asks for a repaint, and paintEvent draws the stored
 * pixmap. Presses outside surfaceRect are handled here; the others go on to QDialog.
 */
#include "widgets/rounded_surface_dialog.h"

#include "widgets/app_theme_applier.h"
#include "widgets/surface_shadow.h"
#include "widgets/window_backdrop.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

const char *const RoundedSurfaceDialog::kTransparentBackground =
    "RoundedSurfaceDialog { background: transparent; }\n";

RoundedSurfaceDialog::RoundedSurfaceDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // The application's style sheet fills dialogs edge to edge; this one paints its own surface.
    setStyleSheet(kTransparentBackground);
}

QRect RoundedSurfaceDialog::surfaceRect() const
{
    return rect().adjusted(kShadowMargin, kShadowMargin, -kShadowMargin, -kShadowMargin);
}

QSize RoundedSurfaceDialog::windowSizeFor(const QSize &surface)
{
    // The inverse of surfaceRect: a 360 by 200 surface gets a 408 by 248 window.
    return surface + QSize(2 * kShadowMargin, 2 * kShadowMargin);
}

void RoundedSurfaceDialog::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = AppThemeApplier::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF surface = QRectF(surfaceRect());
    const qreal radius = theme.dialog.radius;
    // Source mode replaces the pixels, alpha included, instead of blending with what was there;
    // the shadow and the surface need SourceOver again.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawPixmap(0, 0, m_backdrop);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The raised-dialog shadow: strongest straight below, as from a light above the window.
    SurfaceShadow::paint(painter, surface, radius,
                         theme.dialog.shadow,
                         QPointF(0, 6), kShadowMargin - 6);
    QPainterPath path;
    path.addRoundedRect(surface.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(path, theme.scheme.surface);
    painter.setPen(QPen(theme.dialog.border, 1));
    painter.drawPath(path);
}

void RoundedSurfaceDialog::mousePressEvent(QMouseEvent *event)
{
    if (!surfaceRect().contains(event->position().toPoint())) {
        event->accept();
        // An unset property reads as an invalid QVariant, which differs from false, so a dialog is
        // dismissible unless told otherwise.
        if (property("barrierDismissible") != QVariant(false))
            reject();
        return;
    }
    QDialog::mousePressEvent(event);
}

void RoundedSurfaceDialog::showEvent(QShowEvent *event)
{
    // A new look of the window shows behind the margin too.
    if (QWidget *window = parentWidget() ? parentWidget()->window() : nullptr)
        window->installEventFilter(this);
    // Moves and resizes of a hidden dialog skip the capture, so showing has to make it.
    takeBackdrop();
    QDialog::showEvent(event);
}

void RoundedSurfaceDialog::moveEvent(QMoveEvent *event)
{
    QDialog::moveEvent(event);
    if (isVisible())
        takeBackdrop();
}

void RoundedSurfaceDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (isVisible())
        takeBackdrop();
}

bool RoundedSurfaceDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The window has not handled the event yet at this point. The zero timer captures once control
    // is back in the event loop, and does nothing if this dialog is destroyed first.
    if (parentWidget() && watched == parentWidget()->window() && isVisible() &&
        WindowBackdrop::changesLook(event->type()))
        QTimer::singleShot(0, this, &RoundedSurfaceDialog::takeBackdrop);
    return QDialog::eventFilter(watched, event);
}

void RoundedSurfaceDialog::takeBackdrop()
{
    m_backdrop = WindowBackdrop::behind(this, parentWidget() ? parentWidget()->window() : nullptr);
    update();
}
