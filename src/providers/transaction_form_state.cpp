/*
 * Keeps the state of one transaction form and carries it from the page to the ledger. Choices go
 * into m_form and are announced through touched(), while typed text is stored without a signal.
 * submit() checks the fields, then hands over to create() or update(), which may read the Safe and
 * ask for a confirmation before writing. m_submitting blocks a second press while this runs, and
 * m_saved blocks it for good after a success. The page may close during an await, so coroutines
 * hold a guarded pointer and test it before they touch members again.
 */
#include "providers/transaction_form_state.h"

#include "config/support_contacts.h"
#include "documents/transaction_receipt.h"
#include "l10n/accounting_localizations.h"
#include "l10n/transaction_localizations.h"
#include "ledger/balance_cache_service.h"
#include "ledger/ledger_fault.h"
#include "ledger/local_ledger.h"
#include "ledger/offline_store.h"
#include "platform/clock.h"
#include "providers/auth_provider.h"
#include "providers/safe_state.h"
#include "providers/transaction_form_checks.h"

#include <QPointer>

#include <exception>

namespace {

// A write's answer: a refusal carries the store's code and message, or the form's own.
template <typename T> PageOutcome outcomeOf(const Reply<T> &answer, const QString &fallback)
{
    // A refusal leaves here with both a code and a message. One that brought neither becomes
    // "refused" with the fallback text, while an ok answer is reduced to a bare success.
    PageOutcome outcome = PageOutcome::of(answer);
    if (outcome.ok)
        return {true, {}, std::nullopt};
    if (outcome.code.isEmpty())
        outcome.code = QStringLiteral("refused");
    if (!outcome.message)
        outcome.message = fallback;
    return outcome;
}

PageOutcome told(const QString &code, const QString &message)
{
    return {false, code, message};
}

// A Safe read that was refused: a fault of this computer's storage (coded) in its own words,
// anything else as the connection text.
PageOutcome safeUnread(const Reply<SafeSummary> &read, const QString &connectionText)
{
    if (read.code && read.message)
        return told(QStringLiteral("storage"), *read.message);
    return told(QStringLiteral("connection"), connectionText);
}

} // namespace

TransactionFormState::Sources TransactionFormState::Sources::standard(AuthProvider *auth)
{
    // The provider may be destroyed before the form. The guarded pointer then reads as null and
    // the profile function answers with an empty profile, as it does when nobody is signed in.
    QPointer<AuthProvider> signedIn(auth);
    return {[] { return LocalLedger::getClients(); },
            [] { return SafeState::storedSummary(); },
            [](TransactionDraft draft) { return LocalLedger::createTransaction(draft); },
            [](QString id, TransactionDraft draft) {
                return LocalLedger::updateTransaction(id, draft);
            },
            [](QString clientId) -> QCoro::Task<ClientBalanceRow> {
                // This lambda is a coroutine, so it captures nothing and takes the id by value:
                // the id then lives in the coroutine's frame until the read has finished.
                QCoro::Task<QVariantMap> reading = OfflineStore::clientBalanceSummary(clientId);
                co_return ClientBalanceRow::fromSummary(clientId, co_await std::move(reading));
            },
            [] { return BalanceCacheService::markDirty(); },
            [signedIn]() -> AccountantProfile {
                if (signedIn && signedIn->accountant())
                    return *signedIn->accountant();
                return {};
            }};
}

// The texts take the locale from m_form because the parameter has already been moved from. This
// needs m_form to be declared ahead of m_texts, since members are initialised in declaration
// order.
TransactionFormState::TransactionFormState(TransactionForm form, Sources sources, QObject *parent)
    : QObject(parent), m_form(std::move(form)), m_sources(std::move(sources)),
      m_texts(AppLocalizations::forLocaleName(m_form.localeName))
{
}

// The common ending of the setters that change what the page shows: it drops a message that no
// longer applies, then notifies.
void TransactionFormState::touched()
{
    // The receiver name's message goes with the field; it comes back only with a new check.
    if (m_form.selectedReceiverType != ReceiverType::Other)
        m_fieldErrors.receiverName.clear();
    Q_EMIT changed();
}

