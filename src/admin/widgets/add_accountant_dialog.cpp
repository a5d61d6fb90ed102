/*
 * Collects a new accountant's details in a scrolling form and registers the account through
 * AdminProvider. While the form is built, addLine files each single-line input and addError each
 * error label under a key, and form() and submit() later find them by those keys. A submit checks
 * the entries first and sends nothing when a check fails; otherwise it shows the ring and waits
 * for the provider. Success closes the dialog and runs the caller's callback, while failure leaves
 * the entries in place for another try.
 */
#include "admin/widgets/add_accountant_dialog.h"
#include "admin/models/console_failure_text.h"
#include "widgets/parts.h"

#include "admin/providers/admin_provider.h"
#include "admin/widgets/accountant_style.h"
#include "admin/widgets/restriction_notification_dialog.h"
#include "utils/owned_task.h"
#include "utils/text_input_formatters.h"
#include "widgets/app_icons.h"
#include "widgets/app_message.h"
#include "widgets/busy_ring.h"
#include "widgets/client_icons.h"
#include "widgets/formatted_line_edit.h"
#include "widgets/single_line_guard.h"
#include "l10n/app_localizations.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace admin {

// The three calls that add the fields fill m_fields and m_errors. form() expects each of its keys
// to be there, so a field renamed or dropped in one place has to change in the other as well.
// onSuccess may be empty.
AddAccountantDialog::AddAccountantDialog(AdminProvider *admin, std::function<void()> onSuccess,
                                         QWidget *parent)
    : QDialog(parent), m_admin(admin), m_onSuccess(std::move(onSuccess))
{
    setObjectName(QStringLiteral("addAccountantDialog"));
    setWindowTitle(QStringLiteral("ثبت صراف جدید"));
    // Qt does not pass a layout direction on to a child that is a window, so the dialog takes it
    // from its parent explicitly.
    if (parent)
        setLayoutDirection(parent->layoutDirection());
    setMinimumWidth(280);
    // The accent is read once, at construction. The section and fieldError selectors match dynamic
    // properties set in addSection and addError, and the # selectors match object names, so
    // renaming either loses the styling.
    setStyleSheet(QStringLiteral(
        "QDialog { font-family: Vazirmatn; }"
        "#addAccountantTitle { font-family: Shabnam, Vazirmatn; font-weight: bold; font-size: 17px; }"
        "QLabel[section=\"true\"] { color: %1; background: rgba(30,58,138,0.14);"
        "  border-radius: 6px; padding: 4px 8px; font-weight: 600; }"
        "QLabel[fieldError=\"true\"] { color: #F44336; font-size: 12px; }"
        "QLineEdit, QPlainTextEdit, QComboBox { background: rgba(128,128,128,0.08);"
        "  border: 1px solid rgba(128,128,128,0.3); border-radius: 8px; padding: 6px; }"
        "#addAccountantSubmit { background: #1E3A8A; color: white; border: none;"
        "  border-radius: 8px; padding: 8px 16px; min-height: 24px; }"
        "#addAccountantSubmit:disabled { background: rgba(30,58,138,0.6); }"
        "#addAccountantCancel { border: 1px solid #6B7280; color: #6B7280; border-radius: 8px;"
        "  padding: 8px 16px; background: transparent; }"
        "#addAccountantClose { border: none; background: transparent; }")
                      .arg(AccountantStyle::current().accent));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(buildHead());

    // Only the fields scroll. The stretch of 1 gives this area the spare height, and head and
    // buttons stay in view on a low screen.
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll, 1);
    auto *body = new QWidget;
    scroll->setWidget(body);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 8, 20, 8);
    column->setSpacing(6);
    addPersonalFields(column);
    addBusinessFields(column);
    addSecurityFields(column);

    outer->addLayout(buildButtons());
    resize(480, 640);
}

