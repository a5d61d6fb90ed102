/*
 * Draws a notification page from a NotificationListState and leaves the rows, the read mark and
 * the bell to the derived class. Presses start coroutines on the state, and the state's changed
 * signal runs rebuildContent(), which throws the old column away and makes a new one. One level
 * above, build() replaces the whole frame at the start and when theme, language or direction
 * changes. The frame pointers are null until start() has run, so the state must not report a
 * change before that. Code that still needs the page after a co_await checks a QPointer first.
 */
#include "screens/notification_page.h"

#include "l10n/app_localizations.h"
#include "providers/notification_screen_rules.h"
#include "screens/notification_details_sheet.h"
#include "screens/notification_screen_frame.h"
#include "utils/app_colors.h"
#include "utils/app_theme.h"
#include "utils/owned_task.h"
#include "widgets/active_locale.h"
#include "widgets/app_button.h"
#include "widgets/app_lock_branding.h"
#include "widgets/app_theme_applier.h"
#include "widgets/content_width.h"
#include "widgets/dialog_presenter.h"
#include "widgets/notification_glyphs.h"
#include "widgets/notification_widgets.h"
#include "widgets/pinned_notification_card.h"
#include "widgets/start_alignment.h"
#include "widgets/themed_text.h"
#include "widgets/wrapping_button.h"

#include <QEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// Builds no frame yet: build() calls virtual methods, refreshBell() among them pure, and while
// this constructor runs the derived class's versions cannot be reached.
NotificationPage::NotificationPage(Look look, NotificationListState::Sources sources,
                                   QWidget *parent)
    : Page(parent), m_look(std::move(look))
{
    m_state = new NotificationListState(std::move(sources), this);
    connect(m_state, &NotificationListState::changed, this, &NotificationPage::rebuildContent);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
}

void NotificationPage::start()
{
    // The frame has to stand before the load begins, because a change of state leads to
    // rebuildContent(), which uses m_filter and m_scroll without a check.
    build();
    OwnedTask::start(this, m_state->loadInitial(), "loadInitial");
}

QCoro::Task<void> NotificationPage::loadMoreNotifications()
{
    return m_state->loadMore();
}

QCoro::Task<void> NotificationPage::refreshNotifications()
{
    QPointer<NotificationPage> self(this);
    if (m_scroll)
        m_scroll->setRefreshing(true);
    QCoro::Task<void> refreshing = m_state->refresh();
    co_await std::move(refreshing);
    // If the page was deleted during the wait, the QPointer is null and no member may be touched.
    if (!self)
        co_return;
    QCoro::Task<void> counting = refreshCount();
    co_await std::move(counting);
    // Reads m_scroll afresh, since build() may have put another scroll area there during the
    // waits. The ring stops after refreshCount(), so it covers both requests.
    if (self && m_scroll)
        m_scroll->setRefreshing(false);
}

void NotificationPage::toggleUnreadFilter()
{
    OwnedTask::start(this, m_state->toggleUnreadOnly(), "toggleUnreadOnly");
}

// Takes the notification by value: the coroutine goes on after its caller has returned, and the
// list it came from may be replaced while the sheet is open.
QCoro::Task<void> NotificationPage::showNotificationDetails(UserNotification notification)
{
    QPointer<NotificationPage> self(this);
    const AppLocalizations l10n = catalogueOf(this);
    const NotificationTexts texts(l10n);
    // The list's current state, which may be newer than the tapped copy.
    bool read = notification.isRead;
    // The flag can go from unread to read but not back. A copy tapped as unread whose entry with
    // the same id is now read gives true, so the sheet opens with its button muted.
    for (const UserNotification &n : m_state->notifications())
        read = read || (n.id == notification.id && n.isRead);
    NotificationDetailsSheet::Content content;
    content.header = texts.notificationDetails();
    content.badge = NotificationRules::typeLabel(notification.type, l10n);
    content.accent = NotificationRules::typeStyle(notification.type).accent;
    content.title = notification.title;
    content.message = notification.message;
    content.receiptStyle = m_look.transactionsAsReceipts &&
                           notification.type == QLatin1String("transaction");
    // The sent date is listed in every sheet, so m_look.date must be set: calling an empty
    // std::function throws. The rows below appear just for the dates the notification has.
    content.rows << qMakePair(texts.sent(), m_look.date(notification.createdAt));
    if (notification.deliveredAt)
        content.rows << qMakePair(texts.delivered(), m_look.date(*notification.deliveredAt));
    if (notification.readAt)
        content.rows << qMakePair(texts.readAt(), m_look.date(*notification.readAt));
    if (notification.expiresAt)
        content.rows << qMakePair(texts.expires(), m_look.date(*notification.expiresAt));
    content.button = read ? texts.read() : texts.markAsRead();
    content.buttonMuted = read;
    auto *sheet = new NotificationDetailsSheet(this, content);
    sheetOpened(sheet, notification.id);
    QCoro::Task<bool> shown = presentSheet(sheet);
    const bool pressed = co_await std::move(shown);
    // Closing the sheet without its button ends here, and no mark is sent.
    if (!self || !pressed)
        co_return;
    auto marking = markAsRead(notification);
    co_await std::move(marking);
}

