/*
 * Paints a copy of what the parent's window shows behind the spinner, so the BusyIndicator seems
 * to stand on the window itself. The copy is taken on showing and again when the dialog moves or
 * resizes or the window's look changes; paintEvent only draws the stored pixmap.
 */
#include "widgets/spinner_dialog.h"

#include "widgets/busy_indicator.h"
#include "widgets/window_backdrop.h"

#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

SpinnerDialog::SpinnerDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // The application's style sheet fills dialogs edge to edge; this one shows the window.
    setStyleSheet(QStringLiteral("SpinnerDialog { background: transparent; }"));
    setProperty("barrierDismissible", false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new BusyIndicator(40, this), 0, Qt::AlignCenter);
}

void SpinnerDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Source replaces the pixels, alpha included, instead of blending over what the translucent
    // surface already holds.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawPixmap(0, 0, m_backdrop);
}

void SpinnerDialog::showEvent(QShowEvent *event)
{
    // Showing the dialog again is harmless: Qt keeps one entry for a filter installed twice.
    if (QWidget *window = parentWidget() ? parentWidget()->window() : nullptr)
        window->installEventFilter(this);
    takeBackdrop();
    QDialog::showEvent(event);
}

void SpinnerDialog::moveEvent(QMoveEvent *event)
{
    QDialog::moveEvent(event);
    if (isVisible())
        takeBackdrop();
}

void SpinnerDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (isVisible())
        takeBackdrop();
}

bool SpinnerDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The retake waits for the event loop, because a filter runs before the window has handled the
    // event.
    if (parentWidget() && watched == parentWidget()->window() && isVisible() &&
        WindowBackdrop::changesLook(event->type()))
        QTimer::singleShot(0, this, &SpinnerDialog::takeBackdrop);
    return QDialog::eventFilter(watched, event);
}

void SpinnerDialog::takeBackdrop()
{
    m_backdrop = WindowBackdrop::behind(this, parentWidget() ? parentWidget()->window() : nullptr);
    update();
}