AccountantProfile TransactionFormState::profile() const
{
    // The profile function may be left empty, which gives a default profile.
    return m_sources.profile ? m_sources.profile() : AccountantProfile();
}

void TransactionFormState::setTexts(const AppLocalizations &texts)
{
    m_texts = texts;
    // The form keeps a locale name of its own, so it has to change together with m_texts.
    m_form.setLocaleName(texts.localeName());
    touched();
}

std::optional<Client> TransactionFormState::clientById(const QVariant &id) const
{
    if (!id.isValid() || id.isNull())
        return std::nullopt;
    for (const Client &c : m_form.clients) {
        // Ids are compared as text, so a variant holding the number 7 finds the client whose id is
        // "7". The client is returned as a copy and stays valid when the list is reloaded.
        if (c.id == id.toString())
            return c;
    }
    return std::nullopt;
}

QString TransactionFormState::clientLabel(const QVariant &id) const
{
    if (auto c = clientById(id))
        return TransactionForm::clientLabel(*c);
    // An id that is not in the list is shown as it stands; a null one gives an empty text.
    return id.toString();
}

QVariantList TransactionFormState::senderIds() const
{
    QVariantList ids;
    for (const Client &c : m_form.clients)
        ids << c.id;
    return ids;
}

QVariantList TransactionFormState::receiverIds() const
{
    QVariantList ids;
    // The form decides who can receive, so this list may differ from senderIds().
    for (const Client &c : m_form.receiverChoices())
        ids << c.id;
    return ids;
}

QList<std::pair<MoneyRoute, QString>> TransactionFormState::routeChoices() const
{
    QList<std::pair<MoneyRoute, QString>> choices;
    for (MoneyRoute route : m_form.offeredRoutes()) {
        // The legacy route gets a text of its own in place of its localized name.
        choices.append({route, route == MoneyRoute::Legacy
                                   ? m_texts.transaction().txLegacyNoSafeEffect()
                                   : localizedName(route, m_texts)});
    }
    return choices;
}

bool TransactionFormState::showsLegNotice() const
{
    const auto &stored = m_form.stored();
    // Needs a stored transaction with a transfer group id that is not empty, so the notice cannot
    // appear while adding.
    return editing() && stored && stored->transferGroupId && !stored->transferGroupId->isEmpty();
}

bool TransactionFormState::showsSelfButton() const
{
    return !editing() && m_form.selectedMoneyRoute != MoneyRoute::InternalTransfer;
}

// While adding, showReceiverFields() decides alone; while editing, showReceiverAmountFields() has
// to agree.
bool TransactionFormState::showsReceivedAmount() const
{
    // The add form always has a receiver type here; a stored one may be Unspecified.
    return m_form.showReceiverFields() && (!editing() || m_form.showReceiverAmountFields());
}

QString TransactionFormState::createdAmountLine() const
{
    return m_form.createdAmountLine(localizedName(m_form.senderCurrency, m_texts),
                                    profile().receiptScale());
}

QString TransactionFormState::receiptText() const
{
    // The balance part comes from m_receiptBalanceSummary, which create() fills before it returns.
    // A receipt built earlier carries whatever the member held until then. The time is that of the
    // call, turned from UTC into local time.
    return TransactionReceipt::buildTransactionReceipt(
        m_form, profile(), m_receiptBalanceSummary, Clock::instance().nowUtc().toLocalTime(),
        m_texts, SupportContacts::current().websiteHost);
}

ReceiptImageData TransactionFormState::receiptImage() const
{
    return TransactionReceipt::buildReceiptImageData(m_form, profile(), m_receiptBalanceSummary,
                                                     Clock::instance().nowUtc().toLocalTime(),
                                                     m_texts);
}

void TransactionFormState::chooseRoute(MoneyRoute route)
{
    m_form.chooseRoute(route);
    touched();
}

