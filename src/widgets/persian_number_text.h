// A label that shows its text with ASCII digits written as Persian digits, with whatever
// style and alignment it is given.
#pragma once

#include <QLabel>

class PersianNumberText : public QLabel
{
    Q_OBJECT
public:
    explicit PersianNumberText(const QString &text = {}, QWidget *parent = nullptr);

    // The text as given; the label shows it with Persian digits.
    QString sourceText() const { return m_source; }
    void setSourceText(const QString &text);

private:
    QString m_source;
};
