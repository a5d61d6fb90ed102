#include "platform/single_instance_guard.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSysInfo>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace {

const QByteArray kRequest = QByteArrayLiteral("show\n");
const QByteArray kAnswer = QByteArrayLiteral("shown\n");

} // namespace

SingleInstanceGuard::SingleInstanceGuard(QString profileDir, QObject *parent)
    : QObject(parent), m_profileDir(std::move(profileDir))
{
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    releaseLock();
}

QString SingleInstanceGuard::serverNameFor(const QString &profileDir)
{
    const QString canonical = QDir::cleanPath(QFileInfo(profileDir).absoluteFilePath());
    const QByteArray digest =
        QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("vandrimel-") + QString::fromLatin1(digest.left(24));
}

namespace {

enum class LockTry { taken, held, impossible };

// The lock file's text as other tools read a lock file: who holds it. Only informative, so
// a write that fails (a full disk) changes nothing.
QByteArray holderText()
{
    return QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
           QCoreApplication::applicationName().toUtf8() + '\n' +
           QSysInfo::machineHostName().toUtf8() + '\n';
}

#ifdef Q_OS_WIN
LockTry tryHold(const QString &path, qintptr *handle)
{
    // Opened without sharing writes: a later copy's open fails for as long as this process
    // keeps the handle, and the system closes it when the process ends.
    HANDLE file = CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()),
                              GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION
                   ? LockTry::held
                   : LockTry::impossible;
    }
    const QByteArray text = holderText();
    DWORD written = 0;
    SetEndOfFile(file);
    WriteFile(file, text.constData(), DWORD(text.size()), &written, nullptr);
    *handle = reinterpret_cast<qintptr>(file);
    return LockTry::taken;
}

void release(qintptr handle)
{
    CloseHandle(reinterpret_cast<HANDLE>(handle));
}
#else
LockTry tryHold(const QString &path, qintptr *handle)
{
    const QByteArray native = QFile::encodeName(path);
    int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 && (errno == EACCES || errno == EROFS))
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC); // a lock needs no write access
    if (fd < 0)
        return LockTry::impossible;
    // The lock belongs to this open file and ends with the process, however it ends.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        return error == EWOULDBLOCK || error == EAGAIN ? LockTry::held : LockTry::impossible;
    }
    // Only informative: a write that fails (a full disk) leaves the lock held all the same.
    const QByteArray text = holderText();
    const bool written = ::ftruncate(fd, 0) == 0 &&
                         ::pwrite(fd, text.constData(), size_t(text.size()), 0) == text.size();
    Q_UNUSED(written)
    *handle = fd;
    return LockTry::taken;
}

void release(qintptr handle)
{
    ::close(int(handle)); // drops the lock; the file stays and blocks nobody
}
#endif

} // namespace

void SingleInstanceGuard::releaseLock()
{
    if (m_lockHandle != -1)
        release(m_lockHandle);
    m_lockHandle = -1;
}

SingleInstanceGuard::Outcome SingleInstanceGuard::acquire(int answerTimeoutMs)
{
    QDir().mkpath(m_profileDir);
    releaseLock();
    switch (tryHold(QDir(m_profileDir).filePath(kLockFileName), &m_lockHandle)) {
    case LockTry::taken:
        listen();
        return Outcome::first;
    case LockTry::impossible:
        // A folder that cannot hold the lock file: the database open will say what is wrong.
        return Outcome::unguarded;
    case LockTry::held:
        break;
    }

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
