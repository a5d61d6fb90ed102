/*
 * Builds the synchronisation page and runs its refresh, pause and resume. build makes the frame, a
 * title bar over a pull-to-refresh area, and rebuildContent fills that area anew from the holder
 * whenever it signals a change. The card functions are plain builders that take a Section and
 * return a widget for the column; the line about a running sync is the one part that updates in
 * place. Pause and resume pass through withFreshAuthenticator, which asks for a code, verifies it
 * and then runs the action. The page can be destroyed during a wait, so the coroutines hold a
 * QPointer and test it before going on.
 */
#include "screens/sync_center_screen.h"
#include "widgets/parts.h"

#include "l10n/app_localizations.h"
#include "l10n/e2ee_client_localizations.h"
#include "l10n/sync_texts.h"
#include "l10n/three_form_picker.h"
#include "providers/sync_v2_provider.h"
#include "screens/authenticator_code_dialog.h"
#include "utils/app_colors.h"
#include "utils/app_theme.h"
#include "utils/display_dates.h"
#include "utils/owned_task.h"
#include "utils/text_language.h"
#include "widgets/active_locale.h"
#include "widgets/app_bar.h"
#include "widgets/app_button.h"
#include "widgets/app_icons.h"
#include "widgets/app_lock_branding.h"
#include "widgets/app_message.h"
#include "widgets/app_theme_applier.h"
#include "widgets/back_control.h"
#include "widgets/content_width.h"
#include "widgets/dialog_presenter.h"
#include "widgets/notification_widgets.h"
#include "widgets/start_alignment.h"
#include "widgets/themed_text.h"
#include "widgets/wrapping_button.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Narrows with the page below its longest word.
WidgetParts::TextLook narrowable(int size, int weight, const QColor &colour)
{
    return {.size = size, .weight = weight, .colour = colour, .narrowable = true};
}

// The application's one form of a moment, in the screen's language (not the computer's
// locale format, which gave "12/15/26, 12:57 PM" beside Persian dates).
QString formatDateTime(const QDateTime &time, const QLocale &locale)
{
    return DisplayDates::moment(time, textLanguageForLocale(locale));
}

// The owner supplies the language and is the receiver of the connection, while parent is the
// widget that holds the bar. The object names derive from one stem: "sync-center" gives
// "sync-center-back" and "sync-center-title".
QWidget *titleBar(QWidget *owner, QWidget *parent, const QString &title, const QString &name,
                  std::function<void()> onBack)
{
    auto *appBar = new AppBar(parent, title);
    appBar->setObjectName(name);
    appBar->backButton()->setObjectName(name + QStringLiteral("-back"));
    appBar->backButton()->setAccessibleName(ThreeFormPicker::t(
        catalogueOf(owner), QStringLiteral("Back"), QStringLiteral("بازگشت"), QStringLiteral("شاته")));
    QObject::connect(appBar, &AppBar::backRequested, owner, [onBack] { onBack(); });
    appBar->titleLabel()->setObjectName(name + QStringLiteral("-title"));
    return appBar;
}

// What every section of the page reads while it is built.
struct Section
{
    // These references point at locals of rebuildContent, so a Section is good only while the page
    // is being built. A handler that runs later must copy what it needs, as the progress
    // connection in serviceCard does with l10n.
    const AppLocalizations &l10n;
    const AppTheme &theme;
    QColor secondary;
    QLocale locale;
    QWidget *page;
};

