/*
 * Shows and changes the settings of the app lock: on or off, the PIN, system authentication and
 * the delay before locking. The values shown come from the controller's state, and its changed
 * signal makes rebuild() replace the whole body. User actions start coroutines that ask for a PIN
 * where needed, call the lock service, refresh the controller and report the outcome. The controls
 * don't hold the truth: after an action they are set again from the stored state. load() has to
 * bind the controller to the account first, and a busy ring stands in for the settings until then.
 */
#include "screens/quorvel_lock_settings_screen.h"

#include "l10n/app_localizations.h"
#include "l10n/core_localizations.h"
#include "providers/auth_provider.h"
#include "utils/app_colors.h"
#include "utils/owned_task.h"
#include "widgets/active_locale.h"
#include "widgets/app_bar.h"
#include "widgets/app_icons.h"
#include "widgets/app_lock_branding.h"
#include "widgets/app_message.h"
#include "widgets/app_theme_applier.h"
#include "widgets/back_control.h"
#include "widgets/content_width.h"
#include "widgets/dialog_presenter.h"
#include "widgets/start_alignment.h"
#include "widgets/themed_text.h"
#include "widgets/toggle_switch.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One settings entry: icon square, title and subtitle that wrap, and a trailing control. It
// shrinks with the window down to 320 pixels.
class LockRow : public QAbstractButton
{
public:
    // Builds the row's contents from the theme as it is now. Colours and the icon are fixed here,
    // so a switch between light and dark needs a new row, which the screen gets by rebuilding.
    LockRow(AppIcon icon, const QString &title, const QString &subtitle, QWidget *parent)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(title);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // The texts wrap, so a narrower row has to be taller. Without this flag the layout would
        // use one height for all widths and cut wrapped lines off.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        const AppTheme &theme = AppThemeApplier::current();
        m_row = new QHBoxLayout(this);
        m_row->setContentsMargins(16, 12, 16, 12);
        m_row->setSpacing(12);
        auto *badge = new QLabel(this);
        badge->setFixedSize(36, 36);
        // Drawn at 72 by 72 device pixels with a ratio of 2, so the painting below works in 36 by
        // 36 units and stays sharp on dense displays.
        QPixmap square(QSize(36, 36) * 2);
        square.setDevicePixelRatio(2);
        square.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixmap is given to the label; a pixmap
            // should not be copied while it is still being painted on.
            QPainter painter(&square);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(withOpacity(theme.scheme.primary, 0.1));
            painter.drawRoundedRect(QRectF(0, 0, 36, 36), 10, 10);
            // The 22 unit icon starts at 7, which leaves 7 on each side of the 36 unit square.
            paintAppIcon(painter, QRectF(7, 7, 22, 22), icon, theme.scheme.primary);
        }
        badge->setPixmap(square);
        badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_row->addWidget(badge, 0, Qt::AlignVCenter);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        titleLabel = new QLabel(title, this);
        titleLabel->setObjectName(QStringLiteral("lockRowTitle"));
        titleLabel->setFont(themedFont(15, 600));
        titleLabel->setWordWrap(true);
        setLabelColour(titleLabel, theme.scheme.onSurface);
        StartAlignment::apply(titleLabel);
        texts->addWidget(titleLabel);
        subtitleLabel = new QLabel(subtitle, this);
        subtitleLabel->setObjectName(QStringLiteral("lockRowSubtitle"));
        subtitleLabel->setFont(themedFont(13, 400));
        subtitleLabel->setWordWrap(true);
        setLabelColour(subtitleLabel, AppColors::textSecondaryThemed(theme.brightness));
        StartAlignment::apply(subtitleLabel);
        // Rows without a subtitle, such as the one for changing the PIN, hide the label so that it
        // takes no height and the title stays centred.
        subtitleLabel->setVisible(!subtitle.isEmpty());
        texts->addWidget(subtitleLabel);
        m_texts = texts;
        // A click on the texts has to reach the row, which is the button. The trailing control is
        // not treated this way and takes its own clicks.
        for (QLabel *label : {titleLabel, subtitleLabel})
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_row->addLayout(texts, 1);
    }

    // Goes after the stretching texts and therefore to the end side of the row. The layout gives
    // the widget the row as its parent.
    void setTrailing(QWidget *widget) { m_row->addWidget(widget, 0, Qt::AlignVCenter); }
    // A control under the texts, where a narrow window still has room for it.
    void addBelow(QWidget *widget) { m_texts->addWidget(widget, 0, Qt::AlignLeading); }
    // The size comes from the layout, since a button without text or icon of its own has no useful
    // size to offer.
    QSize sizeHint() const override { return m_row->sizeHint(); }
    QSize minimumSizeHint() const override { return m_row->minimumSize(); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return m_row->heightForWidth(width); }

    QLabel *titleLabel = nullptr;
    QLabel *subtitleLabel = nullptr;

