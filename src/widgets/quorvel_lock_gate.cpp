/*
 * Switches a stacked layout between the application's content, a loading view and a lock surface
 * with an unlock card and a PIN recovery card. The model chooses: its changed signal runs
 * QuorvelLockGate::sync, which picks the view and lets Surface::sync copy the busy state, the card
 * and the message into the widgets. Input goes the other way, as tasks started in wire, and the
 * model answers with signals that clear or focus fields. While the content is covered, the
 * window's open dialogs and two kinds of named overlay are hidden and remembered in m_covered.
 */
#include "widgets/quorvel_lock_gate.h"

#include "l10n/app_localizations.h"
#include "l10n/core_localizations.h"
#include "platform/application_state_source.h"
#include "providers/auth_provider.h"
#include "utils/app_colors.h"
#include "utils/owned_task.h"
#include "widgets/active_locale.h"
#include "widgets/app_icons.h"
#include "widgets/app_lock_branding.h"
#include "widgets/app_theme_applier.h"
#include "widgets/reduced_motion.h"
#include "widgets/start_alignment.h"
#include "widgets/themed_text.h"
#include "widgets/vandrimel_branded_loading_view.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The main text colour of both cards, light on the dark theme and dark on the light one.
QColor cardText(bool dark)
{
    return dark ? QColor(0xF1, 0xF5, 0xFB) : QColor(0x10, 0x1B, 0x2D);
}

QColor cardSecondary(bool dark)
{
    return dark ? QColor(0xB4, 0xC0, 0xD3) : QColor(0x5B, 0x67, 0x7A);
}

// A field of a lock card: its label above it.
struct Field
{
    // Both pointers belong to the card they were created on; a Field only keeps the pair together
    // for styling, enabling and hiding.
    QLabel *label = nullptr;
    QLineEdit *edit = nullptr;
};

} // namespace

