/*
 * Builds the page for entering or editing a transaction and keeps its widgets in step with a
 * TransactionFormState, which holds the values, the checks and the submission. Construction makes
 * the widgets once, puts texts and colours on them, then copies the form into them. From there a
 * user's edit goes from widget to state, and the state's changed signal brings refresh() back to
 * copy the form out again. The m_refreshing flag keeps that copying from being taken for user
 * input. Dialogs, the date picker and saving are coroutines, so they check that the page still
 * exists after waiting.
 */
#include "screens/transaction_form_screen.h"
#include "widgets/parts.h"

#include "l10n/accounting_localizations.h"
#include "l10n/app_localizations.h"
#include "l10n/transaction_localizations.h"
#include "utils/afghan_calendar.h"
#include "utils/app_colors.h"
#include "utils/display_dates.h"
#include "utils/owned_task.h"
#include "utils/responsive.h"
#include "utils/text_input_formatters.h"
#include "utils/text_language.h"
#include "utils/theme_style.h"
#include "widgets/active_locale.h"
#include "widgets/afghan_date_picker.h"
#include "widgets/app_bar.h"
#include "widgets/app_button.h"
#include "widgets/app_icons.h"
#include "widgets/app_message.h"
#include "widgets/app_theme_applier.h"
#include "widgets/confirmation_dialog.h"
#include "widgets/content_width.h"
#include "widgets/dialog_presenter.h"
#include "widgets/directional_icon.h"
#include "widgets/formatted_line_edit.h"
#include "widgets/page_back.h"
#include "widgets/page_stack.h"
#include "widgets/receipt_share_dialog.h"
#include "widgets/searchable_dropdown.h"
#include "widgets/single_line_guard.h"
#include "widgets/start_alignment.h"
#include "widgets/themed_text.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStyle>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <string_view>

#include <stdexcept>

namespace {

// A card of the form (the shared card look) with its column.
std::pair<QFrame *, QVBoxLayout *> newCard(QWidget *list, const QString &name)
{
    auto *frame = new QFrame(list);
    // build() looks the card up by this name when it lays the page out, so the name must match an
    // entry in its order list exactly. The frame is a child of the list from here on but has no
    // place in the column until then.
    frame->setObjectName(name);
    frame->setProperty("card", true);
    auto *inner = new QVBoxLayout(frame);
    inner->setContentsMargins(14, 12, 14, 12);
    inner->setSpacing(8);
    return std::make_pair(frame, inner);
}

// The items carry no text yet, just the currency's wire name as data. retranslate() writes the
// visible names, while selection and the change handlers go by the data, so a language change
// cannot alter which currency is chosen.
QComboBox *currencyBox(QWidget *parent, const QString &name)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->setMinimumHeight(40);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (Currency c : enumValues<Currency>())
        box->addItem(QString(), wireName(c));
    return box;
}

// One sharer for the whole process, empty until setReceiptSharer() fills it. It is returned by
// reference so that the setter can assign to it, and submitForm() uses the app's own sharing while
// it is empty.
TransactionFormScreen::ReceiptSharer &receiptSharer()
{
    static TransactionFormScreen::ReceiptSharer sharer;
    return sharer;
}

// Starts hidden, so a field without an error leaves no gap under it; setError() shows the label
// once there is a text.
QLabel *errorLabel(QWidget *parent, const QString &name)
{
    QLabel *l = WidgetParts::wrapped(parent, name, 12, 400);
    l->hide();
    return l;
}

// The two cards of a pair are not linked by Qt. A click toggles the clicked card by itself, and
// refresh() then sets both from the form, so the form and not the button decides what looks
// selected.
QPushButton *choiceCard(QWidget *parent, const QString &name)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(name);
    b->setCheckable(true);
    b->setAutoExclusive(false);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(44);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setProperty("choiceCard", true);
    return b;
}

// A flat row: person-add icon and text at the start, a chevron at the end.
QPushButton *addClientRow(QWidget *parent, const QString &name)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    b->setProperty("addClientRow", true);
    b->setMinimumHeight(40);
    auto *row = new QHBoxLayout(b);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(8);
    for (const char *part : {"addClientIcon", "addClientText", "addClientChevron"}) {
        auto *l = new QLabel(b);
        l->setObjectName(QString::fromLatin1(part));
        // Without this the labels lying over the button could take the mouse events, and a press
        // on the icon or text might miss the row.
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Comparing with a string_view compares the characters; two plain char pointers would
        // compare addresses. Only the text gets stretch 1, which pushes the chevron to the far
        // end.
        row->addWidget(l, part == std::string_view("addClientText") ? 1 : 0);
    }
    return b;
}

// The property chooses the border in the page's style sheet: requiredField gives the thicker
// primary frame, optionalField the thin neutral one.
QLineEdit *field(QWidget *parent, const QString &name, bool required)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setProperty(required ? "requiredField" : "optionalField", true);
    e->setMinimumHeight(40);
    e->setMinimumWidth(60);
    return e;
}

// The received amount is required for a payment from the Safe, and marked so like every
// required title.
QString receivedTitle(const TransactionLocalizations &tx, const TransactionForm &form)
{
    return form.selectedMoneyRoute == MoneyRoute::Safe ? tx.txReceivedAmount() + QStringLiteral(" *")
                                                       : tx.txReceivedAmount();
}

// An amount field: the amount formatter on every edit, read left to right in every language.
QLineEdit *amountField(QWidget *parent, const QString &name, bool required)
{
    auto *e = new FormattedLineEdit(std::make_shared<CurrencyInputFormatter>(), parent);
    e->setObjectName(name);
    e->setProperty(required ? "requiredField" : "optionalField", true);
    e->setMinimumHeight(40);
    e->setMinimumWidth(60);
    e->setLayoutDirection(Qt::LeftToRight);
    // AlignAbsolute keeps the left edge literal. Without it Qt swaps left and right in a
    // right-to-left layout.
    e->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
    e->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return e;
}

// The field's text, not the signal's: a formatter may have replaced it meanwhile.
template <typename Edit, typename Read> void follow(Edit *edit, const bool &quiet, Read read)
{
    // The flag is captured by reference so that each signal reads its value at that moment; a copy
    // would keep the value it had while the page was being built. The edit is also the
    // connection's context, so the connection ends with it.
    QObject::connect(edit, &Edit::textChanged, edit, [edit, &quiet, read] {
        if (!quiet)
            read(edit);
    });
}

// An empty text means no error and hides the label, so the same call both shows and clears a
// message.
void setError(QLabel *l, const QString &text)
{
    l->setText(text);
    l->setVisible(!text.isEmpty());
}

// Finds the item by wire name and not by position. When the box has no such item the selection is
// left as it is, since findData() then gives -1 and setting that would clear the box.
template <typename E> void selectData(QComboBox *box, E value)
{
    const int i = box->findData(wireName(value));
    if (i >= 0 && box->currentIndex() != i)
        box->setCurrentIndex(i);
}

} // namespace

