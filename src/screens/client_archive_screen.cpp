/*
 * Builds a two-tab archive page from the lists held by its state object, and runs the restore and
 * deletion flows started from the rows. The state's changed signal leads to rebuild(), which
 * replaces the whole body with a spinner, an error view or the current tab's list. Each flow is a
 * coroutine that asks first, then hands the entry to the state with the callback from
 * tellOutcome(), which takes the spinner down and reports the result. After a wait a flow checks a
 * QPointer before it touches the screen again, which may be gone by then.
 */
#include "screens/client_archive_screen.h"

#include "l10n/app_localizations.h"
#include "l10n/archive_localizations.h"
#include "l10n/client_report_localizations.h"
#include "l10n/core_localizations.h"
#include "providers/client_archive_display.h"
#include "utils/app_colors.h"
#include "utils/owned_task.h"
#include "widgets/active_locale.h"
#include "widgets/app_button.h"
#include "widgets/app_icons.h"
#include "widgets/app_message.h"
#include "widgets/app_theme_applier.h"
#include "widgets/app_bar.h"
#include "widgets/busy_indicator.h"
#include "widgets/client_icons.h"
#include "widgets/confirmation_dialog.h"
#include "widgets/content_width.h"
#include "widgets/dialog_presenter.h"
#include "widgets/dialog_submit.h"
#include "widgets/spinner_dialog.h"
#include "widgets/themed_text.h"

#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Only a missing value takes the fallback: a text that is present but empty stays empty.
QString textOr(const std::optional<QString> &value, const QString &fallback)
{
    return value.value_or(fallback);
}

// The label is 40 by 40 with a corner radius of 20, half its side, so the tinted background comes
// out as a circle. The row builders pass a null parent, because rowCard() adopts the label.
QLabel *avatar(const QPixmap &icon, const QColor &tint, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFixedSize(40, 40);
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(icon);
    QColor back = tint;
    back.setAlphaF(0.14);
    label->setStyleSheet(QStringLiteral("background: %1; border-radius: 20px;").arg(cssColor(back)));
    return label;
}

// A dialog with a title, a body and two actions: cancel and a filled confirm button.
QDialog *actionDialog(QWidget *context, const QString &name, const QString &title)
{
    auto *dialog = new QDialog(context->window());
    dialog->setObjectName(name);
    dialog->setWindowTitle(title);
    // Qt does not hand layout direction or locale down to child widgets that are windows, so both
    // are copied; without this a right-to-left screen could open a left-to-right dialog.
    dialog->setLayoutDirection(context->layoutDirection());
    dialog->setLocale(context->locale());
    // The window's width less 32, held between 280 and 420: a 360 wide window gives 328, a 300
    // wide one gives 268 and so 280, a 1200 wide one gives 420.
    dialog->setMinimumWidth(qMin(420, qMax(280, context->window()->width() - 32)));
    return dialog;
}

// The service refused the identity proof (password or code): the person can correct it.
bool isIdentityRefusal(const ClientArchiveOutcome &outcome)
{
    // Just these two codes bring the identity dialog back; another failure, such as purge_refused,
    // ends the deletion. tellOutcome() and purge() both ask this function, so the message bar and
    // the dialog agree on which of them shows the refusal.
    return !outcome.ok && (outcome.code == QLatin1String("grant_refused") ||
                           outcome.code == QLatin1String("no_grant"));
}

} // namespace

ClientArchiveScreen::ClientArchiveScreen(Environment environment, QWidget *parent)
    : Page(parent), m_state(new ClientArchiveState(std::move(environment), this))
{
    connect(m_state, &ClientArchiveState::changed, this, &ClientArchiveScreen::rebuild);
    setObjectName(QStringLiteral("clientArchiveScreen"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    rebuild();
    // The first load waits for the event loop and so starts after the constructor has returned.
    // The timer is bound to this screen and does not fire if the screen is deleted before that.
    QTimer::singleShot(0, this, [this] { OwnedTask::start(this, load(), "load"); });
}

int ClientArchiveScreen::currentTab() const
{
    return m_tab;
}

// An index out of range is clamped, not refused: -1 becomes 0 and 5 becomes 1.
void ClientArchiveScreen::setCurrentTab(int index)
{
    m_tab = qBound(0, index, 1);
    rebuild();
}

// Texts in the body are set once, when it is built, so a new language or direction is applied by
// building it again.
void ClientArchiveScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LayoutDirectionChange)
        rebuild();
}

