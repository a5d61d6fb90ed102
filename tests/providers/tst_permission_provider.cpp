/*
 * Checks which actions an accountant may take for a given status and access level, the restriction
 * text shown for each, and when the holder announces a change. Most cases build the holder from a
 * small profile map, or call the static rules directly, so they need no storage. The last case
 * wires the holder to an AuthProvider over a temporary preference store and a fake key store; both
 * are filled before the AuthProvider is built, because it restores the sign-in from them.
 */
#include "ledger/permission_service.h"
#include "net/api_service.h"
#include "platform/preference_store.h"
#include "providers/auth_provider.h"
#include "providers/permission_provider.h"
#include "security/secure_store.h"
#include "support/fake_secure_storage_backend.h"
#include "support/task_watch.h"
#include "utils/json_codec.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The rights of an accountant by status and access level, and the holder that follows the
// sign-in state.
class tst_PermissionProvider : public QObject
{
    Q_OBJECT

    static std::unique_ptr<PermissionProvider> withRights(const QVariant &status,
                                                          const QVariant &level)
    {
        auto p = std::make_unique<PermissionProvider>();
        // Keys go in for valid variants alone: QVariant() means a profile without the key, while
        // an empty QString is valid and is inserted as such.
        QVariantMap profile;
        if (status.isValid())
            profile.insert("status", status);
        if (level.isValid())
            profile.insert("access_level", level);
        p->updatePermissions(profile);
        return p;
    }

private Q_SLOTS:
    // Test mode moves the standard writable locations to test directories, so code asking for such
    // a path does not touch the user's real data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // status x access level x action: what the holder allows.
    void rights_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("allowed");