protected:
    // Paints only the tint: 0.1 of the primary colour while pressed and 0.04 under the mouse. The
    // badge, texts and control are child widgets and draw themselves. A disabled row gets no tint,
    // so it doesn't look clickable.
    void paintEvent(QPaintEvent *) override
    {
        if (!isEnabled() || !(isDown() || underMouse()))
            return;
        QPainter painter(this);
        painter.fillRect(
            rect(), withOpacity(AppThemeApplier::current().scheme.primary, isDown() ? 0.1 : 0.04));
    }
    // The tint depends on underMouse(), so entering and leaving must each ask for a repaint or the
    // tint would lag behind the pointer.
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    QHBoxLayout *m_row = nullptr;
    QVBoxLayout *m_texts = nullptr;
};

// The colour is taken from the theme when the line is made; a later theme change is covered by the
// rebuild of the page.
QWidget *divider(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAttribute(Qt::WA_StyledBackground, true);
    line->setStyleSheet(
        QStringLiteral("background: %1;").arg(cssColor(AppThemeApplier::current().divider.colour)));
    return line;
}

// The hints only advise an on-screen keyboard, and letters can still come from a hardware one. The
// length limit cuts input at six characters but sets no minimum, so a new PIN needs its own check
// before it is used.
QLineEdit *pinEdit(QWidget *parent, const QString &name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(6);
    edit->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhHiddenText);
    // Digits run from left to right in right-to-left languages too, so the field keeps that
    // direction whatever the page uses.
    edit->setLayoutDirection(Qt::LeftToRight);
    edit->setMinimumWidth(80);
    return edit;
}

// The PIN dialog (enabling: new and repeated PIN; changing: also the current PIN). "Save"
// closes it only when the new PIN is six ASCII digits equal to its repetition; otherwise it
// stays open with what was typed and says which of the two is wrong.
class PinDialog : public QDialog
{
public:
    // The dialog checks only the new PIN and its repetition. The current PIN is handed to the
    // caller as typed, and the lock service decides about it.
    PinDialog(QWidget *parent, const CoreLocalizations &l10n, bool changing) : QDialog(parent)
    {
        setObjectName(QStringLiteral("pin-dialog"));
        setWindowTitle(changing ? l10n.changeAppPin() : l10n.enableAppLock());
        auto *column = new QVBoxLayout(this);
        auto *title = new QLabel(windowTitle(), this);
        title->setObjectName(QStringLiteral("pin-dialog-title"));
        title->setFont(themedFont(18, 700));
        title->setWordWrap(true);
        StartAlignment::apply(title);
        column->addWidget(title);
        auto *form = new QFormLayout;
        // Labels stand above their fields, which leaves the fields the full width in a dialog as
        // narrow as 280.
        form->setRowWrapPolicy(QFormLayout::WrapAllRows);
        form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        // The field for the current PIN exists only when changing; otherwise the pointer stays
        // null and a caller must not read it.
        if (changing) {
            current = pinEdit(this, QStringLiteral("current-pin"));
            form->addRow(l10n.currentPin(), current);
        }
        fresh = pinEdit(this, QStringLiteral("new-pin"));
        form->addRow(l10n.newSixDigitPin(), fresh);
        repeated = pinEdit(this, QStringLiteral("repeat-pin"));
        form->addRow(l10n.repeatNewPin(), repeated);
        column->addLayout(form);
        error = new QLabel(this);
        error->setObjectName(QStringLiteral("pin-dialog-error"));
        error->setWordWrap(true);
        error->setFont(themedFont(13, 400));
        setLabelColour(error, AppThemeApplier::current().scheme.error);
        StartAlignment::apply(error);
        // Hidden until a check fails, so the dialog opens without an empty line above its buttons.
        error->hide();
        column->addWidget(error);
        // Both messages are looked up now and kept, because submit() has no access to the
        // translations.
        m_sixDigits = l10n.pinMustBeSixDigits();
        m_mismatch = l10n.pinMismatch();
        auto *buttons = new QDialogButtonBox(this);
        const AppLocalizations catalogue = catalogueOf(parent);
        QPushButton *cancel = buttons->addButton(catalogue.cancel(), QDialogButtonBox::RejectRole);
        cancel->setObjectName(QStringLiteral("pin-dialog-cancel"));
        save = buttons->addButton(catalogue.save(), QDialogButtonBox::AcceptRole);
        save->setObjectName(QStringLiteral("pin-dialog-save"));
        // Makes Enter in a field act as a click on Save, so it passes through the same check.
        save->setDefault(true);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        connect(save, &QPushButton::clicked, this, [this] { submit(); });
        column->addWidget(buttons);
        setMinimumWidth(280);
    }

