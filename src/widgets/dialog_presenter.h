// Shows a dialog over its window the way every dialog and sheet of the application appears:
// the window dimmed by a barrier that closes the dialog on a tap outside it, and an awaitable
// answer. The dialog is not deleted here: callers read its choice first, then delete it.
#pragma once

#include <qcoro/qcorotask.h>

class QDialog;

// Completes with the dialog's result code when it finishes, or QDialog::Rejected when it is
// destroyed while open (its window went away).
QCoro::Task<int> presentDialog(QDialog *dialog);
