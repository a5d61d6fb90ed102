// The service as the tests see it: an HTTPS server on 127.0.0.1 with a random port and a
// certificate made when it starts, that records every request and answers either from
// routes a test scripts or from a small in-memory service (accounts, sign-in, sessions,
// tokens), so that sign-in runs end to end.
//
// Typical use:
//   FakeService service;                       // listens at once
//   service.useAsApiHost();                    // AppConfig + trusted CA of the client
//   service.on("GET", "/api/accountant/profile", FakeReply::json(map));
//   ... run the client ...
//   service.lastRequest().header("authorization")
//
// Routes: a pattern is a path whose segments are literals or "{name}" captures (one
// percent-decoded segment each). Scripted routes win over the built-in ones; scripting the
// same method and pattern again replaces the earlier route. More endpoints (the sync's
// "/api/sync/..." family) slot in through on() and the account/token helpers below.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

#include "support/test_certificates.h"

struct RecordedRequest
{
    QByteArray method; // "GET", "POST", ...
    QString path;      // as sent, percent-encoded ("/api/clients/a%2Fb/reset-password")
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // A header by name, case-insensitive; empty when absent (see hasHeader).
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    // The body decoded with the system's JSON codec; invalid when empty or not JSON.
    QVariant json() const;
    QVariantMap jsonObject() const { return json().toMap(); }
    // The bearer token of the Authorization header, or empty.
    QString bearerToken() const;
};

struct FakeReply
{
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    bool stall = false; // never answer (the connection stays open)
    // A body made as the line takes it, in place of body (an answer of hundreds of megabytes
    // would otherwise be built, copied and encrypted whole before its first byte leaves): its
    // length, declared in the head, then each call answers the next piece, an empty one at the
    // end. On the wire it is the same answer as body would be. A body that comes out longer or
    // shorter than declared cuts the connection.
    qint64 pieceLength = -1;
    std::function<QByteArray()> nextPiece;

    static FakeReply json(const QVariant &value, int status = 200);
    static FakeReply raw(const QByteArray &body, int status = 200,
                         const QByteArray &contentType = "text/html");
    static FakeReply inPieces(qint64 length, std::function<QByteArray()> nextPiece,
                              int status = 200, const QByteArray &contentType = "application/json");
    static FakeReply stalled();
};

struct FakeAccount
{
    QString id;
    QString kind;  // "accountant" or "client"
    QString login; // phone number (accountant) or user name (client)
    QString password;
    QVariantMap record;    // answered as data.accountant / data.client
    QString accountantId;  // a client's accountant
    QString twoFactorCode; // non-empty: sign-in asks for this code first
    // Two-step sign-in by authenticator: the enabled key (Base32), the key a set-up issued
    // and its verification has not confirmed yet, and the unused single-use backup codes.
    QString twoFactorSecret;
    QString pendingTwoFactorSecret;
    QStringList backupCodes;
    // A client's own transactions as the client portal serves them.
    QVariantList portalTransactions;
};

// One installation on an accountant's device list (device-restricted sign-in).
struct FakeDevice
{
    QString id;
    QString accountId;
    QString deviceId;
    QString deviceName;
    bool approved = false;
    QDateTime createdAt;
    QDateTime approvedAt;
    QDateTime lastSeenAt;
};

struct FakeSession
{
    QString id;
    QString token;
    QString accountId;
    QString deviceId;
    QString deviceName;
    QString device = QStringLiteral("Desktop");
    QString browser = QStringLiteral("VandriMel");
    QString os = QStringLiteral("Windows");
    QString country = QStringLiteral("Afghanistan");
    QString city = QStringLiteral("Kabul");
    QDateTime createdAt;
    QDateTime lastActivity;
    QDateTime expiresAt;
    bool active = true;
};

class FakeService : public QObject
{
    Q_OBJECT
public:
    using Handler =
        std::function<FakeReply(const RecordedRequest &request, const QStringList &captures)>;

    // The largest request body read, the size the application itself reads of an answer; a
    // longer one is refused (413) from its head. JSON bodies are also held to the codec's
    // nesting depth (400).
    static constexpr qint64 kMaxBodyBytes = 32LL * 1024 * 1024;

    explicit FakeService(QObject *parent = nullptr);
    ~FakeService() override;

    bool isListening() const { return m_port != 0; }
    quint16 port() const { return m_port; }
    // "https://127.0.0.1:<port>", the value for AppConfig::setApiHostForTesting.
    QString baseUrl() const;
    const TestCertificates &certificates() const { return m_certs; }
    // The throw-away CA as a PEM file inside a temporary folder of this service.
    QString caCertificatePath() const { return m_caPath; }
    // Points AppConfig at this service and makes the client trust its CA. The destructor
    // undoes both.
    void useAsApiHost();

    // Scripting.
    void on(const QByteArray &method, const QString &pattern, Handler handler);
    void on(const QByteArray &method, const QString &pattern, const FakeReply &reply);
    void clearRoutes();

    // Recording.
    QList<RecordedRequest> requests() const { return m_requests; }
    QList<RecordedRequest> requestsTo(const QString &path) const;
    RecordedRequest lastRequest() const;
    void clearRequests() { m_requests.clear(); }
    // Requests held open by stalled replies (they are answered never).
    int stalledCount() const;