    // The form of the new PIN is judged before the repetition. Typing 12345 twice gives the
    // six-digit message although both match, while 123456 followed by 123457 gives the mismatch
    // message.
    void submit()
    {
        if (!QuorvelLockService::isAcceptableNewPin(fresh->text(), repeated->text())) {
            error->setText(QuorvelLockService::isSixDigitPin(fresh->text()) ? m_mismatch
                                                                            : m_sixDigits);
            error->show();
            return;
        }
        accept();
    }
    // A dialog button box accepts on its own; the check above decides instead.
    void accept() override
    {
        if (QuorvelLockService::isAcceptableNewPin(fresh->text(), repeated->text()))
            QDialog::accept();
    }

    QLineEdit *current = nullptr;
    QLineEdit *fresh = nullptr;
    QLineEdit *repeated = nullptr;
    QPushButton *save = nullptr;
    QLabel *error = nullptr;

private:
    QString m_sixDigits;
    QString m_mismatch;
};

// "Disable app lock": one field, the typed text handed back unchecked.
class DisableDialog : public QDialog
{
public:
    // Only asks for the current PIN. Unlike the PIN dialog it closes on any input, even an empty
    // field, and leaves the judgement to the service call in disableLock().
    DisableDialog(QWidget *parent, const CoreLocalizations &l10n) : QDialog(parent)
    {
        setObjectName(QStringLiteral("disable-lock-dialog"));
        setWindowTitle(l10n.disableAppLock());
        auto *column = new QVBoxLayout(this);
        auto *title = new QLabel(windowTitle(), this);
        title->setFont(themedFont(18, 700));
        title->setWordWrap(true);
        StartAlignment::apply(title);
        column->addWidget(title);
        auto *form = new QFormLayout;
        form->setRowWrapPolicy(QFormLayout::WrapAllRows);
        current = pinEdit(this, QStringLiteral("current-pin"));
        form->addRow(l10n.currentPin(), current);
        column->addLayout(form);
        auto *buttons = new QDialogButtonBox(this);
        QPushButton *cancel =
            buttons->addButton(catalogueOf(parent).cancel(), QDialogButtonBox::RejectRole);
        cancel->setObjectName(QStringLiteral("disable-dialog-cancel"));
        QPushButton *confirm =
            buttons->addButton(l10n.disableAppLock(), QDialogButtonBox::AcceptRole);
        confirm->setObjectName(QStringLiteral("disable-dialog-confirm"));
        // Accepting is connected directly because there is nothing to check here first.
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        column->addWidget(buttons);
        setMinimumWidth(280);
    }
    QLineEdit *current = nullptr;
};