// The layout has no parent yet: the label and the button get theirs when the constructor adds it
// to the outer layout. The same holds for buildButtons().
QHBoxLayout *AddAccountantDialog::buildHead()
{
    auto *head = new QHBoxLayout;
    head->setContentsMargins(20, 16, 12, 0);
    head->addWidget(WidgetParts::plainLabel(QStringLiteral("ثبت صراف جدید"),
                                            QStringLiteral("addAccountantTitle")),
                    1);
    auto *close = new QPushButton;
    close->setObjectName(QStringLiteral("addAccountantClose"));
    close->setIcon(QIcon(AccountantStyle::cross(20, QColor(0xFF6B7280), devicePixelRatioF())));
    close->setAccessibleName(QStringLiteral("بستن"));
    close->setFixedSize(32, 32);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    head->addWidget(close);
    return head;
}

void AddAccountantDialog::addSection(QVBoxLayout *column, const QString &text)
{
    auto *l = WidgetParts::plainLabel(text);
    // Style sheets evaluate property selectors when a widget is polished, so the property is set
    // before the label joins the dialog.
    l->setProperty("section", true);
    column->addSpacing(6);
    column->addWidget(l);
}

// The key must be the one registrationErrors uses for the field. An error under a key that has no
// label here still stops the submit, but nothing on the form shows it.
void AddAccountantDialog::addError(QVBoxLayout *column, const QString &key)
{
    auto *error = WidgetParts::plainLabel({}, QStringLiteral("addAccountantError-") + key);
    error->setProperty("fieldError", true);
    error->hide();
    column->addWidget(error);
    m_errors.insert(key, error);
}

// Stacks caption, input and error label in that order. Each key may be used once: a second insert
// would replace the first edit in m_fields, and form() would no longer read it.
void AddAccountantDialog::addLine(QVBoxLayout *column, const QString &key, const QString &caption,
                                  QLineEdit *edit, const QPixmap &icon)
{
    column->addWidget(WidgetParts::plainLabel(caption));
    edit->addAction(QIcon(icon), QLineEdit::LeadingPosition);
    edit->setObjectName(QStringLiteral("addAccountantField-") + key);
    edit->setMinimumWidth(0);
    column->addWidget(edit);
    m_fields.insert(key, edit);
    addError(column, key);
}

void AddAccountantDialog::addPersonalFields(QVBoxLayout *column)
{
    const qreal ratio = devicePixelRatioF();
    addSection(column, QStringLiteral("اطلاعات شخصی"));
    addLine(column, QStringLiteral("full_name"), QStringLiteral("نام کامل"), new QLineEdit,
            clientIconPixmap(ClientIcon::person, 18, QColor(0xFF6B7280), ratio));
    addLine(column, QStringLiteral("father_name"), QStringLiteral("نام پدر"), new QLineEdit,
            clientIconPixmap(ClientIcon::people, 18, QColor(0xFF6B7280), ratio));
    // A pasted name stays whole: the check refuses a longer one and names the bound, which the
    // field says beforehand.
    for (const QString key : {QStringLiteral("full_name"), QStringLiteral("father_name")}) {
        // The addLine calls above have already put both edits into m_fields.
        QLineEdit *name = m_fields.value(key);
        name->setProperty(SingleLineGuard::kLengthCheckedProperty, true);
        name->setPlaceholderText(AppLocalizations::forLocaleName(QStringLiteral("fa")).nameLengthHint());
    }
    auto *national = new QLineEdit;
    // The hint only asks an on-screen keyboard for digits; it filters nothing that is typed or
    // pasted.
    national->setInputMethodHints(Qt::ImhDigitsOnly);
    addLine(column, QStringLiteral("national_id"), QStringLiteral("کد ملی"), national,
            clientIconPixmap(ClientIcon::verified, 18, QColor(0xFF6B7280), ratio));
}

