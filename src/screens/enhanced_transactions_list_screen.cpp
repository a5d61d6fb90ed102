/*
 * Shows one client's statement rows as a list that can be narrowed, edited, shared, deleted and
 * exported. m_rows holds the full set and m_visibleRows what passes the filters; applyFilters()
 * derives the second from the first and brings the model, the empty text, the banner and the date
 * button into line. The filter setters store their values and then call it. Row actions start from
 * showRowMenu(), and the longer ones are coroutines that check a QPointer to the screen after a
 * wait before they touch it again. A reload or a deletion that succeeds calls onStatementChanged
 * if the caller gave one.
 */
#include "screens/enhanced_transactions_list_screen.h"

#include "documents/client_report_pdf.h"
#include "documents/client_statement.h"
#include "documents/client_statement_receipt.h"
#include "l10n/app_localizations.h"
#include "l10n/client_report_localizations.h"
#include "l10n/list_text_helpers.h"
#include "l10n/three_form_picker.h"
#include "platform/clock.h"
#include "providers/client_statement_state.h"
#include "providers/date_filter_service.h"
#include "providers/permission_provider.h"
#include "providers/transaction_deletion.h"
#include "screens/edit_transaction_screen.h"
#include "screens/statement_card_delegate.h"
#include "screens/statement_row_model.h"
#include "utils/afghan_calendar.h"
#include "utils/owned_task.h"
#include "widgets/active_locale.h"
#include "widgets/app_bar.h"
#include "widgets/app_icons.h"
#include "widgets/app_message.h"
#include "widgets/app_theme_applier.h"
#include "widgets/client_icons.h"
#include "widgets/confirmation_dialog.h"
#include "widgets/dashboard_icons.h"
#include "widgets/date_filter_sheet.h"
#include "widgets/dialog_presenter.h"
#include "widgets/directional_icon.h"
#include "widgets/page_stack.h"
#include "widgets/parts.h"
#include "widgets/receipt_share_dialog.h"
#include "widgets/screen_guard.h"
#include "widgets/start_alignment.h"
#include "widgets/themed_text.h"

#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

using WidgetParts::barButton;

// One sharer for the whole process, empty until setReceiptSharer() fills it. While it is empty,
// shareTransactionReceipt() uses ReceiptShare.
EnhancedTransactionsListScreen::ReceiptSharer &receiptSharer()
{
    static EnhancedTransactionsListScreen::ReceiptSharer sharer;
    return sharer;
}

// Tints the date button while both ends of a date range are set.
const QColor kAmber(0xFF, 0xC1, 0x07);

QString fix(const QString &text)
{
    return ListTextHelpers::fixPersianText(text);
}

// Wire names in the order the currency menu lists them. The chosen string goes unchanged to the
// row filter, so these are keys and not display text.
const QStringList &currencyOrder()
{
    static const QStringList order{QStringLiteral("Rial"),   QStringLiteral("ChequeToman"),
                                   QStringLiteral("Afghani"), QStringLiteral("Dollar"),
                                   QStringLiteral("Kaldar"), QStringLiteral("Euro"),
                                   QStringLiteral("Lira")};
    return order;
}

QString allCurrencies(const AppLocalizations &l10n)
{
    return ThreeFormPicker::t(l10n, QStringLiteral("All currencies"), QStringLiteral("همه ارزها"),
                              QStringLiteral("ټول اسعار"));
}

// Cuts a moment down to its calendar day, because the row filter works by day: 5 March 23:59
// becomes 5 March. An unset end stays unset.
std::optional<QDate> dayOf(const std::optional<QDateTime> &value)
{
    return value ? std::optional<QDate>(value->date()) : std::nullopt;
}

} // namespace

