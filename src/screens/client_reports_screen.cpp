/*
 * Shows one client's statement on a page: a client selector, period scope and date filter,
 * personal details, totals per currency, and ways to share a receipt, export a PDF or open the
 * transaction list. The data lives in a ClientStatementState owned by the screen; user actions
 * call into it, and its changed signal leads back to refresh(), which redraws from that state and
 * the selector's own flags. Widgets are made once in build(), retranslate() fills in what depends
 * on language and theme, and refresh() what depends on the data, so a new widget usually needs a
 * line in two of the three. The state must exist before build(), and loading waits until the page
 * is first shown. Sharing and exporting are coroutines that gather their input before they first
 * suspend.
 */
#include "screens/client_reports_screen.h"

#include "config/support_contacts.h"
#include "documents/client_report_pdf.h"
#include "documents/client_statement_receipt.h"
#include "l10n/app_localizations.h"
#include "l10n/client_report_localizations.h"
#include "l10n/list_text_helpers.h"
#include "l10n/report_localizations.h"
#include "l10n/three_form_picker.h"
#include "platform/clock.h"
#include "providers/auth_provider.h"
#include "providers/date_filter_service.h"
#include "providers/permission_provider.h"
#include "screens/enhanced_transactions_list_screen.h"
#include "utils/app_colors.h"
#include "utils/afghan_calendar.h"
#include "utils/bidi_text.h"
#include "utils/owned_task.h"
#include "utils/persian_number_utils.h"
#include "widgets/active_locale.h"
#include "widgets/app_bar.h"
#include "widgets/app_icons.h"
#include "widgets/app_message.h"
#include "widgets/app_theme_applier.h"
#include "widgets/back_control.h"
#include "widgets/busy_indicator.h"
#include "widgets/client_icons.h"
#include "widgets/content_width.h"
#include "widgets/dashboard_icons.h"
#include "widgets/date_filter_sheet.h"
#include "widgets/directional_icon.h"
#include "widgets/page_stack.h"
#include "widgets/parts.h"
#include "widgets/receipt_share_dialog.h"
#include "widgets/start_alignment.h"
#include "widgets/themed_text.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

using WidgetParts::barButton;
using WidgetParts::card;
using WidgetParts::wrapped;

// Holds the one sharer used by every instance of this screen. It starts out empty, and
// shareReceipt() takes an empty one to mean the built-in ReceiptShare path.
ClientReportsScreen::ReceiptSharer &receiptSharer()
{
    static ClientReportsScreen::ReceiptSharer sharer;
    return sharer;
}

// Written as 0xAARRGGBB. fromRgba() keeps the alpha byte, which the plain QColor(QRgb) constructor
// would drop. Green and red also carry the sign of a net balance, orange marks pending items and
// amber an active date range.
const QColor kGreen = QColor::fromRgba(0xFF10B981);
const QColor kRed = QColor::fromRgba(0xFFEF4444);
const QColor kPurple = QColor::fromRgba(0xFF8B5CF6);
const QColor kOrange = QColor::fromRgba(0xFFFF9800);
const QColor kAmber = QColor(0xFF, 0xC1, 0x07);

QString fix(const QString &text)
{
    return ListTextHelpers::fixPersianText(text);
}

// The wire name serves three uses that must agree: the item data of the scope box, the key for the
// translated scope label, and the text turned back into a scope when the user picks one.
QString scopeName(AccountingPeriodScope scope)
{
    return wireName(scope);
}

} // namespace

// The selector's clients, with a check on the selected one.
class ClientChoiceModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;
    // Swaps the clients and the checked id inside one model reset, so the view never sees new rows
    // with the old check. A reset also drops the view's current row, and refresh() calls this each
    // time it runs.
    void setClients(QList<Client> clients, QString selectedId)
    {
        beginResetModel();
        m_clients = std::move(clients);
        m_selectedId = std::move(selectedId);
        endResetModel();
    }
    const QList<Client> &clients() const { return m_clients; }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        // A valid parent is itself a client row, and rows have no children; answering with the
        // full count there would turn the flat list into a tree.
        return parent.isValid() ? 0 : m_clients.size();
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // The index may come from before a reset that shortened the list, so the row is checked
        // against the present size.
        if (!index.isValid() || index.row() >= m_clients.size())
            return {};
        const Client &c = m_clients.at(index.row());
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return fix(ClientStatement::clientLabel(c));
        if (role == Qt::DecorationRole) {
            // An empty selected id means that no client is chosen, so it must not match a client
            // whose own id is empty.
            const bool chosen = !m_selectedId.isEmpty() && c.id == m_selectedId;
            return chosen ? appIconPixmap(AppIcon::check, 18, kGreen, 2.0)
                          : clientIconPixmap(ClientIcon::person, 18,
                                             AppThemeApplier::current().scheme.onSurface);
        }
        return {};
    }

private:
    QList<Client> m_clients;
    QString m_selectedId;
};

// One action card: icon with a count badge, label below; the whole card is the button.
class StatementActionCard : public QPushButton
{
public:
    // Takes only the look of the card. The label comes later through setText() in retranslate(),
    // and the number through setCount() in refresh().
    StatementActionCard(DashboardIcon icon, QColor colour, QWidget *parent)
        : QPushButton(parent), m_icon(icon), m_colour(colour)
    {
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(96);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    // Stores the number for paintEvent() and mirrors its text in the "badge" property, where it
    // can be read without painting. The badge is drawn by hand, so update() is needed for a new
    // count to appear.
    void setCount(int count)
    {
        m_count = count;
        setProperty("badge", badgeText());
        update();
    }
    int count() const { return m_count; }
    QString badgeText() const
    {
        // Zero gives no text, in step with paintEvent(), which draws no badge for zero.
        return m_count > 0 ? PersianNumberUtils::toPersianDigits(QString::number(m_count))
                           : QString();
    }
    // Fixed sizes replace those QPushButton would work out for a one-line caption, since the label
    // here wraps below an icon. With the Fixed vertical policy the card keeps the hint's height of
    // 104.
    QSize sizeHint() const override { return QSize(140, 104); }
    QSize minimumSizeHint() const override { return QSize(80, 96); }

protected:
    // Draws the whole face without calling the base class, so anything the button should show,
    // such as its text or focus, has to be painted here. Coordinates follow from the card's size;
    // the worked numbers below are for 140 by 104.
    void paintEvent(QPaintEvent *) override
    {
        const AppTheme &theme = AppThemeApplier::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // One pixel is kept free on each side so the antialiased outline isn't cut off at the
        // widget's edge. For 140 by 104 the box runs from 1 to 139 across and from 1 to 103 down.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        p.setPen(QPen(withOpacity(m_colour, 0.35), 1));
        p.setBrush(withOpacity(m_colour, theme.isDark() ? 0.18 : 0.08));
        p.drawRoundedRect(box, 16, 16);
        // Centred across and 14 below the top of the box: with the centre at 70 the icon covers 54
        // to 86 across and 15 to 47 down.
        const QRectF iconBox(box.center().x() - 16, box.top() + 14, 32, 32);
        paintDashboardIcon(p, iconBox, m_icon, m_colour);
        if (m_count > 0) {
            const QString badge = badgeText();
            QFont f = themedFont(11, 700);
            p.setFont(f);
            // The badge is 20 high with a corner radius of 10, so the minimum width of 20 makes a
            // short number a full circle. Wider text stretches it to a pill: digits 18 wide give
            // 28.
            const qreal w = qMax<qreal>(20, QFontMetricsF(f).horizontalAdvance(badge) + 10);
            // Overlaps the icon's upper right corner: with the icon's right edge at 86 and top at
            // 15, the badge starts at 80 across and 7 down.
            const QRectF b(iconBox.right() - 6, iconBox.top() - 8, w, 20);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xE5, 0x39, 0x35));
            p.drawRoundedRect(b, 10, 10);
            p.setPen(Qt::white);
            p.drawText(b, Qt::AlignCenter, badge);
        }
        p.setPen(theme.scheme.onSurface);
        p.setFont(themedFont(13, 600));
        // The label takes what is left under the icon: from 53 down, 126 wide and 46 high, ending
        // 4 above the bottom of the box. Text that wraps beyond this height runs out of its area.
        const QRectF label(box.left() + 6, iconBox.bottom() + 6, box.width() - 12,
                           box.bottom() - iconBox.bottom() - 10);
        p.drawText(label, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text());
        // Qt sets this attribute on the window when focus was moved by keyboard, so the ring
        // appears for someone tabbing through the page but not merely after a mouse click.
        if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
            p.setPen(QPen(theme.scheme.primary, 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 15, 15);
        }
    }

