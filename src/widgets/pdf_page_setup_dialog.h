// Asks for the paper size and the orientation before a PDF is built.
#pragma once

#include "documents/pdf/pdf_page_format.h"

#include <QDialog>
#include <qcoro/qcorotask.h>

#include <optional>

class QComboBox;

class PdfPageSetupDialog : public QDialog
{
    Q_OBJECT
public:
    PdfPageSetupDialog(const QString &localeName, const PdfPageFormat &current,
                       QWidget *parent = nullptr);

    PdfPageSetupState state() const { return m_state; }

    // The chosen format, or nothing when the dialog is cancelled or dismissed, or when the
    // screen has closed. The orientation flag is accepted for every caller and changes
    // nothing: both selectors are always shown.
    static QCoro::Task<std::optional<PdfPageFormat>>
    choosePageFormat(QWidget *screen, PdfPageFormat current,
                     bool allowMobileOrientationSelection = false);

private:
    PdfPageSetupState m_state;
    QComboBox *m_paper = nullptr;
    QComboBox *m_orientation = nullptr;
};