// The order of the calls matters: build() hands m_model to the view, retranslate() writes to
// widgets that build() made, and applyFilters() fills the model and sets the banner and the date
// icon, which the other two leave undone.
EnhancedTransactionsListScreen::EnhancedTransactionsListScreen(StatementListArguments arguments,
                                                               PermissionProvider *permissions,
                                                               QWidget *parent)
    : Page(parent), m_args(std::move(arguments)), m_permissions(permissions)
{
    setObjectName(QStringLiteral("statementTransactionList"));
    // Copied out of the arguments. Reloads and deletions change m_rows only, so m_args.rows keeps
    // the set the screen was opened with.
    m_rows = m_args.rows;
    m_visibleRows = m_rows;
    m_model = new StatementRowModel(this);
    m_deletion = new TransactionDeletion(TransactionDeletion::Sources::standard(false), this);
    build();
    retranslate();
    applyFilters();
}

EnhancedTransactionsListScreen::~EnhancedTransactionsListScreen() = default;

// Applies to every open list, since the sharer is shared between them. Passing an empty function
// brings the standard sharing back.
void EnhancedTransactionsListScreen::setReceiptSharer(ReceiptSharer sharer)
{
    receiptSharer() = std::move(sharer);
}

// Makes the widgets and their connections once, without translated texts or theme icons; those
// come from retranslate() and applyFilters(), which run again on each language or theme change.
void EnhancedTransactionsListScreen::build()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *appBar = new AppBar(this);
    appBar->setObjectName(QStringLiteral("statementListAppBar"));
    appBar->backButton()->setObjectName(QStringLiteral("statementListBack"));
    connect(appBar, &AppBar::backRequested, this, &EnhancedTransactionsListScreen::backRequested);
    m_title = appBar->titleLabel();
    m_title->setObjectName(QStringLiteral("statementListTitle"));
    m_currencyButton = barButton(appBar, QStringLiteral("statementListCurrency"));
    connect(m_currencyButton, &QToolButton::clicked, this,
            &EnhancedTransactionsListScreen::showCurrencyMenu);
    m_dateButton = barButton(appBar, QStringLiteral("statementListDateFilter"));
    connect(m_dateButton, &QToolButton::clicked, this,
            &EnhancedTransactionsListScreen::showDateSheet);
    m_pdfButton = barButton(appBar, QStringLiteral("statementListPdf"));
    connect(m_pdfButton, &QToolButton::clicked, this,
            [this] { OwnedTask::start(this, exportPdf(), "exportPdf"); });
    appBar->addTrailing(m_currencyButton);
    appBar->addTrailing(m_dateButton);
    appBar->addTrailing(m_pdfButton);
    column->addWidget(appBar);

    m_banner = new QFrame(this);
    m_banner->setObjectName(QStringLiteral("statementListBanner"));
    auto *bannerRow = new QHBoxLayout(m_banner);
    bannerRow->setContentsMargins(12, 6, 6, 6);
    m_bannerText = new QLabel(m_banner);
    m_bannerText->setObjectName(QStringLiteral("statementListBannerText"));
    m_bannerText->setWordWrap(true);
    StartAlignment::apply(m_bannerText);
    QToolButton *clear = barButton(m_banner, QStringLiteral("statementListBannerClear"));
    connect(clear, &QToolButton::clicked, this, &EnhancedTransactionsListScreen::clearAllFilters);
    bannerRow->addWidget(m_bannerText, 1);
    bannerRow->addWidget(clear);
    column->addWidget(m_banner);

    auto *stackHost = new QWidget(this);
    // Page 0 is the list and page 1 the empty text, by the order of the addWidget() calls below.
    // applyFilters() and deleteTransaction() switch by these numbers.
    m_stack = new QStackedLayout(stackHost);
    m_list = new QListView(stackHost);
    m_list->setObjectName(QStringLiteral("statementListRows"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new StatementCardDelegate(m_list));
    // The view measures one row and takes its size for the rest, which keeps long statements quick
    // to lay out. It holds only while the delegate gives all cards the same height.
    m_list->setUniformItemSizes(true);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setFrameShape(QFrame::NoFrame);
    // Its rows are framed cards: no second frame round them from the application's list rule.
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    // Tab then moves the focus on to the next widget instead of walking through the rows.
    m_list->setTabKeyNavigation(false);
    // Without this policy customContextMenuRequested, connected below, would not be sent.
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        showRowMenu(index, QCursor::pos());
    });
    // Activation may come from the keyboard, when the pointer can be anywhere, so the menu opens
    // at the middle of the row.
    connect(m_list, &QListView::activated, this, [this](const QModelIndex &index) {
        showRowMenu(index, m_list->viewport()->mapToGlobal(m_list->visualRect(index).center()));
    });
    // For a scroll area this position is already in viewport coordinates, so indexAt() takes it as
    // it is. A point below the last row gives an invalid index, which showRowMenu() ignores.
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        showRowMenu(m_list->indexAt(pos), m_list->viewport()->mapToGlobal(pos));
    });
    m_empty = new QLabel(stackHost);
    m_empty->setObjectName(QStringLiteral("statementListEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_stack->addWidget(m_list);
    m_stack->addWidget(m_empty);
    column->addWidget(stackHost, 1);
}

// Sets what depends on language and theme but not on the filters. The banner text and the date
// icon depend on both and are left to applyFilters(), so a language or theme change has to run the
// two together.
void EnhancedTransactionsListScreen::retranslate()
{
    const AppLocalizations l10n = catalogueOf(this);
    const AppTheme &theme = AppThemeApplier::current();
    m_title->setText(fix(m_args.title));
    m_empty->setText(l10n.clientReport().noTransactionFound());
    const QString currencyTip = ThreeFormPicker::t(l10n, QStringLiteral("Currency filter"),
                                                   QStringLiteral("فیلتر ارز"),
                                                   QStringLiteral("د اسعارو فلټر"));
    m_currencyButton->setToolTip(currencyTip);
    m_currencyButton->setAccessibleName(currencyTip);
    m_currencyButton->setIcon(
        QIcon(dashboardIconPixmap(DashboardIcon::exchange, 22, theme.appBar.foreground)));
    m_pdfButton->setToolTip(QStringLiteral("PDF"));
    m_pdfButton->setAccessibleName(QStringLiteral("PDF"));
    m_pdfButton->setIcon(
        QIcon(dashboardIconPixmap(DashboardIcon::pdf, 22, theme.appBar.foreground)));
    // The clear button has no member of its own and is found by the object name build() gave it;
    // the two strings must stay equal.
    if (auto *clear = findChild<QToolButton *>(QStringLiteral("statementListBannerClear")))
        clear->setIcon(QIcon(appIconPixmap(AppIcon::error, 20, theme.scheme.onSurface, 2.0)));
    m_banner->setStyleSheet(
        QStringLiteral("QFrame#statementListBanner { background: %1; border-bottom: 1px solid %2; }")
            .arg(cssColor(withOpacity(theme.scheme.primary, theme.isDark() ? 0.22 : 0.08)),
                 cssColor(withOpacity(theme.scheme.primary, 0.3))));
}

// The one place where the filters take effect. It starts from m_rows each time and not from the
// rows now shown, so loosening a filter brings back rows that an earlier one hid.
void EnhancedTransactionsListScreen::applyFilters()
{
    const AppLocalizations l10n = catalogueOf(this);
    const AppTheme &theme = AppThemeApplier::current();
    m_visibleRows = ClientStatement::filterListRows(
        m_rows, m_selectedCurrency, dayOf(m_filterStartDate), dayOf(m_filterEndDate));
    m_model->setRows(m_visibleRows);
    m_stack->setCurrentIndex(m_visibleRows.isEmpty() ? 1 : 0);
    QStringList parts;
    // One end is enough for a banner text, while the amber icon below needs both. The setters in
    // this class set or clear the two ends together.
    if (m_filterStartDate || m_filterEndDate)
        parts << DateFilterService::buildDateFilterText(m_filterStartDate, m_filterEndDate,
                                                        l10n.localeName());
    if (m_selectedCurrency)
        parts << ThreeFormPicker::t(l10n, QStringLiteral("Currency"), QStringLiteral("ارز"),
                                    QStringLiteral("اسعار")) +
                     QStringLiteral(": ") + ClientStatement::listCurrencyText(*m_selectedCurrency, l10n);
    // No active filter means no parts and no banner. With dates and a currency both set, the two
    // parts are joined by a dot on one line.
    m_banner->setVisible(!parts.isEmpty());
    m_bannerText->setText(parts.join(QStringLiteral(" • ")));
    m_dateButton->setIcon(QIcon(appIconPixmap(
        AppIcon::filterOff, 22, hasDateRange() ? kAmber : theme.appBar.foreground, 2.0)));
}

void EnhancedTransactionsListScreen::setCurrency(const std::optional<QString> &currency)
{
    m_selectedCurrency = currency;
    applyFilters();
}

void EnhancedTransactionsListScreen::applyDateRange(const QDateTime &start, const QDateTime &end)
{
    m_filterStartDate = start;
    m_filterEndDate = end;
    applyFilters();
}

void EnhancedTransactionsListScreen::clearDateRange()
{
    m_filterStartDate.reset();
    m_filterEndDate.reset();
    applyFilters();
}

// Resets the three values first and filters once, where clearDateRange() followed by setCurrency()
// would filter twice.
void EnhancedTransactionsListScreen::clearAllFilters()
{
    m_filterStartDate.reset();
    m_filterEndDate.reset();
    m_selectedCurrency.reset();
    applyFilters();
}

// Runs the menu in a nested event loop and acts on the result after it closes. The entry in use is
// ticked.
void EnhancedTransactionsListScreen::showCurrencyMenu()
{
    const AppLocalizations l10n = catalogueOf(this);
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("statementListCurrencyMenu"));
    QAction *all = menu.addAction(allCurrencies(l10n));
    all->setCheckable(true);
    all->setChecked(!m_selectedCurrency);
    QList<QPair<QAction *, QString>> choices;
    for (const QString &wire : currencyOrder()) {
        QAction *a = menu.addAction(ClientStatement::listCurrencyText(wire, l10n));
        a->setCheckable(true);
        // An unset currency equals no wire name, so without a filter only the "all" entry is
        // ticked.
        a->setChecked(m_selectedCurrency == wire);
        choices.append({a, wire});
    }
    QAction *chosen = menu.exec(m_currencyButton->mapToGlobal(QPoint(0, m_currencyButton->height())));
    // A menu closed without a choice leaves the filter as it was; this must stay apart from "all",
    // which clears it.
    if (!chosen)
        return;
    if (chosen == all) {
        setCurrency(std::nullopt);
        return;
    }
    for (const auto &[action, wire] : choices) {
        if (action == chosen)
            setCurrency(wire);
    }
}

