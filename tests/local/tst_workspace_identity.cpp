/*
 * Stores one value under the "accountant" key and checks what
 * WorkspaceIdentity::readFromPreferences() makes of it. That call takes no arguments, so init()
 * installs an emptied PreferenceStore as the shared instance before each data row and cleanup()
 * takes it away again. One table covers which key wins and how texts are trimmed, the other the
 * exact message for each kind of refusal.
 */
#include "local/workspace_identity.h"
#include "platform/preference_store.h"

#include <QTemporaryDir>
#include <QTest>

class tst_WorkspaceIdentity : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Declared after m_dir so that it is destroyed first, while the directory holding its file
    // still exists.
    std::unique_ptr<PreferenceStore> m_prefs;

private Q_SLOTS:
    void init()
    {
        m_prefs = std::make_unique<PreferenceStore>(m_dir.filePath("prefs.ini"));
        // The path is the same for each row, so values saved by an earlier row could otherwise be
        // read again.
        for (const QString &k : m_prefs->keys())
            m_prefs->remove(k);
        PreferenceStore::setInstance(m_prefs.get());
    }
    // Must run before the next init() replaces m_prefs, which destroys the store the shared
    // pointer refers to.
    void cleanup() { PreferenceStore::setInstance(nullptr); }

    void resolvesTheWorkspace_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("wsId");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QString>("phone"); // "<none>" for nothing
        // An id of spaces counts as absent, and the number 42 comes back as the text "42".
        QTest::newRow("blank id falls back to numeric accountant_id")
            << R"({"id":"  ","accountant_id":42})" << "42" << "" << "<none>";
        QTest::newRow("ws_id last, names and phone trimmed")
            << R"({"ws_id":" w1 ","full_name":" Ali ","phone_number":" 0700 "})" << "w1" << "Ali"
            << "0700";
        QTest::newRow("display_name and phone fallbacks")
            << R"({"id":"a","display_name":"Dost","phone":"0799"})" << "a" << "Dost" << "0799";
        // Here presence decides, not content: the blank phone_number hides 0799 and is then itself
        // read as no phone.
        QTest::newRow("blank phone_number does not fall back")
            << R"({"id":"a","phone_number":" ","phone":"0799"})" << "a" << "" << "<none>";
        // A JSON null counts as a missing key, unlike the blank text in the row above.
        QTest::newRow("null full_name falls back")
            << R"({"id":"a","full_name":null,"display_name":"D"})" << "a" << "D" << "<none>";
    }
    void resolvesTheWorkspace()
    {
        QFETCH(QString, stored);
        QFETCH(QString, wsId);
        QFETCH(QString, displayName);
        QFETCH(QString, phone);
        m_prefs->setValue("accountant", stored);
        const WorkspaceIdentity identity = WorkspaceIdentity::readFromPreferences();
        QCOMPARE(identity.wsId(), wsId);
        QCOMPARE(identity.displayName(), displayName);
        QCOMPARE(identity.phone().value_or("<none>"), phone);
    }

    void refusesWhatItCannotTell_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("message");
        // An invalid QVariant tells the test to leave the key unset.
        QTest::newRow("missing") << QVariant()
            << "The authenticated accountant workspace is not available on this device.";
        QTest::newRow("blank") << QVariant("  ")
            << "The authenticated accountant workspace is not available on this device.";
        QTest::newRow("not JSON") << QVariant("{oops")
            << "The saved accountant workspace is malformed.";
        // A damaged profile nested without end is refused, not a crash at every start.
        QTest::newRow("nested 30000 levels")
            << QVariant(QString("[").repeated(30000) + QString("]").repeated(30000))
            << "The saved accountant workspace is malformed.";
        // This parses as JSON but is not an object, hence a message other than the one for
        // malformed text.
        QTest::newRow("array") << QVariant("[1,2]")
            << "The saved accountant workspace has an invalid shape.";
        // The text "NULL" is not accepted as an id, although it is neither blank nor a JSON null.
        QTest::newRow("id NULL and nothing else") << QVariant(R"({"id":"NULL"})")
            << "The saved accountant does not contain a workspace identifier.";
    }
    void refusesWhatItCannotTell()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, message);
        if (stored.isValid())
            m_prefs->setValue("accountant", stored);
        try {
            WorkspaceIdentity::readFromPreferences();
            QFAIL("expected WorkspaceIdentityException");
        } catch (const WorkspaceIdentityException &e) {
            QCOMPARE(e.message(), message);
            QCOMPARE(e.toString(), "WorkspaceIdentityException: " + message);
        }
    }
};

QTEST_GUILESS_MAIN(tst_WorkspaceIdentity)
#include "tst_workspace_identity.moc"
