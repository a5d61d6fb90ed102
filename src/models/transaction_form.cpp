/*
 * Holds one transaction while it is edited and turns it into a TransactionDraft, through
 * createDraft for a new one and updateDraft for a stored one. The operations set the state first
 * and then, where the note depends on it, call syncPendingNote, which reads that state. An edit
 * form also keeps the stored transaction and the texts it opened with; comparing against those
 * texts tells real input from untouched fields and lets unchanged amounts go back without
 * rounding. Clients arrive later through clientsLoaded, so until then the names in the note come
 * from the stored row.
 */
#include "models/transaction_form.h"

#include "models/ledger_amount.h"
#include "utils/amount_in_words.h"
#include "utils/pending_transaction_note_service.h"
#include "utils/persian_number_utils.h"
#include "utils/single_line_text.h"

#include <QStringList>

#include <cmath>

namespace {

// Shared by normalizeAmount and formatAmountForField, so the decimal sign written into a field is
// the one replaced by a point when a text is normalized.
const QChar kPersianDecimal(0x066B);

QString trimmedOrEmpty(const std::optional<QString> &text)
{
    return text ? text->trimmed() : QString();
}

// Only id, name and father name are known from a transaction row; the other Client fields keep
// their defaults.
Client partyFromStored(const QString &id, const QString &name,
                       const std::optional<QString> &fatherName)
{
    Client client;
    client.id = id;
    client.fullName = name;
    client.fatherName = fatherName;
    return client;
}

} // namespace

// The snapshot is taken after the first composing, so note parts added automatically to a new form
// do not count as typed input.
TransactionForm::TransactionForm(QDateTime now) : selectedDate(std::move(now))
{
    syncPendingNote();
    m_openedNote = note;
}

// m_stored is set in the initializer list because composing the note below already reads the
// stored names from it; no client is selected yet at that point.
TransactionForm::TransactionForm(const Transaction &stored) : m_mode(Mode::Edit), m_stored(stored)
{
    // The same instant in local time: the picker then shows and keeps it as it is.
    selectedDate = stored.dateTime.toLocalTime();
    selectedType = stored.type;
    selectedReceiverType = stored.receiverType;
    senderCurrency = stored.senderCurrency;
    // The form needs some currency to show, so an absent one becomes Rial. It reaches a draft only
    // together with a received amount.
    receiverCurrency = stored.receiverCurrency.value_or(Currency::Rial);
    selectedStatus = stored.status;
    selectedMoneyRoute = stored.moneyRoute;
    amount = formatAmountForField(stored.senderAmount);
    receiverAmount =
        stored.receiverAmount ? formatAmountForField(*stored.receiverAmount) : QString();
    // The stored note is the input of the composing step, so it must be set before
    // syncPendingNote, as must route and status.
    note = stored.note.value_or(QString());
    syncPendingNote();
    receiverName = stored.customReceiverName.value_or(QString());
    commission = formatAmountForField(stored.commissionAmount);
    receiverPhone = stored.receiverPhoneNumber.value_or(QString());
    // These are the formatted texts, not the numbers. updateDraft compares against them to see
    // whether the accountant touched a field, so they must be copied after formatting and before
    // any editing.
    m_shownAmount = amount;
    m_shownReceiverAmount = receiverAmount;
    m_shownCommission = commission;
    m_openedNote = note;
    m_openedReceiverName = receiverName;
    m_openedReceiverPhone = receiverPhone;
}

bool TransactionForm::hasTypedInput() const
{
    // The automatic note lines follow status, route and language; only the accountant's own
    // words count.
    auto ownWords = [this](const QString &text) {
        // Both notes pass through the service with the same fixed route, names and status and the
        // current language, so a difference in the results can come only from the texts
        // themselves.
        return PendingTransactionNoteService::forTransaction(localeName, QString(), QString(),
                                                             QString(), QStringLiteral("Confirmed"),
                                                             text)
            .value_or(QString());
    };
    const bool noteTyped = ownWords(note) != ownWords(m_openedNote);
    if (m_mode == Mode::Add) {
        return !amount.trimmed().isEmpty() || !receiverAmount.trimmed().isEmpty() ||
               !commission.trimmed().isEmpty() || !SingleLineText::clean(receiverName).isEmpty() ||
               !receiverPhone.trimmed().isEmpty() || selectedSender.has_value() ||
               selectedReceiver.has_value() || noteTyped;
    }
    // An edit compares the raw texts: "1500" typed over "۱,۵۰۰" counts as input although the
    // number is the same.
    return amount != m_shownAmount || receiverAmount != m_shownReceiverAmount ||
           commission != m_shownCommission || receiverName != m_openedReceiverName ||
           receiverPhone != m_openedReceiverPhone || noteTyped;
}

