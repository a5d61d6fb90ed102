// The transaction form page apart from its widgets, in its two modes (recording a new
// transaction, editing a stored one): the form and its rules (TransactionForm), the client
// load, the field checks shown on submission, the submission itself (Safe read, write, the
// receipt balance summary, the balance cache), the texts the page shows from the form, and the
// client handed back by the add-client page. A screen owns one and redraws on changed(); it
// dies with the screen, so an answer that arrives later is dropped. Only the newest client
// load changes the state.
#pragma once

#include "documents/receipt_image_service.h"
#include "l10n/app_localizations.h"
#include "l10n/transaction_localizations.h"
#include "models/accountant_profile.h"
#include "models/client_balance_row.h"
#include "models/reply.h"
#include "models/stored_transaction.h"
#include "models/transaction_form.h"
#include "providers/page_outcome.h"
#include "providers/transaction_form_checks.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class AuthProvider;

// How a submission or an add-client visit ended (PageOutcome). code: "" when ok; "busy" (one
// runs or the form is saved already), "invalid_fields" (the checks under the fields failed),
// "incomplete" (a chooser or Safe-payment check), "declined" (the Safe warning was not
// confirmed), the service's code or "refused", "connection", "no_client", "page_closed".
// message: the text to show, in the active language where the form words it itself.
class TransactionFormState : public QObject
{
    Q_OBJECT
public:
    // Where the clients, the Safe and the writes go: the local store behind the API client,
    // or a test's script. balanceSummary: the sender's stored nets (throws when they cannot be
    // read); profile: the signed-in accountant's profile (shop, receipt unit).
    struct Sources
    {
        std::function<QCoro::Task<Reply<QList<Client>>>()> clients;
        std::function<QCoro::Task<Reply<SafeSummary>>()> safeDashboard;
        std::function<QCoro::Task<Reply<StoredTransaction>>(TransactionDraft)> create;
        std::function<QCoro::Task<Reply<StoredTransaction>>(QString, TransactionDraft)> update;
        std::function<QCoro::Task<ClientBalanceRow>(QString)> balanceSummary;
        std::function<QCoro::Task<void>()> markBalancesDirty;
        std::function<AccountantProfile()> profile;

        static Sources standard(AuthProvider *auth);
    };
    // The texts typed straight into the form's fields.
    enum class Text { ReceiverName, Amount, ReceiverAmount, Commission, ReceiverPhone, Note };
    // The field checks' messages as of the last submission; empty when passed.
    struct FieldErrors
    {
        QString amount;
        QString commission;
        QString receivedAmount;
        QString receiverName;
    };
    // Answers yes when the accountant goes on although the Safe would go negative.
    using Confirm = std::function<QCoro::Task<bool>()>;
    // Opens the add-client page and answers what it closed with.
    using OpenPage = std::function<QCoro::Task<QVariant>()>;

    TransactionFormState(TransactionForm form, Sources sources, QObject *parent = nullptr);

    const TransactionForm &form() const { return m_form; }
    bool editing() const { return m_form.mode() == TransactionForm::Mode::Edit; }
    bool isSubmitting() const { return m_submitting; }
    // Saved: the form never writes again.
    bool isSaved() const { return m_saved; }
    const FieldErrors &fieldErrors() const { return m_fieldErrors; }
    const ClientBalanceRow &receiptBalanceSummary() const { return m_receiptBalanceSummary; }
    int clientsGeneration() const { return m_clientsGeneration; }
    const AppLocalizations &texts() const { return m_texts; }

    // The active texts; a new locale name recomposes the automatic note parts.
    void setTexts(const AppLocalizations &texts);

    // --- What the page shows -------------------------------------------------------------
    std::optional<Client> clientById(const QVariant &id) const;
    // The chooser label of a client, or the identifier when it is not in the list.
    QString clientLabel(const QVariant &id) const;
    QVariantList senderIds() const;
    QVariantList receiverIds() const;
    // The routes offered with their names (the edit page names the old route by its effect).
    QList<std::pair<MoneyRoute, QString>> routeChoices() const;
    bool showsLegNotice() const;
    bool showsAddClientRows() const { return !editing() && !m_form.isLoadingClients; }
    bool showsSelfButton() const;
    bool showsReceivedAmount() const;
    // The chooser checks, shown under the choosers at all times.
    QString senderChooserError() const
    {
        return TransactionFormChecks::senderChooserError(m_form, m_texts.transaction());
    }
    QString receiverChooserError() const
    {
        return TransactionFormChecks::receiverChooserError(m_form, m_texts.transaction());
    }
    // The created dialog's amount line in the active language and receipt unit.
    QString createdAmountLine() const;
    // The text and picture receipts of the form as it stands (the moment of sharing is now).
    QString receiptText() const;
    ReceiptImageData receiptImage() const;

    // --- The controls' acts; a refused change answers the warning to show ------------------
    void chooseRoute(MoneyRoute route);
    QString chooseDeposit();
    void chooseWithdrawal();
    void chooseSender(const QVariant &id);
    void chooseReceiverTypeClient();
    QString chooseReceiverTypeOther();
    void chooseReceiver(const QVariant &id);
    void chooseSelf();
    void chooseStatus(Status status);
    void chooseDate(const QDateTime &picked);
    void chooseSenderCurrency(Currency currency);
    void chooseReceiverCurrency(Currency currency);
    // Typing changes nothing else until the submission: no changed().
    void setText(Text which, const QString &text);

    // The active clients; a failure leaves the list as it was and ends the loading.
    QCoro::Task<void> loadClients();
    // Opens the add-client page once at a time; a client it hands back is added and chosen on
    // its side.
    QCoro::Task<PageOutcome> addNewClient(bool forReceiver, OpenPage open);
    // Checks, asks for the Safe warning when due, and writes (creates or updates). After a
    // creation the receipt balance summary is ready.
    QCoro::Task<PageOutcome> submit(Confirm confirmNegativeSafe);

    // A client handed back by the add-client page: a Client, or a created client's row map.
    static std::optional<Client> clientFromPage(const QVariant &result);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<PageOutcome> create(Confirm confirmNegativeSafe);
    QCoro::Task<PageOutcome> update(Confirm confirmNegativeSafe);
    QCoro::Task<void> prepareReceiptBalanceSummary(std::optional<ClientBalanceRow> fromAnswer);
    void touched();
    AccountantProfile profile() const;

    TransactionForm m_form;
    Sources m_sources;
    AppLocalizations m_texts;
    FieldErrors m_fieldErrors;
    ClientBalanceRow m_receiptBalanceSummary;
    bool m_submitting = false;
    bool m_saved = false;
    bool m_addingClient = false;
    int m_clientsGeneration = 0;
};
