/*
 * Shows the audit log as a list of cards with a search field and two filter boxes above it, and
 * opens a dialog with the details of an activated card. The chosen action and table go to the
 * provider with the load and are applied again here, while the search text narrows just the
 * records already loaded. A filter change asks for a rebuild and then starts a load; rebuild()
 * takes the provider's records, filters them and hands the result to the model. The filter members
 * are shared by loading, paging and rebuilding, so all three work from the same choice.
 */
#include "admin/screens/audit_logs_screen.h"

#include "admin/models/audit_changes.h"
#include "admin/models/console_failure_text.h"
#include "admin/providers/security_provider.h"
#include "admin/widgets/audit_log_item.h"
#include "admin/widgets/security_ui.h"
#include "utils/owned_task.h"
#include "widgets/dialog_presenter.h"

#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace admin {

using namespace securityui;

namespace {

// The first string of each entry is the value that filters, the second the text shown. The entry
// with an empty value stands for no filter, and the handlers in the constructor test for that
// emptiness.
const QList<FilterOption> &actionOptions()
{
    static const QList<FilterOption> options = {
        {QString(), QStringLiteral("همه عملیات")},      {QStringLiteral("CREATE"), QStringLiteral("ایجاد")},
        {QStringLiteral("UPDATE"), QStringLiteral("بروزرسانی")}, {QStringLiteral("DELETE"), QStringLiteral("حذف")},
        {QStringLiteral("LOGIN"), QStringLiteral("ورود")},  {QStringLiteral("LOGOUT"), QStringLiteral("خروج")},
    };
    return options;
}

// Same shape as the action options: the table value goes to the provider and to filterAuditLogs(),
// so a changed value alters both the request and the local match.
const QList<FilterOption> &tableOptions()
{
    static const QList<FilterOption> options = {
        {QString(), QStringLiteral("همه جداول")},
        {QStringLiteral("admin"), QStringLiteral("مدیران")},
        {QStringLiteral("accountant"), QStringLiteral("حسابداران")},
        {QStringLiteral("client"), QStringLiteral("مشتریان")},
        {QStringLiteral("system_settings"), QStringLiteral("تنظیمات سیستم")},
        {QStringLiteral("backup_history"), QStringLiteral("پشتیبان‌ها")},
    };
    return options;
}

} // namespace

