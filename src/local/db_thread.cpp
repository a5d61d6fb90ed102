#include "local/db_thread.h"

namespace {
// Set on the pool's one thread by the first job it ever runs; the thread never exits.
thread_local bool t_isDatabaseThread = false;
} // namespace

QThreadPool &DbThread::pool()
{
    // Never destroyed: jobs may still hold connections at exit, and the shared database lives
    // for the whole process.
    static QThreadPool *instance = [] {
        auto *p = new QThreadPool;
        p->setObjectName(QStringLiteral("database"));
        p->setMaxThreadCount(1);
        p->setExpiryTimeout(-1);
        QtConcurrent::run(p, [] { t_isDatabaseThread = true; });
        return p;
    }();
    return *instance;
}

bool DbThread::isCurrent()
{
    return t_isDatabaseThread;
}
