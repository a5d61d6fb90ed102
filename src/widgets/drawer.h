// The dashboard's drawer parts: its entries, the pull-out overlay with its scrim, the
// persistent drawer's gradient column, and the skeleton the first frame paints in the shell's
// place.
#pragma once

#include "providers/dashboard_figures.h"
#include "utils/app_theme.h"
#include "widgets/app_theme_applier.h"
#include "widgets/dashboard_icons.h"
#include "widgets/start_alignment.h"
#include "widgets/themed_text.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <functional>

// The persistent drawer's width on wide windows.
inline constexpr int kPersistentDrawerWidth = 248;

// One drawer entry: icon, label and an optional trailing mark; highlighted when selected.
class DrawerEntry : public QAbstractButton
{
public:
    DrawerEntry(DashboardIcon icon, const QString &text, bool selected, bool onGradient,
                QWidget *parent)
        : QAbstractButton(parent), m_selected(selected), m_onGradient(onGradient)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(text);
        setMinimumHeight(46);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        const AppTheme &theme = AppThemeApplier::current();
        const QColor fg = onGradient ? QColor(Qt::white) : theme.scheme.onSurface;
        m_row = new QHBoxLayout(this);
        m_row->setContentsMargins(14, 8, 14, 8);
        m_row->setSpacing(14);
        auto *iconLabel = new QLabel(this);
        iconLabel->setPixmap(dashboardIconPixmap(icon, 22, selected && !onGradient
                                                              ? theme.scheme.primary
                                                              : fg));
        iconLabel->setFixedSize(22, 22);
        iconLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_row->addWidget(iconLabel);
        auto *label = new QLabel(text, this);
        label->setObjectName(QStringLiteral("drawerEntryLabel"));
        label->setFont(themedFont(14, selected ? 800 : 500));
        setLabelColour(label, selected && !onGradient ? theme.scheme.primary : fg);
        label->setForegroundRole(QPalette::WindowText);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        StartAlignment::apply(label);
        m_row->addWidget(label, 1);
    }
    void setTrailing(QWidget *widget, int stretch = 0)
    {
        widget->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_row->addWidget(widget, stretch);
        m_trailing = widget;
    }
    QWidget *trailing() const { return m_trailing; }
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override { return m_row->sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor primary = AppThemeApplier::current().scheme.primary;
        const QColor tint = m_onGradient ? QColor(255, 255, 255) : primary;
        const QRectF box = QRectF(rect()).adjusted(6, 2, -6, -2);
        painter.setPen(Qt::NoPen);
        if (m_selected) {
            painter.setBrush(withOpacity(tint, m_onGradient ? 0.2 : 0.1));
            painter.drawRoundedRect(box, 12, 12);
        }
        if (isDown() || underMouse()) {
            painter.setBrush(withOpacity(tint, isDown() ? 0.14 : 0.06));
            painter.drawRoundedRect(box, 12, 12);
        }
    }
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    QHBoxLayout *m_row = nullptr;
    QWidget *m_trailing = nullptr;
    bool m_selected;
    bool m_onGradient;
};

// The persistent drawer's blue column with its soft shadow.
class GradientColumn : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, QColor(0x1A, 0x5A, 0xC4));
        gradient.setColorAt(1, QColor(0x00, 0x2F, 0x7A));
        painter.fillRect(rect(), gradient);
    }
};

// What the first frame shows: the app bar's band and, on wide windows, the persistent drawer's
// column where the shell will put them, painted without widgets, fonts or style sheets. The
// shell, whose text, icons and styles cost several times a bare window's first frame, is built
// right after this has been painted (onPainted).
class DashboardSkeleton : public QWidget
{
public:
    DashboardSkeleton(std::function<void()> onPainted, QWidget *parent)
        : QWidget(parent), m_onPainted(std::move(onPainted))
    {
        setObjectName(QStringLiteral("dashboardSkeleton"));
        // It paints every pixel of its area: the window under it is not filled first, which on
        // a first frame is a whole window's worth of memory touched for nothing.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const AppTheme &theme = AppThemeApplier::current();
        painter.fillRect(rect(), theme.scheme.background);
        const QWidget *top = window();
        const bool wide = DashboardFigures::windowClass(top ? top->width() : width()) ==
                          DashboardWindowClass::wide;
        constexpr int kBar = 56;
        painter.fillRect(QRect(0, 0, width(), kBar), QColor(0x00, 0x4A, 0xAD));
        if (wide) {
            const bool rtl = layoutDirection() == Qt::RightToLeft;
            const QRect column(rtl ? width() - kPersistentDrawerWidth : 0, kBar,
                               kPersistentDrawerWidth, height() - kBar);
            QLinearGradient gradient(column.topLeft(), column.bottomLeft());
            gradient.setColorAt(0, QColor(0x1A, 0x5A, 0xC4));
            gradient.setColorAt(1, QColor(0x00, 0x2F, 0x7A));
            painter.fillRect(column, gradient);
        }
        if (m_onPainted) {
            auto done = std::move(m_onPainted);
            m_onPainted = nullptr;
            QTimer::singleShot(0, parentWidget(), done);
        }
    }

private:
    std::function<void()> m_onPainted;
};

// The pull-out drawer: a scrim over the screen and the drawer panel at the leading side.
class DrawerOverlay : public QWidget
{
public:
    DrawerOverlay(QWidget *panel, std::function<void()> onDismiss, QWidget *parent)
        : QWidget(parent), m_panel(panel), m_onDismiss(std::move(onDismiss))
    {
        setObjectName(QStringLiteral("dashboardPullOutDrawer"));
        panel->setParent(this);
        panel->setAutoFillBackground(true);
        QPalette palette = panel->palette();
        palette.setColor(QPalette::Window, AppThemeApplier::current().scheme.surface);
        panel->setPalette(palette);
        setGeometry(parent->rect());
        parent->installEventFilter(this);
        place();
    }
    QWidget *panel() const { return m_panel; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, 110));
    }
    void mousePressEvent(QMouseEvent *) override { dismiss(); }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape)
            dismiss();
        else
            QWidget::keyPressEvent(event);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
            place();
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    void place()
    {
        const int w = std::min(304, int(width() * 0.85));
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        m_panel->setGeometry(rtl ? width() - w : 0, 0, w, height());
    }
    void dismiss()
    {
        if (m_onDismiss)
            m_onDismiss();
    }
    QWidget *m_panel;
    std::function<void()> m_onDismiss;
};