private:
    DashboardIcon m_icon;
    QColor m_colour;
    int m_count = 0;
};

// The order matters: the state comes first because build() connects to it, then the widgets, then
// their texts, and the signals last, since refresh() touches nearly all of the widgets. The
// closing refresh() gives the page a proper look before anything has been loaded.
ClientReportsScreen::ClientReportsScreen(Environment environment,
                                         std::optional<QString> initialClientId,
                                         ClientStatementState::Sources sources, QWidget *parent)
    : QWidget(parent), m_auth(environment.auth), m_permissions(environment.permissions),
      m_exportPdf(std::move(environment.exportPdf)), m_initialClientId(std::move(initialClientId))
{
    setObjectName(QStringLiteral("clientReportsScreen"));
    m_state = new ClientStatementState(std::move(sources), this);
    build();
    retranslate();
    connect(m_state, &ClientStatementState::changed, this, &ClientReportsScreen::refresh);
    // The catalogue is looked up when the failure arrives rather than captured, so the message is
    // in the language shown at that moment.
    connect(m_state, &ClientStatementState::failed, this,
            [this](ClientStatementState::Failure failure) {
                const ClientReportLocalizations texts = catalogueOf(this).clientReport();
                AppMessage::snackBar(this, AppMessageKind::error,
                                     failure == ClientStatementState::Failure::data
                                         ? texts.dataLoadFailed()
                                         : texts.clientDataLoadFailed());
            });
    // The screen also works without an AuthProvider; accountant() then hands out a default
    // profile.
    if (m_auth)
        connect(m_auth, &AuthProvider::changed, this, &ClientReportsScreen::refresh);
    refresh();
}

ClientReportsScreen::~ClientReportsScreen() = default;

// Replaces the sharer for all instances at once. Setting an empty function brings back the
// built-in sharing.
void ClientReportsScreen::setReceiptSharer(ReceiptSharer sharer)
{
    receiptSharer() = std::move(sharer);
}

// Starts the first load when the page is first shown. Later show events, such as when the page is
// uncovered again, stop at m_started, so they neither load again nor lose the chosen client.
void ClientReportsScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    const ClientReportLocalizations texts = catalogueOf(this).clientReport();
    // The locale and the wording for unrecorded values are handed over before loadData() starts,
    // so they are in place when the first rows are read.
    m_state->setRowTexts(catalogueOf(this).localeName(), texts.notRecorded());
    OwnedTask::start(this, m_state->loadData(m_initialClientId), "loadData");
}

// Creates each widget once; afterwards they are only shown, hidden or refilled. The loading row,
// the no-clients label and the scroll area share the column with equal stretch, and refresh()
// keeps exactly one of them visible, so each fills the page in its turn.
void ClientReportsScreen::build()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildAppBar());

    m_loading = new QWidget(this);
    m_loading->setObjectName(QStringLiteral("clientReportLoading"));
    auto *loadingRow = new QHBoxLayout(m_loading);
    loadingRow->addStretch();
    loadingRow->addWidget(new BusyIndicator(36, m_loading));
    loadingRow->addStretch();
    column->addWidget(m_loading, 1);

    m_noClients = new QLabel(this);
    m_noClients->setObjectName(QStringLiteral("clientReportNoClients"));
    m_noClients->setAlignment(Qt::AlignCenter);
    m_noClients->setWordWrap(true);
    column->addWidget(m_noClients, 1);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("clientReportScroll"));
    // The body follows the width of the viewport, which lets the wrapping labels reflow. With the
    // horizontal bar switched off, anything that insists on being wider would be cut, hence the
    // small minimum widths on the fields below.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(m_scroll, 1);

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("clientReportBody"));
    auto *inner = new QVBoxLayout(body);
    inner->setContentsMargins(12, 12, 12, 16);
    inner->setSpacing(12);
    inner->addWidget(buildPendingNotice(body));
    inner->addWidget(buildClientSelector(body));

    m_prompt = new QLabel(body);
    m_prompt->setObjectName(QStringLiteral("clientReportSelectPrompt"));
    m_prompt->setAlignment(Qt::AlignCenter);
    m_prompt->setWordWrap(true);
    inner->addWidget(m_prompt);

    // The statement of the selected client.
    m_statement = new QWidget(body);
    m_statement->setObjectName(QStringLiteral("clientReportStatement"));
    auto *statement = new QVBoxLayout(m_statement);
    statement->setContentsMargins(0, 0, 0, 0);
    statement->setSpacing(12);
    statement->addWidget(buildDateBanner(m_statement));
    statement->addWidget(buildInfoCard(m_statement));

    // Only the empty card and its column are made here. rebuildSummary() fills the column and
    // empties it again on each refresh with a client selected.
    m_summary = card(m_statement, QStringLiteral("clientReportSummary"));
    m_summaryColumn = new QVBoxLayout(m_summary);
    m_summaryColumn->setContentsMargins(14, 12, 14, 12);
    m_summaryColumn->setSpacing(10);
    statement->addWidget(m_summary);
    statement->addLayout(buildActionCards(m_statement));
    inner->addWidget(m_statement);
    inner->addStretch();

    m_scroll->setWidget(new ContentWidth(body));
}

