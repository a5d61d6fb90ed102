// Where the application hears that it goes to the background and comes back. On the desktop
// the toolkit derives this from window activation: when no window of the application has the
// focus any more, the application is inactive; when one gets it back, it is resumed.
#pragma once

#include <QObject>

enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };

class ApplicationStateSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void stateChanged(AppLifecycleState state);
};

// The real one: QGuiApplication::applicationStateChanged.
class PlatformApplicationStateSource final : public ApplicationStateSource
{
    Q_OBJECT
public:
    explicit PlatformApplicationStateSource(QObject *parent = nullptr);

    // The lifecycle state of a toolkit application state.
    static AppLifecycleState fromQt(Qt::ApplicationState state);
};
