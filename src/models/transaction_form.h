// The state and rules of the transaction form, shared by the add and the edit screens: what
// the form holds, the rules that keep route, type and receiver consistent while the
// accountant edits, the automatic note parts, the field and submission checks, the Safe
// warning and the draft sent to the ledger. The two screens differ only where Mode says so.
//
// The page state (TransactionFormState) holds one and calls one operation per control; every
// operation keeps the rules true and says whether the note changed or a warning is due. A
// plain value without any waiting, so the rules are checked without a page or a store.
#pragma once

#include "models/client.h"
#include "models/currency.h"
#include "models/money_route.h"
#include "models/receiver_type.h"
#include "models/safe_summary.h"
#include "models/status.h"
#include "models/transaction.h"
#include "models/transaction_draft.h"
#include "models/transaction_type.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

class TransactionForm
{
public:
    enum class Mode { Add, Edit };
    // A refused change: which warning the screen shows.
    enum class Refusal { None, InternalTypeAutomatic, InternalReceiverClient };

    // A new add form: now, Withdrawal, Safe, receiver Client, Rial both sides, Pending, and
    // the note composed in "fa" until the screen gives its locale.
    explicit TransactionForm(QDateTime now);
    // An edit form filled from the stored transaction (the note recomposed with the stored
    // names).
    explicit TransactionForm(const Transaction &stored);

    Mode mode() const { return m_mode; }

    // --- State (read by the screens; written through the operations below) ------------
    QDateTime selectedDate;
    TransactionType selectedType = TransactionType::Withdrawal;
    ReceiverType selectedReceiverType = ReceiverType::Client;
    Currency senderCurrency = Currency::Rial;
    Currency receiverCurrency = Currency::Rial;
    Status selectedStatus = Status::Pending;
    MoneyRoute selectedMoneyRoute = MoneyRoute::Safe;
    QList<Client> clients;
    std::optional<Client> selectedSender;
    std::optional<Client> selectedReceiver;
    bool isLoadingClients = true;
    QString localeName = QStringLiteral("fa");
    // The six texts; the screen writes the ones the accountant types straight into them.
    QString receiverName;
    QString amount;
    QString receiverAmount;
    QString commission;
    QString receiverPhone;
    QString note;

    // The stored transaction of an edit form.
    const std::optional<Transaction> &stored() const { return m_stored; }

    // --- Operations of the controls ----------------------------------------------------
    // Each answers true when the note text changed.
    bool setLocaleName(const QString &name);
    bool chooseRoute(MoneyRoute route);
    Refusal chooseDeposit(bool *noteChanged = nullptr);
    bool chooseWithdrawal();
    bool chooseSender(const std::optional<Client> &client);
    void chooseReceiverTypeClient();
    Refusal chooseReceiverTypeOther();
    bool chooseReceiver(const std::optional<Client> &client);
    // The self receiver of the add form: selfText is "Self" in the active language.
    void chooseSelf(const QString &selfText);
    bool chooseStatus(Status status);
    // A date from the picker; false (nothing changes) for the same instant in the same zone.
    bool chooseDate(const QDateTime &picked);
    // The clients answered by the store. An edit form then finds its stored parties.
    void clientsLoaded(const QList<Client> &loaded);
    void clientsFailed();
    // A client made on the add-client page: added once at the end, chosen on its side.
    void addNewClient(const Client &client, bool forReceiver);

    // The routes the route chooser offers: three when adding, all five when editing.
    QList<MoneyRoute> offeredRoutes() const;
    // The receiver list: the clients without the chosen sender.
    QList<Client> receiverChoices() const;
    static QString clientLabel(const Client &client);

    // Visibility: the receiver part exists for withdrawals only.
    bool showReceiverFields() const { return selectedType == TransactionType::Withdrawal; }
    bool showReceiverAmountFields() const
    {
        return selectedReceiverType == ReceiverType::Client ||
               selectedReceiverType == ReceiverType::Other;
    }
    bool showCustomReceiverField() const { return selectedReceiverType == ReceiverType::Other; }

    // --- Note ---------------------------------------------------------------------------
    // Recomposes the note text; true when it changed.
    bool syncPendingNote();
    // The note to send; nothing when it comes out empty.
    std::optional<QString> effectiveTransactionNote() const;

    // --- Amounts ------------------------------------------------------------------------
    // Persian digits to ASCII, "," and "٬" removed, "٫" read as the decimal point, trimmed.
    static QString normalizeAmount(const QString &text);
    // The typed amount under the ledger's amount rule (LedgerAmount::read, no sign), or nothing
    // when it is not one or is larger than the ledger keeps exactly.
    static std::optional<double> readAmount(const QString &text);
    // The number, or 0.
    static double parseAmount(const QString &text);
    // Shown in an amount field: grouped by three, Persian digits, decimals kept ("٫"), a
    // leading "-" for a negative amount; "۰" for zero.
    static QString formatAmountForField(double amount);

    // --- Safe warning ------------------------------------------------------------------
    // A confirmed Safe payment is compared with the Safe; nothing else reads it.
    bool needsSafeCheck() const;
    struct Payout
    {
        double amount = 0;
        Currency currency = Currency::Rial;
    };
    // The received amount in its currency when the field holds a number, else the sender
    // amount in the sender currency.
    Payout safePayout() const;
    // True when the safe's confirmed balance in the payout currency is less than the payout;
    // credit is added first (an edit's stored payout, see below).
    bool safeWouldGoNegative(const SafeSummary &safe, double credit = 0) const;

    // --- Drafts -------------------------------------------------------------------------
    // A new transaction. accountReceiverText: "To accountant account" in the active language
    // (the receiver of a deposit).
    TransactionDraft createDraft(const QString &accountReceiverText) const;
    // An edit. An amount field left as shown sends the stored amount exactly; a date never
    // picked sends the stored instant; a deposit sends no received amount (its field is hidden).
    TransactionDraft updateDraft() const;
    // What the stored transaction already took out of the Safe in the currency of the form's
    // received amount: only a confirmed Safe payment did.
    double editSafeCredit() const;

    // Whether leaving now would drop something the accountant typed or chose: in a new form
    // any amount, name, phone, typed note or chosen party; in an edit anything changed from
    // the stored transaction's fields as the form opened with them.
    bool hasTypedInput() const;

    // The created dialog's line: Dari words of the rounded sender amount (bank toman by the
    // receipt unit), the currency name and the amount in Persian digits in parentheses.
    QString createdAmountLine(const QString &currencyName, qint64 tomanScale) const;

private:
    bool noteChangedBy(bool addRecomposes, bool editRecomposes);
    // The parties as the note names them: who paid and who received.
    QString noteSenderName() const;
    QString noteReceiverName() const;
    // The parties as the row holds them.
    QString legSenderName() const;
    QString legReceiverName() const;
    bool editsReceivingLeg() const;
    bool ownAccountDeposit() const;
    void findAndSetClients();

    Mode m_mode = Mode::Add;
    std::optional<Transaction> m_stored;
    bool m_datePicked = false;
    QString m_shownAmount;
    QString m_shownReceiverAmount;
    QString m_shownCommission;
    QString m_openedNote;
    QString m_openedReceiverName;
    QString m_openedReceiverPhone;
};
