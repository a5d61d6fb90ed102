/*
 * Shows one client's transaction rows as a scrolling list of cards, with a date filter and a PDF
 * export in the app bar. The complete rows stay untouched in m_args.rows; a filter derives
 * m_visibleRows from them, and refresh pushes that subset into the model, the banner and the
 * empty-state stack. The widgets have to be built before retranslate and refresh run, because both
 * write into them. The export reads the same m_visibleRows and date bounds, so the report follows
 * what the list shows.
 */
#include "screens/client_transactions_list_screen.h"
#include "widgets/parts.h"

#include "documents/client_report_pdf.h"
#include "documents/client_statement.h"
#include "l10n/app_localizations.h"
#include "l10n/list_text_helpers.h"
#include "providers/auth_provider.h"
#include "providers/date_filter_service.h"
#include "screens/client_row_delegate.h"
#include "screens/client_row_model.h"
#include "utils/afghan_calendar.h"
#include "utils/owned_task.h"
#include "widgets/active_locale.h"
#include "widgets/app_bar.h"
#include "widgets/app_icons.h"
#include "widgets/app_message.h"
#include "widgets/app_theme_applier.h"
#include "widgets/content_width.h"
#include "widgets/dashboard_icons.h"
#include "widgets/date_filter_sheet.h"
#include "widgets/start_alignment.h"
#include "widgets/themed_text.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListView>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

using WidgetParts::barButton;
using WidgetParts::wrapped;

QString fix(const QString &text)
{
    return ListTextHelpers::fixPersianText(text);
}

} // namespace

ClientTransactionsListScreen::ClientTransactionsListScreen(Arguments arguments,
                                                           AuthProvider *auth, QWidget *parent)
    : Page(parent), m_args(std::move(arguments)), m_auth(auth)
{
    setObjectName(QStringLiteral("clientTransactionsList"));
    m_model = new ClientRowModel(this);
    m_visibleRows = m_args.rows;
    build();
    retranslate();
    refresh();
}

