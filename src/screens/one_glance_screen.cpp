/*
 * Draws the client balances held by a OneGlanceState as cards that can be searched, sorted and
 * filtered, with refresh and PDF export in the app bar. The controls write their choices to the
 * state, and the widgets are then made anew from it: rebuild replaces the whole body, rebuildList
 * just the cards. rebuild chooses one of four views by load state, and the loaded view alone has
 * filters and a list. Steps that would remove the widget whose event is being handled wait for a
 * zero timer. Loading and exporting are coroutines started through OwnedTask.
 */
#include "screens/one_glance_screen.h"

#include "l10n/app_localizations.h"
#include "l10n/three_form_picker.h"
#include "providers/workspace_data_changes.h"
#include "utils/app_colors.h"
#include "utils/owned_task.h"
#include "utils/persian_number_utils.h"
#include "widgets/app_bar.h"
#include "widgets/app_button.h"
#include "widgets/active_locale.h"
#include "widgets/app_icons.h"
#include "widgets/app_message.h"
#include "widgets/app_theme_applier.h"
#include "widgets/content_width.h"
#include "widgets/dashboard_icons.h"
#include "widgets/parts.h"
#include "widgets/start_alignment.h"
#include "widgets/themed_text.h"
#include "utils/name_initial.h"

#include <QActionGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

using WidgetParts::tileText;

// The wordings come in the order English, Persian, Pashto, and the catalogue found for the widget
// decides between them. The literals hold non-Latin letters, so they must be decoded as UTF-8.
QString t(const QWidget *w, const char *en, const char *fa, const char *ps)
{
    return ThreeFormPicker::t(catalogueOf(w), QString::fromUtf8(en), QString::fromUtf8(fa),
                              QString::fromUtf8(ps));
}

QString currencyLabel(const QWidget *w, Currency c)
{
    // There is no default branch, so a compiler that checks enum switches can point out a currency
    // without a label. A value outside the enum falls through to an empty string.
    switch (c) {
    case Currency::Rial:
        return t(w, "Bank Toman", "تومان بانکی", "بانکي تومان");
    case Currency::ChequeToman:
        return t(w, "Cheque Toman", "تومان چک", "چک تومان");
    case Currency::Afghani:
        return t(w, "Afghani", "افغانی", "افغانۍ");
    case Currency::Dollar:
        return t(w, "Dollar", "دالر", "ډالر");
    case Currency::Kaldar:
        return t(w, "Kaldar", "کلدار", "کلدارې");
    case Currency::Euro:
        return t(w, "Euro", "یورو", "یورو");
    case Currency::Lira:
        return t(w, "Lira", "لیر", "لیره");
    }
    return {};
}

// Serves both the entries of the status menu and the summary on its button, which keeps the two
// worded alike.
QString directionName(const QWidget *w, OneGlanceDirectionFilter d)
{
    switch (d) {
    case OneGlanceDirectionFilter::all:
        return t(w, "All", "همه", "ټول");
    case OneGlanceDirectionFilter::debtor:
        return t(w, "Debtors only", "فقط قرضدار", "یوازې پوروړي");
    case OneGlanceDirectionFilter::creditor:
        return t(w, "Creditors only", "فقط طلبکار", "یوازې طلبکاران");
    case OneGlanceDirectionFilter::settled:
        return t(w, "Settled only", "فقط تسویه", "یوازې تصفیه");
    }
    return {};
}

// text colours the words and the amount, chip the background behind the chip's word.
struct Direction
{
    QColor text;
    QColor chip;
};

// The balance directions' colours; the words take the shade of each hue that reads on its
// tint, and the dark cards a faint tint of their own.
Direction directionColours(double balance)
{
    const Brightness brightness = AppThemeApplier::current().brightness;
    // Each hue carries its alpha in the top byte, and fromRgba keeps it, so 0xFF stays opaque. The
    // fixed light tint passed as chip is used on light themes; on a dark one the hue itself at
    // 0.15 opacity takes its place.
    const auto pair = [brightness](QRgb hue, const QColor &chip) {
        const QColor colour = QColor::fromRgba(hue);
        return Direction{AppColors::textShadeOf(colour, brightness),
                         brightness == Brightness::dark ? withOpacity(colour, 0.15) : chip};
    };
    // The sign alone picks the hue: 250 gives green, -250 gives red and exactly 0 gives grey. The
    // amount's size plays no part. chipFor in rebuildList tests the sign in the same way, so the
    // word and its colour agree; change both together.
    if (balance > 0)
        return pair(0xFF16A34A, QColor(0xE9, 0xF7, 0xEF));
    if (balance < 0)
        return pair(0xFFDC2626, QColor(0xFD, 0xEC, 0xEC));
    return pair(0xFF64748B, QColor(0xEE, 0xF2, 0xF8));
}

