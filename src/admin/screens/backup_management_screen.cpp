/*
 * Runs the page that lists backups and lets a user create, download, delete and restore them.
 * SystemProvider holds the records, the totals and the last error, and rebuild() redraws the
 * chips, the totals and the list from it. User actions are coroutines started through OwnedTask;
 * after a wait they test QPointers before touching the page or the provider again. The status
 * filter in m_filter goes with the list loads, and one chosen during a running load is remembered
 * in m_reloadPending until a rebuild finds that load ended. While some record is restoring, a
 * one-shot timer reloads the page again and again.
 */
#include "admin/screens/backup_management_screen.h"

#include "admin/models/console_failure_text.h"
#include "admin/models/system_display.h"
#include "admin/providers/system_provider.h"
#include "admin/widgets/backup_card.h"
#include "admin/widgets/console_confirmation.h"
#include "admin/widgets/security_ui.h"
#include "admin/widgets/system_icons.h"
#include "backup/cloud_backup_service.h"
#include "platform/backup_file_picker.h"
#include "platform/clock.h"
#include "providers/cloud_backup_provider.h"
#include "screens/desktop_backup_file_picker.h"
#include "utils/app_colors.h"
#include "widgets/app_theme_applier.h"
#include "utils/bidi_text.h"
#include "utils/owned_task.h"
#include "widgets/app_icons.h"
#include "widgets/dialog_presenter.h"

#include <QDialog>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace admin {

using namespace securityui;
namespace display = SystemDisplay;
using systemicons::Icon;

namespace {

const QColor kRed(0xFFD32F2F);
const QString kNoService = QStringLiteral("سرویس پشتیبان‌گیری ابری راه‌اندازی نشده است");
const QString kSignIn = QStringLiteral("ابتدا به گوگل درایو وارد شوید");

// Gives a colour as style sheet text with its own alpha: #4CAF50 at 0.05 becomes
// rgba(76,175,80,0.05). The alpha of the colour passed in is ignored.
QString tint(const QColor &c, qreal alpha)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

// Only the name goes through BidiText::isolated; the quote marks stay outside it, as part of the
// Persian sentence around them.
QString quoted(const QString &name)
{
    return QLatin1Char('"') + BidiText::isolated(name) + QLatin1Char('"');
}

// A dialog of the page: title, text, and the given widgets, in the page's direction.
QDialog *pageDialog(QWidget *page, const QString &name, const QString &title, const QString &text)
{
    const Tones t = tones();
    // The parent is the window and not the page, so the dialog can outlive the page. Code that
    // waits for it must therefore test that the page still exists.
    auto *dialog = new QDialog(page->window());
    dialog->setObjectName(name);
    dialog->setLayoutDirection(page->layoutDirection());
    // Colours written with HexArgb keep their alpha, which plain name() would drop. All five
    // values go into one arg() call, so %2 fills both the label and the field rules.
    dialog->setStyleSheet(
        QStringLiteral("QDialog { background: %1; } QLabel { font-family: Vazirmatn; color: %2; }"
                       "#dialogTitle { font-weight: 600; font-size: 17px; }"
                       "#dialogCancel { color: #757575; border: none; background: transparent;"
                       " padding: 8px 12px; font-family: Vazirmatn; }"
                       "QLineEdit, QPlainTextEdit { font-family: Vazirmatn; color: %2; background: %3;"
                       " border: 1px solid %4; border-radius: 8px; padding: 6px; }"
                       "#dialogError { color: #D32F2F; font-size: 12px; }"
                       "#descriptionLabel { color: %5; }")
            .arg(t.surface.name(), t.text.name(), t.page.name(), t.empty.name(QColor::HexArgb),
                 t.muted.name(QColor::HexArgb)));
    auto *column = new QVBoxLayout(dialog);
    column->setSpacing(12);
    column->addWidget(wrappedLabel(QStringLiteral("dialogTitle"), title, dialog));
    if (!text.isEmpty())
        column->addWidget(wrappedLabel(QStringLiteral("dialogText"), text, dialog));
    // The window's width less 32, held between 260 and 420: a window of 360 gives 328, one of 280
    // gives 260, and one of 1000 gives 420.
    dialog->setMinimumWidth(std::min(420, std::max(260, page->window()->width() - 32)));
    return dialog;
}

// An invalid fill colour means no style of its own: the button then takes the dialog's rules, as
// the cancel buttons do through the name dialogCancel.
QPushButton *dialogButton(QDialog *dialog, const QString &name, const QString &text, const QColor &fill)
{
    auto *b = new QPushButton(text, dialog);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    if (fill.isValid())
        b->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 8px;"
                                        " padding: 8px 16px; font-family: Vazirmatn; }")
                             .arg(fill.name()));
    return b;
}

// Covers the icons drawn by systemicons. The check mark and the error sign come from the other
// icon set and are picked out in rebuild() before this is called; any other value falls back to
// the backup icon.
Icon emptyIcon(display::EmptyIcon icon)
{
    switch (icon) {
    case display::EmptyIcon::hourglass: return Icon::hourglass;
    case display::EmptyIcon::schedule: return Icon::schedule;
    case display::EmptyIcon::backup: return Icon::backup;
    default: break;
    }
    return Icon::backup;
}

} // namespace

