// The transaction form page, in its two modes: recording a new transaction (AddTransactionScreen)
// and editing a stored one (EditTransactionScreen). The state and rules are TransactionForm's;
// the page mirrors them in cards (date, route, type, sender, receiver, amounts, commission,
// status, note), checks and submits the form. Adding ends with the created dialog and the
// receipt and closes with true (AppNavigator::pop); editing runs the opener's callback and
// closes without a result.
#pragma once

#include "services/transaction_form.h"

#include "services/receipt_image_service.h"

#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>

class AppButton;
class AuthProvider;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class SearchableDropdown;
class TransactionLocalizations;

class TransactionFormScreen : public QWidget
{
    Q_OBJECT
public:
    ~TransactionFormScreen() override;

    const TransactionForm &form() const { return m_form; }
    bool isSubmitting() const { return m_isSubmitting; }
    // The receipt balance summary prepared after the last creation.
    const QVariantMap &receiptBalanceSummary() const { return m_receiptBalanceSummary; }
    // The text receipt of the form as it stands (the moment of sharing is now).
    QString buildTransactionReceipt() const;

    // The receipt picture's content of the form as it stands.
    ReceiptImageData buildReceiptImageData() const;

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
    // auth: the signed-in accountant (profile: shop name, address, receipt unit). onUpdated:
    // the edit opener's reload, run after a successful save.
    TransactionFormScreen(AuthProvider *auth, TransactionForm form, std::function<void()> onUpdated,
                          QWidget *parent);
    void changeEvent(QEvent *event) override;

private:
    void build();
    void retranslate();
    void refresh();
    void showFieldErrors();
    void warn(const QString &text);
    void afterChange(bool noteChanged);
    void showRefusal(TransactionForm::Refusal refusal);
    QCoro::Task<void> loadClients();
    QCoro::Task<void> selectDate();
    QCoro::Task<void> addNewClient(bool forReceiver);
    QCoro::Task<bool> confirmNegativeSafe();
    QCoro::Task<void> submitCreate();
    QCoro::Task<void> submitUpdate();
    bool editing() const { return m_form.mode() == TransactionForm::Mode::Edit; }
    QCoro::Task<bool> showTransactionCreatedDialog();
    QCoro::Task<void> prepareReceiptBalanceSummary(QVariantMap createResult);
    void close(bool created);
    QVariantMap profile() const;
    QString labelOf(const QVariant &clientId) const;
    std::optional<Client> clientById(const QVariant &clientId) const;

    QPointer<AuthProvider> m_auth;
    TransactionForm m_form;
    std::function<void()> m_onUpdated;
    bool m_isSubmitting = false;
    bool m_created = false;
    bool m_refreshing = false;
    QVariantMap m_receiptBalanceSummary;

    QLabel *m_title = nullptr;
    QFrame *m_legNotice = nullptr;
    QLabel *m_legTitle = nullptr;
    QLabel *m_legWarning = nullptr;
    QFrame *m_phoneCard = nullptr;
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
    QList<QFrame *> m_cards;
};
