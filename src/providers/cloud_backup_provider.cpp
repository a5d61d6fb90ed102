/*
 * Runs backup operations on one CloudBackupService and turns their outcome into state that a
 * screen can show. initialize() makes the service; until one exists, begin() refuses the
 * operations with a notInitialized failure. An operation that is let through calls begin(), awaits
 * the service and calls end(), so m_busy and the changed signal bracket the work. Several
 * operations share this sequence through CLOUD_BACKUP_FRAME, while others write it out. Failures
 * pass through recordFailure(), and the next begin() or initialize() clears them.
 */
#include "providers/cloud_backup_provider.h"

#include <QPointer>

#include "local/local_database.h"
#include "security/secure_store.h"

CloudBackupProvider::CloudBackupProvider(ServiceFactory factory, QObject *parent)
    : QObject(parent), m_factory(std::move(factory))
{
    if (!m_factory) {
        // The lambda captures nothing, so its coroutine does not depend on the provider while it
        // waits for the database and the store.
        m_factory = []() -> QCoro::Task<std::unique_ptr<CloudBackupService>> {
            auto openTask = LocalDatabase::open();
            std::shared_ptr<LocalDatabase> db = co_await std::move(openTask);
            auto storeTask = SecureStore::instance();
            SecureStore *store = co_await std::move(storeTask);
            co_return std::make_unique<CloudBackupService>(db, store);
        };
    }
}

CloudBackupProvider::~CloudBackupProvider() = default;

bool CloudBackupProvider::begin()
{
    // A refusal notifies by itself and leaves m_busy alone, so a caller that gets false returns
    // without calling end().
    if (!m_service) {
        recordFailure({CloudBackupFailureCode::notInitialized, notInitializedMessage()});
        Q_EMIT changed();
        return false;
    }
    m_busy = true;
    // Clearing the old failure at the start means that one found after end() was not left over
    // from an earlier operation.
    m_errorMessage.reset();
    m_failure.reset();
    Q_EMIT changed();
    return true;
}

void CloudBackupProvider::end()
{
    m_busy = false;
    Q_EMIT changed();
}

void CloudBackupProvider::recordFailure(const std::exception_ptr &error)
{
    recordFailure(CloudBackupFailures::classify(error));
}

void CloudBackupProvider::recordFailure(CloudBackupFailure failure)
{
    // The message is copied before the move, which may leave failure.message empty.
    m_errorMessage = failure.message;
    m_failure = std::move(failure);
}

void CloudBackupProvider::watchOperationProgress(CloudBackupService *service)
{
    QObject::disconnect(m_progressConnection);
    // The signal brings only later changes, so the current value is copied first. Otherwise the
    // progress of a replaced service would stay on show until the new one reports something.
    m_progress = service->operationProgress();
    m_progressConnection = connect(service, &CloudBackupService::operationProgressChanged, this,
                                   [this](const BackupOperationProgress &progress) {
                                       m_progress = progress;
                                       Q_EMIT changed();
                                   });
}

QCoro::Task<bool> CloudBackupProvider::initialize()
{
    // The holder may go with the root while a step is awaited: stop then, touching nothing.
    QPointer<CloudBackupProvider> self(this);
    // The same steps as begin() but without its service check, which would refuse the very call
    // that makes the service.
    m_busy = true;
    m_errorMessage.reset();
    m_failure.reset();
    Q_EMIT changed();
    try {
        auto makeTask = m_factory();
        std::unique_ptr<CloudBackupService> made = co_await std::move(makeTask);
        if (!self)
            co_return false;
        // The old service is touched only once the new one exists, so a factory that throws leaves
        // the old one in place. The connection is cut before dispose(), so progress emitted there
        // no longer reaches this object.
        QObject::disconnect(m_progressConnection);
        if (m_service)
            m_service->dispose();
        m_service = std::move(made);
        auto startTask = m_service->initialize();
        co_await std::move(startTask);
        if (!self)
            co_return false;
        // Following starts after the service's own initialize(), so progress signalled during that
        // step is not forwarded; the copy taken here picks up where it ended.
        watchOperationProgress(m_service.get());
    } catch (...) {
        if (!self)
            co_return false;
        recordFailure(std::current_exception());
        end();
        co_return false;
    }
    end();
    co_return true;
}

// The frame of every operation: not-initialised check, busy, call, classified failure.
#define CLOUD_BACKUP_FRAME(FAIL, CALL, ON_SUCCESS)                                                 \
    if (!begin())                                                                                  \
        co_return FAIL;                                                                            \
    QPointer<CloudBackupProvider> self(this);                                                      \
    try {                                                                                          \
        auto operation = CALL;                                                                     \
        auto answer = co_await std::move(operation);                                               \
        if (!self)                                                                                 \
            co_return FAIL;                                                                        \
        ON_SUCCESS;                                                                                \
        end();                                                                                     \
        co_return answer;                                                                          \
    } catch (...) {                                                                                \
        if (!self)                                                                                 \
            co_return FAIL;                                                                        \
        recordFailure(std::current_exception());                                                   \
    }                                                                                              \
    end();                                                                                         \
    co_return FAIL;