// Builds the page from top to bottom: totals, chips, then the body with list and empty state, and
// the floating button outside the column. The widgets start without data; rebuild() and restyle()
// fill them.
BackupManagementScreen::BackupManagementScreen(SystemProvider *provider, CloudBackupProvider *cloud,
                                               std::unique_ptr<BackupFilePicker> picker, QWidget *parent)
    : ConsoleListPage(QStringLiteral("backupManagementScreen"), QStringLiteral("مدیریت پشتیبان‌گیری"),
                      QStringLiteral("در حال بارگذاری اطلاعات پشتیبان..."), parent),
      m_provider(provider), m_cloud(cloud), m_picker(std::move(picker))
{
    // A caller may pass no picker; the desktop one then takes its place, so downloadBackup has one
    // to call.
    if (!m_picker)
        m_picker = std::make_unique<DesktopBackupFilePicker>(this);
    QWidget *content = this->content();
    QVBoxLayout *contentColumn = this->contentColumn();
    m_stats = new QWidget(content);
    m_stats->setObjectName(QStringLiteral("statsSection"));
    auto *statsColumn = new QVBoxLayout(m_stats);
    statsColumn->setContentsMargins(16, 12, 16, 4);
    statsColumn->setSpacing(8);
    auto *heading = new QHBoxLayout;
    auto *headingIcon = new QLabel(m_stats);
    headingIcon->setObjectName(QStringLiteral("statsHeadingIcon"));
    heading->addWidget(headingIcon);
    heading->addWidget(wrappedLabel(QStringLiteral("statsHeading"), QStringLiteral("آمار پشتیبان‌گیری"), m_stats), 1);
    statsColumn->addLayout(heading);
    m_statGrid = new QGridLayout;
    m_statGrid->setSpacing(8);
    statsColumn->addLayout(m_statGrid);
    // Hidden until there are totals to show; rebuildStats() decides on its visibility each time.
    m_stats->hide();
    contentColumn->addWidget(m_stats);

    auto *chipScroll = new QScrollArea(content);
    chipScroll->setObjectName(QStringLiteral("statusChipScroll"));
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setWidgetResizable(true);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setFixedHeight(52);
    // Made without a parent because setWidget() below hands it to the scroll area, which then owns
    // it.
    m_chips = new QWidget;
    m_chips->setObjectName(QStringLiteral("statusChips"));
    m_chipRow = new QHBoxLayout(m_chips);
    m_chipRow->setContentsMargins(16, 8, 16, 8);
    m_chipRow->setSpacing(8);
    // This stretch stays the last item of the row and pushes the chips together at the start.
    // rebuildChips() inserts at count() - 1 and relies on it being there.
    m_chipRow->addStretch();
    chipScroll->setWidget(m_chips);
    contentColumn->addWidget(chipScroll);

    m_list = new cardlist::CardListView(content);
    m_list->setObjectName(QStringLiteral("backupList"));
    m_model = makeBackupCardModel(this);
    m_list->setCardModel(m_model);
    connect(m_list, &cardlist::CardListView::actionTriggered, this, [this](int row, const QString &key) {
        // A copy of the record, not a view into the model: the tasks started here may lead to new
        // records being set while they run.
        const BackupRecord record = m_model->recordAt(row);
        if (key == QLatin1String("restoreButton"))
            OwnedTask::start(this, restoreBackup(record.id), "restoreBackup");
        else if (key == QLatin1String("deleteButton"))
            OwnedTask::start(this, deleteBackup(record.id), "deleteBackup");
        else if (key == QLatin1String("downloadButton"))
            OwnedTask::start(this, downloadBackup(record.id), "downloadBackup");
        else if (key == QLatin1String("fullErrorLink"))
            OwnedTask::start(this, showFullBackupError(this, record.errorMessage.value_or(QString())),
                             "showFullBackupError");
    });
    // Room under the last card for the floating button.
    addStatusRow(m_list, QStringLiteral("پشتیبان‌های بیشتری برای نمایش وجود ندارد"))->addSpacing(64);
    m_empty = new QWidget(content);
    m_empty->setObjectName(QStringLiteral("emptyState"));
    auto *emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->setContentsMargins(24, 12, 24, 72);
    emptyColumn->addStretch();
    auto *emptyMark = new QLabel(m_empty);
    emptyMark->setObjectName(QStringLiteral("emptyIcon"));
    emptyColumn->addWidget(emptyMark, 0, Qt::AlignHCenter);
    auto *emptyTitle = wrappedLabel(QStringLiteral("emptyTitle"), QString(), m_empty);
    emptyTitle->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyTitle);
    auto *emptyLine = wrappedLabel(QStringLiteral("emptyLine"), QString(), m_empty);
    emptyLine->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyLine);
    auto *showAll = new QPushButton(QStringLiteral("مشاهده همه پشتیبان‌ها"), m_empty);
    showAll->setObjectName(QStringLiteral("showAllBackupsButton"));
    showAll->setCursor(Qt::PointingHandCursor);
    connect(showAll, &QPushButton::clicked, this, [this] {
        // The filter is emptied before the load starts, since refreshData() reads m_filter as it
        // runs.
        m_filter.clear();
        requestRebuild();
        OwnedTask::start(this, refreshData(), "refreshData");
    });
    emptyColumn->addWidget(showAll, 0, Qt::AlignHCenter);
    emptyColumn->addStretch();
    m_body = addBody(m_list, m_empty, QStringLiteral("backupsLoadError"), content, contentColumn);

    // A child of the page itself and in no layout, so that it floats over the list. Its position
    // is set by hand in placeFab().
    m_fab = new QPushButton(this);
    m_fab->setObjectName(QStringLiteral("createBackupButton"));
    m_fab->setAccessibleName(QStringLiteral("ایجاد پشتیبان جدید"));
    m_fab->setToolTip(QStringLiteral("ایجاد پشتیبان جدید"));
    m_fab->setCursor(Qt::PointingHandCursor);
    m_fab->setFixedSize(56, 56);
    connect(m_fab, &QPushButton::clicked, this,
            [this] { OwnedTask::start(this, showCreateBackupDialog(), "showCreateBackupDialog"); });

    // The stack raises the page it switches to, which would cover the button.
    connect(stack(), &QStackedLayout::currentChanged, this, [this] { placeFab(); });
    watch(m_provider.data());
    finishSetup();
    // Comes last because it uses the grid, the chip row, the model, the empty state and the body,
    // which are all created above.
    rebuild();
}

