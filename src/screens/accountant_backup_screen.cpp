/*
 * Shows the backup page and runs its actions: saving an encrypted backup to a file or to Google
 * Drive, restoring from either, and recovering deleted transactions out of a file. build() creates
 * the widgets, and refresh() then sets visibility, texts and enabled state from the provider and
 * m_listLoading without creating anything. The actions are coroutines that ask for a password or a
 * confirmation where needed, await the provider and report the outcome as a message. The page can
 * be destroyed during an await, so they hold a QPointer to it and test that before using its
 * members again. The entries are drawn by rebuildList(), which has to be called after m_backups or
 * m_listLoading changes, because refresh() does not touch them.
 */
#include "screens/accountant_backup_screen.h"

#include "l10n/app_localizations.h"
#include "l10n/core_localizations.h"
#include "l10n/three_form_picker.h"
#include "providers/backup_screen_rules.h"
#include "providers/cloud_backup_provider.h"
#include "screens/desktop_backup_file_picker.h"
#include "utils/app_colors.h"
#include "utils/app_theme.h"
#include "utils/owned_task.h"
#include "widgets/app_bar.h"
#include "widgets/active_locale.h"
#include "widgets/app_button.h"
#include "widgets/app_icons.h"
#include "widgets/app_lock_branding.h"
#include "widgets/app_message.h"
#include "widgets/app_theme_applier.h"
#include "widgets/confirmation_dialog.h"
#include "widgets/content_width.h"
#include "widgets/dialog_presenter.h"
#include "widgets/start_alignment.h"
#include "widgets/themed_text.h"
#include "widgets/wrapping_button.h"

#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel *wrappedLabel(const QString &text, int size, int weight, const QColor &colour,
                     QWidget *parent, const QString &name = {})
{
    auto *label = new QLabel(text, parent);
    if (!name.isEmpty())
        label->setObjectName(name);
    label->setWordWrap(true);
    label->setFont(themedFont(size, weight));
    setLabelColour(label, colour);
    StartAlignment::apply(label);
    return label;
}

QLabel *iconLabel(AppIcon icon, int size, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(appIconPixmap(icon, size, colour, 2.0));
    label->setFixedSize(size, size);
    // Whatever pixel size the pixmap has, it is drawn into the size by size box set above.
    label->setScaledContents(true);
    // Clicks on the icon fall through to the widget beneath, so a BackupEntry gets the tap even
    // when the pointer is over one of its icons.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QFrame *tintedCard(const QString &name, const QColor &background, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(name);
    card->setAttribute(Qt::WA_StyledBackground, true);
    // The selector carries the object name because QLabel is itself a QFrame: with a plain QFrame
    // rule the labels inside the card would be tinted and rounded as well. The name passed in
    // therefore has to be a valid style sheet id.
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 12px; }")
                            .arg(name, cssColor(background)));
    return card;
}

// One Drive backup: cloud icon, file name and time with size (always left to right), and a
// restore sign. A tap restores it.
class BackupEntry : public QFrame
{
public:
    // Fonts and colours are read from the theme once, here. A theme change needs new entries,
    // which build() provides through rebuildList().
    BackupEntry(const CloudBackupMetadata &backup, QWidget *parent) : QFrame(parent)
    {
        setObjectName(QStringLiteral("backup-entry"));
        setProperty("card", true);
        setCursor(Qt::PointingHandCursor);
        // The entry can be reached with the Tab key, where Enter triggers it, but a mouse click
        // does not move the focus to it.
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(backup.filename);
        const AppTheme &theme = AppThemeApplier::current();
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 10, 14, 10);
        row->setSpacing(12);
        row->addWidget(iconLabel(AppIcon::cloudUpload, 24, theme.scheme.primary, this));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        // The braces form an initializer list, so both tuples must have exactly the same element
        // types; changing a type in one means changing it in the other.
        for (auto [text, size, weight, colour, name] :
             {std::tuple{backup.filename, 14, 600, theme.scheme.onSurface,
                         QStringLiteral("backup-entry-title")},
              std::tuple{BackupScreenRules::backupSubtitle(backup.timestamp, backup.fileSize), 12,
                         400, AppColors::textSecondaryThemed(theme.brightness),
                         QStringLiteral("backup-entry-subtitle")}}) {
            auto *label = new QLabel(text, this);
            label->setObjectName(name);
            label->setFont(themedFont(size, weight));
            setLabelColour(label, colour);
            label->setWordWrap(true);
            label->setLayoutDirection(Qt::LeftToRight);
            // Plain AlignLeft is mirrored in a right-to-left layout. AlignAbsolute together with
            // the fixed direction keeps file name, time and size at the left edge in Persian and
            // Pashto too.
            label->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            // Word wrap cannot break a long file name that has no spaces. An explicit minimum of 1
            // replaces the label's own minimum width in the layout, so such a name cannot force
            // the whole page wider.
            label->setMinimumWidth(1);
            texts->addWidget(label);
        }
        row->addLayout(texts, 1);
        row->addWidget(iconLabel(AppIcon::restart, 22, theme.scheme.primary, this));
    }
    // Set by rebuildList() after construction. Both input handlers test it, so an entry without a
    // callback simply does nothing.
    std::function<void()> onTap;

protected:
    // Acts on release and only while the pointer is still inside, so dragging off the entry before
    // letting go starts no restore.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (isEnabled() && rect().contains(event->position().toPoint()) && onTap)
            onTap();
    }
    // The keyboard counterpart of a tap. Other keys go to the base class, which leaves them
    // unaccepted so that the parent widgets, such as the scroll area, can use them.
    void keyPressEvent(QKeyEvent *event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && onTap)
            onTap();
        else
            QFrame::keyPressEvent(event);
    }
    // refresh() disables the entries while a backup action runs; the cursor follows, so that the
    // hand does not promise a tap that would be ignored.
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::EnabledChange)
            setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
        QFrame::changeEvent(event);
    }
};

