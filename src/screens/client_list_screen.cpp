/*
 * Shows the clients in a searchable list under an app bar, with a count, a notice about phone
 * collisions and a floating add button. The widgets are built once; after that restyle() gives
 * them colours, retranslate() gives them texts, and refreshView() copies the state object's data
 * into them whenever it signals a change. Loading and discarding run as coroutines, which hold the
 * page by a QPointer because it may be gone when they resume. The menu on a card and the add
 * button lead to other pages, and the list is loaded again once such a page is destroyed.
 */
#include "screens/client_list_screen.h"

#include "l10n/app_localizations.h"
#include "l10n/archive_localizations.h"
#include "l10n/load_failure_text.h"
#include "providers/permission_provider.h"
#include "providers/workspace_data_changes.h"
#include "screens/add_client_screen.h"
#include "screens/client_list_model.h"
#include "screens/client_screen_parts.h"
#include "screens/edit_client_screen.h"
#include "utils/owned_task.h"
#include "utils/persian_number_utils.h"
#include "utils/value_readers.h"
#include "widgets/app_icons.h"
#include "widgets/app_message.h"
#include "widgets/app_theme_applier.h"
#include "widgets/back_control.h"
#include "widgets/busy_indicator.h"
#include "widgets/client_icons.h"
#include "widgets/dialog_presenter.h"
#include "widgets/load_error_view.h"
#include "widgets/parts.h"
#include "widgets/start_alignment.h"
#include "widgets/themed_text.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace ClientScreenParts;

namespace {

// Asked afresh at each call. A colour chosen from it and then stored, as in a style sheet, stays
// as it was until restyle() runs again.
bool isDark()
{
    return AppThemeApplier::current().brightness == Brightness::dark;
}

// The body's vertical gradient, repainted in the theme in effect.
class GradientBody : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // The gradient runs over the widget's current height, so a resize stretches it. Its colours
    // are picked while painting, which is why restyle() has nothing to set here.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, isDark() ? QColor(0x21, 0x21, 0x21) : QColor(0xE3, 0xF2, 0xFD));
        gradient.setColorAt(1, isDark() ? QColor(0x42, 0x42, 0x42) : QColor(0xF5, 0xF5, 0xF5));
        painter.fillRect(rect(), gradient);
    }
};

// English text passes through unchanged; text in any other language goes through the Persian digit
// conversion.
QString localDigits(const QWidget *widget, const QString &text)
{
    return language(widget) == TextLanguage::English ? text
                                                     : PersianNumberUtils::toPersianDigits(text);
}

// QLabel derives from QFrame, so the first rule also matches the labels inside the card. The
// second rule takes the box off them again, and must come after the first because both selectors
// weigh the same and the later one wins.
void tint(QFrame *card, const QColor &colour)
{
    card->setStyleSheet(QStringLiteral("QFrame { background: %1; border: 1px solid %2;"
                                       " border-radius: 14px; }"
                                       " QLabel { background: transparent; border: none; }")
                            .arg(cssColor(colour), cssColor(AppThemeApplier::current().card.border)));
}

} // namespace

// The state is created before build(), whose last steps already read it through refreshView(). The
// signals are connected after build(), so a change finds its widgets in place.
ClientListScreen::ClientListScreen(PermissionProvider *permissions, QWidget *parent)
    : Page(parent), m_permissions(permissions),
      m_state(new ClientListState(ClientListState::Sources::standard(), this))
{
    setObjectName(QStringLiteral("clientListScreen"));
    build();
    connect(m_state, &ClientListState::changed, this, &ClientListScreen::refreshView);
    // Changes to the workspace's data from elsewhere run the same load as the refresh button.
    WorkspaceDataChanges::follow(
        this, [this] { OwnedTask::start(this, loadClients(), "loadClients"); });
    // The first load. The constructor doesn't wait for it; what it brings reaches the widgets
    // through the state's change signal.
    OwnedTask::start(this, loadClients(), "loadClients");
}

ClientListScreen::~ClientListScreen() = default;

