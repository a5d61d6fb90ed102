// A desktop notifier that records what it was asked to raise, and can be told to fail or to
// stall (never complete) until released.
#pragma once

#include "platform/desktop_notifier.h"

#include <QList>
#include <QString>
#include <QTimer>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <QObject>

class FakeDesktopNotifier final : public QObject, public DesktopNotifier
{
    Q_OBJECT
public:
    struct Shown
    {
        int id;
        QString title;
        QString body;
        QString payload;
    };

    QList<Shown> shown;
    int initializeCalls = 0;
    bool fail = false;
    bool stall = false;

    QCoro::Task<void> initialize() override
    {
        ++initializeCalls;
        if (stall) {
            auto wait = qCoro(this, &FakeDesktopNotifier::released);
            co_await wait;
        }
        if (fail)
            throw DesktopNotifierError("notifier refused");
    }

    QCoro::Task<void> show(int id, QString title, QString body, QString payload) override
    {
        if (stall) {
            auto wait = qCoro(this, &FakeDesktopNotifier::released);
            co_await wait;
        }
        if (fail)
            throw DesktopNotifierError("notifier refused");
        shown.append({id, title, body, payload});
    }

    void release() { Q_EMIT released(); }

Q_SIGNALS:
    void released();
};
