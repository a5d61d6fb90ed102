// The one confirmation dialog of the application: a title, a text, room for more content, and
// Cancel beside the confirming action in a QDialogButtonBox. A destructive confirmation (delete,
// archive, end a session) keeps Cancel as the default button and the first focus, so Enter
// or a stray Return never performs it; the dialog follows the theme in effect and sizes itself
// to its content.
#pragma once

#include "utils/app_theme.h"
#include "widgets/rounded_surface_dialog.h"

#include <qcoro/qcorotask.h>

class QDialogButtonBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

struct Confirmation
{
    QString title;
    QString text; // may be empty
    QString confirmText;
    QString cancelText;
    bool destructive = true;
    // Element keys the dialog and its parts carry (tests find them by these names).
    QString name = QStringLiteral("confirmationDialog");
    QString titleName = QStringLiteral("confirmationTitle");
    QString textName = QStringLiteral("confirmationText");
    QString confirmName = QStringLiteral("confirmationConfirm");
    QString cancelName = QStringLiteral("confirmationCancel");
};

class ConfirmationDialog : public RoundedSurfaceDialog
{
    Q_OBJECT
public:
    // Laid out in parent's direction, over parent's window.
    ConfirmationDialog(const Confirmation &confirmation, QWidget *parent);

    QLabel *titleLabel() const { return m_title; }
    QLabel *textLabel() const { return m_text; }
    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *cancelButton() const { return m_cancel; }
    // Between the text and the buttons; callers add what the question needs (an amount, a field).
    QVBoxLayout *contentLayout() const { return m_content; }

    // Presents the dialog; true only when the action was confirmed. The dialog is deleted after.
    static QCoro::Task<bool> ask(ConfirmationDialog *dialog);

protected:
    void changeEvent(QEvent *event) override;

private:
    void restyle();

    bool m_destructive;
    QLabel *m_title = nullptr;
    QLabel *m_text = nullptr;
    QVBoxLayout *m_content = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
    QPushButton *m_confirm = nullptr;
    QPushButton *m_cancel = nullptr;
    Brightness m_styledFor = Brightness::light;
};

// Builds, presents and deletes a confirmation over parent; true when confirmed.
QCoro::Task<bool> askConfirmation(QWidget *parent, Confirmation confirmation);