// Builds the bar with bare buttons. Their tooltips and most icons come from retranslate(), while
// the date button gets its icon in refresh(), because its colour depends on whether a range is
// set.
AppBar *ClientReportsScreen::buildAppBar()
{
    auto *appBar = new AppBar(this);
    appBar->setObjectName(QStringLiteral("clientReportAppBar"));
    QToolButton *back = appBar->backButton();
    // retranslate() finds the back button by this name, so the two strings have to stay the same.
    back->setObjectName(QStringLiteral("clientReportBack"));
    connect(appBar, &AppBar::backRequested, this, [this] {
        // The nearest stack: inside the dashboard's page area the area goes back.
        if (PageStack *navigator = PageStack::of(this))
            navigator->pop();
    });
    m_title = appBar->titleLabel();
    m_title->setObjectName(QStringLiteral("clientReportTitle"));
    m_dateButton = barButton(appBar, QStringLiteral("clientReportDateFilter"));
    connect(m_dateButton, &QToolButton::clicked, this, &ClientReportsScreen::showDateFilter);
    m_shareButton = barButton(appBar, QStringLiteral("clientReportShare"));
    // The click handler can't wait for a coroutine, so OwnedTask runs it with the screen as its
    // owner.
    connect(m_shareButton, &QToolButton::clicked, this,
            [this] { OwnedTask::start(this, shareReceipt(), "shareReceipt"); });
    m_pdfButton = barButton(appBar, QStringLiteral("clientReportPdf"));
    connect(m_pdfButton, &QToolButton::clicked, this,
            [this] { OwnedTask::start(this, exportPdf(), "exportPdf"); });
    appBar->addTrailing(m_dateButton);
    appBar->addTrailing(m_shareButton);
    appBar->addTrailing(m_pdfButton);
    return appBar;
}

// Makes the notice without deciding whether it is seen; refresh() shows it when the selected
// client has pending rows. The icon label isn't kept in a member, so retranslate() reaches it by
// its object name.
QWidget *ClientReportsScreen::buildPendingNotice(QWidget *body)
{
    m_pendingNotice = new QFrame(body);
    m_pendingNotice->setObjectName(QStringLiteral("clientReportPendingNotice"));
    auto *noticeRow = new QHBoxLayout(m_pendingNotice);
    noticeRow->setContentsMargins(12, 10, 12, 10);
    auto *noticeIcon = new QLabel(m_pendingNotice);
    noticeIcon->setObjectName(QStringLiteral("clientReportPendingIcon"));
    noticeIcon->setAlignment(Qt::AlignTop);
    auto *noticeText = new QVBoxLayout;
    m_pendingTitle = wrapped(m_pendingNotice, QStringLiteral("clientReportPendingTitle"), 14, 600);
    m_pendingGuidance = wrapped(m_pendingNotice, QStringLiteral("clientReportPendingGuidance"), 12);
    noticeText->addWidget(m_pendingTitle);
    noticeText->addWidget(m_pendingGuidance);
    noticeRow->addWidget(noticeIcon);
    noticeRow->addLayout(noticeText, 1);
    return m_pendingNotice;
}

// Stacks the heading, the toggle line, the client list and the scope box in one card. The list is
// built last but inserted after the toggle, so its place doesn't follow from the order of the
// code.
QFrame *ClientReportsScreen::buildClientSelector(QWidget *body)
{
    QFrame *selector = card(body, QStringLiteral("clientReportSelector"));
    auto *selectorColumn = new QVBoxLayout(selector);
    selectorColumn->setContentsMargins(14, 12, 14, 12);
    selectorColumn->setSpacing(8);
    m_selectorHeading = wrapped(selector, QStringLiteral("clientReportSelectorHeading"), 15, 700);
    selectorColumn->addWidget(m_selectorHeading);
    m_selectorToggle = new QPushButton(selector);
    m_selectorToggle->setObjectName(QStringLiteral("clientReportSelectorToggle"));
    m_selectorToggle->setCursor(Qt::PointingHandCursor);
    m_selectorToggle->setMinimumHeight(44);
    m_selectorToggle->setMinimumWidth(60);
    // With Ignored the button's own wish for width doesn't count: a long client name can't push
    // the card beyond the page, and the button still takes all the width there is.
    m_selectorToggle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    connect(m_selectorToggle, &QPushButton::clicked, this,
            &ClientReportsScreen::toggleClientSelector);
    auto *arrow = new QLabel(m_selectorToggle);
    arrow->setObjectName(QStringLiteral("clientReportArrow"));
    // The arrow lies on top of the button; without this it would take the clicks meant for the
    // button beneath it.
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The arrow belongs to no layout, so nothing moves it when the button changes size.
    // eventFilter() watches for the resize and places it again.
    m_selectorToggle->installEventFilter(this);
    selectorColumn->addWidget(m_selectorToggle);
    m_scopeLabel = wrapped(selector, QStringLiteral("clientReportScopeLabel"), 13, 500);
    selectorColumn->addWidget(m_scopeLabel);
    m_scope = new QComboBox(selector);
    m_scope->setObjectName(QStringLiteral("clientReportScope"));
    m_scope->setMinimumHeight(38);
    m_scope->setMinimumWidth(60);
    // Keeps long scope labels from setting the width of the box, which could otherwise outgrow a
    // narrow page.
    m_scope->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Items start without text; retranslate() words them from the wire name kept as item data. The
    // data therefore stays the same when the language changes.
    for (AccountingPeriodScope s : enumValues<AccountingPeriodScope>())
        m_scope->addItem(QString(), scopeName(s));
    // activated is sent for a choice made by the user, not for setCurrentIndex(). That lets
    // refresh() move the box to the state's scope without the change coming back here as a new
    // request.
    connect(m_scope, &QComboBox::activated, this, [this](int index) {
        const auto scope = fromWireName<AccountingPeriodScope>(m_scope->itemData(index).toString());
        if (scope)
            m_state->setPeriodScope(*scope);
    });
    selectorColumn->addWidget(m_scope);

    buildSelectorList(selector);
    // The list opens right under the line that opened it, not below the next field.
    selectorColumn->insertWidget(selectorColumn->indexOf(m_selectorToggle) + 1, m_selectorList);
    return selector;
}

