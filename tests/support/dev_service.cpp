#include "support/dev_service.h"

#include "utils/json_codec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

DevService::DevService(QString stateFile, QObject *parent)
    : QObject(parent), m_stateFile(std::move(stateFile))
{
    // After the request has been answered, so the saved state includes its effect.
    connect(&m_service, &FakeService::requestReceived, this, [this] {
        if (m_savePending)
            return;
        m_savePending = true;
        QTimer::singleShot(0, this, [this] {
            m_savePending = false;
            QString error;
            if (!save(&error))
                qWarning("dev service: %s", qPrintable(error));
        });
    });
}

QString DevService::defaultStateFile()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(base).filePath(QStringLiteral("VandriMel/dev-service/state.json"));
}

bool DevService::load(QString *error)
{
    QFile file(m_stateFile);
    if (!file.exists()) {
        seedDemoAccounts();
        return save(error);
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(m_stateFile, file.errorString());
        return false;
    }
    bool ok = false;
    const QVariant state = JsonCodec::tryDecode(file.readAll(), &ok);
    if (!ok || state.typeId() != QMetaType::QVariantMap) {
        *error = QStringLiteral("%1 is not a saved state; move it away to start afresh")
                     .arg(m_stateFile);
        return false;
    }
    m_service.restoreState(state.toMap());
    // A state saved before notifications were kept gets the demo ones.
    if (m_service.notificationCount() == 0)
        seedDemoNotifications(QString());
    return true;
}

bool DevService::save(QString *error) const
{
    QDir().mkpath(QFileInfo(m_stateFile).absolutePath());
    QSaveFile file(m_stateFile);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write %1: %2").arg(m_stateFile, file.errorString());
        return false;
    }
    // It holds the demo passwords and live session tokens: the owner's alone.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(JsonCodec::encode(m_service.saveState(), true));
    if (!file.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(m_stateFile, file.errorString());
        return false;
    }
    return true;
}

void DevService::seedDemoAccounts()
{
    const QString accountant = m_service.addAccountant(
        kAccountantPhone, kAccountantPassword,
        {{QStringLiteral("full_name"), QStringLiteral("Demo Accountant")},
         {QStringLiteral("shop_name"), QStringLiteral("Demo Exchange")}});
    const QString client =
        m_service.addClient(kClientUserName, kClientPassword, accountant,
                            {{QStringLiteral("full_name"), QStringLiteral("Demo Client")}});
    seedDemoNotifications(client);
    // A few movements, so the client home shows cards, counts and a pending row.
    const auto movement = [&client](const QString &id, const QString &type, double amount,
                                    const QString &currency, const QString &status,
                                    const QString &date) {
        return QVariantMap{{QStringLiteral("id"), id},
                           {QStringLiteral("type"), type},
                           {QStringLiteral("status"), status},
                           {QStringLiteral("sender_id"), client},
                           {QStringLiteral("sender_name"), QStringLiteral("Demo Client")},
                           {QStringLiteral("sender_amount"), amount},
                           {QStringLiteral("sender_currency"), currency},
                           {QStringLiteral("date_time"), date}};
    };
    m_service.setClientTransactions(
        client, {movement(QStringLiteral("demo-1"), QStringLiteral("Deposit"), 25000,
                          QStringLiteral("Afghani"), QStringLiteral("Confirmed"),
                          QStringLiteral("2024-03-20T06:30:00Z")),
                 movement(QStringLiteral("demo-2"), QStringLiteral("Withdrawal"), 300,
                          QStringLiteral("Dollar"), QStringLiteral("Confirmed"),
                          QStringLiteral("2024-03-22T09:00:00Z")),
                 movement(QStringLiteral("demo-3"), QStringLiteral("Deposit"), 5000,
                          QStringLiteral("Afghani"), QStringLiteral("Pending"),
                          QStringLiteral("2024-03-25T11:15:00Z"))});
    // Something to see on the device and activity screens.
    m_service.addDevice(accountant, QStringLiteral("demo-office-pc"), QStringLiteral("Office PC"),
                        true);
    m_service.addDevice(accountant, QStringLiteral("demo-laptop"), QStringLiteral("Laptop"), false);
    m_service.addAuditEntry(accountant,
                            {{QStringLiteral("event_type"), QStringLiteral("login")},
                             {QStringLiteral("event_description"), QStringLiteral("Signed in")},
                             {QStringLiteral("ip_address"), QStringLiteral("127.0.0.1")},
                             {QStringLiteral("user_agent"), QStringLiteral("VandriMel desktop")}});
    m_service.addAuditEntry(
        accountant,
        {{QStringLiteral("event_type"), QStringLiteral("profile_update")},
         {QStringLiteral("event_description"), QStringLiteral("Profile updated")},
         {QStringLiteral("ip_address"), QStringLiteral("127.0.0.1")},
         {QStringLiteral("old_values"), QVariantMap{{QStringLiteral("shop_name"), QStringLiteral("Demo")}}},
         {QStringLiteral("new_values"),
          QVariantMap{{QStringLiteral("shop_name"), QStringLiteral("Demo Exchange")}}}});
    const QString twoStep = m_service.addAccountant(
        kTwoStepPhone, kTwoStepPassword,
        {{QStringLiteral("full_name"), QStringLiteral("Demo Two-Step Accountant")},
         {QStringLiteral("shop_name"), QStringLiteral("Demo Two-Step Exchange")}});
    m_service.enableTwoFactor(twoStep, kTwoStepSecret, kTwoStepBackupCodes);
    m_service.addAdmin(kAdminUserName, kAdminPassword, QStringLiteral("Demo Administrator"),
                       QStringLiteral("admin@example.com"));
    const QString twoStepAdmin =
        m_service.addAdmin(kTwoStepAdminUserName, kTwoStepAdminPassword,
                           QStringLiteral("Demo Two-Step Administrator"));
    m_service.enableTwoFactor(twoStepAdmin, kTwoStepSecret, kTwoStepBackupCodes);
}