void EnhancedTransactionsListScreen::showDateSheet()
{
    // The callbacks may run after this screen is gone, so they hold a guarded pointer instead of a
    // bare this.
    QPointer<EnhancedTransactionsListScreen> self(this);
    DateFilterSheet::showDateFilterDialog(
        this,
        [self](const QDateTime &start, const QDateTime &end) {
            if (self)
                self->applyDateRange(start, end);
        },
        [self] {
            if (self)
                self->clearDateRange();
        });
}

// Copies the row before the menu opens, because events still run while it is up and a reload then
// could replace m_visibleRows. A row number past the end yields a default-made row from value()
// instead of an out-of-range access.
void EnhancedTransactionsListScreen::showRowMenu(const QModelIndex &index, const QPoint &globalPos)
{
    if (!index.isValid())
        return;
    // The model shows m_visibleRows in their order; the actions take the statement's own row.
    const StatementRow row = m_visibleRows.value(index.row());
    const AppLocalizations l10n = catalogueOf(this);
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("statementRowMenu"));
    QAction *edit = menu.addAction(l10n.edit());
    QAction *share = menu.addAction(l10n.sendReceipt());
    QAction *remove = menu.addAction(l10n.deleteLabel());
    QAction *chosen = menu.exec(globalPos);
    // A dismissed menu returns null, which matches none of the three actions, so nothing happens.
    if (chosen == edit) {
        editTransaction(row);
    } else if (chosen == share) {
        OwnedTask::start(this, shareTransactionReceipt(row), "shareTransactionReceipt");
    } else if (chosen == remove) {
        OwnedTask::start(this, deleteTransaction(row), "deleteTransaction");
    }
}

