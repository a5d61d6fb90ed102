/*
 * Keeps one progress value and announces changes on the notifier's own thread, whichever thread
 * publishes.
 */
#include "sync/workspace_sync_progress_notifier.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

WorkspaceSyncProgressNotifier &WorkspaceSyncProgressNotifier::instance()
{
    static WorkspaceSyncProgressNotifier *notifier = [] {
        auto *made = new WorkspaceSyncProgressNotifier();
        // It lives with the application's own thread, whichever thread asked first.
        if (QCoreApplication::instance())
            made->moveToThread(QCoreApplication::instance()->thread());
        return made;
    }();
    return *notifier;
}

void WorkspaceSyncProgressNotifier::publish(const WorkspaceSyncProgress &progress)
{
    WorkspaceSyncProgressNotifier &notifier = instance();
    // Captures the progress by value, since a queued call runs after publish has returned. Value
    // and signal travel together, so a listener reading current() on that thread finds the value
    // just announced.
    auto tell = [&notifier, progress] {
        notifier.m_current = progress;
        Q_EMIT notifier.changed();
    };
    if (QThread::currentThread() == notifier.thread())
        tell();
    else
        QMetaObject::invokeMethod(&notifier, tell, Qt::QueuedConnection);
}
