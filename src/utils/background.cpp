#include "utils/background.h"

#include <QCoreApplication>

namespace Background {

QThreadPool &pool()
{
    // Never deleted, as Qt's global pool is not before the process ends; the application's end
    // waits for its jobs (a backup being written is finished, not cut).
    static QThreadPool *const instance = [] {
        auto *made = new QThreadPool;
        made->setObjectName(QStringLiteral("background"));
        qAddPostRoutine([] { pool().waitForDone(); });
        return made;
    }();
    return *instance;
}

} // namespace Background
