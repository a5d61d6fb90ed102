/*
 * Moves HOME and TMPDIR into a private temporary directory on construction and puts both back on
 * destruction, so paths looked up in between land there.
 */
#include "test_app_dirs.h"

#include <QDir>
#include <QStandardPaths>

TestAppDirs::TestAppDirs()
{
    QStandardPaths::setTestModeEnabled(true);
    // An unset variable and one set to nothing both read back as empty bytes, so this flag tells
    // the destructor whether to restore or unset.
    m_hadHome = qEnvironmentVariableIsSet("HOME");
    m_oldHome = qgetenv("HOME");
    m_hadTmp = qEnvironmentVariableIsSet("TMPDIR");
    m_oldTmp = qgetenv("TMPDIR");
    QDir(m_dir.path()).mkpath(QStringLiteral("home"));
    QDir(m_dir.path()).mkpath(QStringLiteral("tmp"));
    qputenv("HOME", QDir(m_dir.path()).filePath(QStringLiteral("home")).toLocal8Bit());
    qputenv("TMPDIR", QDir(m_dir.path()).filePath(QStringLiteral("tmp")).toLocal8Bit());
}

TestAppDirs::~TestAppDirs()
{
    if (m_hadHome)
        qputenv("HOME", m_oldHome);
    else
        qunsetenv("HOME");
    if (m_hadTmp)
        qputenv("TMPDIR", m_oldTmp);
    else
        qunsetenv("TMPDIR");
}

QString TestAppDirs::appDataDir() const
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dir);
    return dir;
}

QString TestAppDirs::tempDir() const
{
    return QDir::tempPath();
}
