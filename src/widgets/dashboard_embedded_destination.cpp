/*
 * Runs a stack of pages inside a rounded card, with an empty base page at index 0 and the
 * destination's screen at index 1. Named pages go through buildScreen(), which asks the builder
 * for a widget and wraps it; push() takes a ready page. Pages leave through closePage(), which
 * also answers anyone awaiting them, and pop() reports through onBack once the base page is
 * reached. startStack() replaces the whole stack when the destination changes, and m_generation
 * keeps a late report from an old stack from being delivered.
 */
#include "widgets/dashboard_embedded_destination.h"

#include "utils/app_colors.h"
#include "utils/app_elevation.h"
#include "utils/theme_style.h"
#include "widgets/app_theme_applier.h"
#include "widgets/content_width.h"
#include "widgets/page_back.h"
#include "widgets/rounded_card_edge.h"
#include "widgets/windows_text_selection_scope.h"

#include <QEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const char *kRouteProperty = "routeName";
constexpr int kMaxWidth = 720;
// Shared by the style sheet, the border overlay and the page mask; the three must agree or the
// pages show past the card's corners.
constexpr int kRadius = 16;

} // namespace

DashboardEmbeddedDestination::DashboardEmbeddedDestination(const QString &destinationId,
                                                           Builder builder,
                                                           std::function<void()> onBack,
                                                           QWidget *parent)
    : QWidget(parent), m_destinationId(destinationId), m_builder(std::move(builder)),
      m_onBack(std::move(onBack))
{
    setObjectName(QStringLiteral("dashboardEmbeddedDestination"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 12, 0, 12);
    m_card = new QFrame;
    m_card->setObjectName(QStringLiteral("dashboardDestinationCard"));
    auto *cardLayout = new QVBoxLayout(m_card);
    // The style sheet's border already keeps the pages one pixel inside the card's edge.
    cardLayout->setContentsMargins(0, 0, 0, 0);
    m_card->setGraphicsEffect(new QGraphicsDropShadowEffect(m_card));
    outer->addWidget(new CenteredContent(m_card, kMaxWidth), 1);
    // Needs the card and its layout, and runs before restyle() so that the base page exists when
    // colours are set. The builder is thus called during construction.
    startStack();
    restyle();
}

DashboardEmbeddedDestination::~DashboardEmbeddedDestination()
{
    // Coroutines still waiting for a page get an invalid result here instead of waiting forever.
    answerAll();
}

void DashboardEmbeddedDestination::restyle()
{
    const AppTheme &theme = AppThemeApplier::current();
    // Set first, so the palette changes caused by the style sheet find the brightness up to date
    // and do not start another restyle().
    m_styledFor = theme.brightness;
    m_card->setStyleSheet(QStringLiteral("QFrame#dashboardDestinationCard { background: %1;"
                                         " border: 1px solid %2; border-radius: %3px; }")
                              .arg(cssColor(theme.scheme.surface),
                                   cssColor(AppColors::borderThemed(theme.brightness)))
                              .arg(kRadius));
    // Takes the first shadow of the list, which therefore must not be empty.
    const BoxShadow main = AppElevation::card(theme.brightness).first();
    if (auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(m_card->graphicsEffect())) {
        shadow->setColor(main.colour);
        shadow->setOffset(main.offset);
        shadow->setBlurRadius(main.blurRadius);
    }
    if (m_base) {
        QPalette palette = m_base->palette();
        palette.setColor(QPalette::Window, theme.scaffoldBackground);
        m_base->setPalette(palette);
    }
    update();
}

void DashboardEmbeddedDestination::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The style sheet set here causes palette changes of its own: restyle only for a new theme.
    if (event->type() == QEvent::PaletteChange &&
        AppThemeApplier::current().brightness != m_styledFor)
        restyle();
}

