/*
 * Hands out one process-wide launcher, built on QProcess unless an override is set, and runs
 * programs either detached or as a coroutine that gives up after kRunLimitMs.
 */
#include "platform/process_launcher.h"

#include <QProcess>
#include <qcoro/qcoroprocess.h>

#include <memory>

namespace {
ProcessLauncher *g_override = nullptr;
constexpr int kRunLimitMs = 30000;
} // namespace

ProcessLauncher &ProcessLauncher::instance()
{
    if (g_override)
        return *g_override;
    static SystemProcessLauncher real;
    return real;
}

void ProcessLauncher::setInstance(ProcessLauncher *launcher)
{
    g_override = launcher;
}

bool SystemProcessLauncher::startDetached(const QString &program, const QStringList &arguments)
{
    return QProcess::startDetached(program, arguments);
}

QCoro::Task<std::optional<int>> SystemProcessLauncher::run(QString program, QStringList arguments)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setInputChannelMode(QProcess::ManagedInputChannel);
    auto wrapper = qCoro(*process);
    auto started = wrapper.start(program, arguments);
    if (!co_await started)
        co_return std::nullopt;
    // Ends the program's standard input, so one that reads it sees end of file instead of waiting
    // until the time limit.
    process->closeWriteChannel();
    auto finished = wrapper.waitForFinished(std::chrono::milliseconds(kRunLimitMs));
    if (!co_await finished) {
        process->kill();
        // Blocks for up to a second so the killed program can end before the QProcess is
        // destroyed.
        process->waitForFinished(1000);
        co_return std::nullopt;
    }
    // A crashed program also counts as finished, but its exit code means nothing.
    if (process->exitStatus() != QProcess::NormalExit)
        co_return std::nullopt;
    co_return process->exitCode();
}