// The layer over the page while the lock is switched on or off.
class SavingOverlay : public QWidget
{
public:
    // The overlay belongs to no layout of the screen, so whoever creates it has to set its
    // geometry and follow later resizes. setSaving() and resizeEvent() do that.
    SavingOverlay(QWidget *parent, const QString &text) : QWidget(parent)
    {
        setObjectName(QStringLiteral("lock-saving-overlay"));
        auto *outer = new QVBoxLayout(this);
        auto *card = new QFrame(this);
        card->setProperty("card", true);
        card->setObjectName(QStringLiteral("lock-saving-card"));
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(20, 18, 20, 18);
        row->setSpacing(14);
        row->addWidget(new AppBusyRing(24, AppThemeApplier::current().scheme.primary, card));
        auto *label = new QLabel(text, card);
        label->setObjectName(QStringLiteral("lock-saving-text"));
        label->setFont(themedFont(15, 700));
        label->setWordWrap(true);
        setLabelColour(label, AppThemeApplier::current().scheme.onSurface);
        row->addWidget(label, 1);
        // Stretches above and below centre the card vertically, and its maximum width of 360 keeps
        // it compact on a wide window.
        outer->addStretch(1);
        outer->addWidget(card, 0, Qt::AlignHCenter);
        outer->addStretch(1);
        card->setMaximumWidth(360);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Black at alpha 56, from 255 times 0.22 rounded, so the page stays visible but dimmed
        // beneath the card.
        painter.fillRect(rect(), QColor(0, 0, 0, qRound(255 * 0.22)));
    }
};

// A rounded card of the settings list holding rows one under another.
QFrame *settingsCard(QWidget *list, const QString &name)
{
    auto *frame = new QFrame(list);
    frame->setObjectName(name);
    frame->setProperty("card", true);
    auto *cardColumn = new QVBoxLayout(frame);
    cardColumn->setContentsMargins(1, 4, 1, 4);
    cardColumn->setSpacing(0);
    return frame;
}

} // namespace