// The order matters. build() creates the widgets the later calls write to, the state needs its
// texts before the route names are read from it, and retranslate() fills the route chooser before
// refresh() selects in it. The changed signal is connected before the clients start loading, so
// what the loading changes reaches the page.
TransactionFormScreen::TransactionFormScreen(TransactionForm form,
                                             TransactionFormState::Sources sources,
                                             std::function<void()> onUpdated, QWidget *parent)
    : QWidget(parent),
      m_state(std::make_unique<TransactionFormState>(std::move(form), std::move(sources))),
      m_onUpdated(std::move(onUpdated))
{
    build();
    m_state->setTexts(catalogueOf(this));
    retranslate();
    refresh();
    connect(m_state.get(), &TransactionFormState::changed, this, &TransactionFormScreen::refresh);
    OwnedTask::start(this, m_state->loadClients(), "loadClients");
}

TransactionFormScreen::~TransactionFormScreen() = default;

// Replaces the way receipts are shared for every form page in the process, not just one. Passing
// an empty function brings back ReceiptShare::shareReceipt.
void TransactionFormScreen::setReceiptSharer(ReceiptSharer sharer)
{
    receiptSharer() = std::move(sharer);
}

// Makes the reader that follow() calls. With Text::Amount, for example, an edit of the amount
// field ends in setText(Amount, the field's current text) on the state.
std::function<void(QLineEdit *)> TransactionFormScreen::typed(TransactionFormState::Text which)
{
    return [this, which](QLineEdit *edit) { m_state->setText(which, edit->text()); };
}

// Runs once, from the constructor. The cards are first created as loose children of the list, then
// placed in the order for a new or an edited transaction, and last linked for the Tab key. Texts
// are left to retranslate() and values to refresh().
void TransactionFormScreen::build()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *appBar = new AppBar(this);
    appBar->setObjectName(QStringLiteral("addTransactionAppBar"));
    appBar->backButton()->setObjectName(QStringLiteral("addTransactionBack"));
    // Back asks first when something was typed; leave() closes the page.
    connect(appBar, &AppBar::backRequested, this,
            [this] { OwnedTask::start(this, leave(), "leave"); });
    m_title = appBar->titleLabel();
    m_title->setObjectName(QStringLiteral("addTransactionTitle"));
    column->addWidget(appBar);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("addTransactionScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content takes the width of the viewport, so long labels wrap; with the horizontal bar
    // switched off, anything wider could not be reached.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("addTransactionList"));
    auto *listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(12, 12, 12, 24);
    listColumn->setSpacing(12);

    addDateCard(list);
    addRouteCard(list);
    addTypeCard(list);
    addSenderCard(list);
    addReceiverCard(list);
    addAmountCard(list);
    addCommissionCard(list);
    addReceivedCard(list);
    addStatusCard(list);
    addNoteCard(list);
    // Must come after the sender, receiver and commission cards, because it hides or moves widgets
    // that those calls created.
    if (editing())
        addEditCards(list);
    // The edit page: the leg notice first, the received amount before the commission, and the
    // receiver phone in a card of its own shown for every type.
    const QStringList order =
        editing() ? QStringList{"internalLegNotice", "dateCard", "routeCard", "typeCard",
                                "senderCard", "receiverCard", "amountCard", "receivedAmountCard",
                                "commissionCard", "receiverPhoneCard", "statusCard", "noteCard"}
                  : QStringList{"dateCard", "routeCard", "typeCard", "senderCard", "receiverCard",
                                "amountCard", "commissionCard", "receivedAmountCard", "statusCard",
                                "noteCard"};
    QList<QWidget *> cards;
    for (const QString &name : order) {
        // Looks among the list's direct children, where newCard() put the frames, and so does not
        // reach into a card for a widget of the same name. A new card needs its name in both order
        // lists if both pages are to show it; otherwise it stays outside the layout.
        cards << list->findChild<QFrame *>(name, Qt::FindDirectChildrenOnly);
        listColumn->addWidget(cards.last());
    }

    // The button has no label yet; retranslate() and refresh() set it. A press starts submitForm()
    // as a task, so the window stays responsive while the transaction is saved.
    m_create = new AppButton(
        QString(), [this] { OwnedTask::start(this, submitForm(), "submitForm"); },
        AppButtonVariant::primary, QIcon(), true, list);
    m_create->setObjectName(editing() ? QStringLiteral("saveTransactionButton")
                                      : QStringLiteral("createTransactionButton"));
    m_create->setFixedHeight(55);
    // A refusal's warning bar floats above the button instead of over it.
    m_create->setProperty(AppMessage::kAvoidProperty, true);
    m_createProgress = new QProgressBar(list);
    m_createProgress->setObjectName(QStringLiteral("createProgress"));
    // A range from 0 to 0 makes Qt draw a moving busy bar instead of a percentage, as there is no
    // known amount of work to measure.
    m_createProgress->setRange(0, 0);
    m_createProgress->setTextVisible(false);
    m_createProgress->setMaximumHeight(6);
    m_createProgress->hide();
    listColumn->addWidget(m_create);
    listColumn->addWidget(m_createProgress);
    listColumn->addStretch(1);

    // Tab follows the cards as they are laid out (the edit page reorders them and moves the
    // phone into a card of its own), each card's controls in the order they were built; the
    // layouts mirror them in Dari and Pashto, so this is the reading order in every language.
    QWidget *previous = nullptr;
    // setTabOrder() links just two widgets, so the previous one is remembered. For a, b and c the
    // first call only stores a, then the pairs (a, b) and (b, c) are linked.
    const auto chain = [&previous](QWidget *next) {
        if (previous)
            QWidget::setTabOrder(previous, next);
        previous = next;
    };
    for (QWidget *c : std::as_const(cards)) {
        // The search goes through all depths, so it also returns labels, scroll bars and inner
        // parts of the controls. The test below keeps what Tab can focus, leaves out scroll bars,
        // and skips a child that is a window of its own, since setTabOrder() needs both widgets in
        // the same window. Hidden fields are linked as well, which gives them their right place
        // when refresh() shows them later.
        const QList<QWidget *> inside = c->findChildren<QWidget *>();
        for (QWidget *w : inside)
            if ((w->focusPolicy() & Qt::TabFocus) && w->window() == c->window() &&
                !qobject_cast<QScrollBar *>(w))
                chain(w);
    }
    chain(m_create);

    scroll->setWidget(new CenteredContent(list, 720));
    column->addWidget(scroll, 1);
}

// The button serves as the date's display and its editor: refresh() writes the chosen date on it,
// and a click starts selectDate().
void TransactionFormScreen::addDateCard(QWidget *list)
{
    auto [frame, inner] = newCard(list, QStringLiteral("dateCard"));
    auto *row = new QHBoxLayout;
    m_dateTitle = WidgetParts::wrapped(frame, QStringLiteral("dateTitle"), 15, 600);
    m_dateButton = new QPushButton(frame);
    m_dateButton->setObjectName(QStringLiteral("transactionDateButton"));
    m_dateButton->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_dateTitle, 1);
    row->addWidget(m_dateButton, 0);
    inner->addLayout(row);
    connect(m_dateButton, &QPushButton::clicked, this,
            [this] { OwnedTask::start(this, selectDate(), "selectDate"); });
}

