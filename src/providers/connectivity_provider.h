// Whether the computer is online, for screens that show an offline hint. It starts online and
// follows the debounced connectivity flags from then on; deleting it ends the subscription.
#pragma once

#include <QObject>

class ConnectivityProvider : public QObject
{
    Q_OBJECT
public:
    explicit ConnectivityProvider(QObject *parent = nullptr);
    ~ConnectivityProvider() override;

    bool isOnline() const { return m_online; }

Q_SIGNALS:
    void changed();

private:
    bool m_online = true;
};