bool TransactionForm::setLocaleName(const QString &name)
{
    if (name == localeName)
        return false;
    localeName = name;
    return syncPendingNote();
}

// The first flag applies to a new form, the second to an edit. When the flag for the current mode
// is false, the note text stays as it is until a later operation recomposes it. For example,
// chooseSender passes (true, false), so in an edit the new name enters the note only at the next
// sync, such as the one in chooseStatus.
bool TransactionForm::noteChangedBy(bool addRecomposes, bool editRecomposes)
{
    const bool recompose = m_mode == Mode::Add ? addRecomposes : editRecomposes;
    return recompose && syncPendingNote();
}

bool TransactionForm::chooseRoute(MoneyRoute route)
{
    selectedMoneyRoute = route;
    // An internal transfer runs between two clients, so type and receiver type are forced and a
    // typed receiver name is dropped. A client already chosen as receiver is kept.
    if (route == MoneyRoute::InternalTransfer) {
        selectedType = TransactionType::Withdrawal;
        selectedReceiverType = ReceiverType::Client;
        receiverName.clear();
    }
    return syncPendingNote();
}

TransactionForm::Refusal TransactionForm::chooseDeposit(bool *noteChanged)
{
    // Set before the refusal below, so the caller reads a defined value on both ways out.
    if (noteChanged)
        *noteChanged = false;
    // The refusal comes before any assignment, which leaves a refused form exactly as it was.
    if (selectedMoneyRoute == MoneyRoute::InternalTransfer)
        return Refusal::InternalTypeAutomatic;
    // Clears the receiver's client, name and phone but leaves selectedReceiverType and the
    // received amount alone. The drafts therefore have to ignore a leftover amount themselves.
    selectedType = TransactionType::Deposit;
    selectedMoneyRoute = MoneyRoute::External;
    selectedReceiver.reset();
    receiverName.clear();
    receiverPhone.clear();
    const bool changed = noteChangedBy(false, true);
    if (noteChanged)
        *noteChanged = changed;
    return Refusal::None;
}

bool TransactionForm::chooseWithdrawal()
{
    selectedType = TransactionType::Withdrawal;
    // chooseDeposit sets External, so coming back from a deposit returns the form to Safe. Other
    // routes, such as InternalTransfer, stay.
    if (selectedMoneyRoute == MoneyRoute::External)
        selectedMoneyRoute = MoneyRoute::Safe;
    return noteChangedBy(false, true);
}

bool TransactionForm::chooseSender(const std::optional<Client> &client)
{
    selectedSender = client;
    return noteChangedBy(true, false);
}

void TransactionForm::chooseReceiverTypeClient()
{
    selectedReceiverType = ReceiverType::Client;
    receiverName.clear();
}

TransactionForm::Refusal TransactionForm::chooseReceiverTypeOther()
{
    if (selectedMoneyRoute == MoneyRoute::InternalTransfer)
        return Refusal::InternalReceiverClient;
    // The chosen client is dropped so that receiverChoices and the note no longer work from a
    // party that the typed name replaces; the phone text is kept.
    selectedReceiverType = ReceiverType::Other;
    selectedReceiver.reset();
    return Refusal::None;
}

bool TransactionForm::chooseReceiver(const std::optional<Client> &client)
{
    selectedReceiver = client;
    // The client's number replaces whatever was typed, and becomes empty when the client has none.
    // Clearing the choice keeps a typed number in a new form but empties it in an edit.
    if (client)
        receiverPhone = client->phoneNumber.value_or(QString());
    else if (m_mode == Mode::Edit)
        receiverPhone.clear();
    return noteChangedBy(true, false);
}