QLineEdit *passwordField(const QString &name, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setEchoMode(QLineEdit::Password);
    // The echo mode only masks the text on screen. These hints are for input methods and on-screen
    // keyboards: no suggestions, no storing of the typed text and no automatic capital, which
    // would silently change the password.
    field->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText |
                               Qt::ImhSensitiveData | Qt::ImhNoAutoUppercase);
    field->setMinimumWidth(120);
    return field;
}

// Starts empty and hidden, so it takes no room in the dialog until submit() gives it a text and
// shows it.
QLabel *fieldError(const QString &name, QWidget *parent)
{
    QLabel *label = wrappedLabel(QString(), 12, 400, AppThemeApplier::current().scheme.error,
                                 parent, name);
    label->hide();
    return label;
}

// The recovery-password dialog: a new password (with its repetition) or an existing one.
// Fields are checked only when the confirming button is pressed; a tap beside the dialog does
// not close it.
class RecoveryPasswordDialog : public QDialog
{
public:
    // With fresh set, the dialog also has the repetition field. Otherwise confirmation and
    // confirmationError stay null, so code that uses them has to test m_fresh or the pointer
    // first, as submit() and askForRecoveryPassword() do.
    RecoveryPasswordDialog(QWidget *parent, bool fresh) : QDialog(parent), m_fresh(fresh)
    {
        const AppLocalizations l10n = catalogueOf(parent);
        const AppTheme &theme = AppThemeApplier::current();
        setObjectName(QStringLiteral("recovery-password-dialog"));
        setProperty("barrierDismissible", false);
        setWindowTitle(fresh ? l10n.createRecoveryPassword() : l10n.enterRecoveryPassword());
        auto *column = new QVBoxLayout(this);
        column->setSpacing(8);
        column->addWidget(wrappedLabel(windowTitle(), 18, 700, theme.scheme.onSurface, this,
                                       QStringLiteral("recovery-password-title")));
        column->addWidget(wrappedLabel(fresh ? l10n.passwordNotSavedExplanation()
                                             : l10n.enterExistingPasswordExplanation(),
                                       14, 400, AppColors::textSecondaryThemed(theme.brightness),
                                       this, QStringLiteral("recovery-password-explanation")));
        column->addWidget(wrappedLabel(l10n.recoveryPassword(), 13, 600, theme.scheme.onSurface,
                                       this));
        password = passwordField(QStringLiteral("recovery-password"), this);
        password->setAccessibleName(l10n.recoveryPassword());
        column->addWidget(password);
        passwordError = fieldError(QStringLiteral("recovery-password-error"), this);
        column->addWidget(passwordError);
        if (fresh) {
            column->addWidget(wrappedLabel(l10n.confirmPassword(), 13, 600,
                                           theme.scheme.onSurface, this));
            confirmation = passwordField(QStringLiteral("recovery-password-confirm"), this);
            confirmation->setAccessibleName(l10n.confirmPassword());
            column->addWidget(confirmation);
            confirmationError = fieldError(QStringLiteral("recovery-password-confirm-error"), this);
            column->addWidget(confirmationError);
        }
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto *cancel = new AppButton(l10n.cancel(), [this] { reject(); },
                                     AppButtonVariant::tertiary, QIcon(), false, this);
        cancel->setObjectName(QStringLiteral("recovery-password-cancel"));
        auto *go = new AppButton(fresh ? l10n.continueLabel() : l10n.restoreAction(),
                                 [this] { submit(); }, AppButtonVariant::primary, QIcon(), false,
                                 this);
        go->setObjectName(QStringLiteral("recovery-password-continue"));
        buttons->addWidget(cancel);
        buttons->addWidget(go);
        column->addLayout(buttons);
        setMinimumWidth(280);
        // Waits for the next turn of the event loop, so the focus is requested after the
        // constructor has finished and the caller has had its chance to show the dialog. The field
        // is also the timer's context object, so the call is dropped if the dialog is deleted
        // first.
        QTimer::singleShot(0, password, [field = QPointer<QLineEdit>(password)] {
            if (field)
                field->setFocus();
        });
    }

    // Checks every field before deciding, so a new password with a bad first field and a differing
    // repetition shows both errors at once. An empty optional from the rules means the field is in
    // order. Unless all checks pass, the dialog stays open with the typed text in place.
    void submit()
    {
        const AppLocalizations l10n = catalogueOf(parentWidget());
        const auto first = BackupScreenRules::recoveryPasswordError(password->text(), l10n);
        passwordError->setText(first.value_or(QString()));
        // Set on each attempt in both directions, so an error from an earlier press disappears
        // once its field has been corrected.
        passwordError->setVisible(first.has_value());
        bool valid = !first;
        if (m_fresh) {
            const auto second = BackupScreenRules::confirmationError(
                password->text(), confirmation->text(), l10n);
            confirmationError->setText(second.value_or(QString()));
            confirmationError->setVisible(second.has_value());
            valid = valid && !second;
        }
        if (valid)
            accept();
    }
    // Spaces around the password are dropped, so " abc 12 " becomes "abc 12" while the inner space
    // stays. The same trimming applies when a backup is made and when it is opened, so a stray
    // space at either end does not make the two differ.
    QString chosen() const { return password->text().trimmed(); }

    QLineEdit *password = nullptr;
    QLineEdit *confirmation = nullptr;
    QLabel *passwordError = nullptr;
    QLabel *confirmationError = nullptr;

protected:
    // Enter goes through the same checks as the confirming button, instead of QDialog's own
    // handling, which would click a default button. The remaining keys keep their usual meaning,
    // such as Escape to cancel.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            submit();
        else
            QDialog::keyPressEvent(event);
    }

private:
    bool m_fresh;
};