// Builds the filter panel first and the list below it, then connects the page to the provider. The
// model has this page as its parent.
AuditLogsScreen::AuditLogsScreen(SecurityProvider *provider, QWidget *parent)
    : ConsoleListPage(QStringLiteral("auditLogsScreen"), QStringLiteral("لاگ‌های حسابرسی"),
                      QStringLiteral("در حال بارگذاری لاگ‌های حسابرسی..."), parent),
      m_provider(provider)
{
    QPushButton *exportButton =
        bar()->addAction(QStringLiteral("exportButton"), Glyph::download, QStringLiteral("خروجی"));
    connect(exportButton, &QPushButton::clicked, this,
            [this] { showBar(this, QStringLiteral("در حال آماده‌سازی فایل خروجی...")); });

    QWidget *content = this->content();
    QVBoxLayout *contentColumn = this->contentColumn();
    auto *panel = new QWidget(content);
    panel->setObjectName(QStringLiteral("filterPanel"));
    panel->setAttribute(Qt::WA_StyledBackground);
    auto *filters = new QVBoxLayout(panel);
    filters->setContentsMargins(12, 8, 12, 8);
    filters->setSpacing(8);
    m_searchField = new QLineEdit(panel);
    m_searchField->setObjectName(QStringLiteral("auditSearchField"));
    m_searchField->setPlaceholderText(QStringLiteral("جستجو در لاگ‌ها..."));
    m_searchField->addAction(QIcon(glyph(Glyph::search, 18, QColor(0xFF757575), devicePixelRatioF())),
                             QLineEdit::LeadingPosition);
    // Created on the field, but adding searchRow to the panel's layout makes the panel its parent,
    // so it sits beside the field, not inside it.
    m_clear = new QToolButton(m_searchField);
    m_clear->setObjectName(QStringLiteral("clearSearchButton"));
    m_clear->setText(QStringLiteral("✕"));
    m_clear->setAccessibleName(QStringLiteral("پاک کردن"));
    m_clear->setCursor(Qt::PointingHandCursor);
    m_clear->setAutoRaise(true);
    m_clear->hide();
    auto *searchRow = new QHBoxLayout;
    searchRow->setSpacing(4);
    searchRow->addWidget(m_searchField, 1);
    searchRow->addWidget(m_clear);
    filters->addLayout(searchRow);
    auto *boxes = new QHBoxLayout;
    boxes->setSpacing(8);
    m_actionBox = hintSelector(QStringLiteral("actionFilter"), QStringLiteral("نوع عملیات"), actionOptions(), panel);
    m_tableBox = hintSelector(QStringLiteral("tableFilter"), QStringLiteral("جدول"), tableOptions(), panel);
    boxes->addWidget(m_actionBox, 1);
    boxes->addWidget(m_tableBox, 1);
    filters->addLayout(boxes);
    contentColumn->addWidget(panel);

    // The text is stored before the refresh because rebuild() reads m_search. The clear button
    // needs no handler of its own for this: clearing the field emits textChanged, which empties
    // m_search and hides the button again.
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_search = text;
        m_clear->setVisible(!text.isEmpty());
        refreshFilteredData();
    });
    connect(m_clear, &QToolButton::clicked, m_searchField, &QLineEdit::clear);
    // The activated signal comes from a user's choice and not from setCurrentIndex(), so resetting
    // the index below does not run this handler again.
    connect(m_actionBox, &QComboBox::activated, this, [this](int index) {
        m_actionType = m_actionBox->itemData(index).toString();
        // Choosing the entry without a value puts the box back to no selection, which the style
        // sheet in restyle() draws in the faint colour. With "UPDATE" the index stays and the
        // value becomes the filter.
        if (m_actionType.isEmpty())
            m_actionBox->setCurrentIndex(-1);
        refreshFilteredData();
    });
    connect(m_tableBox, &QComboBox::activated, this, [this](int index) {
        m_tableName = m_tableBox->itemData(index).toString();
        if (m_tableName.isEmpty())
            m_tableBox->setCurrentIndex(-1);
        refreshFilteredData();
    });

    m_list = new cardlist::CardListView(content);
    m_list->setObjectName(QStringLiteral("auditList"));
    m_model = makeAuditLogModel(this);
    m_list->setCardModel(m_model);
    // The row counts within the filtered records last given to the model, so the record must be
    // fetched from the model and not from the provider's full list.
    connect(m_list, &cardlist::CardListView::cardActivated, this, [this](int row) {
        OwnedTask::start(this, showLogDetails(m_model->recordAt(row)), "showLogDetails");
    });
    addStatusRow(m_list, QStringLiteral("لاگ‌های بیشتری برای نمایش وجود ندارد"));
    m_body = addBody(m_list, makeEmptyView(QStringLiteral("هیچ لاگ حسابرسی یافت نشد"), content),
                     QStringLiteral("auditLoadError"), content, contentColumn);

    // rebuild() and restyle() use the boxes, the model and the body without null checks, so all of
    // them must exist before the page starts following the provider.
    watch(m_provider.data());
    finishSetup();
}

// Loads without filter arguments. No member is touched after the wait, so unlike refreshData() it
// needs no check that the page still exists.
QCoro::Task<void> AuditLogsScreen::firstLoad()
{
    if (m_provider) {
        auto load = m_provider->loadAuditLogs();
        co_await load;
    }
}

// The rebuild is requested before the load so that records already held can be narrowed by the new
// filters without waiting for an answer. The search text is not part of the request.
void AuditLogsScreen::refreshFilteredData()
{
    requestRebuild();
    if (!m_provider)
        return;
    OwnedTask::start(this, m_provider->loadAuditLogs(1, m_actionType, m_tableName),
                     "loadAuditLogs");
}

