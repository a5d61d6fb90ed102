// Shows a dialog over its window the way every dialog and sheet of the application appears:
// the window dimmed by a barrier that closes the dialog on a tap outside it, and an awaitable
// answer. presentDialog does not delete the dialog; presentAndDispose does, once it is over.
#pragma once

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QDialog;

// Completes with the dialog's result code when it finishes, or QDialog::Rejected when it is
// destroyed while open (its window went away).
QCoro::Task<int> presentDialog(QDialog *dialog);

// Presents a dialog that its page owns and disposes of it afterwards. The page (and with it
// the dialog) may be gone by the time the dialog ends, so the dialog is never touched after the
// await unless it still lives: readWhileAlive then reads what the caller needs of it, and the
// dialog is deleted later, never twice. A dialog that went away answers QDialog::Rejected.
QCoro::Task<int> presentAndDispose(QDialog *dialog, std::function<void()> readWhileAlive = {});

// Tests answer dialogs in place of a user. While an answerer is installed it sees every dialog
// as it is presented: a result code closes the dialog with it (the dialog never shows), nothing
// lets it show as usual. An empty function removes the answerer.
using DialogAnswerer = std::function<std::optional<int>(QDialog *dialog)>;
void setDialogAnswerer(DialogAnswerer answerer);
