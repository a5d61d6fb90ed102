#include "app/app_launch.h"

#include "app/app_startup.h"
#include "app/my_app.h"
#include "app/service_settings.h"
#include "l10n/app_localizations.h"
#include "l10n/core_localizations.h"
#include "ledger/ledger_fault.h"
#include "local/ledger_file_check.h"
#include "platform/preference_file_check.h"
#include "platform/preference_store.h"
#include "platform/single_instance_guard.h"
#include "providers/locale_provider.h"
#include "utils/app_fonts.h"
#include "utils/owned_task.h"
#include "utils/toolkit_threads.h"
#include "widgets/app_message.h"
#include "widgets/settled_layouts.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>

namespace AppLaunch {

namespace {

// Long enough to be read before the sign-in screen is filled in.
constexpr int kSettingsNoticeMs = 12000;

void bringForward(QWidget *window)
{
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

void tellAlreadyOpen()
{
    const QString stored = PreferenceStore::instance().string(LocaleProvider::kPreferenceKey);
    const QLocale locale = LocaleProvider::resolveLocale(LocaleProvider::parsePreference(stored),
                                                         QLocale::system().name());
    const AppLocalizations l10n = AppLocalizations::forLocale(locale);
    QMessageBox box(QMessageBox::Information, l10n.appName(), l10n.core().appAlreadyOpen(),
                    QMessageBox::NoButton);
    // The toolkit's own button says "OK" in English whatever the screen's language.
    QPushButton *ok = box.addButton(FriendlyMessage::okText(locale.name()), QMessageBox::AcceptRole);
    ok->setObjectName(QStringLiteral("appAlreadyOpenOk"));
    box.setDefaultButton(ok);
    box.setLayoutDirection(locale.textDirection());
    box.exec();
}

std::unique_ptr<MyApp> start(QString *error, bool *anotherCopyRuns)
{
    QApplication::setApplicationName(QStringLiteral("VandriMel"));
    QApplication::setOrganizationName(QStringLiteral("VandriMel"));

    // The profile is the data folder that holds the ledger database. The guard lives as long
    // as the process; a second start in the same process keeps the guard it already holds.
    static QPointer<SingleInstanceGuard> guard;
    if (!guard) {
        auto *made = new SingleInstanceGuard(
            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation), qApp);
        const SingleInstanceGuard::Outcome outcome = made->acquire();
        if (outcome == SingleInstanceGuard::Outcome::handedOver ||
            outcome == SingleInstanceGuard::Outcome::unreachable) {
            delete made;
            if (outcome == SingleInstanceGuard::Outcome::unreachable)
                tellAlreadyOpen();
            if (anotherCopyRuns)
                *anotherCopyRuns = true;
            return nullptr;
        }
        guard = made;
    }

    // Before the preference store is first read: its next write replaces a damaged file.
    const bool preferencesDamaged =
        PreferenceFileCheck::keepCopyIfDamaged(PreferenceFileCheck::defaultPath()).damaged;

    AppFonts::registerBundled();
    ToolkitThreads::keepFillsOnOneHelper();
    SettledLayouts::beforeEachPaint();

    if (!ServiceSettings::applyFromEnvironment(error))
        return nullptr;

    AppStartup::startApiClient();

    auto root = std::make_unique<MyApp>();
    root->resize(1200, 800);
    root->show();
    QPointer<MyApp> shown(root.get());
    QObject::connect(guard.data(), &SingleInstanceGuard::activationRequested, root.get(), [shown] {
        if (shown)
            bringForward(shown);
    });

    if (preferencesDamaged) {
        AppMessage::snackBar(
            root.get(), AppMessageKind::warning,
            [](const AppLocalizations &l10n) { return l10n.core().settingsUnreadable(); },
            kSettingsNoticeMs);
    }

    // What the ledger's open found in its file (set aside, read-only, another account's) is
    // said as soon as the open has happened.
    auto tellSetAside = [shown] {
        if (!shown)
            return;
        const AppLocalizations l10n = AppLocalizations::forLocale(QLocale());
        for (const LedgerFileNotice &notice : LedgerFileNotices::instance().take()) {
            FriendlyMessage message{LedgerFault::noticeTitle(l10n, notice),
                                    LedgerFault::noticeText(l10n, notice), QString(),
                                    AppMessageKind::warning};
            OwnedTask::start(shown.data(), AppMessage::dialog(shown, std::move(message)),
                             "ledgerSetAsideNotice");
        }
    };
    QObject::connect(&LedgerFileNotices::instance(), &LedgerFileNotices::published, root.get(),
                     tellSetAside, Qt::QueuedConnection);
    tellSetAside();

    // Runs on after the first frame; nothing waits for it and it drops its own failures.
    OwnedTask::start(root.get(), AppStartup::initializeNativeServices(),
                     "initializeNativeServices");
    return root;
}

} // namespace AppLaunch