// Builds the search field, the list and the no-match label in one container, so refresh() can open
// or close them together.
void ClientReportsScreen::buildSelectorList(QWidget *selector)
{
    m_selectorList = new QWidget(selector);
    m_selectorList->setObjectName(QStringLiteral("clientReportSelectorList"));
    auto *listColumn = new QVBoxLayout(m_selectorList);
    listColumn->setContentsMargins(0, 4, 0, 0);
    m_search = new QLineEdit(m_selectorList);
    m_search->setObjectName(QStringLiteral("clientReportSearch"));
    m_search->setClearButtonEnabled(true);
    m_search->setMinimumHeight(38);
    m_search->setMinimumWidth(60);
    // textChanged also fires when code alters the text, which is why the places that clear the
    // field block its signals first.
    connect(m_search, &QLineEdit::textChanged, this, &ClientReportsScreen::filterClients);
    listColumn->addWidget(m_search);
    auto *divider = new QFrame(m_selectorList);
    divider->setFrameShape(QFrame::HLine);
    listColumn->addWidget(divider);
    m_clientModel = new ClientChoiceModel(this);
    m_clientList = new QListView(m_selectorList);
    m_clientList->setObjectName(QStringLiteral("clientReportClientList"));
    m_clientList->setModel(m_clientModel);
    // Lets the view measure one row and use that size for the rest, which keeps long client lists
    // quick. It holds as long as rows stay on one line, so wrapping is off and long names are
    // elided.
    m_clientList->setUniformItemSizes(true);
    m_clientList->setWordWrap(false);
    m_clientList->setTextElideMode(Qt::ElideRight);
    // The same 300 caps the minimum height worked out in refresh(); change both together, or the
    // minimum could exceed the maximum.
    m_clientList->setMaximumHeight(300);
    // Tab moves on to the next field instead of stepping through the clients one by one; the arrow
    // keys still move within the list.
    m_clientList->setTabKeyNavigation(false);
    m_clientList->setIconSize(QSize(18, 18));
    m_clientList->setSpacing(2);
    connect(m_clientList, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid() && index.row() < m_clientModel->clients().size())
            chooseClient(m_clientModel->clients().at(index.row()));
    });
    // Besides the mouse, a client can be picked from the keyboard: Enter on the current row
    // arrives as activated.
    connect(m_clientList, &QListView::activated, this, [this](const QModelIndex &index) {
        if (index.isValid() && index.row() < m_clientModel->clients().size())
            chooseClient(m_clientModel->clients().at(index.row()));
    });
    listColumn->addWidget(m_clientList);
    m_noMatch = new QLabel(m_selectorList);
    m_noMatch->setObjectName(QStringLiteral("clientReportNoClientMatch"));
    m_noMatch->setAlignment(Qt::AlignCenter);
    m_noMatch->setWordWrap(true);
    listColumn->addWidget(m_noMatch);
}

// Builds the strip that tells the user a date range is narrowing the figures. Its clear button is
// wired straight to m_state, one reason why the state has to exist before build() runs.
QWidget *ClientReportsScreen::buildDateBanner(QWidget *statement)
{
    m_banner = new QFrame(statement);
    m_banner->setObjectName(QStringLiteral("clientReportDateBanner"));
    auto *bannerRow = new QHBoxLayout(m_banner);
    bannerRow->setContentsMargins(12, 8, 6, 8);
    auto *bannerIcon = new QLabel(m_banner);
    bannerIcon->setObjectName(QStringLiteral("clientReportDateBannerIcon"));
    auto *bannerText = new QVBoxLayout;
    m_bannerTitle = wrapped(m_banner, QStringLiteral("clientReportDateBannerText"), 13, 600);
    m_bannerNotice = wrapped(m_banner, QStringLiteral("clientReportDateBannerNotice"), 12);
    bannerText->addWidget(m_bannerTitle);
    bannerText->addWidget(m_bannerNotice);
    QToolButton *bannerClear = barButton(m_banner, QStringLiteral("clientReportDateBannerClear"));
    connect(bannerClear, &QToolButton::clicked, m_state, &ClientStatementState::clearDateRange);
    bannerRow->addWidget(bannerIcon);
    bannerRow->addLayout(bannerText, 1);
    bannerRow->addWidget(bannerClear);
    return m_banner;
}

// Lays out one row per detail and records its label and value in m_infoRows. Rows have no key
// there, only a position, so the label and icon lists in retranslate() and the value list in
// refresh() must keep the order used here.
QFrame *ClientReportsScreen::buildInfoCard(QWidget *statement)
{
    QFrame *info = card(statement, QStringLiteral("clientReportInfoCard"));
    auto *infoColumn = new QVBoxLayout(info);
    infoColumn->setContentsMargins(14, 12, 14, 12);
    infoColumn->setSpacing(6);
    m_infoHeading = wrapped(info, QStringLiteral("clientReportInfoHeading"), 15, 700);
    infoColumn->addWidget(m_infoHeading);
    const QStringList infoNames{QStringLiteral("name"), QStringLiteral("father"),
                                QStringLiteral("phone"), QStringLiteral("nationalId"),
                                QStringLiteral("joined")};
    for (const QString &name : infoNames) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        auto *icon = new QLabel(info);
        // The part after the dash ties the icon to its label, and retranslate() uses it to find
        // the icon. A name added here shouldn't be changed on one of the two alone.
        icon->setObjectName(QStringLiteral("clientReportInfoIcon-") + name);
        QLabel *label = wrapped(info, QStringLiteral("clientReportInfoLabel-") + name, 13, 600);
        label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        QLabel *value = wrapped(info, QStringLiteral("clientReportInfo-") + name, 13);
        // Lets the user mark and copy a value such as the phone number.
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->addWidget(icon);
        row->addWidget(label);
        row->addWidget(value, 1);
        infoColumn->addLayout(row);
        m_infoRows.append(qMakePair(label, value));
    }
    return info;
}

// Puts both cards in one grid row. Each card's click goes to a navigate method, which checks for
// itself whether there is anything to open.
QGridLayout *ClientReportsScreen::buildActionCards(QWidget *statement)
{
    auto *cards = new QGridLayout;
    cards->setSpacing(12);
    m_allCard = new StatementActionCard(DashboardIcon::receipt,
                                        AppThemeApplier::current().scheme.primary, statement);
    m_allCard->setObjectName(QStringLiteral("clientReportAllTransactions"));
    connect(m_allCard, &QPushButton::clicked, this,
            &ClientReportsScreen::navigateToAllTransactions);
    m_pendingCard = new StatementActionCard(DashboardIcon::pendingActions, kOrange, statement);
    m_pendingCard->setObjectName(QStringLiteral("clientReportPendingTransactions"));
    connect(m_pendingCard, &QPushButton::clicked, this,
            &ClientReportsScreen::navigateToPendingTransactions);
    cards->addWidget(m_allCard, 0, 0);
    cards->addWidget(m_pendingCard, 0, 1);
    return cards;
}