void AddAccountantDialog::addBusinessFields(QVBoxLayout *column)
{
    const qreal ratio = devicePixelRatioF();
    addSection(column, QStringLiteral("اطلاعات تجاری"));
    addLine(column, QStringLiteral("shop_name"), QStringLiteral("نام صرافی"), new QLineEdit,
            clientIconPixmap(ClientIcon::wallet, 18, QColor(0xFF6B7280), ratio));
    column->addWidget(WidgetParts::plainLabel(QStringLiteral("آدرس")));
    // Address and province are not line edits, so they live in members of their own and call
    // addError directly instead of going through addLine.
    m_address = new QPlainTextEdit;
    m_address->setObjectName(QStringLiteral("addAccountantField-address"));
    // Room for two lines of text plus 18 pixels for padding and frame: a line spacing of 20 gives
    // a height of 58.
    m_address->setFixedHeight(m_address->fontMetrics().lineSpacing() * 2 + 18);
    // Tab moves on to the next field instead of entering a tab character.
    m_address->setTabChangesFocus(true);
    column->addWidget(m_address);
    addError(column, QStringLiteral("address"));
    column->addWidget(WidgetParts::plainLabel(QStringLiteral("ولایت")));
    m_province = new QComboBox;
    m_province->setObjectName(QStringLiteral("addAccountantProvince"));
    m_province->addItems(AccountantRules::provinces());
    // Adding items to an empty combo box selects the first one, so the selection is cleared after
    // addItems. Otherwise a province nobody chose would be sent, and the placeholder would not
    // show.
    m_province->setCurrentIndex(-1);
    m_province->setPlaceholderText(QStringLiteral("ولایت"));
    m_province->setMinimumContentsLength(6);
    // The width hint comes from six characters instead of the longest province, which lets the
    // dialog become narrow.
    m_province->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    column->addWidget(m_province);
    addError(column, QStringLiteral("province"));
    auto *phone = new FormattedLineEdit(std::make_shared<PhoneNumberInputFormatter>());
    // The counter below repeats this 11 in two texts, so the three change together.
    phone->setMaxLength(11);
    phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // Numbers read left to right in every language.
    phone->setLayoutDirection(Qt::LeftToRight);
    addLine(column, QStringLiteral("phone_number"), QStringLiteral("شماره تماس"), phone,
            appIconPixmap(AppIcon::phone, 18, QColor(0xFF6B7280), ratio));
    auto *counter = WidgetParts::plainLabel(QStringLiteral("0/11"),
                                            QStringLiteral("addAccountantPhoneCounter"));
    counter->setAlignment(Qt::AlignTrailing);
    // Seven characters give "7/11". The starting "0/11" is written by hand because an edit that
    // begins empty sends no textChanged.
    connect(phone, &QLineEdit::textChanged, counter,
            [counter](const QString &text) { counter->setText(QStringLiteral("%1/11").arg(text.size())); });
    column->addWidget(counter);
}

// The two passwords are not compared while typing; submit() does that once the field checks have
// passed.
void AddAccountantDialog::addSecurityFields(QVBoxLayout *column)
{
    const qreal ratio = devicePixelRatioF();
    addSection(column, QStringLiteral("اطلاعات امنیتی"));
    auto *password = new QLineEdit;
    password->setEchoMode(QLineEdit::Password);
    addLine(column, QStringLiteral("password"), QStringLiteral("رمز عبور"), password,
            appIconPixmap(AppIcon::lock, 18, QColor(0xFF6B7280), ratio));
    auto *repeat = new QLineEdit;
    repeat->setEchoMode(QLineEdit::Password);
    addLine(column, QStringLiteral("password_repeat"), QStringLiteral("تکرار رمز عبور"), repeat,
            appIconPixmap(AppIcon::lockOpen, 18, QColor(0xFF6B7280), ratio));
}

QHBoxLayout *AddAccountantDialog::buildButtons()
{
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(20, 8, 20, 16);
    m_cancel = new QPushButton(QStringLiteral("انصراف"));
    m_cancel->setObjectName(QStringLiteral("addAccountantCancel"));
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_submit = new QPushButton(QStringLiteral("ثبت صراف"));
    m_submit->setObjectName(QStringLiteral("addAccountantSubmit"));
    // The ring lies in a layout on the button itself, so it takes the caption's place when
    // setBusy() empties the text.
    auto *busy = new QHBoxLayout(m_submit);
    busy->setContentsMargins(0, 0, 0, 0);
    m_ring = new BusyRing(18);
    m_ring->hide();
    busy->addWidget(m_ring, 0, Qt::AlignCenter);
    connect(m_submit, &QPushButton::clicked, this,
            [this] { OwnedTask::start(this, submit(), "submit"); });
    buttons->addWidget(m_cancel, 1);
    buttons->addWidget(m_submit, 1);
    return buttons;
}

