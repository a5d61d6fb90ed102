// The client list's two service flows: archiving or closing a client account after the
// service's preflight, and resetting a client's sign-in password. Passwords live only in the
// dialogs' fields, the request and the success dialog: nothing keeps or logs them.
#include "screens/client_list_screen.h"

#include "l10n/app_localizations.h"
#include "providers/client_archive_display.h"
#include "screens/client_screen_parts.h"
#include "utils/app_colors.h"
#include "utils/owned_task.h"
#include "widgets/app_button.h"
#include "widgets/app_icons.h"
#include "widgets/app_message.h"
#include "widgets/app_theme_applier.h"
#include "widgets/bottom_sheet.h"
#include "widgets/dialog_presenter.h"
#include "widgets/spinner_dialog.h"
#include "widgets/themed_text.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace ClientScreenParts;

namespace {

// Direction and locale are copied by hand because a top-level window does not inherit them from
// its parent widget.
QDialog *plainDialog(QWidget *context, const QString &name)
{
    auto *dialog = new QDialog(context->window());
    dialog->setObjectName(name);
    dialog->setLayoutDirection(context->layoutDirection());
    dialog->setLocale(context->locale());
    // The window's width less 32, held between 280 and 440: a window of 360 gives 328, one of 1000
    // gives 440 and one of 200 still gives 280.
    dialog->setMinimumWidth(qMin(440, qMax(280, context->window()->width() - 32)));
    return dialog;
}

QLabel *heading(const QString &text, int size, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(themedFont(size, 700));
    return label;
}

// The field's message under it (empty: hidden).
QLabel *fieldError(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setWordWrap(true);
    setLabelColour(label, AppThemeApplier::current().scheme.error);
    // A hidden label takes no room in the layout, so the form has no gap until there is a message.
    label->hide();
    return label;
}

// A tappable entry of the archive-or-close sheet.
AppButton *sheetEntry(const QString &title, AppButtonVariant variant, QDialog *sheet, int answer)
{
    // The answer becomes the dialog's result code, which is what the coroutine showing the sheet
    // receives from its await.
    auto *button = new AppButton(title, [sheet, answer] { sheet->done(answer); }, variant, QIcon(),
                                 true);
    return button;
}

// The sheet that asks whether to archive the current transactions or close the account; its
// rows keep clear of the sheet's edges, as the other sheets' do. Built outside the coroutine
// that shows it.
BottomSheet *archiveOrCloseSheet(QWidget *owner, const Client &client, const AppLocalizations &l10n,
                                 int archiveAnswer, int closeAnswer)
{
    const AppTheme &theme = AppThemeApplier::current();
    auto *sheet = new BottomSheet(owner);
    sheet->setObjectName(QStringLiteral("archiveOrCloseSheet"));
    sheet->addDragHandle();
    auto *body = new QVBoxLayout;
    body->setContentsMargins(24, 8, 24, 24);
    body->setSpacing(8);
    sheet->column()->addLayout(body);
    body->addWidget(heading(client.fullName, 20, sheet));
    auto *notice = new QLabel(l10n.archiveEligibilityNotice(), sheet);
    notice->setWordWrap(true);
    body->addWidget(notice);
    const QColor secondary = AppColors::textSecondaryThemed(theme.brightness);
    // One row for each choice. The answer numbers come from the caller, so the sheet and the code
    // that compares the result share one definition.
    const struct
    {
        QString title;
        QString subtitle;
        bool danger;
        int answer;
        QString name;
    } entries[] = {{l10n.archiveCurrentTransactions(), l10n.archiveCurrentTransactionsSubtitle(),
                    false, archiveAnswer, QStringLiteral("archiveCurrentTransactions")},
                   {l10n.closeClientAccount(), l10n.closeClientAccountSubtitle(), true, closeAnswer,
                    QStringLiteral("closeClientAccount")}};
    for (const auto &e : entries) {
        auto *button = sheetEntry(e.title, e.danger ? AppButtonVariant::danger : AppButtonVariant::secondary,
                                  sheet, e.answer);
        button->setObjectName(e.name);
        body->addSpacing(4);
        body->addWidget(button);
        auto *line = new QLabel(e.subtitle, sheet);
        line->setWordWrap(true);
        setLabelColour(line, secondary);
        body->addWidget(line);
    }
    return sheet;
}

} // namespace

void ClientListScreen::showProgress()
{
    // An earlier spinner is closed first; otherwise m_progress would be overwritten and nothing
    // could close the old one.
    closeProgress();
    auto *dialog = new SpinnerDialog(window());
    dialog->setObjectName(QStringLiteral("clientLifecycleProgress"));
    m_progress = dialog;
    // Started as a task and not awaited, so the caller goes on to its request while the spinner is
    // up. closeProgress() ends it.
    OwnedTask::start(this, presentDialog(dialog), "presentDialog");
}