QCoro::Task<void> ClientArchiveScreen::load()
{
    return m_state->load();
}

// A failure kept from an earlier load is not reported while a new one runs. The words are looked
// up on each call, in the screen's current language.
std::optional<QString> ClientArchiveScreen::error() const
{
    if (m_state->isLoading() || !m_state->failure())
        return std::nullopt;
    return ClientArchiveDisplay::failureText(m_state->failure(), catalogueOf(this));
}

// An earlier spinner is closed first, so at most one is up. The presenting task is not awaited
// here: the spinner stays until closeProgress() ends it.
void ClientArchiveScreen::showProgress()
{
    closeProgress();
    auto *dialog = new SpinnerDialog(window());
    dialog->setObjectName(QStringLiteral("clientArchiveProgress"));
    m_progress = dialog;
    OwnedTask::start(this, presentDialog(dialog), "presentDialog");
}

// Does nothing when no spinner is up, so showProgress() can call it without a test. m_progress is
// a QPointer and reads as null if the dialog was deleted with its window.
void ClientArchiveScreen::closeProgress()
{
    if (m_progress) {
        QDialog *dialog = m_progress;
        // Cleared before done(), which emits signals: code run from them already finds no spinner
        // and cannot close this one twice.
        m_progress = nullptr;
        if (dialog->isVisible())
            dialog->done(QDialog::Accepted);
        dialog->deleteLater();
    }
}

// Parameters are taken by value because this is a coroutine: a reference to a caller's temporary
// would dangle once the function is suspended with the question on screen. Of the callers, only
// the permanent deletion sets destructive.
QCoro::Task<bool> ClientArchiveScreen::confirm(QString title, QString message, bool destructive)
{
    const AppLocalizations l10n = catalogueOf(this);
    Confirmation question;
    question.title = title;
    question.text = message;
    question.confirmText = l10n.archive().confirm();
    question.cancelText = l10n.cancel();
    question.destructive = destructive;
    question.name = QStringLiteral("clientArchiveConfirm");
    question.titleName = QStringLiteral("clientArchiveConfirmTitle");
    question.textName = QStringLiteral("clientArchiveConfirmMessage");
    question.confirmName = QStringLiteral("confirm");
    question.cancelName = QStringLiteral("cancel");
    QCoro::Task<bool> asked = askConfirmation(this, question);
    co_return co_await std::move(asked);
}

// Acts at the moment it is called: the spinner goes up first, then the callback is returned. The
// flows call it in the argument list of the state's method, so the spinner is up before the
// request begins. Use each result for one act; the spinner stays up until the callback is invoked.
PageTell ClientArchiveScreen::tellOutcome(bool identityRefusalInDialog)
{
    showProgress();
    return [this, identityRefusalInDialog](const PageOutcome &told) {
        closeProgress();
        // An unchecked cast: this callback may only be given to acts that report a
        // ClientArchiveOutcome.
        const auto &outcome = static_cast<const ClientArchiveOutcome &>(told);
        const AppLocalizations l10n = catalogueOf(this);
        const ArchiveLocalizations texts = l10n.archive();
        if (outcome.ok) {
            AppMessage::snackBar(this, AppMessageKind::success, texts.operationSucceeded());
            return;
        }
        // The identity dialog opens again with the refusal inside it.
        if (identityRefusalInDialog && isIdentityRefusal(outcome))
            return;
        // A message sent with grant_refused or purge_refused is shown as it came, with the
        // screen's own words when there is none. no_grant always gets the screen's words, and any
        // other code is described from the failure in the outcome.
        const QString failure =
            outcome.code == QLatin1String("grant_refused")
                ? outcome.message.value_or(texts.identityVerificationFailed())
            : outcome.code == QLatin1String("no_grant") ? texts.identityVerificationFailed()
            : outcome.code == QLatin1String("purge_refused")
                ? outcome.message.value_or(texts.permanentDeleteFailed())
                : ClientArchiveDisplay::failureText(outcome.failure, l10n);
        AppMessage::snackBar(this, AppMessageKind::error, failure);
    };
}