void DashboardEmbeddedDestination::startStack()
{
    // A report that pop() has queued for the old stack compares this number and is dropped.
    ++m_generation;
    answerAll();
    // Hidden at once so it takes no room in the card, but deleted later, because the caller may be
    // running inside one of its pages.
    if (m_stack) {
        m_stack->hide();
        m_stack->deleteLater();
    }
    m_stack = new QStackedWidget(m_card);
    m_stack->setObjectName(QStringLiteral("dashboard-destination-") + m_destinationId);
    m_stack->installEventFilter(this);
    m_card->layout()->addWidget(m_stack);

    auto *base = new QWidget;
    base->setObjectName(kBaseRouteName);
    base->setProperty(kRouteProperty, kBaseRouteName);
    base->setAutoFillBackground(true);
    QPalette palette = base->palette();
    palette.setColor(QPalette::Window, AppThemeApplier::current().scaffoldBackground);
    base->setPalette(palette);
    m_base = base;
    m_stack->addWidget(base);

    m_stack->addWidget(buildScreen(m_destinationId, QVariant()));
    // The first widget added became current, so the screen has to be selected explicitly.
    m_stack->setCurrentIndex(1);
    if (!m_edge)
        m_edge = new CardBorderOverlay(m_card, kRadius);
    // A newly created stack lies above older children of the card; the border has to be lifted
    // over it again.
    m_edge->raise();
    clipCard();
}

QWidget *DashboardEmbeddedDestination::buildScreen(const QString &routeName,
                                                   const QVariant &arguments)
{
    // The builder runs before the page joins the stack, so a new screen cannot yet find this area
    // through its parents. Without a builder the page is an empty widget.
    QWidget *screen = m_builder ? m_builder(routeName, arguments) : new QWidget;
    auto *scope = new WindowsTextSelectionScope(screen);
    // The name goes on the scope, not on the screen inside it, because the scope is what the stack
    // holds and what currentRouteName() reads.
    scope->setProperty(kRouteProperty, routeName);
    closeOnBackRequest(screen, scope);
    return scope;
}

void DashboardEmbeddedDestination::closeOnBackRequest(QWidget *page, QWidget *held)
{
    // A page only says it wants to go back and is closed here, as the window's navigator closes
    // its own pages; only the top page may close itself.
    QPointer<QWidget> entry(held);
    // page is the widget that asks and held is the stack's entry for it: the scope around a built
    // screen, or the page itself after push(). Comparing with the current stack also ignores
    // requests from pages of a replaced one.
    PageBack::onBackRequested(page, held, [this, entry] {
        if (entry && m_stack && m_stack->currentWidget() == entry)
            pop();
    });
}

void DashboardEmbeddedDestination::keyPressEvent(QKeyEvent *event)
{
    // An Escape the page let through leaves it, as its back button does.
    if (PageBack::isBackKey(event) && m_stack->currentIndex() > 0) {
        pop();
        event->accept();
        return;
    }
    // With just the base page left, the key travels on to the parent widget.
    QWidget::keyPressEvent(event);
}

void DashboardEmbeddedDestination::setDestination(const QString &destinationId, Builder builder,
                                                  std::function<void()> onBack)
{
    // Both callbacks are replaced even when the identifier is unchanged: the pages shown stay,
    // while later pushes and the next report use the new ones.
    m_builder = std::move(builder);
    m_onBack = std::move(onBack);
    if (destinationId == m_destinationId)
        return;
    m_destinationId = destinationId;
    startStack();
}

DashboardEmbeddedDestination *DashboardEmbeddedDestination::of(const QWidget *widget)
{
    // The search starts at the parent, so an area passed in finds the area around it, not itself.
    for (QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto *area = qobject_cast<DashboardEmbeddedDestination *>(w))
            return area;
    }
    return nullptr;
}

QWidget *DashboardEmbeddedDestination::pushNamed(const QString &routeName,
                                                 const QVariantMap &arguments)
{
    // An empty map reaches the builder as an invalid QVariant, the same as the first screen gets
    // from startStack().
    QWidget *page = buildScreen(routeName, arguments.isEmpty() ? QVariant() : QVariant(arguments));
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
    PageBack::focusShownPage(page);
    return page;
}

QCoro::Task<QVariant> DashboardEmbeddedDestination::pushNamedForResult(QString routeName,
                                                                       QVariantMap arguments)
{
    AsyncCompletion<QVariant> done;
    // The page is pushed first and listed with its completion; answer() or answerAll() later sets
    // the value that ends the wait.
    m_awaited.append({pushNamed(routeName, arguments), done});
    co_return co_await done;
}