// A card of the page under its heading, added to column; its column for the card's content.
std::pair<QFrame *, QVBoxLayout *> section(QWidget *page, QVBoxLayout *column,
                                           const QString &heading, const QString &name)
{
    const AppTheme &theme = AppThemeApplier::current();
    auto *card = new QFrame(page);
    card->setObjectName(name);
    card->setProperty("card", true);
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(16, 14, 16, 16);
    cardColumn->setSpacing(10);
    // This row has to remain the first item of the card's column: addDriveSection() fetches it by
    // index to put the cloud icon in front of the heading.
    auto *headingRow = new QHBoxLayout;
    headingRow->setSpacing(10);
    auto *label = wrappedLabel(heading, 16, 700, theme.scheme.onSurface, card);
    headingRow->addWidget(label, 1);
    cardColumn->addLayout(headingRow);
    column->addWidget(card);
    return std::pair{card, cardColumn};
}

} // namespace

// The provider is not owned and may be null; the page then shows the disconnected state, and no
// backup can be made or restored. The picker is owned, and a null one is replaced by the desktop
// file picker.
AccountantBackupScreen::AccountantBackupScreen(CloudBackupProvider *holder,
                                               std::unique_ptr<BackupFilePicker> picker,
                                               QWidget *parent)
    : Page(parent), m_holder(holder), m_picker(std::move(picker))
{
    setObjectName(QStringLiteral("accountantBackupScreen"));
    if (!m_picker)
        m_picker = std::make_unique<DesktopBackupFilePicker>(this);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // The widgets have to exist before the provider's signal is connected, because refresh() uses
    // them without null checks.
    build();
    if (m_holder)
        connect(m_holder, &CloudBackupProvider::changed, this, [this] { refresh(); });
    // After the first frame, as the page appears.
    QTimer::singleShot(0, this, [this] { OwnedTask::start(this, initialize(), "initialize"); });
}

AccountantBackupScreen::~AccountantBackupScreen() = default;

QString AccountantBackupScreen::installationBoundNotice(const AppLocalizations &l10n)
{
    // The texts are given in the order English, Persian, Pashto. Their position alone tells them
    // apart, so it has to be kept when one is edited.
    return ThreeFormPicker::t(
        l10n,
        QStringLiteral("This backup was made without a recovery password. It is bound to this "
                       "installation and can be restored only here."),
        QStringLiteral("این نسخه پشتیبان بدون رمز بازیابی ساخته شده است. به همین نصب وابسته است "
                       "و فقط در همین‌جا بازیابی می‌شود."),
        QStringLiteral("دا شاتړ پرته له بیا رغونې پټنوم جوړ شوی. له همدې نصب سره تړلی دی او "
                       "یوازې دلته بېرته راګرځېدای شي."));
}

AppLocalizations AccountantBackupScreen::l10n() const
{
    return catalogueOf(this);
}

// False at each missing step: no provider, no service yet because the provider has not been
// initialized, or a service without a signed-in account. Callers can therefore use
// m_holder->service() only through such checks, never on the strength of m_holder alone.
bool AccountantBackupScreen::isConnected() const
{
    return m_holder && m_holder->service() && m_holder->service()->isSignedIn();
}

// Loading the Drive list counts as busy through the screen's own flag, in addition to whatever the
// provider reports. refresh() uses the result to disable the controls, and the button and entry
// callbacks ask again before starting anything.
bool AccountantBackupScreen::isBusy() const
{
    return (m_holder && m_holder->isBusy()) || m_listLoading;
}

