// The development service that `make run` starts (tools/dev_service): the test service with
// two demo accountants (one with two-step sign-in) and one demo client, a ledger on the
// service for each accountant (the sync, the client lifecycle and the client portal answer
// from it), whose state is kept in a file so that a second run continues where the first
// stopped. Every endpoint of the test service answers here too.
//
//   DevService dev(DevService::defaultStateFile());
//   dev.load(&error);               // the saved state, or the demo accounts on a first run
//   dev.service().baseUrl();        // https://127.0.0.1:<port>, CA in caCertificatePath()
#pragma once

#include <QFutureWatcher>

#include "support/fake_service.h"
#include "support/fake_sync_log.h"

#include <QObject>
#include <QString>
#include <QStringList>

class DevService : public QObject
{
    Q_OBJECT
public:
    // The demo accounts of a first run (the README names them). The client's user name is
    // of the form the sign-in takes ("VM00" and ten digits), demoUserName of its accountant's
    // phone and its own (0790000001).
    static inline const QString kAccountantPhone = QStringLiteral("0700000001");
    static inline const QString kAccountantPassword = QStringLiteral("demo-accountant");
    static inline const QString kClientUserName = QStringLiteral("VM000101011030");
    static inline const QString kClientPassword = QStringLiteral("demo-client");
    // An accountant with two-step sign-in on: the key to add to an authenticator application
    // (or the backup codes, each good once).
    static inline const QString kTwoStepPhone = QStringLiteral("0700000002");
    static inline const QString kTwoStepPassword = QStringLiteral("demo-two-step");
    static inline const QString kTwoStepSecret = QStringLiteral("JBSWY3DPEHPK3PXP");
    static inline const QStringList kTwoStepBackupCodes = {
        QStringLiteral("11112222"), QStringLiteral("33334444"), QStringLiteral("55556666")};

    // Administrators of the admin console (the hidden entry of the sign-in screen): one with
    // password only, one that also asks for a code of kTwoStepSecret (or a backup code).
    static inline const QString kAdminUserName = QStringLiteral("demo.admin");
    static inline const QString kAdminPassword = QStringLiteral("demo-admin");
    static inline const QString kTwoStepAdminUserName = QStringLiteral("demo.admin2");
    static inline const QString kTwoStepAdminPassword = QStringLiteral("demo-admin-two-step");

    // The ledger each demo accountant's first sync brings to the device (seedDemoLedger), as a
    // user should find it: the client with an open balance, one with an archived period (still
    // active) and one whose account is closed.
    struct DemoLedger
    {
        static inline const QString kDemoClientName = QStringLiteral("Demo Client");
        static inline const QString kOwingClientName = QStringLiteral("Nadia Sultani");
        static inline const QString kOwingCurrency = QStringLiteral("Dollar");
        static inline const double kOwingAmount = 1200;
        static inline const QString kArchivedPeriodClientName = QStringLiteral("Karim Rahimi");
        static inline const QString kClosedClientName = QStringLiteral("Farid Noori");
        // Active clients: every one but the closed account.
        static QStringList activeClientNames()
        {
            return {kDemoClientName, kOwingClientName, kArchivedPeriodClientName};
        }
        // The two demo movements of the demo client (a deposit and its withdrawal).
        static constexpr int kDemoClientMovements = 2;
    };

    explicit DevService(QString stateFile, QObject *parent = nullptr);
    // Waits for a save in the background, and writes what it has not.
    ~DevService() override;

    FakeService &service() { return m_service; }
    FakeSyncLog &syncLog() { return m_syncLog; }
    QString stateFile() const { return m_stateFile; }

    // Reads the state file, or seeds the demo accounts when there is none. False, with the
    // reason, when the file exists but cannot be read: it is left untouched then.
    bool load(QString *error);
    // Writes the state now (owner-only file, replaced whole). Also done after every request,
    // then on a worker thread so that the answers go on meanwhile.
    bool save(QString *error);

    // "<user data folder>/VandriMel/dev-service/state.json".
    static QString defaultStateFile();

    // The user name of a demo client in the ledger of the accountant with that phone.
    static QString demoUserName(const QString &accountantPhone, const QString &clientPhone);

private:
    void seedDemoAccounts();
    // A few notifications for accountants and clients, and one transaction notice.
    void seedDemoNotifications(const QString &clientId);
    // The accountant's ledger on the service, which the first sync brings to the device:
    // clients that can be archived or closed, one that cannot (a balance), an archived period
    // and a closed account, so the archive, restore and permanent deletion can be tried.
    void seedDemoLedger(const QString &accountantId, const QString &demoClientId = {});

    QString m_stateFile;
    FakeService m_service;
    FakeSyncLog m_syncLog{m_service};
    void saveInBackground();
    static bool writeState(const QString &path, const QVariant &state, QString *error);

    bool m_savePending = false;
    bool m_saveAgain = false;
    QFutureWatcher<QString> m_saving;
};