void DevService::seedDemoNotifications(const QString &clientId)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto hoursAgo = [&](int h) { return now.addSecs(-3600 * h); };
    m_service.addNotification(QStringLiteral("accountant"), QStringLiteral("Service window"),
                              QStringLiteral("The service will be down for maintenance on Friday "
                                             "from 02:00 to 03:00 (Kabul time)."),
                              QStringLiteral("system"), true, hoursAgo(30));
    m_service.addNotification(QStringLiteral("accountant"), QStringLiteral("New report layout"),
                              QStringLiteral("The period report now shows each currency on its "
                                             "own page."),
                              QStringLiteral("announcement"), false, hoursAgo(5));
    m_service.addNotification(QStringLiteral("accountant"), QStringLiteral("Half-price SMS"),
                              QStringLiteral("Text-message receipts cost half this month."),
                              QStringLiteral("promotional"), false, hoursAgo(50));
    m_service.addNotification(QStringLiteral("client"), QStringLiteral("Holiday hours"),
                              QStringLiteral("Offices close early on Thursday."),
                              QStringLiteral("announcement"), true, hoursAgo(20));
    m_service.addNotification(QStringLiteral("client"), QStringLiteral("Welcome"),
                              QStringLiteral("You can follow your balances here."),
                              QStringLiteral("system"), false, hoursAgo(72));
    if (clientId.isEmpty())
        return;
    m_service.addTransactionNotification(
        clientId, {{QStringLiteral("title"), QStringLiteral("Deposit received")},
                   {QStringLiteral("message"),
                    QStringLiteral("Amount: 500 USD\nDate: 2026/03/20 - 10:15\n\nBalance:")},
                   {QStringLiteral("notification_type"), QStringLiteral("deposit")},
                   {QStringLiteral("accountant_name"), QStringLiteral("Demo Accountant")},
                   {QStringLiteral("shop_name"), QStringLiteral("Demo Exchange")},
                   {QStringLiteral("transaction_type"), QStringLiteral("deposit")},
                   {QStringLiteral("created_at"), hoursAgo(2).toString(Qt::ISODateWithMs)}});
}