// Holds the handle of the pending timer. Being defined here, it keeps the Clock type out of the
// class declaration.
struct BackupManagementScreen::Poll
{
    std::unique_ptr<Clock::Handle> handle;
};

// Defined here, where Poll is a complete type, because destroying the pointer that owns it needs
// its definition.
BackupManagementScreen::~BackupManagementScreen() = default;

// Keeps the list fresh while a restore runs. Each call schedules at most one look, after
// kRestorePollMs; the look reloads the page, and the rebuild that follows calls this again. The
// chain ends by itself once no record is restoring.
void BackupManagementScreen::watchRestores()
{
    // A handle still held means a look is already due, so many rebuilds in a row do not add up to
    // many timers.
    if (!m_provider || (m_restorePoll && m_restorePoll->handle))
        return;
    const QList<BackupRecord> &backups = m_provider->backups();
    const bool restoring = std::any_of(backups.cbegin(), backups.cend(),
                                       [](const BackupRecord &b) { return b.isRestoring(); });
    if (!restoring)
        return;
    if (!m_restorePoll)
        m_restorePoll = std::make_unique<Poll>();
    // The callback holds a weak pointer, as the page may be destroyed before the time is up.
    QPointer<BackupManagementScreen> self(this);
    m_restorePoll->handle = Clock::instance().schedule(kRestorePollMs, [self] {
        // A copy: clearing the handle below ends this callback's own captures.
        const QPointer<BackupManagementScreen> screen = self;
        if (!screen)
            return;
        // Cleared first: the reload's rebuild looks again and schedules the next look.
        screen->m_restorePoll->handle.reset();
        // With a load already running, a second one would be refused, so only another wait is
        // scheduled. If the provider is gone, watchRestores() returns at once and the looking
        // stops.
        if (screen->m_provider && !screen->m_provider->isBackupLoading())
            OwnedTask::start(screen, screen->refreshData(), "refreshData");
        else
            screen->watchRestores();
    });
}

// Takes ownership and drops the former picker. It must not be given null: downloadBackup() calls
// the picker without a test, and the fallback exists only in the constructor.
void BackupManagementScreen::setFilePicker(std::unique_ptr<BackupFilePicker> picker)
{
    m_picker = std::move(picker);
}

// Loads the first page of the history without a filter, together with the totals. No member is
// touched after the first wait, so the page needs no guard here.
QCoro::Task<void> BackupManagementScreen::firstLoad()
{
    QPointer<SystemProvider> provider = m_provider;
    if (provider) {
        // Both asked at once: the page waits for the slower, not for the sum.
        auto history = provider->loadBackupHistory();
        auto stats = provider->loadBackupStats();
        co_await history;
        co_await stats;
    }
}

// Reloads the list for the current filter, then the totals. The totals are loaded even when the
// list load has to be put off.
QCoro::Task<void> BackupManagementScreen::refreshData()
{
    QPointer<BackupManagementScreen> self(this);
    QPointer<SystemProvider> provider = m_provider;
    if (!provider)
        co_return;
    // The holder refuses a list load while one runs: the filter chosen now is loaded after it.
    if (provider->isBackupLoading()) {
        // rebuild() picks this flag up once the running load has ended and then loads with
        // whatever m_filter holds at that time, so several quick taps end in one load for the last
        // choice.
        m_reloadPending = true;
    } else {
        // This load already carries the newest filter, so an older request to reload is settled by
        // it.
        m_reloadPending = false;
        auto history = provider->loadBackupHistory(1, m_filter);
        co_await history;
    }
    // Either object may have been destroyed during the wait, so both are tested before the
    // provider is used again.
    if (!self || !provider)
        co_return;
    auto stats = provider->loadBackupStats();
    co_await stats;
}

// Choosing the status that is already in force removes the filter, so a chip works as a switch:
// the first tap narrows the list and the second shows all records again.
void BackupManagementScreen::selectStatus(const QString &status)
{
    m_filter = status == m_filter ? QString() : status;
    requestRebuild();
    OwnedTask::start(this, refreshData(), "refreshData");
}