void ClientTransactionsListScreen::build()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *appBar = new AppBar(this);
    appBar->setObjectName(QStringLiteral("clientListAppBar"));
    appBar->backButton()->setObjectName(QStringLiteral("clientListBack"));
    connect(appBar, &AppBar::backRequested, this, &ClientTransactionsListScreen::backRequested);
    m_title = appBar->titleLabel();
    m_title->setObjectName(QStringLiteral("clientListTitle"));
    m_dateButton = barButton(appBar, QStringLiteral("clientListDateFilter"));
    connect(m_dateButton, &QToolButton::clicked, this, [this] {
        // The sheet's callbacks may run after this screen is gone. The QPointer turns null in that
        // case, so they do nothing instead of calling into a destroyed object.
        QPointer<ClientTransactionsListScreen> self(this);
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
    });
    m_pdfButton = barButton(appBar, QStringLiteral("clientListPdf"));
    connect(m_pdfButton, &QToolButton::clicked, this,
            [this] { OwnedTask::start(this, exportPdf(), "exportPdf"); });
    appBar->addTrailing(m_dateButton);
    appBar->addTrailing(m_pdfButton);
    column->addWidget(appBar);

    auto *content = new QWidget;
    auto *inner = new QVBoxLayout(content);
    inner->setContentsMargins(8, 8, 8, 8);
    m_banner = new QFrame(content);
    m_banner->setObjectName(QStringLiteral("clientListBanner"));
    auto *bannerRow = new QHBoxLayout(m_banner);
    bannerRow->setContentsMargins(12, 6, 6, 6);
    m_bannerText = wrapped(m_banner, QStringLiteral("clientListBannerText"), 13, 600);
    QToolButton *clear = barButton(m_banner, QStringLiteral("clientListBannerClear"));
    connect(clear, &QToolButton::clicked, this, &ClientTransactionsListScreen::clearDateRange);
    bannerRow->addWidget(m_bannerText, 1);
    bannerRow->addWidget(clear);
    inner->addWidget(m_banner);
    auto *stackHost = new QWidget(content);
    m_stack = new QStackedLayout(stackHost);
    m_list = new QListView(stackHost);
    m_list->setObjectName(QStringLiteral("clientListRows"));
    m_list->setModel(m_model);
    // A view does not take ownership of its delegate, so the list is passed as the delegate's
    // parent and deletes it.
    m_list->setItemDelegate(new ClientRowDelegate(m_list));
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setFrameShape(QFrame::NoFrame);
    // Its rows are framed cards: no second frame round them from the application's list rule.
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    // Laid out in one pass: a list laid out in batches paints no row until its last batch.
    // Sizing a card reads only its line count; a card is read whole when it is painted.
    m_empty = new QLabel(stackHost);
    m_empty->setObjectName(QStringLiteral("clientListEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    // The order of these two calls is a contract with refresh, which selects index 0 for the list
    // and index 1 for the empty label.
    m_stack->addWidget(m_list);
    m_stack->addWidget(m_empty);
    inner->addWidget(stackHost, 1);
    column->addWidget(new ContentWidth(content), 1);
}

// Sets what depends on language or theme but not on the filter. The date button's icon is left to
// refresh, because its colour also tells whether a filter is active.
void ClientTransactionsListScreen::retranslate()
{
    const AppTheme &theme = AppThemeApplier::current();
    m_title->setText(fix(m_args.title));
    m_empty->setText(fix(QStringLiteral("هیچ معامله ای یافت نشد")));
    m_dateButton->setAccessibleName(QStringLiteral("Date filter"));
    m_pdfButton->setAccessibleName(QStringLiteral("PDF"));
    m_pdfButton->setIcon(QIcon(dashboardIconPixmap(DashboardIcon::pdf, 22, theme.appBar.foreground)));
    // The clear button is not kept as a member, so it is found by the object name given in build.
    // If the two names differ, the button silently stays without an icon.
    if (auto *clear = findChild<QToolButton *>(QStringLiteral("clientListBannerClear")))
        clear->setIcon(QIcon(appIconPixmap(AppIcon::error, 20, theme.scheme.onSurface, 2.0)));
    // The selector names this one frame. QLabel derives from QFrame, so a bare QFrame rule would
    // also paint the background and rounded corners on the banner's text.
    m_banner->setStyleSheet(
        QStringLiteral("QFrame#clientListBanner { background: %1; border-radius: 12px; }")
            .arg(cssColor(theme.isDark() ? QColor(0x1E, 0x3A, 0x5F) : QColor(0xE3, 0xF2, 0xFD))));
}

// Brings the model, the stack, the banner and the filter icon in line with m_visibleRows, m_start
// and m_end. Callers set those fields first, since nothing here recomputes the rows.
void ClientTransactionsListScreen::refresh()
{
    const AppLocalizations l10n = catalogueOf(this);
    const AppTheme &theme = AppThemeApplier::current();
    m_model->setLocaleName(catalogueOf(this).localeName());
    m_model->setRows(m_visibleRows);
    m_stack->setCurrentIndex(m_visibleRows.isEmpty() ? 1 : 0);
    // One bound is enough to count as filtered. The same flag shows the banner and turns the icon
    // amber, so the two cannot disagree.
    const bool filtered = m_start || m_end;
    m_banner->setVisible(filtered);
    m_bannerText->setText(
        DateFilterService::buildDateFilterText(m_start, m_end, l10n.localeName()));
    m_dateButton->setIcon(QIcon(appIconPixmap(
        AppIcon::filterOff, 22, filtered ? QColor(0xFF, 0xC1, 0x07) : theme.appBar.foreground, 2.0)));
}

// Keeps the full date-times for the banner and the report, but filters by calendar date only: a
// start of 14:30 on some day is passed on as that whole day.
void ClientTransactionsListScreen::applyDateRange(const QDateTime &start, const QDateTime &end)
{
    m_start = start;
    m_end = end;
    // Filters the complete rows, not the ones now visible. Otherwise choosing a wider range after
    // a narrow one could not bring rows back.
    m_visibleRows =
        ClientStatement::filterListRows(m_args.rows, std::nullopt, start.date(), end.date());
    refresh();
}

void ClientTransactionsListScreen::clearDateRange()
{
    m_start.reset();
    m_end.reset();
    m_visibleRows = m_args.rows;
    refresh();
}

// Loads the accountant's details if they are not there yet, then exports the visible rows. Each
// wait can outlive the screen, so self is tested before members are used again.
QCoro::Task<void> ClientTransactionsListScreen::exportPdf()
{
    QPointer<ClientTransactionsListScreen> self(this);
    if (m_auth && !m_auth->clientAccountantInfo()) {
        QCoro::Task<void> fetch = m_auth->fetchAccountantInfo();
        co_await std::move(fetch);
        if (!self)
            co_return;
    }
    // Tested again because the fetch may end without details, and because m_auth is a QPointer
    // that can become null during the wait.
    if (!m_auth || !m_auth->clientAccountantInfo()) {
        AppMessage::snackBar(this, AppMessageKind::error,
                             QStringLiteral("اطلاعات صرافی بارگذاری نشده است"), QString(), 4000);
        co_return;
    }
    // A copy, so the request does not depend on the provider keeping its value.
    const ClientAccountantInfo info = *m_auth->clientAccountantInfo();
    // A value of blanks only counts as missing: "   " gives the fallback, while " Ali " is
    // returned with its blanks, since trimming serves the test alone.
    const auto orText = [](const QString &value, const QString &fallback) {
        return value.trimmed().isEmpty() ? fallback : value;
    };
    const QString notRecorded = QStringLiteral("ثبت نشده است");
    // An unset bound stays nullopt, so an unfiltered export carries no start or end date.
    const auto solar = [](const std::optional<QDateTime> &d) -> std::optional<QString> {
        return d ? std::optional<QString>(AfghanCalendar::toAfghanDate(d->date())) : std::nullopt;
    };
    ClientReportPdfRequest request;
    request.rows = m_visibleRows;
    request.accountantName = orText(info.fullName, QStringLiteral("صراف"));
    request.accountantAddress = orText(info.address, notRecorded);
    request.accountantPhone = orText(info.phoneNumber, notRecorded);
    request.clientName = m_args.clientName;
    request.clientPhone = m_args.clientPhone;
    request.clientFatherName = m_args.clientFatherName;
    request.endDate = solar(m_end);
    request.shopName = orText(info.shopName, notRecorded);
    request.startDate = solar(m_start);
    // Stays null unless the export throws. The test below uses isNull and not isEmpty, so an
    // exception with an empty message is still reported.
    QString failure;
    try {
        QCoro::Task<void> run =
            ClientReportPdf::export_(m_args.exportPdf, this, std::move(request));
        co_await std::move(run);
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (self && !failure.isNull())
        AppMessage::snackBar(this, AppMessageKind::error,
                             QStringLiteral("خطا در خروجی PDF: ") + failure);
}

void ClientTransactionsListScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Qt can deliver change events before build has created the title, when there is nothing to
    // restyle yet.
    if (!m_title)
        return;
    const auto type = event->type();
    if (type == QEvent::LocaleChange || type == QEvent::LanguageChange ||
        type == QEvent::PaletteChange || type == QEvent::LayoutDirectionChange) {
        // Both are needed: retranslate renews the fixed texts and colours, refresh the banner
        // text, the model's locale and the filter icon. The date range in force is kept.
        retranslate();
        refresh();
    }
}