// Makes the whole body anew, at the start and whenever theme, language or direction changes,
// because fonts, colours and texts are fixed when a widget is created. The state is kept in
// members, so a loaded list or a running operation reappears in the new body.
void AccountantBackupScreen::build()
{
    // Remembered so that changeEvent() can tell a switch between light and dark from other palette
    // changes.
    m_builtDark = AppThemeApplier::current().isDark();
    if (m_body) {
        m_column->removeWidget(m_body);
        m_body->hide();
        // build() can run from an event handler while the old widgets are still in use further up
        // the call stack, so they are hidden now and deleted once control is back in the event
        // loop.
        m_body->deleteLater();
    }
    // Forgets the old body's buttons and entries before new ones are registered. Otherwise
    // refresh() would go on enabling and disabling widgets that are about to be deleted.
    m_controls.clear();
    m_body = new QWidget(this);
    auto *bodyColumn = new QVBoxLayout(m_body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);

    addAppBar(bodyColumn);
    auto *scroll = new QScrollArea(m_body);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("backupPage"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(12);

    addSecurityNotice(page, column);
    addProgressCard(page, column);
    addFileSection(page, column);
    addDriveSection(page, column);
    // The list has a widget and a layout of its own, so rebuildList() can empty and refill it
    // without touching the cards above, and refresh() can hide it as a whole.
    m_listSection = new QWidget(page);
    m_listSection->setObjectName(QStringLiteral("backup-drive-list-section"));
    m_listColumn = new QVBoxLayout(m_listSection);
    m_listColumn->setContentsMargins(0, 4, 0, 0);
    m_listColumn->setSpacing(8);
    column->addWidget(m_listSection);
    column->addStretch(1);

    scroll->setWidget(new CenteredContent(page, 720));
    bodyColumn->addWidget(scroll, 1);
    m_column->addWidget(m_body);
    // The order matters: rebuildList() registers the new entries in m_controls, and refresh() then
    // gives them the right enabled state. The other way round, entries created during a running
    // operation would look ready to tap.
    rebuildList();
    refresh();
}

// Title bar: back, title, refresh when connected.
void AccountantBackupScreen::addAppBar(QVBoxLayout *bodyColumn)
{
    const AppLocalizations text = l10n();
    const AppTheme &theme = AppThemeApplier::current();
    auto *appBar = new AppBar(m_body, text.backupTitle());
    appBar->setObjectName(QStringLiteral("backupAppBar"));
    QToolButton *back = appBar->backButton();
    back->setObjectName(QStringLiteral("backup-back"));
    back->setAccessibleName(text.cancel());
    back->setToolTip(QString());
    connect(appBar, &AppBar::backRequested, this, &AccountantBackupScreen::backRequested);
    appBar->titleLabel()->setObjectName(QStringLiteral("backup-title"));
    QToolButton *refreshAction = appBar->addAction(
        QStringLiteral("backup-refresh"),
        appIconPixmap(AppIcon::restart, 24, theme.appBar.foreground, 2.0), text.refreshBackups());
    connect(refreshAction, &QToolButton::clicked, this,
            [this] { OwnedTask::start(this, refreshBackups(), "refreshBackups"); });
    // Kept in a member because refresh() hides it while no account is connected, and listed in
    // m_controls so that it is disabled together with the other actions.
    m_refreshAction = refreshAction;
    m_controls << refreshAction;
    bodyColumn->addWidget(appBar);
}

// The security notice in the tertiary colours.
void AccountantBackupScreen::addSecurityNotice(QWidget *page, QVBoxLayout *column)
{
    const AppLocalizations text = l10n();
    const AppTheme &theme = AppThemeApplier::current();
    QFrame *notice =
        tintedCard(QStringLiteral("backup-security-notice"),
                   withOpacity(theme.scheme.tertiary, theme.isDark() ? 0.22 : 0.12), page);
    auto *noticeRow = new QHBoxLayout(notice);
    noticeRow->setContentsMargins(14, 12, 14, 12);
    noticeRow->setSpacing(12);
    // Aligned to the top, so the shield stays beside the first line when the notice wraps over
    // several.
    noticeRow->addWidget(iconLabel(AppIcon::shield, 24, theme.scheme.tertiary, notice), 0,
                         Qt::AlignTop);
    noticeRow->addWidget(wrappedLabel(text.backupSecurityNotice(), 13, 400,
                                      theme.scheme.onSurface, notice),
                         1);
    column->addWidget(notice);
}

// The progress card in the primary container colour.
void AccountantBackupScreen::addProgressCard(QWidget *page, QVBoxLayout *column)
{
    // The card is always created, even when nothing is running. refresh() decides whether it is
    // seen and fills in text, percentage and bar, so progress signals never have to add or remove
    // widgets.
    const AppTheme &theme = AppThemeApplier::current();
    QFrame *progress =
        tintedCard(QStringLiteral("backup-progress-card"),
                   withOpacity(theme.scheme.primary, theme.isDark() ? 0.24 : 0.10), page);
    auto *progressColumn = new QVBoxLayout(progress);
    progressColumn->setContentsMargins(14, 12, 14, 12);
    progressColumn->setSpacing(8);
    auto *progressRow = new QHBoxLayout;
    progressRow->setSpacing(10);
    progressRow->addWidget(new AppBusyRing(18, theme.scheme.primary, progress));
    m_progressText = wrappedLabel(QString(), 14, 600, theme.scheme.onSurface, progress,
                                  QStringLiteral("backup-progress-text"));
    progressRow->addWidget(m_progressText, 1);
    m_progressPercent = new QLabel(progress);
    m_progressPercent->setObjectName(QStringLiteral("backup-progress-percent"));
    m_progressPercent->setFont(themedFont(13, 600));
    setLabelColour(m_progressPercent, theme.scheme.onSurface);
    progressRow->addWidget(m_progressPercent);
    progressColumn->addLayout(progressRow);
    m_progressBar = new QProgressBar(progress);
    m_progressBar->setObjectName(QStringLiteral("backup-progress-bar"));
    m_progressBar->setTextVisible(false);
    m_progressBar->setFixedHeight(6);
    progressColumn->addWidget(m_progressBar);
    m_progressCard = progress;
    column->addWidget(progress);
}

// A card of buttons: the encrypted backup file.
void AccountantBackupScreen::addFileSection(QWidget *page, QVBoxLayout *column)
{
    const AppLocalizations text = l10n();
    const AppTheme &theme = AppThemeApplier::current();
    auto [fileCard, fileColumn] =
        section(page, column, text.encryptedBackupFile(), QStringLiteral("backup-file-section"));
    // The lambda returns the coroutine without starting it beforehand. It captures this unguarded,
    // which holds because actionButton() calls it only after checking that the screen still
    // exists.
    fileColumn->addWidget(actionButton(fileCard, text.createAndSaveBackupFile(),
                                 QStringLiteral("backup-export-file"), AppButtonVariant::primary,
                                 [this] { return exportBackupFile(); }));
    fileColumn->addWidget(actionButton(fileCard, text.restoreFromBackupFile(),
                                 QStringLiteral("backup-restore-file"),
                                 AppButtonVariant::secondary,
                                 [this] { return restoreFromFile(); }));
    fileColumn->addWidget(wrappedLabel(text.transactionRecoveryDescription(), 13, 400,
                                       AppColors::textSecondaryThemed(theme.brightness), fileCard,
                                       QStringLiteral("backup-recovery-description")));
    fileColumn->addWidget(actionButton(fileCard, text.recoverDeletedTransactionsFromBackupFile(),
                                 QStringLiteral("backup-recover-deleted"),
                                 AppButtonVariant::secondary,
                                 [this] { return recoverDeletedTransactionsFromFile(); }));
}

// Google Drive: its state, connect, or back up and disconnect.
void AccountantBackupScreen::addDriveSection(QWidget *page, QVBoxLayout *column)
{
    const AppLocalizations text = l10n();
    const AppTheme &theme = AppThemeApplier::current();
    auto [driveCard, driveColumn] = section(page, column, text.googleDrive(), QStringLiteral("backup-drive"));
    m_driveIcon = new QLabel(driveCard);
    m_driveIcon->setObjectName(QStringLiteral("backup-drive-icon"));
    m_driveIcon->setFixedSize(24, 24);
    // A layout item hands out a plain QLayout, which has no insertWidget(). The cast relies on
    // section() adding a QHBoxLayout as the first item; index 0 places the icon before the heading
    // text.
    static_cast<QHBoxLayout *>(driveColumn->itemAt(0)->layout())->insertWidget(0, m_driveIcon);
    m_driveText = wrappedLabel(QString(), 13, 400, theme.scheme.onSurface, driveCard,
                               QStringLiteral("backup-drive-status"));
    driveColumn->addWidget(m_driveText);
    m_connectButton = actionButton(driveCard, text.connectGoogleDrive(),
                             QStringLiteral("backup-connect-drive"), AppButtonVariant::primary,
                             [this] { return connectGoogleDrive(); });
    driveColumn->addWidget(m_connectButton);
    // One container for the two actions that need an account, so refresh() can swap them for the
    // connect button with a single call.
    m_connectedButtons = new QWidget(driveCard);
    auto *connectedColumn = new QVBoxLayout(m_connectedButtons);
    connectedColumn->setContentsMargins(0, 0, 0, 0);
    connectedColumn->setSpacing(10);
    connectedColumn->addWidget(actionButton(m_connectedButtons, text.createGoogleDriveBackup(),
                                      QStringLiteral("backup-create-drive-backup"),
                                      AppButtonVariant::primary,
                                      [this] { return createGoogleBackup(); }));
    connectedColumn->addWidget(actionButton(m_connectedButtons, text.disconnectGoogleDrive(),
                                      QStringLiteral("backup-disconnect-drive"),
                                      AppButtonVariant::tertiary,
                                      [this] { return disconnectGoogleDrive(); }));
    driveColumn->addWidget(m_connectedButtons);
}

// A button that runs its action unless another backup action is under way; it is disabled
// with the others while one runs.
WrappingButton *AccountantBackupScreen::actionButton(QWidget *parent, const QString &label,
                                                     const QString &name, AppButtonVariant variant,
                                                     std::function<QCoro::Task<void>()> action)
{
    auto *made = new WrappingButton(label, variant, parent);
    made->setObjectName(name);
    // The callback is stored in the button, so it holds the screen through a QPointer instead of
    // assuming that the screen outlives it.
    QPointer<AccountantBackupScreen> self(this);
    made->setOnPressed([self, action] {
        // Asked again at the moment of the press, because the disabled state only changes when
        // refresh() runs and may lag behind the provider.
        if (self && !self->isBusy()) {
            OwnedTask::start(self, action(), "backupAction");
        }
    });
    // Registration is what makes refresh() disable the button during an operation; a button made
    // without it would stay enabled.
    m_controls << made;
    return made;
}

// Replaces the content of the list section: the heading, then either a busy ring, the card for an
// empty list, or one entry per backup. New entries start out enabled, so callers run refresh()
// afterwards.
void AccountantBackupScreen::rebuildList()
{
    if (!m_listColumn)
        return;
    // takeAt() hands over the layout item, which has to be deleted here. The widget is not part of
    // the item: it belongs to m_listSection and needs its own removal.
    while (QLayoutItem *item = m_listColumn->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Has to come before the deletion, or refresh() would later reach an entry that no
            // longer exists. For the heading and the other plain widgets it finds nothing and does
            // no harm.
            m_controls.removeAll(widget);
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const AppLocalizations text = l10n();
    const AppTheme &theme = AppThemeApplier::current();
    m_listColumn->addWidget(wrappedLabel(text.googleDriveBackups(), 16, 700,
                                         theme.scheme.onSurface, m_listSection,
                                         QStringLiteral("backup-list-heading")));
    // Tested before the empty case, so a first load shows the ring and not the claim that there
    // are no backups. During a reload the ring also replaces the earlier entries.
    if (m_listLoading) {
        auto *ring = new AppBusyRing(28, theme.scheme.primary, m_listSection);
        ring->setObjectName(QStringLiteral("backup-list-loading"));
        m_listColumn->addWidget(ring, 0, Qt::AlignHCenter);
        return;
    }
    if (m_backups.isEmpty()) {
        auto *empty = new QFrame(m_listSection);
        empty->setObjectName(QStringLiteral("backup-list-empty"));
        empty->setProperty("card", true);
        auto *row = new QVBoxLayout(empty);
        row->setContentsMargins(16, 14, 16, 14);
        row->addWidget(wrappedLabel(text.noGoogleDriveBackups(), 13, 400,
                                    AppColors::textSecondaryThemed(theme.brightness), empty));
        m_listColumn->addWidget(empty);
        return;
    }
    for (const CloudBackupMetadata &backup : std::as_const(m_backups)) {
        auto *entry = new BackupEntry(backup, m_listSection);
        QPointer<AccountantBackupScreen> self(this);
        // The callback keeps its own copy of the metadata, so m_backups can be replaced or cleared
        // while the entry is still there.
        entry->onTap = [self, backup] {
            if (self && !self->isBusy()) {
                OwnedTask::start(self, self->restoreCloudBackup(backup), "restoreCloudBackup");
            }
        };
        m_controls << entry;
        m_listColumn->addWidget(entry);
    }
}

// Brings the existing widgets in line with the provider and m_listLoading. It runs on every change
// signal of the provider, so it has to stay cheap and may be called at any time once build() has
// made the widgets.
void AccountantBackupScreen::refresh()
{
    const AppLocalizations text = l10n();
    const AppTheme &theme = AppThemeApplier::current();
    const bool connected = isConnected();
    const bool busy = isBusy();
    for (QWidget *control : std::as_const(m_controls))
        control->setEnabled(!busy);
    // The connection decides between two views: the connect button alone, or the refresh action,
    // the account's buttons and the list of backups.
    m_refreshAction->setVisible(connected);
    m_connectButton->setVisible(!connected);
    m_connectedButtons->setVisible(connected);
    m_listSection->setVisible(connected);
    m_driveText->setText(connected ? BackupScreenRules::connectedAsText(text)
                                   : text.googleDriveConnectDescription());
    m_driveIcon->setPixmap(appIconPixmap(
        AppIcon::cloudUpload, 24,
        connected ? theme.scheme.primary : AppColors::textSecondaryThemed(theme.brightness), 2.0));
    m_driveIcon->setScaledContents(true);

    const BackupOperationProgress progress =
        m_holder ? m_holder->operationProgress() : BackupOperationProgress{};
    m_progressCard->setVisible(progress.active);
    // While nothing is running the texts and the bar keep their last content; the hidden card does
    // not show it, and the next active progress overwrites it.
    if (progress.active) {
        m_progressText->setText(BackupScreenRules::operationText(progress.message, text));
        // The value is a fraction of one. The bar counts in thousandths to move more finely than
        // the percentage: 0.456 shows as 46% and sets the bar to 456 of 1000.
        if (progress.value) {
            m_progressPercent->setText(
                text.localDigits(QString::number(qRound(*progress.value * 100)) + QStringLiteral("%")));
            m_progressPercent->show();
            // Set again on each update, because the branch without a value leaves the range at 0
            // to 0, where the bar has no position to show.
            m_progressBar->setRange(0, 1000);
            m_progressBar->setValue(qBound(0, qRound(*progress.value * 1000), 1000));
        } else {
            m_progressPercent->hide();
            m_progressBar->setRange(0, 0); // moves without a value
        }
    }
}

void AccountantBackupScreen::changeEvent(QEvent *event)
{
    // A palette change leads to a new body only if light and dark were really swapped, which
    // avoids throwing the page away for lesser changes. A change of locale or direction always
    // rebuilds, since texts and alignments were fixed when the widgets were made.
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange &&
        AppThemeApplier::current().isDark() != m_builtDark)
        build();
    else if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LayoutDirectionChange)
        build();
}