// Does nothing when the last page has been reached or a load is running, so repeated calls at the
// list's end cannot ask twice. The filter goes along so that the added page belongs to the same
// narrowed list.
void BackupManagementScreen::loadMore()
{
    if (!m_provider || !m_provider->hasMoreBackups() || m_provider->isBackupLoading())
        return;
    OwnedTask::start(this, m_provider->loadMoreBackupHistory(m_filter), "loadMoreBackupHistory");
}

// Searches only the records loaded so far and returns a copy, which stays valid when the provider
// replaces its list during a wait. Callers treat no result as a backup that is not in the cloud
// and use the id as its file name.
std::optional<BackupRecord> BackupManagementScreen::recordOf(const QString &id) const
{
    if (!m_provider)
        return std::nullopt;
    for (const BackupRecord &b : m_provider->backups()) {
        if (b.id == id)
            return b;
    }
    return std::nullopt;
}

// No coroutine itself: it passes on the task of ConsoleConfirmation. The object names for title,
// text and cancel are the same ones pageDialog() and its callers use.
QCoro::Task<bool> BackupManagementScreen::confirm(QString title, QString text, QString yes, bool destructive)
{
    return ConsoleConfirmation::ask(this, title, text, yes, destructive,
                                    {QStringLiteral("backupConfirmDialog"), QStringLiteral("dialogTitle"),
                                     QStringLiteral("dialogText"), QStringLiteral("dialogAccept"),
                                     QStringLiteral("dialogCancel")});
}

// Asks for an optional description and starts a backup. The dialog can end in three ways: cancel
// forgets the text, confirm sends it, and any other closing keeps it in m_description as a draft.
QCoro::Task<void> BackupManagementScreen::showCreateBackupDialog()
{
    QPointer<BackupManagementScreen> self(this);
    QDialog *dialog = pageDialog(this, QStringLiteral("createBackupDialog"), QStringLiteral("ایجاد پشتیبان جدید"), {});
    // The cast holds because pageDialog() installs a QVBoxLayout; changing the layout there breaks
    // this line and the one in askRecoveryPassword().
    auto *column = static_cast<QVBoxLayout *>(dialog->layout());
    column->addWidget(wrappedLabel(QStringLiteral("descriptionLabel"), QStringLiteral("توضیحات (اختیاری):"), dialog));
    auto *field = new QPlainTextEdit(m_description, dialog);
    field->setObjectName(QStringLiteral("backupDescription"));
    field->setPlaceholderText(QStringLiteral("توضیحات مربوط به این پشتیبان..."));
    // Room for three lines of text plus 24 pixels for padding and frame: a line spacing of 20
    // gives a height of 84.
    field->setFixedHeight(field->fontMetrics().lineSpacing() * 3 + 24);
    column->addWidget(field);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = dialogButton(dialog, QStringLiteral("dialogCancel"), QStringLiteral("انصراف"), QColor());
    auto *create = dialogButton(dialog, QStringLiteral("createConfirmButton"), QStringLiteral("ایجاد پشتیبان"), kBlue);
    buttons->addWidget(cancel);
    buttons->addWidget(create);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->done(CreateCancelled); });
    connect(create, &QPushButton::clicked, dialog, [dialog] { dialog->done(CreateConfirmed); });
    QString typed;
    // The text is read by the callback while the field still exists. Capturing typed by reference
    // is sound because it lives in the coroutine's frame, which stays until the wait is over.
    auto present = presentAndDispose(dialog, [&typed, field] { typed = field->toPlainText(); });
    const int answer = co_await present;
    if (!self)
        co_return;
    if (answer == CreateCancelled) {
        m_description.clear();
        co_return;
    }
    if (answer != CreateConfirmed) {
        // Closed beside it: the text waits for the next opening.
        m_description = typed;
        co_return;
    }
    // The draft is dropped before the request is sent, so the next opening starts empty whether or
    // not the backup could be started.
    m_description.clear();
    QPointer<SystemProvider> provider = m_provider;
    if (!provider)
        co_return;
    auto create_ = provider->createBackup(typed);
    const bool ok = co_await create_;
    if (!self || !provider)
        co_return;
    // Read straight after the wait, with no further wait before it is shown, so no later action of
    // the provider can put another error in its place.
    const auto &error = provider->backupError();
    showOutcome(this, ok ? QStringLiteral("پشتیبان‌گیری شروع شد")
                     : consoleFailureText(error, QStringLiteral("خطا در ایجاد پشتیبان")), ok);
}