// Sets the texts, icons and style sheets that depend on language or theme but not on the chosen
// client. It runs from the constructor and again from changeEvent(), so it has to work on widgets
// that are already filled.
void ClientReportsScreen::retranslate()
{
    const AppLocalizations l10n = catalogueOf(this);
    const ClientReportLocalizations texts = l10n.clientReport();
    const ReportLocalizations report = l10n.report();
    const AppTheme &theme = AppThemeApplier::current();
    m_title->setText(texts.clientReportsTitle());
    const QString dateFilter = ThreeFormPicker::t(l10n, QStringLiteral("Date filter"),
                                                  QStringLiteral("فیلتر تاریخ"),
                                                  QStringLiteral("د نېټې فلټر"));
    m_dateButton->setToolTip(dateFilter);
    m_dateButton->setAccessibleName(dateFilter);
    m_shareButton->setToolTip(l10n.sendReceipt());
    m_shareButton->setAccessibleName(l10n.sendReceipt());
    m_pdfButton->setToolTip(QStringLiteral("PDF"));
    m_pdfButton->setAccessibleName(QStringLiteral("PDF"));
    if (auto *back = findChild<QToolButton *>(QStringLiteral("clientReportBack"))) {
        BackControl::apply(back, theme.appBar.foreground);
        back->setAccessibleName(ThreeFormPicker::t(l10n, QStringLiteral("Back"),
                                                   QStringLiteral("بازگشت"),
                                                   QStringLiteral("شاته")));
    }
    m_shareButton->setIcon(
        QIcon(appIconPixmap(AppIcon::send, 22, theme.appBar.foreground, 2.0)));
    m_pdfButton->setIcon(
        QIcon(dashboardIconPixmap(DashboardIcon::pdf, 22, theme.appBar.foreground)));
    m_noClients->setText(texts.noClientFound());
    m_noMatch->setText(texts.noClientFound());
    m_prompt->setText(texts.selectClientPrompt());
    m_selectorHeading->setText(texts.selectClient());
    m_scopeLabel->setText(texts.clientReportScope());
    // Only the visible text is replaced. The item data remains the key, so the selected entry and
    // the lookup in refresh() survive a change of language.
    for (int i = 0; i < m_scope->count(); ++i)
        m_scope->setItemText(i, report.reportPeriodScope(m_scope->itemData(i).toString()));
    m_search->setPlaceholderText(texts.searchClient());
    m_search->addAction(QIcon(appIconPixmap(AppIcon::search, 18, theme.scheme.onSurface, 2.0)),
                        QLineEdit::LeadingPosition);
    m_bannerNotice->setText(texts.filteredSummaryNotice());
    m_infoHeading->setText(texts.clientReportsTitle());
    m_pendingGuidance->setText(report.reportPendingCardGuidance());
    m_allCard->setText(fix(l10n.allTransactions()));
    m_pendingCard->setText(fix(report.reportPendingTransactions()));
    // Same order as the names in buildInfoCard(): name, father, phone, national id, joined. The
    // icons below follow it too.
    const QList<QString> infoLabels{texts.clientNameLabel(), texts.fatherNameLabel(),
                                    texts.clientPhoneLabel(), texts.nationalIdLabel(),
                                    texts.joinedDateLabel()};
    const QList<QPixmap> infoIcons{
        clientIconPixmap(ClientIcon::person, 18, theme.scheme.primary),
        clientIconPixmap(ClientIcon::people, 18, theme.scheme.primary),
        appIconPixmap(AppIcon::phone, 18, theme.scheme.primary, 2.0),
        clientIconPixmap(ClientIcon::verified, 18, theme.scheme.primary),
        appIconPixmap(AppIcon::calendarMonth, 18, theme.scheme.primary, 2.0)};
    for (int i = 0; i < m_infoRows.size(); ++i) {
        m_infoRows[i].first->setText(fix(infoLabels.value(i)));
        // Derives the icon's name from the label's: "clientReportInfoLabel-father" gives "father"
        // after the dash, and so "clientReportInfoIcon-father". The search starts at the card that
        // holds both.
        if (auto *icon = m_infoRows[i].first->parentWidget()->findChild<QLabel *>(
                QStringLiteral("clientReportInfoIcon-") +
                m_infoRows[i].first->objectName().section(QLatin1Char('-'), 1)))
            icon->setPixmap(infoIcons.value(i));
    }
    if (auto *icon = findChild<QLabel *>(QStringLiteral("clientReportPendingIcon")))
        icon->setPixmap(dashboardIconPixmap(DashboardIcon::pendingActions, 24, kOrange));
    if (auto *icon = findChild<QLabel *>(QStringLiteral("clientReportDateBannerIcon")))
        icon->setPixmap(appIconPixmap(AppIcon::filterOff, 20, theme.scheme.primary, 2.0));
    if (auto *clear = findChild<QToolButton *>(QStringLiteral("clientReportDateBannerClear"))) {
        clear->setIcon(QIcon(appIconPixmap(AppIcon::error, 20, theme.scheme.onSurface, 2.0)));
        clear->setAccessibleName(l10n.clear());
    }
    // The rule names this one frame. A bare QFrame rule would reach the labels inside as well,
    // since QLabel is a QFrame, and each of them would get a border of its own.
    m_pendingNotice->setStyleSheet(
        QStringLiteral("QFrame#clientReportPendingNotice { background: %1; border: 1px solid %2;"
                       " border-radius: 14px; }")
            .arg(cssColor(withOpacity(kOrange, theme.isDark() ? 0.2 : 0.1)),
                 cssColor(withOpacity(kOrange, 0.45))));
    m_banner->setStyleSheet(
        QStringLiteral("QFrame#clientReportDateBanner { background: %1; border: 1px solid %2;"
                       " border-radius: 14px; }")
            .arg(cssColor(withOpacity(theme.scheme.primary, theme.isDark() ? 0.22 : 0.08)),
                 cssColor(withOpacity(theme.scheme.primary, 0.4))));
}

// Gives callers a profile in every case: a default one when there is no provider or no accountant
// is known. They then ask the profile what it carries instead of testing for null.
AccountantProfile ClientReportsScreen::accountant() const
{
    return m_auth && m_auth->accountant() ? *m_auth->accountant() : AccountantProfile();
}

