// The transaction form page, in its two modes: recording a new transaction (AddTransactionScreen)
// and editing a stored one (EditTransactionScreen). The state, its rules and its async work are
// TransactionFormState's; the page mirrors it in cards (date, route, type, sender, receiver,
// amounts, commission, status, note), forwards the accountant's acts and shows the dialogs.
// Adding ends with the created dialog and the receipt and closes with true; editing runs the
// opener's callback and closes without a result.
#pragma once

#include "providers/transaction_form_state.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class AppButton;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class SearchableDropdown;

class TransactionFormScreen : public QWidget
{
    Q_OBJECT
public:
    ~TransactionFormScreen() override;

    const TransactionFormState &state() const { return *m_state; }
    const TransactionForm &form() const { return m_state->form(); }

    // Hands the text and picture receipts to the receipts' sharing dialog; tests replace it
    // (none: the sharing dialog).
    using ReceiptSharer =
        std::function<QCoro::Task<void>(QWidget *context, QString text, ReceiptImageData data)>;
    static void setReceiptSharer(ReceiptSharer sharer);

    // Runs the submission (the create button's action); completes when it has ended.
    QCoro::Task<void> submitForm();

Q_SIGNALS:
    // The page closed itself; true after a successful creation or save.
    void finished(bool created);

protected:
    // sources: the state's (the standard ones take the signed-in accountant's profile: shop
    // name, address, receipt unit). onUpdated: the edit opener's reload, run after a save.
    TransactionFormScreen(TransactionForm form, TransactionFormState::Sources sources,
                          std::function<void()> onUpdated, QWidget *parent);
    void changeEvent(QEvent *event) override;
    // Escape or the back key: leave(), as the back arrow.
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Leaves the page; with typed input it asks first and stays unless the accountant
    // discards it.
    QCoro::Task<void> leave();
    void build();
    void addDateCard(QWidget *list);
    void addRouteCard(QWidget *list);
    void addTypeCard(QWidget *list);
    void addSenderCard(QWidget *list);
    void addReceiverCard(QWidget *list);
    void addAmountCard(QWidget *list);
    void addCommissionCard(QWidget *list);
    void addReceivedCard(QWidget *list);
    void addStatusCard(QWidget *list);
    void addNoteCard(QWidget *list);
    void addEditCards(QWidget *list);
    // What a field's edits tell the state.
    std::function<void(QLineEdit *)> typed(TransactionFormState::Text which);
    void retranslate();
    void refresh();
    void warn(const QString &text);
    QCoro::Task<void> selectDate();
    void addNewClient(bool forReceiver);
    QCoro::Task<bool> confirmNegativeSafe();
    bool editing() const { return m_state->editing(); }
    QCoro::Task<bool> showTransactionCreatedDialog();
    void close(bool created);

    std::unique_ptr<TransactionFormState> m_state;
    std::function<void()> m_onUpdated;
    bool m_refreshing = false;
    bool m_asking = false;
    bool m_submitTried = false;

    QLabel *m_title = nullptr;
    QFrame *m_legNotice = nullptr;
    QLabel *m_legTitle = nullptr;
    QLabel *m_legWarning = nullptr;
    QLabel *m_dateTitle = nullptr;
    QPushButton *m_dateButton = nullptr;
    QLabel *m_routeTitle = nullptr;
    QComboBox *m_route = nullptr;
    QLabel *m_routeWarning = nullptr;
    QLabel *m_typeTitle = nullptr;
    QPushButton *m_typeDeposit = nullptr;
    QPushButton *m_typeWithdrawal = nullptr;
    QProgressBar *m_senderLoading = nullptr;
    QPushButton *m_addSender = nullptr;
    SearchableDropdown *m_sender = nullptr;
    QFrame *m_receiverCard = nullptr;
    QLabel *m_receiverTitle = nullptr;
    QPushButton *m_receiverTypeClient = nullptr;
    QPushButton *m_receiverTypeOther = nullptr;
    QPushButton *m_selfButton = nullptr;
    QPushButton *m_addReceiver = nullptr;
    SearchableDropdown *m_receiver = nullptr;
    QLabel *m_receiverNameLabel = nullptr;
    QLineEdit *m_receiverName = nullptr;
    QLabel *m_receiverNameError = nullptr;
    QLabel *m_receiverPhoneLabel = nullptr;
    QLineEdit *m_receiverPhone = nullptr;
    QLabel *m_amountTitle = nullptr;
    QLineEdit *m_amount = nullptr;
    QComboBox *m_senderCurrency = nullptr;
    QLabel *m_amountError = nullptr;
    QLabel *m_commissionTitle = nullptr;
    QLabel *m_commissionNotice = nullptr;
    QLineEdit *m_commission = nullptr;
    QLabel *m_commissionError = nullptr;
    QFrame *m_receivedCard = nullptr;
    QLabel *m_receivedTitle = nullptr;
    QLineEdit *m_receivedAmount = nullptr;
    QComboBox *m_receiverCurrency = nullptr;
    QLabel *m_receivedError = nullptr;
    QLabel *m_statusTitle = nullptr;
    QComboBox *m_status = nullptr;
    QLabel *m_noteTitle = nullptr;
    QPlainTextEdit *m_note = nullptr;
    AppButton *m_create = nullptr;
    QProgressBar *m_createProgress = nullptr;
};
