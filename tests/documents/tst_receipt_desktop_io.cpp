/*
 * Runs LinuxReceiptDesktopIo against a temporary data folder with three desktop entries and a fake
 * process launcher, so that starting an application is only recorded. The XDG variables and the
 * entries have to be in place before the first lookup, which initTestCase sees to, while init
 * gives each test an empty launcher. The cases cover finding an entry by application name,
 * starting it through gio and copying an image to the clipboard.
 */
#include "documents/receipt_desktop_io.h"

#include "support/fake_process_launcher.h"
#include "support/fake_receipt_desktop_io.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <qcoro/qcorotask.h>

// The Linux side: messaging applications through their installed desktop entries.
class tst_ReceiptDesktopIo : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_data;
    FakeProcessLauncher m_launcher;

    // Writes a minimal entry below applications, the subfolder of a data folder where desktop
    // entries live. The file is closed, and so flushed, when it goes out of scope.
    void install(const QString &fileName)
    {
        const QString dir = m_data.path() + QStringLiteral("/applications");
        QDir().mkpath(dir);
        QFile file(dir + QLatin1Char('/') + fileName);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nName=x\nExec=x\n");
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_data.isValid());
        qputenv("XDG_DATA_HOME", m_data.path().toUtf8());
        // Names a folder that is not created, which keeps applications installed on the machine
        // out of the results.
        qputenv("XDG_DATA_DIRS", m_data.path().toUtf8() + "/none");
        install(QStringLiteral("org.telegram.desktop.desktop"));
        // Contains "imo" inside a word: the decoy for the row that expects no entry for imo.
        install(QStringLiteral("kimono-editor.desktop"));
        install(QStringLiteral("com.github.eneshecan.WhatsAppForLinux.desktop"));
    }
    void init()
    {
        // Assigning to the member clears the launches of the test before and keeps the address
        // handed to setInstance the same.
        m_launcher = FakeProcessLauncher();
        ProcessLauncher::setInstance(&m_launcher);
    }
    void cleanup() { ProcessLauncher::setInstance(nullptr); }

    void desktopEntries_data()
    {
        QTest::addColumn<QString>("appName");
        QTest::addColumn<QString>("entry"); // "" for none
        QTest::newRow("Telegram") << "Telegram" << "org.telegram.desktop.desktop";
        // Blanks around the name and letter case do not matter, and the entry is found though its
        // part reads WhatsAppForLinux.
        QTest::newRow("WhatsApp") << " whatsapp " << "com.github.eneshecan.WhatsAppForLinux.desktop";
        QTest::newRow("imo is a whole part only") << "imo" << "";
        QTest::newRow("empty") << "" << "";
    }
    void desktopEntries()
    {
        QFETCH(QString, appName);
        QFETCH(QString, entry);
        const auto found = LinuxReceiptDesktopIo::desktopEntryFor(appName);
        // A null QString equals an empty one, so "" in the table stands for no entry found.
        QCOMPARE(found ? QFileInfo(*found).fileName() : QString(), entry);
    }

    void opensThroughTheDesktopEntry()
    {
        LinuxReceiptDesktopIo io;
        const auto gio = LinuxReceiptDesktopIo::gioExecutable();
        if (!gio)
            QSKIP("no gio program on this machine");
        QVERIFY(QCoro::waitFor(io.openMessagingApp(QStringLiteral("Telegram"), QStringLiteral("tg://x"))));
        QCOMPARE(m_launcher.launches.size(), 1);
        QCOMPARE(m_launcher.launches[0].program, *gio);
        QCOMPARE(m_launcher.launches[0].arguments,
                 (QStringList{"launch", m_data.path() + "/applications/org.telegram.desktop.desktop"}));
        // Not installed: nothing started, the caller says it was not found.
        QVERIFY(!QCoro::waitFor(io.openMessagingApp(QStringLiteral("imo"), QStringLiteral("imo://"))));
        // Still the one launch from Telegram.
        QCOMPARE(m_launcher.launches.size(), 1);
    }

    void imageGoesToTheClipboard()
    {
        FakeClipboard clipboard;
        Clipboard::setInstance(&clipboard);
        LinuxReceiptDesktopIo io;
        const QString image = m_data.path() + QStringLiteral("/r.png");
        // A real picture is needed, since copying a path without a file has to return false
        // further down.
        QImage(4, 4, QImage::Format_ARGB32).save(image);
        QVERIFY(QCoro::waitFor(io.copyReceiptImage(image)));
        QCOMPARE(clipboard.imagePath, image);
        QVERIFY(!QCoro::waitFor(io.copyReceiptImage(m_data.path() + QStringLiteral("/none.png"))));
        Clipboard::setInstance(nullptr);
    }
};

QTEST_GUILESS_MAIN(tst_ReceiptDesktopIo)
#include "tst_receipt_desktop_io.moc"
