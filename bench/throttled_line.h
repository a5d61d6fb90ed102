// A slow line between the application and the test service: a TCP proxy on 127.0.0.1 that
// passes the bytes of each connection on, either way, no faster than a set rate (a token
// bucket topped up every few milliseconds), and counts them. TLS passes through untouched.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

class ThrottledLine : public QTcpServer
{
public:
    // bytesPerSecond each way; the line forwards to 127.0.0.1:targetPort.
    ThrottledLine(quint16 targetPort, qint64 bytesPerSecond)
        : m_targetPort(targetPort), m_rate(bytesPerSecond)
    {
        listen(QHostAddress::LocalHost, 0);
        m_tick.setTimerType(Qt::PreciseTimer);
        m_tick.setInterval(5);
        QObject::connect(&m_tick, &QTimer::timeout, this, [this] { pump(); });
        m_clock.start();
        m_last = m_clock.elapsed();
        m_tick.start();
    }

    QString baseUrl() const { return QStringLiteral("https://127.0.0.1:%1").arg(serverPort()); }
    // Bytes passed on so far, both ways together.
    qint64 carried() const { return m_carried; }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *near = new QTcpSocket(this);
        near->setSocketDescriptor(descriptor);
        auto *far = new QTcpSocket(this);
        far->connectToHost(QHostAddress::LocalHost, m_targetPort);
        m_pipes.append({near, far, {}, {}});
    }

private:
    struct Pipe
    {
        QPointer<QTcpSocket> near;
        QPointer<QTcpSocket> far;
        QByteArray up;   // near to far, waiting for the line
        QByteArray down; // far to near
    };

    // Moves what the bucket allows, each direction with a bucket of its own.
    void pump()
    {
        const qint64 now = m_clock.elapsed();
        const qint64 topUp = (now - m_last) * m_rate / 1000;
        m_last = now;
        // At most a tenth of a second's worth saved up: a line has no reserve.
        m_upTokens = std::min(m_upTokens + topUp, m_rate / 10);
        m_downTokens = std::min(m_downTokens + topUp, m_rate / 10);
        for (Pipe &pipe : m_pipes) {
            if (pipe.near)
                pipe.up += pipe.near->readAll();
            if (pipe.far)
                pipe.down += pipe.far->readAll();
            move(pipe.up, pipe.far, m_upTokens);
            move(pipe.down, pipe.near, m_downTokens);
            // A side that closed closes the other once its bytes are through.
            if (pipe.far && pipe.far->state() == QAbstractSocket::UnconnectedState &&
                pipe.down.isEmpty() && pipe.near)
                pipe.near->disconnectFromHost();
            if (pipe.near && pipe.near->state() == QAbstractSocket::UnconnectedState &&
                pipe.up.isEmpty() && pipe.far)
                pipe.far->disconnectFromHost();
        }
        m_pipes.erase(std::remove_if(m_pipes.begin(), m_pipes.end(),
                                     [](const Pipe &pipe) {
                                         const auto gone = [](const QPointer<QTcpSocket> &s) {
                                             return !s || s->state() ==
                                                              QAbstractSocket::UnconnectedState;
                                         };
                                         return gone(pipe.near) && gone(pipe.far);
                                     }),
                      m_pipes.end());
    }

    void move(QByteArray &pending, QTcpSocket *to, qint64 &tokens)
    {
        if (pending.isEmpty() || !to || to->state() != QAbstractSocket::ConnectedState)
            return;
        const qint64 take = std::min<qint64>(tokens, pending.size());
        if (take <= 0)
            return;
        to->write(pending.constData(), take);
        pending.remove(0, take);
        tokens -= take;
        m_carried += take;
    }

    quint16 m_targetPort;
    qint64 m_rate;
    QTimer m_tick;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_upTokens = 0;
    qint64 m_downTokens = 0;
    qint64 m_carried = 0;
    QList<Pipe> m_pipes;
};