// The workspace sync with the service comes first and says that the ledger leaves the
// device; every text under the heading after it is about the encrypted synchronisation
// alone, which is switched off, and none of them says the ledger is not sent.
QFrame *serviceCard(const Section &s, const SyncV2Provider &holder)
{
    QFrame *service = WidgetParts::card(s.page, QStringLiteral("service-sync-card"));
    auto *serviceColumn = new QVBoxLayout(service);
    serviceColumn->setContentsMargins(14, 12, 14, 12);
    serviceColumn->addWidget(WidgetParts::label(s.l10n.syncServiceTitle(), service,
                                                narrowable(15, 700, s.theme.scheme.onSurface),
                                                QStringLiteral("service-sync-title")));
    serviceColumn->addWidget(WidgetParts::label(s.l10n.syncServiceDescription(), service,
                                                narrowable(13, 400, s.theme.scheme.onSurface),
                                                QStringLiteral("service-sync-description")));
    auto *lastRow = new QHBoxLayout;
    lastRow->addWidget(WidgetParts::label(s.l10n.syncServiceLast(), service,
                                          narrowable(13, 600, s.theme.scheme.onSurface)),
                       1);
    const std::optional<QDateTime> &lastServiceSync = holder.lastServiceSync();
    // An empty optional means no service sync is recorded, and the row then shows the "never" text
    // instead of a date.
    lastRow->addWidget(WidgetParts::label(lastServiceSync
                                              ? formatDateTime(*lastServiceSync, s.locale)
                                              : s.l10n.syncServiceNever(),
                                          service, narrowable(13, 400, s.theme.scheme.onSurface),
                                          QStringLiteral("service-sync-last")),
                       1);
    serviceColumn->addLayout(lastRow);
    // Where a running sync is, told as it moves; hidden while none runs.
    QLabel *running = WidgetParts::label(
        SyncTexts::progress(s.l10n, WorkspaceSyncProgressNotifier::instance().current()), service,
        narrowable(13, 600, s.theme.scheme.primary), QStringLiteral("service-sync-progress"));
    // An empty progress text stands for "nothing running"; hiding the label then also removes its
    // space from the column.
    running->setVisible(!running->text().isEmpty());
    // The notifier is shared by the application while this card is thrown away on each rebuild.
    // Using the label as the connection's context ends the connection with the label, so no call
    // reaches a deleted one. The catalogue is captured by copy because the Section is gone by the
    // time the signal comes.
    QObject::connect(&WorkspaceSyncProgressNotifier::instance(),
                     &WorkspaceSyncProgressNotifier::changed, running, [running, l10n = s.l10n] {
                         running->setText(SyncTexts::progress(
                             l10n, WorkspaceSyncProgressNotifier::instance().current()));
                         running->setVisible(!running->text().isEmpty());
                     });
    serviceColumn->addWidget(running);
    // Pulled changes the ledger could not hold: set aside, each with its entity, reason and
    // the moment (Kabul time) it was first set aside.
    if (holder.setAsideCount() > 0) {
        // The count is put into the sentence first and localDigits then converts the digits of the
        // finished text, so the catalogue can work with a plain number.
        serviceColumn->addWidget(
            WidgetParts::label(s.l10n.localDigits(s.l10n.syncSetAsideTitle(holder.setAsideCount())),
                               service, narrowable(13, 600, s.theme.scheme.error),
                               QStringLiteral("service-sync-set-aside-title")));
        for (const SyncSetAsideOperation &op : holder.setAside()) {
            const QString when = formatDateTime(op.setAsideAt, s.locale);
            QLabel *row =
                WidgetParts::label(SyncTexts::setAsideEntity(s.l10n, op.entity) + QLatin1Char(' ') +
                                       op.entityId + QLatin1Char('\n') +
                                       SyncTexts::setAsideReason(s.l10n, op.reason) + QLatin1Char('\n') +
                                       when,
                                   service, narrowable(12, 400, s.secondary),
                                   QStringLiteral("service-sync-set-aside-row"));
            // Lets the user select and copy the entity id, for example to quote it when asking for
            // help.
            row->setTextInteractionFlags(Qt::TextSelectableByMouse);
            serviceColumn->addWidget(row);
        }
    }
    return service;
}

