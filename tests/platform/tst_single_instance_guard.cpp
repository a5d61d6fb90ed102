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
#include <optional>

#include <csignal>
#include <sys/resource.h>

namespace {

// Lowers this process's file size limit for its lifetime: writes that would grow a file fail
// (EFBIG) instead of raising a signal, as writes on a full disk fail.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_before);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = m_before;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_before{};
    void (*m_handler)(int) = nullptr;
};

} // namespace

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

    // A lock file is only a name: whoever it names, and however full the disk, a file that no
    // running copy holds never blocks a start.
    void aLockLeftByACrashIsTakenOver_data()
    {
        QTest::addColumn<QString>("holder");
        QTest::addColumn<bool>("fullDisk");
        QTest::newRow("process that ended") << "ended" << false;
        QTest::newRow("process that ended, full disk") << "ended" << true;
        // After a crash the identifier may be reused by an unrelated process.
        QTest::newRow("identifier reused") << "reused" << false;
        QTest::newRow("identifier reused, full disk") << "reused" << true;
    }
    void aLockLeftByACrashIsTakenOver()
    {
        QFETCH(QString, holder);
        QFETCH(bool, fullDisk);
        QTemporaryDir dir;
        QProcess process;
        process.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(process.waitForStarted());
        const qint64 pid = process.processId();
        if (holder == "ended") {
            process.kill();
            QVERIFY(process.waitForFinished());
        }
        QFile lock(dir.filePath(SingleInstanceGuard::kLockFileName));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(QByteArray::number(pid) + "\n" +
                   QCoreApplication::applicationName().toUtf8() + "\n\n");
        lock.close();

        SingleInstanceGuard next(dir.path());
        {
            // No file of this process can grow, as on a full disk.
            std::optional<FileSizeLimit> full;
            if (fullDisk)
                full.emplace(0);
            QCOMPARE(next.acquire(200), SingleInstanceGuard::Outcome::first);
        }
        process.kill();
        process.waitForFinished();
        QSignalSpy asked(&next, &SingleInstanceGuard::activationRequested);
        QCOMPARE(startElsewhere(dir.path(), 5000), SingleInstanceGuard::Outcome::handedOver);
        QCOMPARE(asked.count(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_SingleInstanceGuard)
#include "tst_single_instance_guard.moc"