QWidget *DashboardEmbeddedDestination::pushReplacementNamed(const QString &routeName,
                                                            const QVariantMap &arguments)
{
    // The new page goes on first, so the base page is never shown and onBack never asked.
    const int top = m_stack->count() - 1;
    // Appending leaves the old indexes valid. With base and A, top is 1; B goes to index 2, then
    // index 1 is closed and base and B remain. With the base page alone, top is 0 and nothing is
    // closed.
    QWidget *page = pushNamed(routeName, arguments);
    if (top > 0)
        closePage(m_stack->widget(top), QVariant());
    return page;
}

QWidget *DashboardEmbeddedDestination::pushNamedAndRemoveAll(const QString &routeName,
                                                             const QVariantMap &arguments)
{
    const int below = m_stack->count();
    QWidget *page = pushNamed(routeName, arguments);
    // Counts down so that a removal does not shift the pages still to be closed. For base, A and
    // B, the new page lands at 3, then 2 and 1 go; index 0 is kept.
    for (int index = below - 1; index > 0; --index)
        closePage(m_stack->widget(index), QVariant());
    return page;
}

QWidget *DashboardEmbeddedDestination::push(QWidget *page, const QString &routeName)
{
    page->setProperty(kRouteProperty, routeName);
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
    closeOnBackRequest(page, page);
    PageBack::focusShownPage(page);
    return page;
}

void DashboardEmbeddedDestination::closePage(QWidget *page, const QVariant &result)
{
    // removeWidget() does not delete, and the page may be in the middle of its own signal, so
    // deletion waits for the event loop. The answer comes last, when the page is already out of
    // the stack.
    m_stack->removeWidget(page);
    page->deleteLater();
    answer(page, result);
}

void DashboardEmbeddedDestination::answer(QWidget *page, const QVariant &result)
{
    // Walks backwards because takeAt() shifts the entries after the one removed. Each entry leaves
    // the list before its value is set.
    for (qsizetype index = m_awaited.size() - 1; index >= 0; --index) {
        // A page gone some other way answers nothing.
        if (!m_awaited[index].first)
            m_awaited.takeAt(index).second.setValue(QVariant());
        else if (m_awaited[index].first == page)
            m_awaited.takeAt(index).second.setValue(result);
    }
}

void DashboardEmbeddedDestination::answerAll()
{
    // The list is emptied before the first answer, so a wait started in response lands in the new
    // list and is not answered here.
    for (auto &awaited : std::exchange(m_awaited, {}))
        awaited.second.setValue(QVariant());
}

bool DashboardEmbeddedDestination::pop(const QVariant &result)
{
    const int top = m_stack->count() - 1;
    if (top <= 0)
        return false;
    closePage(m_stack->widget(top), result);
    m_stack->setCurrentIndex(top - 1);
    if (top > 1)
        PageBack::focusShownPage(m_stack->currentWidget());
    if (top == 1) {
        // The destination's own screen was left: tell the dashboard after this frame, if the
        // base page is still the one shown by then.
        const quint64 generation = m_generation;
        // Opening another page in the meantime makes the index non-zero, and a new stack changes
        // the generation; either one cancels the report. Passing this as context drops it if the
        // area is destroyed first.
        QTimer::singleShot(0, this, [this, generation] {
            if (generation == m_generation && m_stack->currentIndex() == 0 && m_onBack)
                m_onBack();
        });
    }
    return true;
}

int DashboardEmbeddedDestination::depth() const
{
    return m_stack->count() - 1;
}

QWidget *DashboardEmbeddedDestination::currentPage() const
{
    return m_stack->currentWidget();
}

QString DashboardEmbeddedDestination::currentRouteName() const
{
    const QWidget *page = currentPage();
    // The base page answers with kBaseRouteName; a page pushed without a name gives an empty
    // string.
    return page ? page->property(kRouteProperty).toString() : QString();
}

void DashboardEmbeddedDestination::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppThemeApplier::current().scaffoldBackground);
}

bool DashboardEmbeddedDestination::eventFilter(QObject *watched, QEvent *event)
{
    // Clipped as the stack takes its new size, before it paints: a clip left from the old size
    // would cut off the page's last rows until a later pass.
    if (watched == m_stack && event->type() == QEvent::Resize)
        clipCard();
    return QWidget::eventFilter(watched, event);
}

void DashboardEmbeddedDestination::clipCard()
{
    // The pages are clipped to the rounded card, the border drawn smooth over them.
    if (!m_stack || m_stack->size().isEmpty())
        return;
    m_stack->setMask(RoundedCardEdge::pageMask(m_stack->size(), kRadius));
}
