#include "screens/edit_transaction_screen.h"

EditTransactionScreen::EditTransactionScreen(const Transaction &transaction,
                                             std::function<void()> onUpdated, QWidget *parent)
    : TransactionFormScreen(nullptr, TransactionForm(transaction), std::move(onUpdated), parent)
{
    setObjectName(QStringLiteral("editTransactionScreen"));
}