// Fetches the file through the cloud service, not through the provider, and hands the bytes to the
// picker to be saved. Without a service or a sign-in it stops with a message before anything is
// fetched.
QCoro::Task<void> BackupManagementScreen::downloadBackup(QString id)
{
    QPointer<BackupManagementScreen> self(this);
    const std::optional<BackupRecord> record = recordOf(id);
    // A cloud record is fetched by its cloud address; a record of another kind, or an id no longer
    // in the list, is fetched by the id itself.
    const QString address = record && record->isCloudBackup ? record->cloudAddress() : id;
    const QString filename = record ? record->filename : id;
    CloudBackupService *service = m_cloud ? m_cloud->service() : nullptr;
    if (!service) {
        showOutcome(this, kNoService, false);
        co_return;
    }
    if (!service->isSignedIn()) {
        showOutcome(this, kSignIn, false);
        co_return;
    }
    showBar(this, QStringLiteral("در حال دانلود پشتیبان از گوگل درایو..."));
    // A null string means no failure. That is why isNull() is tested below and not isEmpty(): an
    // exception with an empty message still gives a string that is not null.
    QString failure;
    std::optional<QString> saved;
    // The download and the saving share one handler, so a failure of the picker gets the same
    // message as a failed download.
    try {
        auto download = service->downloadBackup(address);
        QByteArray bytes = co_await download;
        // Needed before m_picker is read, since that member goes away with the page.
        if (!self)
            co_return;
        auto save = m_picker->saveEncryptedBackup(bytes, display::downloadFileName(filename));
        saved = co_await save;
    } catch (const std::exception &e) {
        // Only noted here: the page may be gone by now, and nothing may be shown on it until the
        // test that follows.
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    if (!failure.isNull()) {
        // The drive's and the library's own words are no text for the page.
        showOutcome(this, QStringLiteral("خطا در دانلود پشتیبان"), false);
        co_return;
    }
    // A cancelled save dialog keeps nothing and says nothing.
    if (!saved)
        co_return;
    showOutcome(this, QStringLiteral("پشتیبان با موفقیت دانلود شد"), true);
    QPointer<SystemProvider> provider = m_provider;
    if (provider) {
        auto reload = provider->loadBackupHistory(1, m_filter);
        co_await reload;
    }
}

// Deletes a backup after a confirmation, through one of two provider calls depending on where it
// is kept. A record that is being restored is refused before the question is even asked.
QCoro::Task<void> BackupManagementScreen::deleteBackup(QString id)
{
    QPointer<BackupManagementScreen> self(this);
    const std::optional<BackupRecord> record = recordOf(id);
    if (record && record->isRestoring()) {
        showOutcome(this, QStringLiteral("این پشتیبان در حال بازیابی است و تا پایان بازیابی حذف نمی‌شود"), false);
        co_return;
    }
    const bool cloud = record && record->isCloudBackup;
    const QString filename = record ? record->filename : id;
    const QString text = (cloud ? QStringLiteral("آیا از حذف پشتیبان ابری ") : QStringLiteral("آیا از حذف پشتیبان ")) +
                         quoted(filename) + QStringLiteral(" اطمینان دارید؟ این عمل قابل بازگشت نیست.");
    auto ask = confirm(QStringLiteral("تأیید حذف"), text, QStringLiteral("حذف"), true);
    const bool yes = co_await ask;
    // Taken after the dialog has closed, and reading the member is where the order matters: the
    // tests of self and provider below guard all later use.
    QPointer<SystemProvider> provider = m_provider;
    if (!self || !yes || !provider)
        co_return;
    bool ok = false;
    if (cloud) {
        // Reading record without a test is sound here, because cloud can only be true when a
        // record was found.
        auto remove = provider->deleteCloudBackup(record->cloudAddress());
        ok = co_await remove;
    } else {
        auto remove = provider->deleteBackup(id);
        ok = co_await remove;
    }
    if (!self || !provider)
        co_return;
    const auto &error = provider->backupError();
    if (ok)
        showOutcome(this, cloud ? QStringLiteral("پشتیبان ابری با موفقیت حذف شد") : QStringLiteral("پشتیبان با موفقیت حذف شد"), true);
    else
        showOutcome(this, consoleFailureText(error, cloud ? QStringLiteral("خطا در حذف پشتیبان ابری") : QStringLiteral("خطا در حذف پشتیبان")), false);
}

// Asks for the password of a cloud backup and also serves as the confirmation of the restore.
// Gives nothing when the dialog is dismissed or the page is destroyed meanwhile.
QCoro::Task<std::optional<QString>> BackupManagementScreen::askRecoveryPassword(QString filename)
{
    QPointer<BackupManagementScreen> self(this);
    QDialog *dialog = pageDialog(this, QStringLiteral("cloudRestoreDialog"), QStringLiteral("تأیید بازیابی"),
                                 QStringLiteral("آیا از بازیابی از پشتیبان ابری ") + quoted(filename) +
                                     QStringLiteral(" اطمینان دارید؟ این عمل ممکن است باعث از دست رفتن داده‌های فعلی شود."));
    auto *column = static_cast<QVBoxLayout *>(dialog->layout());
    auto *label = wrappedLabel(QStringLiteral("passwordLabel"), QStringLiteral("رمز بازیابی پشتیبان"), dialog);
    column->addWidget(label);
    auto *fieldRow = new QHBoxLayout;
    auto *field = new QLineEdit(dialog);
    field->setObjectName(QStringLiteral("recoveryPassword"));
    field->setEchoMode(QLineEdit::Password);
    field->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    field->setAccessibleName(label->text());
    fieldRow->addWidget(field, 1);
    auto *eye = new QPushButton(dialog);
    eye->setObjectName(QStringLiteral("showPasswordButton"));
    eye->setFlat(true);
    eye->setStyleSheet(QStringLiteral("border: none; background: transparent; padding: 4px;"));
    // The pixel ratio and the colour are read now and captured by value, so the eye's handler
    // needs nothing from the page while the dialog is open.
    const qreal dpr = devicePixelRatioF();
    const QColor muted = tones().muted;
    auto showEye = [eye, field, dpr, muted] {
        const bool hidden = field->echoMode() == QLineEdit::Password;
        // An open eye while the text is hidden, a crossed-out one while it shows.
        eye->setIcon(QIcon(systemicons::pixmap(hidden ? Icon::eye : Icon::eyeOff, 20, muted, dpr)));
        eye->setAccessibleName(hidden ? QStringLiteral("نمایش رمز") : QStringLiteral("پنهان کردن رمز"));
    };
    showEye();
    connect(eye, &QPushButton::clicked, dialog, [field, showEye] {
        field->setEchoMode(field->echoMode() == QLineEdit::Password ? QLineEdit::Normal : QLineEdit::Password);
        showEye();
    });
    fieldRow->addWidget(eye);
    column->addLayout(fieldRow);
    auto *error = wrappedLabel(QStringLiteral("dialogError"), QString(), dialog);
    error->hide();
    column->addWidget(error);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = dialogButton(dialog, QStringLiteral("dialogCancel"), QStringLiteral("انصراف"), QColor());
    auto *restore = dialogButton(dialog, QStringLiteral("dialogAccept"), QStringLiteral("بازیابی"), kBlue);
    buttons->addWidget(cancel);
    buttons->addWidget(restore);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // A password that is refused leaves the dialog open with the error shown, so the user can
    // correct it. The test is in recoveryPasswordAccepted() while the message names twelve
    // characters; the two have to be changed together.
    connect(restore, &QPushButton::clicked, dialog, [dialog, field, error] {
        if (display::recoveryPasswordAccepted(field->text())) {
            dialog->accept();
            return;
        }
        error->setText(QStringLiteral("رمز بازیابی باید حداقل ۱۲ نویسه باشد."));
        error->show();
    });
    QString typed;
    // The field is emptied while the dialog lives, so the password stays in no widget.
    auto present = presentAndDispose(dialog, [&typed, field] {
        typed = field->text();
        field->clear();
    });
    const int answer = co_await present;
    std::optional<QString> password;
    // The text is collected however the dialog ends, but only an accepted one is passed on.
    if (answer == QDialog::Accepted)
        password = typed;
    if (!self)
        co_return std::nullopt;
    co_return password;
}

// Cloud backups go through the password dialog, others through a plain confirmation. Success means
// only that the restore has started; its progress is followed by watchRestores() once a loaded
// record reports that it is restoring.
QCoro::Task<void> BackupManagementScreen::restoreBackup(QString id)
{
    QPointer<BackupManagementScreen> self(this);
    const std::optional<BackupRecord> record = recordOf(id);
    const bool cloud = record && record->isCloudBackup;
    const QString filename = record ? record->filename : id;
    QPointer<SystemProvider> provider = m_provider;
    if (cloud) {
        auto ask = askRecoveryPassword(filename);
        const std::optional<QString> password = co_await ask;
        // Three reasons to stop quietly: the page is gone, the dialog gave no password, or the
        // provider is gone.
        if (!self || !password || !provider)
            co_return;
        auto restore = provider->restoreCloudBackup(record->cloudAddress(), *password);
        const bool ok = co_await restore;
        if (!self || !provider)
            co_return;
        const auto &error = provider->backupError();
        showOutcome(this, ok ? QStringLiteral("بازیابی از پشتیبان ابری شروع شد")
                         : consoleFailureText(error, QStringLiteral("خطا در بازیابی پشتیبان ابری")), ok);
        co_return;
    }
    auto ask = confirm(QStringLiteral("تأیید بازیابی"),
                       QStringLiteral("آیا از بازیابی از پشتیبان ") + quoted(filename) +
                           QStringLiteral(" اطمینان دارید؟ این عمل ممکن است باعث از دست رفتن داده‌های فعلی شود."),
                       QStringLiteral("بازیابی"), true);
    const bool yes = co_await ask;
    if (!self || !yes || !provider)
        co_return;
    auto restore = provider->restoreBackup(id);
    const bool ok = co_await restore;
    if (!self || !provider)
        co_return;
    const auto &error = provider->backupError();
    showOutcome(this, ok ? QStringLiteral("بازیابی شروع شد") : consoleFailureText(error, QStringLiteral("خطا در بازیابی پشتیبان")), ok);
}

// Throws the tiles away and makes them anew, so that values, colours, sizes and the number of
// columns all follow the current state. Without totals the whole section is hidden.
void BackupManagementScreen::rebuildStats()
{
    // The conditional yields a temporary optional, and binding it to the const reference keeps it
    // alive to the end of the method.
    const auto &stats = m_provider ? m_provider->backupStats() : std::optional<BackupStats>();
    m_stats->setVisible(bool(stats));
    // takeAt() only removes the item from the layout, and deleting an item does not delete its
    // widget. The widget goes first because it is reached through the item.
    while (QLayoutItem *item = m_statGrid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!stats)
        return;
    const int margin = sized(compact(), 16, 12);
    // Four tiles in a row need 400 pixels between the margins: at a width of 430, margins of 16
    // leave 398 and give two columns, margins of 12 leave 406 and give four. resizeEvent() repeats
    // this sum, and the two must agree or it would rebuild needlessly.
    m_statColumns = width() - 2 * margin >= 400 ? 4 : 2;
    const Tones t = tones();
    const qreal dpr = devicePixelRatioF();
    struct Tile
    {
        QString name;
        QString label;
        QString value;
        QPixmap icon;
        QColor colour;
    };
    const QList<Tile> tiles = {
        {QStringLiteral("statTotal"), QStringLiteral("کل پشتیبان‌ها"), QString::number(stats->totalBackups),
         systemicons::pixmap(Icon::backup, 22, kBlue, dpr), kBlue},
        {QStringLiteral("statSuccessful"), QStringLiteral("موفق"), QString::number(stats->successfulBackups),
         appIconPixmap(AppIcon::checkCircle, 22, QColor(0xFF4CAF50), dpr), QColor(0xFF4CAF50)},
        {QStringLiteral("statFailed"), QStringLiteral("ناموفق"), QString::number(stats->failedBackups),
         appIconPixmap(AppIcon::error, 22, QColor(0xFFF44336), dpr), QColor(0xFFF44336)},
        {QStringLiteral("statStorage"), QStringLiteral("حجم کل"), display::storageText(stats->totalStorageMb),
         systemicons::pixmap(Icon::storage, 22, QColor(0xFFFF9800), dpr), QColor(0xFFFF9800)},
    };
    for (int i = 0; i < tiles.size(); ++i) {
        const Tile &tile = tiles.at(i);
        auto *box = new QWidget(m_stats);
        box->setObjectName(tile.name);
        box->setAttribute(Qt::WA_StyledBackground);
        // The selector names the box itself, so its border and background do not spread to the
        // labels inside.
        box->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                               .arg(tile.name, tint(tile.colour, 0.05), tint(tile.colour, 0.2)));
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(6, 8, 6, 8);
        column->setSpacing(2);
        auto *icon = new QLabel(box);
        icon->setPixmap(tile.icon);
        column->addWidget(icon, 0, Qt::AlignHCenter);
        auto *value = new FittedLabel(tile.value, 1, box);
        value->setObjectName(QStringLiteral("statValue"));
        // The provider needs no test here, since totals can only have come from it. A failed load
        // of either the totals or the list marks the figures, as both describe the same backups.
        markStale(value, m_provider->loadFailed(SystemProvider::Load::backupStats) ||
                             m_provider->loadFailed(SystemProvider::Load::backups));
        value->setAlignment(Qt::AlignCenter);
        value->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-weight: bold; font-size: %2px;")
                                 .arg(AppColors::textShadeOf(tile.colour, AppThemeApplier::current().brightness).name())
                                 .arg(sized(compact(), 16, 14)));
        column->addWidget(value);
        auto *label = new FittedLabel(tile.label, 1, box);
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-size: %2px;")
                                 .arg(t.muted.name(QColor::HexArgb))
                                 .arg(sized(compact(), 12, 11)));
        column->addWidget(label);
        // Fills row by row: the fourth tile, i = 3, lands in row 0, column 3 with four columns,
        // and in row 1, column 1 with two.
        m_statGrid->addWidget(box, i / m_statColumns, i % m_statColumns);
    }
}