void AccountantBackupScreen::showMessage(const QString &message, bool error)
{
    AppMessage::snackBar(this, error ? AppMessageKind::error : AppMessageKind::success, message);
    // The same text and error flag go out as a signal, so code outside the screen can follow the
    // outcome without looking at the snack bar.
    Q_EMIT messageShown(message, error);
}

// Reports the provider's last failure in two ways: the technical detail goes to the log only,
// while the user sees a text chosen by failure code from the catalogue. A structured failure is
// preferred; if there is only an error message, or no provider at all, the code stays empty and
// the rules pick the text for that.
void AccountantBackupScreen::showProviderError()
{
    std::optional<CloudBackupFailureCode> code;
    QString detail;
    if (m_holder) {
        if (const auto &failure = m_holder->failure()) {
            code = failure->code;
            detail = failure->message;
        } else if (m_holder->errorMessage()) {
            detail = *m_holder->errorMessage();
        }
    }
    // noquote() keeps the debug stream from putting the text in quotation marks and escaping its
    // non-ASCII characters.
    qWarning().noquote() << QStringLiteral("Backup operation failed: ") + detail;
    showMessage(BackupScreenRules::failureText(code, l10n()), true);
}

// The first step after the page appears: it starts the provider's service if there is none, then
// loads the list if an account is already signed in. The result of the start is not reported here;
// without a service the page simply stays in its disconnected state. connectGoogleDrive() tries
// again and does report a failure.
QCoro::Task<void> AccountantBackupScreen::initialize()
{
    QPointer<AccountantBackupScreen> self(this);
    QPointer<CloudBackupProvider> holder = m_holder;
    if (holder && !holder->service()) {
        auto starting = holder->initialize();
        co_await std::move(starting);
    }
    if (!self)
        co_return;
    refresh();
    if (isConnected()) {
        auto listing = refreshBackups();
        co_await std::move(listing);
    }
    // Set once the first round is over, whether or not an account was connected, and only if the
    // page outlived the waiting.
    if (self)
        m_ready = true;
}

