/*
 * Builds the security card and runs the dialogs and requests behind its controls. showProfile
 * makes the content from one profile record, and updateDeviceSection later swaps the device part
 * alone when the device state changes. A control starts a coroutine that asks through a dialog
 * where needed, hands the answer to the profile or device state object and reports the outcome
 * through messageRequested. The card can be destroyed while a dialog or request is pending, so
 * coroutines that go on using it after an await hold a QPointer to it and stop once that is null.
 */
#include "screens/accountant_profile_security_card.h"

#include "l10n/app_localizations.h"
#include "models/two_factor_route_arguments.h"
#include "platform/clipboard.h"
#include "providers/accountant_profile_rules.h"
#include "providers/session_provider.h"
#include "screens/account_screen_parts.h"
#include "screens/accountant_audit_logs_screen.h"
#include "screens/accountant_sessions_screen.h"
#include "utils/app_theme.h"
#include "utils/owned_task.h"
#include "utils/text_language.h"
#include "widgets/app_button.h"
#include "widgets/app_icons.h"
#include "widgets/app_theme_applier.h"
#include "widgets/client_icons.h"
#include "widgets/dashboard_icons.h"
#include "widgets/dialog_presenter.h"
#include "widgets/page_stack.h"
#include "widgets/toggle_switch.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace AccountScreenParts;
namespace R = AccountantProfileRules;

namespace {

// Written as 0xAARRGGBB, but this QColor constructor ignores the alpha byte and gives an opaque
// colour. Where a tint is wanted, withOpacity is applied at the place of use.
const QColor kGreen(0xFF4CAF50);
const QColor kOrange(0xFFFF9800);
const QColor kRed(0xFFD32F2F);

// A question or small form: title, content the caller adds, "Cancel" and one confirm button.
struct Ask
{
    // Owns the other two members through Qt parenting, so neither pointer may be used once the
    // dialog is gone.
    QDialog *dialog = nullptr;
    // Sits between the title and the button row. Widgets a caller adds here appear in the order
    // they are added.
    QVBoxLayout *content = nullptr;
    // Left unconnected by ask(). Each caller connects it, which lets a form check its fields first
    // and keep the dialog open when they are not acceptable.
    QPushButton *confirm = nullptr;
};

// Builds the dialog without showing it; the caller fills content, connects confirm and passes the
// dialog to presentAndDispose. The object names dialogTitle, dialogCancel and dialogConfirm are
// the same for every question, while name tells the dialogs apart.
Ask ask(QWidget *owner, const QString &name, const QString &title, const QString &cancel,
        const QString &confirm, const QColor &colour)
{
    Ask a;
    a.dialog = new QDialog(owner);
    a.dialog->setObjectName(name);
    // Locale and direction are copied from the owner explicitly, since the dialog is a window of
    // its own. They are set before the children are made, so the children take them over.
    a.dialog->setLocale(owner->locale());
    a.dialog->setLayoutDirection(owner->layoutDirection());
    auto *layout = new QVBoxLayout(a.dialog);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(10);
    layout->addWidget(label(title, QStringLiteral("dialogTitle"), 17, 700, a.dialog));
    a.content = new QVBoxLayout;
    a.content->setSpacing(8);
    layout->addLayout(a.content);
    auto *buttons = new QHBoxLayout;
    auto *no = new QPushButton(cancel, a.dialog);
    no->setObjectName(QStringLiteral("dialogCancel"));
    // Cancel needs nothing from the caller: it rejects, and the callers treat a result other than
    // Accepted as "do nothing".
    QObject::connect(no, &QPushButton::clicked, a.dialog, &QDialog::reject);
    a.confirm = new QPushButton(confirm, a.dialog);
    a.confirm->setObjectName(QStringLiteral("dialogConfirm"));
    // As the default button it also answers Enter pressed in a text field, so the check a caller
    // connects to its click covers the keyboard too.
    a.confirm->setDefault(true);
    a.confirm->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none;"
                                            " border-radius: 8px; padding: 8px 14px; }")
                                 .arg(cssColor(colour)));
    buttons->addStretch(1);
    buttons->addWidget(no);
    buttons->addWidget(a.confirm);
    layout->addLayout(buttons);
    // Follows the owner's width less a margin of 32, held between 260 and 400. An owner 360 wide
    // gives 328, one 280 wide gives 260 instead of 248, and one 1000 wide gives 400.
    a.dialog->setMinimumWidth(qMin(400, qMax(260, owner->width() - 32)));
    return a;
}

// Adds a caption, a hidden-input field and an error line to the dialog's content, in that order.
// The error line comes back through the out parameter, which must not be null. The object names
// derive from name: profileNewPassword also yields profileNewPasswordLabel and
// profileNewPasswordError.
QLineEdit *passwordField(Ask &a, const QString &name, const QString &caption, QLabel **error)
{
    a.content->addWidget(label(caption, name + QStringLiteral("Label"), 13, 600, a.dialog));
    auto *edit = new QLineEdit(a.dialog);
    edit->setObjectName(name);
    edit->setEchoMode(QLineEdit::Password);
    edit->setAccessibleName(caption);
    a.content->addWidget(edit);
    *error = label(QString(), name + QStringLiteral("Error"), 12, 400, a.dialog);
    // Coloured once here and hidden until setError gives it a text, so an untouched form shows no
    // empty line beneath the field.
    colour(*error, kRed);
    (*error)->hide();
    a.content->addWidget(*error);
    return edit;
}

// Empty text means "no error" and hides the line, which also gives its space in the layout back. A
// form can therefore call this for each field on each attempt, and an error that has been
// corrected disappears.
void setError(QLabel *error, const QString &text)
{
    error->setText(text);
    error->setVisible(!text.isEmpty());
}

// A link row of the security card.
class LinkRow : public QFrame
{
public:
    // A plain callback in place of a signal, so the class needs no Q_OBJECT. It may stay empty, in
    // which case a click does nothing.
    std::function<void()> onTap;
    // The icon, the texts and the arrow are fixed at construction. A change of theme, language or
    // direction therefore needs a new row, which showProfile makes.
    LinkRow(const QString &name, const QPixmap &icon, const QColor &accent, const QString &title,
            const QString &subtitle, QWidget *parent)
        : QFrame(parent)
    {
        setObjectName(name);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(title);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(4, 8, 4, 8);
        auto *symbol = new QLabel(this);
        symbol->setPixmap(icon);
        symbol->setFixedSize(36, 36);
        symbol->setAlignment(Qt::AlignCenter);
        symbol->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 8px; }")
                                  .arg(cssColor(withOpacity(accent, 0.12))));
        row->addWidget(symbol);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(label(title, QStringLiteral("profileLinkTitle"), 14, 600, this));
        QLabel *s = label(subtitle, QStringLiteral("profileLinkSubtitle"), 12, 400, this);
        colour(s, secondaryText());
        texts->addWidget(s);
        // The stretch of 1 gives the texts the spare width and keeps the arrow at the far edge.
        row->addLayout(texts, 1);
        auto *arrow = new QLabel(this);
        // The arrow points the way reading runs: left in a right-to-left layout, right otherwise.
        // The direction comes from the parent, so the parent must have its own set before the row
        // is made.
        arrow->setPixmap(appIconPixmap(layoutDirection() == Qt::RightToLeft ? AppIcon::chevronLeft
                                                                            : AppIcon::chevronRight,
                                       16, secondaryText()));
        row->addWidget(arrow);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *) override
    {
        if (onTap)
            onTap();
    }
};

} // namespace

AccountantProfileSecurityCard::AccountantProfileSecurityCard(AccountantProfileState *profile,
                                                             AccountantDeviceAccessState *deviceAccess,
                                                             SessionProvider *sessions,
                                                             QWidget *parent)
    : QFrame(parent), m_profile(profile), m_deviceAccess(deviceAccess), m_sessions(sessions),
      m_page(parent)
{
    setObjectName(QStringLiteral("profileSecurityCard"));
    setProperty("card", true);
    // This outer layout stays with the card. What showProfile builds lives in a single inner
    // widget, so clear() can drop the whole content by removing that one widget.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);
    // The device section alone is made anew, and only when what it shows changed.
    connect(m_deviceAccess, &AccountantDeviceAccessState::changed, this,
            &AccountantProfileSecurityCard::updateDeviceSection);
}