// The entry is a copy, so it stays valid while the question is open even if a reload replaces the
// lists. The question is a single text of joined lines; the empty string among them makes the
// blank line before the explanation.
QCoro::Task<void> ClientArchiveScreen::restorePeriod(ArchivedPeriod entry)
{
    QPointer<ClientArchiveScreen> self(this);
    const AppLocalizations l10n = catalogueOf(this);
    const ArchiveLocalizations texts = l10n.archive();
    using namespace ClientArchiveDisplay;
    const QString message =
        QStringList{texts.clientLine(textOr(entry.clientName, l10n.clientReport().clientFallback())),
                    texts.affectedArchivedPeriod(formatDateTime(entry.archivedAt, l10n)),
                    texts.transactionCountLine(formatCount(entry.transactionCount, l10n)),
                    texts.closingBalanceLine(formatBalances(entry.closingBalances, l10n)),
                    QString(), texts.restorePeriodExplanation()}
            .join(QLatin1Char('\n'));
    QCoro::Task<bool> asking = confirm(texts.restoreAccountPeriod(), message);
    // The wait stands first in the condition, so self is tested after it: a refusal and a screen
    // deleted meanwhile both stop here, before m_state is touched.
    if (!co_await std::move(asking) || !self)
        co_return;
    // Named before it is awaited (GCC 12 and capturing temporaries).
    QCoro::Task<ClientArchiveOutcome> restoring = m_state->restorePeriod(entry, tellOutcome());
    co_await std::move(restoring);
}

// Takes the same course as restorePeriod(): only a yes reaches the state, and the returned outcome
// is dropped because the callback reports it.
QCoro::Task<void> ClientArchiveScreen::restoreClient(ClosedClient entry)
{
    QPointer<ClientArchiveScreen> self(this);
    const AppLocalizations l10n = catalogueOf(this);
    const ArchiveLocalizations texts = l10n.archive();
    using namespace ClientArchiveDisplay;
    const QString message =
        QStringList{texts.clientLine(textOr(entry.fullName, l10n.clientReport().clientFallback())),
                    texts.closedDateLine(formatDateTime(entry.closedAt, l10n)),
                    texts.transactionCountLine(formatCount(entry.transactionCount, l10n)),
                    texts.closingBalanceLine(formatBalances(entry.closingBalances, l10n)),
                    QString(), texts.restoreClientExplanation()}
            .join(QLatin1Char('\n'));
    QCoro::Task<bool> asking = confirm(texts.restoreClientAccount(), message);
    if (!co_await std::move(asking) || !self)
        co_return;
    QCoro::Task<ClientArchiveOutcome> restoring = m_state->restoreClient(entry, tellOutcome());
    co_await std::move(restoring);
}