// Queue counts: the outbox of that sync.
QFrame *queueCard(const Section &s, const SyncV2Status &status)
{
    QFrame *queue = WidgetParts::card(s.page, QStringLiteral("sync-queue-card"));
    auto *queueRow = new QHBoxLayout(queue);
    queueRow->setContentsMargins(8, 12, 8, 12);
    // One entry per column, holding the caption, the count, the icon and the object name. The
    // figure's own name is derived from the last, so "sync-count-failed" also gives
    // "sync-count-failed-value".
    const QList<std::tuple<QString, qint64, AppIcon, QString>> metrics{
        {s.l10n.syncPending(), status.pendingCount(), AppIcon::history, QStringLiteral("sync-count-pending")},
        {s.l10n.syncFailed(), status.failedCount(), AppIcon::error, QStringLiteral("sync-count-failed")},
        {s.l10n.syncConflicts(), status.conflictCount(), AppIcon::warning, QStringLiteral("sync-count-conflicts")}};
    for (const auto &[label, count, glyph, name] : metrics) {
        auto *metric = new QWidget(queue);
        metric->setObjectName(name);
        // Joins caption and figure for a screen reader, which would otherwise meet them as two
        // unrelated labels.
        metric->setAccessibleName(label + QStringLiteral(": ") + s.l10n.localDigits(QString::number(count)));
        auto *metricColumn = new QVBoxLayout(metric);
        metricColumn->setSpacing(2);
        auto *glyphLabel = new QLabel(metric);
        glyphLabel->setPixmap(appIconPixmap(glyph, 22, s.theme.scheme.primary, 2.0));
        // The fixed square with scaled contents holds the icon at 22 px on screen, whatever the
        // pixel size of the pixmap.
        glyphLabel->setFixedSize(22, 22);
        glyphLabel->setScaledContents(true);
        metricColumn->addWidget(glyphLabel, 0, Qt::AlignHCenter);
        auto *number = new QLabel(loneFigure(textLanguageForLocale(s.locale), count), metric);
        number->setObjectName(name + QStringLiteral("-value"));
        number->setFont(themedFont(22, 700));
        number->setAlignment(Qt::AlignCenter);
        setLabelColour(number, s.theme.scheme.onSurface);
        metricColumn->addWidget(number);
        auto *caption = new QLabel(label, metric);
        caption->setWordWrap(true);
        caption->setAlignment(Qt::AlignCenter);
        caption->setFont(themedFont(12, 400));
        // A wrapping label normally asks for at least the width of its longest word; the minimum
        // of 1 lets the three columns shrink evenly on a narrow page.
        caption->setMinimumWidth(1);
        setLabelColour(caption, s.secondary);
        metricColumn->addWidget(caption);
        // Equal stretch shares the width evenly, so a long caption does not push the other counts
        // aside.
        queueRow->addWidget(metric, 1);
    }
    return queue;
}

