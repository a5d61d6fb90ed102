#include "providers/transaction_form_checks.h"

#include "l10n/transaction_localizations.h"
#include "models/transaction_form.h"
#include "utils/single_line_text.h"

namespace TransactionFormChecks {

QString senderAmountError(const TransactionForm &form, const TransactionLocalizations &texts)
{
    if (form.amount.isEmpty())
        return texts.txEnterAmount();
    return TransactionForm::readAmount(form.amount) ? QString() : texts.txValidNumber();
}

QString receiverAmountError(const TransactionForm &form, const TransactionLocalizations &texts)
{
    if (!form.showReceiverFields() || form.receiverAmount.isEmpty())
        return {};
    return TransactionForm::readAmount(form.receiverAmount) ? QString() : texts.txValidNumber();
}

QString commissionError(const TransactionForm &form, const TransactionLocalizations &texts)
{
    if (form.commission.isEmpty())
        return {};
    return TransactionForm::readAmount(form.commission) ? QString() : texts.txValidNumber();
}

QString receiverNameError(const TransactionForm &form, const TransactionLocalizations &texts)
{
    if (form.showReceiverFields() && form.showCustomReceiverField() &&
        SingleLineText::clean(form.receiverName).isEmpty())
        return texts.txEnterReceiverName();
    return {};
}

bool hasFieldErrors(const TransactionForm &form, const TransactionLocalizations &texts)
{
    return !senderAmountError(form, texts).isEmpty() ||
           !receiverAmountError(form, texts).isEmpty() || !commissionError(form, texts).isEmpty() ||
           !receiverNameError(form, texts).isEmpty();
}

QString senderChooserError(const TransactionForm &form, const TransactionLocalizations &texts)
{
    return form.selectedSender ? QString() : texts.txSelectSender();
}

QString receiverChooserError(const TransactionForm &form, const TransactionLocalizations &texts)
{
    return form.selectedReceiverType == ReceiverType::Client && !form.selectedReceiver
               ? texts.txSelectReceiver()
               : QString();
}

QString submissionWarning(const TransactionForm &form, const TransactionLocalizations &texts)
{
    if (!form.selectedSender)
        return texts.txSelectSender();
    const bool withdrawal = form.selectedType == TransactionType::Withdrawal;
    if (withdrawal && form.selectedReceiverType == ReceiverType::Client && !form.selectedReceiver)
        return texts.txSelectReceiver();
    if (withdrawal && form.selectedReceiverType == ReceiverType::Other &&
        SingleLineText::clean(form.receiverName).isEmpty())
        return texts.txEnterReceiverName();
    if (form.selectedMoneyRoute == MoneyRoute::Safe && withdrawal) {
        const QString received = form.receiverAmount.trimmed();
        if (received.isEmpty() || TransactionForm::parseAmount(received) <= 0)
            return texts.txSafeWithdrawalReceiverAmount();
    }
    return {};
}

} // namespace TransactionFormChecks
