/*
 * Runs a client form's save as a coroutine: create() and update() raise the submitting flag, await
 * the write in m_sources, then mark the balance cache stale and return an outcome holding a code
 * or the stored data. Both share m_submitting, so a running create also blocks an update. The
 * object can be deleted during an await, so a QPointer taken before the first one is tested before
 * members are touched again.
 */
#include "providers/client_form_state.h"

#include "ledger/balance_cache_service.h"
#include "ledger/local_ledger.h"

#include <QPointer>

ClientFormState::Sources ClientFormState::Sources::standard()
{
    // passwordVerifier stays empty here, so create() skips that step and passes the store no
    // verifier.
    Sources s;
    s.create = [](NewClient client, std::optional<QString> verifier) {
        return LocalLedger::createClient(client, verifier);
    };
    s.update = [](QString clientId, ClientCorrection correction) {
        return LocalLedger::updateClient(clientId, correction);
    };
    s.markBalancesDirty = [] { return BalanceCacheService::markDirty(); };
    return s;
}

ClientFormState::ClientFormState(Sources sources, QObject *parent)
    : QObject(parent), m_sources(std::move(sources))
{
}

void ClientFormState::setSubmitting(bool submitting)
{
    // Set before the signal, so a slot that reads isSubmitting() gets the new state.
    m_submitting = submitting;
    Q_EMIT changed();
}

QCoro::Task<ClientSaveOutcome> ClientFormState::create(NewClient client)
{
    ClientSaveOutcome outcome;
    // No await lies between this test and setSubmitting(true), so a second call on the same thread
    // cannot slip in between.
    if (m_submitting) {
        outcome.code = QStringLiteral("busy");
        co_return outcome;
    }
    QPointer<ClientFormState> self(this);
    setSubmitting(true);
    try {
        std::optional<QString> verifier;
        if (m_sources.passwordVerifier) {
            // Tasks are named before they are awaited (GCC 12 and capturing temporaries).
            QCoro::Task<std::optional<QString>> take = m_sources.passwordVerifier(client.password);
            verifier = co_await std::move(take);
            if (!self) {
                outcome.code = PageOutcome::closed().code;
                co_return outcome;
            }
        }
        QCoro::Task<Reply<CreatedClient>> creating = m_sources.create(client, verifier);
        const Reply<CreatedClient> answer = co_await std::move(creating);
        if (!self) {
            outcome = ClientSaveOutcome();
            outcome.code = PageOutcome::closed().code;
            co_return outcome;
        }
        // The store has answered, so the form is released here; a refusal returns just below and
        // leaves the balances unmarked.
        setSubmitting(false);
        if (!answer.value) {
            outcome.code = QStringLiteral("refused");
            outcome.refusal = {answer.code, answer.message};
            co_return outcome;
        }
        QCoro::Task<void> dirty = m_sources.markBalancesDirty();
        co_await std::move(dirty);
        const CreatedClient &created = *answer.value;
        outcome.client = created.client;
        outcome.name = created.client ? created.client->fullName : client.fullName;
        outcome.phone =
            created.client ? created.client->phoneNumber.value_or(QString()) : client.phoneNumber;
        outcome.username =
            created.client ? created.client->username.value_or(QString()) : QString();
        outcome.openings = created.openings;
        // A password in the store's answer wins over the typed one: typed "abc" with "x9" answered
        // gives "x9", with none answered "abc".
        outcome.password = created.password.value_or(client.password);
        outcome.ok = true;
    } catch (...) {
        // Drops fields that may have been filled before the throw, so a failed outcome carries no
        // client data.
        outcome = ClientSaveOutcome();
        outcome.code = QStringLiteral("failed");
        if (self)
            setSubmitting(false);
    }
    // Covers a deletion while the balances were being marked: the caller gets the closed code
    // although the client is already stored.
    if (!self) {
        outcome = ClientSaveOutcome();
        outcome.code = PageOutcome::closed().code;
    }
    co_return outcome;
}

QCoro::Task<ClientSaveOutcome> ClientFormState::update(QString clientId, ClientCorrection correction)
{
    ClientSaveOutcome outcome;
    if (m_submitting) {
        outcome.code = QStringLiteral("busy");
        co_return outcome;
    }
    QPointer<ClientFormState> self(this);
    setSubmitting(true);
    try {
        QCoro::Task<Reply<Client>> updating = m_sources.update(clientId, correction);
        const Reply<Client> answer = co_await std::move(updating);
        if (!self) {
            outcome = ClientSaveOutcome();
            outcome.code = PageOutcome::closed().code;
            co_return outcome;
        }
        // Lowered before the value is tested, so a refused correction also leaves the form ready
        // for another try.
        setSubmitting(false);
        if (!answer.value) {
            outcome.code = QStringLiteral("refused");
            outcome.refusal = {answer.code, answer.message};
            co_return outcome;
        }
        QCoro::Task<void> dirty = m_sources.markBalancesDirty();
        co_await std::move(dirty);
        outcome.client = *answer.value;
        outcome.ok = true;
    } catch (...) {
        outcome = ClientSaveOutcome();
        outcome.code = QStringLiteral("failed");
        if (self)
            setSubmitting(false);
    }
    if (!self) {
        outcome = ClientSaveOutcome();
        outcome.code = PageOutcome::closed().code;
    }
    co_return outcome;
}
