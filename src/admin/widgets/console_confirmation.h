// The console's yes/no question: the application's confirmation dialog with the console's
// Persian Cancel ("انصراف") and the element keys its pages are tapped by.
#pragma once

#include "widgets/confirmation_dialog.h"

namespace ConsoleConfirmation {

// Element keys of the dialog and its parts; most console pages use these.
struct Keys
{
    QString dialog = QStringLiteral("confirmationDialog");
    QString title = QStringLiteral("confirmTitle");
    QString text = QStringLiteral("confirmText");
    QString accept = QStringLiteral("confirmAccept");
    QString cancel = QStringLiteral("confirmCancel");
};

// Asks over page; true only when the action was confirmed and page still lives.
QCoro::Task<bool> ask(QWidget *page, QString title, QString text, QString confirmText,
                      bool destructive, Keys keys);

// The administrator's sign-out question, one for the drawer and the profile; Cancel is the
// default.
QCoro::Task<bool> askSignOut(QWidget *page);

} // namespace ConsoleConfirmation