void TransactionFormScreen::addRouteCard(QWidget *list)
{
    auto [frame, inner] = newCard(list, QStringLiteral("routeCard"));
    m_routeTitle = WidgetParts::wrapped(frame, QStringLiteral("routeTitle"), 15, 600);
    m_route = new QComboBox(frame);
    m_route->setObjectName(QStringLiteral("moneyRouteChooser"));
    m_route->setProperty("requiredField", true);
    m_route->setMinimumHeight(40);
    // Together with the policy below, the box asks for room for about eight characters instead of
    // its longest route name, so a long translation does not widen the page.
    m_route->setMinimumContentsLength(8);
    m_route->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_routeWarning =
        WidgetParts::wrapped(frame, QStringLiteral("internalTransferWarning"), 13, 500);
    inner->addWidget(m_routeTitle);
    inner->addWidget(m_route);
    inner->addWidget(m_routeWarning);
    connect(m_route, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Changes made by refresh() itself must not go back to the state as a choice. An index of
        // -1 means the box has no selection, so there is no data to read.
        if (m_refreshing || index < 0)
            return;
        // The data is the route's wire name; one that matches no route gives an empty result and
        // the state is left alone.
        const auto route = fromWireName<MoneyRoute>(m_route->itemData(index).toString());
        if (route)
            m_state->chooseRoute(*route);
    });
}

void TransactionFormScreen::addTypeCard(QWidget *list)
{
    auto [frame, inner] = newCard(list, QStringLiteral("typeCard"));
    m_typeTitle = WidgetParts::wrapped(frame, QStringLiteral("typeTitle"), 15, 600);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    m_typeDeposit = choiceCard(frame, QStringLiteral("typeDeposit"));
    m_typeWithdrawal = choiceCard(frame, QStringLiteral("typeWithdrawal"));
    row->addWidget(m_typeDeposit, 1);
    row->addWidget(m_typeWithdrawal, 1);
    inner->addWidget(m_typeTitle);
    inner->addLayout(row);
    connect(m_typeDeposit, &QPushButton::clicked, this, [this] {
        // The state answers with a warning text, or an empty one. refresh() is called here
        // directly because the click has already toggled the card: if the form did not change, the
        // cards must be set back to what it holds.
        warn(m_state->chooseDeposit());
        refresh();
    });
    connect(m_typeWithdrawal, &QPushButton::clicked, this,
            [this] { m_state->chooseWithdrawal(); });
}

void TransactionFormScreen::addSenderCard(QWidget *list)
{
    auto [frame, inner] = newCard(list, QStringLiteral("senderCard"));
    m_senderLoading = new QProgressBar(frame);
    m_senderLoading->setObjectName(QStringLiteral("senderLoading"));
    m_senderLoading->setRange(0, 0);
    m_senderLoading->setTextVisible(false);
    m_senderLoading->setMaximumHeight(6);
    m_addSender = addClientRow(frame, QStringLiteral("addClientForSender"));
    // The dropdown works with client ids; the label for an id is asked from the state each time it
    // is needed. Its error callback gives an empty text until m_submitTried is set.
    m_sender = new SearchableDropdown(
        {}, [this](const QVariant &id) { return m_state->clientLabel(id); }, QString(),
        QVariant(), [this](const QVariant &id) { m_state->chooseSender(id); },
        [this](const QVariant &) {
            return m_submitTried ? m_state->senderChooserError() : QString();
        },
        QString(), frame);
    m_sender->setObjectName(QStringLiteral("senderDropdown"));
    inner->addWidget(m_senderLoading);
    inner->addWidget(m_addSender);
    inner->addWidget(m_sender);
    connect(m_addSender, &QPushButton::clicked, this, [this] { addNewClient(false); });
}

// The receiver: a client or another person (payments only).
void TransactionFormScreen::addReceiverCard(QWidget *list)
{
    auto [frame, inner] = newCard(list, QStringLiteral("receiverCard"));
    // Kept so that refresh() can hide the whole card for a deposit, together with the widgets
    // inside it.
    m_receiverCard = frame;
    m_receiverTitle = WidgetParts::wrapped(frame, QStringLiteral("receiverTitle"), 15, 600);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    m_receiverTypeClient = choiceCard(frame, QStringLiteral("receiverTypeClient"));
    m_receiverTypeOther = choiceCard(frame, QStringLiteral("receiverTypeOther"));
    row->addWidget(m_receiverTypeClient, 1);
    row->addWidget(m_receiverTypeOther, 1);
    m_selfButton = new QPushButton(frame);
    m_selfButton->setObjectName(QStringLiteral("selfReceiverButton"));
    m_selfButton->setCursor(Qt::PointingHandCursor);
    m_selfButton->setFlat(true);
    m_selfButton->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    m_addReceiver = addClientRow(frame, QStringLiteral("addClientForReceiver"));
    m_receiver = new SearchableDropdown(
        {}, [this](const QVariant &id) { return m_state->clientLabel(id); }, QString(),
        QVariant(), [this](const QVariant &id) { m_state->chooseReceiver(id); },
        [this](const QVariant &) {
            return m_submitTried ? m_state->receiverChooserError() : QString();
        },
        QString(), frame);
    m_receiver->setObjectName(QStringLiteral("receiverDropdown"));
    m_receiverNameLabel =
        WidgetParts::wrapped(frame, QStringLiteral("receiverNameLabel"), 14, 500);
    m_receiverName = field(frame, QStringLiteral("receiverNameField"), true);
    // A pasted name stays whole; the check refuses one over the bound and names it.
    m_receiverName->setProperty(SingleLineGuard::kLengthCheckedProperty, true);
    m_receiverNameError = errorLabel(frame, QStringLiteral("receiverNameError"));
    m_receiverPhoneLabel =
        WidgetParts::wrapped(frame, QStringLiteral("receiverPhoneLabel"), 14, 500);
    m_receiverPhone = field(frame, QStringLiteral("receiverPhoneField"), false);
    // A phone number reads from left to right in Dari and Pashto too, so the field does not follow
    // the page's direction.
    m_receiverPhone->setLayoutDirection(Qt::LeftToRight);
    m_receiverPhone->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
    m_receiverPhone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    inner->addWidget(m_receiverTitle);
    inner->addLayout(row);
    // The self button sits at the left edge in every language.
    auto *selfRow = new QHBoxLayout;
    selfRow->addWidget(m_selfButton, 0, Qt::AlignLeft | Qt::AlignAbsolute);
    inner->addLayout(selfRow);
    inner->addWidget(m_addReceiver);
    inner->addWidget(m_receiver);
    inner->addWidget(m_receiverNameLabel);
    inner->addWidget(m_receiverName);
    inner->addWidget(m_receiverNameError);
    // On the edit page these two stay out of this layout although they were created here;
    // addEditCards() moves them into a card of their own.
    if (!editing()) {
        inner->addWidget(m_receiverPhoneLabel);
        inner->addWidget(m_receiverPhone);
    }
    connect(m_receiverTypeClient, &QPushButton::clicked, this,
            [this] { m_state->chooseReceiverTypeClient(); });
    connect(m_receiverTypeOther, &QPushButton::clicked, this, [this] {
        // As with the deposit card, the click has already toggled the button, so refresh() puts
        // the pair back in line with the form even when the choice was refused with a warning.
        warn(m_state->chooseReceiverTypeOther());
        refresh();
    });
    connect(m_selfButton, &QPushButton::clicked, this, [this] { m_state->chooseSelf(); });
    // The flag says which side the new client is for: true here for the receiver, false on the
    // sender's row.
    connect(m_addReceiver, &QPushButton::clicked, this, [this] { addNewClient(true); });
    follow(m_receiverName, m_refreshing, typed(TransactionFormState::Text::ReceiverName));
    follow(m_receiverPhone, m_refreshing, typed(TransactionFormState::Text::ReceiverPhone));
}