void ClientListScreen::closeProgress()
{
    if (m_progress) {
        QDialog *dialog = m_progress;
        // Cleared before done(), because done() emits signals and may run code that comes back
        // here; a second call then finds nothing to close.
        m_progress = nullptr;
        if (dialog->isVisible())
            dialog->done(QDialog::Accepted);
        // Deletion waits for the event loop, so code resumed by done() can still finish with the
        // dialog.
        dialog->deleteLater();
    }
}

// Runs in four steps: ask which change is wanted, let the service check the client, show the
// figures and ask for confirmation, then make the change. Leaving any dialog without a choice, or
// a failed check, ends the flow with nothing changed. The client is taken by value because the
// coroutine outlives the caller's statement and a reference could dangle after the first await.
QCoro::Task<void> ClientListScreen::archiveOrCloseClient(Client client)
{
    // The screen can be destroyed while the coroutine is suspended. After each await this pointer
    // is tested before the screen is used again, and later steps go through it instead of through
    // this.
    QPointer<ClientListScreen> self(this);
    const AppLocalizations l10n = catalogue(this);
    // The values keep clear of QDialog's own results, 0 for rejected and 1 for accepted, so a
    // sheet that is merely dismissed matches neither answer.
    enum Answer { none = 0, archive = 10, close = 11 };

    BottomSheet *sheet = archiveOrCloseSheet(this, client, l10n, archive, close);
    QCoro::Task<int> asking = presentAndDispose(sheet);
    const int chosen = co_await std::move(asking);
    if (!self || (chosen != archive && chosen != close))
        co_return;
    const bool closing = chosen == close;

    self->showProgress();
    QCoro::Task<ClientLifecycleOutcome> checking = self->m_state->preflight(client);
    const ClientLifecycleOutcome checked = co_await std::move(checking);
    if (!self)
        co_return;
    // Closed before the result is looked at, so neither the error message nor the confirmation
    // appears with the spinner still up.
    self->closeProgress();
    if (!checked.ok) {
        AppMessage::snackBar(self, AppMessageKind::error,
                             ClientArchiveDisplay::failureText(checked.failure, l10n));
        co_return;
    }
    // Refers into a local of the coroutine, which stays alive across the awaits below. The same
    // preflight is handed to changeLifecycle(), so the request carries the figures the user
    // confirmed.
    const ArchivePreflight &preflight = checked.preflight;

    const QString balances = ClientArchiveDisplay::formatArchiveBalances(preflight.balances, l10n);
    auto *dialog = plainDialog(self, QStringLiteral("archiveOrCloseConfirm"));
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(8);
    column->addWidget(heading(closing ? l10n.closeAccountFor(client.fullName)
                                      : l10n.closeTransactionPeriodFor(client.fullName),
                              18, dialog));
    // The lines, the note and the reason field go into a scroll area, while the heading and the
    // buttons stay outside it. On a low window the text scrolls and the buttons remain in reach.
    auto *content = new QWidget;
    auto *lines = new QVBoxLayout(content);
    lines->setContentsMargins(0, 0, 0, 0);
    for (const QString &text :
         {l10n.confirmedTransactionCount(int(preflight.confirmedTransactions)),
          l10n.pendingTransactionCount(int(preflight.pendingTransactions)),
          l10n.finalBalance(balances), l10n.affectedCurrentPeriod(client.fullName)}) {
        // The digits are converted after the sentence is put together, so counts, balances and any
        // digits in the name come out in the same script.
        auto *label = new QLabel(l10n.localDigits(text), content);
        label->setObjectName(QStringLiteral("archiveConfirmLine"));
        label->setWordWrap(true);
        lines->addWidget(label);
    }
    lines->addSpacing(12);
    auto *keeps = new QLabel(closing ? l10n.closeKeepsHistory() : l10n.archiveKeepsAccess(), content);
    keeps->setWordWrap(true);
    lines->addWidget(keeps);
    lines->addSpacing(12);
    lines->addWidget(new QLabel(l10n.optionalReason(), content));
    auto *reason = new QPlainTextEdit(content);
    reason->setObjectName(QStringLiteral("archiveReason"));
    // Room for two lines of text plus 24 pixels for frame and margins: a line spacing of 16 gives
    // a height of 56.
    reason->setFixedHeight(reason->fontMetrics().lineSpacing() * 2 + 24);
    lines->addWidget(reason);
    auto *scroll = new QScrollArea(dialog);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport, so the labels wrap; with the horizontal bar
    // switched off they could not be scrolled sideways.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes ownership of the content, which was created without a parent for that
    // reason.
    scroll->setWidget(content);
    column->addWidget(scroll, 1);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    actions->addWidget(new AppButton(l10n.cancel(), [dialog] { dialog->reject(); },
                                     AppButtonVariant::tertiary));
    auto *yes = new AppButton(closing ? l10n.closeAccount() : l10n.closePeriod(),
                              [dialog] { dialog->accept(); });
    yes->setObjectName(QStringLiteral("archiveConfirmYes"));
    // Only an explicit yes from the service allows the change now.
    const bool allowed = preflight.canArchive;
    yes->setEnabled(allowed);
    actions->addWidget(yes);
    column->addLayout(actions);
    QString reasonText;
    // The field belongs to the dialog and is gone once that is disposed of, so its text is copied
    // out by the callback. The target is a local of this coroutine and outlives the await.
    QCoro::Task<int> confirming =
        presentAndDispose(dialog, [&reasonText, reason] { reasonText = reason->toPlainText(); });
    const int answer = co_await std::move(confirming);
    // The permission is tested again beside the answer, so the change does not rest on the
    // disabled button alone.
    if (!self || answer != QDialog::Accepted || !allowed)
        co_return;

    self->showProgress();
    // The result is reported through the callback, which takes down the spinner and shows one
    // message for success or failure. What the await returns serves just to decide on the signal
    // at the end.
    QCoro::Task<ClientLifecycleOutcome> changing = self->m_state->changeLifecycle(
        client, closing, preflight, reasonText, [self, closing, l10n](const PageOutcome &told) {
            self->closeProgress();
            // An unchecked cast: it relies on changeLifecycle() passing its callback a
            // ClientLifecycleOutcome. If that type changes, this line has to change with it.
            const auto &outcome = static_cast<const ClientLifecycleOutcome &>(told);
            if (outcome.ok)
                AppMessage::snackBar(self, AppMessageKind::success,
                                     closing ? l10n.clientAccountClosed() : l10n.periodArchived());
            else
                AppMessage::snackBar(self, AppMessageKind::error,
                                     ClientArchiveDisplay::failureText(outcome.failure, l10n));
        });
    const ClientLifecycleOutcome changed = co_await std::move(changing);
    // The reload after a change was a load of the page too.
    if (self && changed.ok)
        Q_EMIT self->loadFinished();
}

