/*
 * Passes each user edit and its caret through the formatter, puts a changed result back into the
 * field and reports it through textEdited again.
 */
#include "widgets/formatted_line_edit.h"

FormattedLineEdit::FormattedLineEdit(std::shared_ptr<const TextInputFormatter> formatter,
                                     QWidget *parent)
    : QLineEdit(parent), m_formatter(std::move(formatter))
{
    connect(this, &QLineEdit::textEdited, this, &FormattedLineEdit::reformat);
}

void FormattedLineEdit::reformat(const QString &text)
{
    if (m_applying || !m_formatter)
        return;
    const TextInputValue typed = TextInputValue::withCaret(text, cursorPosition());
    const TextInputValue shown = m_formatter->format(typed);
    // The closing textEdited runs this method once more, so the recursion ends only when the
    // formatter returns its own output unchanged.
    if (shown == typed)
        return;
    m_applying = true;
    setText(shown.text);
    // A negative extent puts the caret at the end; an extent of 9 in a 5-character text is cut to
    // 5.
    const int caret = shown.selectionExtent < 0 ? int(shown.text.size()) : shown.selectionExtent;
    setCursorPosition(qBound(0, caret, int(shown.text.size())));
    m_applying = false;
    // setText does not report an edit; listeners of the user's edits see the shown text.
    Q_EMIT textEdited(shown.text);
}