// Amount and its currency.
void TransactionFormScreen::addAmountCard(QWidget *list)
{
    auto [frame, inner] = newCard(list, QStringLiteral("amountCard"));
    m_amountTitle = WidgetParts::wrapped(frame, QStringLiteral("amountTitle"), 15, 600);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    m_amount = amountField(frame, QStringLiteral("amountField"), true);
    m_senderCurrency = currencyBox(frame, QStringLiteral("senderCurrency"));
    m_senderCurrency->setProperty("requiredField", true);
    // The field and the currency share the row two to one. In a row 308 pixels wide, 8 go to the
    // gap and the other 300 split into about 200 and 100, as long as neither needs more.
    row->addWidget(m_amount, 2);
    row->addWidget(m_senderCurrency, 1);
    m_amountError = errorLabel(frame, QStringLiteral("amountError"));
    inner->addWidget(m_amountTitle);
    inner->addLayout(row);
    inner->addWidget(m_amountError);
    follow(m_amount, m_refreshing, typed(TransactionFormState::Text::Amount));
    // The currency is read from the item's data, not its text, since the text changes with the
    // language.
    connect(m_senderCurrency, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_refreshing && index >= 0)
            m_state->chooseSenderCurrency(
                currencyByName(m_senderCurrency->itemData(index).toString()));
    });
}

// Commission, always in afghani.
void TransactionFormScreen::addCommissionCard(QWidget *list)
{
    auto [frame, inner] = newCard(list, QStringLiteral("commissionCard"));
    // This property matches the style rule that tints the whole card orange; the edit page's leg
    // notice uses the same one.
    frame->setProperty("commissionCard", true);
    m_commissionTitle = WidgetParts::wrapped(frame, QStringLiteral("commissionTitle"), 15, 600);
    m_commissionNotice =
        WidgetParts::wrapped(frame, QStringLiteral("commissionNotice"), 13, 400);
    m_commissionNotice->setProperty("orangeNotice", true);
    m_commissionNotice->setMargin(8);
    m_commission = amountField(frame, QStringLiteral("commissionField"), false);
    m_commissionError = errorLabel(frame, QStringLiteral("commissionError"));
    inner->addWidget(m_commissionTitle);
    inner->addWidget(m_commissionNotice);
    inner->addWidget(m_commission);
    inner->addWidget(m_commissionError);
    follow(m_commission, m_refreshing, typed(TransactionFormState::Text::Commission));
}

// The amount the receiver gets, in its currency (payments only).
void TransactionFormScreen::addReceivedCard(QWidget *list)
{
    auto [frame, inner] = newCard(list, QStringLiteral("receivedAmountCard"));
    m_receivedCard = frame;
    m_receivedTitle =
        WidgetParts::wrapped(frame, QStringLiteral("receivedAmountTitle"), 15, 600);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    // Built as an optional field. refresh() turns it into a required one, frame included, while
    // the route is the Safe.
    m_receivedAmount = amountField(frame, QStringLiteral("receivedAmountField"), false);
    m_receiverCurrency = currencyBox(frame, QStringLiteral("receiverCurrency"));
    m_receiverCurrency->setProperty("optionalField", true);
    row->addWidget(m_receivedAmount, 2);
    row->addWidget(m_receiverCurrency, 1);
    m_receivedError = errorLabel(frame, QStringLiteral("receivedAmountError"));
    inner->addWidget(m_receivedTitle);
    inner->addLayout(row);
    inner->addWidget(m_receivedError);
    follow(m_receivedAmount, m_refreshing, typed(TransactionFormState::Text::ReceiverAmount));
    connect(m_receiverCurrency, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_refreshing && index >= 0)
            m_state->chooseReceiverCurrency(
                currencyByName(m_receiverCurrency->itemData(index).toString()));
    });
}

void TransactionFormScreen::addStatusCard(QWidget *list)
{
    auto [frame, inner] = newCard(list, QStringLiteral("statusCard"));
    m_statusTitle = WidgetParts::wrapped(frame, QStringLiteral("statusTitle"), 15, 600);
    m_status = new QComboBox(frame);
    m_status->setObjectName(QStringLiteral("statusChooser"));
    m_status->setProperty("requiredField", true);
    m_status->setMinimumHeight(40);
    m_status->setMinimumContentsLength(6);
    m_status->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The items follow the enum's order, and retranslate() names them by position, so both places
    // have to change together when a status is added or moved.
    for (Status s : enumValues<Status>())
        m_status->addItem(QString(), wireName(s));
    inner->addWidget(m_statusTitle);
    inner->addWidget(m_status);
    connect(m_status, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_refreshing || index < 0)
            return;
        if (auto status = fromWireName<Status>(m_status->itemData(index).toString()))
            m_state->chooseStatus(*status);
    });
}

void TransactionFormScreen::addNoteCard(QWidget *list)
{
    auto [frame, inner] = newCard(list, QStringLiteral("noteCard"));
    m_noteTitle = WidgetParts::wrapped(frame, QStringLiteral("noteTitle"), 15, 600);
    m_note = new QPlainTextEdit(frame);
    m_note->setObjectName(QStringLiteral("noteField"));
    m_note->setProperty("optionalField", true);
    // Room for three lines of the current font plus 16 pixels. With a line spacing of 17 that is
    // 17 * 3 + 16 = 67. Longer notes scroll inside the field.
    m_note->setFixedHeight(m_note->fontMetrics().lineSpacing() * 3 + 16);
    m_note->setMinimumWidth(60);
    // Tab leaves the note for the create button instead of typing a tab into it.
    m_note->setTabChangesFocus(true);
    inner->addWidget(m_noteTitle);
    inner->addWidget(m_note);
    // typed() reads a QLineEdit, so the plain text edit gets its own handler with the same
    // m_refreshing guard.
    connect(m_note, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_refreshing)
            m_state->setText(TransactionFormState::Text::Note, m_note->toPlainText());
    });
}

