// The receipt share dialog and the entry points the transaction and statement screens call:
// shareReceipt renders the receipt image and offers the targets; share offers them for the
// receipt text alone. Messages appear over the calling screen only while it is open.
#pragma once

#include "documents/receipt_image_service.h"
#include "documents/receipt_share_service.h"

#include <QDialog>
#include <qcoro/qcorotask.h>

#include <optional>

class ReceiptShareDialog : public QDialog
{
    Q_OBJECT
public:
    ReceiptShareDialog(const QString &localeName, QWidget *parent = nullptr);

    // The target pressed; nothing after Cancel or a dismissal.
    std::optional<ReceiptShareTarget> choice() const { return m_choice; }

private:
    std::optional<ReceiptShareTarget> m_choice;
};

namespace ReceiptShare {

// Renders data, then the dialog with the image; the text-only dialog when rendering gives
// nothing. Never fails towards the caller.
QCoro::Task<void> shareReceipt(QWidget *screen, QString text, ReceiptImageData data);
// The text-only dialog.
QCoro::Task<void> share(QWidget *screen, QString text);

} // namespace ReceiptShare