// Takes the card back to its unbuilt state and may be called when nothing has been built. With
// m_deviceSection null, a device change arriving before the next showProfile is ignored by
// updateDeviceSection.
void AccountantProfileSecurityCard::clear()
{
    if (m_content) {
        layout()->removeWidget(m_content);
        // Hidden at once, because deletion waits for the event loop and the old content would
        // otherwise overlap the new until then. The deferred deletion matters when the call comes
        // out of a click on one of these very controls.
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = nullptr;
    m_column = nullptr;
    m_deviceSection = nullptr;
    // The snapshot goes together with the section it describes; kept, it would claim that those
    // values are still on screen.
    m_shownDeviceState.reset();
}

QString AccountantProfileSecurityCard::t(const QString &en, const QString &fa, const QString &ps) const
{
    // The words are chosen at the time of the call, so a label keeps its language until it is
    // built again.
    return pick(this, en, fa, ps);
}

// The widget that dialogs are parented to and sized by, and from which the page stack is looked
// up. It is the parent given at construction, so moving the card to another parent does not change
// the answer.
QWidget *AccountantProfileSecurityCard::page()
{
    return m_page ? m_page.data() : this;
}

void AccountantProfileSecurityCard::showSnackBar(const QString &text)
{
    // The card shows no message itself; the text reaches the user through whoever is connected to
    // this signal.
    Q_EMIT messageRequested(text);
}

// Takes over next in either case: it goes to the stack, or is deleted when the page is not in one.
// The callers create the screen without a parent, so it would leak otherwise. They must not use
// the pointer afterwards.
void AccountantProfileSecurityCard::openPage(QWidget *next)
{
    if (auto *stack = PageStack::of(page()))
        stack->push(next);
    else
        delete next;
}

// --- Two-factor and password ---------------------------------------------------------------

QCoro::Task<void> AccountantProfileSecurityCard::enable2FA()
{
    // Setup runs on another page and can take as long as the user likes. By the time its result
    // arrives the card may be gone, so self is tested before a member is touched again.
    QPointer<AccountantProfileSecurityCard> self(this);
    // Setup needs the account's id and phone number, and these are taken from the signed-in
    // profile, not from the record the card was drawn with. Without one there is nothing to set
    // up, and the user is told so.
    const std::optional<AccountantProfile> signedIn = m_profile->signedInProfile();
    if (!signedIn) {
        showSnackBar(t(QStringLiteral("Could not load user information."),
                       QStringLiteral("خطا در دریافت اطلاعات کاربر"),
                       QStringLiteral("د کارن معلومات پورته نه شول.")));
        co_return;
    }
    const TwoFactorSetupArguments arguments{signedIn->id, QStringLiteral("accountant"),
                                            signedIn->phoneNumber};
    // Looked up with Reach::window, unlike openPage, which uses the default reach. The setup page
    // is opened by route name and its result awaited.
    PageStack *navigator = PageStack::of(page(), PageStack::Reach::window);
    if (!navigator)
        co_return;
    const QVariant result = co_await navigator->pushNamedForResult(
        QStringLiteral("/accountant-two-factor-setup"), arguments.toMap());
    if (!self)
        co_return;
    // The type is tested as well as the value, because QVariant::toBool also turns other types,
    // such as a non-empty string, into true. Leaving setup without a result changes nothing; a
    // real true reloads the profile, which is how the card gets to learn of the new state.
    if (result.typeId() == QMetaType::Bool && result.toBool())
        co_await m_profile->load(true);
}

// Returns the password as typed, or nullopt when the dialog was not accepted. Whether the password
// is right is not decided here: the perform… methods send it on and passwordCheckText words a
// refusal. The parameters are taken by value so that the coroutine frame owns them while the
// dialog is open.
QCoro::Task<std::optional<QString>> AccountantProfileSecurityCard::askPassword(QString title,
                                                                         QString prompt,
                                                                         QString fieldLabel,
                                                                         QString confirm,
                                                                         bool destructive)
{
    // Red marks the act that takes protection away, orange the one that replaces codes.
    Ask a = ask(page(), QStringLiteral("profilePasswordConfirmDialog"), title,
                AppLocalizations::of(this).cancel(), confirm, destructive ? kRed : kOrange);
    // One label for each line of the prompt. "Question?\nWarning." becomes two labels with the
    // layout's spacing between them, in place of one block of text.
    for (const QString &line : prompt.split(QLatin1Char('\n'))) {
        QLabel *l = label(line, QStringLiteral("dialogBody"), 14, 400, a.dialog);
        a.content->addWidget(l);
    }
    QLabel *error = nullptr;
    QLineEdit *field = passwordField(a, QStringLiteral("profileConfirmPassword"), fieldLabel, &error);
    QDialog *dialog = a.dialog;
    const QString empty = t(QStringLiteral("Enter your password."),
                            QStringLiteral("لطفاً رمز عبور را وارد کنید"),
                            QStringLiteral("خپل پټنوم ولیکئ."));
    // An empty field keeps the dialog open and shows the error under it. Nothing is trimmed, so a
    // password made of spaces counts as filled in.
    connect(a.confirm, &QPushButton::clicked, a.dialog, [field, error, dialog, empty] {
        if (field->text().isEmpty()) {
            setError(error, empty);
            return;
        }
        dialog->accept();
    });
    // Lives in the coroutine frame, so the reference held by the callback below stays valid while
    // this coroutine is suspended.
    QString typed;
    // The field is read inside the callback and not after the await, because it belongs to the
    // dialog. Code after the await uses the copied text alone and touches neither the dialog nor
    // its children.
    QCoro::Task<int> shown = presentAndDispose(dialog, [&typed, field] { typed = field->text(); });
    if (co_await std::move(shown) != QDialog::Accepted)
        co_return std::nullopt;
    co_return typed;
}

// The first half of switching two-factor sign-in off: it asks for confirmation and the password,
// then hands over to performDisable2FA. Cancelling leaves everything as it was, including the
// switch, which its click handler has already set back.
QCoro::Task<void> AccountantProfileSecurityCard::showDisable2FADialog()
{
    QPointer<AccountantProfileSecurityCard> self(this);
    const std::optional<QString> password = co_await askPassword(
        t(QStringLiteral("Disable two-factor authentication"),
          QStringLiteral("غیرفعال کردن احراز هویت دو مرحله‌ای"), QStringLiteral("دوه پړاوه تایید بند کړئ")),
        t(QStringLiteral("Are you sure you want to disable two-factor authentication?"),
          QStringLiteral("آیا مطمئن هستید که می‌خواهید احراز هویت دو مرحله‌ای را غیرفعال کنید؟"),
          QStringLiteral("ایا ډاډه یاست چې دوه پړاوه تایید بندول غواړئ؟")) +
            QStringLiteral("\n") +
            t(QStringLiteral("This reduces the security of your account."),
              QStringLiteral("این عمل امنیت حساب شما را کاهش می‌دهد."),
              QStringLiteral("دا ستاسو د حساب امنیت کموي.")),
        t(QStringLiteral("Password for confirmation"), QStringLiteral("رمز عبور برای تأیید"),
          QStringLiteral("د تایید پټنوم")),
        t(QStringLiteral("Disable"), QStringLiteral("غیرفعال کردن"), QStringLiteral("بند کړئ")), true);
    // Two separate reasons to stop: the card went away while the dialog was open, or the user
    // cancelled. self comes first because the next step is a call on the card.
    if (!self || !password)
        co_return;
    co_await performDisable2FA(*password);
}

// Asks before the codes are replaced, since the old ones stop working and any copy the user has
// kept becomes worthless. The request itself is made by performRegenerateBackupCodes.
QCoro::Task<void> AccountantProfileSecurityCard::showRegenerateBackupCodesDialog()
{
    QPointer<AccountantProfileSecurityCard> self(this);
    const std::optional<QString> password = co_await askPassword(
        t(QStringLiteral("Generate new backup codes"), QStringLiteral("تولید کدهای پشتیبان جدید"),
          QStringLiteral("د بیک اپ نوي کوډونه جوړ کړئ")),
        t(QStringLiteral("Your previous backup codes will be replaced and will no longer work."),
          QStringLiteral("کدهای پشتیبان قبلی شما حذف خواهند شد و نمی‌توانید از آنها استفاده کنید."),
          QStringLiteral("ستاسو پخواني بیک اپ کوډونه بدلېږي او نور به کار نه کوي.")) +
            QStringLiteral("\n") +
            t(QStringLiteral("Enter your password to confirm:"),
              QStringLiteral("لطفاً برای تأیید، رمز عبور خود را وارد کنید:"),
              QStringLiteral("د تایید لپاره خپل پټنوم ولیکئ:")),
        t(QStringLiteral("Current password"), QStringLiteral("رمز عبور فعلی"), QStringLiteral("اوسنی پټنوم")),
        t(QStringLiteral("Generate new codes"), QStringLiteral("تولید کدهای جدید"),
          QStringLiteral("نوي کوډونه جوړ کړئ")),
        false);
    if (!self || !password)
        co_return;
    co_await performRegenerateBackupCodes(*password);
}

// Words the failures that both password-confirmed acts share. An empty result means "not one of
// these" and sends the caller on to the service's message or its own failure text. The fixed
// wording for no_profile and wrong_password therefore wins over a message that came with the
// outcome.
QString AccountantProfileSecurityCard::passwordCheckText(const PageOutcome &outcome) const
{
    if (outcome.code == QLatin1String("no_profile"))
        return t(QStringLiteral("Could not load user information."),
                 QStringLiteral("خطا در دریافت اطلاعات کاربر"),
                 QStringLiteral("د کارن معلومات پورته نه شول."));
    if (outcome.code == QLatin1String("wrong_password"))
        return t(QStringLiteral("Incorrect password."), QStringLiteral("رمز عبور اشتباه است"),
                 QStringLiteral("پټنوم ناسم دی."));
    // A network failure carries its own wording. If it carries none, the empty string lets the
    // caller fall through to its general failure text.
    if (outcome.code == QLatin1String("network"))
        return outcome.message.value_or(QString());
    return {};
}

// Passes a callback to the profile state in place of reading the returned outcome. The texts are
// made beforehand and copied into the callback, so they are in the language that was in use when
// the act began.
QCoro::Task<void> AccountantProfileSecurityCard::performDisable2FA(QString password)
{
    const QString done = t(QStringLiteral("Two-factor authentication disabled."),
                           QStringLiteral("احراز هویت دو مرحله‌ای با موفقیت غیرفعال شد"),
                           QStringLiteral("دوه پړاوه تایید بند شو."));
    const QString failed = t(QStringLiteral("Could not disable two-factor authentication."),
                             QStringLiteral("خطا در غیرفعال‌سازی احراز هویت دو مرحله‌ای"),
                             QStringLiteral("دوه پړاوه تایید بند نه شو."));
    // Success is tested first, then the shared password failures, then the rest. With the code
    // wrong_password the user reads "Incorrect password."; with an unknown code and no message,
    // the text in failed.
    PageTell tell = [this, done, failed](const PageOutcome &outcome) {
        const QString check = passwordCheckText(outcome);
        showSnackBar(outcome.ok           ? done
                     : !check.isEmpty()   ? check
                                          : outcome.message.value_or(failed));
    };
    // Named before it is awaited (GCC 12 and capturing temporaries).
    QCoro::Task<PageOutcome> acting = m_profile->disableTwoFactor(password, std::move(tell));
    co_await std::move(acting);
}

// Works on the returned outcome, not through a callback as performDisable2FA does, because the new
// codes come with it and have to be shown.
QCoro::Task<void> AccountantProfileSecurityCard::performRegenerateBackupCodes(QString password)
{
    QPointer<AccountantProfileSecurityCard> self(this);
    QCoro::Task<BackupCodesOutcome> asking = m_profile->regenerateBackupCodes(password);
    const BackupCodesOutcome outcome = co_await std::move(asking);
    if (!self)
        co_return;
    if (outcome.ok) {
        showSnackBar(t(QStringLiteral("New backup codes created."),
                       QStringLiteral("کدهای پشتیبان جدید ایجاد شدند"),
                       QStringLiteral("د بیک اپ نوي کوډونه جوړ شول.")));
        // The message is sent first and the codes dialog opened after it. Passing the list on
        // makes showBackupCodes treat it as new and skip the codes held by the profile state.
        co_await showBackupCodes(outcome.codes);
        co_return;
    }
    const QString check = passwordCheckText(outcome);
    showSnackBar(!check.isEmpty() ? check
                                  : outcome.message.value_or(
                                        t(QStringLiteral("Could not create new backup codes."),
                                          QStringLiteral("خطا در ایجاد کدهای پشتیبان جدید"),
                                          QStringLiteral("د بیک اپ نوي کوډونه جوړ نه شول."))));
}

// Serves two callers. After regeneration it receives the new list; from the "View backup codes"
// button it gets none and reads the codes the profile state holds.
QCoro::Task<void> AccountantProfileSecurityCard::showBackupCodes(std::optional<QStringList> given)
{
    // Decides both the source of the codes and the wording. A list that was passed in counts as
    // fresh whatever its length; the check for emptiness applies to the held codes alone.
    const bool fresh = given.has_value();
    QStringList codes;
    if (fresh) {
        codes = *given;
    } else {
        codes = m_profile->heldBackupCodes();
        if (codes.isEmpty()) {
            showSnackBar(t(QStringLiteral("No backup codes are available."),
                           QStringLiteral("کد پشتیبانی موجود نیست"),
                           QStringLiteral("د بیک اپ کوډونه نشته.")));
            co_return;
        }
    }
    auto *dialog = new QDialog(page());
    dialog->setObjectName(QStringLiteral("profileBackupCodesDialog"));
    dialog->setLocale(locale());
    dialog->setLayoutDirection(layoutDirection());
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->addWidget(label(fresh ? t(QStringLiteral("Your new backup codes"),
                                      QStringLiteral("کدهای پشتیبان جدید شما"),
                                      QStringLiteral("ستاسو د بیک اپ نوي کوډونه"))
                                  : t(QStringLiteral("Your backup codes"),
                                      QStringLiteral("کدهای پشتیبان شما"),
                                      QStringLiteral("ستاسو د بیک اپ کوډونه")),
                            QStringLiteral("dialogTitle"), 17, 700, dialog));
    layout->addWidget(label(
        fresh ? t(QStringLiteral("New backup codes were created. Each code can be used once; store "
                                 "them safely:"),
                  QStringLiteral("کدهای پشتیبان جدید ایجاد شدند. این کدها فقط یکبار مصرف هستند. لطفاً "
                                 "آنها را در جای امنی ذخیره کنید:"),
                  QStringLiteral("د بیک اپ نوي کوډونه جوړ شول. هر کوډ یو ځل کارېږي؛ خوندي یې وساتئ:"))
              : t(QStringLiteral("Each code can be used once. Store them in a safe place:"),
                  QStringLiteral("این کدها فقط یکبار مصرف هستند. لطفاً آنها را در جای امنی ذخیره کنید:"),
                  QStringLiteral("هر کوډ یو ځل کارېږي. په خوندي ځای کې یې وساتئ:")),
        QStringLiteral("dialogBody"), 14, 400, dialog));
    auto *scroll = new QScrollArea(dialog);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Made without a parent because QScrollArea::setWidget below takes ownership of it.
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    // Rows are numbered from 1 for the reader, while the list is indexed from 0.
    for (int i = 0; i < codes.size(); ++i) {
        auto *row = new QHBoxLayout;
        QLabel *number = chip(QString::number(i + 1), AppThemeApplier::current().scheme.primary,
                              QStringLiteral("backupCodeNumber"));
        row->addWidget(number);
        QLabel *code = label(codes.at(i), QStringLiteral("backupCode"), 17, 600, list);
        QFont f = code->font();
        // Two extra pixels between characters make the code easier to copy by hand. The spacing is
        // visual only; the text that is selected or copied contains none of it.
        f.setLetterSpacing(QFont::AbsoluteSpacing, 2);
        code->setFont(f);
        // A code reads left to right even when the dialog around it is laid out right to left for
        // Persian or Pashto.
        code->setLayoutDirection(Qt::LeftToRight);
        code->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->addWidget(code, 1);
        auto *copy = new QToolButton(list);
        copy->setObjectName(QStringLiteral("backupCodeCopy"));
        copy->setIcon(QIcon(dashboardIconPixmap(DashboardIcon::receipt, 18, secondaryText())));
        copy->setAutoRaise(true);
        // The button has an icon and no text, so the code itself serves as its accessible name and
        // tells one row's button from the next.
        copy->setAccessibleName(codes.at(i));
        // Each button gets its own copy of its code, so the handler depends neither on the loop
        // index nor on the list.
        const QString value = codes.at(i);
        connect(copy, &QToolButton::clicked, this, [this, value] {
            Clipboard::instance().setText(value);
            showSnackBar(t(QStringLiteral("Code copied."), QStringLiteral("کد در حافظه کپی شد"),
                           QStringLiteral("کوډ کاپي شو.")));
        });
        row->addWidget(copy);
        rows->addLayout(row);
    }
    // Takes up the spare height, so a short list stays at the top of the scroll area and is not
    // spread over it.
    rows->addStretch(1);
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);
    auto *gotIt = new QPushButton(t(QStringLiteral("Got it"), QStringLiteral("متوجه شدم"),
                                    QStringLiteral("پوه شوم")),
                                  dialog);
    gotIt->setObjectName(QStringLiteral("dialogConfirm"));
    connect(gotIt, &QPushButton::clicked, dialog, &QDialog::accept);
    layout->addWidget(gotIt, 0, Qt::AlignRight);
    // Both sides follow the page within limits. A page of 360 by 640 gives 328 by 560; one of 300
    // by 380 gives 280 by 320, the lower limits, since 268 and 300 would be too small. Longer
    // lists scroll.
    dialog->resize(qMin(420, qMax(280, page()->width() - 32)),
                   qMin(560, qMax(320, page()->height() - 80)));
    QCoro::Task<int> shown = presentAndDispose(dialog);
    co_await std::move(shown);
}