QCoro::Task<bool> NotificationPage::presentSheet(NotificationDetailsSheet *sheet)
{
    // Rejecting the sheet when the page is destroyed closes it, so it does not stay open for a
    // page that is gone.
    connect(this, &QObject::destroyed, sheet, &QDialog::reject);
    bool pressed = false;
    // The callback copies the answer out of the sheet, and nothing reads the sheet after the wait.
    // The reference to pressed holds because the variable lives in this coroutine's frame, which
    // is suspended meanwhile.
    QCoro::Task<int> shown =
        presentAndDispose(sheet, [&pressed, sheet] { pressed = sheet->buttonPressed(); });
    co_await std::move(shown);
    co_return pressed;
}

void NotificationPage::build()
{
    // Kept for changeEvent(), which compares it with the current theme to tell a switch between
    // light and dark from other palette changes.
    m_builtDark = AppThemeApplier::current().isDark();
    const auto refresh = [this] {
        OwnedTask::start(this, refreshNotifications(), "refreshNotifications");
    };
    const NotificationScreenFrame::Parts parts = NotificationScreenFrame::build(
        this, m_column, m_body, m_look.appBarName, m_look.prefix,
        {[this] { Q_EMIT backRequested(); }, [this] { toggleUnreadFilter(); }, refresh});
    // All four pointers are stored before the calls below, because frameBuilt() may reach them
    // through the accessors and rebuildContent() fills m_scroll at once.
    m_body = parts.body;
    m_bell = parts.bell;
    m_filter = parts.filter;
    m_scroll = parts.scroll;
    frameBuilt();
    rebuildContent();
    refreshBell();
}

void NotificationPage::rebuildContent()
{
    const AppLocalizations l10n = catalogueOf(this);
    const NotificationTexts texts(l10n);
    NotificationScreenFrame::showFilter(m_filter, m_state->unreadOnly(), texts);
    m_filter->setChecked(m_state->unreadOnly());

    // Read before the old content is taken out, since the area may lose its position when the
    // content is exchanged.
    const int scrollValue = m_scroll->verticalScrollBar() ? m_scroll->verticalScrollBar()->value() : 0;
    // takeWidget() hands ownership over, so the old content must be deleted here. It is deleted
    // later and not at once, because the rebuild may have been set off by a button inside it whose
    // handler is still running.
    if (QWidget *old = m_scroll->takeWidget())
        old->deleteLater();
    auto *page = new QWidget;
    page->setObjectName(named("-page"));
    // Cards read the language and direction while they are built, before the page is placed.
    page->setLocale(locale());
    page->setLayoutDirection(layoutDirection());
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 12, 16, m_look.bottomMargin);
    column->setSpacing(8);

    // During a first-level load the ring stands alone: pinned cards, list and "Load more" are left
    // out until the state says it is done.
    if (m_state->isLoading()) {
        addLoading(column, page);
    } else {
        addPinned(column, page, texts);
        // A null list means no rows, but the empty view also needs the pinned list to be empty.
        // With two pinned notices and no rows the page shows the two cards and no empty text.
        if (QListView *list = makeList(page, l10n)) {
            setUpList(list);
            column->addWidget(list);
        } else if (m_state->pinned().isEmpty()) {
            column->addWidget(emptyView(page, texts));
        }
        addLoadMore(column, page, texts);
        column->addStretch(1);
    }
    m_scroll->setWidget(new CenteredContent(page, 760));
    // The new content gets its height in a later layout pass, and a scroll bar clamps a value to
    // its present range. Restoring 900 at once could therefore end at a smaller value, so it waits
    // for the event loop. If the new content is shorter, the value is clamped to its end.
    if (m_scroll->verticalScrollBar())
        QTimer::singleShot(0, m_scroll, [scroll = QPointer<PullRefreshArea>(m_scroll), scrollValue] {
            if (scroll)
                scroll->verticalScrollBar()->setValue(scrollValue);
        });
    contentRebuilt();
}

