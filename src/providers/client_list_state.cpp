/*
 * Holds the client list with its search, and runs the acts on a client as coroutines over
 * m_sources. load() reads the collision ids, then the clients, and publishes both together with
 * changed(); discarding a registration and a successful lifecycle change end with a new load(). A
 * generation number lets a newer load overrule an older one still waiting. Since the object can be
 * deleted during an await, the coroutines test a QPointer before they touch members again.
 */
#include "providers/client_list_state.h"

#include "ledger/ledger_fault.h"
#include "ledger/local_ledger.h"
#include "ledger/offline_store.h"
#include "ledger/offline_write_exception.h"
#include "models/service_answer.h"
#include "net/api_service.h"
#include "providers/client_form_rules.h"
#include "utils/service_reply.h"
#include "utils/value_readers.h"

#include <QPointer>

#include <algorithm>
#include <stdexcept>

ClientListState::Sources ClientListState::Sources::standard()
{
    Sources s;
    s.phoneCollisionIds = [] { return OfflineStore::clientPhoneCollisionCreateIds(); };
    s.clients = [] { return LocalLedger::getClients(); };
    s.discardPhoneCollision = [](QString id) {
        return OfflineStore::discardClientPhoneCollision(id);
    };
    // A coroutine without captures: its parameters are taken by value and live in its frame, so
    // they stay valid across the await.
    s.passwordReset = [](QString id, std::optional<QString> password,
                         bool useRandom) -> QCoro::Task<Reply<QString>> {
        QCoro::Task<QVariantMap> resetting =
            ApiService::resetClientPassword(id, password, useRandom);
        const QVariantMap answer = co_await std::move(resetting);
        co_return readPasswordReset(answer);
    };
    return s;
}

Reply<QString> ClientListState::readPasswordReset(const QVariantMap &answer)
{
    // A missing "data" or "new_password" gives an empty text, not an error; resetPassword()
    // decides what an empty one means.
    const auto password = [](const QVariantMap &agreed) {
        return agreed.value(QStringLiteral("data"))
            .toMap()
            .value(QStringLiteral("new_password"))
            .toString();
    };
    return ServiceAnswer::readOrThrow<QString>(answer, password, [](const QVariantMap &refused) {
        const QVariant message = refused.value(QStringLiteral("message"));
        // A missing or null message still counts as a refusal. A number there throws, which
        // resetPassword() reports as "failed".
        if (!ValueReaders::isNull(message) && message.typeId() != QMetaType::QString)
            throw std::invalid_argument("password reset: the refusal's message is not text");
        return ServiceAnswer::refusal<QString>(refused);
    });
}

ClientListState::ClientListState(Sources sources, QObject *parent)
    : QObject(parent), m_sources(std::move(sources))
{
}

QList<Client> ClientListState::filteredClients() const
{
    // Filtered anew on each call, so the result follows both a new search text and a new list
    // without a cache to refresh.
    return ClientSearch::filter(m_clients, m_searchQuery);
}

int ClientListState::displayedClientCount() const
{
    // The ledger lists every client it counts.
    const int loaded = int(m_clients.size());
    return ClientSearch::displayedCount(m_searchQuery, loaded, loaded, int(filteredClients().size()));
}

void ClientListState::setSearchQuery(const QString &query)
{
    m_searchQuery = query;
    Q_EMIT changed();
}

QCoro::Task<void> ClientListState::load()
{
    QPointer<ClientListState> self(this);
    // Taken before the first await. If load 1 is still waiting when load 2 starts, the member
    // becomes 2, and load 1 later finds its own 1 outdated and leaves without publishing, even if
    // it finishes last.
    const int generation = ++m_generation;

    QSet<QString> collisions;
    try {
        collisions = co_await m_sources.phoneCollisionIds();
    } catch (...) {
        // Failing to read the collision ids costs only the marks; the clients are still loaded.
        collisions.clear();
    }
    if (!self)
        co_return;

    QList<Client> clients;
    bool succeeded = false;
    QString failure;
    QString fault;
    try {
        QCoro::Task<Reply<QList<Client>>> reading = m_sources.clients();
        const Reply<QList<Client>> result = co_await std::move(reading);
        if (result.value) {
            succeeded = true;
            clients = *result.value;
        } else {
            failure = result.message.value_or(ServiceReply::connectionErrorMessage());
            // Only these two codes are passed on as a ledger fault; another refusal keeps just its
            // message.
            const QString code = result.code.value_or(QString());
            if (code == LedgerFault::kDatabaseDamaged || code == LedgerFault::kOtherAccount)
                fault = code;
        }
    } catch (...) {
        succeeded = false;
        failure = ServiceReply::connectionErrorMessage();
        // Must be read inside the handler, since std::current_exception() is null once it has
        // ended.
        fault = LedgerFault::faultCode(std::current_exception());
    }
    // An outdated load also leaves m_loading alone, so the newest one ends the loading state.
    if (!self || generation != m_generation)
        co_return;
    if (succeeded) {
        m_clients = clients;
        // Stays true once a load has brought a client, even if a later list is empty.
        m_everHeldClients = m_everHeldClients || !clients.isEmpty();
        m_failure.clear();
        m_failureFault.clear();
    } else if (!m_everHeldClients) {
        m_failure = failure;
        m_failureFault = fault;
    }
    m_collisions = collisions;
    m_loading = false;
    Q_EMIT changed();
}