// Redraws everything that depends on data from m_state, m_showClientSelector and
// m_filteredClients. It may run at any time and any number of times, so it sets each value
// outright instead of changing the previous one. Without a selected client it stops halfway,
// leaving the statement part hidden and its old contents untouched.
void ClientReportsScreen::refresh()
{
    const AppLocalizations l10n = catalogueOf(this);
    const ClientReportLocalizations texts = l10n.clientReport();
    const AppTheme &theme = AppThemeApplier::current();
    const auto &selected = m_state->selectedClient();
    const bool loading = m_state->isLoading();
    // An empty list counts as "no clients" only once loading has ended; otherwise that message
    // would flash up before the first answer arrives.
    const bool noClients = !loading && m_state->clients().isEmpty();
    m_loading->setVisible(loading);
    m_noClients->setVisible(noClients);
    m_scroll->setVisible(!loading && !noClients);
    // Filter, share and PDF all need a client. Their handlers check again themselves, so they
    // don't depend on the buttons being disabled.
    m_dateButton->setEnabled(selected.has_value());
    m_shareButton->setEnabled(selected.has_value());
    m_pdfButton->setEnabled(selected.has_value());
    m_dateButton->setIcon(QIcon(appIconPixmap(
        AppIcon::filterOff, 22, m_state->hasDateRange() ? kAmber : theme.appBar.foreground, 2.0)));

    // Read once and used for the notice, its wording and the card's badge, so the three show the
    // same number.
    const QList<StatementRow> pending = m_state->pendingTransactions();
    m_pendingNotice->setVisible(selected && !pending.isEmpty());
    m_pendingTitle->setText(l10n.localDigits(l10n.report().reportPendingNotice(pending.size())));

    // Selector line.
    const bool open = m_showClientSelector;
    m_selectorToggle->setText(
        selected ? fix(ClientStatement::clientLabel(*selected)) : texts.selectClientPrompt());
    m_selectorToggle->setIcon(QIcon(clientIconPixmap(
        ClientIcon::person, 20,
        selected ? theme.scheme.primary : withOpacity(theme.scheme.onSurface, 0.6))));
    QFont toggleFont = themedFont(14, selected ? 700 : 400);
    m_selectorToggle->setFont(toggleFont);
    // The arrow sits in the padding at the end side, so the name never runs under it. Style
    // sheet boxes and alignments are written left to right and mirrored in right-to-left
    // layouts.
    m_selectorToggle->setStyleSheet(
        QStringLiteral("QPushButton#clientReportSelectorToggle { text-align: left; padding: 6px 36px"
                       " 6px 10px; border: 1px solid %1; border-radius: 12px; background: %2; }")
            .arg(cssColor(withOpacity(theme.scheme.primary, 0.35)),
                 selected ? cssColor(withOpacity(theme.scheme.primary, 0.08))
                          : QStringLiteral("transparent")));
    m_selectorToggle->setProperty("open", open);
    // The arrow is only a picture; this passes the open or closed state on to screen readers.
    m_selectorToggle->setAccessibleDescription(open ? QStringLiteral("open")
                                                    : QStringLiteral("closed"));
    if (auto *arrow = m_selectorToggle->findChild<QLabel *>(QStringLiteral("clientReportArrow"))) {
        arrow->setPixmap(appIconPixmap(open ? AppIcon::arrowDropUp : AppIcon::arrowDropDown, 22,
                                       theme.scheme.onSurface, 2.0));
        placeSelectorArrow();
    }
    {
        // Brings the box in line with the state when the scope was changed elsewhere. findData()
        // answers -1 for a scope with no entry, and the box then stays as it is.
        const int index = m_scope->findData(scopeName(m_state->periodScope()));
        if (index >= 0 && m_scope->currentIndex() != index)
            m_scope->setCurrentIndex(index);
    }
    m_selectorList->setVisible(open);
    // The list shows m_filteredClients, not the state's full list. The copy is filled when the
    // selector is toggled, searched or used to choose, so it is still empty before the selector is
    // first opened.
    m_clientModel->setClients(m_filteredClients, selected ? selected->id : QString());
    m_noMatch->setVisible(open && m_filteredClients.isEmpty());
    m_clientList->setVisible(!m_filteredClients.isEmpty());
    // Allows 36 per row plus 6, up to 300: three clients ask for 114, eight for 294, and nine
    // would ask for 330 but get 300, after which the list scrolls. Without a minimum the
    // surrounding column could squeeze it to a few rows.
    m_clientList->setMinimumHeight(qMin(300, int(m_filteredClients.size()) * 36 + 6));

    m_prompt->setVisible(!selected);
    m_statement->setVisible(selected.has_value());
    // Everything below reads the selected client, so this return also guards the dereference that
    // follows.
    if (!selected)
        return;

    m_banner->setVisible(m_state->hasDateRange());
    m_bannerTitle->setText(DateFilterService::buildDateFilterText(
        m_state->startDate(), m_state->endDate(), l10n.localeName()));

    const Client &c = *selected;
    // One value per row of m_infoRows, in the order of buildInfoCard(). A missing father's name is
    // worded as unknown and a missing joining date as not recorded, while a missing phone or
    // national id leaves its row blank.
    const QStringList values{
        fix(c.fullName), fix(c.fatherName.value_or(texts.unknownValue())),
        BidiText::withTypedRuns(
            PersianNumberUtils::toPersianDigits(c.phoneNumber.value_or(QString()))),
        PersianNumberUtils::toPersianDigits(c.nationalId.value_or(QString())),
        c.createdAt.isValid() ? AfghanCalendar::toAfghanDate(c.createdAt) : texts.notRecorded()};
    for (int i = 0; i < m_infoRows.size(); ++i) {
        QLabel *value = m_infoRows[i].second;
        value->setText(values.value(i));
        // Row 2 is the phone number; this index has to move along if the rows are reordered.
        if (i == 2) {
            // Phone numbers read left to right on either page.
            value->setLayoutDirection(Qt::LeftToRight);
        }
    }

    rebuildSummary();
    // This count follows the filters in force, as does the list that the card opens.
    m_allCard->setCount(m_state->filteredTransactions().size());
    m_pendingCard->setCount(pending.size());
}

// Throws away the heading and the currency boxes and builds them anew from the state's summary.
// This spares any tracking of which currencies came or went, and it also picks up a new language
// or theme, but no pointer to these widgets may be kept across a refresh.
void ClientReportsScreen::rebuildSummary()
{
    const AppLocalizations l10n = catalogueOf(this);
    const ClientReportLocalizations texts = l10n.clientReport();
    const AppTheme &theme = AppThemeApplier::current();
    // takeAt() hands over the layout item but leaves the widget alive under m_summary, so both
    // have to be deleted. The loop ends when the column is empty and takeAt() returns null.
    while (QLayoutItem *item = m_summaryColumn->takeAt(0)) {
        if (QWidget *w = item->widget())
            delete w; // at once, so no stale card is found or painted
        delete item;
    }
    QLabel *heading =
        wrapped(m_summary, QStringLiteral("clientReportSummaryHeading"), 15, 700);
    heading->setText(texts.transactionSummaryByCurrency());
    m_summaryColumn->addWidget(heading);

    const StatementSummary &summary = m_state->transactionSummary();
    // suffix becomes part of the object names, label is the key for currencyName(), and always
    // keeps the box even when the client has no dealings in that currency.
    struct Entry
    {
        Currency currency;
        QString suffix;
        QString label;
        bool always;
    };
    // The order here is the order on the page. A client with dealings in dollars alone gets four
    // boxes: the three fixed ones and Dollar.
    const QList<Entry> entries{
        {Currency::Rial, QStringLiteral("rial"), QStringLiteral("Rial"), true},
        {Currency::ChequeToman, QStringLiteral("cheque_toman"), QStringLiteral("ChequeToman"), true},
        {Currency::Afghani, QStringLiteral("afghani"), QStringLiteral("Afghani"), true},
        {Currency::Kaldar, QStringLiteral("kaldar"), QStringLiteral("Kaldar"), false},
        {Currency::Dollar, QStringLiteral("dollar"), QStringLiteral("Dollar"), false},
        {Currency::Euro, QStringLiteral("euro"), QStringLiteral("Euro"), false},
        {Currency::Lira, QStringLiteral("lira"), QStringLiteral("Lira"), false},
    };
    // Turns an entry's label into its translated name. Lira is what remains at the end, so a
    // currency added to the entries needs its own test here or it will be shown as lira. Note that
    // "Rial" is worded with bankToman().
    const auto currencyName = [&](const QString &wire) {
        if (wire == QLatin1String("Rial"))
            return l10n.bankToman();
        if (wire == QLatin1String("ChequeToman"))
            return l10n.chequeToman();
        if (wire == QLatin1String("Afghani"))
            return l10n.afghani();
        if (wire == QLatin1String("Kaldar"))
            return l10n.kaldar();
        if (wire == QLatin1String("Dollar"))
            return l10n.dollar();
        if (wire == QLatin1String("Euro"))
            return l10n.euro();
        return l10n.lira();
    };
    for (const Entry &e : entries) {
        // The summary keeps its amounts in arrays by currency; this position is used for all the
        // figures of the box.
        const int index = StatementSummary::indexOf(e.currency);
        if (!e.always && !summary.hasActivity(index))
            continue;
        auto *box = new QFrame(m_summary);
        box->setObjectName(QStringLiteral("clientReportCurrency-") + e.suffix);
        box->setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid %2; border-radius: 12px;"
                                          " background: %3; }")
                               .arg(box->objectName(),
                                    cssColor(withOpacity(theme.scheme.onSurface, 0.12)),
                                    cssColor(withOpacity(theme.scheme.primary,
                                                         theme.isDark() ? 0.10 : 0.04))));
        auto *col = new QVBoxLayout(box);
        col->setContentsMargins(12, 10, 12, 10);
        col->setSpacing(4);
        QLabel *name = wrapped(box, box->objectName() + QStringLiteral("-name"), 14, 700);
        name->setText(fix(currencyName(e.label)));
        col->addWidget(name);
        // Adds one row with a label that wraps and a value that keeps its width. The key goes into
        // both names: for rial and "net" the value is "clientReportCurrency-rial-net" and the
        // label "clientReportCurrency-rial-label-net".
        auto line = [&](const QString &key, const QString &label, const QString &value,
                        const QColor &colour, bool bold) {
            auto *row = new QHBoxLayout;
            QLabel *l = wrapped(box, box->objectName() + QStringLiteral("-label-") + key, 13,
                                bold ? 700 : 400);
            l->setText(fix(label));
            auto *v = new QLabel(box);
            v->setObjectName(box->objectName() + QStringLiteral("-") + key);
            v->setFont(themedFont(bold ? 15 : 13, bold ? 700 : 600));
            v->setText(value);
            // Trailing means the right edge in left-to-right layouts and the left edge in
            // right-to-left ones, so the amounts line up at the far end either way.
            v->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
            setLabelColour(v, AppColors::textShadeOf(colour, theme.brightness));
            row->addWidget(l, 1);
            row->addWidget(v);
            col->addLayout(row);
        };
        const double deposits = summary.deposits[index];
        const double withdrawals = summary.withdrawals[index];
        const double net = summary.net(index);
        line(QStringLiteral("deposits"), texts.totalDeposited(),
             ClientStatement::formatCurrency(deposits), kGreen, false);
        line(QStringLiteral("withdrawals"), texts.totalWithdrawn(),
             ClientStatement::formatCurrency(withdrawals), kRed, false);
        // The summary holds a single commission figure, in afghani, so the row appears in that box
        // alone.
        if (e.currency == Currency::Afghani)
            line(QStringLiteral("commission"), texts.totalCommissionLabel(),
                 ClientStatement::formatCurrency(summary.commissionAfghani), kPurple, false);
        auto *rule = new QFrame(box);
        rule->setFrameShape(QFrame::HLine);
        col->addWidget(rule);
        // A net of exactly zero counts as green; only a balance below zero turns red.
        line(QStringLiteral("net"), texts.netBalanceLabel(), ClientStatement::formatBalance(net),
             net >= 0 ? kGreen : kRed, true);
        m_summaryColumn->addWidget(box);
    }
}