    // In-memory service state.
    QString addAccountant(const QString &phone, const QString &password,
                          const QVariantMap &record = {});
    QString addClient(const QString &userName, const QString &password, const QString &accountantId,
                      const QVariantMap &record = {});
    // A client's sign-in password as a reset sets it: the client account with this id gets it,
    // made (kind "client", under accountantId, signing in as login) when there is none.
    void setClientPassword(const QString &clientId, const QString &accountantId,
                           const QString &login, const QString &password);
    // The transactions the client portal answers for this client (dashboard, own list).
    void setClientTransactions(const QString &clientId, const QVariantList &transactions);
    void setTwoFactorCode(const QString &accountId, const QString &code);
    // Turns two-step sign-in on with this key (Base32) and these backup codes, as a finished
    // set-up would.
    void enableTwoFactor(const QString &accountId, const QString &secret,
                         const QStringList &backupCodes);
    std::optional<FakeAccount> account(const QString &accountId) const;
    // Opens a session for an account as a sign-in would, and answers its token.
    QString issueToken(const QString &accountId, const QString &deviceId = {});
    // The account of an active session token, if any.
    std::optional<FakeAccount> accountForToken(const QString &token) const;
    // The account behind a request's bearer token, if it is active.
    std::optional<FakeAccount> authenticate(const RecordedRequest &request) const;
    // The same, only for an account of this kind ("accountant" or "client").
    std::optional<FakeAccount> authenticate(const RecordedRequest &request,
                                            const QString &kind) const;
    QList<FakeSession> sessions(const QString &accountId) const;
    bool isTokenActive(const QString &token) const;

    // Account status and access level, as the service's staff set them. A registration
    // leaves the new accountant "pending" until approveAccountant.
    void setAccountStatus(const QString &accountId, const QString &status,
                          const QString &accessLevel = {});
    void approveAccountant(const QString &accountId);
    std::optional<FakeAccount> accountantByPhone(const QString &phone) const;
    // Device binding: an accountant's sign-in binds its device identifier to that
    // accountant; a sign-in of another accountant with a bound identifier is refused with
    // 409 "DEVICE_BOUND_TO_ANOTHER_WORKSPACE".
    void bindDevice(const QString &deviceId, const QString &accountId);
    QString deviceBinding(const QString &deviceId) const { return m_deviceBindings.value(deviceId); }

    // Notifications, kept per audience ("accountant" or "client"): every account of that
    // kind sees them, with its own read and delivered marks. Lists come newest first (then
    // by id), 20 a page unless "limit" says otherwise, pinned ones included.
    QString addNotification(const QString &audience, const QString &title,
                            const QString &message, const QString &type = QStringLiteral("announcement"),
                            bool pinned = false, const QDateTime &createdAt = {});
    // Read marks of these ids are refused (403, "success" false) and change nothing.
    void refuseReadMarks(const QStringList &ids) { m_refusedReadMarks = ids; }
    bool isNotificationRead(const QString &notificationId, const QString &accountId) const;
    int notificationCount() const { return int(m_notifications.size()); }
    // A client's transaction notification (the client portal's list); fields as the
    // service sends them ("title", "message", "notification_type", "created_at", ...).
    QString addTransactionNotification(const QString &clientId, const QVariantMap &fields);

    // The clients of the accountants' synced ledgers (FakeSyncLog): a client that an
    // accountant's device created signs in with its user name and the password whose verifier
    // the device sent, and the portal lists that client's transactions from the ledger. Either
    // function answers nothing for a client the ledger does not know; accounts added here
    // (addClient) keep their own password and transactions then.
    struct ClientLedger
    {
        // The client (kind "client", id = its client id, accountantId = its workspace) whose
        // user name is this and whose verifier accepts the password.
        std::function<std::optional<FakeAccount>(const QString &userName, const QString &password)>
            signIn;
        std::function<std::optional<QVariantList>(const FakeAccount &client)> transactions;
        // Every live client of every ledger, with the figures the console lists
        // ("transaction_count", "total_sent", "total_received") counted from its movements.
        std::function<QList<FakeAccount>()> clients;
    };
    // The clients the admin console sees: the accounts added here and the ledgers' clients, once
    // each (an account that is also a ledger client takes the ledger's figures).
    QList<FakeAccount> consoleClients() const;
    void setClientLedger(ClientLedger ledger) { m_clientLedger = std::move(ledger); }

    // The standard answers of the built-in service.
    // Administrators of the admin console (tests/support/fake_service_admin.cpp): signed in
    // by user name and password (and two-step codes once enabled) with tokens of over 50
    // characters holding a "."; the admin endpoints act on the accountants above.
    QString addAdmin(const QString &userName, const QString &password, const QString &fullName,
                     const QString &email = {});
    QString issueAdminToken(const QString &adminId);
    // A security event as the service's monitoring raises it (fields as the service sends
    // them; "id", "created_at" and "resolved" are filled in when missing).
    void addSecurityEvent(const QVariantMap &event);
    // Restriction notices the console sent, as received.
    QVariantList restrictionNotices() const { return m_restrictionNotices; }

