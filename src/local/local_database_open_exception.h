// The failure of opening the local database, named by the stage that failed, so that a missing
// cipher library, a missing passphrase and a broken schema can be told apart. The cause is not
// carried along. Text form: "LocalDatabaseOpenException(" + stage code + ")".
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
    explicit LocalDatabaseOpenException(LocalDatabaseOpenStage stage);

    LocalDatabaseOpenStage stage() const { return m_stage; }
    QString code() const { return localDatabaseOpenStageCode(m_stage); }
    QString toString() const { return QString::fromUtf8(m_what); }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    LocalDatabaseOpenStage m_stage;
    QByteArray m_what;
};