QLabel *chip(const QString &text, double balance, QWidget *parent)
{
    const Direction colours = directionColours(balance);
    // No valid colour is passed here because the style sheet set below carries the text colour
    // along with the tint.
    QLabel *l = tileText(text, parent, 11, 700, QColor());
    l->setObjectName(QStringLiteral("one-glance-chip"));
    l->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 10px; padding: 2px 10px;")
                         .arg(cssColor(colours.text), cssColor(colours.chip)));
    // Mouse events pass through to what lies beneath, so a click on the chip counts as a click on
    // the client card.
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

// A state's view in place of the list: an icon over a centred message; the caller adds below.
std::pair<QWidget *, QVBoxLayout *> centredMessage(QWidget *parent, const QString &name,
                                                   DashboardIcon icon, const QColor &colour,
                                                   const QString &message)
{
    const QColor secondary = AppColors::textSecondaryThemed(AppThemeApplier::current().brightness);
    auto *view = new QWidget(parent);
    view->setObjectName(name);
    auto *v = new QVBoxLayout(view);
    // This stretch pushes the group down from the top. Each caller adds the matching stretch after
    // its own last widget; without that one the group would sink to the bottom instead of standing
    // in the middle.
    v->addStretch(1);
    auto *i = new QLabel(view);
    i->setPixmap(dashboardIconPixmap(icon, 48, colour));
    v->addWidget(i, 0, Qt::AlignHCenter);
    QLabel *l = tileText(message, view, 14, 600, secondary, true);
    l->setObjectName(name + QStringLiteral("-text"));
    l->setAlignment(Qt::AlignCenter);
    v->addWidget(l);
    // The layout is returned with the view so that the caller can go on adding to the same column.
    return {view, v};
}

// Drop-downs are menu buttons: a styled combo box draws its text off-centre right to left.
QString choiceButtonStyle()
{
    // The built-in menu indicator is hidden because the buttons end their text with their own "▾".
    // The border colour is read when the sheet is made, so a theme change shows once the buttons
    // are built again.
    return QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 8px; padding: 8px; }"
                          " QToolButton::menu-indicator { image: none; }")
        .arg(cssColor(AppColors::borderThemed(AppThemeApplier::current().brightness)));
}

// A client card that opens the statement on a click.
class ClientCard : public QFrame
{
public:
    ClientCard(std::function<void()> onTap, QWidget *parent) : QFrame(parent), m_onTap(std::move(onTap))
    {
        setProperty("card", true);
        setCursor(Qt::PointingHandCursor);
        // Tab can reach the card, which it needs in order to receive the Return key; a click does
        // not give the card itself the focus.
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Qt sends the release to the widget where the press began, even when the pointer has left
        // it. Testing the position lets the user cancel by dragging off the card before letting
        // go.
        if (rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Return and the keypad's Enter do what a click does. Other keys go to the base class, so
        // the widgets around the card still get their chance at them.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_onTap)
            m_onTap();
        else
            QFrame::keyPressEvent(event);
    }

private:
    // May be empty; both handlers test it before calling.
    std::function<void()> m_onTap;
};

} // namespace

OneGlanceScreen::OneGlanceScreen(Environment environment, OneGlanceDirectionFilter initialFilter,
                                 QWidget *parent)
    : Page(parent), m_env(std::move(environment))
{
    setObjectName(QStringLiteral("oneGlanceScreen"));
    m_state = new OneGlanceState(m_env.sources, initialFilter, this);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    connect(m_state, &OneGlanceState::changed, this, [this] {
        // The body is replaced when the load state or the refreshing flag differs from what
        // rebuild last drew, and on each change while loading, since the progress figures are part
        // of that view. Other changes, such as typing in the search field, touch just the cards,
        // so the field being typed in is not replaced under the user's hands.
        const bool bodyChanged =
            m_state->loadState() != m_builtState || m_state->isRefreshing() != m_builtRefreshing ||
            m_state->loadState() == OneGlanceLoadState::loading;
        if (bodyChanged)
            m_rebuildCall.request();
        else
            m_listCall.request();
    });
    connect(m_state, &OneGlanceState::accessDenied, this, [this] {
        AppMessage::snackBar(this, AppMessageKind::warning,
                             t(this, "Access to reports is restricted.", "دسترسی مشاهده گزارش‌ها محدود است",
                               "راپورونو ته لاسرسی محدود دی."));
        // The message is raised before the request to close, and that request is merely queued, so
        // the signal's sender gets control back first.
        leave();
    });
    connect(m_state, &OneGlanceState::refreshFailed, this, [this] {
        AppMessage::snackBar(this, AppMessageKind::warning,
                             t(this, "Refresh failed. The latest saved data is being shown.",
                               "به‌روزرسانی ناموفق بود. آخرین داده نمایش داده می‌شود.",
                               "تازه کول ناکام شول. وروستي خوندي معلومات ښودل کېږي."));
    });
    // Follows workspace changes with the same load(true) as the refresh button; the first load and
    // the retry button call load() without an argument.
    WorkspaceDataChanges::follow(this,
                                 [this] { OwnedTask::start(this, m_state->load(true), "load"); });
    // Gives the screen a body straight away and records the state it was drawn from, which the
    // changed handler above compares against. The load itself starts from the event loop, after
    // construction has finished and its caller has had a chance to connect to this screen.
    rebuild();
    QTimer::singleShot(0, this, [this] { OwnedTask::start(this, m_state->load(), "load"); });
}

