// The freedesktop notifier against a stand-in notification service on a private session bus
// (the test runs under dbus-run-session): Notify carries the application name, title, body and
// payload; a service that never answers or is missing makes initialize and show throw in time.
#include "platform/desktop_notifier.h"
#include "support/task_watch.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QTest>

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
}

// Inheriting QDBusContext lets the slots call setDelayedReply on the message being handled. The
// class info sets the interface name of the exported slots; without it QtDBus would derive one
// from the class name, and calls addressed to the freedesktop interface would not match.
class StandInNotifications : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call
    {
        QString appName;
        QString summary;
        QString body;
        QVariantMap hints;
    };
    // Grows for the life of the object and is never cleared, so a size check also counts what
    // earlier tests recorded. Stalled calls return before being added.
    QList<Call> calls;
    bool stall = false;

public Q_SLOTS:
    // QtDBus matches a call to a slot by its parameter types, so the unnamed parameters must stay
    // although their values are ignored. The call is appended before the size is read, so the
    // first returned id is 1, not 0.
    uint Notify(const QString &appName, uint, const QString &, const QString &summary,
                const QString &body, const QStringList &, const QVariantMap &hints, int)
    {
        if (stall) {
            // Suppresses the automatic reply, so the 0 below never reaches the caller, which is
            // left waiting until its own time limit.
            setDelayedReply(true); // never answered
            return 0;
        }
        calls << Call{appName, summary, body, hints};
        return uint(calls.size());
    }
    // The non-const references are output parameters: QtDBus sends them after the return value,
    // giving a reply of four strings.
    QString GetServerInformation(QString &vendor, QString &version, QString &spec)
    {
        if (stall) {
            setDelayedReply(true);
            return {};
        }
        vendor = QStringLiteral("test");
        version = QStringLiteral("1");
        spec = QStringLiteral("1.2");
        return QStringLiteral("stand-in");
    }
};

class TestDbusDesktopNotifier : public QObject
{
    Q_OBJECT

    // The stand-in lives on a connection of its own, as a real service would.
    QDBusConnection m_serviceBus{QStringLiteral("uninitialised")};
    StandInNotifications m_standIn;

private Q_SLOTS:
    void initTestCase()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus (run under dbus-run-session)");
        m_serviceBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                     QStringLiteral("stand-in"));
        QVERIFY(m_serviceBus.isConnected());
        // The object is exported before the name is claimed, so whoever finds the name also finds
        // the object behind it.
        QVERIFY(m_serviceBus.registerObject(kPath, &m_standIn, QDBusConnection::ExportAllSlots));
        QVERIFY(m_serviceBus.registerService(kService));
    }

    void notifyCarriesWhatWasShown()
    {
        DbusDesktopNotifier notifier(QStringLiteral("VandriMel"));
        awaitTask(notifier.initialize());
        awaitTask(notifier.show(7, QStringLiteral("Deposit received"), QStringLiteral("500 USD"),
                                QStringLiteral("{\"id\":\"n7\"}")));
        QCOMPARE(m_standIn.calls.size(), 1);
        QCOMPARE(m_standIn.calls.first().appName, QStringLiteral("VandriMel"));
        QCOMPARE(m_standIn.calls.first().summary, QStringLiteral("Deposit received"));
        QCOMPARE(m_standIn.calls.first().body, QStringLiteral("500 USD"));
        QCOMPARE(m_standIn.calls.first().hints.value("x-vandrimel-payload").toString(),
                 QStringLiteral("{\"id\":\"n7\"}"));
    }

    void silentServiceTimesOut()
    {
        // The name stays registered, so the failure has to come from the absent reply, not from an
        // absent service.
        m_standIn.stall = true;
        DbusDesktopNotifier notifier(QStringLiteral("VandriMel"), 300);
        QElapsedTimer timer;
        timer.start();
        QVERIFY_THROWS_EXCEPTION(DesktopNotifierError, awaitTask(notifier.show(1, "t", "b", "")));
        QVERIFY(timer.elapsed() < 3000);
        m_standIn.stall = false;
    }

    void missingServiceThrows()
    {
        // The name is not claimed again, and Qt Test runs slots in declaration order, so a test
        // that needs the service must stand above this one.
        QVERIFY(m_serviceBus.unregisterService(kService));
        DbusDesktopNotifier notifier(QStringLiteral("VandriMel"), 300);
        QElapsedTimer timer;
        timer.start();
        QVERIFY_THROWS_EXCEPTION(DesktopNotifierError, awaitTask(notifier.initialize()));
        QVERIFY_THROWS_EXCEPTION(DesktopNotifierError, awaitTask(notifier.show(1, "t", "b", "")));
        // One timer spans both attempts, so together they must stay under 3000 ms.
        QVERIFY(timer.elapsed() < 3000);
    }
};

QTEST_GUILESS_MAIN(TestDbusDesktopNotifier)
#include "tst_dbus_desktop_notifier.moc"
