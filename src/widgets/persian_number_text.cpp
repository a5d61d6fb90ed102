/*
 * Keeps the given text unchanged in m_source while the label itself receives the converted digits,
 * so sourceText returns the original.
 */
#include "widgets/persian_number_text.h"

#include "utils/persian_number_utils.h"

PersianNumberText::PersianNumberText(const QString &text, QWidget *parent) : QLabel(parent)
{
    setSourceText(text);
}

void PersianNumberText::setSourceText(const QString &text)
{
    m_source = text;
    setText(PersianNumberUtils::toPersianDigits(text));
}