void NotificationPage::addLoading(QVBoxLayout *column, QWidget *page)
{
    auto *ring = new AppBusyRing(32, AppThemeApplier::current().scheme.primary, page);
    ring->setObjectName(named("-loading"));
    column->addStretch(1);
    column->addWidget(ring, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

void NotificationPage::addPinned(QVBoxLayout *column, QWidget *page, const NotificationTexts &texts)
{
    if (m_state->pinned().isEmpty())
        return;
    auto *heading = new QLabel(texts.importantNotifications(), page);
    heading->setObjectName(named("-pinned-title"));
    heading->setFont(themedFont(16, 700));
    heading->setWordWrap(true);
    setLabelColour(heading, AppThemeApplier::current().scheme.onSurface);
    StartAlignment::apply(heading);
    addPinnedHeading(column, heading, page);
    for (const UserNotification &n : std::as_const(m_state->pinned())) {
        QPointer<NotificationPage> self(this);
        // Each card keeps its own copy of the notification, so a tap does not depend on the
        // state's list still holding it. The QPointer covers a tap that arrives after the page has
        // gone.
        column->addWidget(new PinnedNotificationCard(n, [self, n] {
            if (self)
                OwnedTask::start(self, self->showNotificationDetails(n), "showNotificationDetails");
        }, page));
    }
}

// An override has to put the heading into the column itself; it is already a child of the page and
// would otherwise lie unplaced in its corner.
void NotificationPage::addPinnedHeading(QVBoxLayout *column, QLabel *heading, QWidget *)
{
    column->addWidget(heading);
}

void NotificationPage::setUpList(QListView *list)
{
    list->setObjectName(named("-list"));
    list->setFrameShape(QFrame::NoFrame);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab leaves the list for the next control instead of stepping through the rows.
    list->setTabKeyNavigation(false);
    list->setMouseTracking(true);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    QPointer<NotificationPage> self(this);
    auto open = [self](const QModelIndex &index) {
        if (self && index.isValid())
            self->openRow(index.row());
    };
    connect(list, &QListView::clicked, this, open);
    // Qt emits activated for Enter, but also for a double click, or for a single one on some
    // platforms, so one mouse action could otherwise open the row twice. The window attribute is
    // set once the user has moved the focus by keyboard.
    connect(list, &QListView::activated, this, [open, list](const QModelIndex &index) {
        // A click already opened it; this is for the keyboard.
        if (list->window()->testAttribute(Qt::WA_KeyboardFocusChange))
            open(index);
    });
}

QWidget *NotificationPage::emptyView(QWidget *page, const NotificationTexts &texts)
{
    const AppTheme &theme = AppThemeApplier::current();
    const bool unreadOnly = m_state->unreadOnly();
    auto *empty = new QWidget(page);
    empty->setObjectName(named("-empty"));
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch(1);
    auto *bell = new QLabel(empty);
    bell->setPixmap(NotificationScreenFrame::glyphPixmap([](QPainter &p, const QRectF &r) {
        paintBellGlyph(p, r, QColor(0xBD, 0xBD, 0xBD), false);
    }, 80));
    emptyColumn->addWidget(bell, 0, Qt::AlignHCenter);
    // An empty list under the unread filter needs other words than a list with no notifications at
    // all.
    auto *heading = new QLabel(unreadOnly ? texts.noUnreadTitle() : texts.noneTitle(), empty);
    heading->setObjectName(named("-empty-title"));
    heading->setFont(themedFont(17, 700));
    heading->setWordWrap(true);
    heading->setAlignment(Qt::AlignCenter);
    setLabelColour(heading, theme.scheme.onSurface);
    emptyColumn->addWidget(heading);
    auto *line = new QLabel(unreadOnly ? texts.noUnreadLine() : texts.noneLine(), empty);
    line->setObjectName(named("-empty-line"));
    line->setFont(themedFont(13, 400));
    line->setWordWrap(true);
    line->setAlignment(Qt::AlignCenter);
    setLabelColour(line, AppColors::textSecondaryThemed(theme.brightness));
    emptyColumn->addWidget(line);
    emptyColumn->addStretch(1);
    // Fills the viewport less the allowance, so the centred text sits in the middle of what is
    // visible. A viewport of 700 with an allowance of 60 gives 640; one of 200 gives 140, which is
    // raised to 240.
    empty->setMinimumHeight(qMax(240, m_scroll->viewport()->height() - m_look.emptyAllowance));
    return empty;
}

void NotificationPage::addLoadMore(QVBoxLayout *column, QWidget *page, const NotificationTexts &texts)
{
    // With an empty list there is nothing to continue, so the button is left out even if the state
    // reports more pages.
    if (!m_state->hasMorePages() || m_state->notifications().isEmpty())
        return;
    // The ring takes the button's place while a page is on its way, so the same press cannot be
    // repeated.
    if (m_state->isLoadingMore()) {
        auto *ring = new AppBusyRing(24, AppThemeApplier::current().scheme.primary, page);
        ring->setObjectName(named("-loading-more"));
        column->addWidget(ring, 0, Qt::AlignHCenter);
        return;
    }
    auto *more = new WrappingButton(texts.loadMore(), AppButtonVariant::secondary, page,
                                    m_look.loadMoreFullWidth);
    more->setObjectName(named("-load-more"));
    QPointer<NotificationPage> self(this);
    more->setOnPressed([self] {
        if (self)
            OwnedTask::start(self, self->loadMoreNotifications(), "loadMoreNotifications");
    });
    if (m_look.loadMoreFullWidth)
        column->addWidget(more);
    else
        column->addWidget(more, 0, Qt::AlignHCenter);
}

void NotificationPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A palette change counts just when it switches between light and dark. Language and direction
    // changes rebuild each time, because texts and sides are settled while the widgets are made.
    if ((event->type() == QEvent::PaletteChange &&
         AppThemeApplier::current().isDark() != m_builtDark) ||
        event->type() == QEvent::LocaleChange || event->type() == QEvent::LayoutDirectionChange)
        build();
}