void OneGlanceScreen::leave()
{
    // Emitting from the event loop lets the current handler finish before a receiver closes the
    // screen. With this as context, the call is dropped if the screen is destroyed first.
    QTimer::singleShot(0, this, [this] { Q_EMIT backRequested(); });
}

QString OneGlanceScreen::directionFilterSummary() const
{
    // An empty list stands for no restriction and reads as "All". Otherwise the names are joined
    // in the order the state holds them: debtor and creditor give "Debtors only + Creditors only"
    // in English.
    const QList<OneGlanceDirectionFilter> &chosen = m_state->directionFilters();
    if (chosen.isEmpty())
        return directionName(this, OneGlanceDirectionFilter::all);
    QStringList names;
    for (OneGlanceDirectionFilter d : chosen)
        names << directionName(this, d);
    return names.join(QStringLiteral(" + "));
}

void OneGlanceScreen::openClientReport(const ClientBalanceEntry &entry)
{
    QPointer<OneGlanceScreen> self(this);
    // The id is copied because entry may live inside the clicked card's callback, and that card
    // can be gone when the timer fires. The delay also lets the card's own event handler return
    // before another screen opens. Without an openClientReport callback a click does nothing.
    const QString id = entry.id();
    QTimer::singleShot(0, this, [self, id] {
        if (self && self->m_env.openClientReport)
            self->m_env.openClientReport(self, id);
    });
}

// Runs in three steps: mark the export as running and redraw, await the export, then report a
// failure and redraw again. The screen can be destroyed during the wait, so after it nothing of
// the screen is touched before self has been checked.
QCoro::Task<void> OneGlanceScreen::exportPdf()
{
    // The button is disabled in these cases too, but a click already under way could still arrive.
    // The flag keeps a second export from starting beside the first.
    if (m_state->entries().isEmpty() || m_exporting)
        co_return;
    QPointer<OneGlanceScreen> self(this);
    // The flag has to be set before rebuild, because buildAppBar reads it to disable the button
    // and put the moving bar in place of its icon.
    m_exporting = true;
    rebuild();
    // A missing profile callback and a callback that returns nothing both end in a default
    // AccountantProfile, so the fallbacks below cover those cases as well as a profile with blank
    // fields.
    const AccountantProfile profile =
        (m_env.profile ? m_env.profile() : std::nullopt).value_or(AccountantProfile());
    // A blank name or shop takes the document's word rather than leaving its heading empty.
    auto orElse = [](const QString &value, const QString &fallback) {
        return value.isEmpty() ? fallback : value;
    };
    // With an empty fullName and an English catalogue the document gets "Accountant". Address and
    // phone have no such fallback and are handed on as they are.
    const QString name = orElse(profile.fullName, t(this, "Accountant", "صراف", "حسابدار"));
    const QString business = orElse(profile.shopName, t(this, "Business", "صرافی", "کاروبار"));
    const QString address = profile.address;
    const QString phone = profile.phoneNumber;
    bool failed = false;
    try {
        // Throwing here sends a missing exporter down the same path as an export that fails, so
        // the user sees the same message and the flag is cleared in one place.
        if (!m_env.exportPdf)
            throw std::runtime_error("no PDF export");
        // Passes the state's entries() rather than visibleEntries(), the list the cards are drawn
        // from; the document's rows therefore come from a different call than the screen's.
        QCoro::Task<void> exporting =
            m_env.exportPdf(this, m_state->entries(), name, business, address, phone);
        co_await exporting;
    } catch (...) {
        // The handler just notes the failure. Showing the message here would touch the screen
        // before the check that it still exists.
        failed = true;
    }
    if (!self)
        co_return;
    // The export runs on this computer: a failure is the export's, not the network's.
    if (failed)
        AppMessage::snackBar(self, AppMessageKind::error,
                             t(self, "Could not export the PDF.", "خروجی PDF ساخته نشد.",
                               "PDF جوړ نه شو."));
    // Cleared after success and failure alike; if it stayed set, the guard at the top would turn
    // away each later export and the button would remain disabled.
    self->m_exporting = false;
    self->rebuild();
}

void OneGlanceScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    const auto type = event->type();
    // Texts, directions and colours are written into the widgets when they are built, so a change
    // of language, direction or palette needs a new body. The test of m_body skips events that
    // arrive while the constructor has not built one yet.
    if ((type == QEvent::LocaleChange || type == QEvent::LayoutDirectionChange ||
         type == QEvent::PaletteChange) &&
        m_body)
        m_rebuildCall.request();
}

