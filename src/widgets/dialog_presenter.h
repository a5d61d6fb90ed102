// Shows a dialog over its window the way every dialog and sheet of the application appears:
// the window dimmed by a barrier that closes the dialog on a tap outside it, and an awaitable
// answer. The dialog is not deleted here: callers read its choice first, then delete it.
#pragma once

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QDialog;

// Completes with the dialog's result code when it finishes, or QDialog::Rejected when it is
// destroyed while open (its window went away).
QCoro::Task<int> presentDialog(QDialog *dialog);

// Tests answer dialogs in place of a user. While an answerer is installed it sees every dialog
// as it is presented: a result code closes the dialog with it (the dialog never shows), nothing
// lets it show as usual. An empty function removes the answerer.
using DialogAnswerer = std::function<std::optional<int>(QDialog *dialog)>;
void setDialogAnswerer(DialogAnswerer answerer);