// The self receiver is stored like a typed one: createDraft sends selfText as both receiver name
// and custom name, without a client id.
void TransactionForm::chooseSelf(const QString &selfText)
{
    selectedReceiverType = ReceiverType::Other;
    selectedReceiver.reset();
    receiverName = selfText;
}

bool TransactionForm::chooseStatus(Status status)
{
    selectedStatus = status;
    return syncPendingNote();
}

bool TransactionForm::chooseDate(const QDateTime &picked)
{
    if (!picked.isValid())
        return false;
    // Equality of QDateTime compares instants only, so 06:00 UTC equals 10:30 local time at
    // +04:30. The extra timeSpec test lets such a change of zone kind through as a real pick.
    if (picked == selectedDate && picked.timeSpec() == selectedDate.timeSpec())
        return false;
    selectedDate = picked;
    // From here on updateDraft sends selectedDate instead of the stored moment.
    m_datePicked = true;
    return true;
}

void TransactionForm::clientsLoaded(const QList<Client> &loaded)
{
    clients = loaded;
    isLoadingClients = false;
    // The list must be assigned first, because the search reads it. Each load of an edit form sets
    // the sender again from the stored transaction, replacing a choice made before the load.
    if (m_mode == Mode::Edit)
        findAndSetClients();
}

void TransactionForm::clientsFailed()
{
    isLoadingClients = false;
}

// Requires m_stored, so it is called in Edit mode only. The loaded client is preferred over the
// stored names because it carries the full record. receiverPhone is left alone, unlike in
// chooseReceiver, so the number stored with the transaction survives the load.
void TransactionForm::findAndSetClients()
{
    // A stored party that is no longer an active client (archived, closed) stays the party:
    // saving must never move the transaction to another client's account.
    const Transaction &t = *m_stored;
    selectedSender.reset();
    for (const Client &c : clients) {
        if (c.id == t.senderId) {
            selectedSender = c;
            break;
        }
    }
    if (!selectedSender && !t.senderId.isEmpty())
        selectedSender = partyFromStored(t.senderId, t.senderName, t.senderFatherName);
    if (t.receiverId && !t.receiverId->isEmpty()) {
        selectedReceiver.reset();
        for (const Client &c : clients) {
            if (c.id == *t.receiverId) {
                selectedReceiver = c;
                break;
            }
        }
        // Rebuilding from the row applies to client receivers only; for another receiver type, an
        // id that is not found leaves no receiver selected.
        if (!selectedReceiver && t.receiverType == ReceiverType::Client)
            selectedReceiver = partyFromStored(*t.receiverId, t.receiverName.value_or(QString()),
                                               t.receiverFatherName);
    }
}

// Clients are matched by id. If the id is already listed, the list keeps its own entry, while the
// selection takes the client passed in.
void TransactionForm::addNewClient(const Client &client, bool forReceiver)
{
    bool known = false;
    for (const Client &c : std::as_const(clients))
        known = known || c.id == client.id;
    if (!known)
        clients.append(client);
    if (forReceiver) {
        selectedReceiverType = ReceiverType::Client;
        selectedReceiver = client;
        receiverName.clear();
        receiverPhone = client.phoneNumber.value_or(QString());
    } else {
        selectedSender = client;
    }
}

QList<MoneyRoute> TransactionForm::offeredRoutes() const
{
    // A stored transaction can hold a route that is not offered for new ones, such as Legacy, and
    // the chooser must be able to show it.
    if (m_mode == Mode::Edit)
        return enumValues<MoneyRoute>();
    return {MoneyRoute::Safe, MoneyRoute::InternalTransfer, MoneyRoute::External};
}

QList<Client> TransactionForm::receiverChoices() const
{
    QList<Client> choices;
    for (const Client &c : clients) {
        // Compared by id rather than by whole value, so the sender is left out even if its other
        // fields differ from the list entry. Without a sender the full list is returned.
        if (!selectedSender || c.id != selectedSender->id)
            choices.append(c);
    }
    return choices;
}

