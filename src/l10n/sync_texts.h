// The sync's texts in a catalogue's language: why a pulled change was set aside, what it was
// about, and where a running sync is.
#pragma once

#include "models/workspace_sync_progress.h"

#include <QString>

class AppLocalizations;

namespace SyncTexts {

// Why a pulled change was set aside (a SyncSetAsideReason word); an unknown word gets the
// general text.
QString setAsideReason(const AppLocalizations &l10n, const QString &reason);
// What the change was about, by its entity ("client", "transaction", "safe_entry", ...).
QString setAsideEntity(const AppLocalizations &l10n, const QString &entity);
// What a running sync is doing, in the catalogue's digits; empty when idle.
QString progress(const AppLocalizations &l10n, const WorkspaceSyncProgress &progress);

} // namespace SyncTexts
