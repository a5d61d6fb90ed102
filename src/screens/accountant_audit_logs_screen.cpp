/*
 * Shows the activity log as a scrolling list of cards, with a card of counts, a filter by event
 * type and a dialog for one entry. The screen reads its data from AccountantAuditLogState, which
 * emits changed; stateChanged then either appends cards to the standing list or lets rebuild make
 * the whole body again. Scrolling near the end asks the state for more logs, and the new entries
 * arrive by the same signal. m_list and m_moreSpinner point into the current body and are null
 * while it has no list, and m_shown counts the entries that already have a card.
 */
#include "screens/accountant_audit_logs_screen.h"

#include "providers/audit_log_format.h"
#include "screens/account_screen_parts.h"
#include "utils/afghan_calendar.h"
#include "utils/app_theme.h"
#include "utils/owned_task.h"
#include "widgets/app_icons.h"
#include "widgets/app_theme_applier.h"
#include "widgets/busy_ring.h"
#include "widgets/dashboard_icons.h"
#include "widgets/dialog_presenter.h"
#include "widgets/flow_layout.h"
#include "widgets/plain_message_bar.h"
#include "widgets/themed_text.h"

#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace AccountScreenParts;

namespace {

// Icons come from two sets, and both shield symbols share one picture. history leaves the switch
// by break, so it and a value outside the enum end at the same fallback. With no default label, a
// compiler that warns about unhandled enum values can point out a symbol added later.
QPixmap eventSymbol(AuditLogFormat::EventSymbol symbol, int size, const QColor &c)
{
    using S = AuditLogFormat::EventSymbol;
    switch (symbol) {
    case S::person:
        return dashboardIconPixmap(DashboardIcon::person, size, c);
    case S::lock:
        return appIconPixmap(AppIcon::lock, size, c);
    case S::shieldFilled:
    case S::shieldOutlined:
        return appIconPixmap(AppIcon::shield, size, c);
    case S::signIn:
        return appIconPixmap(AppIcon::arrowForward, size, c);
    case S::signOut:
        return dashboardIconPixmap(DashboardIcon::logout, size, c);
    case S::warning:
        return appIconPixmap(AppIcon::warning, size, c);
    case S::key:
        return appIconPixmap(AppIcon::key, size, c);
    case S::history:
        break;
    }
    return appIconPixmap(AppIcon::history, size, c);
}

// The 50-pixel circle of an entry: the type's colour fading towards black, the symbol in white.
class EventBadge : public QWidget
{
public:
    EventBadge(const AuditLogFormat::EventStyle &style, QWidget *parent)
        : QWidget(parent), m_style(style)
    {
        setFixedSize(50, 50);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Runs from the top left corner to the bottom right one, so the darker end lies at the
        // lower right.
        QLinearGradient gradient(0, 0, width(), height());
        gradient.setColorAt(0, m_style.colour);
        gradient.setColorAt(1, lerpColor(m_style.colour, Qt::black, 0.2));
        p.setPen(Qt::NoPen);
        p.setBrush(gradient);
        p.drawEllipse(rect());
        // A 24-pixel symbol in a 50-pixel circle leaves 26 pixels, so an offset of 13 centres it.
        p.drawPixmap(13, 13, eventSymbol(m_style.symbol, 24, Qt::white));
    }

private:
    AuditLogFormat::EventStyle m_style;
};

// A card that opens its entry on a click.
class EntryCard : public QFrame
{
public:
    std::function<void()> onTap;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Only a left-button release inside the card counts, so pressing and then dragging off the
        // card cancels the click. onTap is tested because calling an empty std::function throws.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            onTap)
            onTap();
    }
};

} // namespace

AccountantAuditLogsScreen::AccountantAuditLogsScreen(QWidget *parent)
    : Page(parent), m_state(new AccountantAuditLogState(this))
{
    setObjectName(QStringLiteral("accountantAuditLogsScreen"));
    setAutoFillBackground(true);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    connect(m_state, &AccountantAuditLogState::changed, this,
            &AccountantAuditLogsScreen::stateChanged);
    connect(m_state, &AccountantAuditLogState::notice, this,
            &AccountantAuditLogsScreen::showNotice);
    // m_column has to exist by now, since rebuild places the body in it. Both signals are
    // connected before the load starts, so a change or notice reaches the screen even if
    // loadInitialData reports it at once.
    rebuild();
    OwnedTask::start(this, m_state->loadInitialData(), "loadInitialData");
}