// Makes the chips anew only when the filter differs from the one they were drawn for, so the many
// rebuilds caused by loading leave them alone. restyle() forces a redraw by changing m_chipFilter.
void BackupManagementScreen::rebuildChips()
{
    if (m_chipFilter == m_filter)
        return;
    m_chipFilter = m_filter;
    clearChips(m_chipRow);
    auto addChip = [&](const QString &value, const QString &label, const QColor &colour, bool selected) {
        auto *chip = filterChip(QStringLiteral("statusChip-") + (value.isEmpty() ? QStringLiteral("all") : value),
                                label, colour, selected, compact(), m_chips);
        connect(chip, &QPushButton::clicked, this, [this, value] {
            if (value.isEmpty()) {
                m_filter.clear();
                requestRebuild();
                OwnedTask::start(this, refreshData(), "refreshData");
            } else {
                selectStatus(value);
            }
        });
        // Goes in just before the closing stretch: with only the stretch in the row, count() is 1
        // and the first chip gets index 0, the next one index 1.
        m_chipRow->insertWidget(m_chipRow->count() - 1, chip);
    };
    addChip(QString(), QStringLiteral("همه"), kBlue, m_filter.isEmpty());
    for (const display::StatusChip &c : display::backupStatusChips())
        addChip(c.value, c.label, QColor::fromRgba(c.colour), m_filter == c.value);
}