// The edit page's own cards: the internal leg notice and the receiver phone in a card of its
// own; what only a new transaction offers goes.
void TransactionFormScreen::addEditCards(QWidget *list)
{
    auto [legFrame, legInner] = newCard(list, QStringLiteral("internalLegNotice"));
    m_legNotice = legFrame;
    legFrame->setProperty("commissionCard", true);
    m_legTitle = WidgetParts::wrapped(legFrame, QStringLiteral("internalLegTitle"), 14, 600);
    m_legWarning =
        WidgetParts::wrapped(legFrame, QStringLiteral("internalLegWarning"), 13, 400);
    legInner->addWidget(m_legTitle);
    legInner->addWidget(m_legWarning);
    // Decided once, when the page is built; refresh() does not touch this card again.
    legFrame->setVisible(m_state->showsLegNotice());
    auto [phoneFrame, phoneInner] = newCard(list, QStringLiteral("receiverPhoneCard"));
    // The phone fields must leave the receiver card because refresh() hides that card for a
    // deposit, and its children would disappear with it. As children of this frame they are also
    // found here when the Tab order is built.
    m_receiverPhoneLabel->setParent(phoneFrame);
    m_receiverPhone->setParent(phoneFrame);
    phoneInner->addWidget(m_receiverPhoneLabel);
    phoneInner->addWidget(m_receiverPhone);
    // The commission notice stays hidden because nothing shows it again. The two add-client rows
    // and the self button are different: refresh() sets their visibility anew from what the state
    // answers.
    m_commissionNotice->hide();
    m_addSender->hide();
    m_addReceiver->hide();
    m_selfButton->hide();
}

// Writes whatever depends on the language or the theme: texts, icons, colours and the style sheet.
// It needs a refresh() after it, because it empties the route chooser, which loses the selection,
// and gives the create button its normal label even if a submission is running.
void TransactionFormScreen::retranslate()
{
    const AppLocalizations l10n = catalogueOf(this);
    const TransactionLocalizations tx = l10n.transaction();
    const AppTheme &theme = AppThemeApplier::current();
    if (auto *back = findChild<QToolButton *>(QStringLiteral("addTransactionBack")))
        back->setAccessibleName(tx.txGoBack());
    m_title->setText(editing() ? tx.txEdit() : tx.txNew());
    // The leg notice is created on the edit page alone, so on a new transaction the pointer is
    // null.
    if (m_legNotice) {
        m_legTitle->setText(tx.txInternalLegTitle());
        m_legWarning->setText(tx.txInternalLegWarning());
    }
    m_dateTitle->setText(tx.txDate());
    m_dateButton->setIcon(
        QIcon(appIconPixmap(AppIcon::calendarMonth, 18, theme.scheme.primary, 2.0)));
    m_routeTitle->setText(tx.txMoneyRoute());
    m_routeWarning->setText(editing() ? tx.txInternalLegWarning() : tx.txInternalWarning());
    {
        // The route choices are rebuilt, not renamed. Adding the first item to an empty box
        // selects it and emits currentIndexChanged; m_refreshing is not set at this point, so
        // without the blocker the state would take the first route as the user's choice.
        const QSignalBlocker quiet(m_route);
        m_route->clear();
        for (const auto &[route, name] : m_state->routeChoices())
            m_route->addItem(name, wireName(route));
    }
    m_typeTitle->setText(tx.txTypeRequired());
    m_typeDeposit->setText(l10n.deposit());
    m_typeWithdrawal->setText(l10n.withdrawal());
    for (QPushButton *row : {m_addSender, m_addReceiver}) {
        row->setAccessibleName(tx.txAddClient());
        auto *text = row->findChild<QLabel *>(QStringLiteral("addClientText"));
        text->setText(tx.txAddClient());
        text->setFont(themedFont(14, 600));
        setLabelColour(text, theme.scheme.primary);
        StartAlignment::apply(text);
        row->findChild<QLabel *>(QStringLiteral("addClientIcon"))
            ->setPixmap(appIconPixmap(AppIcon::add, 20, theme.scheme.primary, 2.0));
        DirectionalIcon::apply(row->findChild<QLabel *>(QStringLiteral("addClientChevron")),
                               appIconPixmap(AppIcon::chevronRight, 18, theme.scheme.primary, 2.0));
    }
    m_sender->setTexts(tx.txChooseSender(), tx.txSenderRequired());
    m_receiver->setTexts(tx.txChooseReceiver(), tx.txReceiverRequired());
    m_receiverTitle->setText(tx.txReceiverRequired());
    m_receiverTypeClient->setText(l10n.client());
    m_receiverTypeOther->setText(l10n.other());
    m_selfButton->setText(tx.txSelf());
    m_selfButton->setIcon(
        QIcon(appIconPixmap(AppIcon::accountCircle, 18, theme.scheme.primary, 2.0)));
    m_receiverNameLabel->setText(tx.txReceiverNameRequired());
    m_receiverName->setPlaceholderText(tx.txReceiverNameHint());
    m_receiverPhoneLabel->setText(tx.txReceiverPhone());
    m_receiverPhone->setPlaceholderText(tx.txReceiverPhoneHint());
    m_amount->setPlaceholderText(tx.txAmountHint());
    m_commissionTitle->setText(tx.txCommission());
    m_commissionNotice->setText(tx.txCommissionAfghaniNotice());
    m_commission->setPlaceholderText(tx.txCommissionHint());
    // refresh() sets this title too, since the required mark comes and goes with the route and not
    // just with the language.
    m_receivedTitle->setText(receivedTitle(tx, m_state->form()));
    m_receivedAmount->setPlaceholderText(tx.txReceivedAmount());
    for (QComboBox *box : {m_senderCurrency, m_receiverCurrency}) {
        const QSignalBlocker quiet(box);
        // Renaming the items in place keeps the current selection, which clearing and refilling
        // the box would lose.
        for (int i = 0; i < box->count(); ++i)
            box->setItemText(i, localizedName(currencyByName(box->itemData(i).toString()), l10n));
    }
    m_statusTitle->setText(tx.txStatusRequired());
    {
        const QSignalBlocker quiet(m_status);
        // Positions 0 and 1 rely on the Status enum listing pending first and confirmed second, as
        // addStatusCard() added them in that order.
        m_status->setItemText(0, l10n.pending());
        m_status->setItemText(1, l10n.confirmed());
    }
    m_noteTitle->setText(tx.txOptionalNote());
    m_note->setPlaceholderText(tx.txNoteHint());
    m_create->setLabel(editing() ? tx.txSaveChanges() : tx.txCreate());

    // Selected cards in the primary colour, required frames in primary, optional ones thin
    // and neutral, the commission card and the transfer warning in orange.
    const QString primary = cssColor(theme.scheme.primary);
    const QString onPrimary = cssColor(theme.scheme.onPrimary);
    const QString surface = cssColor(theme.scheme.surface);
    const QString onSurface = cssColor(theme.scheme.onSurface);
    const QString neutral = cssColor(withOpacity(theme.scheme.onSurface, 0.25));
    const QColor orange = AppMessage::accentColour(AppMessageKind::warning);
    const QString error = cssColor(theme.scheme.error);
    // The numbered places are filled in the order of the arguments: %1 and %2 are the primary
    // colour and the text on it, %3 and %4 the surface and its text, %5 the neutral frame, %6 to
    // %8 the orange tint, border and full orange, and %9 the error colour. A new colour put in the
    // middle shifts the ones after it.
    setStyleSheet(
        QStringLiteral(
            "QPushButton[choiceCard=\"true\"] { background: %3; color: %4; border: 1px solid %5;"
            " border-radius: 10px; padding: 8px; }"
            "QPushButton[choiceCard=\"true\"]:checked { background: %1; color: %2; border-color: "
            "%1; }"
            "QPushButton[addClientRow=\"true\"] { border: none; background: transparent; }"
            "QLineEdit[requiredField=\"true\"], QComboBox[requiredField=\"true\"] {"
            " border: 1.5px solid %1; border-radius: 8px; padding: 4px 8px; background: %3; color: "
            "%4; }"
            "QLineEdit[optionalField=\"true\"], QComboBox[optionalField=\"true\"],"
            " QPlainTextEdit[optionalField=\"true\"] { border: 1px solid %5; border-radius: 8px;"
            " padding: 4px 8px; background: %3; color: %4; }"
            "QFrame[commissionCard=\"true\"] { background: %6; border: 1px solid %7; }"
            "QLabel[orangeNotice=\"true\"] { border: 1px solid %8; border-radius: 8px; }"
            "QLabel#internalTransferWarning { color: %8; }"
            "QLabel#receiverNameError, QLabel#amountError, QLabel#commissionError,"
            " QLabel#receivedAmountError { color: %9; }")
            .arg(primary, onPrimary, surface, onSurface, neutral,
                 cssColor(alphaBlend(withOpacity(orange, 0.08), theme.scheme.surface)),
                 cssColor(withOpacity(orange, 0.4)), cssColor(orange), error));
}

