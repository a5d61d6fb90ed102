#include "platform/single_instance_guard.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

namespace {

const QByteArray kRequest = QByteArrayLiteral("show\n");
const QByteArray kAnswer = QByteArrayLiteral("shown\n");

} // namespace

SingleInstanceGuard::SingleInstanceGuard(QString profileDir, QObject *parent)
    : QObject(parent), m_profileDir(std::move(profileDir))
{
}

SingleInstanceGuard::~SingleInstanceGuard() = default;

QString SingleInstanceGuard::serverNameFor(const QString &profileDir)
{
    const QString canonical = QDir::cleanPath(QFileInfo(profileDir).absoluteFilePath());
    const QByteArray digest =
        QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("vandrimel-") + QString::fromLatin1(digest.left(24));
}

SingleInstanceGuard::Outcome SingleInstanceGuard::acquire(int answerTimeoutMs)
{
    QDir().mkpath(m_profileDir);
    m_lock = std::make_unique<QLockFile>(QDir(m_profileDir).filePath(kLockFileName));
    // Never stale by age: a copy left open for weeks still holds its profile. A lock whose
    // process has ended is taken over by tryLock.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0)) {
        listen();
        return Outcome::first;
    }
    if (m_lock->error() != QLockFile::LockFailedError) {
        // A folder that cannot hold the lock file: the database open will say what is wrong.
        m_lock.reset();
        return Outcome::unguarded;
    }
    m_lock.reset();

    QLocalSocket socket;
    socket.connectToServer(serverNameFor(m_profileDir));
    if (!socket.waitForConnected(answerTimeoutMs))
        return Outcome::unreachable;
    socket.write(kRequest);
    if (!socket.waitForBytesWritten(answerTimeoutMs))
        return Outcome::unreachable;
    QByteArray answer;
    while (!answer.contains('\n') && socket.waitForReadyRead(answerTimeoutMs))
        answer += socket.readAll();
    return answer == kAnswer ? Outcome::handedOver : Outcome::unreachable;
}

void SingleInstanceGuard::listen()
{
    const QString name = serverNameFor(m_profileDir);
    // This copy holds the lock, so a socket of that name is left from a copy that crashed.
    QLocalServer::removeServer(name);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name)) {
        // Later copies then find no answer and say that the application is already open.
        qWarning("The running copy cannot listen for later starts: %s",
                 qPrintable(m_server->errorString()));
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                if (!socket->canReadLine()) {
                    if (socket->bytesAvailable() > 64)
                        socket->disconnectFromServer();
                    return;
                }
                if (socket->readLine(64) == kRequest) {
                    Q_EMIT activationRequested();
                    socket->write(kAnswer);
                    socket->flush();
                }
                socket->disconnectFromServer();
            });
        }
    });
}
