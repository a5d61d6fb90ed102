// Shows another screen inside the dashboard instead of on top of it: the screen runs in a
// small page stack of its own, framed as a card, and when the user leaves that screen with its
// own back action the dashboard is told (onBack) to return to its home content.
//
// The stack's bottom page is an empty base page; above it the destination's screen, built
// inside a text-selection scope. Screens inside find the area with of() and open pages in it
// (push, pushNamed) or leave with pop().
#pragma once

#include "utils/app_theme.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>

class QStackedWidget;
class QFrame;

class DashboardEmbeddedDestination : public QWidget
{
    Q_OBJECT
public:
    // Builds the destination's screen for a route name and its arguments.
    using Builder = std::function<QWidget *(const QString &routeName, const QVariant &arguments)>;

    static inline const QString kBaseRouteName = QStringLiteral("_dashboard-base");

    DashboardEmbeddedDestination(const QString &destinationId, Builder builder,
                                 std::function<void()> onBack, QWidget *parent = nullptr);

    // A new identifier starts a new stack; the same identifier keeps the existing one.
    void setDestination(const QString &destinationId, Builder builder,
                        std::function<void()> onBack);
    QString destinationId() const { return m_destinationId; }

    // The area around a widget, or nullptr outside any.
    static DashboardEmbeddedDestination *of(const QWidget *widget);

    // A page by name: another copy of the destination's screen under that name.
    void pushNamed(const QString &routeName, const QVariant &arguments = QVariant());
    // A page the destination's screen opens on top of itself.
    void push(QWidget *page, const QString &routeName = QString());
    // Closes the top page; closing the destination's own screen tells the dashboard, after the
    // current frame, through onBack. Answers false when only the base page is left.
    bool pop();

    QStackedWidget *stack() const { return m_stack; }
    // Pages above the base page.
    int depth() const;
    QWidget *currentPage() const;
    QString currentRouteName() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void startStack();
    QWidget *buildScreen(const QString &routeName, const QVariant &arguments);
    void clipCard();
    // Card colours, border and shadow of the theme in effect.
    void restyle();

    QString m_destinationId;
    Builder m_builder;
    std::function<void()> m_onBack;
    QFrame *m_card = nullptr;
    QStackedWidget *m_stack = nullptr;
    QPointer<QWidget> m_base;
    quint64 m_generation = 0;
    Brightness m_styledFor = Brightness::light;
};
