#include "platform/single_instance_guard.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

// One running copy per profile: a later start on the same profile hands over to the copy that
// runs, one that gets no answer says so, and a lock left by a copy that ended is taken over.
class tst_SingleInstanceGuard : public QObject
{
    Q_OBJECT

    // A later start runs its acquire on another thread, as another process would, so that this
    // thread's event loop can answer it.
    static SingleInstanceGuard::Outcome startElsewhere(const QString &profile, int timeoutMs)
    {
        auto later = QtConcurrent::run([profile, timeoutMs] {
            SingleInstanceGuard guard(profile);
            return guard.acquire(timeoutMs);
        });
        while (!later.isFinished())
            QTest::qWait(10);
        return later.result();
    }

private Q_SLOTS:
    void aSecondStartBringsTheRunningCopyForward()
    {
        QTemporaryDir dir;
        const QString profile = dir.filePath("profile");
        SingleInstanceGuard running(profile);
        QCOMPARE(running.acquire(), SingleInstanceGuard::Outcome::first);
        QSignalSpy asked(&running, &SingleInstanceGuard::activationRequested);

        QCOMPARE(startElsewhere(profile, 5000), SingleInstanceGuard::Outcome::handedOver);
        QCOMPARE(asked.count(), 1);

        // Another profile is another application.
        SingleInstanceGuard other(dir.filePath("other"));
        QCOMPARE(other.acquire(), SingleInstanceGuard::Outcome::first);
        QCOMPARE(asked.count(), 1);
    }

    // The profile is held, but nobody answers: the later start must not open it anyway.
    void aCopyThatDoesNotAnswerStillHoldsTheProfile()
    {
        QTemporaryDir dir;
        QLockFile held(dir.filePath(SingleInstanceGuard::kLockFileName));
        QVERIFY(held.tryLock(0));
        SingleInstanceGuard later(dir.path());
        QCOMPARE(later.acquire(200), SingleInstanceGuard::Outcome::unreachable);
    }

    // A copy that ended (or crashed) leaves the profile free for the next start.
    void aCopyThatEndedLeavesTheProfileFree()
    {
        QTemporaryDir dir;
        {
            SingleInstanceGuard ended(dir.path());
            QCOMPARE(ended.acquire(), SingleInstanceGuard::Outcome::first);
        }
        SingleInstanceGuard next(dir.path());
        QCOMPARE(next.acquire(), SingleInstanceGuard::Outcome::first);
    }

    void aLockLeftByACrashIsTakenOver()
    {
        QTemporaryDir dir;
        // The identifier of a process that has ended.
        QProcess gone;
        gone.start(QStringLiteral("true"));
        QVERIFY(gone.waitForStarted());
        const qint64 pid = gone.processId();
        QVERIFY(gone.waitForFinished());
        QFile lock(dir.filePath(SingleInstanceGuard::kLockFileName));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(QByteArray::number(pid) + "\n" +
                   QCoreApplication::applicationName().toUtf8() + "\n\n");
        lock.close();
        SingleInstanceGuard next(dir.path());
        QCOMPARE(next.acquire(), SingleInstanceGuard::Outcome::first);
        QSignalSpy asked(&next, &SingleInstanceGuard::activationRequested);
        QCOMPARE(startElsewhere(dir.path(), 5000), SingleInstanceGuard::Outcome::handedOver);
        QCOMPARE(asked.count(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_SingleInstanceGuard)
#include "tst_single_instance_guard.moc"