QString TransactionFormState::chooseDeposit()
{
    // A refused choice returns its text and skips touched(), so the page gets a message but no
    // change signal. An empty text means the choice was taken.
    if (m_form.chooseDeposit() == TransactionForm::Refusal::InternalTypeAutomatic)
        return m_texts.transaction().txInternalTypeAutomatic();
    touched();
    return {};
}

void TransactionFormState::chooseWithdrawal()
{
    m_form.chooseWithdrawal();
    touched();
}

void TransactionFormState::chooseSender(const QVariant &id)
{
    // An id without a matching client reaches the form as no client at all.
    m_form.chooseSender(clientById(id));
    touched();
}

void TransactionFormState::chooseReceiverTypeClient()
{
    m_form.chooseReceiverTypeClient();
    touched();
}

QString TransactionFormState::chooseReceiverTypeOther()
{
    // Works like chooseDeposit(): the refusal text comes back without a signal, and an empty text
    // means success.
    if (m_form.chooseReceiverTypeOther() == TransactionForm::Refusal::InternalReceiverClient)
        return m_texts.transaction().txInternalReceiverClient();
    touched();
    return {};
}

void TransactionFormState::chooseReceiver(const QVariant &id)
{
    m_form.chooseReceiver(clientById(id));
    touched();
}

void TransactionFormState::chooseSelf()
{
    // The form receives the word for "self" in the present language, as it holds no texts itself.
    m_form.chooseSelf(m_texts.transaction().txSelf());
    touched();
}

void TransactionFormState::chooseStatus(Status status)
{
    m_form.chooseStatus(status);
    touched();
}

void TransactionFormState::chooseDate(const QDateTime &picked)
{
    // The form may turn a date down, and then nobody is notified.
    if (m_form.chooseDate(picked))
        touched();
}

void TransactionFormState::chooseSenderCurrency(Currency currency)
{
    // Stored without touched(), so changed() is not emitted; a page that shows something derived
    // from the currency has to refresh it itself.
    m_form.senderCurrency = currency;
}

void TransactionFormState::chooseReceiverCurrency(Currency currency)
{
    m_form.receiverCurrency = currency;
}

// Typing emits no signal and leaves m_fieldErrors alone, so a message from the last check can
// stand until the next submission. The text is stored as typed and judged only when the form is
// submitted.
void TransactionFormState::setText(Text which, const QString &text)
{
    switch (which) {
    case Text::ReceiverName:
        m_form.receiverName = text;
        break;
    case Text::Amount:
        m_form.amount = text;
        break;
    case Text::ReceiverAmount:
        m_form.receiverAmount = text;
        break;
    case Text::Commission:
        m_form.commission = text;
        break;
    case Text::ReceiverPhone:
        m_form.receiverPhone = text;
        break;
    case Text::Note:
        m_form.note = text;
        break;
    }
}

QCoro::Task<void> TransactionFormState::loadClients()
{
    QPointer<TransactionFormState> self(this);
    // Each call takes the next number, and only the latest may deliver. If calls 1 and 2 overlap
    // and the answer to 1 comes last, 1 no longer equals 2 and that answer is dropped.
    const int generation = ++m_clientsGeneration;
    QList<Client> loaded;
    bool ok = false;
    try {
        QCoro::Task<Reply<QList<Client>>> reading = m_sources.clients();
        const Reply<QList<Client>> answer = co_await std::move(reading);
        // An answer without a list counts as a failure, just like an exception.
        if (answer.value) {
            loaded = *answer.value;
            ok = true;
        }
    } catch (const std::exception &e) {
        qWarning("Clients for the transaction form could not be read: %s", e.what());
    }
    // The pointer is tested first, because the generation is a member and may be gone with the
    // form.
    if (!self || generation != m_clientsGeneration)
        co_return;
    if (ok)
        m_form.clientsLoaded(loaded);
    else
        m_form.clientsFailed();
    touched();
}