// Collects and checks the three fields inside the dialog, then passes the current and the new
// password to updatePassword. The repeated one serves the comparison alone and goes no further.
QCoro::Task<void> AccountantProfileSecurityCard::showPasswordChangeDialog()
{
    QPointer<AccountantProfileSecurityCard> self(this);
    const AppLocalizations l10n = AppLocalizations::of(this);
    const QString title = t(QStringLiteral("Change password"), QStringLiteral("تغییر رمز عبور"),
                            QStringLiteral("پټنوم بدل کړئ"));
    Ask a = ask(page(), QStringLiteral("profilePasswordDialog"), title, l10n.cancel(), title,
                AppThemeApplier::current().scheme.primary);
    // This dialog reads right to left in every language.
    a.dialog->setLayoutDirection(Qt::RightToLeft);
    QLabel *currentError = nullptr;
    QLineEdit *current = passwordField(a, QStringLiteral("profileCurrentPassword"),
                                       t(QStringLiteral("Current password"), QStringLiteral("رمز عبور فعلی"),
                                         QStringLiteral("اوسنی پټنوم")),
                                       &currentError);
    QLabel *nextError = nullptr;
    QLineEdit *next = passwordField(a, QStringLiteral("profileNewPassword"), l10n.newPassword(), &nextError);
    QLabel *repeatError = nullptr;
    QLineEdit *repeat = passwordField(a, QStringLiteral("profileRepeatPassword"),
                                      t(QStringLiteral("Repeat new password"),
                                        QStringLiteral("تکرار رمز عبور جدید"),
                                        QStringLiteral("نوی پټنوم بیا ولیکئ")),
                                      &repeatError);
    QDialog *dialog = a.dialog;
    // The confirm handler picks from this list by index: 0 current missing, 1 new missing, 2 new
    // too short, 3 repeat missing, 4 repeat differs. The order must stay in step with the handler.
    const QStringList messages = {
        t(QStringLiteral("Current password is required."), QStringLiteral("رمز عبور فعلی الزامی است"),
          QStringLiteral("اوسنی پټنوم اړین دی.")),
        t(QStringLiteral("New password is required."), QStringLiteral("رمز عبور جدید الزامی است"),
          QStringLiteral("نوی پټنوم اړین دی.")),
        l10n.passwordMinimumSix(),
        t(QStringLiteral("Repeat the new password."), QStringLiteral("تکرار رمز عبور الزامی است"),
          QStringLiteral("نوی پټنوم بیا ولیکئ.")),
        l10n.passwordsDoNotMatch()};
    connect(a.confirm, &QPushButton::clicked, a.dialog,
            [=] {
                // The three fields are judged together on each press, so the user sees every
                // problem at once and a corrected field loses its error.
                const QString c = current->text(), n = next->text(), r = repeat->text();
                setError(currentError, c.isEmpty() ? messages[0] : QString());
                // Missing is tested before too short, since an empty text is also shorter than
                // six. "abc" gets the length message, "" the required one.
                setError(nextError, n.isEmpty() ? messages[1] : n.size() < 6 ? messages[2] : QString());
                setError(repeatError, r.isEmpty() ? messages[3] : r != n ? messages[4] : QString());
                // Must stay the exact opposite of the error conditions above: a mismatch would
                // either close the dialog on an error or keep it open without showing one. With
                // "abc" in both new fields the repeat line is clear, yet the length still holds
                // the dialog open.
                if (!c.isEmpty() && n.size() >= 6 && !r.isEmpty() && r == n)
                    dialog->accept();
            });
    // Filled by the callback while the fields can still be read. The names c and n inside the
    // confirm handler are separate variables.
    QString c, n;
    QCoro::Task<int> shown = presentAndDispose(dialog, [&c, &n, current, next] {
        c = current->text();
        n = next->text();
    });
    const int result = co_await std::move(shown);
    // The QPointer is tested before the call on the card; a cancelled dialog ends here and the
    // typed passwords go nowhere.
    if (!self || result != QDialog::Accepted)
        co_return;
    co_await updatePassword(c, n);
}

