// Seeding a million rows in one go: the kept balance totals are summed once from the rows when
// the file opens again (the open puts back the triggers that keep them), instead of being kept
// row by row while the rows go in.
#pragma once

#include "local/db.h"
#include "local/local_database.h"
#include "local/migrations/balance_totals_sql.h"
#include "local/migrations/local_migrations.h"
#include "support/test_database.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

namespace BenchSeeding {

// In the seeding transaction, before its rows.
inline void stopKeepingTotals(Db &t)
{
    for (const QString &name : BalanceTotalsSql::triggerNames())
        t.executeScript(QStringLiteral("DROP TRIGGER IF EXISTS %1;").arg(name));
}

// The names of the indexes a file holds (those the engine makes for keys left out).
inline QStringList currentIndexes(Db &db)
{
    QStringList names;
    for (const QVariantMap &row : db.query(QStringLiteral(
             "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL;")))
        names << row.value(QStringLiteral("name")).toString();
    return names;
}

// A cached seeded file, keyed as the ledger's open keys it: without its page size no page
// reads, and every cached file looked stale and was opened again on each run.
inline std::unique_ptr<Db> openKeyed(const QString &file, const QString &passphrase)
{
    std::unique_ptr<Db> db = Db::open(file);
    db->executeScript(QStringLiteral("PRAGMA key = '") + LocalDatabase::escapeSqlString(passphrase) +
                      QStringLiteral("';"));
    db->executeScript(QStringLiteral("PRAGMA cipher_page_size = 4096;"));
    return db;
}

// Whether a cached seeded file was opened by this build's open since its rows went in: its
// totals summed, its links checked up to its last row, its clients' periods checked and every
// index of this build's schema made. A file seeded or last opened by an older build would
// spend its first measured open on that work instead.
inline bool openedSinceSeeding(const QString &file, const QString &passphrase)
{
    try {
        // An index this build's open adds to an older file would be built in a measured open.
        std::unique_ptr<Db> fresh = Db::open(QStringLiteral(":memory:"));
        LocalMigrations::applyFirstRunSchema(*fresh);
        const QStringList wanted = currentIndexes(*fresh);

        std::unique_ptr<Db> db = openKeyed(file, passphrase);
        if (db->userVersion() != LocalDatabase::schemaVersion ||
            !db->tableExists(QStringLiteral("period_link_check")) ||
            !db->tableExists(QStringLiteral("client_period_recheck")) ||
            !db->tableExists(QStringLiteral("client_balance_total_state")))
            return false;
        const QStringList present = currentIndexes(*db);
        for (const QString &index : wanted) {
            if (!present.contains(index))
                return false;
        }
        return db
            ->scalar(QStringLiteral(
                "SELECT (SELECT checked_rowid FROM period_link_check WHERE id = 1) = "
                "(SELECT COALESCE(MAX(rowid), 0) FROM \"transaction\") AND (SELECT rule_version "
                "FROM client_balance_total_state WHERE id = 1) = %1;")
                         .arg(BalanceTotalsSql::ruleVersion))
            .toLongLong() == 1;
    } catch (const std::exception &) {
        return false;
    }
}

// Opens the bench's database on a copy of the cached seeded file when there is one. A copy that
// this build's open has just brought up to date replaces the cache, so the next run does not pay
// for that again. Yields whether the cache was used.
inline bool openFromCache(TestDatabase &database, std::shared_ptr<LocalDatabase> &db,
                          const QString &cacheFile, const QString &passphrase)
{
    const bool reused = !cacheFile.isEmpty() && QFile::exists(cacheFile) &&
                        QFile::copy(cacheFile, database.path());
    db = database.open();
    if (reused && !openedSinceSeeding(cacheFile, passphrase)) {
        db.reset();
        database.forget();
        QFile::remove(cacheFile);
        QFile::copy(database.path(), cacheFile);
        db = database.open();
    }
    return reused;
}

} // namespace BenchSeeding