// Turns the row back into a transaction and opens the edit form on it. The list does not change
// here; it reloads through the callback when the form reports a successful save.
void EnhancedTransactionsListScreen::editTransaction(const StatementRow &row)
{
    const auto transaction =
        ClientStatementReceipt::transactionFromRow(row, Clock::instance().nowUtc());
    // Not every row can be turned back into a transaction; for such a row the user gets a message
    // and no form opens.
    if (!transaction) {
        AppMessage::snackBar(this, AppMessageKind::error,
                             QStringLiteral("این معامله برای ویرایش در دسترس نیست."));
        return;
    }
    // The form can outlive this list, so its callback checks the pointer before starting the
    // reload.
    QPointer<EnhancedTransactionsListScreen> self(this);
    auto *screen = new EditTransactionScreen(*transaction, [self] {
        if (self) {
            OwnedTask::start(self, self->refreshTransactions(), "refreshTransactions");
        }
    });
    auto *page = new ScreenGuard(m_permissions, QStringLiteral("edit_transaction_screen"), screen);
    // With no page stack in reach the page becomes a window of its own, and the delete-on-close
    // attribute frees it since no stack will.
    if (PageStack *navigator = PageStack::of(this, PageStack::Reach::window)) {
        navigator->push(page);
    } else {
        page->setAttribute(Qt::WA_DeleteOnClose);
        page->show();
    }
}