// Sends the change and reports it. Failures show the service's message where there is one, else
// the general text; passwordCheckText plays no part here.
QCoro::Task<void> AccountantProfileSecurityCard::updatePassword(QString current, QString next)
{
    QPointer<AccountantProfileSecurityCard> self(this);
    QCoro::Task<PageOutcome> changing = m_profile->changePassword(current, next);
    const PageOutcome outcome = co_await std::move(changing);
    if (!self)
        co_return;
    showSnackBar(outcome.ok ? t(QStringLiteral("Password changed successfully."),
                                QStringLiteral("رمز عبور با موفقیت تغییر یافت"),
                                QStringLiteral("پټنوم په بریالیتوب بدل شو."))
                            : outcome.message.value_or(t(QStringLiteral("Could not change the password."),
                                                         QStringLiteral("خطا در تغییر رمز عبور"),
                                                         QStringLiteral("پټنوم بدل نه شو."))));
}

// --- Device-restricted sign-in --------------------------------------------------------------

QString AccountantProfileSecurityCard::deviceName(const Device &row) const
{
    // An empty name gets a substitute in the user's language. The row itself is not altered, so
    // the substitute is used for display and as the starting text of the rename dialog.
    const QString &name = row.deviceName;
    return name.isEmpty() ? t(QStringLiteral("Unnamed device"), QStringLiteral("دستگاه بدون نام"),
                              QStringLiteral("بې نومه وسیله"))
                          : name;
}

QCoro::Task<void> AccountantProfileSecurityCard::loadDeviceAccess(bool showLoading)
{
    // Not a coroutine itself: it hands the state object's task straight to the caller. The section
    // is redrawn by the changed signal, not by this method.
    return m_deviceAccess->load(showLoading);
}

// nullopt means that the last load left no failure to show, and deviceSection then goes on to its
// normal content. Any text returned replaces the device list.
std::optional<QString> AccountantProfileSecurityCard::deviceAccessError() const
{
    using F = AccountantDeviceAccessState::Failure;
    switch (m_deviceAccess->failure()) {
    case F::none:
        return std::nullopt;
    case F::notApproved:
        return t(QStringLiteral("This installation is not approved for this account. Sign in "
                                "again to register it, then approve it from a trusted device."),
                 QStringLiteral("این نصب برنامه برای حساب شما تأیید نیست. دوباره وارد شوید تا ثبت "
                                "شود، سپس آن را از یک دستگاه مورد اعتماد تأیید کنید."),
                 QStringLiteral("د پروګرام دا نصب د دې حساب لپاره تایید نه دی. بیا ننوزئ څو ثبت "
                                "شي، بیا یې له یوې باوري وسیلې تایید کړئ."));
    case F::session:
        return t(QStringLiteral("Your sign-in session is missing or expired. Sign in again to "
                                "load connected devices."),
                 QStringLiteral("نشست ورود شما موجود نیست یا منقضی شده است. برای دیدن دستگاه‌های "
                                "متصل دوباره وارد شوید."),
                 QStringLiteral("ستاسو د ننوتلو ناسته نشته یا پای ته رسېدلې ده. د نښلول شوو "
                                "وسیلو د لیدلو لپاره بیا ننوزئ."));
    // Leaves the switch for the general text at the end. That text also catches an enumerator
    // added later without a case of its own, so the method returns a message for it too.
    case F::general:
        break;
    }
    return t(QStringLiteral("Connected devices could not be loaded. Check the connection and retry."),
             QStringLiteral("دستگاه‌های متصل بارگذاری نشدند. اتصال را بررسی کنید و دوباره تلاش نمایید."),
             QStringLiteral("نښلول شوې وسیلې پورته نه شوې. اړیکه وګورئ او بیا هڅه وکړئ."));
}