// Gives the trimmed password, or no value if the dialog ended in any way other than acceptance.
// Callers treat no value as a cancelled action and stop without a message.
QCoro::Task<std::optional<QString>> AccountantBackupScreen::askForRecoveryPassword(bool fresh)
{
    auto *dialog = new RecoveryPasswordDialog(this, fresh);
    QString chosen;
    // The typed text goes with the dialog.
    QCoro::Task<int> shown = presentAndDispose(dialog, [&chosen, dialog] {
        // The callback reads the dialog, so it has to run while the dialog still exists. chosen
        // can be captured by reference because it lives in this coroutine's frame, which lasts
        // until the await below is done.
        chosen = dialog->chosen();
        dialog->password->clear();
        // Null when an existing password was asked for, as only a new one has the repetition
        // field.
        if (dialog->confirmation)
            dialog->confirmation->clear();
    });
    if (co_await std::move(shown) != QDialog::Accepted)
        co_return std::nullopt;
    co_return chosen;
}

// Title and text are taken by value, so they stay valid in the coroutine frame while the question
// is open, even if the caller passed temporaries. Both uses share the restore label on the
// confirming button; destructive is set for a restore, which replaces data, and not for the
// recovery of transactions.
QCoro::Task<bool> AccountantBackupScreen::confirm(QString title, QString text, bool destructive)
{
    // "Restore backup?" and "Recover n deleted transactions?": Cancel, or the confirming action.
    const AppLocalizations l10n = catalogueOf(this);
    Confirmation question;
    question.title = title;
    question.text = text;
    question.confirmText = l10n.restoreAction();
    question.cancelText = l10n.cancel();
    question.destructive = destructive;
    question.name = QStringLiteral("backup-confirm-dialog");
    question.titleName = QStringLiteral("backup-confirm-title");
    question.textName = QStringLiteral("backup-confirm-text");
    question.confirmName = QStringLiteral("backup-confirm-restore");
    question.cancelName = QStringLiteral("backup-confirm-cancel");
    QCoro::Task<bool> asked = askConfirmation(this, question);
    co_return co_await std::move(asked);
}