QString AccountantAuditLogsScreen::t(const QString &en, const QString &fa, const QString &ps) const
{
    return pick(this, en, fa, ps);
}

QCoro::Task<void> AccountantAuditLogsScreen::refresh()
{
    // Runs the whole first load again and passes on the state's own task, so whoever awaits
    // refresh waits for that load.
    return m_state->loadInitialData();
}

// Chooses the text for a load or filter that failed. The refused kinds prefer the message sent
// with the notice and fall back to a fixed text when it is empty; the broken kinds show the fixed
// text whatever the message holds.
void AccountantAuditLogsScreen::showNotice(AccountantAuditLogState::Notice kind,
                                           const QString &message)
{
    using N = AccountantAuditLogState::Notice;
    QString text;
    switch (kind) {
    case N::loadRefused:
        text = !message.isEmpty() ? message
                                  : t(QStringLiteral("Could not load activity logs."),
                                      QStringLiteral("خطا در بارگذاری لاگ‌ها"),
                                      QStringLiteral("د فعالیت لاګونه پورته نه شول."));
        break;
    case N::loadBroken:
        text = t(QStringLiteral("Could not load activity logs."),
                 QStringLiteral("خطا در بارگذاری لاگ‌های حسابرسی"),
                 QStringLiteral("د فعالیت لاګونه پورته نه شول."));
        break;
    case N::filterRefused:
    case N::filterBroken:
        // Both filter kinds share this branch, so the kind is tested as well: filterBroken shows
        // the fixed text even when a message came with it.
        text = kind == N::filterRefused && !message.isEmpty()
                   ? message
                   : t(QStringLiteral("Could not filter activity logs."),
                       QStringLiteral("خطا در فیلتر کردن لاگ‌ها"),
                       QStringLiteral("د فعالیت لاګونه فلټر نه شول."));
        break;
    }
    PlainMessageBar::show(this, text, PlainMessageBar::kBlue);
}

void AccountantAuditLogsScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Texts, icon colours and the direction of the arrows are settled when the body is built, so a
    // change to any of these three needs a new body.
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LayoutDirectionChange ||
        event->type() == QEvent::PaletteChange)
        rebuild();
}

// Appends only if the standing body was not built as a loading one, the state is not loading now,
// and there is a list with cards whose entries have not become fewer. With 20 cards and 40
// entries, 20 cards are added; with 20 and 20, only the spinner is updated; with 20 and 5, the
// body is rebuilt. Entries are compared by count alone, so appending relies on the first m_shown
// of them being the same as before.
void AccountantAuditLogsScreen::stateChanged()
{
    // Only a further page leaves the list in place, so the reader keeps the scroll position.
    if (!m_builtLoading && !m_state->isLoading() && m_list &&
        m_state->entries().size() >= m_shown && m_shown > 0) {
        appendEntries();
        return;
    }
    rebuild();
}