// Loads the client's rows again and puts them through the filters now in force, so the user's
// currency and dates survive an edit. On failure the old rows stay on screen and
// onStatementChanged is not called.
QCoro::Task<void> EnhancedTransactionsListScreen::refreshTransactions()
{
    QPointer<EnhancedTransactionsListScreen> self(this);
    QList<StatementRow> fresh;
    // A caller that gave no loader is treated like a failed load and gets the same message.
    bool failed = !m_args.loadRows;
    if (!failed) {
        try {
            QCoro::Task<QList<StatementRow>> load = m_args.loadRows();
            fresh = co_await std::move(load);
        } catch (const std::exception &e) {
            qWarning("The statement list could not be reloaded: %s", e.what());
            failed = true;
        }
    }
    // The screen may have been closed during the load. This check comes before any use of members,
    // and so the catch block above only logs and sets a local flag.
    if (!self)
        co_return;
    if (failed) {
        AppMessage::snackBar(this, AppMessageKind::error,
                             QStringLiteral("به‌روزرسانی فهرست معاملات انجام نشد."));
        co_return;
    }
    m_rows = fresh;
    applyFilters();
    if (m_args.onStatementChanged)
        m_args.onStatementChanged();
}

// Takes the row by value: a coroutine keeps its parameters in its own frame, so the copy outlives
// the waits below, where a reference into the caller would dangle.
QCoro::Task<void> EnhancedTransactionsListScreen::deleteTransaction(StatementRow row)
{
    const QString id = row.id.trimmed();
    // A row without a usable id names no stored transaction, so the method ends before it asks
    // anything.
    if (id.isEmpty() || id == QLatin1String("unknown"))
        co_return;
    Confirmation question;
    question.title = QStringLiteral("حذف معامله");
    question.text = QStringLiteral("آیا از حذف این معامله اطمینان دارید؟");
    question.confirmText = QStringLiteral("حذف");
    question.cancelText = QStringLiteral("انصراف");
    question.name = QStringLiteral("statementDeleteDialog");
    question.confirmName = QStringLiteral("statementDeleteConfirm");
    question.cancelName = QStringLiteral("statementDeleteCancel");
    QPointer<EnhancedTransactionsListScreen> self(this);
    QCoro::Task<bool> asked = askConfirmation(this, question);
    const bool confirmed = co_await std::move(asked);
    // The pointer is tested after each of the two waits, since the screen can close while the
    // question is open as well as while the deletion runs.
    if (!self || !confirmed)
        co_return;
    QCoro::Task<PageOutcome> deleting = m_deletion->remove(id);
    const PageOutcome outcome = co_await std::move(deleting);
    if (!self)
        co_return;
    if (outcome.ok) {
        const auto sameId = [&id](const StatementRow &r) { return r.id == id; };
        // The row leaves both lists. If it stayed in m_rows, the next applyFilters() would show it
        // again. The filters themselves have not changed, so the shown rows are trimmed directly
        // without a new filter run or a reload.
        m_rows.removeIf(sameId);
        m_visibleRows.removeIf(sameId);
        m_model->setRows(m_visibleRows);
        m_stack->setCurrentIndex(m_visibleRows.isEmpty() ? 1 : 0);
        if (m_args.onStatementChanged)
            m_args.onStatementChanged();
        AppMessage::snackBar(this, AppMessageKind::success,
                             QStringLiteral("معامله با موفقیت حذف شد"), QString(), 4000);
        co_return;
    }
    // A failed deletion leaves both lists untouched and shows the outcome's own message, or a
    // general one when it has none.
    AppMessage::snackBar(this, AppMessageKind::error,
                         outcome.message.value_or(QStringLiteral("حذف معامله انجام نشد.")));
}

