// Records every program a test's code starts, detached or awaited, and answers as scripted:
// detached starts succeed unless listed in failingPrograms; awaited runs give runExitCode
// (nothing: could not start).
#pragma once

#include "platform/process_launcher.h"

#include <QList>
#include <QStringList>

struct RecordedLaunch
{
    QString program;
    QStringList arguments;
    bool awaited = false;
};

class FakeProcessLauncher final : public ProcessLauncher
{
public:
    bool startDetached(const QString &program, const QStringList &arguments) override
    {
        launches.append({program, arguments, false});
        return !failingPrograms.contains(program);
    }
    QCoro::Task<std::optional<int>> run(QString program, QStringList arguments) override
    {
        launches.append({program, arguments, true});
        co_return std::optional<int>(runExitCode);
    }

    QList<RecordedLaunch> launches;
    QStringList failingPrograms;
    std::optional<int> runExitCode = 1;
};