// Brings the whole page in line with the provider. It can run at any time and often, so each step
// must give the same result when repeated. Without a provider the page stays as it was.
void BackupManagementScreen::rebuild()
{
    if (!m_provider)
        return;
    const bool loading = m_provider->isBackupLoading();
    if (m_reloadPending && !loading) {
        // The load that ran when a chip was tapped has ended: the list follows the chip now.
        m_reloadPending = false;
        OwnedTask::start(this, m_provider->loadBackupHistory(1, m_filter), "loadBackupHistory");
    }
    rebuildChips();
    rebuildStats();
    const QList<BackupRecord> backups = m_provider->backups();
    const bool unanswered = m_provider->loadFailed(SystemProvider::Load::backups);
    showBody(m_body, loading, unanswered, backups.isEmpty());
    // The empty text is prepared only for a list that was really answered as empty, not while
    // loading or after a failed load.
    if (backups.isEmpty() && !loading && !unanswered) {
        const display::EmptyState state = display::backupEmptyState(m_filter);
        const Tones t = tones();
        if (auto *mark = m_empty->findChild<QLabel *>(QStringLiteral("emptyIcon"))) {
            const QPixmap pm = state.icon == display::EmptyIcon::checkCircle
                                   ? appIconPixmap(AppIcon::checkCircle, 80, t.empty, devicePixelRatioF())
                               : state.icon == display::EmptyIcon::error
                                   ? appIconPixmap(AppIcon::error, 80, t.empty, devicePixelRatioF())
                                   : systemicons::pixmap(emptyIcon(state.icon), 80, t.empty, devicePixelRatioF());
            mark->setPixmap(pm);
        }
        // These three are found by name and used without a test; the constructor creates them, so
        // a name changed there must be changed here too.
        m_empty->findChild<QLabel *>(QStringLiteral("emptyTitle"))->setText(state.title);
        m_empty->findChild<QLabel *>(QStringLiteral("emptyLine"))->setText(state.line);
        m_empty->findChild<QWidget *>(QStringLiteral("showAllBackupsButton"))->setVisible(state.showAllButton);
    }
    // Set for an empty list as well, so that cards from an earlier filter do not linger in the
    // model.
    m_model->setRecords(backups);
    // Asked again and not taken from loading, because the postponed reload above may have started
    // a load since then.
    const bool busy = m_provider->isBackupLoading();
    // The row stays: it holds the room under the last card for the floating button.
    showStatus(busy, m_provider->hasMoreBackups(), true);
    // Every rebuild with a provider ends with this look, which is what carries the polling on from
    // one reload to the next.
    watchRestores();
}