        const QStringList screens{"add_client_screen", "edit_client_screen",
                                  "add_transaction_screen", "edit_transaction_screen"};
        // The rights expected of one access level. The loops below combine 2 statuses, 6 levels
        // and 7 actions into 84 rows.
        struct Level
        {
            const char *name;
            QStringList screens;
            QStringList services;
            bool reports;
        };
        // "full" is the one level with the accountant export; the next three share the plain
        // export and the reports. "gold" and the empty level stand for unknown values, which must
        // grant nothing, not even reports.
        const QList<Level> levels{
            {"full", screens, {"accountant_pdf_export_service", "pdf_export_service"}, true},
            {"limited", {"add_transaction_screen"}, {"pdf_export_service"}, true},
            {"view_only", {}, {"pdf_export_service"}, true},
            {"restricted", {}, {"pdf_export_service"}, true},
            {"gold", {}, {}, false},
            {"", {}, {}, false},
        };
        const QStringList actions = screens + QStringList{"accountant_pdf_export_service",
                                                          "pdf_export_service", "reports"};
        for (const char *status : {" Active ", "pending"}) {
            // The expected side trims and lower-cases the status, so " Active " counts as active.
            // For "pending" this is false, and each of its rows expects a refusal whatever the
            // level grants.
            const bool active = QString(status).trimmed().toLower() == "active";
            for (const Level &level : levels) {
                for (const QString &action : actions) {
                    // The action's name picks the list to look in, and rights() picks the method
                    // to call by the same test. For "limited", "pdf_export_service" is found among
                    // the services and allowed, while "edit_client_screen" is not among its
                    // screens and is refused.
                    const bool byLevel = action == "reports" ? level.reports
                                         : action.endsWith("_service")
                                             ? level.services.contains(action)
                                             : level.screens.contains(action);
                    // The level is stored in upper case and rights() adds a trailing space, so
                    // "full" reaches the holder as "FULL ". The rows pass only if the holder trims
                    // and folds case itself.
                    QTest::addRow("%s/%s/%s", status, level.name, qPrintable(action))
                        << status << QString(level.name).toUpper() << action
                        << (active && byLevel);
                }
            }
        }
    }

    void rights()
    {
        QFETCH(QString, status);
        QFETCH(QString, level);
        QFETCH(QString, action);
        QFETCH(bool, allowed);
        const auto p = withRights(status, level + " ");
        const bool answer = action == "reports"           ? p->canViewReports()
                            : action.endsWith("_service") ? p->canUseService(action)
                                                          : p->canUseScreen(action);
        QCOMPARE(answer, allowed);
    }

    // These rules are called directly with a level, without a profile or status. The "FULL" row
    // expects three refusals: the rules match the exact lower-case name, so a caller has to
    // normalise the level first.
    void levelRules_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<bool>("create");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<bool>("reports");
        QTest::newRow("full") << "full" << true << true << true;
        QTest::newRow("limited") << "limited" << true << false << true;
        QTest::newRow("view_only") << "view_only" << false << false << true;
        QTest::newRow("restricted") << "restricted" << false << false << true;
        QTest::newRow("other") << "FULL" << false << false << false;
    }

    void levelRules()
    {
        QFETCH(QString, level);
        QFETCH(bool, create);
        QFETCH(bool, remove);
        QFETCH(bool, reports);
        QCOMPARE(PermissionService::canCreateTransaction(level), create);
        QCOMPARE(PermissionService::canDeleteTransaction(level), remove);
        QCOMPARE(PermissionService::canViewReports(level), reports);
    }

    void restriction_data()
    {
        // The inputs are QVariant rather than QString so that a row can leave a value out
        // altogether.
        QTest::addColumn<QVariant>("status");
        QTest::addColumn<QVariant>("level");
        QTest::addColumn<bool>("restricted");
        QTest::addColumn<QString>("message");

        // With an active status the level decides. "view_only" and "restricted" count as
        // restricted; "limited" and an unknown level get a text, yet isRestricted() stays false;
        // "full" has no text.
        QTest::newRow("active full") << QVariant("Active") << QVariant("FULL ") << false << "";
        QTest::newRow("active view_only")
            << QVariant("active") << QVariant("view_only") << true
            << QString::fromUtf8("سطح دسترسی شما: فقط مشاهده - شما فقط می\u200Cتوانید اطلاعات را "
                                 "مشاهده کنید.");
        QTest::newRow("active limited")
            << QVariant("active") << QVariant("limited") << false
            << QString::fromUtf8("سطح دسترسی شما: محدود - برخی امکانات در دسترس نیستند.");
        QTest::newRow("active restricted")
            << QVariant("active") << QVariant("restricted") << true
            << QString::fromUtf8("سطح دسترسی شما: محدود شده - دسترسی شما محدود شده است.");
        // An unknown level is echoed in the text in its normalised form: "Gold" appears as "gold".
        QTest::newRow("active other level")
            << QVariant("active") << QVariant("Gold") << false
            << QString::fromUtf8("سطح دسترسی شما: gold - برخی امکانات محدود شده\u200Cاند.");
        // From here on the level is "full" in each row, so both the restriction and its text come
        // from the status, which takes precedence over the level.
        QTest::newRow("pending")
            << QVariant("pending") << QVariant("full") << true
            << QString::fromUtf8("حساب شما در انتظار تأیید است. پشتیبانی طی ۲۴ ساعت با شما تماس "
                                 "خواهد گرفت.");
        QTest::newRow("suspended")
            << QVariant("suspended") << QVariant("full") << true
            << QString::fromUtf8("حساب شما تعلیق شده است. لطفاً با پشتیبانی تماس بگیرید.");
        QTest::newRow("inactive")
            << QVariant("inactive") << QVariant("full") << true
            << QString::fromUtf8("حساب شما غیرفعال است. لطفاً با پشتیبانی تماس بگیرید.");
        QTest::newRow("restricted status")
            << QVariant("restricted") << QVariant("full") << true
            << QString::fromUtf8("حساب شما محدود شده است. لطفاً با پشتیبانی تماس بگیرید.");
        QTest::newRow("other status")
            << QVariant("banned") << QVariant("full") << true
            << QString::fromUtf8("حساب شما قابل دسترسی نیست. لطفاً با پشتیبانی تماس بگیرید.");
        // Absent values are held as empty texts: an unknown status, not missing data.
        QTest::newRow("absent status")
            << QVariant() << QVariant("full") << true
            << QString::fromUtf8("حساب شما قابل دسترسی نیست. لطفاً با پشتیبانی تماس بگیرید.");
    }

    void restriction()
    {
        QFETCH(QVariant, status);
        QFETCH(QVariant, level);
        QFETCH(bool, restricted);
        QFETCH(QString, message);
        const auto p = withRights(status, level);
        QCOMPARE(p->isRestricted(), restricted);
        QCOMPARE(p->restrictionMessage(), message);
    }

    void notifiesOnlyOnChange()
    {
        PermissionProvider p;
        QSignalSpy changed(&p, &PermissionProvider::changed);
        // Clearing a holder that is already empty changes nothing and must stay silent.
        p.clearPermissions();
        QCOMPARE(changed.count(), 0);
        const QVariantMap profile{{"status", "active"}, {"access_level", "full"}};
        p.updatePermissions(profile);
        // The same rights in another spelling. The count stays at 1, so the comparison has to be
        // made on normalised values, not on the raw profile.
        p.updatePermissions({{"status", " ACTIVE"}, {"access_level", "Full"}});
        QCOMPARE(changed.count(), 1);
        p.updatePermissions({{"status", "active"}, {"access_level", "limited"}});
        QCOMPARE(changed.count(), 2);
        p.clearPermissions();
        QCOMPARE(changed.count(), 3);
        // A cleared holder has no status at all and is not restricted, but still has a text about
        // incomplete data. This differs from a profile with an absent status, which restriction()
        // expects to be restricted.
        QVERIFY(!p.accessLevel() && !p.status() && !p.isRestricted());
        QCOMPARE(p.restrictionMessage(), QString::fromUtf8("اطلاعات حساب ناقص است."));
    }

    // Follows the sign-in state: a restored accountant fills it, signing out empties it.
    void followsTheSignInState()
    {
        QTemporaryDir dir;
        PreferenceStore prefs(dir.filePath("prefs.ini"));
        PreferenceStore::setInstance(&prefs);
        auto keys = FakeSecureStorageBackend::install();
        ApiService::resetForTesting();
        // The token in the key store, with the user type and encoded profile in the preferences,
        // forms the stored sign-in to be restored.
        keys->entries.insert("auth_token_v1", "tok");
        prefs.setValue("userType", "accountant");
        prefs.setValue("accountant",
                       QString::fromUtf8(JsonCodec::encode(QVariantMap{
                           {"id", "7"}, {"status", "Pending"}, {"access_level", "full"}})));

        {
            // The inner block destroys the holder first and then the AuthProvider, before the
            // shared services are reset below.
            AuthProvider auth;
            PermissionProvider permissions;
            // Following starts before the restore has finished, so the holder must pick up the
            // profile later by itself; the test does not hand it over.
            permissions.follow(&auth);
            QVERIFY(!permissions.status()); // still restoring
            awaitTask(auth.whenInitialized());
            QCOMPARE(permissions.status(), QString("pending"));
            // The level is "full", but the pending status still refuses the reports.
            QVERIFY(!permissions.canViewReports());

            awaitTask(auth.localLogout());
            QVERIFY(!permissions.status());
            QVERIFY(!permissions.accessLevel());
        }
        ApiService::resetForTesting();
        SecureStore::resetForTesting();
        // The instance is the address of a local object, so it is cleared before that object goes
        // out of scope.
        PreferenceStore::setInstance(nullptr);
    }
};

QTEST_MAIN(tst_PermissionProvider)
#include "tst_permission_provider.moc"
