// Shows another screen inside the dashboard instead of on top of it: the screen runs in a
// small page stack of its own, framed as a card, and when the user leaves that screen with its
// own back action the dashboard is told (onBack) to return to its home content.
//
// The stack's bottom page is an empty base page; above it the destination's screen, built
// inside a text-selection scope. Screens inside find the area as their nearest PageStack and
// open pages in it (push, pushNamed); they leave by emitting backRequested(), as in the
// window's navigator: a page that emits it while on top, or lets an Escape through, is closed
// as pop() would.
#pragma once

#include "utils/app_theme.h"
#include "utils/async_completion.h"
#include "widgets/page_stack.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>

class QStackedWidget;
class QFrame;

class DashboardEmbeddedDestination : public QWidget, public PageStack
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

    ~DashboardEmbeddedDestination() override;

    // A page by name: another copy of the destination's screen under that name.
    QWidget *pushNamed(const QString &routeName, const QVariantMap &arguments = {}) override;
    QCoro::Task<QVariant> pushNamedForResult(QString routeName, QVariantMap arguments = {}) override;
    // The top page (never the base page) gives way to the named one.
    QWidget *pushReplacementNamed(const QString &routeName,
                                  const QVariantMap &arguments = {}) override;
    // Every page above the base page gives way to the named one.
    QWidget *pushNamedAndRemoveAll(const QString &routeName,
                                   const QVariantMap &arguments = {}) override;
    // A page the destination's screen opens on top of itself.
    QWidget *push(QWidget *page) override { return push(page, QString()); }
    QWidget *push(QWidget *page, const QString &routeName);
    // Closes the top page, handing result to whoever awaits it; closing the destination's own
    // screen tells the dashboard, after the current frame, through onBack. Answers false when
    // only the base page is left.
    bool pop(const QVariant &result = {}) override;
    bool canPop() const override { return depth() > 0; }
    // The window's back action (see AppNavigator::back): false when it went back here.
    Q_INVOKABLE bool handleBackAction() { return !pop(); }

    QStackedWidget *stack() const { return m_stack; }
    // Pages above the base page.
    int depth() const;
    QWidget *currentPage() const override;
    QString currentRouteName() const;

protected:
    bool holdsWindow() const override { return false; }
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void startStack();
    QWidget *buildScreen(const QString &routeName, const QVariant &arguments);
    void closeOnBackRequest(QWidget *page, QWidget *held);
    void closePage(QWidget *page, const QVariant &result);
    // Whoever awaits a page that closes hears result; every page when the stack goes (invalid).
    void answer(QWidget *page, const QVariant &result);
    void answerAll();
    void clipCard();
    // Card colours, border and shadow of the theme in effect.
    void restyle();

    QString m_destinationId;
    Builder m_builder;
    std::function<void()> m_onBack;
    QFrame *m_card = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_edge = nullptr;
    QPointer<QWidget> m_base;
    quint64 m_generation = 0;
    Brightness m_styledFor = Brightness::light;
    QList<std::pair<QPointer<QWidget>, AsyncCompletion<QVariant>>> m_awaited;
};