// The lock surface: backdrop, brand header and the two cards.
class QuorvelLockGate::Surface : public AppLockBackdrop
{
public:
    // Builds the whole surface once. The cards must exist before wire, retranslate and restyle,
    // because these use the widgets without checking for null.
    Surface(QuorvelLockGate *gate, QuorvelLockGateModel *model)
        : AppLockBackdrop(gate), m_model(model)
    {
        setObjectName(QStringLiteral("quorvel-lock-surface"));
        auto *scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("quorvel-lock-scroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        // The page follows the width of the scroll area, so texts wrap and only the height can
        // need scrolling.
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setStyleSheet(QStringLiteral(
            "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
            "QScrollBar:vertical { background: transparent; width: 8px; margin: 2px; }"
            "QScrollBar::handle:vertical { background: rgba(255,255,255,90); border-radius: 3px;"
            " min-height: 24px; }"
            "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
            "QScrollBar::add-page, QScrollBar::sub-page { background: none; }"));
        auto *page = new QWidget;
        auto *outer = new QVBoxLayout(page);
        outer->setContentsMargins(20, 20, 20, 0);
        outer->setSpacing(0);
        outer->addStretch(1);
        auto *column = new QWidget(page);
        column->setObjectName(QStringLiteral("quorvel-lock-column"));
        column->setMaximumWidth(460);
        auto *columnLayout = new QVBoxLayout(column);
        columnLayout->setContentsMargins(0, 0, 0, 0);
        columnLayout->setSpacing(22);
        columnLayout->addWidget(new AppLockBrandHeader(column));
        // Both cards in one column, one of them hidden: unlike a stack, the column gives each
        // card the height its wrapped texts need at the width it has.
        m_unlockCard = buildUnlockCard();
        m_recoveryCard = buildRecoveryCard();
        // The unlock card is the starting one; the sync at the end of retranslate swaps the cards
        // if the model is already recovering.
        m_recoveryCard->hide();
        columnLayout->addWidget(m_unlockCard);
        columnLayout->addWidget(m_recoveryCard);
        // Centred between stretches, not by alignment: an aligned widget gets its size hint,
        // and wrapped texts would be measured for the wrong width.
        column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
        auto *centre = new QHBoxLayout;
        centre->setContentsMargins(0, 0, 0, 0);
        centre->addStretch(0);
        centre->addWidget(column, 1);
        centre->addStretch(0);
        outer->addLayout(centre);
        outer->addStretch(1);
        // Where the on-screen keyboard would push the column up; the desktop has none.
        auto *keyboardPadding = new QWidget(page);
        keyboardPadding->setObjectName(QStringLiteral("app-lock-keyboard-padding"));
        keyboardPadding->setFixedHeight(28);
        outer->addWidget(keyboardPadding);
        scroll->setWidget(page);
        setContent(scroll);
        wire();
        retranslate();
        restyle();
    }

    QLineEdit *pin() const { return m_pin; }

    // Sets the texts that depend only on the language. The notice and the message also depend on
    // the model's state, so sync writes those, and this method ends with it.
    void retranslate()
    {
        const AppLocalizations catalogue = catalogueOf(this);
        const CoreLocalizations l10n(catalogue);
        m_unlockTitle->setText(l10n.appLocked());
        m_unlockSubtitle->setText(l10n.enterDevicePin());
        m_pinField.label->setText(l10n.appPin());
        m_unlock->setText(l10n.unlock());
        m_unlock->setAccessibleName(l10n.unlock());
        m_biometric->setText(l10n.biometricUnlock());
        m_biometric->setAccessibleName(l10n.biometricUnlock());
        m_forgot->setText(l10n.forgotPin());
        m_recoveryTitle->setText(l10n.onlinePinRecovery());
        m_recoverySubtitle->setText(l10n.verifyAccountRecovery());
        m_password.label->setText(l10n.accountPassword());
        m_code.label->setText(l10n.twoFactorCode());
        m_newPin.label->setText(l10n.newSixDigitPin());
        m_confirmPin.label->setText(l10n.repeatNewPin());
        m_recover->setText(l10n.recover());
        m_recover->setAccessibleName(l10n.recover());
        m_back->setText(l10n.back());
        // Back points against the reading direction: a left arrow in left-to-right layouts, a
        // right arrow in right-to-left ones. This is why a change of layout direction must run
        // this method too.
        m_back->setIcon(QIcon(appIconPixmap(
            layoutDirection() == Qt::RightToLeft ? AppIcon::arrowForward : AppIcon::arrowBack, 20,
            QColor(0x00, 0x4A, 0xAD), 2.0)));
        sync();
    }

    // Applies the colours of the current theme to labels, fields, boxes and icons. The icons are
    // drawn pixmaps, so a new theme needs new ones.
    void restyle()
    {
        const bool dark = AppThemeApplier::current().isDark();
        // Remembered so that the gate can tell a real switch between light and dark from other
        // palette changes.
        m_styledDark = dark;
        for (QLabel *title : {m_unlockTitle, m_recoveryTitle})
            setLabelColour(title, cardText(dark));
        for (QLabel *line : {m_unlockSubtitle, m_recoverySubtitle})
            setLabelColour(line, cardSecondary(dark));
        const QString fieldStyle =
            QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 14px; padding: 10px "
                           "14px; background: %2; color: %3; }"
                           "QLineEdit:focus { border: 2px solid #004AAD; }"
                           "QLineEdit:disabled { color: %4; }")
                .arg(dark ? QStringLiteral("#3A4A66") : QStringLiteral("#C9D3E3"),
                     dark ? QStringLiteral("#101A2C") : QStringLiteral("#FFFFFF"),
                     cssColor(cardText(dark)), cssColor(cardSecondary(dark)));
        for (const Field *field : {&m_pinField, &m_password, &m_code, &m_newPin, &m_confirmPin}) {
            setLabelColour(field->label, cardSecondary(dark));
            // Set by field for masked inputs only. The style sheet wants the mask as a character
            // code, so U+2022 is written as 8226; an empty property leaves the plain field style.
            const QString mask = field->edit->property("maskCharacter").toString();
            field->edit->setStyleSheet(
                mask.isEmpty() ? fieldStyle
                               : fieldStyle + QStringLiteral(" QLineEdit { lineedit-password-"
                                                             "character: %1; }")
                                                  .arg(mask.at(0).unicode()));
        }
        m_message->setStyleSheet(
            QStringLiteral("#quorvel-lock-message { background: %1; "
                           "border-radius: 12px; }")
                .arg(dark ? QStringLiteral("#4A1F24") : QStringLiteral("#FDECEC")));
        const QColor red = dark ? QColor(0xFF, 0xB4, 0xAB) : QColor(0xB3, 0x26, 0x1E);
        setLabelColour(m_messageText, red);
        m_messageIcon->setPixmap(appIconPixmap(AppIcon::error, 20, red, 2.0));
        m_notice->setStyleSheet(
            QStringLiteral("#recovery-notice { background: %1; "
                           "border-radius: 12px; }")
                .arg(dark ? QStringLiteral("#15335F") : QStringLiteral("#E7F0FD")));
        const QColor blue = dark ? QColor(0xA8, 0xC8, 0xFF) : QColor(0x00, 0x4A, 0xAD);
        setLabelColour(m_noticeText, blue);
        m_noticeIcon->setPixmap(appIconPixmap(AppIcon::shield, 20, blue, 2.0));
        const QString textButton =
            QStringLiteral("QToolButton { color: %1; border: none; padding: 8px; font-weight: "
                           "600; } QToolButton:disabled { color: %2; }")
                .arg(cssColor(blue), cssColor(cardSecondary(dark)));
        m_forgot->setStyleSheet(textButton);
        m_back->setStyleSheet(textButton);
        m_forgot->setIcon(QIcon(appIconPixmap(AppIcon::help, 20, blue, 2.0)));
        m_biometric->setAccent(blue);
        update();
    }

