/*
 * Turns the state of a transaction form into messages for the accountant, where an empty text
 * means that nothing is wrong. The field checks judge what was typed, the chooser checks what was
 * picked, and submissionWarning() covers the combinations that a single field cannot show. The
 * functions keep no state and change nothing in the form, so they can be called in any order and
 * as often as needed.
 */
#include "providers/transaction_form_checks.h"

#include "l10n/transaction_localizations.h"
#include "models/ledger_amount.h"
#include "models/transaction_form.h"
#include "utils/single_line_text.h"

namespace TransactionFormChecks {

namespace {

// Why a typed amount was not taken: too large names the largest amount, anything else asks
// for a number.
QString readingError(const QString &text, const TransactionLocalizations &texts)
{
    const LedgerAmount::Reading reading = LedgerAmount::read(text);
    if (reading.ok())
        return {};
    return reading.problem == LedgerAmount::Problem::TooLarge ? texts.txAmountTooLarge()
                                                              : texts.txValidNumber();
}

} // namespace

QString senderAmountError(const TransactionForm &form, const TransactionLocalizations &texts)
{
    // The sender's amount is the one amount that must be filled in; an empty receiver amount or
    // commission passes its field check.
    if (form.amount.isEmpty())
        return texts.txEnterAmount();
    return readingError(form.amount, texts);
}

QString receiverAmountError(const TransactionForm &form, const TransactionLocalizations &texts)
{
    // Text left in a hidden receiver field is not judged, so it cannot block a submission through
    // a field the user does not see.
    if (!form.showReceiverFields() || form.receiverAmount.isEmpty())
        return {};
    return readingError(form.receiverAmount, texts);
}

QString commissionError(const TransactionForm &form, const TransactionLocalizations &texts)
{
    if (form.commission.isEmpty())
        return {};
    return readingError(form.commission, texts);
}

QString receiverNameError(const TransactionForm &form, const TransactionLocalizations &texts)
{
    // The name is cleaned before the test, so one with nothing left after cleaning counts as
    // missing. A missing name is reported ahead of one that is too long.
    if (form.showReceiverFields() && form.showCustomReceiverField() &&
        SingleLineText::clean(form.receiverName).isEmpty())
        return texts.txEnterReceiverName();
    if (form.showReceiverFields() && form.showCustomReceiverField() &&
        !SingleLineText::nameFits(form.receiverName))
        return texts.txNameTooLong();
    return {};
}

bool hasFieldErrors(const TransactionForm &form, const TransactionLocalizations &texts)
{
    // Works the messages out again instead of reading stored ones, and stops at the first that is
    // not empty.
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
    // Only the first problem is returned, so the order decides what the user is told: sender, then
    // receiver, then the Safe amount.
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
        // The field check lets an empty received amount through, but a withdrawal by the Safe
        // route needs one above zero, so both an empty text and a zero end in this warning.
        if (received.isEmpty() || TransactionForm::parseAmount(received) <= 0)
            return texts.txSafeWithdrawalReceiverAmount();
    }
    return {};
}

} // namespace TransactionFormChecks
