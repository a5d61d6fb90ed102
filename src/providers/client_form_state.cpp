#include "providers/client_form_state.h"

#include "ledger/balance_cache_service.h"
#include "ledger/local_ledger.h"

#include <QPointer>

ClientFormState::Sources ClientFormState::Sources::standard()
{
    Sources s;
    s.create = [](QVariantMap form, std::optional<QString> verifier) {
        return LocalLedger::createClient(form, verifier);
    };
    s.update = [](QString clientId, ClientCorrection correction) -> QCoro::Task<Reply<Client>> {
        QCoro::Task<Reply<QVariantMap>> writing =
            LocalLedger::updateClient(clientId, correction.toMap());
        const Reply<QVariantMap> stored = co_await std::move(writing);
        co_return readUpdated(stored);
    };
    s.markBalancesDirty = [] { return BalanceCacheService::markDirty(); };
    return s;
}

Reply<Client> ClientFormState::readUpdated(const Reply<QVariantMap> &stored)
{
    if (!stored.value)
        return Reply<Client>::refused(stored.message, stored.code);
    try {
        return Reply<Client>::agreed(Client::fromJson(*stored.value));
    } catch (const std::exception &) {
        return Reply<Client>::refused(std::nullopt);
    }
}

ClientFormState::ClientFormState(Sources sources, QObject *parent)
    : QObject(parent), m_sources(std::move(sources))
{
}

void ClientFormState::setSubmitting(bool submitting)
{
    m_submitting = submitting;
    Q_EMIT changed();
}

QCoro::Task<ClientSaveOutcome> ClientFormState::create(QVariantMap form, QString password)
{
    ClientSaveOutcome outcome;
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
            QCoro::Task<std::optional<QString>> take = m_sources.passwordVerifier(password);
            verifier = co_await std::move(take);
            if (!self) {
                outcome.code = PageOutcome::closed().code;
                co_return outcome;
            }
        }
        QCoro::Task<Reply<CreatedClient>> creating = m_sources.create(form, verifier);
        const Reply<CreatedClient> answer = co_await std::move(creating);
        if (!self) {
            outcome = ClientSaveOutcome();
            outcome.code = PageOutcome::closed().code;
            co_return outcome;
        }
        setSubmitting(false);
        if (!answer.value) {
            outcome.code = QStringLiteral("refused");
            outcome.refusal = {answer.code, answer.message};
            co_return outcome;
        }
        QCoro::Task<void> dirty = m_sources.markBalancesDirty();
        co_await std::move(dirty);
        const CreatedClient &created = *answer.value;
        try {
            outcome.client = Client::fromJson(created.client);
        } catch (const std::exception &) {
            outcome.client.reset();
        }
        outcome.password = created.password.value_or(password);
        outcome.record = created.client.isEmpty() ? form : created.client;
        for (const QVariant &entry :
             outcome.record.value(QStringLiteral("opening_transactions")).toList()) {
            if (entry.typeId() == QMetaType::QVariantMap)
                outcome.openingTransactions.append(entry);
        }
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
