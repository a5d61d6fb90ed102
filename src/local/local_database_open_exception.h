// The failure of opening the local database, named by the stage that failed, so that a missing
// cipher library, a missing passphrase and a broken schema can be told apart. The text of the
// underlying cause travels along for diagnostics (a full disk must not read as a missing
// library); the text form stays "LocalDatabaseOpenException(" + stage code + ")".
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

class LocalDatabaseOpenException : public std::exception
{
public:
    explicit LocalDatabaseOpenException(LocalDatabaseOpenStage stage, QString cause = {});

    LocalDatabaseOpenStage stage() const { return m_stage; }
    QString code() const { return localDatabaseOpenStageCode(m_stage); }
    QString toString() const { return QString::fromUtf8(m_what); }
    // The text of the error that made the stage fail; empty when there was none.
    QString cause() const { return m_cause; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    LocalDatabaseOpenStage m_stage;
    QString m_cause;
    QByteArray m_what;
};