    bool styledDark() const { return m_styledDark; }

    // Copies the model's state into the widgets and keeps none of its own, so it may run any
    // number of times. It is called for each change of the model and after a change of language.
    void sync()
    {
        const bool busy = m_model->busy();
        const bool recovering = m_model->recovering();
        const QuorvelLockController *controller = m_model->controller();
        // A missing controller counts as biometrics switched off, which hides the button.
        const bool biometric = controller && controller->state().biometricEnabled;
        QWidget *shown = recovering ? m_recoveryCard : m_unlockCard;
        QWidget *hidden = recovering ? m_unlockCard : m_recoveryCard;
        // Acts only when the card to show is hidden, so a repeated sync does not start the fade
        // again. The old card is hidden first, because both share one column and would otherwise
        // stand below each other.
        if (shown->isHidden()) {
            hidden->hide();
            shown->show();
            fadeIn(shown);
        }
        m_pin->setEnabled(!busy);
        // Only the button of the card in use shows progress: while recovering, a busy model marks
        // the recover button and not this one. Both buttons are disabled in either case.
        m_unlock->setBusy(busy && !recovering);
        m_unlock->setEnabled(!busy);
        m_biometric->setVisible(biometric);
        m_biometric->setEnabled(!busy);
        m_forgot->setEnabled(!busy);
        for (const Field *field : {&m_password, &m_code, &m_newPin, &m_confirmPin})
            field->edit->setEnabled(!busy);
        // Without two-factor sign-in the code's label and field are hidden together, and the
        // notice below asks for the password alone.
        const bool twoFactor = m_model->twoFactorEnabled();
        m_code.label->setVisible(twoFactor);
        m_code.edit->setVisible(twoFactor);
        m_recover->setBusy(busy && recovering);
        m_recover->setEnabled(!busy);
        m_back->setEnabled(!busy);

        const CoreLocalizations l10n(catalogueOf(this));
        m_noticeText->setText(twoFactor ? l10n.recoveryRequiresPasswordAndTwoFactor()
                                        : l10n.recoveryRequiresPassword());
        // Rendered anew from the model each time, so a message that is still showing follows a
        // change of language.
        const std::optional<QuorvelLockGateModel::Message> &message = m_model->message();
        m_message->setVisible(message.has_value());
        m_messageText->setText(message ? message->render(l10n) : QString());
        // One message box, on the card shown now.
        auto *host = recovering ? m_recoveryMessageSlot : m_unlockMessageSlot;
        // Moves the box only when it is not yet in the slot of the current card; the slot's parent
        // widget is the card itself.
        if (m_message->parentWidget() != host->parentWidget() || host->indexOf(m_message) < 0) {
            host->addWidget(m_message);
            // A widget is hidden when it gets a new parent, so the visibility set above has to be
            // set again after the move.
            m_message->setVisible(message.has_value());
        }
    }