QString TransactionForm::clientLabel(const Client &client)
{
    QStringList parts{client.fullName};
    const QString father = trimmedOrEmpty(client.fatherName);
    const QString phone = trimmedOrEmpty(client.phoneNumber);
    // Missing parts are left out rather than shown as empty segments.
    if (!father.isEmpty())
        parts << father;
    if (!phone.isEmpty())
        parts << phone;
    return parts.join(QStringLiteral(" - "));
}

bool TransactionForm::editsReceivingLeg() const
{
    // The mode test must come first, since a new form has no stored transaction to dereference. An
    // absent leg compares unequal, so ordinary rows answer false.
    return m_mode == Mode::Edit && m_stored->transferLeg == QLatin1String("Receiver");
}

QString TransactionForm::legSenderName() const
{
    // The current choice wins over the stored name. The fallback serves an edit form whose clients
    // are not loaded yet; a new form has no name until a sender is chosen.
    if (selectedSender)
        return selectedSender->fullName;
    return m_mode == Mode::Edit ? m_stored->senderName : QString();
}

QString TransactionForm::legReceiverName() const
{
    if (selectedReceiver)
        return selectedReceiver->fullName;
    if (m_mode != Mode::Edit)
        return {};
    const QString custom = m_stored->customReceiverName.value_or(QString());
    // A transfer leg's receiver is a client: its name comes with the row, not as a custom name.
    if (custom.trimmed().isEmpty() && m_stored->transferGroupId)
        return m_stored->receiverName.value_or(QString());
    return custom;
}

// The receiving leg of a transfer holds the transfer the other way round (its sender is the
// client that received the money); its note still says who paid whom.
QString TransactionForm::noteSenderName() const
{
    return editsReceivingLeg() ? legReceiverName() : legSenderName();
}

QString TransactionForm::noteReceiverName() const
{
    return editsReceivingLeg() ? legSenderName() : legReceiverName();
}

// The note is both input and result: the current text goes in with the state and the composed text
// replaces it. Callers must therefore update route, status, language and parties before calling.
// An unchanged result returns false without touching the text.
bool TransactionForm::syncPendingNote()
{
    const QString composed = effectiveTransactionNote().value_or(QString());
    if (composed == note)
        return false;
    note = composed;
    return true;
}

std::optional<QString> TransactionForm::effectiveTransactionNote() const
{
    // The receiver's name goes before the sender's. Both are plain strings, so swapping them would
    // compile and reverse who paid whom. Every status except Confirmed is passed as Pending.
    const std::optional<QString> composed = PendingTransactionNoteService::forTransaction(
        localeName, wireName(selectedMoneyRoute), noteReceiverName(), noteSenderName(),
        selectedStatus == Status::Confirmed ? QStringLiteral("Confirmed")
                                            : QStringLiteral("Pending"),
        note);
    if (!composed || composed->isEmpty())
        return std::nullopt;
    return composed;
}

// For example "۱٬۵۰۰٫۲۵" becomes "1500.25". The ASCII comma is treated as grouping and not as a
// decimal sign, so "1,5" becomes "15".
QString TransactionForm::normalizeAmount(const QString &text)
{
    QString ascii = PersianNumberUtils::convertToEnglishDigits(text);
    ascii.remove(QLatin1Char(','));
    ascii.remove(QChar(0x066C));
    ascii.replace(kPersianDecimal, QLatin1Char('.'));
    return ascii.trimmed();
}

std::optional<double> TransactionForm::readAmount(const QString &text)
{
    return LedgerAmount::read(text).value;
}

// Text that is no valid amount and a typed zero both give 0; a caller that must tell them apart
// uses readAmount, as safePayout does.
double TransactionForm::parseAmount(const QString &text)
{
    return readAmount(text).value_or(0);
}

