#include "widgets/modal_barrier.h"

#include <QDialog>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

ModalBarrier::ModalBarrier(QWidget *window, QDialog *dialog) : QWidget(window), m_dialog(dialog)
{
    setObjectName(QStringLiteral("modalBarrier"));
    setGeometry(window->rect());
    window->installEventFilter(this);
    connect(dialog, &QDialog::finished, this, &QObject::deleteLater);
    connect(dialog, &QObject::destroyed, this, &QObject::deleteLater);
    show();
    raise();
}

void ModalBarrier::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 0x8A));
}

void ModalBarrier::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    // A dialog that must be answered by its own buttons sets barrierDismissible to false.
    if (m_dialog && m_dialog->property("barrierDismissible") != QVariant(false))
        m_dialog->reject();
}

bool ModalBarrier::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // The window blocked under the barrier must never come up over its question: work that
    // ends meanwhile (a sync, a reload) may activate the window, which would leave the barrier
    // holding it with the question out of sight. The question comes back on top at once.
    if (watched == parentWidget() && event->type() == QEvent::WindowActivate && m_dialog &&
        m_dialog->isVisible()) {
        QTimer::singleShot(0, this, [dialog = m_dialog] {
            if (dialog && dialog->isVisible()) {
                dialog->raise();
                dialog->activateWindow();
            }
        });
    }
    return QWidget::eventFilter(watched, event);
}