// Empty for an unknown key as well as for a label that is hidden. isHidden() looks at the label's
// own hiding, so the answer holds even while the dialog is not on screen, when isVisible() would
// be false.
QString AddAccountantDialog::errorText(const QString &key) const
{
    QLabel *error = m_errors.value(key);
    return error && !error->isHidden() ? error->text() : QString();
}

// Takes the texts exactly as they stand in the inputs, without trimming. A province that was not
// chosen, index -1, becomes an empty string.
AccountantRules::Registration AddAccountantDialog::form() const
{
    AccountantRules::Registration f;
    f.fullName = m_fields.value(QStringLiteral("full_name"))->text();
    f.fatherName = m_fields.value(QStringLiteral("father_name"))->text();
    f.nationalId = m_fields.value(QStringLiteral("national_id"))->text();
    f.shopName = m_fields.value(QStringLiteral("shop_name"))->text();
    f.address = m_address->toPlainText();
    f.phoneNumber = m_fields.value(QStringLiteral("phone_number"))->text();
    f.province = m_province->currentIndex() >= 0 ? m_province->currentText() : QString();
    f.password = m_fields.value(QStringLiteral("password"))->text();
    f.passwordRepeat = m_fields.value(QStringLiteral("password_repeat"))->text();
    return f;
}

// Sets the flag that submit() tests together with the look of both buttons, so the two cannot
// drift apart. Each call with true needs one with false after the answer, or the form stays
// locked.
void AddAccountantDialog::setBusy(bool value)
{
    m_busy = value;
    m_submit->setEnabled(!value);
    m_cancel->setEnabled(!value);
    m_submit->setText(value ? QString() : QStringLiteral("ثبت صراف"));
    m_ring->setVisible(value);
}

QCoro::Task<void> AddAccountantDialog::submit()
{
    // A second run during a pending request could register the same accountant twice.
    if (m_busy || !m_admin)
        co_return;
    // Checks and request body both use this one copy, so what is sent is what was checked.
    const AccountantRules::Registration entered = form();
    const QMap<QString, QString> errors = AccountantRules::registrationErrors(entered);
    // Goes through every label, not only the failing ones, so an error corrected since the last
    // try disappears. With phone_number as the only error, its label shows and the other eight are
    // hidden.
    for (auto it = m_errors.begin(); it != m_errors.end(); ++it) {
        it.value()->setText(errors.value(it.key()));
        it.value()->setVisible(errors.contains(it.key()));
    }
    // The parent is preferred because the dialog closes on success and a message placed on it
    // would go too. The pointer stays good after the wait as long as self does, since a parent
    // takes its children with it.
    QWidget *host = parentWidget() ? parentWidget() : this;
    if (!errors.isEmpty())
        co_return;
    // Reached only when no field has an error. A mismatch is shown as a message, not under a
    // field.
    const QString mismatch = AccountantRules::passwordMismatch(entered);
    if (!mismatch.isEmpty()) {
        AppMessage::queue(host, AppMessageKind::error, mismatch);
        co_return;
    }
    // Comes after the checks, so a refused form never shows the ring.
    setBusy(true);
    QVariantMap body;
    for (const auto &[key, value] : AccountantRules::registrationBody(entered))
        body.insert(key, value);
    // Dialog and provider can both be destroyed while the request is pending. These guarded
    // pointers turn null then, and no member may be touched after the co_await before self is
    // tested.
    QPointer<AddAccountantDialog> self(this);
    QPointer<AdminProvider> admin = m_admin;
    auto call = admin->registerAccountant(body);
    const bool done = co_await call;
    if (!self)
        co_return;
    setBusy(false);
    if (done) {
        // Copied out first, so the callback can still run if closing the dialog leads to its
        // destruction. It runs last, after the dialog is accepted and the message queued.
        const std::function<void()> onSuccess = m_onSuccess;
        accept();
        AppMessage::queue(host, AppMessageKind::success,
                          QStringLiteral("صراف جدید با موفقیت ثبت شد"));
        if (onSuccess)
            onSuccess();
        co_return;
    }
    // The provider may have gone during the wait; the reason is then empty, as it is when the
    // provider holds no error text.
    const QString reason = admin ? admin->error().value_or(QString()) : QString();
    AppMessage::queue(host, AppMessageKind::error,
                      consoleFailureText(reason, QStringLiteral("خطا در ثبت صراف")));
}

} // namespace admin