std::optional<Client> TransactionFormState::clientFromPage(const QVariant &result)
{
    // The page may answer with a finished Client or with a row map. Anything else, such as the
    // empty result of a page that was left, means no client.
    if (result.metaType() == QMetaType::fromType<Client>())
        return result.value<Client>();
    if (result.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    // A created client's row map.
    const QVariantMap row = result.toMap();
    // "client_id" comes first and "id" serves only when that key is absent: a row with just "id" 7
    // gives "7". Without an id the row is refused, since the form finds clients by it.
    const QString id =
        row.value(QStringLiteral("client_id"), row.value(QStringLiteral("id"))).toString();
    if (id.isEmpty())
        return std::nullopt;
    Client c;
    c.id = id;
    c.fullName = row.value(QStringLiteral("full_name")).toString();
    // A missing key and a null value both read as null, so the optional field stays unset instead
    // of becoming an empty text.
    if (!row.value(QStringLiteral("father_name")).isNull())
        c.fatherName = row.value(QStringLiteral("father_name")).toString();
    if (!row.value(QStringLiteral("phone_number")).isNull())
        c.phoneNumber = row.value(QStringLiteral("phone_number")).toString();
    return c;
}

QCoro::Task<PageOutcome> TransactionFormState::addNewClient(bool forReceiver, OpenPage open)
{
    // One client page at a time: a second press is refused until the first page has answered.
    if (m_addingClient)
        co_return PageOutcome::refused(QStringLiteral("busy"));
    QPointer<TransactionFormState> self(this);
    m_addingClient = true;
    QVariant result;
    try {
        QCoro::Task<QVariant> page = open();
        result = co_await std::move(page);
    } catch (...) {
        // The flag is lowered before the exception travels on; otherwise every later attempt would
        // be refused as busy.
        if (self)
            m_addingClient = false;
        throw;
    }
    if (!self)
        co_return PageOutcome::closed();
    m_addingClient = false;
    const std::optional<Client> client = clientFromPage(result);
    // Leaving the page without creating a client is an ordinary ending, reported by its code with
    // the form unchanged.
    if (!client)
        co_return PageOutcome::refused(QStringLiteral("no_client"));
    m_form.addNewClient(*client, forReceiver);
    touched();
    co_return PageOutcome{true, {}, std::nullopt};
}

QCoro::Task<PageOutcome> TransactionFormState::submit(Confirm confirmNegativeSafe)
{
    // m_saved stays set after a success, so a form that has been stored cannot be submitted again.
    if (m_submitting || m_saved)
        co_return PageOutcome::refused(QStringLiteral("busy"));
    const TransactionLocalizations tx = m_texts.transaction();
    // Filled by position, with the commission ahead of the receiver amount. The messages are
    // replaced as a whole, so those of corrected fields disappear, and they are announced before
    // any refusal returns.
    m_fieldErrors = {TransactionFormChecks::senderAmountError(m_form, tx),
                     TransactionFormChecks::commissionError(m_form, tx),
                     TransactionFormChecks::receiverAmountError(m_form, tx),
                     TransactionFormChecks::receiverNameError(m_form, tx)};
    Q_EMIT changed();
    if (TransactionFormChecks::hasFieldErrors(m_form, tx))
        co_return PageOutcome::refused(QStringLiteral("invalid_fields"));
    const QString warning = TransactionFormChecks::submissionWarning(m_form, tx);
    if (!warning.isEmpty())
        co_return told(QStringLiteral("incomplete"), warning);
    // Raised only after all checks have passed, so the early returns above need not lower it. From
    // here create() and update() must lower it on each ending where the form still exists.
    m_submitting = true;
    Q_EMIT changed();
    // Tasks are named before they are awaited (GCC 12 destroys a temporary built inside a
    // co_await expression twice).
    QCoro::Task<PageOutcome> writing =
        editing() ? update(std::move(confirmNegativeSafe)) : create(std::move(confirmNegativeSafe));
    co_return co_await std::move(writing);
}

QCoro::Task<PageOutcome> TransactionFormState::create(Confirm confirmNegativeSafe)
{
    QPointer<TransactionFormState> self(this);
    const TransactionLocalizations tx = m_texts.transaction();
    Reply<StoredTransaction> answer;
    try {
        // The Safe is read before the write, because the user has to be asked while nothing is
        // stored yet.
        if (m_form.needsSafeCheck()) {
            QCoro::Task<Reply<SafeSummary>> reading = m_sources.safeDashboard();
            const Reply<SafeSummary> safe = co_await std::move(reading);
            // Unlike update(), a create is given up when the page closes during the Safe read or
            // the question, and nothing is written.
            if (!self)
                co_return PageOutcome::closed();
            if (!safe.value) {
                m_submitting = false;
                Q_EMIT changed();
                co_return safeUnread(safe, tx.txConnectionError());
            }
            if (m_form.safeWouldGoNegative(*safe.value)) {
                QCoro::Task<bool> asking = confirmNegativeSafe();
                const bool yes = co_await std::move(asking);
                if (!self)
                    co_return PageOutcome::closed();
                // Declining makes the form editable again with its contents kept.
                if (!yes) {
                    m_submitting = false;
                    Q_EMIT changed();
                    co_return PageOutcome::refused(QStringLiteral("declined"));
                }
            }
        }
        // The draft is built after the question, from the form as it stands at that moment.
        QCoro::Task<Reply<StoredTransaction>> writing =
            m_sources.create(m_form.createDraft(tx.txAccountReceiver()));
        answer = co_await std::move(writing);
    } catch (const std::exception &e) {
        qWarning("Transaction submission failed before the write: %s", e.what());
        const std::optional<QString> local =
            LedgerFault::storageCauseText(m_texts, std::current_exception());
        if (!self)
            co_return PageOutcome::closed();
        m_submitting = false;
        Q_EMIT changed();
        if (local)
            co_return told(QStringLiteral("storage"), *local);
        co_return told(QStringLiteral("connection"), tx.txConnectionError());
    }
    // A page closed during the write is told only that it is closed; the write itself may have
    // succeeded.
    if (!self)
        co_return PageOutcome::closed();
    m_submitting = false;
    const PageOutcome written = outcomeOf(answer, tx.txCreateFailed());
    if (!written.ok) {
        Q_EMIT changed();
        co_return written;
    }

    // The transaction is stored. From here nothing may report a failure or make the form
    // editable again: a second press would write it twice.
    m_saved = true;
    Q_EMIT changed();
    try {
        // A balance that came with the answer is used directly. The receipt is prepared before the
        // outcome returns, so the page can show it at once.
        QCoro::Task<void> preparing = prepareReceiptBalanceSummary(answer.value->balanceSummary);
        co_await std::move(preparing);
    } catch (const std::exception &e) {
        qWarning("Receipt balance after a stored transaction failed: %s", e.what());
    }
    if (!self)
        co_return PageOutcome::closed();
    try {
        // Runs even when preparing the receipt failed, because the stored transaction has made the
        // cached balances stale either way.
        QCoro::Task<void> marking = m_sources.markBalancesDirty();
        co_await std::move(marking);
    } catch (const std::exception &e) {
        qWarning("Balance cache mark after a stored transaction failed: %s", e.what());
    }
    if (!self)
        co_return PageOutcome::closed();
    co_return PageOutcome{true, {}, std::nullopt};
}

QCoro::Task<PageOutcome> TransactionFormState::update(Confirm confirmNegativeSafe)
{
    QPointer<TransactionFormState> self(this);
    const TransactionLocalizations tx = m_texts.transaction();
    // Taken before any await: a page closed during the Safe read still sends its update, and
    // nothing of the closed page may be read by then.
    const QString id = m_form.stored()->id;
    const auto send = m_sources.update;
    Reply<StoredTransaction> answer;
    try {
        // The draft is fixed before the Safe is read, so the update sends the form as it was when
        // submitted. A throw here also ends in the handler below, which lowers m_submitting.
        const TransactionDraft draft = m_form.updateDraft();
        if (m_form.needsSafeCheck()) {
            QCoro::Task<Reply<SafeSummary>> reading = m_sources.safeDashboard();
            const Reply<SafeSummary> safe = co_await std::move(reading);
            // Without a Safe figure the update is not sent, whether or not the page is still open.
            if (!safe.value) {
                if (!self)
                    co_return PageOutcome::closed();
                m_submitting = false;
                Q_EMIT changed();
                co_return safeUnread(safe, tx.txServerConnectionError());
            }
            // self is tested first because m_form belongs to the page. Once the page is closed the
            // question is skipped and the update goes on.
            if (self && m_form.safeWouldGoNegative(*safe.value, m_form.editSafeCredit())) {
                QCoro::Task<bool> asking = confirmNegativeSafe();
                const bool yes = co_await std::move(asking);
                // Only a no is handled here. A yes goes straight to the write without a look at
                // self, so it holds even if the page has closed meanwhile.
                if (!yes) {
                    if (!self)
                        co_return PageOutcome::closed();
                    m_submitting = false;
                    Q_EMIT changed();
                    co_return PageOutcome::refused(QStringLiteral("declined"));
                }
            }
        }
        // Uses only locals of this coroutine, which outlive the page.
        QCoro::Task<Reply<StoredTransaction>> writing = send(id, draft);
        answer = co_await std::move(writing);
    } catch (const std::exception &e) {
        qWarning("Transaction update failed: %s", e.what());
        const std::optional<QString> local =
            LedgerFault::storageCauseText(m_texts, std::current_exception());
        if (!self)
            co_return PageOutcome::closed();
        m_submitting = false;
        Q_EMIT changed();
        if (local)
            co_return told(QStringLiteral("storage"), *local);
        co_return told(QStringLiteral("connection"), tx.txServerConnectionError());
    }
    if (!self)
        co_return PageOutcome::closed();
    m_submitting = false;
    const PageOutcome written = outcomeOf(answer, tx.txEditFailed());
    if (!written.ok) {
        Q_EMIT changed();
        co_return written;
    }
    // Set before the signal, so listeners already see the form as stored. No receipt balance is
    // prepared after an edit.
    m_saved = true;
    Q_EMIT changed();
    try {
        QCoro::Task<void> marking = m_sources.markBalancesDirty();
        co_await std::move(marking);
    } catch (const std::exception &e) {
        // The change is stored: the page still closes and its opener reloads.
        qWarning("Balance cache mark after a stored edit failed: %s", e.what());
    }
    if (!self)
        co_return PageOutcome::closed();
    co_return PageOutcome{true, {}, std::nullopt};
}

QCoro::Task<void>
TransactionFormState::prepareReceiptBalanceSummary(std::optional<ClientBalanceRow> fromAnswer)
{
    // Three sources are tried in order: the balance in the write's answer, the stored summary of
    // the sender, and an estimate from the form.
    if (fromAnswer) {
        m_receiptBalanceSummary = *fromAnswer;
        co_return;
    }
    QPointer<TransactionFormState> self(this);
    if (m_form.selectedSender && !m_form.selectedSender->id.isEmpty()) {
        try {
            QCoro::Task<ClientBalanceRow> reading =
                m_sources.balanceSummary(m_form.selectedSender->id);
            const ClientBalanceRow stored = co_await std::move(reading);
            if (!self)
                co_return;
            m_receiptBalanceSummary = stored;
            // Leaves before the estimate below, which would otherwise overwrite the balance just
            // read.
            co_return;
        } catch (const std::exception &e) {
            qWarning("Balance summary for the receipt could not be read: %s", e.what());
        }
        if (!self)
            co_return;
    }
    // Reached when there is no sender with an id or the read threw. The estimate rests on the
    // typed amount, its currency, whether the status is confirmed and whether this is a deposit.
    m_receiptBalanceSummary = TransactionReceipt::estimatedSummary(
        TransactionForm::parseAmount(m_form.amount), m_form.senderCurrency,
        m_form.selectedStatus == Status::Confirmed,
        m_form.selectedType == TransactionType::Deposit);
}