QString TransactionForm::formatAmountForField(double value)
{
    // NaN and infinity give an empty field, which the drafts treat as nothing entered.
    if (!std::isfinite(value))
        return {};
    // Two decimals at most, as the amount fields take them; trailing zeros dropped.
    const double rounded = std::round(value * 100) / 100;
    // The sign is taken from the rounded value, so -0.001 rounds to zero and shows no minus.
    const bool negative = rounded < 0;
    QString text = QString::number(std::fabs(rounded), 'f', 2);
    // Two fixed decimals guarantee a point, which stops the loop before the zeros of the whole
    // part: "1500.00" becomes "1500." and then "1500". Likewise -1234.5 goes through "1234.50" and
    // "1234.5" and ends as "-۱,۲۳۴٫۵".
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? text : text.left(dot);
    QString shown = PersianNumberUtils::formatNumberWithCommas(whole);
    if (dot >= 0)
        shown += kPersianDecimal + PersianNumberUtils::toPersianDigits(text.mid(dot + 1));
    return negative ? QStringLiteral("-") + shown : shown;
}

bool TransactionForm::needsSafeCheck() const
{
    return selectedMoneyRoute == MoneyRoute::Safe && selectedType == TransactionType::Withdrawal &&
           selectedStatus == Status::Confirmed;
}

TransactionForm::Payout TransactionForm::safePayout() const
{
    // A typed zero is a readable number and gives a payout of 0 in the received currency; only
    // empty or unreadable text falls back to the sender's side.
    if (const auto received = readAmount(receiverAmount); received && !receiverAmount.isEmpty())
        return {*received, receiverCurrency};
    return {parseAmount(amount), senderCurrency};
}

bool TransactionForm::safeWouldGoNegative(const SafeSummary &safe, double credit) const
{
    const Payout payout = safePayout();
    // The credit is added as a plain number, so it must be in the payout's currency. With a
    // balance of 500 and a credit of 200, a payout of 700 passes because emptying the Safe is
    // allowed, while 701 gives a warning.
    const double balance = safe.balances.of(payout.currency) + credit;
    return balance < payout.amount;
}

bool TransactionForm::ownAccountDeposit() const
{
    return selectedType == TransactionType::Deposit &&
           selectedMoneyRoute != MoneyRoute::InternalTransfer;
}

TransactionDraft TransactionForm::createDraft(const QString &accountReceiverText) const
{
    const bool ownDeposit = ownAccountDeposit();
    TransactionDraft draft;
    draft.dateTime = selectedDate;
    draft.type = selectedType;
    draft.senderId = selectedSender ? selectedSender->id : QString();
    draft.senderName = selectedSender ? selectedSender->fullName : QString();
    draft.receiverType = selectedReceiverType;
    // This must be tested before the receiver type: chooseDeposit leaves selectedReceiverType
    // alone, so it may still be Client. The receiver becomes the accountant's account text, with
    // type Other and no client id.
    if (ownDeposit) {
        draft.receiverName = accountReceiverText;
        draft.customReceiverName = accountReceiverText;
        draft.receiverType = ReceiverType::Other;
    } else if (selectedReceiverType == ReceiverType::Client) {
        // Without a chosen client both id and name stay absent; the draft is built all the same
        // and nothing is refused here.
        if (selectedReceiver) {
            draft.receiverId = selectedReceiver->id;
            draft.receiverName = selectedReceiver->fullName;
        }
    } else if (selectedReceiverType == ReceiverType::Other) {
        draft.receiverName = SingleLineText::clean(receiverName);
        draft.customReceiverName = draft.receiverName;
    }
    draft.senderAmount = parseAmount(amount);
    draft.senderCurrency = senderCurrency;

    // A deposit has no receiver: an amount typed before switching to "Received" is hidden
    // and must not be stored as an amount somebody received.
    if (!ownDeposit && showReceiverAmountFields() && !receiverAmount.isEmpty()) {
        // Amount and currency are set together, which keeps the draft's rule of both or neither.
        draft.receiverAmount = parseAmount(receiverAmount);
        draft.receiverCurrency = receiverCurrency;
    }
    draft.commissionAmount = commission.isEmpty() ? 0.0 : parseAmount(commission);
    if (!receiverPhone.isEmpty())
        draft.receiverPhoneNumber = receiverPhone;
    draft.status = selectedStatus;
    // Composed again here, so a party set without a sync, as addNewClient does, still gets its
    // name into the sent note.
    draft.note = effectiveTransactionNote();
    draft.localeName = localeName;
    draft.moneyRoute = selectedMoneyRoute;
    return draft;
}

