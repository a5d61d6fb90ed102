#include "screens/add_transaction_screen.h"

AddTransactionScreen::AddTransactionScreen(AuthProvider *auth, QWidget *parent)
    : TransactionFormScreen(auth, TransactionForm(QDateTime::currentDateTime()), {}, parent)
{
    setObjectName(QStringLiteral("addTransactionScreen"));
}
