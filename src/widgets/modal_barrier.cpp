#include "widgets/modal_barrier.h"

#include "widgets/bottom_sheet.h"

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
    dialog->installEventFilter(this);
    connect(dialog, &QDialog::finished, this, &QObject::deleteLater);
    connect(dialog, &QObject::destroyed, this, &QObject::deleteLater);
    show();
    raise();
    fitDialog();
}

void ModalBarrier::fitDialog()
{
    QWidget *window = parentWidget();
    if (!m_dialog || !window || qobject_cast<BottomSheet *>(m_dialog))
        return;
    if (!m_wanted.isValid()) {
        // The size it would show at: the one its code gave it, or its own hint.
        if (!m_dialog->testAttribute(Qt::WA_Resized))
            m_dialog->adjustSize();
        m_wanted = m_dialog->size();
    }
    const int margin = m_dialog->testAttribute(Qt::WA_TranslucentBackground) ? 0 : kDialogMargin;
    const QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
    const QSize room = area.adjusted(margin, margin, -margin, -margin).size();
    // A least size the dialog took from the window it opened on gives way when that window
    // shrinks, and comes back when it grows again; otherwise it would hang out over both edges.
    if (!m_least.isValid()) {
        m_least = m_dialog->minimumSize();
        m_openedOn = window->size();
    }
    const bool shrunk = window->width() < m_openedOn.width() || window->height() < m_openedOn.height();
    const QSize least = shrunk ? m_least.boundedTo(room) : m_least;
    if (m_dialog->minimumSize() != least) {
        // Raising the least size resizes the dialog at once: that is fitting, not its own wish.
        m_placed = m_dialog->size().expandedTo(least);
        m_dialog->setMinimumSize(least);
    }
    QRect placed(QPoint(0, 0), m_wanted.boundedTo(room).expandedTo(least));
    placed.moveCenter(area.center());
    m_placed = placed.size();
    m_dialog->setGeometry(placed);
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
    // A window moved, shrunk or grown keeps its dialog over it; the dialog's own new size (a
    // section it opened) is its new wish, fitted the same way.
    if (watched == parentWidget() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        fitDialog();
    if (watched == m_dialog && event->type() == QEvent::Resize && m_dialog->size() != m_placed &&
        m_dialog->size() != m_wanted) {
        m_wanted = m_dialog->size();
        QTimer::singleShot(0, this, &ModalBarrier::fitDialog);
    }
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