// Puts the button in the lower corner at the end of the reading direction, 16 pixels from the
// edges. On a page of 400 by 600 that is x = 328 from left to right or x = 16 from right to left,
// with y = 528.
void BackupManagementScreen::placeFab()
{
    const int margin = 16;
    const int x = layoutDirection() == Qt::RightToLeft ? margin : width() - m_fab->width() - margin;
    m_fab->move(x, height() - m_fab->height() - margin);
    // Moving does not change the stacking order, so the button has to be raised over the page the
    // stack shows.
    securityui::raiseFloatingButton(m_fab);
}

void BackupManagementScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    placeFab();
}

void BackupManagementScreen::resizeEvent(QResizeEvent *event)
{
    ConsoleListPage::resizeEvent(event);
    placeFab();
    const int margin = sized(compact(), 16, 12);
    const int columns = width() - 2 * margin >= 400 ? 4 : 2;
    // A full rebuild is done only when the width crosses the limit between two and four columns,
    // not at each step of a drag.
    if (columns != m_statColumns) {
        m_statColumns = columns;
        rebuild();
    }
}

void BackupManagementScreen::changeEvent(QEvent *event)
{
    ConsoleListPage::changeEvent(event);
    // The button belongs to no layout, so nothing else would move it to the other side when the
    // direction turns.
    if (event->type() == QEvent::LayoutDirectionChange)
        placeFab();
}

void BackupManagementScreen::restyle()
{
    const Tones t = tones();
    // The radius of 28 is half of the button's fixed size of 56 and makes it a circle; the two
    // have to change together.
    setStyleSheet(QStringLiteral("#backupManagementScreen, #emptyState, #statsSection,"
                                 " #statusChips, #statusChipScroll { background: %1; }"
                                 "#statsHeading { color: %2; font-family: Vazirmatn; font-weight: 600; font-size: 16px; }"
                                 "#emptyTitle { color: %2; font-family: Vazirmatn; font-weight: 600; font-size: 17px; }"
                                 "#emptyLine, #endOfListText { color: %3; font-family: Vazirmatn; font-size: 14px; }"
                                 "#showAllBackupsButton { color: white; background: %4; border: none; border-radius: 8px;"
                                 " padding: 8px 16px; font-family: Vazirmatn; }"
                                 "#createBackupButton { background: %4; border: none; border-radius: 28px; }")
                      .arg(t.page.name(), t.text.name(), t.muted.name(QColor::HexArgb), kBlue.name()));
    // Icons are drawn into pixmaps with their colour and pixel ratio fixed, so the style sheet
    // cannot recolour them and they are made again here.
    const qreal dpr = devicePixelRatioF();
    m_fab->setIcon(QIcon(glyph(Glyph::add, 26, Qt::white, dpr)));
    m_fab->setIconSize(QSize(26, 26));
    if (auto *icon = findChild<QLabel *>(QStringLiteral("statsHeadingIcon")))
        icon->setPixmap(glyph(Glyph::analytics, 20, kBlue, dpr));
    bar()->restyle(compact());
    // The chips are drawn again in the new look.
    m_chipFilter = QStringLiteral("-");
}

} // namespace admin
