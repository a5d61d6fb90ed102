// One running copy of the application per profile. Two copies on one profile write the same
// encrypted database and refuse each other's writes, so the first copy holds a lock file in
// the profile's data folder for as long as it runs and listens on a local socket named after
// that folder; a later copy asks it to bring its window forward and ends. The hold is the
// system's lock on that file, which ends with the process that took it: a file left by a copy
// that crashed blocks nothing, and taking the lock writes nothing, so a full disk cannot keep
// the application from starting.
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

class SingleInstanceGuard : public QObject
{
    Q_OBJECT
public:
    enum class Outcome {
        first,       // this copy holds the profile; it listens for later copies
        handedOver,  // another copy holds it and was asked to come forward
        unreachable, // another copy holds it but did not answer in time
        unguarded,   // the lock file could not be made at all; nothing else is refused
    };

    explicit SingleInstanceGuard(QString profileDir, QObject *parent = nullptr);
    ~SingleInstanceGuard() override;

    // Takes the profile, or hands over to the copy that holds it (waiting at most
    // answerTimeoutMs for its answer).
    Outcome acquire(int answerTimeoutMs = 3000);

    // The local socket's name: one per profile folder, short enough for any platform.
    static QString serverNameFor(const QString &profileDir);
    static inline const QString kLockFileName = QStringLiteral("vandrimel.lock");

Q_SIGNALS:
    // A later copy asked this one to bring its window forward.
    void activationRequested();

private:
    void listen();

    QString m_profileDir;
    void releaseLock();

    // The open lock file (a descriptor, or a handle on Windows); -1 when none is held.
    qintptr m_lockHandle = -1;
    QLocalServer *m_server = nullptr;
};
