/*
 * Runs a dialog's submit step while the dialog stays open, and accepts the dialog only when the
 * step answers true. wire() disables the button and starts run(), which awaits the attempt and
 * then enables the button again; errorLine() and showError() give the attempt a place to say why
 * it refused.
 */
#include "widgets/dialog_submit.h"

#include "utils/owned_task.h"
#include "widgets/app_theme_applier.h"
#include "widgets/start_alignment.h"
#include "widgets/themed_text.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QPointer>

namespace DialogSubmit {

namespace {

// Either widget can be deleted while the attempt is suspended, hence the guarded pointers. After
// an exception the button is enabled before the exception travels on, so the user can try again.
QCoro::Task<void> run(QPointer<QDialog> dialog, QPointer<QAbstractButton> button,
                      std::function<QCoro::Task<bool>()> attempt)
{
    bool done = false;
    try {
        QCoro::Task<bool> attempting = attempt();
        done = co_await std::move(attempting);
    } catch (...) {
        if (button)
            button->setEnabled(true);
        throw;
    }
    if (!dialog)
        co_return;
    if (button)
        button->setEnabled(true);
    if (done)
        dialog->accept();
}

// Palette and an own style rule: a dialog's style sheet that colours its labels would
// otherwise paint the error as ordinary text.
void paintAsError(QLabel *line)
{
    const QColor colour = AppThemeApplier::current().scheme.error;
    setLabelColour(line, colour);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name(QColor::HexArgb)));
}

} // namespace

void wire(QDialog *dialog, QAbstractButton *acceptButton,
          std::function<QCoro::Task<bool>()> attempt)
{
    QPointer<QDialog> guard(dialog);
    QPointer<QAbstractButton> button(acceptButton);
    QObject::connect(acceptButton, &QAbstractButton::clicked, dialog, [guard, button, attempt] {
        if (!guard || !button || !button->isEnabled())
            return;
        // Must come before run() is called: a QCoro task starts at once, and an attempt that never
        // suspends has already enabled the button again when run() returns.
        button->setEnabled(false);
        OwnedTask::start(guard.data(), run(guard, button, attempt), "dialogSubmit");
    });
}

QLabel *errorLine(QWidget *parent, const QString &objectName)
{
    auto *line = new QLabel(parent);
    line->setObjectName(objectName);
    line->setWordWrap(true);
    line->setFont(themedFont(12, 500));
    StartAlignment::apply(line);
    paintAsError(line);
    line->hide();
    return line;
}

void showError(QLabel *line, const QString &message)
{
    if (!line)
        return;
    // Painted again for each message, so the line takes the error colour of the theme now in use.
    paintAsError(line);
    line->setText(message);
    line->setVisible(!message.isEmpty());
}

} // namespace DialogSubmit