QCoro::Task<void> AccountantBackupScreen::refreshBackups()
{
    // A second call during a load ends here at once, so two listings started by the screen never
    // overlap.
    if (m_listLoading || !m_holder)
        co_return;
    QPointer<AccountantBackupScreen> self(this);
    QPointer<CloudBackupProvider> holder = m_holder;
    // Set before the first await, and followed by both updates, so the ring appears and all
    // controls are disabled before the provider is asked.
    m_listLoading = true;
    rebuildList();
    refresh();
    auto listing = holder->listCloudBackups();
    QList<CloudBackupMetadata> answer = co_await std::move(listing);
    if (!self)
        co_return;
    m_backups = answer;
    // Cleared before the two updates below, because both read it: otherwise the ring would stay
    // and the controls would remain disabled.
    m_listLoading = false;
    rebuildList();
    refresh();
    // The answer is a plain list and cannot say that the listing failed, so the provider is asked
    // separately. This comes last, when the page has already left its loading state.
    if (holder && holder->failure())
        showProviderError();
}

// Runs in the order password, encrypted bytes, place to save. The file dialog therefore opens only
// when there is something to write, and a failure to create the backup is reported before the user
// has to choose a name.
QCoro::Task<void> AccountantBackupScreen::exportBackupFile()
{
    QPointer<AccountantBackupScreen> self(this);
    auto asking = askForRecoveryPassword(true);
    const std::optional<QString> password = co_await std::move(asking);
    // The provider is tested after the dialog and not before it, because the dialog may stay open
    // for any length of time.
    if (!self || !password || !m_holder)
        co_return;
    auto creating = m_holder->createPortableBackup(*password);
    const std::optional<QByteArray> bytes = co_await std::move(creating);
    if (!self)
        co_return;
    if (!bytes) {
        showProviderError();
        co_return;
    }
    std::optional<QString> path;
    try {
        auto saving = m_picker->saveEncryptedBackup(
            *bytes, CloudBackupService::portableBackupFilename());
        // The await belongs inside the try block: an exception thrown while the task runs surfaces
        // here, when its result is fetched.
        path = co_await std::move(saving);
    } catch (const BackupFileDiskFull &e) {
        // A full disk has a clause of its own ahead of the general one, so the user learns the
        // cause. The page may have gone during the save, so it is tested here too before anything
        // is shown.
        if (!self)
            co_return;
        qWarning("Portable backup save failed: %s", e.what());
        showMessage(l10n().core().backupFileDiskFull(), true);
        co_return;
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        qWarning("Portable backup save failed: %s", e.what());
        showMessage(l10n().backupFileSaveFailed(), true);
        co_return;
    }
    if (!self)
        co_return;
    // No path and no exception means that no place was chosen, which is told apart from a failed
    // save.
    if (!path)
        showMessage(l10n().backupSaveCancelled(), true);
    else
        showMessage(l10n().encryptedBackupSaved(), false);
}

// The steps shared by a restore from a file and from Drive: warn and confirm, ask for the existing
// password, call run with it, report the outcome. Cancelling either dialog ends it before run is
// called. run answers false for a failure, whose details are then taken from the provider.
QCoro::Task<void> AccountantBackupScreen::restore(std::function<QCoro::Task<bool>(QString)> run,
                                                  bool installationBound)
{
    QPointer<AccountantBackupScreen> self(this);
    const AppLocalizations text = l10n();
    QString warning = text.restoreBackupWarning();
    // Such a backup opens with this installation's own key, never with a typed password.
    if (installationBound)
        warning += QStringLiteral("\n\n") + installationBoundNotice(text);
    auto confirming = confirm(text.restoreBackupQuestion(), warning, true);
    const bool confirmed = co_await std::move(confirming);
    if (!self || !confirmed)
        co_return;
    auto asking = askForRecoveryPassword(false);
    const std::optional<QString> password = co_await std::move(asking);
    if (!self || !password)
        co_return;
    // run wraps a lambda that is itself a coroutine, and such a lambda's captures live in the
    // function object, not in the coroutine's frame. As a by-value parameter, run stays alive here
    // until the await is finished; passed by reference, the captures could be gone when the lambda
    // resumes.
    auto restoring = run(*password);
    const bool restored = co_await std::move(restoring);
    if (!self)
        co_return;
    if (restored)
        showMessage(text.backupRestored(), false);
    else
        showProviderError();
}

// Picks the file first and hands its bytes to restore(), which does the asking and reporting.
// Closing the file dialog gives no bytes and ends the action without a message.
QCoro::Task<void> AccountantBackupScreen::restoreFromFile()
{
    QPointer<AccountantBackupScreen> self(this);
    std::optional<QByteArray> bytes;
    try {
        auto picking = m_picker->pickEncryptedBackup();
        bytes = co_await std::move(picking);
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        qWarning("Portable backup open failed: %s", e.what());
        showMessage(l10n().backupFileOpenFailed(), true);
        co_return;
    }
    if (!self || !bytes || !m_holder)
        co_return;
    QPointer<CloudBackupProvider> holder = m_holder;
    const QByteArray chosen = *bytes;
    // Captures only the guarded provider and a copy of the bytes, not the screen. QByteArray
    // shares its data, so the copy does not duplicate the file's content.
    auto restoring = restore([holder, chosen](QString password) -> QCoro::Task<bool> {
        // The provider can disappear while the question and the password dialog are open; the
        // restore then counts as failed.
        if (!holder)
            co_return false;
        auto run = holder->restoreBackupFile(chosen, password);
        co_return co_await std::move(run);
    });
    co_await std::move(restoring);
}