// Builds a receipt for one row in steps that can each stop it with a message: the transaction, the
// perspective of the selected client, then the balance. Text and image are made only after all
// three are there.
QCoro::Task<void> EnhancedTransactionsListScreen::shareTransactionReceipt(StatementRow row)
{
    const auto transaction =
        ClientStatementReceipt::transactionFromRow(row, Clock::instance().nowUtc());
    if (!transaction) {
        AppMessage::snackBar(this, AppMessageKind::error,
                             QStringLiteral("این معامله برای ارسال رسید در دسترس نیست."));
        co_return;
    }
    // Trimmed only for the test, so a name of blanks counts as none. With client "Ahmad" and
    // father "Karim" the display name is "Ahmad ولد Karim"; with a blank father name it is just
    // "Ahmad".
    const QString father = m_args.clientFatherName.trimmed();
    const QString displayName =
        father.isEmpty() ? m_args.clientName
                         : m_args.clientName + QStringLiteral(" ولد ") + m_args.clientFatherName;
    // An empty id is passed as no id, so the resolver does not get an empty string as if it were
    // one.
    const std::optional<QString> clientId =
        m_args.clientId.isEmpty() ? std::nullopt : std::optional<QString>(m_args.clientId);
    const ClientReportReceiptPerspectiveResolution resolved =
        ReceiptPerspectiveService::forClientReport(displayName, clientId, *transaction);
    // When the resolver gives neither a perspective nor a reason, the message for
    // staleSelectedClient stands in.
    if (!resolved.perspective) {
        AppMessage::snackBar(
            this, AppMessageKind::error,
            ReceiptPerspectiveService::failureMessage(
                resolved.failure.value_or(ClientReportReceiptPerspectiveFailure::staleSelectedClient)));
        co_return;
    }
    const ClientReportReceiptPerspective perspective = *resolved.perspective;
    QPointer<EnhancedTransactionsListScreen> self(this);
    ClientBalanceRow balance;
    bool failed = false;
    try {
        // Reads the balance of the client the resolver settled on, which is why this comes after
        // the perspective and does not use m_args.clientId.
        QCoro::Task<ClientBalanceRow> read = ClientStatementState::receiptBalance(perspective.clientId);
        balance = co_await std::move(read);
    } catch (const std::exception &e) {
        qWarning("The balance for a statement receipt could not be read: %s", e.what());
        failed = true;
    }
    if (!self)
        co_return;
    // Stops here because balance still holds its default value after a failed read, and the image
    // below would be built from it.
    if (failed) {
        AppMessage::snackBar(this, AppMessageKind::error,
                             QStringLiteral("موجودی خالص برای رسید در دسترس نیست. دوباره تلاش کنید."));
        co_return;
    }
    const QString text =
        ClientStatementReceipt::buildRowText(*transaction, perspective, m_args.shopName);
    ReceiptImageData data = ClientStatementReceipt::buildRowImage(
        *transaction, perspective, balance, m_args.shopName, m_args.accountantAddress,
        catalogueOf(this));
    // A local copy, so that the function and whatever it captured stay alive until its task ends,
    // even if setReceiptSharer() replaces the shared one meanwhile.
    ReceiptSharer sharer = receiptSharer();
    if (sharer) {
        QCoro::Task<void> shared = sharer(this, text, std::move(data));
        co_await std::move(shared);
    } else {
        QCoro::Task<void> shared = ReceiptShare::shareReceipt(this, text, std::move(data));
        co_await std::move(shared);
    }
}

