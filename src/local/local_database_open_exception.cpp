/*
 * Turns a failed open into a short code and a message. The constructor stores stage, condition and
 * cause, then builds the message once through code(), which puts a known storage condition ahead
 * of the stage and otherwise falls back to localDatabaseOpenStageCode.
 */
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
    // Reached only by a value outside the enumerators, such as one cast from an integer; it reads
    // as the general engine stage.
    return QStringLiteral("ENGINE");
}

LocalDatabaseOpenException::LocalDatabaseOpenException(LocalDatabaseOpenStage stage, QString cause,
                                                       LocalDatabaseCondition condition)
    : m_stage(stage), m_condition(condition), m_cause(std::move(cause))
{
    // Built in the body because code() reads m_stage and m_condition, which must be set by then.
    // The bytes stay in the object so that what(), which may not throw, can hand out a pointer to
    // them.
    m_what = ("LocalDatabaseOpenException(" + code() + ")").toUtf8();
}

QString LocalDatabaseOpenException::code() const
{
    switch (m_condition) {
    case LocalDatabaseCondition::storageFull:
        return QStringLiteral("STORAGE_FULL");
    case LocalDatabaseCondition::damagedFile:
        return QStringLiteral("DATABASE_DAMAGED");
    case LocalDatabaseCondition::readOnly:
        return QStringLiteral("DATABASE_READ_ONLY");
    case LocalDatabaseCondition::otherAccount:
        return QStringLiteral("OTHER_ACCOUNT");
    case LocalDatabaseCondition::none:
        break;
    }
    return localDatabaseOpenStageCode(m_stage);
}
