/*
 * Turns an exception that escaped a started task into one warning line naming the task and its
 * owner.
 */
#include "utils/owned_task.h"

#include <QDebug>

Q_LOGGING_CATEGORY(lcOwnedTask, "vandrimel.task")

namespace OwnedTask::detail {

void reportEscaped(const char *what, const QObject *owner, std::exception_ptr error)
{
    QString text;
    try {
        // Rethrowing is how the type behind an exception_ptr is reached.
        std::rethrow_exception(std::move(error));
    } catch (const std::exception &e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
        text = QStringLiteral("an exception of unknown type");
    }
    // watch passes a null owner once the object has been destroyed.
    const QString ownerName = owner ? owner->objectName() : QStringLiteral("(gone)");
    qCWarning(lcOwnedTask).noquote() << "Task" << what << "of" << ownerName << "failed:" << text;
}

} // namespace OwnedTask::detail
