/*
 * Passes Qt's application state changes on as lifecycle signals. The constructor makes the one
 * connection, and each later change goes through fromQt before stateChanged is emitted; the state
 * at construction is not announced.
 */
#include "platform/application_state_source.h"

#include <QGuiApplication>

PlatformApplicationStateSource::PlatformApplicationStateSource(QObject *parent)
    : ApplicationStateSource(parent)
{
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) { Q_EMIT stateChanged(fromQt(state)); });
    }
}

AppLifecycleState PlatformApplicationStateSource::fromQt(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationActive:
        return AppLifecycleState::resumed;
    case Qt::ApplicationInactive:
        return AppLifecycleState::inactive;
    case Qt::ApplicationHidden:
        return AppLifecycleState::hidden;
    case Qt::ApplicationSuspended:
        return AppLifecycleState::paused;
    }
    // Reached only by a value outside the four cases, which then counts as inactive.
    return AppLifecycleState::inactive;
}