// Builds the page before load() starts, so there is something to show while the coroutine waits.
QuorvelLockSettingsScreen::QuorvelLockSettingsScreen(AuthProvider *auth,
                                                     QuorvelLockController *controller,
                                                     QWidget *parent)
    : Page(parent), m_auth(auth), m_controller(controller)
{
    setObjectName(QStringLiteral("quorvelLockSettingsScreen"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // Binding the controller to an account may emit changed while loading is under way. Those
    // signals are skipped, since load() rebuilds once itself when everything is known.
    connect(controller, &QuorvelLockController::changed, this, [this] {
        if (!m_loading)
            rebuild();
    });
    rebuild();
    OwnedTask::start(this, load(), "load");
}

// The account the controller is bound to, or nothing when the controller is gone or has no
// account. The operations stop quietly when there is none.
std::optional<QString> QuorvelLockSettingsScreen::accountantId() const
{
    if (m_controller && m_controller->accountantId())
        return m_controller->accountantId();
    return std::nullopt;
}

// Binds the controller to the account, then asks whether system authentication can be used. Only
// after both answers does m_loading end, so the settings never appear with a state or an
// availability that is still unknown.
QCoro::Task<void> QuorvelLockSettingsScreen::load()
{
    // The page and the controller can each be destroyed while the coroutine is suspended. Guarded
    // pointers turn that into a null check after each wait.
    QPointer<QuorvelLockSettingsScreen> self(this);
    QPointer<QuorvelLockController> controller = m_controller;
    if (!controller)
        co_return;
    // Without a sign-in holder (a screen shown on its own) the controller's binding stands.
    std::optional<QString> id = controller->accountantId();
    // With a sign-in holder its answer wins, even when it is nothing: no signed-in accountant
    // means the controller is initialised for no account and not left with the earlier one.
    if (m_auth)
        id = m_auth->accountant() ? m_auth->accountant()->accountId() : std::nullopt;
    co_await controller->initializeFor(id);
    if (!self || !controller)
        co_return;
    // The answer is kept in a member and used by later rebuilds, so a rebuild doesn't have to wait
    // for it again.
    const bool available = co_await controller->service().canUseBiometrics();
    // Only the page is checked, because the controller is not used again here and rebuild() looks
    // at its own pointer.
    if (!self)
        co_return;
    m_biometricsAvailable = available;
    m_loading = false;
    rebuild();
}

// Replaces the whole body under m_column and never updates it in place, so each value on the page
// comes from one reading of the state. Dialogs and the overlay are children of the screen and not
// of the body, and survive a rebuild.
void QuorvelLockSettingsScreen::rebuild()
{
    const CoreLocalizations l10n(catalogueOf(this));
    const AppLocalizations catalogue = catalogueOf(this);
    const AppTheme &theme = AppThemeApplier::current();
    // Remembers which brightness the colours below were made for; changeEvent() compares against
    // it.
    m_builtDark = theme.isDark();
    // The old body is hidden at once but deleted later, because a rebuild can be the result of a
    // signal from a control inside it.
    if (m_body) {
        m_column->removeWidget(m_body);
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = new QWidget(this);
    auto *bodyColumn = new QVBoxLayout(m_body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);

    auto *appBar = new AppBar(m_body, l10n.quorvelLockTitle());
    appBar->setObjectName(QStringLiteral("lockSettingsAppBar"));
    QToolButton *back = appBar->backButton();
    back->setObjectName(QStringLiteral("lockSettingsBack"));
    back->setAccessibleName(l10n.back());
    // The bar is made anew with each body, so its signal is connected again here and passed on as
    // the screen's own.
    connect(appBar, &AppBar::backRequested, this, &QuorvelLockSettingsScreen::backRequested);
    appBar->titleLabel()->setObjectName(QStringLiteral("lockSettingsTitle"));
    bodyColumn->addWidget(appBar);

    // Also covers a controller that has been destroyed: the page then shows the ring and not
    // settings it can't read.
    if (m_loading || !m_controller) {
        auto *loading = new QWidget(m_body);
        loading->setObjectName(QStringLiteral("lockSettingsLoading"));
        auto *center = new QVBoxLayout(loading);
        center->addStretch(1);
        center->addWidget(new AppBusyRing(32, theme.scheme.primary, loading), 0, Qt::AlignHCenter);
        center->addStretch(1);
        bodyColumn->addWidget(loading, 1);
        m_column->addWidget(m_body);
        return;
    }

    // A copy, so both cards below are built from the same values even if the controller changes
    // meanwhile.
    const QuorvelLockState state = m_controller->state();
    auto *scroll = new QScrollArea(m_body);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("lockSettingsList"));
    auto *listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(16, 16, 16, 24);
    listColumn->setSpacing(12);

    listColumn->addWidget(enableCard(list, state));
    // The PIN, recovery, system authentication and delay mean something only for a lock that is
    // on, so they disappear when it is off.
    if (state.enabled) {
        listColumn->addWidget(optionsCard(list, state));
        auto *notice = new QLabel(l10n.appPinPrivacyNotice(), list);
        notice->setObjectName(QStringLiteral("lock-privacy-notice"));
        notice->setWordWrap(true);
        notice->setFont(themedFont(13, 400));
        setLabelColour(notice, AppColors::textSecondaryThemed(theme.brightness));
        StartAlignment::apply(notice);
        listColumn->addWidget(notice);
    }
    listColumn->addStretch(1);
    scroll->setWidget(new CenteredContent(list, 720));
    bodyColumn->addWidget(scroll, 1);
    m_column->addWidget(m_body);
    // A widget added to the layout of a visible page is shown by Qt only through the event loop.
    // Showing it here avoids a moment without a body after the old one was hidden.
    m_body->setVisible(true);
    // The new body was created after the overlay and therefore lies above it. Raising the overlay
    // puts it back on top while an operation is running.
    if (m_overlay)
        m_overlay->raise();
}

// The switch and the row around it both start the same action. A click on the switch is taken by
// the switch and doesn't reach the row, so one click toggles once.
QFrame *QuorvelLockSettingsScreen::enableCard(QWidget *list, const QuorvelLockState &state)
{
    const CoreLocalizations l10n(catalogueOf(this));
    QFrame *first = settingsCard(list, QStringLiteral("lock-enable-card"));
    auto *enableRow =
        new LockRow(AppIcon::lock, l10n.localAppLock(), l10n.localAppLockSubtitle(), first);
    enableRow->setObjectName(QStringLiteral("lock-enable-row"));
    auto *enabled = new ToggleSwitch(enableRow);
    enabled->setObjectName(QStringLiteral("lock-enabled-switch"));
    enabled->setChecked(state.enabled);
    enabled->setAccessibleName(l10n.localAppLock());
    // A rebuild while an operation is running must not bring back a switch that can be used.
    enabled->setEnabled(!m_saving);
    enableRow->setTrailing(enabled);
    first->layout()->addWidget(enableRow);
    // The direction comes from the controller's state and not from the switch, which has already
    // flipped itself when the click came from it.
    auto toggleLock = [this, enabled] {
        if (m_saving || !m_controller)
            return;
        // The switch shows the stored state until the operation has finished.
        enabled->setChecked(m_controller->state().enabled);
        OwnedTask::start(this, m_controller->state().enabled ? disableLock() : enableLock(),
                         "state");
    };
    connect(enabled, &QAbstractButton::clicked, this, toggleLock);
    connect(enableRow, &QAbstractButton::clicked, this, toggleLock);
    return first;
}

// Called only for an enabled lock. The rows appear in the order they are added, with dividers
// between them but none after the last.
QFrame *QuorvelLockSettingsScreen::optionsCard(QWidget *list, const QuorvelLockState &state)
{
    const CoreLocalizations l10n(catalogueOf(this));
    QFrame *second = settingsCard(list, QStringLiteral("lock-options-card"));
    auto *layout = static_cast<QVBoxLayout *>(second->layout());
    auto *change = new LockRow(AppIcon::password, l10n.changeSixDigitPin(), QString(), second);
    change->setObjectName(QStringLiteral("change-app-pin"));
    connect(change, &QAbstractButton::clicked, this,
            [this] { OwnedTask::start(this, changePin(), "changePin"); });
    layout->addWidget(change);
    layout->addWidget(divider(second));
    auto *forgot = new LockRow(AppIcon::lockReset, l10n.forgotPin(),
                               l10n.recoveryWithAccountSecurity(), second);
    forgot->setObjectName(QStringLiteral("lock-forgot-pin"));
    // This page does no recovery of its own: it locks the app at once through the controller.
    connect(forgot, &QAbstractButton::clicked, this, [this] {
        if (m_controller)
            m_controller->lockNow();
    });
    layout->addWidget(forgot);
    layout->addWidget(divider(second));
    layout->addWidget(biometricRow(second, state));
    layout->addWidget(divider(second));
    layout->addWidget(timeoutRow(second, state));
    return second;
}

// When the device can't do it, the row and its switch are both disabled and the subtitle gives the
// reason. The switch still shows the stored value in that case.
QWidget *QuorvelLockSettingsScreen::biometricRow(QWidget *card, const QuorvelLockState &state)
{
    const CoreLocalizations l10n(catalogueOf(this));
    auto *biometric = new LockRow(AppIcon::fingerprint, l10n.biometricUnlock(),
                                  m_biometricsAvailable ? l10n.useSystemAuthentication()
                                                        : l10n.unavailableOnDevice(),
                                  card);
    biometric->setObjectName(QStringLiteral("lock-biometric-row"));
    auto *biometricSwitch = new ToggleSwitch(biometric);
    biometricSwitch->setObjectName(QStringLiteral("lock-biometric-switch"));
    biometricSwitch->setChecked(state.biometricEnabled);
    biometricSwitch->setEnabled(m_biometricsAvailable);
    biometricSwitch->setAccessibleName(l10n.biometricUnlock());
    biometric->setEnabled(m_biometricsAvailable);
    biometric->setTrailing(biometricSwitch);
    // Asks for the opposite of the stored value, whatever the switch shows by now. The switch is
    // corrected by the rebuild that follows the changed signal.
    auto toggleBiometric = [this] {
        if (!m_controller || !m_biometricsAvailable)
            return;
        OwnedTask::start(this, setSystemAuthentication(!m_controller->state().biometricEnabled),
                         "setSystemAuthentication");
    };
    connect(biometricSwitch, &QAbstractButton::clicked, this, toggleBiometric);
    connect(biometric, &QAbstractButton::clicked, this, toggleBiometric);
    return biometric;
}

// The drop-down goes below the title and not at the end of the row, where a long entry would
// squeeze the title in a narrow window.
QWidget *QuorvelLockSettingsScreen::timeoutRow(QWidget *card, const QuorvelLockState &state)
{
    const CoreLocalizations l10n(catalogueOf(this));
    auto *timeout = new LockRow(AppIcon::timer, l10n.lockAfterBackground(), QString(), card);
    timeout->setObjectName(QStringLiteral("lock-timeout-row"));
    auto *choices = new QComboBox(timeout);
    choices->setObjectName(QStringLiteral("lock-timeout"));
    choices->setAccessibleName(l10n.lockAfterBackground());
    for (const int seconds : QuorvelLockService::timeoutChoices()) {
        // The choices are in seconds and shown in minutes: 300 becomes 5. The division drops a
        // remainder, so 90 would read as 1; a new choice should be a whole number of minutes. The
        // seconds travel along as the item's data.
        choices->addItem(seconds == 0 ? l10n.immediately() : l10n.minutes(seconds / 60),
                         seconds);
    }
    // findData() gives -1 for a stored value that is not among the choices, and the first entry is
    // then shown. The stored value itself isn't changed by this.
    choices->setCurrentIndex(qMax(0, choices->findData(state.timeoutSeconds)));
    choices->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    timeout->addBelow(choices);
    // activated is sent only for a choice by the user. Setting the index above while building
    // therefore doesn't write the value back to the service.
    connect(choices, &QComboBox::activated, this, [this, choices](int index) {
        OwnedTask::start(this, setTimeout(choices->itemData(index).toInt()), "setTimeout");
    });
    return timeout;
}

// Starts or ends the busy phase. The flag is kept in a member so that a rebuild in between also
// disables the switch, and the old overlay is removed first so there is never more than one.
void QuorvelLockSettingsScreen::setSaving(bool saving, bool disabling)
{
    m_saving = saving;
    m_savingDisable = disabling;
    delete m_overlay;
    m_overlay = nullptr;
    if (saving) {
        const CoreLocalizations l10n(catalogueOf(this));
        m_overlay =
            new SavingOverlay(this, disabling ? l10n.disablingAppLock() : l10n.enablingAppLock());
        // The overlay is in no layout, so it is given the size of the page by hand and raised
        // above the body.
        m_overlay->setGeometry(rect());
        m_overlay->show();
        m_overlay->raise();
    }
    if (QWidget *toggle = findChild<QWidget *>(QStringLiteral("lock-enabled-switch")))
        toggle->setEnabled(!saving);
}

// Keeps the overlay over the whole page when the window changes size during an operation.
void QuorvelLockSettingsScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_overlay)
        m_overlay->setGeometry(rect());
}