// The encrypted synchronisation's state: its title, what it means, a failure and a retry.
QFrame *statusBanner(const Section &s, const SyncV2Status &status, SyncV2ConsentState state)
{
    QString title;
    QString description;
    AppIcon icon = AppIcon::info;
    // There is no default branch, so a state without a case here would reach the banner with an
    // empty name and description and the info icon. A new state needs its own title, description
    // and icon.
    switch (state) {
    case SyncV2ConsentState::offlineOnly:
        title = s.l10n.syncStateOfflineOnly();
        description = s.l10n.syncOfflineDescription();
        icon = AppIcon::phone;
        break;
    case SyncV2ConsentState::enabling:
        title = s.l10n.syncStateEnabling();
        description = s.l10n.syncEnablingDescription();
        icon = AppIcon::timer;
        break;
    case SyncV2ConsentState::enabled:
        title = ThreeFormPicker::t(s.l10n, QStringLiteral("Enabled"), QStringLiteral("فعال"),
                                   QStringLiteral("فعال"));
        description = s.l10n.syncEnabledDescription();
        icon = AppIcon::checkCircle;
        break;
    case SyncV2ConsentState::paused:
        title = s.l10n.syncStatePaused();
        description = s.l10n.syncPausedDescription();
        icon = AppIcon::history;
        break;
    case SyncV2ConsentState::error:
        title = s.l10n.syncStateError();
        description = s.l10n.syncErrorDescription();
        icon = AppIcon::warning;
        break;
    }
    // The banner names its sync: read alone, "Offline only" would be a claim about the ledger,
    // which the sync with the service above does send.
    title = s.l10n.syncEncryptedStateTitle(title);
    // One flag decides both the accent colour and whether a failure text may appear below, which
    // keeps the two in step.
    const bool isError = state == SyncV2ConsentState::error;
    const QColor accent = isError ? s.theme.scheme.error : s.theme.scheme.primary;
    QFrame *banner = WidgetParts::card(s.page, QStringLiteral("sync-status-banner"));
    banner->setAccessibleName(s.l10n.status() + QStringLiteral(": ") + title);
    // The selector names this one frame, so the background and border do not spread to the labels
    // inside it. It must match the object name given to the card above; if one is renamed alone,
    // the banner loses its look.
    banner->setStyleSheet(QStringLiteral("QFrame#sync-status-banner { background: %1; border: 1px "
                                         "solid %2; border-radius: 14px; }")
                              .arg(cssColor(withOpacity(accent, 0.1)), cssColor(withOpacity(accent, 0.4))));
    auto *bannerRow = new QHBoxLayout(banner);
    bannerRow->setContentsMargins(14, 12, 14, 12);
    bannerRow->setSpacing(12);
    auto *bannerIcon = new QLabel(banner);
    bannerIcon->setPixmap(appIconPixmap(icon, 28, accent, 2.0));
    bannerIcon->setFixedSize(28, 28);
    bannerIcon->setScaledContents(true);
    bannerRow->addWidget(bannerIcon, 0, Qt::AlignTop);
    auto *bannerTexts = new QVBoxLayout;
    bannerTexts->addWidget(WidgetParts::label(title, banner,
                                              narrowable(16, 700, s.theme.scheme.onSurface),
                                              QStringLiteral("sync-status-title")));
    bannerTexts->addWidget(WidgetParts::label(description, banner,
                                              narrowable(13, 400, s.theme.scheme.onSurface),
                                              QStringLiteral("sync-status-description")));
    // The failure is told only in the error state, so a code still present in another state stays
    // hidden. The three known codes have their own sentences and any other code gets the general
    // one, which means a raw code is never shown to the user.
    if (isError && status.failureCode()) {
        const QString code = *status.failureCode();
        const QString message = code == QLatin1String("enable_failed") ? s.l10n.syncFailureEnable()
                                : code == QLatin1String("erase_failed") ? s.l10n.syncFailureErase()
                                : code == QLatin1String("setup_interrupted")
                                    ? s.l10n.syncFailureSetupInterrupted()
                                    : s.l10n.syncFailureGeneric();
        bannerTexts->addWidget(WidgetParts::label(message, banner,
                                                  narrowable(13, 600, s.theme.scheme.error),
                                                  QStringLiteral("sync-status-failure")));
    }
    // Independent of the state: a planned retry is shown whenever the status has a time for it.
    if (status.retryAt())
        bannerTexts->addWidget(WidgetParts::label(
            s.l10n.syncRetryScheduled(formatDateTime(*status.retryAt(), s.locale)), banner,
            narrowable(12, 400, s.secondary), QStringLiteral("sync-status-retry")));
    bannerRow->addLayout(bannerTexts, 1);
    return banner;
}

// Two rows, upload and download, each with a percentage and a bar. Both values are fractions where
// 1 means complete. The heading says a sync is in progress for every activity other than none.
QFrame *progressCard(const Section &s, const SyncV2Status &status, SyncV2Activity activity)
{
    QFrame *progress = WidgetParts::card(s.page, QStringLiteral("sync-progress-card"));
    auto *progressColumn = new QVBoxLayout(progress);
    progressColumn->setContentsMargins(14, 12, 14, 14);
    progressColumn->addWidget(WidgetParts::label(
        activity == SyncV2Activity::none ? s.l10n.syncProgress() : s.l10n.syncInProgress(), progress,
        narrowable(15, 700, s.theme.scheme.onSurface)));
    // The lambda adds one row and its bar to the column. With a value of 0.427 the label reads
    // 43%, rounded to whole percents, while the bar stands at 427 of 1000 and so moves in finer
    // steps than the text.
    const auto progressRow = [&](const QString &label, double value, bool moving,
                                 const QString &name) {
        auto *row = new QHBoxLayout;
        row->addWidget(
            WidgetParts::label(label, progress, narrowable(13, 500, s.theme.scheme.onSurface)), 1);
        auto *percent = new QLabel(s.l10n.localDigits(QString::number(qRound(value * 100)) + QStringLiteral("%")),
                                   progress);
        percent->setObjectName(name + QStringLiteral("-percent"));
        percent->setFont(themedFont(13, 600));
        setLabelColour(percent, s.theme.scheme.onSurface);
        row->addWidget(percent);
        progressColumn->addLayout(row);
        auto *bar = new QProgressBar(progress);
        bar->setObjectName(name);
        bar->setTextVisible(false);
        bar->setFixedHeight(6);
        if (moving) {
            // A range of 0 to 0 is how QProgressBar shows a busy bar with no known end.
            bar->setRange(0, 0);
        } else {
            bar->setRange(0, 1000);
            // QProgressBar ignores a value outside its range, so the value is clamped: a fraction
            // slightly above 1 still fills the bar.
            bar->setValue(qBound(0, qRound(value * 1000), 1000));
        }
        progressColumn->addWidget(bar);
    };
    // The upload bar is busy only while enabling has begun and nothing is counted yet. At the
    // first progress above 0 it turns into a measured bar on the next rebuild.
    progressRow(s.l10n.syncUploadProgress(), status.uploadProgress(),
                activity == SyncV2Activity::enabling && status.uploadProgress() == 0,
                QStringLiteral("sync-upload"));
    // The same rule for the download, tied to synchronizing instead of enabling, so the two bars
    // are not busy at the same time.
    progressRow(s.l10n.syncDownloadProgress(), status.downloadProgress(),
                activity == SyncV2Activity::synchronizing && status.downloadProgress() == 0,
                QStringLiteral("sync-download"));
    return progress;
}

