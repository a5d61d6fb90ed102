// A line edit that runs a text input formatter after every edit the user makes, as the
// ledger's digit, phone and amount fields need.
#pragma once

#include "utils/text_input_formatters.h"

#include <QLineEdit>

#include <memory>

class FormattedLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    FormattedLineEdit(std::shared_ptr<const TextInputFormatter> formatter,
                      QWidget *parent = nullptr);

private:
    void reformat(const QString &text);

    std::shared_ptr<const TextInputFormatter> m_formatter;
    bool m_applying = false;
};
