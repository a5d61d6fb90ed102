// The transaction form's checks as texts in the accountant's language: the message, or an
// empty text. The form holds what is typed and chosen; what a refusal says lives up here, with
// the texts.
#pragma once

#include <QString>

class TransactionForm;
class TransactionLocalizations;

namespace TransactionFormChecks {

// Field checks, run on submission.
QString senderAmountError(const TransactionForm &form, const TransactionLocalizations &texts);
QString receiverAmountError(const TransactionForm &form, const TransactionLocalizations &texts);
QString commissionError(const TransactionForm &form, const TransactionLocalizations &texts);
QString receiverNameError(const TransactionForm &form, const TransactionLocalizations &texts);
// Any field check failing.
bool hasFieldErrors(const TransactionForm &form, const TransactionLocalizations &texts);
// Chooser checks shown under the choosers at all times.
QString senderChooserError(const TransactionForm &form, const TransactionLocalizations &texts);
QString receiverChooserError(const TransactionForm &form, const TransactionLocalizations &texts);
// The checks the field checks do not cover (sender, receiver, receiver name, the Safe
// payment's received amount): the warning to show, or an empty text.
QString submissionWarning(const TransactionForm &form, const TransactionLocalizations &texts);

} // namespace TransactionFormChecks
