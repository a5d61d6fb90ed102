/*
 * Checks how messaging apps are started and how a receipt image is handed over on Windows, without
 * starting a real process. Before a test runs, a temporary tree takes the place of the user's
 * application folders through the environment variables, and a fake launcher is installed that
 * records program, arguments and whether the exit was awaited. The tests put files into that tree,
 * run the coroutine to its end and read the record. Fixed install paths come back with backslashes
 * after the root, paths found by searching a folder with forward slashes, so the form of a
 * recorded path tells which way it was found.
 */
#include "documents/windows_receipt_clipboard_io.h"

#include "support/fake_process_launcher.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <qcoro/qcorotask.h>

namespace {

// Runs an event loop until the coroutine has finished, so a test can use its result like that of a
// plain call. A QCoro task cannot be copied, hence the move.
template <typename T> T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// Every quote character a shell might read as one, as a client could type them in a name.
const QString kQuotes = QStringLiteral("O'Neil \u2018a\u2019 \u201Ab\u201B \"c\" \u201Cd\u201D `e`");

// Creates a one-byte file along with its missing parent folders. Without a valid time the file
// keeps the moment of its creation. The function has to return void, because a failing QVERIFY
// leaves it with a plain return.
void touch(const QString &path, const QDateTime &modified = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    // The time is set after the content has been written and closed, since a later write would
    // move it to the present again. ReadWrite opens the file without emptying it.
    if (modified.isValid()) {
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }
}

// The Windows form of a path in the test tree, as the code builds it from the variables.
QString win(const QString &root, const QString &rest)
{
    // The root keeps the separators it has, so the result can mix both kinds, as in
    // /tmp/t/Local\imo\imo.exe. touch() gets the same file with forward slashes, so the code under
    // test has to treat the two forms as one path.
    return root + QLatin1Char('\\') + rest;
}

} // namespace

// The type of a data column has to be known to Qt's meta-type system; this one serves the exitCode
// column.
Q_DECLARE_METATYPE(std::optional<int>)

class tst_WindowsReceiptClipboardIo : public QObject
{
    Q_OBJECT
private:
    // Made anew in init() and deleted in cleanup(), so files from one test are not found by the
    // next.
    QTemporaryDir *m_tree = nullptr;
    QString m_local;
    QString m_roaming;
    FakeProcessLauncher m_launcher;

    // Follows from the SystemRoot value that init() sets; the two have to be changed together.
    QString powerShell() const
    {
        return QStringLiteral("C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe");
    }

private Q_SLOTS:
    void init()
    {
        m_tree = new QTemporaryDir;
        QVERIFY(m_tree->isValid());
        m_local = m_tree->path() + QStringLiteral("/Local");
        m_roaming = m_tree->path() + QStringLiteral("/Roaming");
        QDir().mkpath(m_local);
        QDir().mkpath(m_roaming);
        // Set again before each test, because one test removes these two variables and the tree
        // has a new path.
        qputenv("LOCALAPPDATA", m_local.toUtf8());
        qputenv("APPDATA", m_roaming.toUtf8());
        qputenv("SystemRoot", "C:\\Windows");
        // Clears the launches, failing programs and exit code left by the test before. The
        // instance is a plain pointer to this member, so it has to be taken back in cleanup().
        m_launcher = FakeProcessLauncher();
        ProcessLauncher::setInstance(&m_launcher);
    }
    void cleanup()
    {
        // Taken back first, so that nothing can reach the fake launcher after the test has ended.
        // Deleting the QTemporaryDir then removes the folder with its files.
        ProcessLauncher::setInstance(nullptr);
        delete m_tree;
        m_tree = nullptr;
    }