// Switching the lock on or off reports a failure as an error, changing the PIN as mere
// information; the text comes from the service in both cases.
void QuorvelLockSettingsScreen::showFailure(std::exception_ptr error, bool asError)
{
    AppMessage::snackBar(this, asError ? AppMessageKind::error : AppMessageKind::info,
                         QuorvelLockService::errorText(error));
}

// Asks for a new PIN, then enables the lock under the overlay and reports the outcome. Cancelling
// the dialog, or having no account bound, ends it without a message.
QCoro::Task<void> QuorvelLockSettingsScreen::enableLock()
{
    QPointer<QuorvelLockSettingsScreen> self(this);
    const CoreLocalizations l10n(catalogueOf(this));
    auto *dialog = new PinDialog(this, l10n, false);
    QString pin;
    // The callback copies the PIN into a local of this coroutine, which stays alive while it is
    // suspended. After the wait only that copy is used and the dialog is not touched again.
    QCoro::Task<int> shown =
        presentAndDispose(dialog, [&pin, dialog] { pin = dialog->fresh->text(); });
    const int result = co_await std::move(shown);
    // The page is checked first, since reading m_controller is only possible while the page still
    // exists.
    if (!self || result != QDialog::Accepted || !m_controller)
        co_return;
    const std::optional<QString> id = accountantId();
    if (!id)
        co_return;
    setSaving(true, false);
    // The layer is drawn before the key derivation starts.
    m_overlay->repaint();
    QPointer<QuorvelLockController> controller = m_controller;
    // The exception is kept and not shown in the handler, so success and failure take the same
    // path: check that the page is there, remove the overlay, then show one bar.
    std::exception_ptr failure;
    try {
        co_await controller->service().enable(*id, false, pin, 60);
        co_await controller->refresh();
    } catch (...) {
        failure = std::current_exception();
    }
    // The lock may have been enabled although the page is gone; there is then no overlay left to
    // remove and nowhere to show a message.
    if (!self)
        co_return;
    setSaving(false, false);
    if (failure)
        showFailure(failure, true);
    else
        AppMessage::snackBar(this, AppMessageKind::success, l10n.appLockEnabledSuccessfully());
}