// Gathers values the device section is drawn from into one comparable snapshot. A newly displayed
// value needs a place here as well; without it a change in that value alone would look like no
// change, and updateDeviceSection would skip the redraw.
AccountantProfileSecurityCard::DeviceSectionState
AccountantProfileSecurityCard::deviceSectionState() const
{
    const AccountantDeviceAccessState &d = *m_deviceAccess;
    // The order must match the members of DeviceSectionState, as the braces fill them by position.
    // A missing device id is stored as an empty string.
    return {d.devices(), d.currentDeviceId().value_or(QString()), d.maxDevices(),
            static_cast<int>(d.failure()), d.failureCode(), d.isLoading(), d.isActing()};
}

// Runs on each changed signal and swaps the section in place, leaving the rest of the card alone.
// It returns early when the snapshot is the same, so a refresh that brings nothing new causes no
// flicker and no loss of focus.
void AccountantProfileSecurityCard::updateDeviceSection()
{
    // Kept in a local because deviceSection below overwrites m_deviceSection with the new widget.
    QWidget *old = m_deviceSection;
    // A card not built yet builds its section with the rest.
    if (!old || !m_column || m_shownDeviceState == deviceSectionState())
        return;
    QWidget *focused = QApplication::focusWidget();
    // Read before the old section is hidden, since hiding a focused widget moves the focus away.
    // Focus outside the section gives an empty name and is left where it is.
    const QString focusName = focused && old->isAncestorOf(focused) ? focused->objectName() : QString();
    // Also stores the new widget and the new snapshot in the members, so the next comparison is
    // made against what is now on screen.
    QWidget *fresh = deviceSection(m_content);
    // replaceWidget puts the new section at the old one's position and returns the layout item
    // that held the old one. That item belongs to the caller, hence the delete; the widget itself
    // is not deleted by it.
    delete m_column->replaceWidget(old, fresh);
    old->hide();
    // Deferred, as the signal may have been set off by a click on a button inside this section,
    // whose handler is still running.
    old->deleteLater();
    // A control of the section that had focus hands it to its new copy.
    if (!focusName.isEmpty()) {
        // The control may have no counterpart in the new section. The retry button, for instance,
        // goes away once the load succeeds, and focus is then not set.
        if (auto *again = fresh->findChild<QWidget *>(focusName))
            again->setFocus(Qt::OtherFocusReason);
    }
}

namespace {

// An act's outcome in words: the service's message when it gave one, else done or failed.
QString actText(const PageOutcome &outcome, const QString &done, const QString &failed)
{
    return outcome.message.value_or(outcome.ok ? done : failed);
}

} // namespace

// The row is taken by value, because the device list it came from can be replaced while the
// request is awaited.
QCoro::Task<void> AccountantProfileSecurityCard::approveDevice(Device row)
{
    const QString done = t(QStringLiteral("Device approved."), QStringLiteral("دستگاه تایید شد"),
                           QStringLiteral("وسیله تایید شوه."));
    const QString failed = t(QStringLiteral("Could not approve the device."),
                             QStringLiteral("خطا در تایید دستگاه"), QStringLiteral("وسیله تایید نه شوه."));
    PageTell tell = [this, done, failed](const PageOutcome &outcome) {
        showSnackBar(actText(outcome, done, failed));
    };
    // Named before it is awaited (GCC 12 and capturing temporaries).
    QCoro::Task<PageOutcome> acting = m_deviceAccess->approve(row, std::move(tell));
    co_await std::move(acting);
}

// Needs no device row, as it acts on the installation it runs on. The card stores no on/off flag:
// the section shows the restriction as enabled once the state lists at least one approved device.
QCoro::Task<void> AccountantProfileSecurityCard::activateDeviceRestriction()
{
    const QString done = t(QStringLiteral("Device-restricted sign-in is enabled."),
                           QStringLiteral("محدودیت ورود با دستگاه فعال شد"),
                           QStringLiteral("د وسیلې له مخې محدود ننوتل فعال شول."));
    const QString failed = t(QStringLiteral("Could not enable the device restriction."),
                             QStringLiteral("خطا در فعال‌سازی محدودیت دستگاه"),
                             QStringLiteral("د وسیلې محدودیت فعال نه شو."));
    PageTell tell = [this, done, failed](const PageOutcome &outcome) {
        showSnackBar(actText(outcome, done, failed));
    };
    // Named before it is awaited (GCC 12 and capturing temporaries).
    QCoro::Task<PageOutcome> acting = m_deviceAccess->activate(std::move(tell));
    co_await std::move(acting);
}

QCoro::Task<void> AccountantProfileSecurityCard::renameDevice(Device row)
{
    // Tested before the dialog opens, so the user is not asked for a name that could not be sent.
    if (!m_deviceAccess->canActOn(row))
        co_return;
    QPointer<AccountantProfileSecurityCard> self(this);
    const AppLocalizations l10n = AppLocalizations::of(this);
    Ask a = ask(page(), QStringLiteral("profileRenameDeviceDialog"),
                t(QStringLiteral("Rename device"), QStringLiteral("ویرایش نام دستگاه"),
                  QStringLiteral("د وسیلې نوم بدل کړئ")),
                l10n.cancel(), l10n.save(), AppThemeApplier::current().scheme.primary);
    a.content->addWidget(label(t(QStringLiteral("Device name"), QStringLiteral("نام دستگاه"),
                                 QStringLiteral("د وسیلې نوم")),
                               QStringLiteral("profileDeviceNameLabel"), 13, 600, a.dialog));
    auto *field = new QLineEdit(deviceName(row), a.dialog);
    field->setObjectName(QStringLiteral("profileDeviceName"));
    // setMaxLength cuts a text that is already longer, which would silently change an existing
    // name on opening the dialog. The limit is therefore raised to the present length: with a
    // limit of 80, a name of 95 stays whole and the counter reads 95/80.
    field->setMaxLength(qMax(AccountantDeviceAccessState::kMaxNameLength,
                             static_cast<int>(field->text().size())));
    a.content->addWidget(field);
    auto *counter = label(QString(), QStringLiteral("profileDeviceNameCounter"), 11, 400, a.dialog);
    // Shows the length against the normal limit, not the raised one, so a name that is too long is
    // visible as such, as in 95/80.
    auto count = [counter, field] {
        counter->setText(QStringLiteral("%1/%2")
                             .arg(field->text().size())
                             .arg(AccountantDeviceAccessState::kMaxNameLength));
    };
    // Called once by hand, since textChanged fires on later edits and not for the text the field
    // was created with.
    count();
    connect(field, &QLineEdit::textChanged, counter, count);
    a.content->addWidget(counter);
    QDialog *dialog = a.dialog;
    // Accepts without checking the name. Its bounds are judged after closing, through the
    // name_bounds outcome of the rename.
    connect(a.confirm, &QPushButton::clicked, a.dialog, [dialog] { dialog->accept(); });
    connect(field, &QLineEdit::returnPressed, a.dialog, [dialog] { dialog->accept(); });
    // Runs on the next turn of the event loop, after the dialog has been handed to
    // presentAndDispose below. With field as the context object the call is dropped if the field
    // is destroyed first.
    QTimer::singleShot(0, field, [field] { field->setFocus(); });
    QString name;
    QCoro::Task<int> shown = presentAndDispose(dialog, [&name, field] { name = field->text(); });
    const int result = co_await std::move(shown);
    if (!self || result != QDialog::Accepted)
        co_return;
    // Shown when the outcome's code is name_bounds. The figures are written into the three texts,
    // while the counter uses kMaxNameLength, so a change of the limit has to be made in both
    // places.
    const QString bounds = t(QStringLiteral("The device name must contain 1 to 80 characters."),
                             QStringLiteral("نام دستگاه باید بین ۱ تا ۸۰ نویسه باشد."),
                             QStringLiteral("د وسیلې نوم باید له ۱ تر ۸۰ تورو وي."));
    const QString done = t(QStringLiteral("Device name saved."),
                           QStringLiteral("نام دستگاه با موفقیت ذخیره شد."),
                           QStringLiteral("د وسیلې نوم وساتل شو."));
    const QString failed = t(QStringLiteral("Could not save the device name."),
                             QStringLiteral("ذخیره نام دستگاه انجام نشد."),
                             QStringLiteral("د وسیلې نوم ونه ساتل شو."));
    PageTell tell = [this, bounds, done, failed](const PageOutcome &outcome) {
        // A saved name says so whatever the service added.
        showSnackBar(outcome.code == QLatin1String("name_bounds") ? bounds
                     : outcome.ok                                 ? done
                                                                  : outcome.message.value_or(failed));
    };
    // Named before it is awaited (GCC 12 and capturing temporaries).
    QCoro::Task<PageOutcome> acting = m_deviceAccess->rename(row, name, std::move(tell));
    co_await std::move(acting);
}

