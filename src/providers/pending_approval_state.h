// The pending-approval page apart from its widgets: signing out of the account that waits for
// its approval. A page owns one.
#pragma once

#include <QObject>
#include <qcoro/qcorotask.h>

#include <functional>

class PendingApprovalState : public QObject
{
    Q_OBJECT
public:
    struct Sources
    {
        // Ends the session on the service and forgets it on this device.
        std::function<QCoro::Task<void>()> logout;

        static Sources standard();
    };

    explicit PendingApprovalState(Sources sources, QObject *parent = nullptr);

    // Starts the sign-out without waiting, so the sign-in page can show at once while the token
    // is removed; it runs to its end even when the page is gone, and what escapes it is logged.
    void signOut();

Q_SIGNALS:
    void changed();

private:
    Sources m_sources;
};