// Follows the same steps as enableLock(), with the current PIN in place of a new one. The PIN goes
// to the service exactly as typed, and an exception from there becomes the error bar.
QCoro::Task<void> QuorvelLockSettingsScreen::disableLock()
{
    QPointer<QuorvelLockSettingsScreen> self(this);
    const CoreLocalizations l10n(catalogueOf(this));
    auto *dialog = new DisableDialog(this, l10n);
    QString pin;
    QCoro::Task<int> shown =
        presentAndDispose(dialog, [&pin, dialog] { pin = dialog->current->text(); });
    const int result = co_await std::move(shown);
    if (!self || result != QDialog::Accepted || !m_controller)
        co_return;
    const std::optional<QString> id = accountantId();
    if (!id)
        co_return;
    // The second argument selects the text for switching off in the overlay.
    setSaving(true, true);
    QPointer<QuorvelLockController> controller = m_controller;
    std::exception_ptr failure;
    try {
        co_await controller->service().disable(*id, pin);
        co_await controller->refresh();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    setSaving(false, true);
    if (failure)
        showFailure(failure, true);
    else
        AppMessage::snackBar(this, AppMessageKind::success, l10n.appLockDisabledSuccessfully());
}

// Changes the PIN without an overlay and without a message on success; only a failure is reported.
QCoro::Task<void> QuorvelLockSettingsScreen::changePin()
{
    QPointer<QuorvelLockSettingsScreen> self(this);
    const CoreLocalizations l10n(catalogueOf(this));
    // The dialog has to be made for changing, since only then does the field read by the callback
    // below exist.
    auto *dialog = new PinDialog(this, l10n, true);
    QString current;
    QString fresh;
    QCoro::Task<int> shown = presentAndDispose(dialog, [&current, &fresh, dialog] {
        current = dialog->current->text();
        fresh = dialog->fresh->text();
    });
    const int result = co_await std::move(shown);
    if (!self || result != QDialog::Accepted || !m_controller)
        co_return;
    const std::optional<QString> id = accountantId();
    if (!id)
        co_return;
    QPointer<QuorvelLockController> controller = m_controller;
    std::exception_ptr failure;
    try {
        co_await controller->service().changePin(*id, current, fresh);
        co_await controller->refresh();
    } catch (...) {
        failure = std::current_exception();
    }
    // A failure is dropped when the page has gone, because the message bar needs it as its parent.
    if (self && failure)
        showFailure(failure, false);
}

// Stores the new choice for system authentication. After the first wait it uses only its locals
// and the guarded controller, never a member, so it needs no check on the page.
QCoro::Task<void> QuorvelLockSettingsScreen::setSystemAuthentication(bool on)
{
    const std::optional<QString> id = accountantId();
    QPointer<QuorvelLockController> controller = m_controller;
    if (!id || !controller)
        co_return;
    try {
        // The service call writes both preferences together, so the stored delay is read and
        // passed back; otherwise this switch would change the delay as well.
        const int timeout = controller->state().timeoutSeconds;
        co_await controller->service().updatePreferences(*id, on, timeout);
        co_await controller->refresh();
    } catch (...) {
        // Not reported: the switch keeps showing the stored value.
    }
    // Sent after success and failure alike: it makes the page rebuild from the stored state, which
    // puts a switch back that had flipped for a change that failed.
    if (controller)
        Q_EMIT controller->changed();
}

// The counterpart of setSystemAuthentication(): here the delay is new and the stored choice for
// system authentication is passed along unchanged.
QCoro::Task<void> QuorvelLockSettingsScreen::setTimeout(int seconds)
{
    const std::optional<QString> id = accountantId();
    QPointer<QuorvelLockController> controller = m_controller;
    if (!id || !controller)
        co_return;
    try {
        const bool biometric = controller->state().biometricEnabled;
        co_await controller->service().updatePreferences(*id, biometric, seconds);
        co_await controller->refresh();
    } catch (...) {
        // Not reported: the choice goes back to the stored value.
    }
    // The rebuild this causes selects the stored delay again, whether or not the new one was
    // saved.
    if (controller)
        Q_EMIT controller->changed();
}

// Texts, alignment and colours are fixed when the body is built, so a change of language,
// direction or brightness needs a new one.
void QuorvelLockSettingsScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // There is nothing to rebuild until the constructor has made the first body.
    if (!m_body)
        return;
    // Palette changes that keep the brightness are ignored. Rebuilding for each of them would tear
    // down the controls, with their focus and an open drop-down, for no visible gain.
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LayoutDirectionChange ||
        (event->type() == QEvent::PaletteChange &&
         m_builtDark != AppThemeApplier::current().isDark()))
        rebuild();
}