// The order matters: addArea() creates the delegate that is given its trailing room below, and the
// three calls at the end touch widgets from all the parts above them.
void ClientListScreen::build()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    addAppBar(column);

    m_body = new GradientBody(this);
    auto *body = new QVBoxLayout(m_body);
    // No margin at the bottom, so the cards scroll right down to the page's edge and pass under
    // the add button.
    body->setContentsMargins(16, 10, 16, 0);
    body->setSpacing(8);
    addSearchCard(body);
    addCountCard(body);
    addCollisionNotice(body);
    addArea(body);
    column->addWidget(m_body, 1);

    // A child of the page that is in no layout, so that it can float over the list.
    // placeAddButton() positions it by hand.
    m_add = new QToolButton(this);
    m_add->setObjectName(QStringLiteral("client-list-add"));
    m_add->setCursor(Qt::PointingHandCursor);
    m_add->setFixedSize(56, 56);
    // 80 pixels in all. The 56 repeats the fixed size set above and the 16 repeats the margin in
    // placeAddButton(), so a change to either belongs here as well.
    m_add->setIconSize(QSize(26, 26));
    // The button's height and its margin, and a little air above it.
    m_delegate->setTrailingRoom(56 + 16 + 8);
    connect(m_add, &QToolButton::clicked, this, &ClientListScreen::openAddClient);
    m_add->raise();

    // restyle() also records the brightness that changeEvent() compares with later.
    restyle();
    retranslate();
    refreshView();
}

// The title, the refresh icon and the names start out empty; retranslate() and restyle() fill them
// in.
void ClientListScreen::addAppBar(QVBoxLayout *column)
{
    AppBarParts bar = appBar(this, QString(), QStringLiteral("client-list"));
    m_appBar = bar.frame;
    m_title = bar.title;
    m_back = bar.back;
    connect(m_back, &QToolButton::clicked, this, &ClientListScreen::backRequested);
    m_refresh = appBarButton(m_appBar, QPixmap(), QString());
    m_refresh->setObjectName(QStringLiteral("client-list-refresh"));
    connect(m_refresh, &QToolButton::clicked, this,
            [this] { OwnedTask::start(this, loadClients(), "loadClients"); });
    bar.frame->addTrailing(m_refresh);
    column->addWidget(m_appBar);
}

void ClientListScreen::addSearchCard(QVBoxLayout *body)
{
    m_searchCard = card(m_body, {}, 4, 8);
    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(8, 0, 8, 0);
    auto *searchIcon = new QLabel(m_searchCard);
    // The icon has no member of its own: restyle() finds it by this name, so the two strings must
    // stay equal.
    searchIcon->setObjectName(QStringLiteral("client-list-search-icon"));
    searchIcon->setFixedSize(20, 20);
    m_search = new QLineEdit(m_searchCard);
    m_search->setObjectName(QStringLiteral("client-list-search"));
    m_search->setFrame(false);
    // Without a border and background of its own, the field looks like part of the card around it.
    m_search->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: transparent; }"));
    searchRow->addWidget(searchIcon);
    searchRow->addWidget(m_search, 1);
    // The cast is unchecked and relies on card() having given the frame a vertical box layout.
    static_cast<QVBoxLayout *>(m_searchCard->layout())->addLayout(searchRow);
    // Sent on each change of the text, not only on Enter, so the search follows the typing.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_state->setSearchQuery(text);
    });
    body->addWidget(m_searchCard);
}

// How many clients show, and the list's heading.
void ClientListScreen::addCountCard(QVBoxLayout *body)
{
    m_countCard = new QFrame(m_body);
    m_countCard->setObjectName(QStringLiteral("client-list-count-card"));
    auto *countRow = new QHBoxLayout(m_countCard);
    countRow->setContentsMargins(14, 10, 14, 10);
    m_count = new QLabel(m_countCard);
    m_count->setObjectName(QStringLiteral("client-list-count"));
    m_count->setFont(themedFont(14, 700));
    m_heading = new QLabel(m_countCard);
    m_heading->setObjectName(QStringLiteral("client-list-heading"));
    m_heading->setFont(themedFont(13, 500));
    // Trailing follows the layout direction: the heading ends at the right edge in left-to-right
    // and at the left edge in right-to-left.
    m_heading->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    m_heading->setWordWrap(true);
    m_count->setWordWrap(true);
    StartAlignment::apply(m_count);
    // Equal stretch shares the row between the two labels, and as both wrap, a long translation
    // grows downwards instead of squeezing out its neighbour.
    countRow->addWidget(m_count, 1);
    countRow->addWidget(m_heading, 1);
    body->addWidget(m_countCard);
}