// Runs in three stages: identity dialog, final question, request. Cancelling either of the first
// two ends the flow with nothing sent. Only an identity refusal goes round the loop again; every
// other outcome leaves it.
QCoro::Task<void> ClientArchiveScreen::purge(ClosedClient entry)
{
    QPointer<ClientArchiveScreen> self(this);
    const AppLocalizations l10n = catalogueOf(this);
    const ArchiveLocalizations texts = l10n.archive();
    // A client without a name gives an empty string here, so the prompt below does not ask for the
    // usual fallback word to be typed as a name.
    const QString fullName = textOr(entry.fullName, QString());

    // The identity proof. The fields are sent as typed; their texts live only in this flow and
    // the request. A refused proof (a wrong code) opens the dialog again with everything typed
    // and the refusal in it, so nothing has to be typed twice.
    QString passwordText, codeText, nameText, refusal;
    // Each pass builds a new dialog, because presentAndDispose() disposes of the one shown. The
    // strings are declared outside the loop so that they survive from one pass to the next.
    for (;;) {
        auto *dialog =
            actionDialog(this, QStringLiteral("clientPurgeIdentity"), texts.permanentlyDelete());
        auto *column = new QVBoxLayout(dialog);
        column->setContentsMargins(24, 20, 24, 16);
        column->setSpacing(10);
        auto *heading = new QLabel(texts.permanentlyDelete(), dialog);
        heading->setWordWrap(true);
        heading->setFont(themedFont(18, 700));
        column->addWidget(heading);
        auto *warning = new QLabel(texts.permanentDeleteWarning(), dialog);
        warning->setWordWrap(true);
        column->addWidget(warning);
        column->addSpacing(6);
        // Adds a caption and an edit that starts with the text from the pass before, empty on the
        // first. Each call appends to the column, so the order of calls is the order on screen;
        // that is how the error line comes to stand right under the code.
        auto field = [&](const QString &name, const QString &label, const QString &typed) {
            auto *caption = new QLabel(label, dialog);
            caption->setWordWrap(true);
            column->addWidget(caption);
            auto *edit = new QLineEdit(typed, dialog);
            edit->setObjectName(name);
            edit->setAccessibleName(label);
            column->addWidget(edit);
            return edit;
        };
        QLineEdit *password =
            field(QStringLiteral("purgePassword"), texts.accountantPassword(), passwordText);
        password->setEchoMode(QLineEdit::Password);
        QLineEdit *code = field(QStringLiteral("purgeCode"), texts.twoFactorCode(), codeText);
        code->setInputMethodHints(Qt::ImhDigitsOnly);
        QLabel *codeError = DialogSubmit::errorLine(dialog, QStringLiteral("purgeError"));
        column->addWidget(codeError);
        DialogSubmit::showError(codeError, refusal);
        QLineEdit *typedName =
            field(QStringLiteral("purgeName"), texts.typeClientName(fullName), nameText);
        auto *actions = new QHBoxLayout;
        actions->addStretch(1);
        auto *cancel = new AppButton(l10n.cancel(), [dialog] { dialog->reject(); },
                                     AppButtonVariant::tertiary);
        cancel->setObjectName(QStringLiteral("cancel"));
        actions->addWidget(cancel);
        auto *proceed = new AppButton(texts.continuePermanentDelete(),
                                      [dialog] { dialog->accept(); }, AppButtonVariant::danger);
        proceed->setObjectName(QStringLiteral("continuePermanentDelete"));
        actions->addWidget(proceed);
        column->addLayout(actions);
        // True only after a refused pass. The delay lets the dialog come up before the focus is
        // set, and selecting the text means the next keystroke replaces the old code. The timer is
        // bound to the field and lapses if the dialog is gone.
        if (!refusal.isEmpty())
            QTimer::singleShot(0, code, [code] {
                code->setFocus();
                code->selectAll();
            });
        // Named before it is awaited (GCC 12 and capturing temporaries).
        QCoro::Task<int> shown = presentAndDispose(dialog, [&] {
            // Read while the dialog still exists: the fields belong to it and must not be touched
            // once it is disposed of.
            passwordText = password->text();
            codeText = code->text();
            nameText = typedName->text();
        });
        const int answer = co_await std::move(shown);
        if (answer != QDialog::Accepted || !self)
            co_return;
        // Asked after each identity dialog, so a second attempt needs this consent too. Declining
        // ends the deletion and does not lead back to the fields.
        QCoro::Task<bool> sure =
            confirm(texts.absolutelySure(), texts.permanentDeleteFinalWarning(), true);
        if (!co_await std::move(sure) || !self)
            co_return;

        // With true, the callback keeps quiet about an identity refusal, which the next dialog
        // shows; success and other failures go to the message bar as usual.
        QCoro::Task<ClientArchiveOutcome> purging =
            m_state->purge(entry, passwordText, codeText, nameText, tellOutcome(true));
        const ClientArchiveOutcome outcome = co_await std::move(purging);
        if (!self)
            co_return;
        if (isIdentityRefusal(outcome)) {
            const ArchiveLocalizations now = catalogueOf(self).archive();
            refusal = outcome.code == QLatin1String("grant_refused")
                          ? outcome.message.value_or(now.identityVerificationFailed())
                          : now.identityVerificationFailed();
            continue;
        }
        // Without a replay failure nothing is left to say here, as the callback reports the
        // success or the error.
        if (!outcome.replayFailure)
            co_return;
        // One bar shows at a time: the done deletion and the failed sync are said together.
        const AppLocalizations after = catalogueOf(self);
        AppMessage::snackBar(self, AppMessageKind::warning,
                             after.archive().operationSucceeded() + QLatin1Char('\n') +
                                 ClientArchiveDisplay::failureText(outcome.replayFailure, after));
        co_return;
    }
}

// --- views ------------------------------------------------------------------------------------