// Copies the form into the widgets and decides what is visible, enabled or marked. It reads
// everything anew from the state and changes nothing there, so it can be called at any time once
// the widgets exist.
void TransactionFormScreen::refresh()
{
    const TransactionForm &form = m_state->form();
    const TransactionLocalizations tx = m_state->texts().transaction();
    // Setting texts and selections below emits the same signals as a user's edit, and the handlers
    // drop them while this is true. It must be cleared again on each way out: an early return
    // would leave the page ignoring what the user types.
    m_refreshing = true;
    const bool withdrawal = form.showReceiverFields();

    m_dateButton->setText(DisplayDates::named(
        form.selectedDate.date(), textLanguageForLocaleName(catalogueOf(this).localeName())));
    selectData(m_route, form.selectedMoneyRoute);
    m_routeWarning->setVisible(form.selectedMoneyRoute == MoneyRoute::InternalTransfer);
    m_receivedTitle->setText(receivedTitle(tx, form));
    const bool receivedRequired = form.selectedMoneyRoute == MoneyRoute::Safe;
    // Restyling is done just when the requirement really changes. On switching to the Safe, false
    // differs from true and the field is restyled once; the next refresh finds them equal and
    // skips it. A property that was never set reads as false.
    if (m_receivedAmount->property("requiredField").toBool() != receivedRequired) {
        m_receivedAmount->setProperty("requiredField", receivedRequired);
        m_receivedAmount->setProperty("optionalField", !receivedRequired);
        // Qt does not match style sheet selectors again when a dynamic property changes, so the
        // old border would stay without this unpolish and polish.
        m_receivedAmount->style()->unpolish(m_receivedAmount);
        m_receivedAmount->style()->polish(m_receivedAmount);
    }
    m_typeDeposit->setChecked(!withdrawal);
    m_typeWithdrawal->setChecked(withdrawal);

    m_senderLoading->setVisible(form.isLoadingClients);
    m_addSender->setVisible(m_state->showsAddClientRows());
    m_sender->setVisible(!form.isLoadingClients);
    m_sender->setItems(m_state->senderIds());
    // No sender is passed on as an empty QVariant, the same value the dropdown was built with.
    m_sender->setValue(form.selectedSender ? QVariant(form.selectedSender->id) : QVariant());

    // A deposit has no receiver. Hiding the card also hides its contents, whatever visibility the
    // lines below give them.
    m_receiverCard->setVisible(withdrawal);
    const bool clientReceiver = form.selectedReceiverType == ReceiverType::Client;
    const bool otherReceiver = form.selectedReceiverType == ReceiverType::Other;
    m_receiverTypeClient->setChecked(clientReceiver);
    m_receiverTypeOther->setChecked(otherReceiver);
    // The tick is drawn in the same colour as the card's text, which differs between a checked and
    // an unchecked card. An unchecked card gets an empty icon to remove an earlier tick.
    for (QPushButton *b : {m_receiverTypeClient, m_receiverTypeOther}) {
        const QColor c = b->isChecked() ? AppThemeApplier::current().scheme.onPrimary
                                        : AppThemeApplier::current().scheme.onSurface;
        b->setIcon(b->isChecked() ? QIcon(appIconPixmap(AppIcon::checkCircle, 18, c, 2.0))
                                  : QIcon());
    }
    m_selfButton->setVisible(m_state->showsSelfButton());
    m_addReceiver->setVisible(clientReceiver && m_state->showsAddClientRows());
    m_receiver->setVisible(clientReceiver);
    m_receiver->setItems(m_state->receiverIds());
    m_receiver->setValue(form.selectedReceiver ? QVariant(form.selectedReceiver->id) : QVariant());
    m_receiverNameLabel->setVisible(otherReceiver);
    m_receiverName->setVisible(otherReceiver);
    // Written only when it differs, because setText() moves the cursor to the end and clears the
    // undo history. Someone typing 9 between the digits of 12 has 192 in both the field and the
    // form, so the field is left alone and the cursor stays after the 9. The other text fields
    // below follow the same rule.
    if (m_receiverName->text() != form.receiverName)
        m_receiverName->setText(form.receiverName);
    if (m_receiverPhone->text() != form.receiverPhone)
        m_receiverPhone->setText(form.receiverPhone);

    m_amountTitle->setText(tx.txFormAmountForType(!withdrawal));
    if (m_amount->text() != form.amount)
        m_amount->setText(form.amount);
    selectData(m_senderCurrency, form.senderCurrency);
    if (m_commission->text() != form.commission)
        m_commission->setText(form.commission);
    m_receivedCard->setVisible(m_state->showsReceivedAmount());
    if (m_receivedAmount->text() != form.receiverAmount)
        m_receivedAmount->setText(form.receiverAmount);
    selectData(m_receiverCurrency, form.receiverCurrency);
    selectData(m_status, form.selectedStatus);
    if (m_note->toPlainText() != form.note) {
        // setPlainText() puts the cursor back at the start, so it is moved to the end, where
        // typing would go on.
        m_note->setPlainText(form.note);
        m_note->moveCursor(QTextCursor::End);
    }

    // The checks' messages stand under their fields from one submission to the next.
    const TransactionFormState::FieldErrors &errors = m_state->fieldErrors();
    setError(m_amountError, errors.amount);
    setError(m_commissionError, errors.commission);
    setError(m_receivedError, errors.receivedAmount);
    setError(m_receiverNameError, errors.receiverName);

    const bool submitting = m_state->isSubmitting();
    // The button stays disabled after a successful save as well. The page is still there while the
    // created dialog or the sharing is open, and a second press must not submit the same
    // transaction again.
    m_create->setEnabled(!submitting && !m_state->isSaved());
    // While submitting, the label gives way to the busy bar below; the next refresh after that
    // puts the text back.
    m_create->setLabel(submitting ? QString() : editing() ? tx.txSaveChanges() : tx.txCreate());
    m_createProgress->setVisible(submitting);
    m_refreshing = false;
}

