// The accountant's client list apart from its widgets: the active clients of the local ledger,
// the search over them, the ids of offline registrations the server
// refused for a taken phone number, and the acts on a client (discarding such a registration,
// archiving its period or closing its account after the service's preflight, a new sign-in
// password). A screen owns one and redraws on changed(); it dies with the screen, so an answer
// that arrives later is dropped. Only the newest load changes the list.
#pragma once

#include "models/client.h"
#include "models/reply.h"
#include "providers/page_outcome.h"
#include "sync/client_archive_service.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

// A lifecycle step's outcome: the failure as thrown (the screen words it), and after a
// preflight its answer.
struct ClientLifecycleOutcome : PageOutcome
{
    std::exception_ptr failure;
    ArchivePreflight preflight;
};

// A password reset's outcome: the password to hand over once, nothing kept.
struct PasswordResetOutcome : PageOutcome
{
    QString password;
};

class ClientListState : public QObject
{
    Q_OBJECT
public:
    // Answers the password the service chose (empty when it sent none).
    using PasswordReset = std::function<QCoro::Task<Reply<QString>>(
        QString clientId, std::optional<QString> newPassword, bool useRandomPassword)>;

    // The service's answer to a password reset, read where it arrives; a refusal whose message
    // is no text throws (a malformed answer, not a refusal to show).
    static Reply<QString> readPasswordReset(const QVariantMap &answer);

    // Where the list and the acts go: the local ledger, the client lifecycle service and the
    // REST client, or a test's script.
    struct Sources
    {
        std::function<QCoro::Task<QSet<QString>>()> phoneCollisionIds;
        std::function<QCoro::Task<Reply<QList<Client>>>()> clients;
        std::function<QCoro::Task<void>(QString clientId)> discardPhoneCollision;
        ClientArchiveService lifecycle;
        PasswordReset passwordReset;

        static Sources standard();
    };

    explicit ClientListState(Sources sources, QObject *parent = nullptr);

    const QList<Client> &clients() const { return m_clients; }
    QList<Client> filteredClients() const;
    int displayedClientCount() const;
    const QString &searchQuery() const { return m_searchQuery; }
    void setSearchQuery(const QString &query);
    const QSet<QString> &phoneCollisionClientIds() const { return m_collisions; }
    // Until the first load ends, and while a password reset runs.
    bool isLoading() const { return m_loading; }
    // Why the list could not be read, shown only while it never held a client (else an
    // unreadable ledger would look like an empty one); empty otherwise.
    const QString &failure() const { return m_failure; }
    // The ledger file fault behind that failure (LedgerFault's codes), empty for any other.
    const QString &failureFault() const { return m_failureFault; }
    bool failureIsDamage() const { return m_failureFault == QLatin1String("DATABASE_DAMAGED"); }
    int generation() const { return m_generation; }

    // Tests replace the lifecycle service and the password reset one by one.
    void setLifecycleService(ClientArchiveService service) { m_sources.lifecycle = std::move(service); }
    void setPasswordReset(PasswordReset reset) { m_sources.passwordReset = std::move(reset); }

    // The collision ids, then the clients; ends when done and never fails.
    QCoro::Task<void> load();
    // Discards a refused offline registration, then reloads; a refusal of the store carries
    // its own text as the message.
    QCoro::Task<PageOutcome> discardPhoneCollision(Client client);
    QCoro::Task<ClientLifecycleOutcome> preflight(Client client);
    // Archives the client's current period, or closes the account, at the revision the
    // preflight gave (the client's own without one); tells the outcome, then reloads after a
    // success.
    QCoro::Task<ClientLifecycleOutcome> changeLifecycle(Client client, bool closing,
                                                        ArchivePreflight preflight, QString reason,
                                                        PageTell tell);
    // A password of the service's choice, or the typed one; ok only with a password to hand
    // over; the message only when the service gave a text.
    QCoro::Task<PasswordResetOutcome> resetPassword(QString clientId,
                                                    std::optional<QString> customPassword);

Q_SIGNALS:
    void changed();

private:
    Sources m_sources;
    QList<Client> m_clients;
    QString m_searchQuery;
    QSet<QString> m_collisions;
    bool m_everHeldClients = false;
    bool m_loading = true;
    QString m_failure;
    QString m_failureFault;
    int m_generation = 0;
};
