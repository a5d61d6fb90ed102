/*
 * Hands the shared transaction form a form made from the stored transaction, the standard sources
 * and the caller's reload.
 */
#include "screens/edit_transaction_screen.h"

EditTransactionScreen::EditTransactionScreen(const Transaction &transaction,
                                             std::function<void()> onUpdated, QWidget *parent)
    : TransactionFormScreen(TransactionForm(transaction), TransactionFormState::Sources::standard(nullptr),
                            std::move(onUpdated), parent)
{
    setObjectName(QStringLiteral("editTransactionScreen"));
}