// Shown while a client could not be synchronised because its phone number is taken.
void ClientListScreen::addCollisionNotice(QVBoxLayout *body)
{
    m_notice = new QFrame(m_body);
    m_notice->setObjectName(QStringLiteral("client-list-collision-notice"));
    auto *noticeRow = new QHBoxLayout(m_notice);
    noticeRow->setContentsMargins(14, 10, 14, 10);
    noticeRow->setSpacing(10);
    m_noticeIcon = new QLabel(m_notice);
    m_noticeIcon->setFixedSize(24, 24);
    auto *noticeTexts = new QVBoxLayout;
    m_noticeTitle = new QLabel(m_notice);
    m_noticeTitle->setFont(themedFont(14, 700));
    m_noticeTitle->setWordWrap(true);
    m_noticeText = new QLabel(m_notice);
    m_noticeText->setFont(themedFont(13, 400));
    m_noticeText->setWordWrap(true);
    StartAlignment::apply(m_noticeTitle);
    StartAlignment::apply(m_noticeText);
    noticeTexts->addWidget(m_noticeTitle);
    noticeTexts->addWidget(m_noticeText);
    // Kept at the top, so the icon stays beside the title when the guidance wraps over several
    // lines.
    noticeRow->addWidget(m_noticeIcon, 0, Qt::AlignTop);
    noticeRow->addLayout(noticeTexts, 1);
    // Hidden until refreshView() finds at least one collision in the state.
    m_notice->hide();
    body->addWidget(m_notice);
}

// Loading, the list, the empty view or the error view, one at a time.
void ClientListScreen::addArea(QVBoxLayout *body)
{
    m_area = new QStackedWidget(m_body);
    m_area->setObjectName(QStringLiteral("client-list-area"));
    // This page has to be the first one added: refreshView() selects it by index 0, while the
    // other three are selected by pointer.
    auto *loadingPage = new QWidget(m_area);
    auto *loadingColumn = new QVBoxLayout(loadingPage);
    m_loading = new BusyIndicator(36, loadingPage);
    m_loading->setObjectName(QStringLiteral("client-list-loading"));
    // One part of the free height goes above the indicator and two below, so it sits somewhat
    // above the middle: with 300 spare pixels, 100 are above and 200 below.
    loadingColumn->addStretch(1);
    loadingColumn->addWidget(m_loading, 0, Qt::AlignHCenter);
    loadingColumn->addStretch(2);
    m_area->addWidget(loadingPage);

    addList();
    addEmptyView();
    // A ledger that could not be read must not look like one without clients.
    m_failed = new LoadErrorView([this] { OwnedTask::start(this, loadClients(), "loadClients"); },
                                 m_area);
    m_failed->setObjectName(QStringLiteral("client-list-error"));
    m_area->addWidget(m_failed);
    body->addWidget(m_area, 1);
}