// Opens or closes the selector, in both cases starting over with an empty search and the full
// client list, so no earlier filter lingers.
void ClientReportsScreen::toggleClientSelector()
{
    m_showClientSelector = !m_showClientSelector;
    {
        // Unblocked, clear() would call filterClients() and so refresh() once more, before the
        // full list has been restored below.
        const QSignalBlocker block(m_search);
        m_search->clear();
    }
    m_filteredClients = m_state->clients();
    refresh();
    // Comes after refresh(), which has just made the search field visible, so the user can type at
    // once.
    if (m_showClientSelector)
        m_search->setFocus();
}

// Filters the state's full list each time, not the previous result; otherwise deleting a letter
// wouldn't bring back the clients it had removed.
void ClientReportsScreen::filterClients(const QString &text)
{
    m_filteredClients = ClientStatement::filterClients(m_state->clients(), text);
    refresh();
}

// Closes the selector, resets the search and asks the state to load the client. There is no
// refresh() here: the page redraws when the state reports its change.
void ClientReportsScreen::chooseClient(const Client &client)
{
    m_showClientSelector = false;
    {
        const QSignalBlocker block(m_search);
        m_search->clear();
    }
    m_filteredClients = m_state->clients();
    OwnedTask::start(this, m_state->loadClientData(client), "loadClientData");
}

// Hands the chosen range to the state through callbacks. They hold a QPointer because the sheet
// could call back after the screen, and with it the state, has been destroyed; the pointer is then
// null and the call is dropped.
void ClientReportsScreen::showDateFilter()
{
    if (!m_state->selectedClient())
        return;
    QPointer<ClientStatementState> state(m_state);
    DateFilterSheet::showDateFilterDialog(
        this,
        [state](const QDateTime &start, const QDateTime &end) {
            if (state)
                state->applyDateRange(start, end);
        },
        [state] {
            if (state)
                state->clearDateRange();
        });
}

// Builds the text form of the receipt from the current selection. An absent client is replaced by
// a default one, so the method can be called without a selection, though shareReceipt() turns that
// case away beforehand.
QString ClientReportsScreen::buildWhatsAppReceipt() const
{
    return ClientStatementReceipt::buildStatementText(
        m_state->selectedClient().value_or(Client()), m_state->transactionSummary(),
        accountant(), Clock::instance().nowUtc(), catalogueOf(this),
        SupportContacts::current().websiteHost);
}

// The picture takes the same client, totals, profile and clock as the text, but not the website
// host.
ReceiptImageData ClientReportsScreen::buildReceiptImageData() const
{
    return ClientStatementReceipt::buildStatementImage(
        m_state->selectedClient().value_or(Client()), m_state->transactionSummary(),
        accountant(), Clock::instance().nowUtc(), catalogueOf(this));
}

// Text and picture are both made before the first co_await, so they describe the same client even
// if another one is chosen while the share dialog is open. Nothing of the screen is used once the
// wait is over.
QCoro::Task<void> ClientReportsScreen::shareReceipt()
{
    if (!m_state->selectedClient())
        co_return;
    const QString text = buildWhatsAppReceipt();
    ReceiptImageData data = buildReceiptImageData();
    // A copy, so replacing the shared sharer during the wait doesn't destroy the one at work.
    ReceiptSharer sharer = receiptSharer();
    if (sharer) {
        QCoro::Task<void> shared = sharer(this, text, std::move(data));
        co_await std::move(shared);
    } else {
        QCoro::Task<void> shared = ReceiptShare::shareReceipt(this, text, std::move(data));
        co_await std::move(shared);
    }
}