QString TransactionForm::createdAmountLine(const QString &currencyName, qint64 tomanScale) const
{
    // The words come from the rounded amount and the parentheses from the unrounded one, so
    // decimals appear only in the figures. An unreadable amount is written as zero.
    const double value = parseAmount(amount);
    const QString words = AmountInWords::numberToPersianWords(
        AmountInWords::roundedWhole(value), senderCurrency == Currency::Rial, tomanScale);
    return words + QLatin1Char(' ') + currencyName + QStringLiteral(" (") +
           PersianNumberUtils::formatNumber(value) + QLatin1Char(')');
}

// Valid only for an edit form, since the stored transaction is dereferenced without a check.
TransactionDraft TransactionForm::updateDraft() const
{
    const Transaction &t = *m_stored;
    TransactionDraft draft;
    // An untouched date goes back as stored, to the millisecond.
    draft.dateTime = m_datePicked ? selectedDate : t.dateTime;
    draft.type = selectedType;
    draft.senderId = selectedSender ? selectedSender->id : QString();
    draft.senderName = selectedSender ? selectedSender->fullName : QString();
    draft.receiverType = selectedReceiverType;
    if (selectedReceiverType == ReceiverType::Client && selectedReceiver) {
        draft.receiverId = selectedReceiver->id;
        draft.receiverName = selectedReceiver->fullName;
    } else if (selectedReceiverType == ReceiverType::Other) {
        draft.receiverName = SingleLineText::clean(receiverName);
        draft.customReceiverName = draft.receiverName;
    }
    // The field shows at most two decimals, so reading it back could alter the amount. A stored
    // 1234.567 is shown as "۱,۲۳۴٫۵۷"; left alone, or typed away and back to the same text, it is
    // still sent as 1234.567.
    draft.senderAmount = amount == m_shownAmount ? t.senderAmount : parseAmount(amount);
    draft.senderCurrency = senderCurrency;
    if (selectedType == TransactionType::Withdrawal && showReceiverAmountFields() &&
        !receiverAmount.isEmpty()) {
        draft.receiverAmount = receiverAmount == m_shownReceiverAmount && t.receiverAmount
                                   ? *t.receiverAmount
                                   : parseAmount(receiverAmount);
        draft.receiverCurrency = receiverCurrency;
    }
    // An emptied commission field leaves the draft's default of 0 and so removes the stored
    // commission.
    if (!commission.isEmpty())
        draft.commissionAmount =
            commission == m_shownCommission ? t.commissionAmount : parseAmount(commission);
    if (!receiverPhone.isEmpty())
        draft.receiverPhoneNumber = receiverPhone;
    draft.status = selectedStatus;
    // The text is sent as it stands, without composing again as createDraft does; an emptied note
    // is left absent.
    if (!note.isEmpty())
        draft.note = note;
    draft.localeName = localeName;
    draft.moneyRoute = selectedMoneyRoute;
    return draft;
}

// The stored payment has already lowered the Safe's balance, so an edit must count it back before
// comparing. If 300 was paid and the Safe now holds 100, raising the payment to 350 is covered,
// since 100 + 300 is 400. A new form has nothing stored and gets 0.
double TransactionForm::editSafeCredit() const
{
    if (!m_stored)
        return 0;
    const Transaction &t = *m_stored;
    // Only a confirmed Safe payment left the Safe; an External or Legacy one never did.
    if (t.status != Status::Confirmed || t.type != TransactionType::Withdrawal ||
        t.moneyRoute != MoneyRoute::Safe)
        return 0;
    // Cash left in the received currency only if the row has both amount and currency; otherwise
    // the sender's currency counts.
    const bool paidInReceived = t.receiverAmount && t.receiverCurrency;
    const Currency cash = paidInReceived ? *t.receiverCurrency : t.senderCurrency;
    // Balances are kept per currency, so a payment in another currency cannot offset this payout.
    if (cash != receiverCurrency)
        return 0;
    return t.receiverAmount ? *t.receiverAmount : t.senderAmount;
}
