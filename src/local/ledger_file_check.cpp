/*
 * Judges a ledger file by its size, owner and identity on disk, moves an unusable one aside under
 * a new name, and counts the unacknowledged operations in one that a passphrase still opens. The
 * kind that unusable reports is the kind setAside writes into the kept name. LedgerFileNotices
 * queues notices for the application until they are taken.
 */
#include "local/ledger_file_check.h"

#include "local/database_factory.h"
#include "local/local_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The smallest page any SQLite file has; every whole file is a multiple of it.
constexpr qint64 kSmallestPage = 512;

// The journal and write-ahead files belong to the main file: moved along, so that whoever
// opens the kept file later gets what they hold.
const QStringList kCompanions = {QStringLiteral("-journal"), QStringLiteral("-wal"),
                                 QStringLiteral("-shm")};

} // namespace

namespace LedgerFileCheck {

// Looks at the size alone: 0 is empty, 1300 leaves 276 over after whole 512-byte units and is
// damaged, 4096 passes whatever its contents. A missing path or a directory yields nothing.
std::optional<LedgerFileNotice::Kind> unusable(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return std::nullopt;
    const qint64 size = info.size();
    if (size == 0)
        return LedgerFileNotice::Kind::empty;
    if (size % kSmallestPage != 0)
        return LedgerFileNotice::Kind::damaged;
    return std::nullopt;
}

// Device and inode numbers stay with a file when it is renamed, so a different pair at the same
// path means another file stands there.
LedgerFileIdentity identityOf(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return LedgerFileIdentity{0, 0, false};
    return LedgerFileIdentity{quint64(info.st_dev), quint64(info.st_ino), true};
#else
    Q_UNUSED(path)
    return LedgerFileIdentity{};
#endif
}

void requireAtPath(const QString &path, const LedgerFileIdentity &opened)
{
    // Without a known identity there is nothing to compare, so the check passes.
    if (!opened.known)
        return;
    if (identityOf(path) != opened)
        throw LedgerFileMovedException();
}

bool ofAnotherAccount(const QString &path)
{
#ifdef Q_OS_UNIX
    const QFileInfo info(path);
    // All three must hold: a file of another user that this process can read is not reported.
    return info.exists() && info.ownerId() != uint(::geteuid()) && !info.isReadable();
#else
    Q_UNUSED(path)
    return false;
#endif
}

QString setAside(const QString &path, LedgerFileNotice::Kind kind, const QDateTime &nowUtc)
{
    const QFileInfo info(path);
    const QString what = kind == LedgerFileNotice::Kind::empty ? QStringLiteral("empty")
                                                             : QStringLiteral("damaged");
    const QString stamp = nowUtc.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QDir dir = info.dir();
    QString keptAs;
    // ledger.db is kept as ledger.empty-STAMP.db, or ledger.empty-STAMP-2.db when that name is
    // taken, so an earlier kept file is not replaced.
    for (int n = 1;; ++n) {
        const QString suffix = n == 1 ? QString() : QStringLiteral("-%1").arg(n);
        keptAs = dir.filePath(QStringLiteral("%1.%2-%3%4.%5")
                                  .arg(info.completeBaseName(), what, stamp, suffix,
                                       info.suffix()));
        if (!QFileInfo::exists(keptAs))
            break;
    }
    if (!QFile::rename(path, keptAs))
        throw std::runtime_error(
            QStringLiteral("The ledger file %1 cannot be set aside: %2")
                .arg(QDir::toNativeSeparators(path), QFile(path).errorString())
                .toStdString());
    // The ending goes after the whole kept name, because SQLite looks for a companion at the
    // database's full name plus "-wal" or "-journal".
    for (const QString &companion : kCompanions) {
        if (QFileInfo::exists(path + companion))
            QFile::rename(path + companion, keptAs + companion);
    }
    return keptAs;
}

std::optional<qint64> readablePendingOperations(DatabaseFactory &factory, const QString &path,
                                                const QString &passphrase)
{
    // A missing file also has size 0, so this returns before an open that could create one.
    if (QFileInfo(path).size() == 0)
        return std::nullopt;
    try {
        std::unique_ptr<Db> db = factory.openDatabase(path);
        // SQLCipher needs the key and page size before the first read of the file.
        db->executeScript(QStringLiteral("PRAGMA key = '") +
                          LocalDatabase::escapeSqlString(passphrase) + QStringLiteral("';"));
        db->executeScript(QStringLiteral("PRAGMA cipher_page_size = 4096;"));
        db->setPragma(QStringLiteral("query_only"), 1);
        // A wrong passphrase surfaces here at the latest, as an exception that becomes an empty
        // result.
        const std::optional<QVariantMap> row = db->queryOne(
            QStringLiteral("SELECT count(*) AS n FROM change_log WHERE sync_state <> 'acked';"));
        if (!row)
            return std::nullopt;
        return row->value(QStringLiteral("n")).toLongLong();
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace LedgerFileCheck

LedgerFileNotices &LedgerFileNotices::instance()
{
    static LedgerFileNotices notices;
    return notices;
}

void LedgerFileNotices::publish(const LedgerFileNotice &notice)
{
    // Queued before the signal, so a directly connected slot that calls take already finds the
    // notice.
    m_waiting.append(notice);
    Q_EMIT published();
}

QList<LedgerFileNotice> LedgerFileNotices::take()
{
    // The exchange empties the queue, so each notice is handed out once.
    return std::exchange(m_waiting, {});
}