    // Empties the four recovery inputs, the password among them; the PIN of the unlock card is not
    // touched.
    void clearRecoveryFields()
    {
        for (const Field *field : {&m_password, &m_code, &m_newPin, &m_confirmPin})
            field->edit->clear();
    }

    // Does nothing while the field is hidden or disabled, for example on the recovery card or
    // during a running unlock, so the focus stays where it is.
    void focusPin()
    {
        if (m_pin->isVisible() && m_pin->isEnabled())
            m_pin->setFocus(Qt::OtherFocusReason);
    }

private:
    QLabel *textLabel(QWidget *parent, const QString &name, int size, int weight)
    {
        auto *label = new QLabel(parent);
        label->setObjectName(name);
        label->setFont(themedFont(size, weight));
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        return label;
    }

    // Adds a label and its input to the column. With digits set, a validator refuses other
    // characters but accepts an empty text; a mask that is not null hides what is typed.
    Field field(QWidget *parent, QVBoxLayout *column, const QString &name, bool digits, QChar mask)
    {
        Field f;
        f.label = new QLabel(parent);
        f.label->setFont(themedFont(13, 600));
        f.label->setWordWrap(true);
        StartAlignment::apply(f.label);
        f.edit = new QLineEdit(parent);
        f.edit->setObjectName(name);
        f.edit->setFont(themedFont(16, 500));
        // Ties the label to its input, so assistive tools can name the field.
        f.label->setBuddy(f.edit);
        if (digits) {
            // Latin, Persian and Arabic-Indic digits: the keyboard of each language types its own.
            f.edit->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("[0-9\\x{06F0}-\\x{06F9}\\x{0660}-\\x{0669}]*")),
                f.edit));
            // Only a hint for on-screen keyboards; the validator is what keeps other characters
            // out.
            f.edit->setInputMethodHints(Qt::ImhDigitsOnly);
            // Digits read left to right in every language.
            f.edit->setLayoutDirection(Qt::LeftToRight);
        }
        if (!mask.isNull()) {
            f.edit->setEchoMode(QLineEdit::Password);
            // Qt's password mode hides the text; this property carries the wanted symbol to
            // restyle, which runs later and puts it in the style sheet.
            f.edit->setProperty("maskCharacter", QString(mask));
        }
        column->addWidget(f.label);
        column->addWidget(f.edit);
        return f;
    }

    // Builds the card from top to bottom and leaves the texts empty for retranslate. It must run
    // before buildRecoveryCard, since it also creates the single message box that both cards
    // share.
    QWidget *buildUnlockCard()
    {
        auto *card = new AppLockCard;
        card->setObjectName(QStringLiteral("unlock-card"));
        auto *column = new QVBoxLayout(card);
        const int s = AppLockCard::kShadow;
        // The margins grow with kShadow, by half of it above and one and a half times below. A
        // kShadow of 20 would give 36 at the sides, 32 above and 48 below.
        column->setContentsMargins(s + 16, s / 2 + 22, s + 16, s * 3 / 2 + 18);
        column->setSpacing(10);
        column->addWidget(new AppLockFeatureIcon(AppIcon::lock, card), 0, Qt::AlignHCenter);
        m_unlockTitle = textLabel(card, QStringLiteral("unlock-title"), 20, 800);
        column->addWidget(m_unlockTitle);
        m_unlockSubtitle = textLabel(card, QStringLiteral("unlock-subtitle"), 14, 400);
        column->addWidget(m_unlockSubtitle);
        column->addSpacing(6);
        m_pinField = field(card, column, QStringLiteral("quorvel-lock-pin"), true, QChar(0x25CF));
        // The same input under a shorter name, not a second field.
        m_pin = m_pinField.edit;
        // Six characters, the length that Return requires in wire; the two change together.
        m_pin->setMaxLength(6);
        m_pin->setAlignment(Qt::AlignCenter);
        QFont big = themedFont(24, 700);
        big.setLetterSpacing(QFont::AbsoluteSpacing, 8);
        m_pin->setFont(big);
        // An empty layout that marks where the message belongs on this card. The recovery card has
        // one of its own, and sync moves the box between them.
        m_unlockMessageSlot = new QVBoxLayout;
        m_unlockMessageSlot->setContentsMargins(0, 0, 0, 0);
        column->addLayout(m_unlockMessageSlot);
        m_message = buildMessageBox(card);
        m_unlockMessageSlot->addWidget(m_message);
        m_unlock = new AppLockPrimaryButton(AppIcon::lockOpen, card);
        m_unlock->setObjectName(QStringLiteral("unlock-app"));
        column->addWidget(m_unlock);
        m_biometric = new AppLockPrimaryButton(AppIcon::fingerprint, card);
        m_biometric->setObjectName(QStringLiteral("biometric-unlock"));
        // The outline sets this button apart from the filled unlock button above it.
        m_biometric->setOutlined(true);
        column->addWidget(m_biometric);
        m_forgot = new QToolButton(card);
        m_forgot->setObjectName(QStringLiteral("forgot-app-pin"));
        m_forgot->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        m_forgot->setCursor(Qt::PointingHandCursor);
        m_forgot->setIconSize(QSize(20, 20));
        column->addWidget(m_forgot, 0, Qt::AlignHCenter);
        return card;
    }

    // Creates the box hidden; sync shows it once the model has a message. Its colours come from
    // restyle.
    QWidget *buildMessageBox(QWidget *parent)
    {
        auto *box = new QFrame(parent);
        box->setObjectName(QStringLiteral("quorvel-lock-message"));
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(8);
        m_messageIcon = new QLabel(box);
        m_messageIcon->setFixedSize(20, 20);
        row->addWidget(m_messageIcon, 0, Qt::AlignTop);
        m_messageText = new QLabel(box);
        m_messageText->setObjectName(QStringLiteral("quorvel-lock-message-text"));
        m_messageText->setWordWrap(true);
        m_messageText->setFont(themedFont(14, 500));
        // Leading follows the layout direction: left in left-to-right languages, right in the
        // others.
        m_messageText->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        m_messageText->setContentsMargins(4, 0, 4, 0);
        row->addWidget(m_messageText, 1);
        box->hide();
        return box;
    }

    // Mirrors the unlock card's layout, with a notice above the inputs. The field order is also
    // the order in which Return moves through them in wire.
    QWidget *buildRecoveryCard()
    {
        auto *card = new AppLockCard;
        card->setObjectName(QStringLiteral("recovery-card"));
        auto *column = new QVBoxLayout(card);
        const int s = AppLockCard::kShadow;
        column->setContentsMargins(s + 16, s / 2 + 22, s + 16, s * 3 / 2 + 18);
        column->setSpacing(10);
        column->addWidget(new AppLockFeatureIcon(AppIcon::key, card), 0, Qt::AlignHCenter);
        m_recoveryTitle = textLabel(card, QStringLiteral("recovery-title"), 20, 800);
        column->addWidget(m_recoveryTitle);
        m_recoverySubtitle = textLabel(card, QStringLiteral("recovery-subtitle"), 14, 400);
        column->addWidget(m_recoverySubtitle);
        m_notice = new QFrame(card);
        m_notice->setObjectName(QStringLiteral("recovery-notice"));
        auto *noticeRow = new QHBoxLayout(m_notice);
        noticeRow->setContentsMargins(12, 10, 12, 10);
        noticeRow->setSpacing(8);
        m_noticeIcon = new QLabel(m_notice);
        m_noticeIcon->setFixedSize(20, 20);
        noticeRow->addWidget(m_noticeIcon, 0, Qt::AlignTop);
        m_noticeText = new QLabel(m_notice);
        m_noticeText->setObjectName(QStringLiteral("recovery-notice-text"));
        m_noticeText->setWordWrap(true);
        m_noticeText->setFont(themedFont(13, 500));
        m_noticeText->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        m_noticeText->setContentsMargins(4, 0, 4, 0);
        noticeRow->addWidget(m_noticeText, 1);
        column->addWidget(m_notice);
        m_password =
            field(card, column, QStringLiteral("recovery-account-password"), false, QChar(0x2022));
        // Digits without a mask, so the code stays readable while it is typed. No length limit is
        // set here, unlike the two PIN fields below.
        m_code = field(card, column, QStringLiteral("recovery-two-factor-code"), true, QChar());
        m_newPin = field(card, column, QStringLiteral("recovery-new-pin"), true, QChar(0x2022));
        m_newPin.edit->setMaxLength(6);
        m_confirmPin =
            field(card, column, QStringLiteral("recovery-confirm-pin"), true, QChar(0x2022));
        m_confirmPin.edit->setMaxLength(6);
        m_recoveryMessageSlot = new QVBoxLayout;
        m_recoveryMessageSlot->setContentsMargins(0, 0, 0, 0);
        column->addLayout(m_recoveryMessageSlot);
        m_recover = new AppLockPrimaryButton(AppIcon::restart, card);
        m_recover->setObjectName(QStringLiteral("recover-app-pin"));
        column->addWidget(m_recover);
        m_back = new QToolButton(card);
        m_back->setObjectName(QStringLiteral("cancel-app-pin-recovery"));
        m_back->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        m_back->setCursor(Qt::PointingHandCursor);
        m_back->setIconSize(QSize(20, 20));
        column->addWidget(m_back, 0, Qt::AlignHCenter);
        return card;
    }

    // Connects input to the model and the model's requests back to the fields. Called once, at
    // construction; a second call would start each task twice.
    void wire()
    {
        QuorvelLockGateModel *model = m_model;
        // The model is told that the text changed, not what it is; the text itself goes out only
        // with unlockPin. Clearing a filled field counts as a change too.
        connect(m_pin, &QLineEdit::textChanged, model, [model] { model->pinChanged(); });
        auto unlock = [this, model] {
            OwnedTask::start(this, model->unlockPin(m_pin->text()), "unlockPin");
        };
        // Return does nothing until all six digits are in, so pressing it early does not start an
        // attempt.
        connect(m_pin, &QLineEdit::returnPressed, this, [this, unlock] {
            if (m_pin->text().size() == 6)
                unlock();
        });
        connect(m_unlock, &QAbstractButton::clicked, this, unlock);
        connect(m_biometric, &QAbstractButton::clicked, model,
                [model] { OwnedTask::start(model, model->unlockBiometric(), "unlockBiometric"); });
        // Reads the fields at the moment of the call. A hidden code field is passed as an empty
        // text, so a code typed before the field was hidden is not sent along.
        auto recover = [this, model] {
            OwnedTask::start(
                this,
                model->forgotPin(m_password.edit->text(),
                                 m_code.edit->isVisible() ? m_code.edit->text() : QString(),
                                 m_newPin.edit->text(), m_confirmPin.edit->text()),
                "forgotPin");
        };
        // The link on the unlock card and the button on the recovery card make the same call. From
        // the unlock card the code always goes out empty, as its field is not visible then.
        connect(m_forgot, &QToolButton::clicked, this, recover);
        connect(m_recover, &QAbstractButton::clicked, this, recover);
        connect(m_confirmPin.edit, &QLineEdit::returnPressed, this, [model, recover] {
            if (!model->busy())
                recover();
        });
        // The code field is hidden without two-factor sign-in and could not take the focus, so
        // Return goes straight to the new PIN.
        connect(m_password.edit, &QLineEdit::returnPressed, this, [this, model] {
            (model->twoFactorEnabled() ? m_code.edit : m_newPin.edit)->setFocus();
        });
        connect(m_code.edit, &QLineEdit::returnPressed, this,
                [this] { m_newPin.edit->setFocus(); });
        connect(m_newPin.edit, &QLineEdit::returnPressed, this,
                [this] { m_confirmPin.edit->setFocus(); });
        // Takes the focus off a field of this surface before the recovery card is hidden. Widgets
        // outside the surface keep theirs.
        connect(m_back, &QToolButton::clicked, this, [this, model] {
            if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
                focused->clearFocus();
            model->cancelRecovery();
        });
        // Clearing a filled field emits textChanged, so the model gets a pinChanged call in answer
        // to its own request.
        connect(model, &QuorvelLockGateModel::clearPinRequested, m_pin, &QLineEdit::clear);
        connect(model, &QuorvelLockGateModel::focusPinRequested, this, [this] { focusPin(); });
        // Ignored while the recovery card is not on screen, as a hidden field should not receive
        // the focus.
        connect(model, &QuorvelLockGateModel::focusPasswordRequested, this, [this] {
            if (m_password.edit->isVisible())
                m_password.edit->setFocus(Qt::OtherFocusReason);
        });
        connect(model, &QuorvelLockGateModel::clearRecoveryFieldsRequested, this,
                [this] { clearRecoveryFields(); });
    }

    // Fades a card in over 260 ms. It is skipped under reduced motion, and also while the surface
    // is not visible, so the first card appears at once.
    void fadeIn(QWidget *card)
    {
        if (!card || reducedMotion() || !isVisible())
            return;
        auto *effect = new QGraphicsOpacityEffect(card);
        card->setGraphicsEffect(effect);
        auto *animation = new QPropertyAnimation(effect, "opacity", card);
        animation->setDuration(260);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        // The effect is removed at the end, so the card is painted directly again and not through
        // an opacity effect at 1.0.
        connect(animation, &QPropertyAnimation::finished, card,
                [card] { card->setGraphicsEffect(nullptr); });
        // The animation deletes itself when it stops; no pointer to it is kept.
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }

    // Not owned here: the gate creates the model and is its parent.
    QuorvelLockGateModel *m_model;
    QWidget *m_unlockCard = nullptr;
    QWidget *m_recoveryCard = nullptr;
    bool m_styledDark = false;

    QLabel *m_unlockTitle = nullptr;
    QLabel *m_unlockSubtitle = nullptr;
    Field m_pinField;
    QLineEdit *m_pin = nullptr;
    QVBoxLayout *m_unlockMessageSlot = nullptr;
    // One box for both cards; its parent changes with the card in use.
    QWidget *m_message = nullptr;
    QLabel *m_messageIcon = nullptr;
    QLabel *m_messageText = nullptr;
    AppLockPrimaryButton *m_unlock = nullptr;
    AppLockPrimaryButton *m_biometric = nullptr;
    QToolButton *m_forgot = nullptr;

    QLabel *m_recoveryTitle = nullptr;
    QLabel *m_recoverySubtitle = nullptr;
    QFrame *m_notice = nullptr;
    QLabel *m_noticeIcon = nullptr;
    QLabel *m_noticeText = nullptr;
    Field m_password;
    Field m_code;
    Field m_newPin;
    Field m_confirmPin;
    QVBoxLayout *m_recoveryMessageSlot = nullptr;
    AppLockPrimaryButton *m_recover = nullptr;
    QToolButton *m_back = nullptr;
};

