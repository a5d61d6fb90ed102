// Dialogs that check (and write) before they close. A dialog that closed on an invalid amount
// or a refused code lost what was typed, and its message showed behind it, or as a blue notice
// on the page. Here the accept button runs an attempt while the dialog stays open: a refusal
// is shown inside the dialog, as an error beside its field, and everything typed stays.
#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

#include <functional>

class QAbstractButton;
class QDialog;
class QLabel;
class QWidget;

namespace DialogSubmit {

// attempt answers true when the dialog may close (it is then accepted) and false when it has
// shown why it may not. While an attempt runs the button is disabled, so a double click or a
// second Enter runs nothing twice. The caller does not connect the button to accept(). The
// dialog may be closed (a tap outside) while the attempt awaits: after each await the attempt
// checks that the dialog still lives before it touches the dialog's widgets.
void wire(QDialog *dialog, QAbstractButton *acceptButton,
          std::function<QCoro::Task<bool>()> attempt);

// An error line for a dialog field: wrapped, in the theme's error colour, hidden while empty.
QLabel *errorLine(QWidget *parent, const QString &objectName);
// Shows message in line (an empty message hides it).
void showError(QLabel *line, const QString &message);

} // namespace DialogSubmit
