// The failure of opening the local database, named by the stage that failed, so that a missing
// cipher library, a missing passphrase and a broken schema can be told apart. The text of the
// underlying cause travels along for diagnostics (a full disk must not read as a missing
// library); the text form is "LocalDatabaseOpenException(" + code + ")".
#pragma once

#include <QString>

#include <exception>

enum class LocalDatabaseOpenStage {
    platform,
    nativeCipher,
    storagePath,
    secureStore,
    masterKey,
    configure,
    createSchema,
    upgradeSchema,
    engine,
    repairSchema,
};

// "PLATFORM", "NATIVE_CIPHER", ... as reported to callers and diagnostics.
QString localDatabaseOpenStageCode(LocalDatabaseOpenStage stage);

// What SQLite said of the storage when it could tell: a full disk (SQLITE_FULL) or a damaged
// file (SQLITE_CORRUPT, or SQLITE_NOTADB once the passphrase had been proven). Either names
// the failure better than the stage it met: freeing space or restoring a backup is the way
// on, whatever the stage.
// A file this account may only read, which cannot be opened when it would need writing, and
// one of another user account, which cannot be opened at all, are named too.
enum class LocalDatabaseCondition { none, storageFull, damagedFile, readOnly, otherAccount };

class LocalDatabaseOpenException : public std::exception
{
public:
    explicit LocalDatabaseOpenException(
        LocalDatabaseOpenStage stage, QString cause = {},
        LocalDatabaseCondition condition = LocalDatabaseCondition::none);

    LocalDatabaseOpenStage stage() const { return m_stage; }
    LocalDatabaseCondition condition() const { return m_condition; }
    // "STORAGE_FULL", "DATABASE_DAMAGED", "DATABASE_READ_ONLY" or "OTHER_ACCOUNT" when the
    // condition is known, else the stage's code.
    QString code() const;
    QString toString() const { return QString::fromUtf8(m_what); }
    // The text of the error that made the stage fail; empty when there was none.
    QString cause() const { return m_cause; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    LocalDatabaseOpenStage m_stage;
    LocalDatabaseCondition m_condition;
    QString m_cause;
    QByteArray m_what;
};