// Takes the content into the stack and starts to follow the sign-in state. The loading view and
// the lock surface are not made here but when first needed.
QuorvelLockGate::QuorvelLockGate(QWidget *content, AuthProvider *auth,
                                 QuorvelLockController *controller,
                                 ApplicationStateSource *lifecycle, QWidget *parent)
    : QWidget(parent), m_content(content)
{
    setObjectName(QStringLiteral("app-lock-gate"));
    // Without a given source the gate makes the platform's own and owns it; a given one keeps its
    // owner.
    if (!lifecycle)
        lifecycle = new PlatformApplicationStateSource(this);
    m_model = new QuorvelLockGateModel(controller, lifecycle, this);
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(content);
    // Connected before follow, so a change reported during that call already reaches sync. The
    // direct call below sets the first view even when nothing was reported.
    connect(m_model, &QuorvelLockGateModel::changed, this, &QuorvelLockGate::sync);
    m_model->follow(auth);
    sync();
}

QuorvelLockGate::~QuorvelLockGate()
{
    // The dialogs hidden under the lock belong to the window, not to the gate: give them back.
    uncoverOverlays();
}

QWidget *QuorvelLockGate::currentView() const
{
    return m_stack->currentWidget();
}

// Brings the stack in line with the model's view and compares it with the one shown before, so
// that covering, clearing and focusing happen on a change and not at each signal.
void QuorvelLockGate::sync()
{
    const QuorvelLockGateModel::View view = m_model->view();
    const QuorvelLockGateModel::View before = m_shown;
    m_shown = view;
    switch (view) {
    case QuorvelLockGateModel::View::content:
        m_stack->setCurrentWidget(m_content);
        break;
    case QuorvelLockGateModel::View::loading:
        // Created on first use and then kept, so later switches reuse it.
        if (!m_loading) {
            m_loading = new VandrimelBrandedLoadingView;
            m_stack->addWidget(m_loading);
        }
        m_stack->setCurrentWidget(m_loading);
        break;
    case QuorvelLockGateModel::View::lockSurface:
        if (!m_surface) {
            m_surface = new Surface(this, m_model);
            m_stack->addWidget(m_surface);
        }
        // Updated before it becomes the current widget, so it does not appear with an old card or
        // message.
        m_surface->sync();
        m_stack->setCurrentWidget(m_surface);
        break;
    }
    // Loading covers as much as locking does. From content to loading the overlays are hidden,
    // from loading to the lock surface nothing happens, and back at the content they return.
    const bool covering = view != QuorvelLockGateModel::View::content;
    const bool wasCovering = before != QuorvelLockGateModel::View::content;
    if (covering && !wasCovering)
        coverOverlays();
    else if (!covering && wasCovering)
        uncoverOverlays();
    if (view == QuorvelLockGateModel::View::lockSurface &&
        before != QuorvelLockGateModel::View::lockSurface) {
        // Done only on entering the lock surface: digits left from an earlier lock vanish, while a
        // later sync does not wipe what is being typed.
        m_surface->pin()->clear();
        // With biometric unlock enabled the PIN field does not take the focus by itself.
        if (!m_model->controller()->state().biometricEnabled) {
            QPointer<Surface> surface(m_surface);
            // Waits for the next turn of the event loop, since focusPin does nothing while the
            // field is not yet visible. The guarded pointer covers a surface destroyed in the
            // meantime.
            QTimer::singleShot(0, this, [surface] {
                if (surface)
                    surface->focusPin();
            });
        }
    }
}

