// Gives a test its own empty application directories: HOME (under which Qt's test mode keeps
// the app-data, config and cache locations) and TMPDIR point into a fresh temporary directory
// for the life of the object, and are restored afterwards.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class TestAppDirs
{
public:
    TestAppDirs();
    ~TestAppDirs();
    TestAppDirs(const TestAppDirs &) = delete;
    TestAppDirs &operator=(const TestAppDirs &) = delete;

    QString root() const { return m_dir.path(); }
    // QStandardPaths::AppDataLocation as the code sees it (created).
    QString appDataDir() const;
    // QDir::tempPath() as the code sees it.
    QString tempDir() const;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
    QByteArray m_oldTmp;
    bool m_hadHome = false;
    bool m_hadTmp = false;
};