// Serves approved devices and waiting requests alike; deviceRow offers it as "Remove device
// access" for the first and "Reject request" for the second. Nothing is sent until the question is
// confirmed.
QCoro::Task<void> AccountantProfileSecurityCard::removeDevice(Device row)
{
    if (!m_deviceAccess->canActOn(row))
        co_return;
    QPointer<AccountantProfileSecurityCard> self(this);
    const AppLocalizations l10n = AppLocalizations::of(this);
    const QString name = deviceName(row);
    // Asked before the dialog opens, because it selects the question: taking away the last
    // approved device also ends the restriction for the account, and the user has to know that
    // before agreeing.
    const bool last = m_deviceAccess->isLastApproved(row);
    const QString question =
        last ? t(QStringLiteral("Remove access for “") + name +
                     QStringLiteral("”? Removing the last device disables device-restricted sign-in."),
                 QStringLiteral("دسترسی «") + name +
                     QStringLiteral("» حذف شود؟ با حذف آخرین دستگاه، محدودیت ورود با دستگاه غیرفعال می‌شود."),
                 QStringLiteral("د “") + name +
                     QStringLiteral("” لاسرسی لرې کړئ؟ د وروستۍ وسیلې په لرې کولو سره د وسیلې محدود ننوتل بندېږي."))
             : t(QStringLiteral("Remove access for “") + name +
                     QStringLiteral("”? It cannot sign in until it is approved again."),
                 QStringLiteral("دسترسی «") + name +
                     QStringLiteral("» حذف شود؟ این دستگاه تا تایید دوباره نمی‌تواند وارد حساب شود."),
                 QStringLiteral("د “") + name +
                     QStringLiteral("” لاسرسی لرې کړئ؟ تر بیا تایید پورې حساب ته نه شي ننوتلای."));
    Ask a = ask(page(), QStringLiteral("profileRemoveDeviceDialog"),
                t(QStringLiteral("Remove device access"), QStringLiteral("حذف دسترسی دستگاه"),
                  QStringLiteral("د وسیلې لاسرسی لرې کړئ")),
                l10n.cancel(), t(QStringLiteral("Remove"), QStringLiteral("حذف"), QStringLiteral("لرې کړئ")),
                kRed);
    a.content->addWidget(label(question, QStringLiteral("dialogBody"), 14, 400, a.dialog));
    QDialog *dialog = a.dialog;
    connect(a.confirm, &QPushButton::clicked, a.dialog, [dialog] { dialog->accept(); });
    QCoro::Task<int> shown = presentAndDispose(dialog);
    const int result = co_await std::move(shown);
    if (!self || result != QDialog::Accepted)
        co_return;
    const QString done = t(QStringLiteral("Device access removed."), QStringLiteral("دسترسی دستگاه حذف شد"),
                           QStringLiteral("د وسیلې لاسرسی لرې شو."));
    const QString failed = t(QStringLiteral("Could not remove device access."),
                             QStringLiteral("خطا در حذف دستگاه"), QStringLiteral("د وسیلې لاسرسی لرې نه شو."));
    PageTell tell = [this, done, failed](const PageOutcome &outcome) {
        showSnackBar(actText(outcome, done, failed));
    };
    // Named before it is awaited (GCC 12 and capturing temporaries).
    QCoro::Task<PageOutcome> acting = m_deviceAccess->remove(row, std::move(tell));
    co_await std::move(acting);
}

// Draws the section for the present state and records it in m_deviceSection and
// m_shownDeviceState. It does not place the widget: showProfile adds it to the column,
// updateDeviceSection puts it in place of the old one. After the heading, a failure takes
// precedence over progress, and progress over the lists.
QWidget *AccountantProfileSecurityCard::deviceSection(QWidget *parent)
{
    // Taken from the same state the widgets below are built from, so the next comparison in
    // updateDeviceSection is with what was really drawn.
    m_shownDeviceState = deviceSectionState();
    const AppTheme &theme = AppThemeApplier::current();
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("profileDeviceSection"));
    m_deviceSection = box;
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 8, 0, 8);
    col->setSpacing(6);
    const QList<Device> approved = m_deviceAccess->approvedDevices();
    const QList<Device> pending = m_deviceAccess->pendingDevices();
    // The restriction has no flag of its own: it counts as on as soon as one device is approved.
    // Waiting requests alone leave it off.
    const bool on = !approved.isEmpty();
    // Added before the early returns below, so the title and the on/off line stay in view during
    // loading and after a failure.
    addDeviceHeading(box, col, on);

    // Comes before the progress check, so an error stays in view, with its retry button, even
    // while a new load is running.
    if (const std::optional<QString> failure = deviceAccessError()) {
        col->addWidget(deviceError(box, *failure));
        return box;
    }
    // While a load or an act is under way the bar stands in place of the rows and their buttons,
    // so no second act can be started from here.
    if (m_deviceAccess->isLoading() || m_deviceAccess->isActing()) {
        auto *bar = new QProgressBar(box);
        bar->setObjectName(QStringLiteral("profileDeviceProgress"));
        // Equal minimum and maximum make Qt show a busy indicator, as the length of the wait is
        // not known.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedHeight(4);
        col->addWidget(bar);
        return box;
    }
    if (on) {
        // Put together from pieces because the word order differs between languages. With 2
        // approved of at most 3 the English text is "Approved devices (2 of 3)"; the Pashto one
        // has a word after the second number as well.
        const QString count =
            t(QStringLiteral("Approved devices ("), QStringLiteral("دستگاه‌های تاییدشده ("),
              QStringLiteral("تایید شوې وسیلې (")) +
            QString::number(approved.size()) +
            t(QStringLiteral(" of "), QStringLiteral(" از "), QStringLiteral(" له ")) +
            QString::number(m_deviceAccess->maxDevices()) +
            t(QStringLiteral(")"), QStringLiteral(")"), QStringLiteral(" څخه)"));
        // N and M stay in Latin digits in every language.
        col->addWidget(label(count, QStringLiteral("profileDeviceCount"), 13, 600, box));
    } else {
        // Offered while no device is approved. It turns the restriction on by approving this
        // installation, so the user is not left without an approved device at that moment.
        auto *activate = new QPushButton(t(QStringLiteral("Approve and enable on this device"),
                                           QStringLiteral("تایید و فعال‌سازی در این دستگاه"),
                                           QStringLiteral("په دې وسیله تایید او فعال کړئ")),
                                         box);
        activate->setObjectName(QStringLiteral("profileDeviceActivate"));
        activate->setIcon(QIcon(appIconPixmap(AppIcon::shield, 18, Qt::white)));
        activate->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        activate->setMinimumWidth(0);
        activate->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none;"
                                               " border-radius: 8px; padding: 8px 14px; }")
                                    .arg(cssColor(theme.scheme.primary)));
        connect(activate, &QPushButton::clicked, this, [this] {
            // A slot cannot await, so the coroutine is handed to OwnedTask together with the card.
            // The other controls of the card start their work in the same way.
            OwnedTask::start(this, activateDeviceRestriction(), "activateDeviceRestriction");
        });
        col->addWidget(activate);
    }
    // Adds one row and a divider below it. The captures by reference are fine because the helper
    // is used during this call and not stored.
    auto addRow = [&](const Device &row, bool isApproved) {
        col->addWidget(deviceRow(box, row, isApproved));
        auto *divider = new QFrame(box);
        divider->setFrameShape(QFrame::HLine);
        col->addWidget(divider);
    };
    for (const Device &row : approved)
        addRow(row, true);
    // Waiting requests follow the approved devices under a heading of their own. They are shown
    // even when no device is approved yet, next to the activate button.
    if (!pending.isEmpty()) {
        QLabel *heading = label(t(QStringLiteral("New sign-in requests"),
                                  QStringLiteral("درخواست‌های ورود جدید"),
                                  QStringLiteral("د ننوتلو نوې غوښتنې")),
                                QStringLiteral("profilePendingHeading"), 13, 700, box);
        colour(heading, kOrange);
        col->addWidget(heading);
        for (const Device &row : pending)
            addRow(row, false);
    }
    // With neither list to show, the name of the present device tells the user which one the
    // activate button would approve.
    if (approved.isEmpty() && pending.isEmpty()) {
        QLabel *current = label(t(QStringLiteral("Current device: "), QStringLiteral("دستگاه فعلی: "),
                                  QStringLiteral("اوسنۍ وسیله: ")) +
                                    m_deviceAccess->currentDeviceName(),
                                QStringLiteral("profileCurrentDevice"), 12, 400, box);
        colour(current, secondaryText());
        col->addWidget(current);
    }
    return box;
}

