#include "screens/add_transaction_screen.h"
#include "platform/clock.h"

AddTransactionScreen::AddTransactionScreen(AuthProvider *auth, QWidget *parent)
    : TransactionFormScreen(auth, TransactionForm(Clock::instance().nowUtc().toLocalTime()), {}, parent)
{
    setObjectName(QStringLiteral("addTransactionScreen"));
}