QFrame *detailsCard(const Section &s, const SyncV2Status &status, SyncV2ConsentState state)
{
    QFrame *details = WidgetParts::card(s.page, QStringLiteral("sync-details-card"));
    auto *detailsColumn = new QVBoxLayout(details);
    detailsColumn->setContentsMargins(14, 12, 14, 12);
    // Label and value each get half of the row, so the values of all the rows start at the same
    // place.
    const auto detail = [&](const QString &label, const QString &value, const QColor &colour,
                            const QString &name) {
        auto *row = new QHBoxLayout;
        row->addWidget(
            WidgetParts::label(label, details, narrowable(13, 600, s.theme.scheme.onSurface)), 1);
        row->addWidget(WidgetParts::label(value, details, narrowable(13, 400, colour), name), 1);
        detailsColumn->addLayout(row);
    };
    // An encrypted sync that was never switched on has no last sync to tell of; "not
    // synchronized yet" under the service's last sync would read as a contradiction.
    if (status.lastSuccessfulSync() || state != SyncV2ConsentState::offlineOnly)
        detail(s.l10n.syncLastSuccessful(),
               status.lastSuccessfulSync() ? formatDateTime(*status.lastSuccessfulSync(), s.locale)
                                           : s.l10n.syncNever(),
               s.theme.scheme.onSurface, QStringLiteral("sync-last-success"));
    detail(s.l10n.syncApprovedDevices(),
           s.l10n.localDigits(s.l10n.syncApprovedDeviceCount(status.approvedDeviceCount())),
           s.theme.scheme.onSurface, QStringLiteral("sync-approved-devices"));
    // The mark in front of the text carries the meaning without the colour, for users who cannot
    // tell the error shade from the normal one.
    detail(s.l10n.syncRecoveryKit(),
           status.recoveryKitConfirmed() ? QStringLiteral("✓ ") + s.l10n.syncRecoveryConfirmed()
                                         : QStringLiteral("⚠ ") + s.l10n.syncRecoveryNotConfirmed(),
           status.recoveryKitConfirmed()
               ? s.theme.scheme.onSurface
               : AppColors::textShadeOf(s.theme.scheme.error, s.theme.brightness),
           QStringLiteral("sync-recovery-kit"));
    return details;
}

// An empty run is allowed and leaves the button without a handler; the callers that pass one also
// pass enabled as false. The button belongs to the page and disappears with it at the next
// rebuild.
WrappingButton *actionButton(const Section &s, const QString &label, const QString &name,
                             bool enabled, std::function<void()> run, AppButtonVariant variant)
{
    auto *button = new WrappingButton(label, variant, s.page);
    button->setObjectName(name);
    button->setEnabled(enabled);
    if (run)
        button->setOnPressed(std::move(run));
    return button;
}

// Takes no status, because the notice is the same in each state the page can show.
QFrame *noticeCard(const Section &s)
{
    QFrame *notice = WidgetParts::card(s.page, QStringLiteral("sync-unavailable-notice"));
    auto *noticeRow = new QHBoxLayout(notice);
    noticeRow->setContentsMargins(14, 12, 14, 12);
    auto *info = new QLabel(notice);
    info->setPixmap(appIconPixmap(AppIcon::info, 22, s.theme.scheme.primary, 2.0));
    info->setFixedSize(22, 22);
    info->setScaledContents(true);
    noticeRow->addWidget(info, 0, Qt::AlignTop);
    noticeRow->addWidget(WidgetParts::label(s.l10n.syncUnavailable(), notice,
                                            narrowable(13, 400, s.theme.scheme.onSurface)),
                         1);
    return notice;
}

} // namespace