void ClientArchiveScreen::rebuild()
{
    // The old body is hidden at once but deleted later, because the call can come from a signal of
    // one of its own widgets, such as the retry button, whose code is still on the stack. A hidden
    // widget takes no space in the layout, so the two bodies do not share the page meanwhile.
    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
    }
    const AppLocalizations l10n = catalogueOf(this);
    const ArchiveLocalizations texts = l10n.archive();
    const AppTheme &theme = AppThemeApplier::current();
    m_body = new QWidget(this);
    auto *bodyColumn = new QVBoxLayout(m_body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);

    auto *appBar = new AppBar(m_body, texts.archiveTitle());
    appBar->setObjectName(QStringLiteral("clientArchiveAppBar"));
    QToolButton *back = appBar->backButton();
    back->setObjectName(QStringLiteral("clientArchiveBack"));
    connect(appBar, &AppBar::backRequested, this, &ClientArchiveScreen::backRequested);
    appBar->titleLabel()->setObjectName(QStringLiteral("clientArchiveTitle"));
    auto *tabs = new QTabBar(appBar);
    tabs->setObjectName(QStringLiteral("clientArchiveTabs"));
    tabs->setExpanding(true);
    tabs->setDrawBase(false);
    tabs->setElideMode(Qt::ElideRight);
    tabs->addTab(texts.archivedPeriods());
    tabs->addTab(texts.closedAccounts());
    // Done before currentChanged is connected, so restoring the tab is not taken for a click and
    // causes no further rebuild.
    tabs->setCurrentIndex(m_tab);
    const QString fg = cssColor(theme.appBar.foreground);
    QColor dim = theme.appBar.foreground;
    dim.setAlphaF(0.75);
    // The selected tab gets the full foreground colour, %1, and the others the same colour at 75
    // percent, %2. Unselected tabs keep a transparent border of the same 3 pixels, so their text
    // does not jump when they are selected.
    tabs->setStyleSheet(QStringLiteral("QTabBar::tab { background: transparent; color: %2; border: none;"
                                       " border-bottom: 3px solid transparent; padding: 10px 12px; }"
                                       " QTabBar::tab:selected { color: %1; border-bottom: 3px solid %1; }")
                            .arg(fg, cssColor(dim)));
    tabs->setFont(themedFont(14, 600));
    connect(tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (index == m_tab)
            return;
        m_tab = index;
        // The rebuild hides and replaces this very tab bar, so it waits until the bar has finished
        // handling the click.
        QTimer::singleShot(0, this, [this] { rebuild(); });
    });
    appBar->addBelow(tabs);
    bodyColumn->addWidget(appBar);

    // Loading is tested before failure, and the list is drawn only when neither applies, so a
    // reload puts the spinner in place of an older list.
    if (m_state->isLoading()) {
        auto *loading = new QWidget(m_body);
        loading->setObjectName(QStringLiteral("clientArchiveLoading"));
        auto *center = new QVBoxLayout(loading);
        center->addStretch(1);
        center->addWidget(new BusyIndicator(36, loading), 0, Qt::AlignHCenter);
        center->addStretch(1);
        bodyColumn->addWidget(loading, 1);
    } else if (const std::optional<QString> failure = error()) {
        auto *view = new QWidget(m_body);
        view->setObjectName(QStringLiteral("clientArchiveError"));
        auto *center = new QVBoxLayout(view);
        center->setContentsMargins(24, 24, 24, 24);
        center->addStretch(1);
        auto *icon = new QLabel(view);
        icon->setPixmap(appIconPixmap(AppIcon::error, 48, theme.scheme.error, 2.0));
        icon->setAlignment(Qt::AlignCenter);
        center->addWidget(icon);
        center->addSpacing(12);
        auto *message = new QLabel(*failure, view);
        message->setObjectName(QStringLiteral("clientArchiveErrorMessage"));
        message->setWordWrap(true);
        message->setAlignment(Qt::AlignCenter);
        center->addWidget(message);
        center->addSpacing(16);
        auto *retry =
            new AppButton(texts.retry(), [this] { OwnedTask::start(this, load(), "load"); });
        retry->setObjectName(QStringLiteral("clientArchiveRetry"));
        center->addWidget(retry, 0, Qt::AlignHCenter);
        center->addStretch(1);
        bodyColumn->addWidget(view, 1);
    } else {
        bodyColumn->addWidget(buildList(m_tab == 0), 1);
    }
    m_column->addWidget(m_body);
}

