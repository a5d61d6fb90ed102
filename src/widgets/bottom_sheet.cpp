#include "widgets/bottom_sheet.h"

#include "widgets/app_theme_applier.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

BottomSheet::BottomSheet(QWidget *context, int maxWidth)
    : QDialog(context ? context->window() : nullptr,
              Qt::Dialog | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
      m_window(context ? context->window() : nullptr), m_maxWidth(maxWidth)
{
    setObjectName(QStringLiteral("bottomSheet"));
    setAttribute(Qt::WA_TranslucentBackground);
    if (context)
        setLayoutDirection(context->layoutDirection());
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    if (m_window)
        m_window->installEventFilter(this);
}

void BottomSheet::addDragHandle()
{
    auto *handle = new QWidget(this);
    handle->setObjectName(QStringLiteral("bottomSheetHandle"));
    handle->setFixedSize(32, 4);
    handle->setAttribute(Qt::WA_StyledBackground, true);
    const QColor colour = AppThemeApplier::current().scheme.onSurface;
    handle->setStyleSheet(QStringLiteral("background: rgba(%1, %2, %3, 102); border-radius: 2px;")
                              .arg(colour.red())
                              .arg(colour.green())
                              .arg(colour.blue()));
    m_column->insertSpacing(0, 10);
    m_column->insertWidget(1, handle, 0, Qt::AlignHCenter);
    m_column->insertSpacing(2, 10);
}

void BottomSheet::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = AppThemeApplier::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal r = theme.bottomSheet.topRadius;
    const QRectF box = rect();
    QPainterPath path;
    path.moveTo(box.left(), box.bottom() + 1);
    path.lineTo(box.left(), box.top() + r);
    path.quadTo(box.left(), box.top(), box.left() + r, box.top());
    path.lineTo(box.right() + 1 - r, box.top());
    path.quadTo(box.right() + 1, box.top(), box.right() + 1, box.top() + r);
    path.lineTo(box.right() + 1, box.bottom() + 1);
    path.closeSubpath();
    painter.fillPath(path, theme.scheme.surface);
}

void BottomSheet::place()
{
    if (!m_window)
        return;
    const int width = qMin(m_maxWidth, m_window->width());
    layout()->activate();
    const int wanted =
        layout()->hasHeightForWidth() ? layout()->heightForWidth(width) : sizeHint().height();
    const int height =
        qMin(qMax(wanted, minimumSizeHint().height()), int(m_window->height() * 0.9));
    const QPoint bottomLeft = m_window->mapToGlobal(QPoint(0, m_window->height()));
    setGeometry(bottomLeft.x() + (m_window->width() - width) / 2, bottomLeft.y() - height, width,
                height);
}

void BottomSheet::showEvent(QShowEvent *event)
{
    place();
    QDialog::showEvent(event);
}

bool BottomSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && (event->type() == QEvent::Resize || event->type() == QEvent::Move) &&
        isVisible())
        place();
    return QDialog::eventFilter(watched, event);
}