// The state's choose methods return an empty text when there is nothing to say, so their result
// can be passed straight in.
void TransactionFormScreen::warn(const QString &text)
{
    if (!text.isEmpty())
        AppMessage::snackBar(this, AppMessageKind::warning, text);
}

void TransactionFormScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    const auto type = event->type();
    // Qt can send change events to a widget before build() has run. The title is set early there,
    // and a null pointer means there is nothing to translate yet.
    if (!m_title)
        return;
    if (type == QEvent::LocaleChange || type == QEvent::LanguageChange) {
        // The state gets the new catalogue first, because both the route names in retranslate()
        // and the titles in refresh() are read through it.
        m_state->setTexts(catalogueOf(this));
        retranslate();
        refresh();
    } else if (type == QEvent::PaletteChange || type == QEvent::LayoutDirectionChange) {
        // The language is unchanged here, but icons and the style sheet hold colours taken from
        // the theme, and the add-client rows have alignment and a chevron that depend on the
        // direction, so they are applied again.
        retranslate();
        refresh();
    }
}

QCoro::Task<void> TransactionFormScreen::selectDate()
{
    // The page can be destroyed while the picker is open. The guarded pointer then turns null, and
    // m_state is not touched any more.
    QPointer<TransactionFormScreen> self(this);
    QCoro::Task<std::optional<QDateTime>> pick =
        AfghanDatePicker::showCustomAfghanDatePicker(this, m_state->form().selectedDate);
    const std::optional<QDateTime> picked = co_await std::move(pick);
    // An empty result means the picker was closed without a date, and the form keeps the one it
    // had.
    if (!self || !picked)
        co_return;
    m_state->chooseDate(*picked);
}

void TransactionFormScreen::addNewClient(bool forReceiver)
{
    PageStack *navigator = PageStack::of(this, PageStack::Reach::window);
    // Outside a page stack there is nowhere to open the client page, so the tap does nothing.
    if (!navigator)
        return;
    // Pushed at once, while this page is sure to live; the state applies what comes back.
    const auto open = [navigator] {
        return navigator->pushNamedForResult(QStringLiteral("/add-client"));
    };
    OwnedTask::start(this, m_state->addNewClient(forReceiver, open), "addNewClient");
}

// Asks whether to go on although the Safe would turn negative. submitForm() hands this to the
// state as a callback, so the submission waits for the answer. The wording differs for an edit.
QCoro::Task<bool> TransactionFormScreen::confirmNegativeSafe()
{
    const TransactionLocalizations tx = catalogueOf(this).transaction();
    // The parent is the window and not this page, so the dialog belongs to the window as a whole.
    auto *dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("negativeSafeDialog"));
    dialog->setWindowTitle(tx.txNegativeSafeTitle());
    auto *column = new QVBoxLayout(dialog);
    QLabel *title = WidgetParts::wrapped(dialog, QStringLiteral("negativeSafeTitle"), 17, 700);
    title->setText(tx.txNegativeSafeTitle());
    QLabel *message = WidgetParts::wrapped(dialog, QStringLiteral("negativeSafeMessage"), 14, 400);
    message->setText(editing() ? tx.txNegativeAfterEdit() : tx.txNegativeSafeMessage());
    auto *buttons = new QDialogButtonBox(dialog);
    // The roles matter, not just the texts: the button box emits rejected for this button and
    // accepted for the other, and those signals close the dialog with the matching result.
    QPushButton *back = buttons->addButton(tx.txGoBack(), QDialogButtonBox::RejectRole);
    back->setObjectName(QStringLiteral("negativeSafeGoBack"));
    back->setFlat(true);
    QPushButton *go = buttons->addButton(editing() ? tx.txContinue() : tx.txContinueNegative(),
                                         QDialogButtonBox::AcceptRole);
    go->setObjectName(QStringLiteral("negativeSafeContinue"));
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    column->addWidget(title);
    column->addWidget(message);
    column->addWidget(buttons);
    QCoro::Task<int> shown = presentAndDispose(dialog);
    // Only the continue button gives Accepted. Going back, or pressing Escape, counts as a no.
    co_return co_await std::move(shown) == QDialog::Accepted;
}

// Tells the user the transaction is stored and offers its receipt. The result is true when sharing
// was chosen and false when the dialog was just closed; either way the transaction stays.
QCoro::Task<bool> TransactionFormScreen::showTransactionCreatedDialog()
{
    const AppLocalizations l10n = catalogueOf(this);
    const TransactionLocalizations tx = l10n.transaction();
    const AppTheme &theme = AppThemeApplier::current();
    auto *dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("transactionCreatedDialog"));
    // A tap outside does not close it.
    dialog->setProperty("barrierDismissible", false);
    auto *column = new QVBoxLayout(dialog);
    column->setSpacing(12);
    auto *icon = new QLabel(dialog);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(appIconPixmap(AppIcon::checkCircle, 56,
                                  AppMessage::accentColour(AppMessageKind::success), 2.0));
    auto *title = new QLabel(tx.txCreated(), dialog);
    title->setObjectName(QStringLiteral("createdTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    title->setFont(themedFont(17, 700));
    auto *ready = new QLabel(tx.txReceiptReady(), dialog);
    ready->setObjectName(QStringLiteral("createdReceiptReady"));
    ready->setAlignment(Qt::AlignCenter);
    ready->setWordWrap(true);
    ready->setFont(themedFont(14, 400));
    auto *line = new QLabel(m_state->createdAmountLine(), dialog);
    line->setObjectName(QStringLiteral("createdAmountLine"));
    line->setAlignment(Qt::AlignCenter);
    line->setWordWrap(true);
    line->setFont(themedFont(15, 700));
    setLabelColour(line, theme.scheme.primary);
    auto *buttons = new QHBoxLayout;
    auto *close = new QPushButton(tx.txClose(), dialog);
    close->setObjectName(QStringLiteral("createdClose"));
    close->setFlat(true);
    auto *share = new QPushButton(tx.txShareReceipt(), dialog);
    share->setObjectName(QStringLiteral("createdShare"));
    share->setIcon(QIcon(appIconPixmap(AppIcon::send, 18, theme.scheme.onPrimary, 2.0)));
    // As the default button, Enter shares the receipt.
    share->setDefault(true);
    share->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none;"
                       " border-radius: 8px; padding: 8px 16px; }")
            .arg(cssColor(theme.scheme.primary), cssColor(theme.scheme.onPrimary)));
    buttons->addStretch(1);
    buttons->addWidget(close);
    buttons->addWidget(share);
    buttons->addStretch(1);
    // Closing is mapped to reject and sharing to accept, which is what turns the dialog's result
    // into the returned yes or no.
    connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(share, &QPushButton::clicked, dialog, &QDialog::accept);
    column->addWidget(icon);
    column->addWidget(title);
    column->addWidget(ready);
    column->addWidget(line);
    column->addLayout(buttons);
    QCoro::Task<int> shown = presentAndDispose(dialog);
    co_return co_await std::move(shown) == QDialog::Accepted;
}