// A null holder is accepted: the page then shows the loading ring and makes no connection. An
// empty stepUp is replaced by the provider's own, so m_stepUp can be called later without a test;
// passing another one swaps the verification. The column has to exist before build, which adds the
// body to it.
SyncCenterScreen::SyncCenterScreen(SyncV2Provider *holder, StepUp stepUp, QWidget *parent)
    : Page(parent), m_holder(holder), m_stepUp(stepUp ? std::move(stepUp) : StepUp(SyncV2Provider::stepUp))
{
    setObjectName(QStringLiteral("syncCenterScreen"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    build();
    if (m_holder)
        connect(m_holder, &SyncV2Provider::changed, this, [this] { rebuildContent(); });
}

// Replaces everything including the title bar, for changes that touch each text or colour, such as
// another language. For new data rebuildContent is enough and keeps the bar and the scroll area.
void SyncCenterScreen::build()
{
    const AppLocalizations l10n = catalogueOf(this);
    // Remembers the brightness the colours were chosen for, which changeEvent compares with the
    // current one.
    m_builtDark = AppThemeApplier::current().isDark();
    if (m_body) {
        m_column->removeWidget(m_body);
        // Hidden at once because deleteLater acts only when control is back in the event loop, and
        // until then the old body would still be visible beside the new one. A handler of the old
        // body that is still running can finish too.
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = new QWidget(this);
    auto *bodyColumn = new QVBoxLayout(m_body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);
    bodyColumn->addWidget(titleBar(this, m_body, l10n.syncCenterTitle(),
                                   QStringLiteral("sync-center"),
                                   [this] { Q_EMIT backRequested(); }));
    // The previous area is a child of the old body and is deleted with it, so the pointer can
    // simply be replaced.
    m_scroll = new PullRefreshArea(m_body);
    m_scroll->setObjectName(QStringLiteral("sync-center-scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(m_scroll, &PullRefreshArea::refreshRequested, this, [this] {
        // Captureless with the page as a parameter: a lambda's captures die with the lambda
        // when this handler returns, while the coroutine goes on after the refresh.
        auto run = [](QPointer<SyncCenterScreen> self) -> QCoro::Task<void> {
            // The page is tested before the start and again after the wait, since it can be closed
            // while the refresh runs.
            if (self && self->m_holder) {
                auto refreshing = self->m_holder->refreshLocalStatus();
                co_await std::move(refreshing);
            }
            // m_scroll is read again here instead of being captured earlier: if the page was
            // rebuilt during the refresh, the pointer already names the new area. It also runs
            // without a holder, so the pull indicator does not stay on.
            if (self)
                self->m_scroll->setRefreshing(false);
        };
        OwnedTask::start(this, run(QPointer<SyncCenterScreen>(this)), "refreshLocalStatus");
    });
    bodyColumn->addWidget(m_scroll, 1);
    m_column->addWidget(m_body);
    rebuildContent();
}

// Needs m_scroll, so build calls it last. The whole content is made again from the holder's
// present status, and any state kept only in the old widgets is lost.
void SyncCenterScreen::rebuildContent()
{
    const AppLocalizations l10n = catalogueOf(this);
    const AppTheme &theme = AppThemeApplier::current();
    // takeWidget hands the old content over to the caller, so it has to be deleted here. Deletion
    // is deferred because the call may come from a signal raised while a widget of that content is
    // still handling an event.
    if (QWidget *old = m_scroll->takeWidget())
        old->deleteLater();
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("sync-center-page"));
    // The page has no parent yet and so inherits nothing. Locale and direction are copied before
    // the children are made, which then take them from the page.
    page->setLocale(locale());
    page->setLayoutDirection(layoutDirection());
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(12);

    // The ring covers both a missing holder and a first load. A load error wins over loading, so a
    // failed load shows its message and does not spin on. The return below matters: the rest uses
    // m_holder without testing it again.
    if (!m_holder || (m_holder->isLoading() && !m_holder->loadError())) {
        auto *ring = new AppBusyRing(32, theme.scheme.primary, page);
        ring->setObjectName(QStringLiteral("sync-center-loading"));
        column->addStretch(1);
        column->addWidget(ring, 0, Qt::AlignHCenter);
        column->addStretch(1);
        m_scroll->setWidget(new CenteredContent(page, 720));
        return;
    }
    const Section s{l10n, theme, AppColors::textSecondaryOnTintThemed(theme.brightness), locale(), page};
    // The message is an addition, not a replacement: the cards below still show whatever status
    // the holder has.
    if (m_holder->loadError()) {
        column->addWidget(WidgetParts::label(l10n.syncFailureGeneric(), page,
                                             narrowable(15, 600, theme.scheme.error),
                                             QStringLiteral("sync-center-load-error")));
    }
    // A reference into the holder, used only while the page is being built. The button handlers do
    // not capture it and ask the holder again when they run.
    const SyncV2Status &status = m_holder->status();
    const SyncV2ConsentState state = status.state();
    column->addWidget(serviceCard(s, *m_holder));
    column->addWidget(queueCard(s, status));

    // The encrypted synchronisation: its own heading over its banner, progress, details,
    // actions and notice.
    auto *encryptedHeading = WidgetParts::label(l10n.syncEncryptedHeading(), page,
                                                narrowable(16, 700, theme.scheme.onSurface),
                                                QStringLiteral("e2ee-sync-heading"));
    encryptedHeading->setContentsMargins(0, 12, 0, 0);
    column->addWidget(encryptedHeading);
    column->addWidget(statusBanner(s, status, state));
    column->addWidget(progressCard(s, status, m_holder->activity()));
    column->addWidget(detailsCard(s, status, state));
    // What the state allows: enable and sync now stay disabled, pause and resume ask for the
    // authenticator first.
    const bool isError = state == SyncV2ConsentState::error;
    // The handlers capture this guarded pointer, which turns null when the screen is destroyed.
    QPointer<SyncCenterScreen> self(this);
    // The branches are tried in order, and the error state is split by the recovery kit. An error
    // with an unconfirmed kit gets the enable button, as if nothing had been set up; an error with
    // a confirmed kit falls through to the last branch, together with enabled, and gets sync now
    // and pause.
    if (state == SyncV2ConsentState::offlineOnly ||
        (isError && !status.recoveryKitConfirmed())) {
        column->addWidget(actionButton(s, l10n.syncEnableEncrypted(),
                                       QStringLiteral("enable-encrypted-sync"), false, {},
                                       AppButtonVariant::primary));
    } else if (state == SyncV2ConsentState::enabling) {
        column->addWidget(actionButton(s, l10n.syncSettingUp(),
                                       QStringLiteral("enabling-encrypted-sync"), false, {},
                                       AppButtonVariant::primary));
    } else if (state == SyncV2ConsentState::paused) {
        // Whether the button can be pressed is decided by the holder at build time; a change is
        // picked up because the changed signal rebuilds the page.
        column->addWidget(actionButton(s, l10n.syncResume(), QStringLiteral("resume-encrypted-sync"),
                                 m_holder->canResume(), [self, l10n] {
                                     if (!self)
                                         return;
                                     OwnedTask::start(self,
                                                      self->withFreshAuthenticator(
                                                          [self]() -> QCoro::Task<void> {
                                                              // Tested again because the code dialog and the
                                                              // verification lie between the press and this point.
                                                              if (self && self->m_holder) {
                                                                  auto resuming =
                                                                      self->m_holder->resume();
                                                                  co_await std::move(resuming);
                                                              }
                                                          },
                                                          l10n.syncResumeFailed()),
                                                      "withFreshAuthenticator");
                                 },
                                 AppButtonVariant::primary));
    } else {
        auto *row = new QHBoxLayout;
        row->addWidget(actionButton(s, l10n.syncNow(), QStringLiteral("sync-now"), false, {},
                              AppButtonVariant::primary),
                       1);
        row->addWidget(actionButton(s, l10n.syncPause(), QStringLiteral("pause-encrypted-sync"),
                              m_holder->canPause(), [self, l10n] {
                                  if (!self)
                                      return;
                                  // The same path as resume, with pause as the action and its own
                                  // failure text. The lambda that makes the coroutine is copied
                                  // into withFreshAuthenticator, which keeps its captures alive
                                  // until the pause is done.
                                  OwnedTask::start(self,
                                                   self->withFreshAuthenticator(
                                                       [self]() -> QCoro::Task<void> {
                                                           if (self && self->m_holder) {
                                                               auto pausing =
                                                                   self->m_holder->pause();
                                                               co_await std::move(pausing);
                                                           }
                                                       },
                                                       l10n.syncPauseFailed()),
                                                   "withFreshAuthenticator");
                              },
                              AppButtonVariant::secondary),
                       1);
        column->addLayout(row);
    }

    column->addWidget(noticeCard(s));
    // Erase, when there is an online state at all.
    if (state != SyncV2ConsentState::offlineOnly)
        column->addWidget(actionButton(s, l10n.syncEraseOnlineCopy(),
                                       QStringLiteral("erase-online-copy"), false, {},
                                       AppButtonVariant::danger));
    // Takes up the spare height, so on a tall window the cards stay together at the top.
    column->addStretch(1);
    m_scroll->setWidget(new CenteredContent(page, 720));
}

// The signal carries the same text as the snack bar, so a listener can learn of the message
// without looking for the widget.
void SyncCenterScreen::showSnack(const QString &message)
{
    AppMessage::snackBar(this, AppMessageKind::error, message);
    Q_EMIT messageShown(message);
}

// Gives the typed code when the dialog was accepted and nullopt for any other ending, so the
// caller can tell a cancelled prompt from an entered code.
QCoro::Task<std::optional<QString>> SyncCenterScreen::promptAuthenticatorCode()
{
    auto *dialog = new AuthenticatorCodeDialog(this);
    // Lives in the coroutine's frame, which is kept while the dialog is open, so the callback may
    // write to it by reference.
    QString code;
    // The typed code goes with the dialog.
    QCoro::Task<int> shown = presentAndDispose(dialog, [&code, dialog] {
        // The code is copied before the field is cleared; the other order would return an empty
        // string. After the wait below the dialog is not touched again.
        code = dialog->code();
        dialog->field()->clear();
    });
    if (co_await std::move(shown) != QDialog::Accepted)
        co_return std::nullopt;
    co_return code;
}

// Runs the action only after a fresh code was accepted. Both parameters are taken by value because
// the caller's temporaries are gone after the first wait. This matters most for action: its lambda
// is itself a coroutine and reads its captures from the copy held in this frame.
QCoro::Task<void> SyncCenterScreen::withFreshAuthenticator(std::function<QCoro::Task<void>()> action,
                                                           QString failureText)
{
    QPointer<SyncCenterScreen> self(this);
    auto asking = promptAuthenticatorCode();
    const std::optional<QString> code = co_await std::move(asking);
    // A cancelled prompt ends quietly, since the user chose it and needs no error message.
    if (!self || !code)
        co_return;
    bool verified = true;
    // Whatever the step-up throws counts as a failed verification. The flag carries the result out
    // of the handler, so the test that the page still exists comes before any message is shown.
    try {
        auto stepping = m_stepUp(*code);
        co_await std::move(stepping);
    } catch (...) {
        verified = false;
    }
    if (!self)
        co_return;
    if (!verified) {
        showSnack(catalogueOf(this).syncStepUpFailed());
        co_return;
    }
    // Reached only with a verified code. Waiting for the action to end keeps its captures alive
    // and lets the state be judged afterwards.
    auto running = action();
    co_await std::move(running);
    // Failure is read from the holder's state after the action, not from a return value. self is
    // tested first because m_holder belongs to the page, which may have been closed in the
    // meantime.
    if (self && m_holder && m_holder->status().state() == SyncV2ConsentState::error)
        showSnack(failureText);
}

void SyncCenterScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A palette change rebuilds only when light and dark have been swapped since the last build,
    // which spares the page needless rebuilds. A new locale or layout direction always rebuilds,
    // because texts, digits and mirroring are fixed when the widgets are made.
    if ((event->type() == QEvent::PaletteChange &&
         AppThemeApplier::current().isDark() != m_builtDark) ||
        event->type() == QEvent::LocaleChange || event->type() == QEvent::LayoutDirectionChange)
        build();
}
