// The page on which the accountant records one new transaction (route "/add-transaction"). It
// closes with true after a successful creation, so the opener can reload.
#pragma once

#include "screens/transaction_form_screen.h"

class AddTransactionScreen : public TransactionFormScreen
{
    Q_OBJECT
public:
    static inline const QString kRoute = QStringLiteral("/add-transaction");
    explicit AddTransactionScreen(AuthProvider *auth, QWidget *parent = nullptr);
};