void AccountantAuditLogsScreen::rebuild()
{
    // These point into the body that freshBody is about to remove. Clearing them first, together
    // with the count, keeps the other methods from using widgets that are waiting to be deleted.
    m_scroll = nullptr;
    m_list = nullptr;
    m_moreSpinner = nullptr;
    m_shown = 0;
    // Notes which kind of body is being built, so that the change that ends the loading leads to a
    // rebuild and not to an append.
    m_builtLoading = m_state->isLoading();
    QVBoxLayout *bodyColumn = freshBody(this, m_column, m_body);
    const AppTheme &theme = AppThemeApplier::current();

    TitleBar bar = titleBar(m_body, QStringLiteral("auditLogs"),
                            t(QStringLiteral("Activity logs"), QStringLiteral("لاگ‌های فعالیت"),
                              QStringLiteral("د فعالیت لاګونه")));
    connect(bar.back, &QToolButton::clicked, this, &AccountantAuditLogsScreen::backRequested);
    QToolButton *refreshButton = addRefreshAction(
        bar, QStringLiteral("auditLogsRefresh"),
        t(QStringLiteral("Refresh"), QStringLiteral("بروزرسانی"), QStringLiteral("تازه کول")));
    connect(refreshButton, &QToolButton::clicked, this,
            [this] { OwnedTask::start(this, refresh(), "refresh"); });
    bodyColumn->addWidget(bar.frame);

    // A loading body is just the bar and the ring. The early return leaves m_scroll and m_list
    // null and m_shown at 0, so the next change rebuilds.
    if (m_state->isLoading()) {
        bodyColumn->addWidget(centredBusy(QStringLiteral("auditLogsLoading"), {}, m_body), 1);
        return;
    }

    const ScrollPage page = scrollPage(this, bodyColumn, QStringLiteral("auditLogsScroll"), 12, 10);
    m_scroll = page.scroll;
    QWidget *content = page.content;
    QVBoxLayout *col = page.column;
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &AccountantAuditLogsScreen::scrolled);

    // Stats may be missing, or present without a total; in both cases the card is left out.
    if (const auto &stats = m_state->stats(); stats && stats->hasTotalEvents)
        col->addWidget(statsCard(content, *stats));
    if (!m_state->eventTypes().isEmpty())
        col->addWidget(filterCard(content));
    // Returns with m_list still null, so the first entries that arrive later cause a rebuild,
    // which replaces this view with a list.
    if (m_state->entries().isEmpty()) {
        col->addWidget(emptyView(content), 1);
        return;
    }
    auto *list = new QWidget(content);
    list->setObjectName(QStringLiteral("auditLogsList"));
    m_list = new QVBoxLayout(list);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(8);
    col->addWidget(list);
    // Made once per body and placed after the list, so appended cards go in above it.
    // appendEntries shows or hides it.
    m_moreSpinner = new QWidget(content);
    m_moreSpinner->setObjectName(QStringLiteral("auditLogsMoreSpinner"));
    auto *spinnerRow = new QHBoxLayout(m_moreSpinner);
    auto *ring = new BusyRing(24, m_moreSpinner);
    ring->setColor(theme.scheme.primary);
    spinnerRow->addWidget(ring, 0, Qt::AlignHCenter);
    col->addWidget(m_moreSpinner);
    // Takes up the spare height, so a few cards stay together at the top and are not spread over
    // the page.
    col->addStretch(1);
    // m_shown is 0 here, so this makes a card for each entry the state holds, including those of
    // further pages loaded before the rebuild.
    appendEntries();
}

// How many events there are and of how many kinds.
QFrame *AccountantAuditLogsScreen::statsCard(QWidget *content,
                                             const AccountantAuditLogState::Stats &stats)
{
    const AppTheme &theme = AppThemeApplier::current();
    QFrame *frame = card(QStringLiteral("auditStatsCard"), content, 12);
    auto *row = new QHBoxLayout;
    // Builds one tinted box and adds it to the row with stretch 1, so the boxes share the width
    // evenly.
    auto badge = [&](const QString &name, AppIcon icon, const QString &text) {
        auto *box = new QFrame(frame);
        box->setObjectName(name);
        auto *line = new QHBoxLayout(box);
        line->setContentsMargins(10, 6, 10, 6);
        auto *symbol = new QLabel(box);
        symbol->setPixmap(appIconPixmap(icon, 18, theme.scheme.primary, devicePixelRatioF()));
        line->addWidget(symbol);
        QLabel *value = label(text, name + QStringLiteral("Text"), 13, 600, box);
        line->addWidget(value, 1);
        // The rule names the box by its object name. A rule for QFrame alone would also reach the
        // labels inside, because QLabel is derived from QFrame.
        box->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 12px; }")
                               .arg(name, cssColor(withOpacity(theme.scheme.primary, 0.1))));
        row->addWidget(box, 1);
    };
    // The word brings its own leading space, since it is joined directly to the number.
    badge(QStringLiteral("auditTotalEvents"), AppIcon::history,
          AfghanCalendar::formatNumber(stats.totalEvents) +
              t(QStringLiteral(" events"), QStringLiteral(" رویداد"), QStringLiteral(" پېښې")));
    badge(QStringLiteral("auditEventTypes"), AppIcon::dateRange,
          AfghanCalendar::formatNumber(stats.uniqueEventTypes) +
              t(QStringLiteral(" types"), QStringLiteral(" نوع"), QStringLiteral(" ډولونه")));
    // The row was made without a parent; adding it here gives it to the card's column, which puts
    // the boxes in place.
    column(frame)->addLayout(row);
    return frame;
}