QCoro::Task<QList<CloudBackupMetadata>> CloudBackupProvider::listCloudBackups()
{
    // The frame returns on each of its paths, so code placed after it would not run. An empty list
    // can mean no backups or a failure; failure() tells the two apart.
    CLOUD_BACKUP_FRAME(QList<CloudBackupMetadata>(), m_service->listCloudBackups(), {})
}

QCoro::Task<bool> CloudBackupProvider::signIn()
{
    // A sign-in can fail with the answer false and a lastError() instead of an exception, which
    // the frame's catch would not see, so this step records it. The comma between the two
    // initialisers survives the preprocessor only because the parentheses of recordFailure()
    // enclose it; braces alone do not protect a macro argument.
    CLOUD_BACKUP_FRAME(false, m_service->signIn(), {
        if (!answer && m_service->lastError())
            recordFailure(CloudBackupFailure{
                m_service->lastErrorCode().value_or(CloudBackupFailureCode::operationFailed),
                *m_service->lastError()});
    })
}

QCoro::Task<bool> CloudBackupProvider::signOut()
{
    // Handled like signIn(): an error without a code is recorded as operationFailed, and false
    // without a lastError() records nothing.
    CLOUD_BACKUP_FRAME(false, m_service->signOut(), {
        if (!answer && m_service->lastError())
            recordFailure(CloudBackupFailure{
                m_service->lastErrorCode().value_or(CloudBackupFailureCode::operationFailed),
                *m_service->lastError()});
    })
}

QCoro::Task<bool> CloudBackupProvider::createAndUploadBackup(QString password)
{
    if (!begin())
        co_return false;
    auto operation = m_service->createAndUploadBackup(password);
    const CloudBackupOperationResult result = co_await std::move(operation);
    // The outcome comes as a result object, so the failure is built from its code and message and
    // does not go through classify().
    if (!result.success)
        recordFailure(CloudBackupFailure{
            result.failureCode.value_or(CloudBackupFailureCode::operationFailed),
            result.message});
    end();
    co_return result.success;
}

QCoro::Task<std::optional<QByteArray>> CloudBackupProvider::createPortableBackup(QString password)
{
    using Answer = std::optional<QByteArray>;
    // Answer() is the empty optional that the caller gets on a refusal or an exception.
    CLOUD_BACKUP_FRAME(Answer(), m_service->createPortableBackup(password), {})
}

QCoro::Task<bool> CloudBackupProvider::restoreCloudBackup(QString fileId, QString password)
{
    if (!begin())
        co_return false;
    try {
        auto operation = m_service->restoreFromCloudBackup(fileId, password);
        // The awaited value is not used: coming back without an exception is what counts as
        // success.
        co_await std::move(operation);
        end();
        co_return true;
    } catch (...) {
        // Recorded before end(), so that a listener woken by its changed signal already finds the
        // failure.
        recordFailure(std::current_exception());
    }
    end();
    co_return false;
}

QCoro::Task<bool> CloudBackupProvider::restoreBackupFile(QByteArray bytes, QString password)
{
    if (!begin())
        co_return false;
    try {
        auto operation = m_service->restoreFromLocalBackup(bytes, password);
        // As in restoreCloudBackup(), only an exception marks failure; the backup comes from the
        // given bytes instead of a file id.
        co_await std::move(operation);
        end();
        co_return true;
    } catch (...) {
        recordFailure(std::current_exception());
    }
    end();
    co_return false;
}

QCoro::Task<std::optional<BackupDeletedTransactionRecovery>>
CloudBackupProvider::previewDeletedTransactionRecovery(QByteArray bytes, QString password)
{
    using Answer = std::optional<BackupDeletedTransactionRecovery>;
    CLOUD_BACKUP_FRAME(Answer(),
                       m_service->previewDeletedTransactionsFromLocalBackup(bytes, password), {})
}

QCoro::Task<std::optional<BackupDeletedTransactionRecovery>>
CloudBackupProvider::recoverDeletedTransactionsFromBackup(QByteArray bytes, QString password)
{
    using Answer = std::optional<BackupDeletedTransactionRecovery>;
    // Shares its result type with the preview above, so a caller can read both answers the same
    // way. The empty optional again stands for a call that did not go through.
    CLOUD_BACKUP_FRAME(Answer(),
                       m_service->recoverDeletedTransactionsFromLocalBackup(bytes, password), {})
}

#undef CLOUD_BACKUP_FRAME

void CloudBackupProvider::dispose()
{
    QObject::disconnect(m_progressConnection);
    if (m_service)
        m_service->dispose();
    // Removes every connection made to this object's signals, so listeners hear nothing more from
    // it. This comes last, after the service has been disposed of.
    disconnect(this, nullptr, nullptr, nullptr);
}