QWidget *ClientArchiveScreen::buildList(bool periods)
{
    const AppLocalizations l10n = catalogueOf(this);
    const ArchiveLocalizations texts = l10n.archive();
    const AppTheme &theme = AppThemeApplier::current();
    // An empty list gets its own centred view, with an icon and text for the tab in question, so
    // the scroll area below is only built when there is at least one row.
    if (periods ? archivedPeriods().isEmpty() : closedClients().isEmpty()) {
        auto *view = new QWidget(m_body);
        view->setObjectName(periods ? QStringLiteral("clientArchiveNoPeriods")
                                    : QStringLiteral("clientArchiveNoClosed"));
        auto *center = new QVBoxLayout(view);
        center->setContentsMargins(24, 24, 24, 24);
        center->addStretch(1);
        auto *icon = new QLabel(view);
        icon->setPixmap(periods ? appIconPixmap(AppIcon::archive, 56, theme.scheme.outlineOrDefault(), 2.0)
                                : clientIconPixmap(ClientIcon::person, 56, theme.scheme.outlineOrDefault()));
        icon->setAlignment(Qt::AlignCenter);
        center->addWidget(icon);
        center->addSpacing(12);
        auto *text = new QLabel(periods ? texts.noArchivedPeriods() : texts.noClosedAccounts(), view);
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignCenter);
        center->addWidget(text);
        center->addStretch(1);
        return view;
    }
    auto *scroll = new QScrollArea(m_body);
    scroll->setObjectName(periods ? QStringLiteral("clientArchivePeriodList")
                                  : QStringLiteral("clientArchiveClosedList"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    if (periods) {
        for (const ArchivedPeriod &entry : archivedPeriods())
            column->addWidget(periodRow(entry, page));
    } else {
        for (const ClosedClient &entry : closedClients())
            column->addWidget(closedRow(entry, page));
    }
    column->addStretch(1);
    scroll->setWidget(new CenteredContent(page, 900));
    return scroll;
}

namespace {

// A row's card: the avatar, the bold title and the subtitle lines; callers add the trailing
// action to its row.
QFrame *rowCard(QWidget *parent, QLabel *leading, const QString &title, const QString &subtitle)
{
    // The card's layout has to stay a QHBoxLayout: both row builders cast card->layout() to that
    // type to append their action.
    auto *card = new QFrame(parent);
    card->setProperty("card", true);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    leading->setParent(card);
    row->addWidget(leading, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *name = new QLabel(title, card);
    name->setObjectName(QStringLiteral("clientArchiveRowTitle"));
    name->setFont(themedFont(15, 700));
    name->setWordWrap(true);
    texts->addWidget(name);
    auto *lines = new QLabel(subtitle, card);
    lines->setObjectName(QStringLiteral("clientArchiveRowSubtitle"));
    lines->setWordWrap(true);
    // Plain text keeps the line breaks that join the subtitle, and shows names and reasons as they
    // are even if they look like markup.
    lines->setTextFormat(Qt::PlainText);
    lines->setFont(themedFont(13, 400));
    setLabelColour(lines, AppColors::textSecondaryThemed(AppThemeApplier::current().brightness));
    texts->addWidget(lines);
    row->addLayout(texts, 1);
    return card;
}

} // namespace

QWidget *ClientArchiveScreen::periodRow(const ArchivedPeriod &entry, QWidget *parent)
{
    using namespace ClientArchiveDisplay;
    const AppLocalizations l10n = catalogueOf(this);
    const ArchiveLocalizations texts = l10n.archive();
    const AppTheme &theme = AppThemeApplier::current();
    const QString subtitle =
        QStringList{texts.transactionNumber() + QLatin1Char(' ') +
                        formatCount(entry.transactionCount, l10n),
                    texts.archivedDate() + QLatin1Char(' ') + formatDateTime(entry.archivedAt, l10n),
                    l10n.finalBalance(formatBalances(entry.closingBalances, l10n)),
                    texts.reasonLabel() + QLatin1Char(' ') + formatReason(entry.archiveReason, l10n),
                    texts.actorLabel() + QLatin1Char(' ') + actorName(entry, l10n),
                    texts.deviceLabel() + QLatin1Char(' ') + deviceName(entry, l10n)}
            .join(QLatin1Char('\n'));
    QFrame *card = rowCard(parent,
                           avatar(appIconPixmap(AppIcon::history, 22, theme.scheme.primary, 2.0),
                                  theme.scheme.primary, nullptr),
                           textOr(entry.clientName, l10n.clientReport().clientFallback()),
                           subtitle);
    card->setObjectName(QStringLiteral("clientArchivePeriodRow"));
    auto *restore = new AppButton(texts.restorePeriod(), {}, AppButtonVariant::tertiary);
    restore->setObjectName(QStringLiteral("clientArchiveRestorePeriod"));
    QPointer<ClientArchiveScreen> self(this);
    // The handler keeps its own copy of the entry, since the parameter refers to an element of the
    // state's list, which a reload may replace. The flow is started on the screen and not on the
    // button, so it can go on after a rebuild has deleted this row.
    restore->setOnPressed([self, entry] {
        if (self) {
            OwnedTask::start(self, self->restorePeriod(entry), "restorePeriod");
        }
    });
    static_cast<QHBoxLayout *>(card->layout())->addWidget(restore, 0, Qt::AlignVCenter);
    return card;
}

// A closed client gets six lines of facts and a menu with restore and permanent deletion. A purged
// one gets the error tint, a single line and no menu, because the function returns before the menu
// is made.
QWidget *ClientArchiveScreen::closedRow(const ClosedClient &entry, QWidget *parent)
{
    using namespace ClientArchiveDisplay;
    const AppLocalizations l10n = catalogueOf(this);
    const ArchiveLocalizations texts = l10n.archive();
    const AppTheme &theme = AppThemeApplier::current();
    const bool purged = entry.purged();
    const QString subtitle =
        purged ? texts.permanentlyDelete()
               : QStringList{texts.closedDate() + QLatin1Char(' ') +
                                 formatDateTime(entry.closedAt, l10n),
                             texts.transactionNumber() + QLatin1Char(' ') +
                                 formatCount(entry.transactionCount, l10n),
                             l10n.finalBalance(formatBalances(entry.closingBalances, l10n)),
                             texts.reasonLabel() + QLatin1Char(' ') +
                                 formatReason(entry.closureReason, l10n),
                             texts.actorLabel() + QLatin1Char(' ') + actorName(entry, l10n),
                             texts.deviceLabel() + QLatin1Char(' ') + deviceName(entry, l10n)}
                     .join(QLatin1Char('\n'));
    const QColor tint = purged ? theme.scheme.error : theme.scheme.primary;
    QFrame *card = rowCard(
        parent,
        avatar(clientIconPixmap(purged ? ClientIcon::deleteBin : ClientIcon::person, 22, tint), tint,
               nullptr),
        textOr(entry.fullName, l10n.clientReport().clientFallback()), subtitle);
    card->setObjectName(purged ? QStringLiteral("clientArchivePurgedRow")
                               : QStringLiteral("clientArchiveClosedRow"));
    if (purged)
        return card;
    auto *more = new QToolButton(card);
    more->setObjectName(QStringLiteral("clientArchiveRowMenu"));
    more->setAutoRaise(true);
    more->setPopupMode(QToolButton::InstantPopup);
    more->setIcon(QIcon(clientIconPixmap(ClientIcon::moreVert, 20,
                                         AppColors::textSecondaryThemed(theme.brightness))));
    more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    // Parented to the button because QToolButton::setMenu() does not take ownership; the menu and
    // its actions go when the row goes.
    auto *menu = new QMenu(more);
    QAction *restore = menu->addAction(texts.restoreAccount());
    restore->setObjectName(QStringLiteral("restore"));
    QAction *purge = menu->addAction(texts.permanentlyDelete());
    purge->setObjectName(QStringLiteral("purge"));
    QPointer<ClientArchiveScreen> self(this);
    connect(restore, &QAction::triggered, this, [self, entry] {
        if (self) {
            OwnedTask::start(self, self->restoreClient(entry), "restoreClient");
        }
    });
    // Only starts the flow: the identity dialog and the final question come from purge() itself,
    // so choosing this entry deletes nothing yet.
    connect(purge, &QAction::triggered, this, [self, entry] {
        if (self) {
            OwnedTask::start(self, self->purge(entry), "purge");
        }
    });
    more->setMenu(menu);
    static_cast<QHBoxLayout *>(card->layout())->addWidget(more, 0, Qt::AlignTop);
    return card;
}