void OneGlanceScreen::rebuild()
{
    // These two record what the new body is drawn from; the changed handler compares them with the
    // state to decide between a new body and new cards.
    m_builtState = m_state->loadState();
    m_builtRefreshing = m_state->isRefreshing();
    // The search text and the focus are read before the old body goes, so the new field can carry
    // on where the user was. With no field to ask, the text comes from the state.
    const QString typed = m_search ? m_search->text() : m_state->searchText();
    const bool searchFocused = m_search && m_search->hasFocus();
    // Hidden now and deleted later: this method can run on behalf of a widget inside the old body,
    // which must survive until its handler returns.
    if (m_body) {
        m_column->removeWidget(m_body);
        m_body->hide();
        m_body->deleteLater();
    }
    // The list host went with the old body. It stays null in the loading, error and empty views,
    // and rebuildList takes that as a sign that there is nothing to fill.
    m_listHost = nullptr;
    m_body = new QWidget(this);
    auto *bodyColumn = new QVBoxLayout(m_body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);
    m_column->addWidget(m_body);
    // The bar is added before the switch, so back and refresh are present in all four views.
    bodyColumn->addWidget(buildAppBar());

    switch (m_state->loadState()) {
    case OneGlanceLoadState::loading:
        bodyColumn->addWidget(buildLoadingView(), 1);
        return;
    case OneGlanceLoadState::error:
        bodyColumn->addWidget(buildErrorView(), 1);
        return;
    case OneGlanceLoadState::empty:
        bodyColumn->addWidget(buildEmptyView(), 1);
        return;
    case OneGlanceLoadState::loaded:
        break;
    }

    auto *scroll = new QScrollArea(m_body);
    scroll->setObjectName(QStringLiteral("oneGlanceScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(10);

    // Filter bar: search, then sort and balance status side by side, then the currency.
    column->addWidget(buildSearch(page, typed, searchFocused));
    column->addWidget(buildOrderAndStatus(page));
    column->addWidget(buildCurrencyRow(page));

    // The cards get a container and layout of their own, so rebuildList can empty it without
    // disturbing the filters above.
    m_listHost = new QWidget(page);
    m_listHost->setObjectName(QStringLiteral("one-glance-list"));
    auto *list = new QVBoxLayout(m_listHost);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(8);
    column->addWidget(m_listHost);
    // Takes up the spare height, so a few cards stay at the top instead of spreading down the
    // page.
    column->addStretch(1);
    scroll->setWidget(new CenteredContent(page, 900));
    bodyColumn->addWidget(scroll, 1);
    // Has to come last: it fills m_listHost and looks up the status button in m_body, both of
    // which now exist.
    rebuildList();
}

AppBar *OneGlanceScreen::buildAppBar()
{
    const AppTheme &theme = AppThemeApplier::current();
    // The bar is made a child of m_body, so rebuild must have created the new body before it calls
    // this.
    auto *appBar = new AppBar(m_body, t(this, "At a glance", "یک نگاه", "په یوه نظر"));
    appBar->setObjectName(QStringLiteral("oneGlanceAppBar"));
    appBar->backButton()->setObjectName(QStringLiteral("oneGlanceBack"));
    appBar->titleLabel()->setObjectName(QStringLiteral("oneGlanceTitle"));
    connect(appBar, &AppBar::backRequested, this, &OneGlanceScreen::backRequested);
    // A running action shows a bar in place of its icon.
    auto busyOr = [&](QToolButton *button, bool busy, DashboardIcon icon) {
        if (busy) {
            auto *ring = new QProgressBar(button);
            // An empty range from 0 to 0 makes the bar move without showing a share of the work,
            // as no figure is at hand here.
            ring->setRange(0, 0);
            ring->setTextVisible(false);
            ring->setFixedSize(20, 4);
            auto *l = new QHBoxLayout(button);
            l->setContentsMargins(8, 0, 8, 0);
            l->addWidget(ring);
            button->setIcon(QIcon());
        } else {
            button->setIcon(QIcon(dashboardIconPixmap(icon, 22, theme.appBar.foreground)));
        }
        button->setIconSize(QSize(22, 22));
        // The size is fixed in both cases, so the bar's title does not shift when an icon gives
        // way to the moving bar.
        button->setFixedSize(40, 40);
        button->setAutoRaise(true);
    };
    auto *refresh = new QToolButton(appBar);
    refresh->setObjectName(QStringLiteral("one-glance-refresh"));
    refresh->setToolTip(t(this, "Refresh", "به‌روزرسانی", "تازه کول"));
    refresh->setAccessibleName(refresh->toolTip());
    busyOr(refresh, m_state->isRefreshing(), DashboardIcon::refresh);
    refresh->setEnabled(!m_state->isRefreshing());
    connect(refresh, &QToolButton::clicked, this,
            [this] { OwnedTask::start(this, m_state->load(true), "load"); });
    appBar->addTrailing(refresh);
    auto *pdf = new QToolButton(appBar);
    pdf->setObjectName(QStringLiteral("one-glance-export"));
    pdf->setToolTip(t(this, "Export PDF", "خروجی PDF", "PDF جوړول"));
    pdf->setAccessibleName(pdf->toolTip());
    busyOr(pdf, m_exporting, DashboardIcon::pdf);
    // Export needs a finished load; in the loading, error and empty views the button is shown but
    // disabled.
    pdf->setEnabled(m_state->loadState() == OneGlanceLoadState::loaded && !m_exporting);
    connect(pdf, &QToolButton::clicked, this,
            [this] { OwnedTask::start(this, exportPdf(), "exportPdf"); });
    appBar->addTrailing(pdf);
    return appBar;
}

QWidget *OneGlanceScreen::buildLoadingView()
{
    const AppTheme &theme = AppThemeApplier::current();
    auto [view, v] = centredMessage(m_body, QStringLiteral("one-glance-loading"), DashboardIcon::clock,
                                    theme.scheme.primary,
                                    t(this, "Loading client balances…", "در حال دریافت مانده مشتریان",
                                      "د مشتریانو بیلانسونه پورته کېږي…"));
    const int done = m_state->progressDone();
    const int total = m_state->progressTotal();
    // Until the state knows a total, the view has just the icon and the message. Each later change
    // during loading builds this view again with the new figures.
    if (total > 0) {
        const QString d = QString::number(done);
        const QString n = QString::number(total);
        // The placeholders are numbered because Pashto names the total first: with 3 done of 12,
        // English reads "3 of 12", while the Pashto wording puts 12 before 3. Both values are
        // filled in by one arg call, before the digits are converted.
        const QString line = PersianNumberUtils::toPersianDigits(
            t(this, "%1 of %2", "%1 از %2", "له %2 څخه %1").arg(d, n));
        QLabel *progress = tileText(line, view, 13, 600, theme.scheme.onSurface);
        progress->setObjectName(QStringLiteral("one-glance-progress-text"));
        progress->setAlignment(Qt::AlignCenter);
        v->addWidget(progress);
        auto *barWidget = new QProgressBar(view);
        barWidget->setObjectName(QStringLiteral("one-glance-progress"));
        // The range must come before the value. QProgressBar ignores a value outside its range,
        // and the default range ends at 100, so 120 of 150 would otherwise be refused.
        barWidget->setRange(0, total);
        // For the same reason a count that runs past the total is held at the total, which shows a
        // full bar.
        barWidget->setValue(std::min(done, total));
        barWidget->setTextVisible(false);
        barWidget->setMaximumWidth(240);
        barWidget->setMaximumHeight(6);
        v->addWidget(barWidget, 0, Qt::AlignHCenter);
    }
    v->addStretch(1);
    return view;
}

QWidget *OneGlanceScreen::buildErrorView()
{
    const AppTheme &theme = AppThemeApplier::current();
    auto [view, v] = centredMessage(m_body, QStringLiteral("one-glance-error"), DashboardIcon::error,
                                    theme.scheme.error,
                                    t(this, "Could not load the information.", "دریافت اطلاعات ناموفق بود",
                                      "معلومات پورته نه شول."));
    // Starts an ordinary load(), the same call as on opening. The view is not changed here; it
    // gives way when the state reports its new load state.
    auto *retry = new AppButton(
        t(this, "Try again", "تلاش دوباره", "بیا هڅه وکړئ"),
        [this] { OwnedTask::start(this, m_state->load(), "load"); }, AppButtonVariant::tertiary,
        QIcon(dashboardIconPixmap(DashboardIcon::refresh, 18, theme.scheme.primary)), false, view);
    retry->setObjectName(QStringLiteral("one-glance-retry"));
    v->addWidget(retry, 0, Qt::AlignHCenter);
    v->addStretch(1);
    return view;
}

// Stands for a workspace without clients, unlike the "no results" message in rebuildList, which
// appears when the clients exist but the search or filters leave none of them.
QWidget *OneGlanceScreen::buildEmptyView()
{
    const AppTheme &theme = AppThemeApplier::current();
    auto [view, v] = centredMessage(m_body, QStringLiteral("one-glance-empty"), DashboardIcon::people,
                                    AppColors::textSecondaryThemed(theme.brightness),
                                    t(this, "No clients have been registered yet.", "هنوز مشتری ثبت نشده",
                                      "لا کوم مشتری نه دی ثبت شوی."));
    v->addStretch(1);
    return view;
}

QLineEdit *OneGlanceScreen::buildSearch(QWidget *page, const QString &typed, bool focused)
{
    const QColor secondary = AppColors::textSecondaryThemed(AppThemeApplier::current().brightness);
    auto *search = new QLineEdit(page);
    search->setObjectName(QStringLiteral("one-glance-search"));
    search->setPlaceholderText(t(this, "Search by name, father’s name, or phone…",
                                 "جستجوی نام، نام پدر یا شماره تماس...", "د نوم، پلار نوم یا تلیفون له مخې ولټوئ…"));
    // Set from right to left whatever the language, which puts the leading icon at the right edge.
    search->setLayoutDirection(Qt::RightToLeft);
    search->addAction(QIcon(appIconPixmap(AppIcon::search, 18, secondary, 2.0)), QLineEdit::LeadingPosition);
    search->setText(typed);
    // textEdited fires for the user's own typing and not for setText, so restoring the text on a
    // rebuild does not start another search.
    connect(search, &QLineEdit::textEdited, this, [this](const QString &value) { m_state->setSearchText(value); });
    m_search = search;
    // The focus waits until rebuild has put the field into the new body. With the field as
    // context, the call is dropped if another rebuild has deleted it by then.
    if (focused)
        QTimer::singleShot(0, search, [search] { search->setFocus(); });
    return search;
}

// Makes a one-of-many drop-down, used for the sort order and the currency. The choices travel as
// ints: the caller turns its enum into an int and choose turns it back.
QToolButton *OneGlanceScreen::choiceButton(QWidget *parent, const QString &name,
                                           const QList<std::pair<QString, int>> &items, int current,
                                           std::function<void(int)> choose)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    // Takes the screen's own direction, because the row around the button may be fixed to right to
    // left, as the one in buildOrderAndStatus is.
    button->setLayoutDirection(layoutDirection());
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setMinimumWidth(60);
    button->setStyleSheet(choiceButtonStyle());
    auto *choices = new QMenu(button);
    // An action group is exclusive by default, so one entry at a time carries the tick.
    auto *group = new QActionGroup(choices);
    for (const auto &[label, value] : items) {
        QAction *action = choices->addAction(label);
        action->setCheckable(true);
        action->setChecked(value == current);
        action->setData(value);
        group->addAction(action);
        // The button's text comes from the entry that matches current; if no entry matches, the
        // button stays blank, so current must be one of the items.
        if (value == current)
            button->setText(label + QStringLiteral("  ▾"));
        const int chosen = value;
        connect(action, &QAction::triggered, this, [this, choose, chosen] {
            // rebuild discards this button and its menu, so it waits until the menu has finished
            // with the click. It is called outright because the label and the tick are fixed when
            // the button is made, and a change that redraws just the cards would leave them
            // showing the old choice.
            QTimer::singleShot(0, this, [this, choose, chosen] {
                choose(chosen);
                rebuild();
            });
        });
    }
    button->setMenu(choices);
    return button;
}

QWidget *OneGlanceScreen::buildOrderAndStatus(QWidget *page)
{
    auto *controls = new QWidget(page);
    // Fixed to right to left, so the sort button stands on the right and the balance status on the
    // left in each language. Their equal stretch shares the width evenly.
    controls->setLayoutDirection(Qt::RightToLeft);
    auto *row = new QHBoxLayout(controls);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *sort = choiceButton(
        controls, QStringLiteral("one-glance-sort"),
        {{t(this, "Sort by name", "مرتب بر اساس نام", "د نوم له مخې"), int(OneGlanceSortMode::byName)},
         {t(this, "Highest amount", "بیشترین مبلغ", "تر ټولو لوړه اندازه"), int(OneGlanceSortMode::highest)},
         {t(this, "Lowest amount", "کمترین مبلغ", "تر ټولو ټیټه اندازه"), int(OneGlanceSortMode::lowest)}},
        int(m_state->sortMode()), [this](int mode) { m_state->setSortMode(OneGlanceSortMode(mode)); });
    row->addWidget(sort, 1);
    // The balance status takes several directions at once: checkable entries, not one choice.
    auto *status = new QToolButton(controls);
    status->setObjectName(QStringLiteral("one-glance-direction-filter"));
    status->setLayoutDirection(layoutDirection());
    status->setToolTip(t(this, "Balance status", "وضعیت مانده", "د بیلانس حالت"));
    status->setPopupMode(QToolButton::InstantPopup);
    status->setToolButtonStyle(Qt::ToolButtonTextOnly);
    status->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    status->setMinimumWidth(60);
    status->setText(directionFilterSummary() + QStringLiteral("  ▾"));
    status->setStyleSheet(choiceButtonStyle());
    auto *menu = new QMenu(status);
    for (OneGlanceDirectionFilter d : {OneGlanceDirectionFilter::all, OneGlanceDirectionFilter::debtor,
                                       OneGlanceDirectionFilter::creditor, OneGlanceDirectionFilter::settled}) {
        QAction *action = menu->addAction(directionName(this, d));
        action->setCheckable(true);
        // "All" is not stored as a direction: it is ticked when the list of chosen directions is
        // empty. The others are ticked when the list contains them, so debtor and creditor can
        // both be ticked while "All" is not.
        action->setChecked(d == OneGlanceDirectionFilter::all ? m_state->directionFilters().isEmpty()
                                                              : m_state->directionFilters().contains(d));
        action->setObjectName(QStringLiteral("one-glance-direction-%1").arg(int(d)));
        connect(action, &QAction::triggered, this, [this, d] {
            // Waits for the menu to close for the same reason as in choiceButton; the rebuild then
            // redraws the ticks, as the state decides what a choice does to the others.
            QTimer::singleShot(0, this, [this, d] {
                m_state->chooseDirection(d);
                rebuild();
            });
        });
    }
    status->setMenu(menu);
    row->addWidget(status, 1);
    return controls;
}

QWidget *OneGlanceScreen::buildCurrencyRow(QWidget *page)
{
    const QColor secondary = AppColors::textSecondaryThemed(AppThemeApplier::current().brightness);
    auto *currencyRow = new QWidget(page);
    auto *currencyLine = new QHBoxLayout(currencyRow);
    currencyLine->setContentsMargins(0, 0, 0, 0);
    currencyLine->setSpacing(8);
    auto *currencyIcon = new QLabel(currencyRow);
    currencyIcon->setPixmap(dashboardIconPixmap(DashboardIcon::exchange, 18, secondary));
    currencyLine->addWidget(currencyIcon);
    // -1 stands for no currency filter, which is free because the real currencies count from 0.
    QList<std::pair<QString, int>> currencies{{t(this, "All currencies", "همه ارزها", "ټول اسعار"), -1}};
    // The bound must match the Currency enum and the cases in currencyLabel, with values running
    // from 0 to 6 without a gap. A new currency needs both places changed to appear in this menu
    // with a label.
    for (int c = 0; c < 7; ++c)
        currencies.append({currencyLabel(this, Currency(c)), c});
    auto *currency = choiceButton(currencyRow, QStringLiteral("one-glance-currency"), currencies,
                                  m_state->currencyFilter() ? int(*m_state->currencyFilter()) : -1, [this](int c) {
                                      // Turns the int back into the state's form: -1 becomes an
                                      // empty optional and 3 becomes Currency(3).
                                      m_state->setCurrencyFilter(c < 0 ? std::nullopt
                                                                       : std::optional<Currency>(Currency(c)));
                                  });
    currencyLine->addWidget(currency, 1);
    return currencyRow;
}

void OneGlanceScreen::rebuildList()
{
    // A request for new cards can be carried out after the loaded view has given way to another
    // one; then there is no list to fill.
    if (!m_listHost)
        return;
    const AppTheme &theme = AppThemeApplier::current();
    const QColor secondary = AppColors::textSecondaryThemed(theme.brightness);
    // The cast holds because rebuild gives m_listHost a QVBoxLayout as soon as it creates it.
    auto *list = static_cast<QVBoxLayout *>(m_listHost->layout());
    // takeAt hands the layout item to the caller, hence the delete, but the item does not own its
    // widget, which has to be disposed of separately. The old cards are hidden at once, as they
    // live on until the event loop deletes them and would otherwise show through the new ones.
    while (QLayoutItem *item = list->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // The status summary follows the chosen directions.
    if (auto *status = m_body->findChild<QToolButton *>(QStringLiteral("one-glance-direction-filter")))
        status->setText(directionFilterSummary() + QStringLiteral("  ▾"));
    const QList<ClientBalanceEntry> visible = m_state->visibleEntries();
    // Just the list area changes here; the search field and the filters stay above it, so the user
    // can widen the choice again.
    if (visible.isEmpty()) {
        auto *none = new QWidget(m_listHost);
        none->setObjectName(QStringLiteral("one-glance-no-results"));
        auto *v = new QVBoxLayout(none);
        v->setContentsMargins(0, 32, 0, 32);
        auto *i = new QLabel(none);
        i->setPixmap(dashboardIconPixmap(DashboardIcon::searchOff, 40, secondary));
        v->addWidget(i, 0, Qt::AlignHCenter);
        QLabel *l =
            tileText(t(this, "No results found.", "موردی یافت نشد", "کومه پایله ونه موندل شوه."),
                     none, 14, 600, secondary, true);
        l->setAlignment(Qt::AlignCenter);
        v->addWidget(l);
        list->addWidget(none);
        return;
    }
    const std::optional<Currency> filter = m_state->currencyFilter();
    QPointer<OneGlanceScreen> self(this);
    for (const ClientBalanceEntry &entry : visible) {
        // The callback keeps its own copy of the entry, since the list it comes from ends with
        // this method while the card lives on.
        auto *card = new ClientCard(
            [self, entry] {
                if (self)
                    self->openClientReport(entry);
            },
            m_listHost);
        card->setObjectName(QStringLiteral("one-glance-card-") + entry.id());
        // The cards run from right to left in each language, with the avatar at the right edge.
        card->setLayoutDirection(Qt::RightToLeft);
        auto *h = new QHBoxLayout(card);
        h->setContentsMargins(12, 10, 12, 10);
        h->setSpacing(12);
        auto *avatar =
            tileText(NameInitial::of(entry.fullName(), QStringLiteral("؟")), card, 16, 700,
                     QColor());
        // A square of 40 with a radius of 20 draws as a circle; change the two together.
        avatar->setFixedSize(40, 40);
        avatar->setAlignment(Qt::AlignCenter);
        // The letter's colour goes in the sheet with its tint: one source for both.
        avatar->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 20px;")
                                  .arg(cssColor(AppColors::accentTextThemed(theme.brightness)),
                                       cssColor(withOpacity(theme.scheme.primary, 0.12))));
        avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
        h->addWidget(avatar, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(4);
        QLabel *name = tileText(entry.fullName(), card, 14, 700, theme.scheme.onSurface);
        name->setObjectName(QStringLiteral("one-glance-name"));
        // The label's own width is ignored, so a long name cannot force the card wider than the
        // page; it gets the room that is left.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // In a right-to-left layout Qt mirrors AlignRight to the left side. AlignAbsolute stops
        // that and keeps the name at the right, next to the avatar.
        name->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(name);
        // A father's name that is missing and one that is empty are treated alike: the row is left
        // out.
        const QString father = entry.fatherName().value_or(QString());
        if (!father.isEmpty()) {
            QLabel *f = tileText(t(this, "Father’s name", "نام پدر", "د پلار نوم") +
                                     QStringLiteral(": ") + father,
                                 card, 11, 500, secondary);
            f->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            f->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
            f->setAttribute(Qt::WA_TransparentForMouseEvents);
            texts->addWidget(f);
        }
        // The text holds the amount without a sign, so the balance is passed beside it to choose
        // the colours of the amount and the chip.
        auto addLine = [&](const QString &textLine, double balance, const QString &chipText, const QString &name) {
            auto *line = new QWidget(card);
            line->setObjectName(name);
            line->setAttribute(Qt::WA_TransparentForMouseEvents);
            auto *lh = new QHBoxLayout(line);
            lh->setContentsMargins(0, 0, 0, 0);
            lh->setSpacing(8);
            QLabel *amount = tileText(textLine, line, 13, 700, directionColours(balance).text);
            amount->setObjectName(QStringLiteral("one-glance-line-text"));
            amount->setAttribute(Qt::WA_TransparentForMouseEvents);
            lh->addWidget(amount);
            lh->addWidget(chip(chipText, balance, line));
            lh->addStretch(1);
            texts->addWidget(line);
        };
        auto chipFor = [&](double balance) {
            if (balance > 0)
                return t(this, "Creditor", "طلبکار", "طلبکار");
            if (balance < 0)
                return t(this, "Debtor", "قرضدار", "پوروړی");
            return t(this, "Settled", "تسویه", "تصفیه");
        };
        if (entry.isUnavailable()) {
            // Its transactions could not be read: no figure is better than a wrong "settled".
            QLabel *u = tileText(
                t(this, "Balance unavailable", "مانده در دسترس نیست", "بیلانس نه دی معلوم"), card,
                12, 600, theme.scheme.error);
            u->setObjectName(QStringLiteral("one-glance-unavailable"));
            u->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
            u->setAttribute(Qt::WA_TransparentForMouseEvents);
            texts->addWidget(u);
        } else {
            // One row is drawn for each currency returned, so a client with balances in two
            // currencies gets two rows. With a currency filter set, the rule receives it too.
            const QList<Currency> lines = OneGlanceRules::nonZeroCurrencies(entry, filter);
            for (Currency c : lines) {
                const double balance = entry.balance(c);
                // The sign is dropped before rounding to a whole number, as the chip already tells
                // the direction: -1234.6 becomes 1235 with the debtor chip. Going through a 64-bit
                // integer keeps large amounts out of exponent notation.
                const QString amount = PersianNumberUtils::formatNumberWithCommas(
                    QString::number(qlonglong(std::llround(std::fabs(balance)))));
                addLine(amount + QStringLiteral("  ") + currencyLabel(this, c), balance, chipFor(balance),
                        QStringLiteral("one-glance-line"));
            }
            // With nothing to list, the card says so under a grey "Settled" chip, for which the
            // balance 0 is passed. The row has its own object name, which tells it apart from rows
            // with an amount.
            if (lines.isEmpty())
                addLine(t(this, "No outstanding balance", "بدون مانده باز", "خلاص بیلانس نشته"), 0, chipFor(0),
                        QStringLiteral("one-glance-line-none"));
        }
        // The stretch gives the texts the width beside the avatar, which the name needs because
        // its label asks for no width of its own.
        h->addLayout(texts, 1);
        list->addWidget(card);
    }
}
