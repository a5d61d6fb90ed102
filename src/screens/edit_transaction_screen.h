// The page on which the accountant changes one stored transaction. The transaction list, the
// report's pending dialog and the statement's list open it with the transaction and their
// reload; it runs that reload after a successful save and closes without a result.
#pragma once

#include "screens/transaction_form_screen.h"

class EditTransactionScreen : public TransactionFormScreen
{
    Q_OBJECT
public:
    EditTransactionScreen(const Transaction &transaction, std::function<void()> onUpdated,
                          QWidget *parent = nullptr);
};