// The view takes ownership of neither its model nor its delegate, so both are given the page as
// their parent.
void ClientListScreen::addList()
{
    m_model = new ClientListModel(this);
    m_delegate = new ClientCardDelegate(this);
    m_list = new QListView(m_area);
    m_list->setObjectName(QStringLiteral("client-list-view"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // By the pixel rather than by the item, as a whole card is a tall step to jump.
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab then leaves the list for the next control; the arrow keys move between the cards.
    m_list->setTabKeyNavigation(false);
    m_list->setResizeMode(QListView::Adjust);
    // Makes the view emit customContextMenuRequested, with a position in the viewport's
    // coordinates, in place of handling the request itself.
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // Two filters are needed because mouse events arrive at the viewport and key events at the
    // list itself. eventFilter() tells them apart by the watched object.
    m_list->viewport()->installEventFilter(this);
    m_list->installEventFilter(this);
    connect(m_list, &QListView::customContextMenuRequested, this, [this](const QPoint &pos) {
        // The index is invalid over the empty room below or beside the cards, and no menu opens
        // there.
        const QModelIndex index = m_list->indexAt(pos);
        if (index.isValid())
            showCardMenu(index.row(), m_list->viewport()->mapToGlobal(pos));
    });
    m_area->addWidget(m_list);
}

// Serves both a ledger without clients and a search without matches; the second label, which
// quotes the query, is shown by refreshView() only when there is a query.
void ClientListScreen::addEmptyView()
{
    m_empty = new QWidget(m_area);
    m_empty->setObjectName(QStringLiteral("client-list-empty"));
    auto *emptyColumn = new QVBoxLayout(m_empty);
    m_emptyIcon = new QLabel(m_empty);
    m_emptyIcon->setFixedSize(64, 64);
    m_emptyText = new QLabel(m_empty);
    m_emptyText->setObjectName(QStringLiteral("client-list-empty-text"));
    m_emptyText->setFont(themedFont(16, 600));
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setWordWrap(true);
    m_emptyQuery = new QLabel(m_empty);
    m_emptyQuery->setObjectName(QStringLiteral("client-list-empty-query"));
    m_emptyQuery->setFont(themedFont(13, 400));
    m_emptyQuery->setAlignment(Qt::AlignCenter);
    m_emptyQuery->setWordWrap(true);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(m_emptyIcon, 0, Qt::AlignHCenter);
    emptyColumn->addWidget(m_emptyText);
    emptyColumn->addWidget(m_emptyQuery);
    emptyColumn->addStretch(2);
    m_area->addWidget(m_empty);
}

// Sets the texts that depend on the language alone. Those that also depend on the data, such as
// the count, the heading and the error, are left to refreshView() at the end, so it must stay the
// last call.
void ClientListScreen::retranslate()
{
    const AppLocalizations l10n = catalogue(this);
    m_title->setText(l10n.clientManagementTitle());
    m_search->setPlaceholderText(l10n.searchClients());
    m_search->setAccessibleName(l10n.searchClients());
    m_refresh->setAccessibleName(t(this, QStringLiteral("Refresh"), QStringLiteral("تازه‌سازی"),
                                   QStringLiteral("تازه کول")));
    // Read back from the accessible name, so the tooltip and what a screen reader says cannot
    // differ.
    m_refresh->setToolTip(m_refresh->accessibleName());
    m_add->setAccessibleName(l10n.addNewClient());
    m_add->setToolTip(l10n.addNewClient());
    m_noticeTitle->setText(l10n.oneClientSyncFailed());
    m_noticeText->setText(l10n.phoneAlreadyRegisteredGuidance());
    m_emptyText->setText(l10n.noClientsFound());
    // An empty name leaves just the words that stand before it, which the delegate paints in front
    // of each father's name.
    const QString fatherPrefix = l10n.fatherValue(QString());
    m_delegate->setTexts({fatherPrefix, l10n.clientUsernameLabel(), l10n.unsyncedPhoneCollision(),
                          QString()});
    BackControl::apply(m_back, AppThemeApplier::current().appBar.foreground);
    refreshView();
}

// Colours held in style sheets, labels and pixmaps do not follow a theme switch by themselves, so
// each one is made again here.
void ClientListScreen::restyle()
{
    const AppTheme &theme = AppThemeApplier::current();
    // Recorded before any style sheet is set below. Setting one can bring another palette change,
    // and changeEvent() then sees the same brightness and stops.
    m_styledFor = theme.brightness;
    const QColor text = theme.scheme.onSurface;
    m_refresh->setIcon(QIcon(clientIconPixmap(ClientIcon::refresh, 24, theme.appBar.foreground)));
    tint(m_countCard, isDark() ? QColor(0x37, 0x47, 0x4F) : QColor(0xE1, 0xF5, 0xFE));
    tint(m_notice, isDark() ? QColor(0x5F, 0x3A, 0x16) : QColor(0xFF, 0xF3, 0xCD));
    setLabelColour(m_count, text);
    setLabelColour(m_heading, withOpacity(text, 0.75));
    setLabelColour(m_noticeTitle, text);
    setLabelColour(m_noticeText, text);
    setLabelColour(m_emptyText, text);
    setLabelColour(m_emptyQuery, withOpacity(text, 0.7));
    m_noticeIcon->setPixmap(clientIconPixmap(ClientIcon::syncProblem, 24, QColor(0xFB, 0x8C, 0x00)));
    m_emptyIcon->setPixmap(clientIconPixmap(ClientIcon::people, 64, withOpacity(text, 0.4)));
    if (auto *icon = m_searchCard->findChild<QLabel *>(QStringLiteral("client-list-search-icon")))
        icon->setPixmap(appIconPixmap(AppIcon::search, 20, withOpacity(text, 0.6), 2.0));
    m_add->setIcon(QIcon(clientIconPixmap(ClientIcon::personAdd, 26, theme.scheme.onPrimary)));
    // The hover colour is the primary colour moved 0.12 of the way towards black.
    m_add->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none;"
                                        " border-radius: 16px; }"
                                        " QToolButton:hover { background: %2; }")
                             .arg(cssColor(theme.scheme.primary),
                                  cssColor(lerpColor(theme.scheme.primary, Qt::black, 0.12))));
    // The delegate takes the theme's colours as it paints, so a repaint is enough for the cards.
    m_list->viewport()->update();
}