    static FakeReply unauthorized();
    static FakeReply notFound();

    // A local port nothing listens on: a request to it is refused.
    static quint16 closedPort();

    // Keeping the service's state across runs (the development service): accounts, sessions
    // and the id counter, plus every part added with addStatePart, as JSON-ready maps.
    // Two-factor challenges in flight are not kept.
    QVariantMap saveState() const;
    void restoreState(const QVariantMap &state);
    // State of a further endpoint family (its name must be unique) joins the saved state.
    void addStatePart(const QString &name, std::function<QVariant()> save,
                      std::function<void(const QVariant &)> restore);

    // The accountant's activity log, newest first as the service lists it. An entry without
    // "id" or "created_at" gets them here.
    void addAuditEntry(const QString &accountId, QVariantMap entry);
    QVariantList auditEntries(const QString &accountId) const;
    // The accountant's device list: rows added approved or pending, and the allowance
    // (3 unless set).
    QString addDevice(const QString &accountId, const QString &deviceId, const QString &name,
                      bool approved);
    QList<FakeDevice> devices(const QString &accountId) const;
    // An accountant signing in from a device the list does not hold adds it as pending, as
    // the real service does; off unless switched on, so scripted lists stay as scripted.
    void recordSignInDevices(bool on) { m_recordSignInDevices = on; }
    void setMaxDevices(const QString &accountId, int maxDevices);

Q_SIGNALS:
    void requestReceived(const RecordedRequest &request);

private:
    class Server;
    friend class Server;
    struct Route
    {
        QByteArray method;
        QStringList segments;
        Handler handler;
    };

    // Answers a request; nullopt when the reply stalls.
    FakeReply dispatch(const RecordedRequest &request);
    std::optional<FakeReply> dispatchScripted(const RecordedRequest &request);
    std::optional<FakeReply> dispatchBuiltIn(const RecordedRequest &request);
    void installBuiltInRoutes();
    FakeSession &openSession(const FakeAccount &account, const QString &deviceId,
                             const QString &deviceName);
    QVariantMap sessionJson(const FakeSession &session, const QString &currentToken) const;

    FakeAccount *accountRef(const QString &accountId);
    void installTwoFactorRoutes();
    void installAccountActivityRoutes();
    void installAdminRoutes();
    void installNotificationRoutes();
    // The admin console's security endpoints (tests/support/fake_service_security.cpp).
    void installSecurityRoutes();
    QVariantMap notificationJson(const QVariantMap &stored, const QString &accountId) const;
    // What an account of that role ("accountant" or "client") can be shown: the stored
    // notifications of its audience and the console's announcements delivered to it.
    QList<QVariantMap> userNotificationsOf(const QString &role) const;

    static bool matches(const Route &route, const QByteArray &method, const QString &path,
                        QStringList *captures);

    TestCertificates m_certs;
    std::unique_ptr<Server> m_server;
    QTemporaryDir m_dir;
    QString m_caPath;
    quint16 m_port = 0;
    bool m_usedAsApiHost = false;
    QList<Route> m_routes;
    QList<Route> m_builtIn;
    QList<RecordedRequest> m_requests;
    QList<FakeAccount> m_accounts;
    QList<FakeSession> m_sessions;
    QHash<QString, QString> m_pendingTwoFactor; // challenge token -> account id
    QHash<QString, QString> m_deviceBindings;   // device id -> accountant id
    int m_nextId = 1;
    struct StatePart
    {
        QString name;
        std::function<QVariant()> save;
        std::function<void(const QVariant &)> restore;
    };
    QList<StatePart> m_stateParts;
    QHash<QString, QVariantList> m_auditLogs; // account id -> entries, newest first
    QList<FakeDevice> m_devices;
    QHash<QString, int> m_maxDevices;
    bool m_recordSignInDevices = false;
    QVariantList m_restrictionNotices;
    QList<QVariantMap> m_notifications;            // stored notifications (with "audience")
    QHash<QString, QVariantMap> m_notificationMarks; // "<id>|<account>" -> read_at, delivered_at
    QList<QVariantMap> m_transactionNotifications; // with "client_id"
    QStringList m_refusedReadMarks;
    // The console's announcements delivered to a role, in the stored notifications' form: the
    // console's endpoints keep them, the accountants' and clients' lists read them from there.
    std::function<QList<QVariantMap>(const QString &role)> m_announcementsFor;
    // Set by the security endpoints: a refused administrator sign-in (the user name given),
    // and a change an administrator made (id, action, table, record id, old and new values).
    ClientLedger m_clientLedger;
    // The portal's transactions of a client: from the ledger when it knows the client.
    QVariantList portalTransactionsOf(const FakeAccount &client) const;
    std::function<void(const QString &userName)> m_adminLoginFailed;
    std::function<void(const QVariantMap &event)> m_securityEventSink;
    std::function<void(const QString &adminId, const QString &action, const QString &table,
                       const QString &recordId, const QVariantMap &oldValues,
                       const QVariantMap &newValues)>
        m_adminAudit;
};
