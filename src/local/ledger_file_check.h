// The state the ledger file was found in at its open, when the user must hear of it. A file
// that cannot be a ledger (zero bytes, or cut short inside a page) is never opened as a new
// database on top of itself: it is renamed aside, with its journal, and the user is told what
// was kept and how to get the ledger back. A file that may only be read is opened for viewing;
// one of another user account of the computer is named as such.
#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <exception>
#include <optional>

class DatabaseFactory;

struct LedgerFileNotice
{
    enum class Kind {
        empty,        // zero bytes: set aside
        damaged,      // cut short: set aside
        readOnly,     // opened for viewing; writes are refused
        otherAccount, // belongs to another user account and cannot be opened
    };
    Kind kind = Kind::damaged;
    // Where the file now is (set aside), or the ledger's own path.
    QString keptAs;
    // The operations not yet sent that could still be read from it; nothing when none could
    // be read.
    std::optional<qint64> pendingOperations;
};

// A write refused because the ledger file is no longer at the path it was opened from (its
// folder was moved or renamed, or another file took its place): what would be written there
// would be lost for the next start.
class LedgerFileMovedException : public std::exception
{
public:
    const char *what() const noexcept override { return "LedgerFileMovedException"; }
};

// Which file a path names, as the file system tells files apart; equal for the same file.
struct LedgerFileIdentity
{
    quint64 device = 0;
    quint64 inode = 0;
    bool known = false; // false where the system cannot tell, which never refuses a write
    friend bool operator==(const LedgerFileIdentity &, const LedgerFileIdentity &) = default;
};

namespace LedgerFileCheck {

// The identity of the file at path now; not known for a missing file.
LedgerFileIdentity identityOf(const QString &path);

// Throws LedgerFileMovedException when path no longer names the file opened as opened.
void requireAtPath(const QString &path, const LedgerFileIdentity &opened);

// Why the file at path cannot be a ledger; nothing for a missing file or one whose length is
// a whole number of pages.
std::optional<LedgerFileNotice::Kind> unusable(const QString &path);

// Whether the file exists, belongs to another user account of this computer and cannot be
// read by this one.
bool ofAnotherAccount(const QString &path);

// Renames the file and its journal aside under a name saying what it is and when it was kept
// ("vandrimel_workspace.damaged-20261216-044000.db"); never deletes. Throws std::runtime_error
// when the file cannot be moved, so that nothing is created over it.
QString setAside(const QString &path, LedgerFileNotice::Kind kind, const QDateTime &nowUtc);

// The operations not yet sent in the kept file, read with the ledger's passphrase; nothing
// when the file cannot be read that far. Runs on the database thread.
std::optional<qint64> readablePendingOperations(DatabaseFactory &factory, const QString &path,
                                                const QString &passphrase);

} // namespace LedgerFileCheck

// The files set aside in this run, kept until the window shows them.
class LedgerFileNotices : public QObject
{
    Q_OBJECT
public:
    static LedgerFileNotices &instance();

    void publish(const LedgerFileNotice &notice);
    // The notices not yet shown, oldest first; taking them empties the list.
    QList<LedgerFileNotice> take();

Q_SIGNALS:
    void published();

private:
    QList<LedgerFileNotice> m_waiting;
};