// Adds the title, the on/off line and the explanatory note to col. The caller passes on, so the
// heading and the content below it rest on the same decision.
void AccountantProfileSecurityCard::addDeviceHeading(QWidget *box, QVBoxLayout *col, bool on)
{
    const AppTheme &theme = AppThemeApplier::current();
    auto *head = new QHBoxLayout;
    auto *lock = new QLabel(box);
    lock->setPixmap(appIconPixmap(AppIcon::lock, 22, on ? kGreen : theme.scheme.onSurface));
    head->addWidget(lock, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->addWidget(label(t(QStringLiteral("Device-restricted sign-in"),
                             QStringLiteral("محدودیت ورود با دستگاه"),
                             QStringLiteral("د وسیلې له مخې محدود ننوتل")),
                           QStringLiteral("profileDeviceTitle"), 14, 700, box));
    QLabel *state = label(on ? t(QStringLiteral("Enabled — only approved devices can sign in."),
                                 QStringLiteral("فعال - فقط دستگاه‌های تاییدشده می‌توانند وارد شوند"),
                                 QStringLiteral("فعال — یوازې تایید شوې وسیلې ننوتلای شي."))
                             : t(QStringLiteral("Disabled — approve this device to restrict sign-in."),
                                 QStringLiteral("غیرفعال - با تایید دستگاه فعلی، ورود محدود می‌شود"),
                                 QStringLiteral("غیرفعال — د محدود ننوتلو لپاره دا وسیله تایید کړئ.")),
                          QStringLiteral("profileDeviceState"), 12, 400, box);
    colour(state, secondaryText());
    texts->addWidget(state);
    head->addLayout(texts, 1);
    col->addLayout(head);
    QLabel *note = label(t(QStringLiteral("This restriction applies to each device separately, even "
                                          "when several devices use the same Wi-Fi."),
                           QStringLiteral("این محدودیت برای هر دستگاه جداگانه عمل می‌کند؛ حتی اگر چند "
                                          "دستگاه به یک وای‌فای وصل باشند."),
                           QStringLiteral("دا محدودیت پر هره وسیله جلا پلي کېږي، که څو وسیلې پر یوه وای "
                                          "فای هم وي.")),
                         QStringLiteral("profileDeviceNote"), 12, 400, box);
    colour(note, secondaryText());
    col->addWidget(note);

}

QFrame *AccountantProfileSecurityCard::deviceError(QWidget *parent, const QString &failure)
{
    const AppTheme &theme = AppThemeApplier::current();
    auto *error = new QFrame(parent);
    error->setObjectName(QStringLiteral("profileDeviceError"));
    // The rule is bound to the object name because QLabel is itself a QFrame: a plain QFrame rule
    // would paint the tinted background again behind the icon and the text.
    error->setStyleSheet(QStringLiteral("QFrame#profileDeviceError { background: %1; border-radius: 8px; }")
                             .arg(cssColor(withOpacity(theme.scheme.error, 0.12))));
    auto *row = new QHBoxLayout(error);
    auto *symbol = new QLabel(error);
    symbol->setPixmap(appIconPixmap(AppIcon::warning, 20, theme.scheme.error));
    row->addWidget(symbol, 0, Qt::AlignTop);
    QString text = failure;
    // When present, the code goes on a line of its own under the explanation, untranslated, so
    // that it can be quoted as it is.
    const QString code = m_deviceAccess->failureCode();
    if (!code.isEmpty())
        text += QStringLiteral("\n") +
                t(QStringLiteral("Diagnostic code: "), QStringLiteral("کد بررسی: "),
                  QStringLiteral("د ارزونې کوډ: ")) +
                code;
    QLabel *message = label(text, QStringLiteral("profileDeviceErrorText"), 13, 400, error);
    colour(message, theme.scheme.error);
    row->addWidget(message, 1);
    auto *retry = new QToolButton(error);
    retry->setObjectName(QStringLiteral("profileDeviceRetry"));
    retry->setAutoRaise(true);
    retry->setIcon(QIcon(dashboardIconPixmap(DashboardIcon::refresh, 20, theme.scheme.error)));
    retry->setToolTip(t(QStringLiteral("Retry"), QStringLiteral("تلاش دوباره"), QStringLiteral("بیا هڅه")));
    // The button shows an icon and no text, so the tool tip doubles as its accessible name.
    retry->setAccessibleName(retry->toolTip());
    connect(retry, &QToolButton::clicked, this,
            [this] { OwnedTask::start(this, loadDeviceAccess(), "loadDeviceAccess"); });
    row->addWidget(retry, 0, Qt::AlignTop);
    return error;
}

// Builds one line of the list. A waiting device gets an extra line of text and an approve button;
// rename and remove are there in both cases.
QFrame *AccountantProfileSecurityCard::deviceRow(QWidget *parent, const Device &row,
                                                 bool isApproved)
{
    auto *line = new QFrame(parent);
    line->setObjectName(isApproved ? QStringLiteral("profileApprovedDevice")
                                   : QStringLiteral("profilePendingDevice"));
    auto *h = new QHBoxLayout(line);
    h->setContentsMargins(0, 4, 0, 4);
    auto *symbol = new QLabel(line);
    symbol->setPixmap(isApproved ? appIconPixmap(AppIcon::shield, 20, kGreen)
                                 : appIconPixmap(AppIcon::moreHoriz, 20, kOrange));
    h->addWidget(symbol);
    auto *names = new QVBoxLayout;
    // A copy, since the "(current device)" note is appended for display. renameDevice calls
    // deviceName again and so starts from the name without the note.
    QString name = deviceName(row);
    if (m_deviceAccess->isCurrentDevice(row))
        name += t(QStringLiteral(" (current device)"), QStringLiteral(" (دستگاه فعلی)"),
                  QStringLiteral(" (اوسنۍ وسیله)"));
    names->addWidget(label(name, QStringLiteral("profileDeviceName"), 13, 600, line));
    if (!isApproved) {
        QLabel *waiting = label(t(QStringLiteral("Awaiting your approval"),
                                  QStringLiteral("در انتظار تایید شما"),
                                  QStringLiteral("ستاسو د تایید په انتظار")),
                                QStringLiteral("profileDeviceWaiting"), 12, 400, line);
        colour(waiting, secondaryText());
        names->addWidget(waiting);
    }
    h->addLayout(names, 1);
    // Makes one icon button at the end of the row, so the order of the calls below is the order on
    // screen. The captures by reference last for this call; the action itself is copied into the
    // connection.
    auto button = [&](const QString &objectName, const QPixmap &icon, const QString &tip,
                      std::function<void()> run) {
        auto *b = new QToolButton(line);
        b->setObjectName(objectName);
        b->setAutoRaise(true);
        b->setIcon(QIcon(icon));
        b->setToolTip(tip);
        b->setAccessibleName(tip);
        b->setEnabled(!m_deviceAccess->isActing());
        connect(b, &QToolButton::clicked, this, run);
        h->addWidget(b);
    };
    if (!isApproved) {
        // The action captures the row by value. The reference given to this method points into a
        // list local to deviceSection, which is gone by the time the button is clicked.
        button(QStringLiteral("profileDeviceApprove"),
               appIconPixmap(AppIcon::check, 20, kGreen),
               t(QStringLiteral("Approve device"), QStringLiteral("تایید دستگاه"),
                 QStringLiteral("وسیله تایید کړئ")),
               [this, row] { OwnedTask::start(this, approveDevice(row), "approveDevice"); });
    }
    button(QStringLiteral("profileDeviceRename"),
           clientIconPixmap(ClientIcon::edit, 20, secondaryText()),
           t(QStringLiteral("Rename device"), QStringLiteral("ویرایش نام دستگاه"),
             QStringLiteral("د وسیلې نوم بدل کړئ")),
           [this, row] { OwnedTask::start(this, renameDevice(row), "renameDevice"); });
    // Both wordings lead to removeDevice, which asks for confirmation first; the tip alone depends
    // on whether the device is approved.
    button(QStringLiteral("profileDeviceRemove"),
           clientIconPixmap(ClientIcon::deleteBin, 20, kRed),
           isApproved
               ? t(QStringLiteral("Remove device access"), QStringLiteral("حذف دسترسی دستگاه"),
                   QStringLiteral("د وسیلې لاسرسی لرې کړئ"))
               : t(QStringLiteral("Reject request"), QStringLiteral("رد درخواست"),
                   QStringLiteral("غوښتنه رد کړئ")),
           [this, row] { OwnedTask::start(this, removeDevice(row), "removeDevice"); });
    return line;
}

// --- The card -------------------------------------------------------------------------------

void AccountantProfileSecurityCard::showProfile(const AccountantProfile &p)
{
    // Each call starts from nothing, so it can be repeated for every new record without leaving
    // widgets of the earlier one behind.
    clear();
    const AppTheme &theme = AppThemeApplier::current();
    // The one widget that holds everything built below. It becomes the parent of the controls, so
    // deleting it in clear() deletes them too.
    m_content = new QWidget(this);
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(8);
    QWidget *frame = m_content;
    auto *head = new QHBoxLayout;
    auto *symbol = new QLabel(frame);
    symbol->setPixmap(appIconPixmap(AppIcon::shield, 22, theme.scheme.primary));
    head->addWidget(symbol);
    head->addWidget(label(t(QStringLiteral("Account security"), QStringLiteral("امنیت حساب"),
                            QStringLiteral("د حساب امنیت")),
                          QStringLiteral("profileSecurityCardTitle"), 16, 700, frame),
                    1);
    m_column->addLayout(head);

    // Two-factor block: the switch shows the profile's state until the next reload.
    const bool on = p.isTwoFactorOn();
    auto *twoFactor = new QHBoxLayout;
    auto *icon = new QLabel(frame);
    icon->setPixmap(appIconPixmap(AppIcon::key, 22, on ? kGreen : theme.scheme.onSurface));
    twoFactor->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->addWidget(label(t(QStringLiteral("Two-factor authentication"),
                             QStringLiteral("احراز هویت دو مرحله‌ای"), QStringLiteral("دوه پړاوه تایید")),
                           QStringLiteral("profileTwoFactorTitle"), 14, 700, frame));
    QLabel *line = label(on ? t(QStringLiteral("Enabled — your account has stronger protection."),
                                QStringLiteral("فعال - امنیت حساب شما افزایش یافته است"),
                                QStringLiteral("فعال — ستاسو حساب لا خوندي دی."))
                            : t(QStringLiteral("Disabled — enable it for stronger security."),
                                QStringLiteral("غیرفعال - برای امنیت بیشتر فعال کنید"),
                                QStringLiteral("غیرفعال — د زیات امنیت لپاره یې فعال کړئ.")),
                         QStringLiteral("profileTwoFactorState"), 12, 400, frame);
    colour(line, secondaryText());
    texts->addWidget(line);
    twoFactor->addLayout(texts, 1);
    // Green when on, grey when off, with a mark on the thumb.
    auto *toggle = new ToggleSwitch(frame, ToggleSwitch::Look::marked);
    toggle->setObjectName(QStringLiteral("profileTwoFactorSwitch"));
    toggle->setChecked(on);
    toggle->setAccessibleName(t(QStringLiteral("Two-factor authentication"),
                                QStringLiteral("احراز هویت دو مرحله‌ای"), QStringLiteral("دوه پړاوه تایید")));
    // A click asks for a change and does not make it. The switch is set back to the profile's
    // state, and checked, the state the user wanted, selects the coroutine: with two-factor off a
    // click gives true and starts the setup, with it on a click gives false and opens the disable
    // dialog. A cancelled dialog thus needs no undoing.
    connect(toggle, &ToggleSwitch::clicked, this, [this, toggle, on](bool checked) {
        toggle->setChecked(on);
        OwnedTask::start(this, checked ? enable2FA() : showDisable2FADialog(), "twoStepToggle");
    });
    twoFactor->addWidget(toggle, 0, Qt::AlignTop);
    m_column->addLayout(twoFactor);
    // Backup codes belong to two-factor sign-in, so both buttons are left out while it is off.
    if (on) {
        auto *buttons = new QHBoxLayout;
        auto *view = new AppButton(t(QStringLiteral("View backup codes"),
                                     QStringLiteral("مشاهده کدهای پشتیبان"),
                                     QStringLiteral("د بیک اپ کوډونه وګورئ")),
                                   [this] { OwnedTask::start(this, showBackupCodes(), "showBackupCodes"); },
                                   AppButtonVariant::secondary, QIcon(), false, frame);
        view->setObjectName(QStringLiteral("profileViewBackupCodes"));
        // Ignored makes the layout disregard the text width. With the equal stretch given below,
        // the two buttons share the row evenly in each language, and a long caption cannot widen
        // the card.
        view->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        auto *regenerate = new QPushButton(t(QStringLiteral("Generate new codes"),
                                             QStringLiteral("تولید کدهای جدید"),
                                             QStringLiteral("نوي کوډونه جوړ کړئ")),
                                           frame);
        regenerate->setObjectName(QStringLiteral("profileRegenerateCodes"));
        regenerate->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        regenerate->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %1;"
                                                 " border-radius: 8px; padding: 6px; }")
                                      .arg(cssColor(kOrange)));
        connect(regenerate, &QPushButton::clicked, this, [this] {
            OwnedTask::start(this, showRegenerateBackupCodesDialog(),
                             "showRegenerateBackupCodesDialog");
        });
        buttons->addWidget(view, 1);
        buttons->addWidget(regenerate, 1);
        m_column->addLayout(buttons);
    }

    // The section must be a direct item of m_column, as updateDeviceSection finds and replaces it
    // there.
    m_column->addWidget(deviceSection(frame));

    // One entry of the table below: what a LinkRow shows and what it runs. A further link needs
    // one more entry and no other change here.
    struct Link
    {
        QString name;
        QPixmap icon;
        QColor accent;
        QString title, subtitle;
        std::function<void()> run;
    };
    const QList<Link> links = {
        {QStringLiteral("profileLinkPassword"),
         appIconPixmap(AppIcon::password, 20, theme.scheme.primary), theme.scheme.primary,
         t(QStringLiteral("Change password"), QStringLiteral("تغییر رمز عبور"),
           QStringLiteral("پټنوم بدل کړئ")),
         t(QStringLiteral("Update the account password"),
           QStringLiteral("به‌روزرسانی رمز عبور حساب"),
           QStringLiteral("د حساب پټنوم تازه کړئ")),
         [this] {
             OwnedTask::start(this, showPasswordChangeDialog(), "showPasswordChangeDialog");
         }},
        {QStringLiteral("profileLinkActivity"), appIconPixmap(AppIcon::history, 20, kOrange),
         kOrange,
         t(QStringLiteral("Activity log"), QStringLiteral("لاگ‌های فعالیت"),
           QStringLiteral("د فعالیتونو تاریخ")),
         t(QStringLiteral("View account activity history"),
           QStringLiteral("مشاهده تاریخچه فعالیت‌های حساب"),
           QStringLiteral("د حساب د فعالیتونو تاریخ وګورئ")),
         [this] {
             // Waits for the next turn of the event loop, so the row's mouse handler has returned
             // before the page changes. With this as the context object the call is dropped if the
             // card is destroyed in between; the screen is created inside the delayed call, so
             // none is left over then.
             QTimer::singleShot(0, this, [this] { openPage(new AccountantAuditLogsScreen); });
         }},
        {QStringLiteral("profileLinkSessions"),
         dashboardIconPixmap(DashboardIcon::home, 20, kGreen), kGreen,
         t(QStringLiteral("Connected devices"),
           QStringLiteral("مدیریت دستگاه‌های متصل"),
           QStringLiteral("نښلول شوې وسیلې")),
         t(QStringLiteral("View and manage active devices"),
           QStringLiteral("مشاهده و مدیریت دستگاه‌های فعال"),
           QStringLiteral("فعالې وسیلې وګورئ او مدیریت یې کړئ")),
         [this] {
             // Delayed like the activity log above. This screen is also given the session provider
             // that the card received at construction.
             QTimer::singleShot(0, this,
                                [this] { openPage(new AccountantSessionsScreen(m_sessions)); });
         }},
    };
    for (const Link &link : links) {
        auto *row = new LinkRow(link.name, link.icon, link.accent, link.title, link.subtitle, frame);
        // The action is copied into the row, since the table of links is local to this method
        // while the row lives on.
        row->onTap = link.run;
        m_column->addWidget(row);
    }
    // Added last, so the card's layout receives the finished content in one step. clear() at the
    // top has already taken the earlier content out, which leaves one content widget in the
    // layout.
    layout()->addWidget(m_content);
}
