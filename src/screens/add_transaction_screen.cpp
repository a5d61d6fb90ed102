/*
 * Starts the shared transaction form with the current time, converted from UTC to local, and the
 * standard sources for `auth`.
 */
#include "screens/add_transaction_screen.h"
#include "platform/clock.h"

AddTransactionScreen::AddTransactionScreen(AuthProvider *auth, QWidget *parent)
    : TransactionFormScreen(TransactionForm(Clock::instance().nowUtc().toLocalTime()),
                            TransactionFormState::Sources::standard(auth), {}, parent)
{
    setObjectName(QStringLiteral("addTransactionScreen"));
}