// Reloads with the current filters and reports the outcome in a bar.
QCoro::Task<void> AuditLogsScreen::refreshData()
{
    // Both guards live in the coroutine frame, so they can still be read after the wait even if
    // the page has been destroyed; reading m_provider then would not be valid.
    QPointer<AuditLogsScreen> self(this);
    QPointer<SecurityProvider> provider = m_provider;
    if (!provider)
        co_return;
    auto load = provider->loadAuditLogs(1, m_actionType, m_tableName);
    const bool ok = co_await load;
    if (!self || !provider)
        co_return;
    // A refresh that got no answer has the error view say so.
    if (ok)
        showOutcome(this, QStringLiteral("لاگ‌ها به‌روزرسانی شدند"), true);
    else if (!provider->loadFailed(SecurityProvider::Load::auditLogs))
        showOutcome(this, consoleFailureText(provider->auditLogsError(),
                                         QStringLiteral("خطا در دریافت لاگ‌های حسابرسی")), false);
}

// Does nothing while a load is running or when the provider has no more records, so repeated calls
// do not stack requests. It passes the same action and table as the reload, which keeps added
// records in line with those shown.
void AuditLogsScreen::loadMore()
{
    if (!m_provider || !m_provider->hasMoreAuditLogs() || m_provider->isAuditLogsLoading())
        return;
    OwnedTask::start(this, m_provider->loadMoreAuditLogs(m_actionType, m_tableName),
                     "loadMoreAuditLogs");
}

// The log is taken by value: the copy stays in the coroutine frame while the dialog is open,
// whatever a reload does to the model meanwhile.
QCoro::Task<void> AuditLogsScreen::showLogDetails(AuditLog log)
{
    auto *dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("auditDetailsDialog"));
    // A dialog is a window and would otherwise take the application's direction instead of this
    // page's.
    dialog->setLayoutDirection(layoutDirection());
    const Tones t = tones();
    // The dialog's parent is the window, not this page, so the page's style sheet does not reach
    // it and it needs its own. The colours are read once, at opening.
    dialog->setStyleSheet(
        QStringLiteral("QDialog { background: %1; } QLabel { font-family: Vazirmatn; color: %2; }"
                       "#auditDetailsTitle { font-weight: 600; font-size: 17px; }"
                       "#detailLabel, #auditChangesHeading { font-weight: 600; }"
                       "#closeDetails { color: %3; border: none; background: transparent; padding: 8px 12px;"
                       " font-family: Vazirmatn; }")
            .arg(t.surface.name(), t.text.name(), kBlue.name()));
    auto *column = new QVBoxLayout(dialog);
    column->addWidget(wrappedLabel(QStringLiteral("auditDetailsTitle"), QStringLiteral("جزئیات لاگ حسابرسی"), dialog));
    auto *scroll = new QScrollArea(dialog);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("auditDetailsBody"));
    auto *rows = new QVBoxLayout(body);
    rows->setContentsMargins(0, 0, 0, 0);
    auto addRow = [&](const QString &key, const QString &label, const QString &value) {
        auto *row = new QHBoxLayout;
        auto *name = new QLabel(label + QStringLiteral(":"), body);
        name->setObjectName(QStringLiteral("detailLabel"));
        row->addWidget(name, 0, Qt::AlignTop);
        auto *v = wrappedLabel(key, value, body);
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->addWidget(v, 1);
        rows->addLayout(row);
    };
    addRow(QStringLiteral("detailAction"), QStringLiteral("عملیات"), log.actionDisplay());
    addRow(QStringLiteral("detailTable"), QStringLiteral("جدول"), log.tableDisplay());
    addRow(QStringLiteral("detailAdmin"), QStringLiteral("مدیر"), log.adminName);
    addRow(QStringLiteral("detailDate"), QStringLiteral("تاریخ"), log.formattedDate());
    if (log.recordId)
        addRow(QStringLiteral("detailRecordId"), QStringLiteral("شناسه رکورد"), *log.recordId);
    if (log.ipAddress)
        addRow(QStringLiteral("detailIp"), QStringLiteral("آدرس IP"), *log.ipAddress);
    // Changes are listed when both the old and the new values are present; a log with just one
    // side gets no heading and no lines.
    if (log.oldValues && log.newValues) {
        rows->addWidget(wrappedLabel(QStringLiteral("auditChangesHeading"), QStringLiteral("تغییرات:"), body));
        for (const AuditChange &change : auditChanges(*log.oldValues, *log.newValues)) {
            auto *l = wrappedLabel(QStringLiteral("auditChangeDetail"), auditDialogLine(change), body);
            l->setTextInteractionFlags(Qt::TextSelectableByMouse);
            rows->addWidget(l);
        }
    }
    rows->addStretch();
    // Set after the layout is in place, as QScrollArea requires for the content to show; the
    // scroll area then owns the body.
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *close = new QPushButton(QStringLiteral("بستن"), dialog);
    close->setObjectName(QStringLiteral("closeDetails"));
    connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    buttons->addWidget(close);
    column->addLayout(buttons);
    // Follows the page's size within limits: a page 360 wide gives 328, one 1000 wide gives 460
    // and one 280 wide gives 260. For the height, 500 gives 420 and 350 gives 300.
    dialog->setMinimumWidth(std::min(460, std::max(260, width() - 32)));
    dialog->resize(dialog->minimumWidth(), std::min(520, std::max(300, height() - 80)));
    auto present = presentAndDispose(dialog);
    co_await present;
}