// Copies all it needs into the request before it suspends, so a later change of client or filter
// doesn't reach a running export. A std::exception from the export ends up as a message on the
// page.
QCoro::Task<void> ClientReportsScreen::exportPdf()
{
    if (!m_state->selectedClient())
        co_return;
    const AppLocalizations l10n = catalogueOf(this);
    const ClientReportLocalizations texts = l10n.clientReport();
    const AccountantProfile p = accountant();
    // A reference into the state, good only until the co_await; a load that runs meanwhile may
    // replace the selected client.
    const Client &c = *m_state->selectedClient();
    // Turns a bound of the range into an Afghan calendar date. An open bound stays empty, so the
    // report can tell it from a date.
    const auto solar = [](const std::optional<QDateTime> &d) -> std::optional<QString> {
        return d ? std::optional<QString>(AfghanCalendar::toAfghanDate(d->date())) : std::nullopt;
    };
    ClientReportPdfRequest request;
    request.rows = m_state->filteredTransactions();
    // A name or shop the profile left out is worded; one sent empty prints as it is.
    request.accountantName = p.carriesFullName() ? p.fullName : texts.accountantFallback();
    request.accountantAddress = p.address;
    request.accountantPhone = p.phoneNumber;
    request.clientName = c.fullName;
    request.clientPhone = c.phoneNumber.value_or(QString());
    request.clientFatherName = c.fatherName;
    request.endDate = solar(m_state->endDate());
    request.shopName = p.carriesShopName() ? p.shopName : texts.notRecorded();
    request.startDate = solar(m_state->startDate());
    request.periodScopeLabel = l10n.report().reportPeriodScope(scopeName(m_state->periodScope()));
    // The screen may be destroyed while the export runs. The failure text lives in the coroutine,
    // but the message needs the screen, so self is tested before this is used again.
    QPointer<ClientReportsScreen> self(this);
    QString failure;
    try {
        QCoro::Task<void> run = ClientReportPdf::export_(m_exportPdf, this, std::move(request));
        co_await std::move(run);
    } catch (const std::exception &e) {
        // Drops the technical prefix: "Exception: no space left" is shown as "no space left".
        failure = QString::fromUtf8(e.what()).remove(QStringLiteral("Exception: "));
    }
    // failure stays null unless something was thrown, so a finished export passes here silently.
    if (self && !failure.isNull())
        AppMessage::snackBar(this, AppMessageKind::error, failure);
}

void ClientReportsScreen::navigateToAllTransactions()
{
    openList(false);
}

// Having no pending rows leads to a warning in place of an empty list. The selection is checked
// first, since the warning only makes sense for a chosen client.
void ClientReportsScreen::navigateToPendingTransactions()
{
    if (!m_state->selectedClient())
        return;
    if (m_state->pendingTransactions().isEmpty()) {
        AppMessage::snackBar(this, AppMessageKind::warning,
                             catalogueOf(this).clientReport().noPendingTransactions());
        return;
    }
    openList(true);
}

// Collects a snapshot of the statement for the list page and gives it callbacks to read fresh rows
// and to report changes. The page then works without a pointer to this screen.
void ClientReportsScreen::openList(bool pendingOnly)
{
    if (!m_state->selectedClient())
        return;
    const ClientReportLocalizations texts = catalogueOf(this).clientReport();
    const Client &c = *m_state->selectedClient();
    const AccountantProfile p = accountant();
    const QString name = c.fullName;
    StatementListArguments args;
    args.title = pendingOnly ? texts.pendingTransactionsFor(name) : texts.allTransactionsFor(name);
    // These are the rows shown at first; loadRows reads later ones with the same pendingOnly, so a
    // pending list stays a pending list after a reload.
    args.rows = pendingOnly ? m_state->pendingTransactions() : m_state->filteredTransactions();
    args.accountantName = p.carriesFullName() ? p.fullName : texts.accountantFallback();
    // The accountant's name comes from the profile in both cases; only the address, phone and shop
    // depend on who is signed in.
    if (m_auth && m_auth->clientAccountantInfo()) {
        // A signed-in client's accountant, as the service told it.
        const ClientAccountantInfo &info = *m_auth->clientAccountantInfo();
        args.accountantAddress = info.address;
        args.accountantPhone = info.phoneNumber;
        args.shopName = info.shopName;
    } else {
        args.accountantAddress = p.address;
        args.accountantPhone = p.phoneNumber;
        args.shopName = p.shopName;
    }
    args.clientId = c.id;
    args.clientName = name;
    args.clientFatherName = c.fatherName.value_or(QString());
    args.clientPhone = c.phoneNumber.value_or(QString());
    QPointer<ClientStatementState> state(m_state);
    // The list may outlive the statement. Throwing then makes the reload fail openly; an empty
    // result would look like a client without transactions.
    args.loadRows = [state, pendingOnly]() -> QCoro::Task<QList<StatementRow>> {
        if (!state)
            throw std::runtime_error("The statement has closed.");
        QCoro::Task<QList<StatementRow>> read = state->reloadRows(pendingOnly);
        co_return co_await std::move(read);
    };
    // After a change made in the list, the selected client is loaded again so that the totals and
    // badges here follow. The client is looked up at that moment, so it is whoever is selected by
    // then.
    args.onStatementChanged = [state] {
        if (state && state->selectedClient()) {
            OwnedTask::start(state, state->loadClientData(*state->selectedClient()),
                             "loadClientData");
        }
    };
    args.exportPdf = m_exportPdf;
    // Created without a parent: on a stack it is pushed as a page, otherwise it becomes a window
    // that deletes itself. args has been moved from and must not be read after this line.
    auto *list = new EnhancedTransactionsListScreen(std::move(args), m_permissions);
    // Asks for the stack with Reach::window, whereas the back button uses the plain lookup that
    // finds the nearest one.
    if (PageStack *navigator = PageStack::of(this, PageStack::Reach::window)) {
        navigator->push(list);
    } else {
        // Outside a navigator (tests, embedded pages) the list opens as its own window.
        list->setAttribute(Qt::WA_DeleteOnClose);
        // No stack is there to go back on, so the page's back request closes the window, which
        // also deletes it.
        connect(list, &EnhancedTransactionsListScreen::backRequested, list, &QWidget::close);
        // A window without a parent doesn't inherit these from the screen, so language and
        // direction are passed on by hand.
        list->setLocale(locale());
        list->setLayoutDirection(layoutDirection());
        list->resize(size());
        list->show();
    }
}

// Puts the arrow at the end side of the toggle, inside the 36 pixel padding that refresh()
// reserves in the style sheet. It is called on a resize and from refresh(), the latter covering a
// change of layout direction.
void ClientReportsScreen::placeSelectorArrow()
{
    auto *arrow = m_selectorToggle->findChild<QLabel *>(QStringLiteral("clientReportArrow"));
    if (!arrow)
        return;
    const QRect toggle = m_selectorToggle->rect();
    // For a toggle of 300 by 44, right() is 299, so the 22 pixel arrow starts at 269 across and 11
    // down. visualRect() mirrors that for right-to-left layouts, where it starts at 9.
    const QRect logical(toggle.right() - 8 - 22, (toggle.height() - 22) / 2, 22, 22);
    arrow->setGeometry(QStyle::visualRect(layoutDirection(), toggle, logical));
}

// Only looks on: the event goes to the base class afterwards, so the button still handles its own
// resize.
bool ClientReportsScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_selectorToggle && event->type() == QEvent::Resize)
        placeSelectorArrow();
    return QWidget::eventFilter(watched, event);
}

// Rewords and redraws the page when language, palette or direction changes while it is open. Both
// calls are needed, since texts such as the currency boxes are written by refresh() and not by
// retranslate().
void ClientReportsScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // m_title is filled early in build(); such an event arriving before that finds no widgets to
    // update.
    if (!m_title)
        return;
    const auto type = event->type();
    if (type == QEvent::LocaleChange || type == QEvent::LanguageChange ||
        type == QEvent::PaletteChange || type == QEvent::LayoutDirectionChange) {
        retranslate();
        refresh();
    }
}