// The base class handles the event first; after that the language, the direction and the theme are
// each brought up to date by the method that owns them.
void ClientListScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::LocaleChange:
        retranslate();
        break;
    case QEvent::LayoutDirectionChange:
        retranslate();
        // The add button floats at the end of the reading direction.
        placeAddButton();
        break;
    // Compares brightness alone: a palette change that stays light or stays dark leaves the
    // styling as it is.
    case QEvent::PaletteChange:
        // A theme switch; the style sheets set in restyle() must not start it again.
        if (AppThemeApplier::current().brightness != m_styledFor)
            restyle();
        break;
    default:
        break;
    }
}

void ClientListScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeAddButton();
    // Card heights depend on the width.
    m_list->doItemsLayout();
}

// move() takes plain coordinates that Qt does not mirror, so the side is chosen here. On a page of
// 800 by 600 the 56 pixel button goes to x = 800 - 16 - 56 = 728 and y = 528; in right-to-left x
// is 16.
void ClientListScreen::placeAddButton()
{
    const int margin = 16;
    const int x = layoutDirection() == Qt::RightToLeft ? margin : width() - margin - m_add->width();
    m_add->move(x, height() - margin - m_add->height());
    m_add->raise();
}

// Opens the card menu from the mouse and from the keyboard. Returning true keeps the event from
// the view; whatever is not handled here goes on to it as usual.
bool ClientListScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QModelIndex index = m_list->indexAt(mouse->position().toPoint());
        if (index.isValid() && mouse->button() == Qt::LeftButton) {
            // The menu button is painted by the delegate and is no widget, so a click on it is
            // recognised by geometry. The event position, visualRect() and the button's rectangle
            // are all in the viewport's coordinates.
            const QRect button =
                m_delegate->menuButtonRect(m_list->visualRect(index), m_list->layoutDirection());
            if (button.contains(mouse->position().toPoint())) {
                showCardMenu(index.row(), m_list->viewport()->mapToGlobal(button.bottomLeft()));
                // Only the release is held back; the press has already reached the view, so it can
                // still make the card current.
                return true;
            }
        }
    }
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QModelIndex index = m_list->currentIndex();
        // With no current card the key is left to the view.
        if (index.isValid() && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                                key->key() == Qt::Key_Menu)) {
            const QRect rect = m_list->visualRect(index);
            // There is no pointer position to go by, so the menu opens at the middle of the
            // current card.
            showCardMenu(index.row(), m_list->viewport()->mapToGlobal(rect.center()));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Works everything out from the state and keeps nothing from the previous call, so it may be
// called at any time once the widgets exist.
void ClientListScreen::refreshView()
{
    const AppLocalizations l10n = catalogue(this);
    const QList<Client> matches = filteredClients();
    const QString &query = m_state->searchQuery();
    m_count->setText(localDigits(this, l10n.totalClientsCount(displayedClientCount())));
    m_heading->setText(query.isEmpty() ? l10n.allClientsList() : l10n.searchResults());
    // Depends on all collisions in the state and not on the matches, so a search that filters such
    // a client out does not hide the notice.
    m_notice->setVisible(!m_state->phoneCollisionClientIds().isEmpty());
    m_model->setClients(matches, m_state->phoneCollisionClientIds());
    m_emptyQuery->setText(l10n.noSearchResultFor(query));
    m_emptyQuery->setVisible(!query.isEmpty());
    m_failed->setTexts(loadFailureText(l10n, m_state->failureFault()),
                       l10n.archive().retry());
    // A count over a ledger that could not be read would say it holds no clients.
    const bool failed = !m_state->isLoading() && !m_state->failure().isEmpty();
    m_countCard->setVisible(!failed);
    // The order is the priority. Loading comes first, so a retry shows the indicator and not the
    // previous error; a failure comes before the rows, so clients that still match do not cover it
    // up. The empty view is left for a finished load without failure and without matches.
    if (m_state->isLoading())
        m_area->setCurrentIndex(0);
    else if (failed)
        m_area->setCurrentWidget(m_failed);
    else if (!matches.isEmpty())
        m_area->setCurrentWidget(m_list);
    else
        m_area->setCurrentWidget(m_empty);
}

// Says that a load has ended, not that it went well: a failure is kept in the state, where
// refreshView() reads it. The page may be destroyed during the wait, so nothing of it is touched
// before the check.
QCoro::Task<void> ClientListScreen::loadClients()
{
    QPointer<ClientListScreen> self(this);
    co_await m_state->load();
    if (self)
        Q_EMIT loadFinished();
}

// Returns null for a row outside the model. Otherwise the menu is already showing when this
// returns, and the pointer is good only until the menu closes, as it then deletes itself.
QMenu *ClientListScreen::showCardMenu(int row, const QPoint &globalPos)
{
    if (row < 0 || row >= m_model->rowCount())
        return nullptr;
    const AppLocalizations l10n = catalogue(this);
    const AppTheme &theme = AppThemeApplier::current();
    // A copy, because a sync or a search can replace the rows while the menu is open. The actions
    // carry this client and not the row number, which might by then belong to someone else.
    const Client client = m_model->clientAt(row);
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("client-card-menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setLayoutDirection(layoutDirection());
    QPointer<ClientListScreen> self(this);
    // A registration stopped by a phone collision can only be discarded; editing, archiving and
    // resetting the password are offered for the other clients.
    if (m_model->isCollision(row)) {
        QAction *discard = menu->addAction(
            QIcon(clientIconPixmap(ClientIcon::deleteBin, 20, theme.scheme.error)),
            l10n.deleteUnsyncedRegistration());
        discard->setObjectName(QStringLiteral("discard_phone_collision"));
        connect(discard, &QAction::triggered, this, [self, client] {
            if (self)
                OwnedTask::start(self, self->discardPhoneCollisionClient(client),
                                 "discardPhoneCollisionClient");
        });
    } else {
        QAction *edit = menu->addAction(
            QIcon(clientIconPixmap(ClientIcon::edit, 20, theme.scheme.primary)), l10n.edit());
        edit->setObjectName(QStringLiteral("edit"));
        connect(edit, &QAction::triggered, this, [self, client] {
            if (self)
                self->editClient(client);
        });
        QAction *archive = menu->addAction(
            QIcon(appIconPixmap(AppIcon::archive, 20, QColor(0xFFE65100), 2.0)),
            l10n.archiveOrCloseAccount());
        archive->setObjectName(QStringLiteral("archive_or_close"));
        connect(archive, &QAction::triggered, this, [self, client] {
            if (self) {
                OwnedTask::start(self, self->archiveOrCloseClient(client), "archiveOrCloseClient");
            }
        });
        QAction *reset = menu->addAction(
            QIcon(appIconPixmap(AppIcon::lockReset, 20, QColor(0xFFFF9800), 2.0)),
            l10n.resetPassword());
        reset->setObjectName(QStringLiteral("reset_password"));
        connect(reset, &QAction::triggered, this, [self, client] {
            if (self) {
                OwnedTask::start(self, self->resetPassword(client.id, client.fullName),
                                 "resetPassword");
            }
        });
    }
    // popup() returns at once, unlike exec(), so the choice arrives later through the actions'
    // signals.
    menu->popup(globalPos);
    return menu;
}

void ClientListScreen::editClient(const Client &client)
{
    auto *page = new EditClientScreen(m_permissions, client);
    QPointer<ClientListScreen> self(this);
    // Reloads when the page goes away, whether or not anything was saved. Connected before the
    // page opens, so its end cannot be missed.
    connect(page, &QObject::destroyed, this, [self] {
        if (self)
            OwnedTask::start(self, self->loadClients(), "loadClients");
    });
    openPage(this, page);
}

void ClientListScreen::openAddClient()
{
    auto *page = new AddClientScreen(m_permissions);
    QPointer<ClientListScreen> self(this);
    // As after an edit, the reload hangs on the page's destruction and needs no result from it.
    connect(page, &QObject::destroyed, this, [self] {
        if (self)
            OwnedTask::start(self, self->loadClients(), "loadClients");
    });
    openPage(this, page);
}

// Asks first and discards only after a yes. The client is taken by value: the coroutine outlives
// the call that started it, so a reference could be left pointing at nothing.
QCoro::Task<void> ClientListScreen::discardPhoneCollisionClient(Client client)
{
    QPointer<ClientListScreen> self(this);
    const AppLocalizations l10n = catalogue(this);
    const AppTheme &theme = AppThemeApplier::current();

    // The parent is the window, so the dialog belongs to the whole window and not to this page;
    // the page can therefore be gone by the time the answer comes.
    auto *dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("discard-collision-dialog"));
    dialog->setLayoutDirection(layoutDirection());
    dialog->setMaximumWidth(520);
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(20, 20, 20, 16);
    column->setSpacing(12);
    QLabel *title =
        label(l10n.unsyncedClientRegistration(), dialog, 17, 700, theme.scheme.onSurface);
    title->setObjectName(QStringLiteral("discard-collision-title"));
    QLabel *content =
        label(l10n.unsyncedClientRegistrationWarning(), dialog, 14, 400, theme.scheme.onSurface);
    content->setObjectName(QStringLiteral("discard-collision-text"));
    column->addWidget(title);
    column->addWidget(content);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(l10n.cancel(), dialog);
    cancel->setObjectName(QStringLiteral("discard-collision-cancel"));
    cancel->setFlat(true);
    auto *confirm = new QPushButton(l10n.deleteUnsyncedRegistration(), dialog);
    confirm->setObjectName(QStringLiteral("discard-collision-confirm"));
    confirm->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none;"
                                          " border-radius: 8px; padding: 8px 14px; }")
                               .arg(cssColor(theme.scheme.error), cssColor(theme.scheme.onError)));
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    column->addLayout(buttons);
    // The two buttons end the dialog with the result that is awaited below. Closing it with Escape
    // counts as a rejection too.
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);

    QCoro::Task<int> shown = presentAndDispose(dialog);
    const int answer = co_await std::move(shown);
    // The page is checked before the answer is used, since the next step calls a method on it.
    if (!self || answer != QDialog::Accepted)
        co_return;
    QCoro::Task<void> run = self->runDiscard(client);
    co_await run;
}

// The discard itself, without the question. It reports the result in a snack bar, unless the page
// has gone in the meantime.
QCoro::Task<void> ClientListScreen::runDiscard(Client client)
{
    QPointer<ClientListScreen> self(this);
    QCoro::Task<PageOutcome> discarding = m_state->discardPhoneCollision(client);
    const PageOutcome outcome = co_await std::move(discarding);
    // The members and the snack bar's parent below all need a living page, so this must come
    // straight after the wait.
    if (!self)
        co_return;
    // The reload inside the discard was a load of the page too.
    if (outcome.ok)
        Q_EMIT loadFinished();
    if (outcome.ok) {
        AppMessage::snackBar(this, AppMessageKind::success,
                             catalogue(this).unsyncedRegistrationDeleted());
        co_return;
    }
    // The message that came with the failure is preferred; the general text stands in when there
    // is none.
    AppMessage::snackBar(this, AppMessageKind::error,
                         outcome.message.value_or(catalogue(this).unsyncedRegistrationDeleteFailed()));
}