// Asks for the method, collects a typed password if that was chosen, sends the request and finally
// shows the password. Both strings are taken by value, as they are still needed after the awaits,
// when the caller's own may be gone.
QCoro::Task<void> ClientListScreen::resetPassword(QString clientId, QString fullName)
{
    QPointer<ClientListScreen> self(this);
    const AppLocalizations l10n = catalogue(this);
    // Clear of QDialog's 0 and 1, so cancelling the dialog cannot be taken for a choice.
    enum Choice { random = 20, custom = 21 };

    // The method.
    auto *options = plainDialog(this, QStringLiteral("passwordResetOptions"));
    auto *column = new QVBoxLayout(options);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    column->addWidget(heading(l10n.resetClientPassword(), 20, options));
    auto *prompt = new QLabel(l10n.choosePasswordResetMethod(fullName), options);
    prompt->setWordWrap(true);
    column->addWidget(prompt);
    auto *actions = new QHBoxLayout;
    actions->addWidget(new AppButton(l10n.cancel(), [options] { options->reject(); },
                                     AppButtonVariant::tertiary));
    actions->addStretch(1);
    actions->addWidget(new AppButton(l10n.randomPassword(), [options] { options->done(random); },
                                     AppButtonVariant::secondary));
    actions->addWidget(new AppButton(l10n.chosenPassword(), [options] { options->done(custom); }));
    column->addLayout(actions);
    QCoro::Task<int> choosing = presentAndDispose(options);
    const int choice = co_await std::move(choosing);
    if (!self || (choice != random && choice != custom))
        co_return;

    // Stays without a value for the random method, and that is how the request tells the two
    // methods apart.
    std::optional<QString> customPassword;
    if (choice == custom) {
        auto *dialog = plainDialog(self, QStringLiteral("customPassword"));
        auto *form = new QVBoxLayout(dialog);
        form->setContentsMargins(24, 20, 24, 16);
        form->setSpacing(8);
        form->addWidget(heading(l10n.newClientPassword(), 20, dialog));
        auto *intro = new QLabel(l10n.enterCustomPasswordFor(fullName), dialog);
        intro->setWordWrap(true);
        form->addWidget(intro);
        auto *first = new QLineEdit(dialog);
        first->setObjectName(QStringLiteral("newPassword"));
        first->setPlaceholderText(l10n.newPassword());
        first->setEchoMode(QLineEdit::Password);
        form->addWidget(first);
        QLabel *firstError = fieldError(dialog);
        form->addWidget(firstError);
        auto *second = new QLineEdit(dialog);
        second->setObjectName(QStringLiteral("confirmNewPassword"));
        second->setPlaceholderText(l10n.confirmNewPassword());
        second->setEchoMode(QLineEdit::Password);
        form->addWidget(second);
        QLabel *secondError = fieldError(dialog);
        form->addWidget(secondError);
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(new AppButton(l10n.cancel(), [dialog] { dialog->reject(); },
                                     AppButtonVariant::tertiary));
        // Checked only on save; the dialog stays open with the messages under the fields.
        auto save = [dialog, first, second, firstError, secondError, l10n] {
            QString problem;
            // The checks run on the trimmed text, empty first and then length: "  abc12  " counts
            // as five characters and gets the message about the minimum of six.
            if (first->text().trimmed().isEmpty())
                problem = l10n.passwordRequired();
            else if (first->text().trimmed().size() < 6)
                problem = l10n.passwordMinimumSix();
            // Both messages are set anew on every attempt, so one that no longer applies
            // disappears even while the other remains.
            firstError->setText(problem);
            firstError->setVisible(!problem.isEmpty());
            // Compares the text as typed, without trimming, so a trailing space in one field alone
            // counts as a mismatch.
            const bool matches = second->text() == first->text();
            secondError->setText(matches ? QString() : l10n.passwordsDoNotMatch());
            secondError->setVisible(!matches);
            if (problem.isEmpty() && matches)
                dialog->accept();
        };
        auto *saveButton = new AppButton(l10n.savePassword(), save);
        saveButton->setObjectName(QStringLiteral("savePassword"));
        row->addWidget(saveButton);
        form->addLayout(row);
        // The typed password goes with the dialog.
        QCoro::Task<int> typing = presentAndDispose(dialog, [&customPassword, first, second] {
            // Trimmed like the text that was measured on save, so the password sent is the one
            // that passed the length check.
            customPassword = first->text().trimmed();
            first->clear();
            second->clear();
        });
        const int typed = co_await std::move(typing);
        // The result code is tested as well as the text, so a password typed before cancelling is
        // not sent.
        if (!self || typed != QDialog::Accepted || !customPassword || customPassword->isEmpty())
            co_return;
    }

    QCoro::Task<PasswordResetOutcome> resetting = self->m_state->resetPassword(clientId, customPassword);
    const PasswordResetOutcome reset = co_await std::move(resetting);
    if (!self)
        co_return;
    if (!reset.ok) {
        // The message that came with the outcome wins; the general text stands in when there is
        // none.
        AppMessage::snackBar(self, AppMessageKind::error,
                             reset.message.value_or(l10n.clientPasswordResetFailed()));
        co_return;
    }
    // Taken from the outcome for both methods, so a random password and a typed one are shown by
    // the same code.
    QString password = reset.password;

    auto *done = plainDialog(self, QStringLiteral("passwordResetSuccess"));
    done->setProperty("barrierDismissible", false);
    auto *body = new QVBoxLayout(done);
    body->setContentsMargins(24, 20, 24, 16);
    body->setSpacing(10);
    body->addWidget(heading(l10n.passwordSaved(), 18, done));
    body->addWidget(new QLabel(l10n.newClientPasswordValue(), done));
    auto *box = new QLabel(password, done);
    box->setObjectName(QStringLiteral("newClientPassword"));
    box->setAlignment(Qt::AlignCenter);
    // Lets the user select the password and copy it, which a plain label does not allow.
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont mono = themedFont(16, 700);
    mono.setFamily(QStringLiteral("monospace"));
    // The hint makes Qt fall back to some fixed-width font where no family has the name above.
    mono.setStyleHint(QFont::Monospace);
    box->setFont(mono);
    box->setStyleSheet(QStringLiteral("background: rgba(128,128,128,0.12); border: 1px solid "
                                      "rgba(128,128,128,0.6); border-radius: 10px; padding: 12px;"));
    body->addWidget(box);
    auto *understood = new AppButton(l10n.understood(), [done] { done->accept(); });
    body->addWidget(understood, 0, Qt::AlignRight);
    // The password shown goes with the dialog.
    QCoro::Task<int> showing = presentAndDispose(done, [box] { box->clear(); });
    // Nothing follows this await, so the screen needs no further test: it may close while the
    // password is showing.
    co_await std::move(showing);
}