QCoro::Task<PageOutcome> ClientListState::discardPhoneCollision(Client client)
{
    QPointer<ClientListState> self(this);
    PageOutcome outcome;
    try {
        // Tasks are named before they are awaited (GCC 12 and capturing temporaries).
        QCoro::Task<void> discarding = m_sources.discardPhoneCollision(client.id);
        co_await std::move(discarding);
        if (!self)
            co_return PageOutcome::closed();
        // Awaited before the outcome is returned, so the caller continues after the list has been
        // read again.
        co_await load();
        outcome.ok = true;
    } catch (const OfflineWriteException &e) {
        // The store's own text for a coded refusal.
        outcome.code = e.code();
        outcome.message = e.message();
    } catch (...) {
        outcome.code = QStringLiteral("failed");
    }
    if (!self)
        co_return PageOutcome::closed();
    co_return outcome;
}

QCoro::Task<ClientLifecycleOutcome> ClientListState::preflight(Client client)
{
    QPointer<ClientListState> self(this);
    ClientLifecycleOutcome outcome;
    try {
        QCoro::Task<ArchivePreflight> checking = m_sources.lifecycle.preflight(client.id);
        outcome.preflight = co_await std::move(checking);
        outcome.ok = true;
    } catch (...) {
        // Kept as an exception pointer so that the caller can rethrow it and tell the types apart.
        outcome.failure = std::current_exception();
    }
    if (!self) {
        outcome.ok = false;
        outcome.code = PageOutcome::closed().code;
    }
    co_return outcome;
}

QCoro::Task<ClientLifecycleOutcome> ClientListState::changeLifecycle(Client client, bool closing,
                                                                     ArchivePreflight preflight,
                                                                     QString reason, PageTell tell)
{
    QPointer<ClientListState> self(this);
    // The preflight's revision is preferred to that of the listed client: with 7 from the
    // preflight and 5 in the list, 7 is sent; without one, 5.
    const qlonglong revision = preflight.lifecycleRevision.value_or(client.lifecycleRev);
    ClientLifecycleOutcome outcome;
    try {
        QCoro::Task<QVariantMap> changing =
            closing ? m_sources.lifecycle.closeAccount(client.id, revision, reason)
                    : m_sources.lifecycle.archiveCurrentPeriod(client.id, revision, reason);
        // The returned map is not used; finishing without a throw is what counts as success.
        co_await std::move(changing);
        outcome.ok = true;
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    // Once the state is gone, tell is not called and a thrown failure is not passed on.
    if (!self) {
        ClientLifecycleOutcome gone;
        gone.code = PageOutcome::closed().code;
        co_return gone;
    }
    // Told before the reload, so the message does not wait for the list to be read. A failure is
    // told too, but brings no reload.
    tell(outcome);
    if (outcome.ok)
        co_await load();
    co_return outcome;
}

QCoro::Task<PasswordResetOutcome> ClientListState::resetPassword(QString clientId,
                                                                 std::optional<QString> customPassword)
{
    QPointer<ClientListState> self(this);
    m_loading = true;
    Q_EMIT changed();
    Reply<QString> answer;
    bool failed = false;
    try {
        // The last argument asks for a random password exactly when none was typed.
        QCoro::Task<Reply<QString>> resetting =
            m_sources.passwordReset(clientId, customPassword, !customPassword);
        answer = co_await std::move(resetting);
    } catch (...) {
        failed = true;
    }
    PasswordResetOutcome outcome;
    if (!self) {
        outcome.code = PageOutcome::closed().code;
        co_return outcome;
    }
    // Lowered before the results are told apart, so failure, refusal and success all end the
    // loading state.
    m_loading = false;
    Q_EMIT changed();
    if (failed) {
        outcome.code = QStringLiteral("failed");
        co_return outcome;
    }
    if (!answer.value) {
        outcome.code = QStringLiteral("refused");
        // An empty text leaves the message unset, so the caller can tell that the service gave no
        // wording.
        if (!answer.message.value_or(QString()).isEmpty())
            outcome.message = answer.message;
        co_return outcome;
    }
    outcome.password = *answer.value;
    // A typed password needs no echo from the service: typed "abc" with an empty answer hands over
    // "abc". A random one with an empty answer stays empty and ends as "no_password".
    if (outcome.password.isEmpty() && customPassword)
        outcome.password = *customPassword;
    // An answer without a password is no reset the accountant can hand over.
    outcome.ok = !outcome.password.isEmpty();
    if (!outcome.ok)
        outcome.code = QStringLiteral("no_password");
    co_return outcome;
}
