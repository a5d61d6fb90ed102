/*
 * Runs the life of a console list page. The constructor builds the bar, the stack and the redraw
 * helper; the derived page then adds its parts and calls finishSetup(), which styles them and
 * queues initializeData() for the next turn. When firstLoad() has ended, the content comes up and
 * rebuild() draws it. Later redraws come from requestRebuild(), a theme change or a switch of
 * compact size. showBody() and showStatus() pick what a body and its footer row show.
 */
#include "admin/widgets/console_list_page.h"

#include "admin/widgets/card_list.h"
#include "admin/widgets/management_ui.h"
#include "admin/widgets/security_ui.h"
#include "utils/owned_task.h"

#include <QEvent>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace admin {

using namespace securityui;

ConsoleListPage::ConsoleListPage(const QString &objectName, const QString &title,
                                 const QString &loadingText, QWidget *parent)
    : Page(parent)
{
    setObjectName(objectName);
    setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new PageBar(title, this);
    connect(m_bar, &PageBar::backRequested, this, &ConsoleListPage::backRequested);
    connect(m_bar, &PageBar::refreshRequested, this,
            [this] { OwnedTask::start(this, refreshData(), "refreshData"); });
    column->addWidget(m_bar);
    m_stack = new QStackedLayout;
    column->addLayout(m_stack, 1);
    // A stacked layout shows the first widget it gets, so the loading view goes in before the
    // content; without it the content is up at once.
    if (!loadingText.isEmpty())
        m_stack->addWidget(makeLoadingView(loadingText, this));
    m_content = new QWidget(this);
    m_contentColumn = new QVBoxLayout(m_content);
    m_contentColumn->setContentsMargins(0, 0, 0, 0);
    m_contentColumn->setSpacing(0);
    m_stack->addWidget(m_content);
    m_later = new RebuildLater(this, [this] { rebuild(); });
}

// Call it once, after the derived page has built its parts: restyle() is that page's code and
// works on them, and it is still pure virtual while this class's constructor runs.
void ConsoleListPage::finishSetup()
{
    m_ready = true;
    themeChanged(m_styledDark);
    restyle();
    QTimer::singleShot(0, this,
                       [this] { OwnedTask::start(this, initializeData(), "initializeData"); });
}

QCoro::Task<void> ConsoleListPage::initializeData()
{
    QPointer<ConsoleListPage> self(this);
    QCoro::Task<void> loading = firstLoad();
    co_await std::move(loading);
    if (!self)
        co_return;
    // Set before the two hooks, so isLoaded() already answers true inside contentShown() and
    // rebuild().
    m_loaded = true;
    m_stack->setCurrentWidget(m_content);
    contentShown();
    rebuild();
}

void ConsoleListPage::addUnderBar(QWidget *widget)
{
    // Index 0 is the bar, so 1 is right below it; a later call puts its widget above the earlier
    // one.
    static_cast<QVBoxLayout *>(layout())->insertWidget(1, widget);
}

void ConsoleListPage::requestRebuild()
{
    m_later->request();
}

QStackedLayout *ConsoleListPage::addBody(QWidget *list, QWidget *empty, const QString &outageName,
                                         QWidget *host, QVBoxLayout *column,
                                         std::function<void()> retry)
{
    if (!retry)
        retry = [this] { OwnedTask::start(this, refreshData(), "refreshData"); };
    auto *body = column ? new QStackedLayout : new QStackedLayout(host);
    if (column)
        column->addLayout(body, 1);
    // showBody() picks by position: these three must stay 0, 1 and 2, and the first-load ring has
    // to follow them directly as 3.
    body->addWidget(list);
    body->addWidget(empty);
    body->addWidget(makeOutageView(outageName, std::move(retry), host));
    return body;
}

void ConsoleListPage::addFirstLoadState(QStackedLayout *body, QWidget *host)
{
    body->addWidget(managementui::makeFirstLoadView(host));
}

QVBoxLayout *ConsoleListPage::addStatusRow(cardlist::CardListView *list, const QString &endText)
{
    const ListStatusRow status = makeListStatusRow(endText);
    m_footer = status.row;
    m_footerRing = status.ring;
    m_footerText = status.endText;
    list->setFooter(m_footer);
    connect(list, &cardlist::CardListView::restedAtEnd, this, [this] { loadMore(); });
    return status.column;
}

void ConsoleListPage::addLoadMoreRow(cardlist::CardListView *list, int bottomMargin,
                                     bool centredButton, bool moreAtEnd)
{
    const managementui::LoadMoreFooter footer = managementui::makeLoadMoreFooter(bottomMargin, centredButton);
    m_footer = footer.row;
    m_footerRing = footer.ring;
    m_footerMore = footer.more;
    connect(m_footerMore, &QPushButton::clicked, this, [this] { loadMore(); });
    list->setFooter(m_footer);
    if (moreAtEnd)
        connect(list, &cardlist::CardListView::restedAtEnd, this, [this] { loadMore(); });
}

void ConsoleListPage::showBody(QStackedLayout *body, bool loading, bool unanswered, bool empty)
{
    // An empty body that is loading shows 3, the ring, if it has four views, and 0, the list, if
    // it has three. Once loading ends, a missing answer wins over an empty list.
    constexpr int firstLoad = 3;
    if (loading)
        body->setCurrentIndex(empty && body->count() > firstLoad ? firstLoad : 0);
    else // No answer is not an empty list: the error view, not "nothing found".
        body->setCurrentIndex(unanswered ? 2 : empty ? 1 : 0);
}

void ConsoleListPage::showStatus(bool loading, bool hasMore, bool keepRow)
{
    // Only addLoadMoreRow() sets this button, so it tells the two kinds of footer row apart.
    if (m_footerMore) {
        m_footerRing->setVisible(loading);
        m_footerMore->setVisible(!loading && hasMore);
        return;
    }
    showListStatus(m_footerRing, m_footerText, loading, hasMore);
    if (!keepRow)
        m_footer->setVisible(loading || !hasMore);
}

void ConsoleListPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool compact = isCompact(this);
    // Resizing within one size class costs nothing more; only crossing the limit restyles and
    // redraws.
    if (compact != m_compact) {
        m_compact = compact;
        restyle();
        rebuild();
    }
}

void ConsoleListPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Parts that are not built yet cannot be restyled.
    if (event->type() == QEvent::PaletteChange && m_ready && themeChanged(m_styledDark)) {
        restyle();
        rebuild();
    }
}

} // namespace admin
