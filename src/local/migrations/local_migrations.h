// The schema migrations of the local database. Each of migrations 2 to 12 first looks at what
// is there (tables, columns, the text of a creating statement) and changes only what is
// missing, so running it again on a file that already has its result changes nothing; the
// open relies on that and runs all of them after every open as a repair pass (migration 8's
// backfill there reads only the rows that may have lost their periods or links since the last
// open). Table exchanges
// run in one transaction with foreign keys off, so a crash loses no rows and no reference is
// rewritten to a dropped table. Everything here runs on the database thread.
#pragma once

#include "local/db.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace LocalMigrations {

inline constexpr int targetVersion = 12;

// Builds a new file: the log table with version 1, the table "poc", then every migration in
// order, each logged.
void applyFirstRunSchema(Db &db);

// Runs one numbered migration: 1 does nothing, 2 to 12 run theirs, anything else fails with
// EncryptedDbException "Unknown local migration version " + version.
void applyMigrationStep(Db &db, int version);

// Brings a file from fromVersion to toVersion: each version not yet logged runs and is logged;
// migration 2 runs whenever the range reaches it, logged or not.
void runMigrations(Db &db, int fromVersion, int toVersion);

// Runs migrations 2 to 12 in order without logging them; the backfill of migration 8 only
// where rows may lack their period or links since the last check.
void runRepairPass(Db &db);

void migration2(Db &db);
void migration3(Db &db);
void migration4(Db &db);
void migration5(Db &db);
void migration6(Db &db);
void migration7(Db &db);
void migration8(Db &db);
void migration9(Db &db);
void migration10(Db &db);
void migration11(Db &db);
// The maintained balance totals and the triggers that keep them with every write.
void migration12(Db &db);

// The first of the columns whose value, as trimmed text, is neither empty nor "null" in any
// letter case; that trimmed text, or nothing.
std::optional<QString> firstText(const QVariantMap &row, const QStringList &columns);

} // namespace LocalMigrations
