// Starts other programs: detached (messaging applications, the file chooser) or awaited for
// their exit code (scripts). Tests install a recording fake through setInstance.
#pragma once

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <optional>

class ProcessLauncher
{
public:
    virtual ~ProcessLauncher() = default;

    // True when the program started; it is left running on its own.
    virtual bool startDetached(const QString &program, const QStringList &arguments) = 0;
    // Runs the program with no input until it ends: its exit code, or nothing when it could
    // not be started, crashed or ran past the time limit.
    virtual QCoro::Task<std::optional<int>> run(QString program, QStringList arguments) = 0;

    static ProcessLauncher &instance();
    // For tests: installs a launcher (not owned); nullptr restores the real one.
    static void setInstance(ProcessLauncher *launcher);
};

class SystemProcessLauncher final : public ProcessLauncher
{
public:
    bool startDetached(const QString &program, const QStringList &arguments) override;
    QCoro::Task<std::optional<int>> run(QString program, QStringList arguments) override;
};