// The event types to narrow the list by, folded under their heading.
QFrame *AccountantAuditLogsScreen::filterCard(QWidget *content)
{
    const AppTheme &theme = AppThemeApplier::current();
    QFrame *filter = card(QStringLiteral("auditFilterCard"), content, 12);
    auto *head = new QPushButton(filter);
    head->setObjectName(QStringLiteral("auditFilterToggle"));
    head->setFlat(true);
    head->setCursor(Qt::PointingHandCursor);
    auto *headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(4, 4, 4, 4);
    auto *arrow = new QLabel(head);
    arrow->setPixmap(appIconPixmap(m_filterOpen ? AppIcon::arrowDropUp : AppIcon::arrowDropDown,
                                   22, theme.scheme.onSurface, devicePixelRatioF()));
    headRow->addWidget(arrow);
    QLabel *title = label(t(QStringLiteral("Filter by event type"),
                            QStringLiteral("فیلتر بر اساس نوع رویداد"),
                            QStringLiteral("د پېښې د ډول له مخې فلټر")),
                          QStringLiteral("auditFilterTitle"), 14, 700, head);
    // Mouse events pass through the label to the button below, so the whole heading reacts as one
    // control. The chip that follows is treated the same way.
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    headRow->addWidget(title, 1);
    // Tells the reader that a filter is on even while the chips are folded away.
    if (!m_state->selectedEventType().isEmpty()) {
        QLabel *active = chip(t(QStringLiteral("Active"), QStringLiteral("فعال"),
                                QStringLiteral("فعال")),
                              theme.scheme.primary, QStringLiteral("auditFilterActive"));
        active->setAttribute(Qt::WA_TransparentForMouseEvents);
        headRow->addWidget(active);
    }
    // A push button works out its size from its own text and icon, not from a layout placed inside
    // it. This one has no text, so the minimum makes room for the row.
    head->setMinimumHeight(40);
    connect(head, &QPushButton::clicked, this, [this] {
        // The flag belongs to the screen and not to the card, so it survives the rebuild, which
        // draws the other arrow and adds or leaves out the chips. The clicked button lives on
        // until this handler has returned, because freshBody deletes later.
        m_filterOpen = !m_filterOpen;
        rebuild();
    });
    column(filter)->addWidget(head);
    if (m_filterOpen) {
        auto *chips = new QWidget(filter);
        chips->setObjectName(QStringLiteral("auditFilterChips"));
        auto *flow = new FlowLayout(8, 8, chips);
        auto addChip = [&](const QString &code, const QString &text) {
            auto *c = new QPushButton(text, chips);
            c->setObjectName(QStringLiteral("auditFilterChip"));
            // All chips have the same object name, so the property is what tells one from another.
            c->setProperty("eventType", code);
            c->setCheckable(true);
            c->setChecked(code == m_state->selectedEventType());
            c->setCursor(Qt::PointingHandCursor);
            c->setStyleSheet(
                QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 14px;"
                               " padding: 4px 12px; }"
                               "QPushButton:checked { background: %2; color: %3; }")
                    .arg(cssColor(theme.scheme.primary), cssColor(theme.scheme.primary),
                         cssColor(theme.scheme.onPrimary)));
            // Taken when the chip is built, not from isChecked in the handler: a checkable button
            // has already switched its mark by the time clicked is emitted. The handler copies
            // code and selected, as both are gone when addChip returns.
            const bool selected = code == m_state->selectedEventType();
            connect(c, &QPushButton::clicked, this, [this, code, selected] {
                // The selected chip again shows every event.
                OwnedTask::start(this, m_state->filterByEventType(selected ? QString() : code),
                                 "filterByEventType");
            });
            flow->addWidget(c);
        };
        // An empty code means no filter, so this chip is checked while no type is selected. A
        // click on it passes an empty type whichever way selected falls.
        addChip(QString(), t(QStringLiteral("All"), QStringLiteral("همه"), QStringLiteral("ټول")));
        for (const auto &type : m_state->eventTypes())
            addChip(type.first, type.second);
        column(filter)->addWidget(chips);
    }
    return filter;
}