// Hides what would otherwise float above the lock: dialogs are windows of their own, and the named
// overlays are siblings of the gate, so the stack cannot cover them.
void QuorvelLockGate::coverOverlays()
{
    QWidget *own = window();
    const auto hide = [this](QWidget *widget) {
        // Only visible widgets are remembered; one that was already hidden must not appear when
        // the lock opens.
        if (widget->isVisible()) {
            m_covered.append(widget);
            widget->hide();
        }
    };
    for (QWidget *top : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(top);
        // A dialog counts only when its parent lies in the gate's own window; dialogs of other
        // windows and those without a parent stay as they are.
        if (dialog && dialog->parentWidget() && dialog->parentWidget()->window() == own)
            hide(dialog);
    }
    // When the gate is itself the window, there are no siblings to look through.
    if (own != this) {
        for (QWidget *child : own->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            const QString name = child->objectName();
            if (name == QLatin1String("modalBarrier") || name == QLatin1String("appMessageBar"))
                hide(child);
        }
    }
}

void QuorvelLockGate::uncoverOverlays()
{
    // The list is emptied before the widgets are shown, so each is restored once and the call from
    // the destructor finds nothing left after a normal unlock.
    const QList<QPointer<QWidget>> covered = std::exchange(m_covered, {});
    for (const QPointer<QWidget> &widget : covered) {
        // Empty when the widget was destroyed while covered. The others are raised in the order
        // they were hidden, so the last one in the list ends on top.
        if (widget) {
            widget->show();
            widget->raise();
        }
    }
}

void QuorvelLockGate::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Nothing to update before the first lock: a surface made later reads the language and theme
    // of that moment.
    if (!m_surface)
        return;
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LayoutDirectionChange)
        m_surface->retranslate();
    else if (event->type() == QEvent::PaletteChange &&
             m_surface->styledDark() != AppThemeApplier::current().isDark())
        m_surface->restyle();
}
