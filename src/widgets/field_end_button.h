// A button that sits inside a text field at the field's end side (right in left-to-right, left
// in right-to-left), such as a password's show/hide eye. The field's text keeps clear of it in
// either direction, and follows when the direction changes: text never runs under the button.
#pragma once

class QAbstractButton;
class QLineEdit;

namespace FieldEndButton {

// Places button (of fixed size) in field and keeps the field's end text margin at its width.
void attach(QLineEdit *field, QAbstractButton *button);

} // namespace FieldEndButton