// Also appears when a filter matches nothing; the filter card, if there are types to offer, stays
// above it so the choice can be undone. rebuild gives the view the spare height, and the stretches
// inside keep the symbol and text in the middle.
QWidget *AccountantAuditLogsScreen::emptyView(QWidget *content)
{
    auto *empty = new QWidget(content);
    empty->setObjectName(QStringLiteral("auditLogsEmpty"));
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch(1);
    auto *symbol = new QLabel(empty);
    symbol->setPixmap(appIconPixmap(AppIcon::history, 56, secondaryText(), devicePixelRatioF()));
    symbol->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(symbol);
    QLabel *text = label(t(QStringLiteral("No activity has been recorded."),
                           QStringLiteral("هیچ فعالیتی ثبت نشده است"),
                           QStringLiteral("کوم فعالیت نه دی ثبت شوی.")),
                         QStringLiteral("auditLogsEmptyText"), 15, 500, empty);
    text->setAlignment(Qt::AlignCenter);
    colour(text, secondaryText());
    emptyColumn->addWidget(text);
    emptyColumn->addStretch(1);
    return empty;
}

// Needs a list and a spinner, so rebuild calls it after making them and stateChanged after finding
// a list. It starts at the first entry without a card: with 20 shown and 35 entries, it adds
// indexes 20 to 34 and sets m_shown to 35.
void AccountantAuditLogsScreen::appendEntries()
{
    const QList<AuditLogEntry> &entries = m_state->entries();
    for (qsizetype i = m_shown; i < entries.size(); ++i)
        m_list->addWidget(entryCard(entries.at(i)));
    m_shown = entries.size();
    // Set on each call, also when no card was added, so the ring can appear when a further page
    // starts to load and go when that ends.
    m_moreSpinner->setVisible(m_state->isLoadingMore());
}

QWidget *AccountantAuditLogsScreen::entryCard(const AuditLogEntry &entry)
{
    // In this method the local name hides the function card() of the shared parts. EntryCard takes
    // no parent when constructed, so the next line sets it; the card is then deleted together with
    // the list.
    auto *card = new EntryCard;
    card->setParent(m_list->parentWidget());
    card->setObjectName(QStringLiteral("auditLogEntry"));
    card->setProperty("card", true);
    card->setCursor(Qt::PointingHandCursor);
    // The handler holds its own copy of the entry, so the card still opens the right one after the
    // state's list has grown or been replaced.
    card->onTap = [this, entry] {
        OwnedTask::start(this, showLogDetails(entry), "showLogDetails");
    };
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    // An entry without a type still needs a code to look up a style by. This word is not shown on
    // the card.
    const QString code = entry.eventType.value_or(QStringLiteral("unknown"));
    auto *badge = new EventBadge(AuditLogFormat::eventStyle(code), card);
    badge->setObjectName(QStringLiteral("auditLogBadge"));
    badge->setProperty("symbol", static_cast<int>(AuditLogFormat::eventStyle(code).symbol));
    row->addWidget(badge, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *title = label(
        entry.description.value_or(t(QStringLiteral("No description"), QStringLiteral("بدون توضیح"),
                                     QStringLiteral("بې تشریحه"))),
        QStringLiteral("auditLogTitle"), 14, 600, card);
    // Limits the title to two lines and a little room: at a line spacing of 18, that is 18 * 2 + 4
    // = 40 pixels. Longer text is cut there, and the dialog shows the description without this
    // limit.
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 4);
    texts->addWidget(title);
    QLabel *when = label(AuditLogFormat::formatDateTime(entry.createdAt),
                         QStringLiteral("auditLogDate"), 12, 400, card);
    colour(when, secondaryText());
    texts->addWidget(when);
    if (entry.ipAddress) {
        QLabel *ip = label(QStringLiteral("IP: ") + *entry.ipAddress, QStringLiteral("auditLogIp"),
                           12, 400, card);
        colour(ip, secondaryText());
        texts->addWidget(ip);
    }
    row->addLayout(texts, 1);
    auto *chevron = new QLabel(card);
    // A pixmap is not mirrored with the layout, so the arrow that points to the end side is chosen
    // here: left for a right-to-left page, right otherwise.
    chevron->setPixmap(appIconPixmap(layoutDirection() == Qt::RightToLeft ? AppIcon::chevronLeft
                                                                          : AppIcon::chevronRight,
                                     16, secondaryText(), devicePixelRatioF()));
    row->addWidget(chevron);
    return card;
}