void TransactionFormScreen::keyPressEvent(QKeyEvent *event)
{
    if (PageBack::isBackKey(event)) {
        // Accepting the event keeps it from travelling on to the parent widget, which could
        // otherwise handle the same key press a second time.
        event->accept();
        OwnedTask::start(this, leave(), "leave");
        return;
    }
    QWidget::keyPressEvent(event);
}

QCoro::Task<void> TransactionFormScreen::leave()
{
    // A save on its way or done decides how the page closes (nothing typed is lost once it is
    // stored); a question already open is enough.
    if (m_asking || m_state->isSubmitting() || m_state->isSaved())
        co_return;
    // With nothing typed there is nothing to lose, so the page closes without a question and
    // reports that nothing was created.
    if (!m_state->form().hasTypedInput()) {
        close(false);
        co_return;
    }
    QPointer<TransactionFormScreen> self(this);
    const TextLanguage language = textLanguageForLocaleName(catalogueOf(this).localeName());
    const auto say = [language](const QString &en, const QString &fa, const QString &ps) {
        return pickText(language, en, fa, ps);
    };
    Confirmation question;
    question.title = say(QStringLiteral("Discard what you typed?"),
                         QStringLiteral("آنچه وارد کرده‌اید کنار گذاشته شود؟"),
                         QStringLiteral("هغه څه چې مو ولیکل پرېښودل شي؟"));
    question.text = say(QStringLiteral("The amounts, parties and notes you entered will be lost."),
                        QStringLiteral("مبلغ‌ها، طرف‌ها و یادداشت‌هایی که وارد "
                                       "کرده‌اید از بین می‌روند."),
                        QStringLiteral("هغه مبلغونه، خواوې او یادښتونه چې مو ولیکل له منځه ځي."));
    question.confirmText =
        say(QStringLiteral("Discard"), QStringLiteral("کنار گذاشتن"), QStringLiteral("پرېښودل"));
    question.cancelText = say(QStringLiteral("Keep editing"), QStringLiteral("ادامه ویرایش"),
                              QStringLiteral("سمون ته دوام"));
    question.destructive = true;
    question.name = QStringLiteral("discardTypedInput");
    question.confirmName = QStringLiteral("discardTypedInputConfirm");
    question.cancelName = QStringLiteral("discardTypedInputCancel");
    // Set before the question opens, so a second press of Back while it is on screen ends at the
    // check at the top instead of opening another dialog.
    m_asking = true;
    QCoro::Task<bool> asking = askConfirmation(this, question);
    const bool discard = co_await std::move(asking);
    // The page may have gone while the question was open, so this test has to come before the
    // member below is written.
    if (!self)
        co_return;
    // Cleared for both answers. If it stayed set after the user chose to keep editing, Back would
    // do nothing from then on.
    m_asking = false;
    if (discard)
        close(false);
}

// Ends the page: listeners hear finished first, then the page is taken off the stack. A new
// transaction returns true to the page that opened this one; an edit or a cancelled form returns
// an empty value, and an edit reports through m_onUpdated instead.
void TransactionFormScreen::close(bool created)
{
    Q_EMIT finished(created);
    if (PageStack *navigator = PageStack::of(this, PageStack::Reach::window)) {
        // pop() removes whatever page is on top, so it is called just when that is this page or a
        // page containing it. If another page has been opened above, it stays.
        if (navigator->currentPage() &&
            (navigator->currentPage() == this || navigator->currentPage()->isAncestorOf(this)))
            navigator->pop(created && !editing() ? QVariant(true) : QVariant());
    }
}

// Runs a whole submission: the state checks and stores the form, asking about a negative Safe if
// it needs to, and the outcome decides between a message with the page left open and closing it. A
// new transaction gets the created dialog in between.
QCoro::Task<void> TransactionFormScreen::submitForm()
{
    QPointer<TransactionFormScreen> self(this);
    // The choosers say what is missing from the first submission on, not on an untouched form.
    if (!m_submitTried) {
        // Set before refresh(), because the choosers' error callbacks read it. It is not reset, so
        // the choosers go on showing what is missing after a refused attempt.
        m_submitTried = true;
        refresh();
    }
    QCoro::Task<PageOutcome> submit = m_state->submit([this] { return confirmNegativeSafe(); });
    const PageOutcome outcome = co_await std::move(submit);
    // The wait covers the saving and perhaps a dialog. If the page is gone by now, there is
    // nothing left to show the outcome on.
    if (!self)
        co_return;
    // On a refusal the page stays open with its input. An incomplete form is shown as a warning,
    // another failure as an error, and an outcome without a message shows no bar.
    if (!outcome.ok) {
        if (outcome.message)
            AppMessage::snackBar(this,
                                 outcome.code == QStringLiteral("incomplete")
                                     ? AppMessageKind::warning
                                     : AppMessageKind::error,
                                 *outcome.message);
        co_return;
    }
    if (editing()) {
        // The callback is optional, so an empty one is skipped; calling an empty std::function
        // would throw.
        if (m_onUpdated)
            m_onUpdated();
    } else {
        // The transaction is already stored here. A failure of the dialog or of sharing is
        // therefore only logged: letting it out would skip the close below and make a finished
        // save look like a failed one.
        try {
            QCoro::Task<bool> dialog = showTransactionCreatedDialog();
            const bool share = co_await std::move(dialog);
            // The dialog belongs to the window and the page may be gone when it closes, so the
            // page is tested again before its state is read.
            if (share && self) {
                // Text and image data are copied into locals while the page is known to exist, so
                // the sharing does not have to go back to the state during its wait.
                const QString text = m_state->receiptText();
                const ReceiptImageData data = m_state->receiptImage();
                QCoro::Task<void> shared = receiptSharer()
                                               ? receiptSharer()(this, text, data)
                                               : ReceiptShare::shareReceipt(this, text, data);
                co_await std::move(shared);
            }
        } catch (const std::exception &e) {
            qWarning("Created dialog or receipt sharing failed after the write: %s", e.what());
        }
    }
    // Reached after an edit, after sharing, after a plain close of the dialog and after a logged
    // failure. The value is true in each case because the write succeeded.
    if (self)
        close(true);
}
