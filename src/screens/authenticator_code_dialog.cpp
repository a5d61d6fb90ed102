/*
 * Asks for a six-digit code in a modal-style dialog and leaves checking it to the caller. The
 * constructor builds the masked field and its buttons; the caller reads code() once the dialog has
 * been accepted. Nothing here sends or stores the code, which lives only in the field, so it must
 * be read before the dialog is destroyed.
 */
#include "screens/authenticator_code_dialog.h"

#include "l10n/app_localizations.h"
#include "utils/app_colors.h"
#include "utils/app_theme.h"
#include "widgets/active_locale.h"
#include "widgets/app_button.h"
#include "widgets/app_theme_applier.h"
#include "widgets/start_alignment.h"
#include "widgets/themed_text.h"
#include "widgets/wrapping_button.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Builds a wrapping label owned by `parent`; an empty `name` leaves the object name unset.
QLabel *text(const QString &value, int size, int weight, const QColor &colour, QWidget *parent,
             const QString &name = {})
{
    auto *label = new QLabel(value, parent);
    if (!name.isEmpty())
        label->setObjectName(name);
    label->setWordWrap(true);
    label->setFont(themedFont(size, weight));
    setLabelColour(label, colour);
    // An explicit minimum overrides the label's own size hint, so the layout can narrow it and let
    // long translations wrap.
    label->setMinimumWidth(1);
    StartAlignment::apply(label);
    return label;
}

} // namespace

AuthenticatorCodeDialog::AuthenticatorCodeDialog(QWidget *parent) : QDialog(parent)
{
    const AppLocalizations l10n = catalogueOf(parent);
    const AppTheme &theme = AppThemeApplier::current();
    setObjectName(QStringLiteral("sync-step-up-dialog"));
    setWindowTitle(l10n.syncStepUpTitle());
    auto *column = new QVBoxLayout(this);
    column->setSpacing(8);
    column->addWidget(text(l10n.syncStepUpTitle(), 18, 700, theme.scheme.onSurface, this));
    column->addWidget(text(l10n.syncStepUpCodeLabel(), 13, 600, theme.scheme.onSurface, this));
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("sync-step-up-code"));
    m_field->setAccessibleName(l10n.syncStepUpCodeLabel());
    m_field->setEchoMode(QLineEdit::Password);
    m_field->setMaxLength(6);
    // Zero to six digits are valid, so partial input such as "123" can be typed and edited;
    // letters are refused.
    m_field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), m_field));
    m_field->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhNoPredictiveText | Qt::ImhHiddenText);
    // Digits keep their left-to-right order even when the interface runs right to left.
    m_field->setLayoutDirection(Qt::LeftToRight);
    column->addWidget(m_field);
    column->addWidget(text(l10n.syncStepUpDescription(), 12, 400,
                           AppColors::textSecondaryThemed(theme.brightness), this));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new AppButton(l10n.cancel(), [this] { reject(); }, AppButtonVariant::tertiary,
                                 QIcon(), false, this);
    cancel->setObjectName(QStringLiteral("sync-step-up-cancel"));
    auto *verify = new WrappingButton(l10n.syncStepUpContinue(), AppButtonVariant::primary, this,
                                      false);
    verify->setObjectName(QStringLiteral("sync-step-up-verify"));
    verify->setOnPressed([this] { accept(); });
    buttons->addWidget(cancel);
    buttons->addWidget(verify, 1);
    column->addLayout(buttons);
    setMinimumWidth(280);
    // Focus waits for the next event loop pass, after construction has finished; the field may be
    // gone by then.
    QTimer::singleShot(0, m_field, [field = QPointer<QLineEdit>(m_field)] {
        if (field)
            field->setFocus();
    });
}

QString AuthenticatorCodeDialog::code() const
{
    return m_field->text();
}

// Enter accepts only a full code: "123456" closes the dialog, "12345" leaves it open. Returning
// without the base handler keeps QDialog from clicking a default button; other keys, such as
// Escape, still reach it.
void AuthenticatorCodeDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        static const QRegularExpression six(QStringLiteral("\\A(?:[0-9]{6})\\z"));
        if (six.match(m_field->text()).hasMatch())
            accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