    void singleQuotedLiteral_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("literal");
        // Inside single quotes PowerShell expands nothing, so backslashes and spaces need no
        // change.
        QTest::newRow("plain") << "C:\\a b\\r.png" << "'C:\\a b\\r.png'";
        QTest::newRow("apostrophe") << "O'Neil" << "'O''Neil'";
        // PowerShell reads these four typographic marks as single quotes too, so they have to be
        // doubled like the plain apostrophe. Doubling the apostrophe alone would let one of them
        // end the literal.
        QTest::newRow("typographic single quotes")
            << QStringLiteral("\u2018a\u2019\u201Ab\u201B")
            << QStringLiteral("'\u2018\u2018a\u2019\u2019\u201A\u201Ab\u201B\u201B'");
        QTest::newRow("double quotes stay literal inside single quotes")
            << QStringLiteral("\"c\" \u201Cd\u201D $x") << QStringLiteral("'\"c\" \u201Cd\u201D $x'");
        QTest::newRow("empty") << "" << "''";
    }
    void singleQuotedLiteral()
    {
        QFETCH(QString, text);
        QTEST(windows_receipt_clipboard::powerShellSingleQuoted(text), "literal");
    }

    // WhatsApp as installed by its own installer: the fixed path is tried first.
    void whatsAppFixedExecutable()
    {
        touch(m_local + QStringLiteral("/Programs/WhatsApp/WhatsApp.exe"));
        // The name is given with spaces around it and still has to be recognised as WhatsApp.
        QVERIFY(await(openWindowsMessagingApp(QStringLiteral(" WhatsApp "),
                                              QStringLiteral("whatsapp://send"))));
        QCOMPARE(m_launcher.launches.size(), 1);
        QCOMPARE(m_launcher.launches[0].program,
                 win(m_local, QStringLiteral("Programs\\WhatsApp\\WhatsApp.exe")));
        QVERIFY(m_launcher.launches[0].arguments.isEmpty());
        // The app is started and left to run; waiting for it would hold the caller until the user
        // closes it.
        QVERIFY(!m_launcher.launches[0].awaited);
    }

    // A versioned install folder: the newest WhatsApp.exe below it is started.
    void whatsAppNewestInVersionedFolder()
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        touch(m_local + QStringLiteral("/WhatsApp/app-2.1/whatsapp.EXE"), now.addDays(-3));
        touch(m_local + QStringLiteral("/WhatsApp/app-2.2/WhatsApp.exe"), now.addDays(-1));
        // The newest file in the folder, but not under the name searched for, so it must not be
        // chosen over WhatsApp.exe, which is a day older.
        touch(m_local + QStringLiteral("/WhatsApp/app-2.2/Update.exe"), now);
        QVERIFY(await(openWindowsMessagingApp(QStringLiteral("WhatsApp"),
                                              QStringLiteral("whatsapp://send"))));
        QCOMPARE(m_launcher.launches.size(), 1);
        QCOMPARE(m_launcher.launches[0].program,
                 m_local + QStringLiteral("/WhatsApp/app-2.2/WhatsApp.exe"));
    }

    // A link inside an install folder leads nowhere: the search does not follow it.
    void linksOutOfTheInstallFolderAreNotStarted()
    {
        touch(m_tree->path() + QStringLiteral("/elsewhere/sub/imo.exe"));
        touch(m_tree->path() + QStringLiteral("/elsewhere/imo.exe"));
        QDir().mkpath(m_local + QStringLiteral("/imo"));
        // A linked folder and a linked file inside the install folder.
        QVERIFY(QFile::link(m_tree->path() + QStringLiteral("/elsewhere/sub"),
                            m_local + QStringLiteral("/imo/linked")));
        QVERIFY(QFile::link(m_tree->path() + QStringLiteral("/elsewhere/imo.exe"),
                            m_local + QStringLiteral("/imo/imo.exe")));
        // The search is called directly because openWindowsMessagingApp() would go on to the
        // script and hide what the search found. Both links carry or lead to a matching name, so
        // following either would give a result.
        QVERIFY(!windows_receipt_clipboard::findNewestExecutable(
            win(m_local, QStringLiteral("imo")), {QStringLiteral("imo.exe")}));
    }

    // imo's fixed paths in order, the roaming one last.
    void imoRoamingExecutable()
    {
        touch(m_roaming + QStringLiteral("/imo/imo.exe"));
        QVERIFY(await(openWindowsMessagingApp(QStringLiteral("imo"), QStringLiteral("imo://"))));
        QCOMPARE(m_launcher.launches.size(), 1);
        QCOMPARE(m_launcher.launches[0].program, win(m_roaming, QStringLiteral("imo\\imo.exe")));
    }

    void imoInstallFolderNames()
    {
        // Neither the folder bin nor this file name is among the fixed paths, so the file is found
        // by the search below the imo folder.
        touch(m_local + QStringLiteral("/imo/bin/ImoDesktopApp.exe"));
        QVERIFY(await(openWindowsMessagingApp(QStringLiteral("imo"), QStringLiteral("imo://"))));
        QCOMPARE(m_launcher.launches.size(), 1);
        QCOMPARE(m_launcher.launches[0].program,
                 m_local + QStringLiteral("/imo/bin/ImoDesktopApp.exe"));
    }

    // Nothing installed: no bare name is started through the search path; the Start-menu and
    // link-handler script decides, and its exit code is the answer.
    void notInstalledRunsTheScript_data()
    {
        QTest::addColumn<QString>("appName");
        QTest::addColumn<QString>("targetUri");
        // 0 means the script opened the app and 1 that it found none; an empty value stands for a
        // PowerShell that could not be run, which also counts as not opened.
        QTest::addColumn<std::optional<int>>("exitCode");
        QTest::addColumn<bool>("opened");
        QTest::newRow("WhatsApp found") << "WhatsApp" << "whatsapp://send" << std::optional<int>(0)
                                        << true;
        QTest::newRow("imo not found") << "imo" << "imo://" << std::optional<int>(1) << false;
        // The percent escapes of the link have to reach the script unchanged. Put through
        // QString::arg(), a part such as %3A could be taken for a place marker.
        QTest::newRow("Telegram, PowerShell missing")
            << "Telegram" << "tg://msg_url?url=https%3A%2F%2Fx&text=a%27b" << std::optional<int>()
            << false;
        QTest::newRow("a name with quotes of every kind") << kQuotes << "whatsapp://send"
                                                         << std::optional<int>(0) << true;
    }
    void notInstalledRunsTheScript()
    {
        QFETCH(QString, appName);
        QFETCH(QString, targetUri);
        QFETCH(std::optional<int>, exitCode);
        m_launcher.runExitCode = exitCode;
        QTEST(await(openWindowsMessagingApp(appName, targetUri)), "opened");

        QCOMPARE(m_launcher.launches.size(), 1);
        const RecordedLaunch &run = m_launcher.launches[0];
        QVERIFY(run.awaited);
        QCOMPARE(run.program, powerShell());
        // The whole script is one argument after the three switches, so the launcher has to pass
        // it on without splitting it at spaces or lines.
        QCOMPARE(run.arguments.size(), 4);
        QCOMPARE(run.arguments.mid(0, 3),
                 (QStringList{"-NoProfile", "-NonInteractive", "-Command"}));
        const QString script = run.arguments[3];
        // The two outside values enter the script as quoted literals at its head.
        QVERIFY(script.startsWith(
            QStringLiteral("$targetUri = ")
            + windows_receipt_clipboard::powerShellSingleQuoted(targetUri)
            + QStringLiteral("\n$appPattern = ")
            + windows_receipt_clipboard::powerShellSingleQuoted(appName) + QLatin1Char('\n')));
        // explorer.exe by absolute path, for the Start-menu id and for the link.
        QCOMPARE(script.count(QStringLiteral("Start-Process -FilePath 'C:\\Windows\\explorer.exe'")), 2);
        QVERIFY(script.contains(QStringLiteral("'shell:AppsFolder\\' + $app.AppID")));
        QVERIFY(script.contains(QStringLiteral("HKEY_CLASSES_ROOT\\")));
        QVERIFY(script.contains(QStringLiteral("HKEY_CURRENT_USER\\Software\\Classes\\")));
        QVERIFY(script.contains(QStringLiteral("Start-Sleep -Milliseconds 400")));
        // Reaching the end of the script means that neither way of opening the app worked, and 1
        // is what the caller reads as not opened.
        QVERIFY(script.endsWith(QStringLiteral("exit 1\n")));
        if (appName == kQuotes) {
            // No quote of the name is left single: each would end the literal early.
            QVERIFY(script.contains(
                QStringLiteral("'O''Neil \u2018\u2018a\u2019\u2019 \u201A\u201Ab\u201B\u201B \"c\" "
                               "\u201Cd\u201D `e`'")));
        }
    }

    void unsetVariablesSkipTheirCandidates()
    {
        qunsetenv("LOCALAPPDATA");
        qunsetenv("APPDATA");
        // With LOCALAPPDATA unset, a path built from an empty root could turn into a relative one
        // and hit this file in the current folder. The single awaited launch shows that the script
        // was run instead.
        touch(QDir::currentPath() + QStringLiteral("/WhatsApp/WhatsApp.exe"));
        QVERIFY(!await(openWindowsMessagingApp(QStringLiteral("WhatsApp"),
                                               QStringLiteral("whatsapp://send"))));
        QCOMPARE(m_launcher.launches.size(), 1);
        QVERIFY(m_launcher.launches[0].awaited);
        // This folder lies outside the temporary tree, so cleanup() does not remove it.
        QDir(QDir::currentPath() + QStringLiteral("/WhatsApp")).removeRecursively();
    }

    void emptyArgumentsStartNothing()
    {
        // A blank name or an empty link ends the call before the script as well, so the launcher
        // records nothing.
        QVERIFY(!await(openWindowsMessagingApp(QStringLiteral(" "), QStringLiteral("imo://"))));
        QVERIFY(!await(openWindowsMessagingApp(QStringLiteral("imo"), QStringLiteral(""))));
        QVERIFY(m_launcher.launches.isEmpty());
    }

    // A fixed executable that fails to start gives way to the next way of finding one.
    void failedStartMovesOn()
    {
        const QString fixed = win(m_local, QStringLiteral("WhatsApp\\WhatsApp.exe"));
        touch(m_local + QStringLiteral("/WhatsApp/WhatsApp.exe"));
        // The same file is listed in both forms, once for the fixed path and once for the search
        // that finds it again. The fake records failed starts too, which makes three launches:
        // fixed path, searched path, script.
        m_launcher.failingPrograms << fixed << m_local + QStringLiteral("/WhatsApp/WhatsApp.exe");
        m_launcher.runExitCode = 0;
        QVERIFY(await(openWindowsMessagingApp(QStringLiteral("WhatsApp"),
                                              QStringLiteral("whatsapp://send"))));
        QCOMPARE(m_launcher.launches.size(), 3);
        QCOMPARE(m_launcher.launches[0].program, fixed);
        QCOMPARE(m_launcher.launches[1].program, m_local + QStringLiteral("/WhatsApp/WhatsApp.exe"));
        QCOMPARE(m_launcher.launches[2].program, powerShell());
    }

    void telegramDesktopCandidates()
    {
        const QString image = m_tree->path() + QStringLiteral("/receipt_x.png");
        touch(image);
        // None installed: nothing is started, not even a bare "Telegram.exe".
        QVERIFY(!await(sendReceiptImageToTelegramDesktop(image)));
        QVERIFY(m_launcher.launches.isEmpty());

        touch(m_local + QStringLiteral("/Programs/Telegram Desktop/Telegram.exe"));
        touch(m_local + QStringLiteral("/Telegram Desktop/Telegram.exe"));
        // The first candidate exists but fails to start, so the one under Programs has to follow
        // with the image's path.
        m_launcher.failingPrograms << win(m_local, QStringLiteral("Telegram Desktop\\Telegram.exe"));
        QVERIFY(await(sendReceiptImageToTelegramDesktop(image)));
        QCOMPARE(m_launcher.launches.size(), 2);
        QCOMPARE(m_launcher.launches[1].program,
                 win(m_local, QStringLiteral("Programs\\Telegram Desktop\\Telegram.exe")));
        QCOMPARE(m_launcher.launches[1].arguments,
                 (QStringList{"-sendpath", QDir::toNativeSeparators(image)}));

        // A missing image is refused before an installed app is tried, so the count stays at 2.
        QVERIFY(!await(sendReceiptImageToTelegramDesktop(m_tree->path() + "/missing.png")));
        QCOMPARE(m_launcher.launches.size(), 2);
    }

    // The image's path, in a folder whose name holds quotes of every kind, reaches the
    // clipboard script as one literal.
    void clipboardScriptQuotesThePath()
    {
        const QString folder = m_tree->path() + QLatin1Char('/') + kQuotes;
        const QString image = folder + QStringLiteral("/receipt_Shop_1.png");
        touch(image);
        m_launcher.runExitCode = 0;
        QVERIFY(await(copyReceiptImageToWindowsClipboard(image)));
        QCOMPARE(m_launcher.launches.size(), 1);
        const RecordedLaunch &run = m_launcher.launches[0];
        QVERIFY(run.awaited);
        QCOMPARE(run.program, powerShell());
        // -STA gives the script a single-threaded apartment, which the Windows clipboard classes
        // require.
        QCOMPARE(run.arguments.mid(0, 4),
                 (QStringList{"-NoProfile", "-NonInteractive", "-STA", "-Command"}));
        const QString script = run.arguments[4];
        QVERIFY(script.startsWith(QStringLiteral("$receiptPath = ")
                                  + windows_receipt_clipboard::powerShellSingleQuoted(
                                      QDir::toNativeSeparators(image))
                                  + QLatin1Char('\n')));
        QVERIFY(script.contains(QStringLiteral("O''Neil \u2018\u2018a\u2019\u2019")));
        // These pieces put the image on the clipboard as a bitmap, as a PNG stream and as a file,
        // so programs that read different formats can paste it. The $true of SetDataObject keeps
        // the data there after the script's process has ended.
        for (const char *needle : {"PresentationCore", "PresentationFramework", "WindowsBase",
                                   "BitmapCacheOption]::OnLoad", "PreservePixelFormat", "Freeze()",
                                   "SetImage($bitmap)", "SetData('PNG', $pngStream, $false)",
                                   "SetFileDropList", "SetDataObject($data, $true)"})
            QVERIFY2(script.contains(QLatin1String(needle)), needle);

        // A non-zero exit code and a script that could not run both give false, and both are
        // recorded. The blank path and the missing file are refused earlier, so the count ends at
        // 3.
        m_launcher.runExitCode = 1;
        QVERIFY(!await(copyReceiptImageToWindowsClipboard(image)));
        m_launcher.runExitCode = std::nullopt;
        QVERIFY(!await(copyReceiptImageToWindowsClipboard(image)));
        QVERIFY(!await(copyReceiptImageToWindowsClipboard(QStringLiteral("  "))));
        QVERIFY(!await(copyReceiptImageToWindowsClipboard(folder + QStringLiteral("/none.png"))));
        QCOMPARE(m_launcher.launches.size(), 3);
    }

    void appChooser()
    {
        const QString image = m_tree->path() + QStringLiteral("/receipt_a.png");
        touch(image);
        QVERIFY(await(openWindowsReceiptAppChooser(image)));
        QCOMPARE(m_launcher.launches.size(), 1);
        // rundll32.exe is named by its full path below SystemRoot, so the search path plays no
        // part in which file is started.
        QCOMPARE(m_launcher.launches[0].program, QStringLiteral("C:\\Windows\\System32\\rundll32.exe"));
        QCOMPARE(m_launcher.launches[0].arguments,
                 (QStringList{"shell32.dll,OpenAs_RunDLL", QDir::toNativeSeparators(image)}));
        m_launcher.failingPrograms << QStringLiteral("C:\\Windows\\System32\\rundll32.exe");
        QVERIFY(!await(openWindowsReceiptAppChooser(image)));
        // The missing image adds no launch; the second one recorded is the failed start just
        // before.
        QVERIFY(!await(openWindowsReceiptAppChooser(m_tree->path() + QStringLiteral("/none.png"))));
        QCOMPARE(m_launcher.launches.size(), 2);
    }

    void onlyAbsoluteExistingExecutablesStart()
    {
        touch(m_local + QStringLiteral("/x/run.exe"));
        // A bare name is refused even though the system could find a program for it through its
        // search path.
        QVERIFY(!windows_receipt_clipboard::startDetachedExecutable(QStringLiteral("WhatsApp.exe")));
        QVERIFY(!windows_receipt_clipboard::startDetachedExecutable(win(m_local, "x\\none.exe")));
        QVERIFY(m_launcher.launches.isEmpty());
        QVERIFY(windows_receipt_clipboard::startDetachedExecutable(win(m_local, "x\\run.exe")));
        QCOMPARE(m_launcher.launches.size(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_WindowsReceiptClipboardIo)
#include "tst_windows_receipt_clipboard_io.moc"
