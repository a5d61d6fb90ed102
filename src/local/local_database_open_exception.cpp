#include "local/local_database_open_exception.h"

QString localDatabaseOpenStageCode(LocalDatabaseOpenStage stage)
{
    switch (stage) {
    case LocalDatabaseOpenStage::platform:
        return QStringLiteral("PLATFORM");
    case LocalDatabaseOpenStage::nativeCipher:
        return QStringLiteral("NATIVE_CIPHER");
    case LocalDatabaseOpenStage::storagePath:
        return QStringLiteral("STORAGE_PATH");
    case LocalDatabaseOpenStage::secureStore:
        return QStringLiteral("SECURE_STORE");
    case LocalDatabaseOpenStage::masterKey:
        return QStringLiteral("MASTER_KEY");
    case LocalDatabaseOpenStage::configure:
        return QStringLiteral("CONFIGURE");
    case LocalDatabaseOpenStage::createSchema:
        return QStringLiteral("CREATE_SCHEMA");
    case LocalDatabaseOpenStage::upgradeSchema:
        return QStringLiteral("UPGRADE_SCHEMA");
    case LocalDatabaseOpenStage::engine:
        return QStringLiteral("ENGINE");
    case LocalDatabaseOpenStage::repairSchema:
        return QStringLiteral("REPAIR_SCHEMA");
    }
    return QStringLiteral("ENGINE");
}

LocalDatabaseOpenException::LocalDatabaseOpenException(LocalDatabaseOpenStage stage, QString cause)
    : m_stage(stage), m_cause(std::move(cause)),
      m_what(("LocalDatabaseOpenException(" + localDatabaseOpenStageCode(stage) + ")").toUtf8())
{
}
