/*
 * Paints the part of one window that lies under another into a pixmap the size of the overlay, and
 * tells which events make such a picture stale.
 */
#include "widgets/window_backdrop.h"

#include <QPainter>
#include <QWidget>

namespace WindowBackdrop {

QPixmap behind(const QWidget *overlay, QWidget *window)
{
    // Sized in device pixels, so the picture stays sharp on scaled screens.
    const qreal ratio = overlay->devicePixelRatioF();
    QPixmap backdrop(overlay->size() * ratio);
    backdrop.setDevicePixelRatio(ratio);
    backdrop.fill(Qt::transparent);
    if (!window || !window->isVisible() || overlay->size().isEmpty())
        return backdrop;
    // Both are windows: their places on the screen relate them.
    const QRect underOverlay(window->mapFromGlobal(overlay->geometry().topLeft()), overlay->size());
    const QRect part = underOverlay & window->rect();
    if (part.isEmpty())
        return backdrop;
    QPainter painter(&backdrop);
    // The offset puts the part where it lies under the overlay: an overlay starting 10 pixels
    // above the window gets it at y 10.
    window->render(&painter, part.topLeft() - underOverlay.topLeft(), QRegion(part),
                   QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return backdrop;
}

bool changesLook(QEvent::Type type)
{
    switch (type) {
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::LocaleChange:
    case QEvent::LayoutDirectionChange:
    case QEvent::Resize:
        return true;
    default:
        return false;
    }
}

} // namespace WindowBackdrop