// Without a provider the last state stays on screen.
void AuditLogsScreen::rebuild()
{
    if (!m_provider)
        return;
    const bool loading = m_provider->isAuditLogsLoading();
    m_shown = filterAuditLogs(m_provider->auditLogs(), m_actionType, m_tableName, m_search);
    // Emptiness is judged after filtering, so a search that matches none of the loaded records
    // counts as empty although the provider holds some.
    showBody(m_body, loading, m_provider->loadFailed(SecurityProvider::Load::auditLogs),
             m_shown.isEmpty());
    m_model->setRecords(m_shown);
    showStatus(loading, m_provider->hasMoreAuditLogs());
}

void AuditLogsScreen::restyle()
{
    const Tones t = tones();
    const int height = sized(compact(), 44, 38);
    m_actionBox->setFixedHeight(height);
    m_tableBox->setFixedHeight(height);
    m_searchField->setFixedHeight(height);
    // The first arg() call fills %1 to %6 together and the second fills %7, the font size, so a
    // new placeholder must keep this order. HexArgb keeps the alpha of the colours that would lose
    // it with a plain name().
    setStyleSheet(
        QStringLiteral("#auditLogsScreen, #emptyView { background: %1; }"
                       "#filterPanel { background: %2; }"
                       "QComboBox, QLineEdit { background: %1; border: 1px solid %3; border-radius: 8px;"
                       " padding: 0 10px; font-family: Vazirmatn; color: %4; font-size: %7px; }"
                       "QComboBox[currentIndex=\"-1\"] { color: %5; }"
                       "QComboBox QAbstractItemView { font-family: Vazirmatn; }"
                       "#endOfListText, #emptyText { color: %6; font-family: Vazirmatn; font-size: 14px; }")
            .arg(t.page.name(), t.surface.name(), t.empty.name(QColor::HexArgb), t.text.name(),
                 t.faint.name(QColor::HexArgb), t.muted.name(QColor::HexArgb))
            .arg(sized(compact(), 14, 12)));
    // A style sheet cannot recolour a pixmap, so the icon is drawn again with the current tone and
    // pixel ratio.
    if (auto *mark = findChild<QLabel *>(QStringLiteral("emptyIcon")))
        mark->setPixmap(glyph(Glyph::assignment, 72, t.empty, devicePixelRatioF()));
    bar()->restyle(compact());
}

} // namespace admin
