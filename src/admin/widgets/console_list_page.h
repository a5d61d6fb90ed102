// One console list page: the white title bar (back, title, refresh), a loading view until the
// first load ended (or a ring in the body, for pages whose bands stay usable while it runs),
// then the page's content: its own bands over a body that shows the list, its empty view or
// the error view of a load that got no answer, with the status row or a "load more" row under
// a paged list. Redraws once a turn whatever its holder reports, restyles for a new theme and
// for the compact sizes. The page brings its bands, list, loads and look.
#pragma once

#include "widgets/page.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>

class QLabel;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

namespace admin {

namespace cardlist {
class CardListView;
} // namespace cardlist
namespace securityui {
class PageBar;
class RebuildLater;
} // namespace securityui

class ConsoleListPage : public Page
{
    Q_OBJECT
public:
    // The first load ended and the content shows.
    bool isLoaded() const { return m_loaded; }

    // Loads again what the page shows; the bar's refresh and the error view's retry ask for it.
    virtual QCoro::Task<void> refreshData() = 0;

protected:
    // Without a loadingText the content shows at once and its body shows the first load
    // (addFirstLoadState).
    ConsoleListPage(const QString &objectName, const QString &title, const QString &loadingText,
                    QWidget *parent);

    // Asks for a redraw on every change the holder reports (a holder with a changed() signal).
    template <class Holder> void watch(Holder *holder)
    {
        if (holder)
            connect(holder, &Holder::changed, this, [this] { requestRebuild(); });
    }
    // The page's parts are in place: styles them and starts the first load on the next turn.
    void finishSetup();

    // The body under the content's bands: list (0), empty view (1), error view (2). The error
    // view is named outageName and retries with retry, or refreshData() without one. Without a
    // column the body is host's own layout.
    QStackedLayout *addBody(QWidget *list, QWidget *empty, const QString &outageName,
                            QWidget *host, QVBoxLayout *column, std::function<void()> retry = {});
    // The body's fourth state: the ring of a first load ("listLoading"), shown while the list
    // loads and holds nothing yet.
    static void addFirstLoadState(QStackedLayout *body, QWidget *host);
    // The list of a paged load: the status row under it ("listStatusRow"; endText once no page
    // is left) and loadMore() when the list rests at its end. The row's column, for more room.
    QVBoxLayout *addStatusRow(cardlist::CardListView *list, const QString &endText);
    // The list of a paged load asked page by page: a row under it with a ring while a page
    // loads and "load more" while pages are left (bottomMargin under it; the button centred or
    // as wide as the row); loadMore() on the button, and when the list rests at its end if
    // moreAtEnd.
    void addLoadMoreRow(cardlist::CardListView *list, int bottomMargin, bool centredButton,
                        bool moreAtEnd);
    // What the body shows: the list while loading (its first-load ring while the list is still
    // empty, where it has one), the error view for no answer, the empty view for an empty one.
    static void showBody(QStackedLayout *body, bool loading, bool unanswered, bool empty);
    // The status row: a ring while a page loads, the end text once none is left; the row
    // itself hides between them unless kept. A "load more" row: the ring while a page loads,
    // the button while pages are left.
    void showStatus(bool loading, bool hasMore, bool keepRow = false);
    void requestRebuild();

    // The first load; the content shows once it ended.
    virtual QCoro::Task<void> firstLoad() = 0;
    virtual void rebuild() = 0;
    virtual void restyle() = 0;
    virtual void loadMore() {}
    // The content has just come up after the first load.
    virtual void contentShown() {}

    securityui::PageBar *bar() const { return m_bar; }
    // Puts a widget between the bar and the content (a tab bar).
    void addUnderBar(QWidget *widget);
    QStackedLayout *stack() const { return m_stack; }
    QWidget *content() const { return m_content; }
    QVBoxLayout *contentColumn() const { return m_contentColumn; }
    bool compact() const { return m_compact; }

    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

    // The first load, then the content: also a retry for a page whose refresh is its first load.
    QCoro::Task<void> initializeData();

private:

    bool m_loaded = false;
    bool m_ready = false;
    bool m_compact = false;
    int m_styledDark = -1;
    securityui::PageBar *m_bar = nullptr;
    securityui::RebuildLater *m_later = nullptr;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_contentColumn = nullptr;
    QWidget *m_footer = nullptr;
    QWidget *m_footerRing = nullptr;
    QLabel *m_footerText = nullptr;
    QPushButton *m_footerMore = nullptr;
};

} // namespace admin