// Exports what the list shows, not the full statement: the filtered rows go in together with the
// dates that narrowed them.
QCoro::Task<void> EnhancedTransactionsListScreen::exportPdf()
{
    // Writes a filter date as an Afghan calendar date. An unset end stays unset, so the request
    // carries no date for it.
    const auto solar = [](const std::optional<QDateTime> &d) -> std::optional<QString> {
        return d ? std::optional<QString>(AfghanCalendar::toAfghanDate(d->date())) : std::nullopt;
    };
    ClientReportPdfRequest request;
    request.rows = m_visibleRows;
    request.accountantName = m_args.accountantName;
    request.accountantAddress = m_args.accountantAddress;
    request.accountantPhone = m_args.accountantPhone;
    request.clientName = m_args.clientName;
    request.clientPhone = m_args.clientPhone;
    request.clientFatherName = m_args.clientFatherName;
    request.endDate = solar(m_filterEndDate);
    request.shopName = m_args.shopName;
    request.startDate = solar(m_filterStartDate);
    QPointer<EnhancedTransactionsListScreen> self(this);
    // Null means success. Only the catch block gives it a value, and the message waits until the
    // pointer check below because the screen may have closed during the export.
    QString failure;
    try {
        QCoro::Task<void> run =
            ClientReportPdf::export_(m_args.exportPdf, this, std::move(request));
        co_await std::move(run);
    } catch (const std::exception &e) {
        // Cuts the technical prefix from the text shown to the user: "Exception: disk full"
        // becomes "disk full".
        failure = QString::fromUtf8(e.what()).remove(QStringLiteral("Exception: "));
    }
    if (self && !failure.isNull())
        AppMessage::snackBar(this, AppMessageKind::error, failure);
}

void EnhancedTransactionsListScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A change event can arrive before build() has made the widgets; m_title is null until then.
    if (!m_title)
        return;
    const auto type = event->type();
    if (type == QEvent::LocaleChange || type == QEvent::LanguageChange ||
        type == QEvent::PaletteChange || type == QEvent::LayoutDirectionChange) {
        // Theme colours are baked into the icons and the banner's style sheet, so a palette change
        // needs the same full pass as a new language. Refiltering keeps the chosen filters and
        // rewrites the banner text in the new language.
        retranslate();
        applyFilters();
    }
}