QCoro::Task<void> AccountantBackupScreen::restoreCloudBackup(CloudBackupMetadata backup)
{
    // Only a backup with a Drive file id can be fetched; for any other entry a tap has no effect.
    if (!backup.googleDriveFileId || backup.googleDriveFileId->isEmpty() || !m_holder)
        co_return;
    QPointer<CloudBackupProvider> holder = m_holder;
    const QString fileId = *backup.googleDriveFileId;
    // Differs from the file path in what run calls and in the flag read from the metadata, which
    // adds the notice about this installation to the warning.
    auto restoring = restore(
        [holder, fileId](QString password) -> QCoro::Task<bool> {
            if (!holder)
                co_return false;
            auto run = holder->restoreCloudBackup(fileId, password);
            co_return co_await std::move(run);
        },
        CloudBackupService::isInstallationBound(backup));
    co_await std::move(restoring);
}

// Goes over the same file twice: a preview supplies the counts for the question, and the recovery
// proper runs only after a yes. The bytes and the password are kept in the coroutine frame for
// both calls, so the user picks and types once.
QCoro::Task<void> AccountantBackupScreen::recoverDeletedTransactionsFromFile()
{
    QPointer<AccountantBackupScreen> self(this);
    std::optional<QByteArray> bytes;
    try {
        auto picking = m_picker->pickEncryptedBackup();
        bytes = co_await std::move(picking);
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        qWarning("Transaction recovery backup open failed: %s", e.what());
        showMessage(l10n().backupFileOpenFailed(), true);
        co_return;
    }
    if (!self || !bytes || !m_holder)
        co_return;
    auto asking = askForRecoveryPassword(false);
    const std::optional<QString> password = co_await std::move(asking);
    if (!self || !password || !m_holder)
        co_return;
    const AppLocalizations text = l10n();
    auto previewing = m_holder->previewDeletedTransactionRecovery(*bytes, *password);
    const std::optional<BackupDeletedTransactionRecovery> preview =
        co_await std::move(previewing);
    if (!self)
        co_return;
    if (!preview) {
        showProviderError();
        co_return;
    }
    // With nothing recoverable there is no question to ask. For example, 0 recoverable and 3
    // blocked reports the 3 blocked ones, and 0 of both says that there is nothing to recover.
    // With 5 recoverable and 2 blocked the flow goes on and asks about the 5.
    if (preview->recoveredCount < 1) {
        if (preview->blockedCount > 0)
            showMessage(text.someDeletedTransactionsRecoveryBlocked(preview->blockedCount), true);
        else
            showMessage(text.noDeletedTransactionsToRecover(), false);
        co_return;
    }
    auto confirming = confirm(text.recoverDeletedTransactionsQuestion(preview->recoveredCount),
                              text.recoverDeletedTransactionsWarning(), false);
    const bool confirmed = co_await std::move(confirming);
    if (!self || !confirmed || !m_holder)
        co_return;
    auto recovering = m_holder->recoverDeletedTransactionsFromBackup(*bytes, *password);
    const std::optional<BackupDeletedTransactionRecovery> result = co_await std::move(recovering);
    if (!self)
        co_return;
    if (!result) {
        showProviderError();
        co_return;
    }
    // Uses the counts of the actual run, not those of the preview, as the data may have changed
    // while the question was open. The two messages are independent: 5 recovered and 2 blocked
    // gives a success message for the 5, followed by an error message for the 2.
    if (result->recoveredCount < 1)
        showMessage(text.noDeletedTransactionsToRecover(), true);
    else
        showMessage(text.deletedTransactionsRecoveryQueued(result->recoveredCount), false);
    if (result->blockedCount > 0)
        showMessage(text.someDeletedTransactionsRecoveryBlocked(result->blockedCount), true);
}

// Makes up for a service that was not started, or failed to start, when the page opened, then
// signs in. Each of the two steps reports its failure and ends the action.
QCoro::Task<void> AccountantBackupScreen::connectGoogleDrive()
{
    QPointer<AccountantBackupScreen> self(this);
    QPointer<CloudBackupProvider> holder = m_holder;
    if (!holder)
        co_return;
    if (!holder->service()) {
        auto starting = holder->initialize();
        const bool started = co_await std::move(starting);
        if (!self)
            co_return;
        if (!started) {
            showProviderError();
            co_return;
        }
    }
    // The provider is tested again because it may have been destroyed while it was being
    // initialized.
    if (!holder)
        co_return;
    auto signing = holder->signIn();
    const bool signedIn = co_await std::move(signing);
    if (!self)
        co_return;
    if (!signedIn) {
        showProviderError();
        co_return;
    }
    showMessage(l10n().googleDriveConnected(), false);
    // Switches the page to its connected view, so the list section is visible by the time the
    // loading ring is put into it.
    refresh();
    auto listing = refreshBackups();
    co_await std::move(listing);
}

QCoro::Task<void> AccountantBackupScreen::createGoogleBackup()
{
    QPointer<AccountantBackupScreen> self(this);
    auto asking = askForRecoveryPassword(true);
    const std::optional<QString> password = co_await std::move(asking);
    if (!self || !password || !m_holder)
        co_return;
    auto uploading = m_holder->createAndUploadBackup(*password);
    const bool uploaded = co_await std::move(uploading);
    if (!self)
        co_return;
    if (!uploaded) {
        showProviderError();
        co_return;
    }
    showMessage(l10n().encryptedBackupUploaded(), false);
    // The list is fetched anew instead of adding an entry by hand, so the new backup appears with
    // the metadata the provider reports.
    auto listing = refreshBackups();
    co_await std::move(listing);
}

QCoro::Task<void> AccountantBackupScreen::disconnectGoogleDrive()
{
    QPointer<AccountantBackupScreen> self(this);
    if (!m_holder)
        co_return;
    auto signing = m_holder->signOut();
    co_await std::move(signing);
    if (!self)
        co_return;
    // Dropped so that the entries of this account cannot reappear when another one is connected.
    // refresh() then asks the service again whether an account is signed in, rather than assuming
    // that the sign-out worked.
    m_backups.clear();
    rebuildList();
    refresh();
}