void AccountantAuditLogsScreen::scrolled(int value)
{
    QScrollBar *bar = m_scroll ? m_scroll->verticalScrollBar() : nullptr;
    // A value outside the current bar's range says nothing about where this list stands, so it is
    // ignored, as is a call while there is no scroll page.
    if (!bar || value < bar->minimum() || value > bar->maximum())
        return;
    // Loading starts 100 pixels before the end: with a maximum of 1500, from 1400 on. The signal
    // comes for each step inside that zone, so canLoadMore is asked every time before a load is
    // started.
    if (value >= bar->maximum() - 100 && m_state->canLoadMore()) {
        OwnedTask::start(this, m_state->loadMoreLogs(), "loadMoreLogs");
    }
}

// The entry is taken by value because this is a coroutine: it is suspended while the dialog is
// open, and a reference could by then point to an entry that no longer exists.
QCoro::Task<void> AccountantAuditLogsScreen::showLogDetails(AuditLogEntry entry)
{
    QPointer<AccountantAuditLogsScreen> self(this);
    const AuditLogFormat::ChangeDisplay changes =
        AuditLogFormat::formatChangesForDisplay(entry.oldValues, entry.newValues);
    const AppTheme &theme = AppThemeApplier::current();

    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("auditDetailsDialog"));
    // A dialog is a window, and Qt does not pass direction and language on to child windows, so
    // both are set here. The scroll content below gets them directly too, as it starts without a
    // parent.
    dialog->setLayoutDirection(layoutDirection());
    dialog->setLocale(locale());
    auto *outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(16, 16, 16, 12);
    outer->addWidget(label(t(QStringLiteral("Event details"), QStringLiteral("جزئیات رویداد"),
                             QStringLiteral("د پېښې جزییات")),
                           QStringLiteral("auditDetailsTitle"), 17, 700, dialog));
    auto *scroll = new QScrollArea(dialog);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setLocale(locale());
    content->setLayoutDirection(layoutDirection());
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 4, 0, 4);
    col->setSpacing(8);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    // Adds a caption with its value under it. field is a fixed key, kept as a property so a value
    // can be found whatever the language of the caption; value is a copy, because a date is
    // rewritten before it is shown.
    auto detail = [&](const QString &field, const QString &name, QString value) {
        if (AuditLogFormat::isDateField(name))
            value = AuditLogFormat::formatDateValue(value);
        QLabel *caption = label(name + QStringLiteral(":"), QStringLiteral("auditDetailLabel"), 12,
                                700, content);
        colour(caption, secondaryText());
        col->addWidget(caption);
        QLabel *text = label(value, QStringLiteral("auditDetailValue"), 14, 400, content);
        text->setProperty("field", field);
        // Lets the reader select a value, such as an address, and copy it.
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        col->addWidget(text);
    };
    const QString unknown = t(QStringLiteral("Unknown"), QStringLiteral("نامشخص"),
                              QStringLiteral("نامعلوم"));
    detail(
        QStringLiteral("description"),
        t(QStringLiteral("Description"), QStringLiteral("توضیحات"), QStringLiteral("تشریح")),
        entry.description.value_or(t(QStringLiteral("No description"), QStringLiteral("بدون توضیح"),
                                     QStringLiteral("بې تشریحه"))));
    // A missing type becomes an empty code here, so a missing and an empty type both show the
    // translated word for unknown.
    const QString code = entry.eventType.value_or(QString());
    detail(QStringLiteral("eventType"),
           t(QStringLiteral("Event type"), QStringLiteral("نوع رویداد"), QStringLiteral("د پېښې ډول")),
           code.isEmpty() ? unknown : m_state->eventTypeName(code));
    detail(QStringLiteral("dateTime"),
           t(QStringLiteral("Date and time"), QStringLiteral("تاریخ و زمان"),
             QStringLiteral("نېټه او وخت")),
           AuditLogFormat::formatDateTime(entry.createdAt));
    detail(QStringLiteral("ipAddress"),
           t(QStringLiteral("IP address"), QStringLiteral("آدرس IP"), QStringLiteral("IP پته")),
           entry.ipAddress.value_or(unknown));
    // Unlike the IP address, which shows as unknown when missing, this row is left out altogether.
    if (entry.userAgent) {
        detail(QStringLiteral("browser"),
               t(QStringLiteral("Browser"), QStringLiteral("مرورگر"), QStringLiteral("براوزر")),
               *entry.userAgent);
    }

    // Builds one box of old or new values. The tint colours the border, symbol and heading, and
    // faint shades of it fill the box and the keys; plus chooses between the two symbols.
    auto section = [&](const QString &name, const QString &title, const QColor &tint, bool plus,
                       const AuditLogFormat::Rows &rows) {
        auto *box = new QFrame(content);
        box->setObjectName(name);
        box->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3;"
                                          " border-radius: 8px; }")
                               .arg(name, cssColor(withOpacity(tint, 0.06)), cssColor(tint)));
        auto *boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(8, 8, 8, 8);
        auto *head = new QHBoxLayout;
        auto *symbol = new QLabel(box);
        symbol->setPixmap(dashboardIconPixmap(plus ? DashboardIcon::plus : DashboardIcon::minus, 18,
                                              tint));
        head->addWidget(symbol);
        QLabel *heading = label(title, name + QStringLiteral("Title"), 13, 700, box);
        colour(heading, tint);
        head->addWidget(heading, 1);
        boxColumn->addLayout(head);
        for (const auto &row : rows) {
            auto *line = new QHBoxLayout;
            QLabel *key = label(row.first + QStringLiteral(":"), QStringLiteral("auditChangeKey"), 12,
                                600, box);
            key->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 4px;"
                                              " padding: 2px 4px; }")
                                   .arg(cssColor(withOpacity(tint, 0.12))));
            // Stretches of 2 and 3 divide the line: of 250 pixels, about 100 go to the key and 150
            // to the value.
            line->addWidget(key, 2);
            QLabel *value = label(row.second, QStringLiteral("auditChangeValue"), 12, 400, box);
            // Qt turns AlignRight into left in a right-to-left layout. AlignAbsolute prevents
            // that, so values stand at the right edge in all three languages.
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter | Qt::AlignAbsolute);
            line->addWidget(value, 3);
            boxColumn->addLayout(line);
        }
        col->addWidget(box);
    };
    // The heading needs rows on at least one side, and each box needs rows on its own side. An
    // entry with new values alone shows the heading and the second box.
    if (!changes.previous.isEmpty() || !changes.next.isEmpty()) {
        col->addWidget(label(t(QStringLiteral("Data changes:"), QStringLiteral("تغییرات داده‌ها:"),
                               QStringLiteral("د معلوماتو بدلونونه:")),
                             QStringLiteral("auditChangesHeading"), 14, 700, content));
        if (!changes.previous.isEmpty()) {
            section(QStringLiteral("auditPreviousValues"),
                    t(QStringLiteral("Previous values"), QStringLiteral("مقادیر قبلی"),
                      QStringLiteral("پخواني ارزښتونه")),
                    QColor(0xFF1976D2), false, changes.previous);
        }
        if (!changes.next.isEmpty()) {
            section(QStringLiteral("auditNewValues"),
                    t(QStringLiteral("New values (applied changes)"),
                      QStringLiteral("مقادیر جدید (تغییرات وارد شده)"),
                      QStringLiteral("نوي ارزښتونه (پلي شوي بدلونونه)")),
                    QColor(0xFF388E3C), true, changes.next);
        }
    }
    col->addStretch(1);
    auto *close = new QPushButton(t(QStringLiteral("Close"), QStringLiteral("بستن"),
                                    QStringLiteral("بندول")),
                                  dialog);
    close->setObjectName(QStringLiteral("auditDetailsClose"));
    connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    // With no AlignAbsolute here, the button does follow the direction and stands at the left in a
    // right-to-left dialog.
    outer->addWidget(close, 0, Qt::AlignRight);
    // The dialog follows the screen's size within limits. A screen of 400 by 700 gives 368 by 620,
    // one of 1200 by 900 gives the largest size, 520 by 640, and a width of 300 gives 280, not
    // 268.
    dialog->resize(qMin(520, qMax(280, width() - 32)), qMin(640, qMax(360, height() - 80)));
    Q_UNUSED(theme);
    QCoro::Task<int> shown = presentAndDispose(dialog);
    // The screen may be destroyed while the dialog is open, so no member is used after this wait.
    co_await std::move(shown);
    Q_UNUSED(self);
}
