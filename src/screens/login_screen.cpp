/*
 * Builds the sign-in form once in the constructor and then drives it through the current mode:
 * setMode swaps the input filter, length limit and visible parts, and retranslate refills the
 * texts. A click or Enter starts signIn, which validates, marks the screen busy, waits for the
 * AuthProvider and turns the answer into either a route change through leave or an error message.
 * Because the wait can outlast the screen, signIn works through guarded pointers after each login
 * call. Apart from that flow, background presses are counted to reveal the administrator chip, and
 * change events bring new texts or colours.
 */
#include "screens/login_screen.h"

#include "l10n/app_localizations.h"
#include "l10n/friendly_message.h"
#include "l10n/three_form_picker.h"
#include "providers/auth_provider.h"
#include "providers/permission_provider.h"
#include "utils/owned_task.h"
#include "utils/phone_utils.h"
#include "utils/text_input_formatters.h"
#include "widgets/app_icons.h"
#include "widgets/app_message.h"
#include "widgets/app_theme_applier.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace {

// Refusals with one of these codes are shown by signIn in a dialog it waits for; other accountant
// refusals get a snack bar.
const QStringList kDeviceCodes = {QStringLiteral("DEVICE_ACCESS_DENIED"),
                                  QStringLiteral("INVALID_DEVICE_ID"),
                                  QStringLiteral("DEVICE_LIMIT_REACHED"),
                                  QStringLiteral("DEVICE_NOT_FOUND")};

// Applies a formatter to a line edit on every user edit.
void attachFormatter(QLineEdit *field, std::shared_ptr<TextInputFormatter> formatter)
{
    // The lambda's copy of the shared pointer keeps the formatter alive as long as the connection.
    // Dropping the connection, as setMode does, releases it.
    QObject::connect(field, &QLineEdit::textEdited, field, [field, formatter](const QString &text) {
        const TextInputValue out =
            formatter->format(TextInputValue::withCaret(text, field->cursorPosition()));
        // setText moves the caret to the end and drops the undo history, so text that is already
        // well formed is left alone. It does not emit textEdited, so the correction cannot call
        // this handler again.
        if (out.text != text) {
            field->setText(out.text);
            // The caret is put back after setText and clamped, because the formatted text may be
            // shorter than what was typed: a caret offset of 8 in a text cut to 5 characters
            // becomes 5.
            field->setCursorPosition(qBound(0, out.selectionExtent, int(out.text.size())));
        }
    });
}

// Client user names: ASCII digits only (other digit sets converted), at most 12.
class ClientDigitsFormatter final : public TextInputFormatter
{
public:
    // The digits are filtered first and cut afterwards, so characters that are dropped do not use
    // up the limit: 15 digits keep their first 12. The caret goes to the end, but attachFormatter
    // applies it only when the text had to change, so a valid edit in the middle keeps its place.
    TextInputValue format(const TextInputValue &value) const override
    {
        const TextInputValue digits =
            PersianEnglishDigitsInputFormatter(QRegularExpression(QStringLiteral("[0-9]")), true)
                .format(value);
        QString text = digits.text.left(12);
        return TextInputValue::withCaret(text, int(text.size()));
    }
};

// Returns a label without a parent; the layout it is added to gives it its owner. It starts
// explicitly hidden so that showing the screen does not show it, and validate decides when it
// appears. The name matters: the style sheet in restyle picks the error colour by it.
QLabel *errorLabel(const QString &name)
{
    auto *label = new QLabel;
    label->setObjectName(name);
    label->setWordWrap(true);
    label->hide();
    return label;
}

} // namespace

// Creates the widgets first and fills in texts and mode last, since retranslate and setMode reach
// into nearly all of them. The object names double as style sheet selectors, and the logo is also
// looked up by its name, so a renamed widget needs the same change in restyle or retranslate.
LoginScreen::LoginScreen(AuthProvider *auth, PermissionProvider *permissions, QWidget *parent)
    : Page(parent), m_auth(auth), m_permissions(permissions)
{
    setObjectName(QStringLiteral("loginScreen"));
    setAutoFillBackground(true);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("loginContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 24, 16, 24);
    column->setSpacing(12);
    scroll->setWidget(content);

    auto *logo = new QLabel;
    logo->setObjectName(QStringLiteral("loginLogo"));
    logo->setFixedSize(72, 72);
    logo->setAlignment(Qt::AlignCenter);
    column->addWidget(logo, 0, Qt::AlignHCenter);
    m_appName = new QLabel;
    m_appName->setObjectName(QStringLiteral("loginAppName"));
    m_appName->setAlignment(Qt::AlignCenter);
    m_appName->setWordWrap(true);
    column->addWidget(m_appName);
    m_subtitle = new QLabel;
    m_subtitle->setAlignment(Qt::AlignCenter);
    m_subtitle->setWordWrap(true);
    column->addWidget(m_subtitle);

    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("loginCard"));
    // With the row's stretches this caps the form on wide pages. At a content width of 800 the
    // side margins of 16 leave 768, the card stops at 480 and the other 288 goes to the stretches;
    // at 360 the card takes the full 328.
    card->setMaximumWidth(480);
    auto *form = new QVBoxLayout(card);
    form->setContentsMargins(20, 20, 20, 20);
    form->setSpacing(8);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    // Centred, as wide as the page allows up to its maximum.
    auto *cardRow = new QHBoxLayout;
    cardRow->addStretch();
    cardRow->addWidget(card, 1);
    cardRow->addStretch();
    column->addLayout(cardRow);

    m_title = new QLabel;
    m_title->setObjectName(QStringLiteral("loginTitle"));
    m_title->setWordWrap(true);
    m_title->setAlignment(Qt::AlignCenter);
    form->addWidget(m_title);

    auto *segments = new QHBoxLayout;
    segments->setSpacing(6);
    m_accountantSegment = new QPushButton;
    m_accountantSegment->setObjectName(QStringLiteral("loginModeAccountant"));
    m_clientSegment = new QPushButton;
    m_clientSegment->setObjectName(QStringLiteral("loginModeClient"));
    for (auto *segment : {m_accountantSegment, m_clientSegment}) {
        segment->setCheckable(true);
        segment->setCursor(Qt::PointingHandCursor);
        segment->setMinimumHeight(40);
        // Ignoring the width hint lets the equal stretch factors split the row in halves, however
        // long the translated captions are.
        segment->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        segments->addWidget(segment, 1);
    }
    connect(m_accountantSegment, &QPushButton::clicked, this, [this] { setMode(Mode::accountant); });
    connect(m_clientSegment, &QPushButton::clicked, this, [this] { setMode(Mode::client); });
    form->addLayout(segments);

    m_idLabel = new QLabel;
    form->addWidget(m_idLabel);
    auto *idRow = new QHBoxLayout;
    idRow->setSpacing(4);
    m_prefix = new QLabel(kClientPrefix);
    m_prefix->setObjectName(QStringLiteral("loginClientPrefix"));
    m_idField = new QLineEdit;
    m_idField->setObjectName(QStringLiteral("loginIdentifierField"));
    // Phone numbers and user names are digits read left to right in every language.
    m_idField->setLayoutDirection(Qt::LeftToRight);
    // Without AlignAbsolute, Qt would mirror AlignLeft to the right in a right-to-left layout.
    m_idField->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    idRow->addWidget(m_prefix);
    idRow->addWidget(m_idField, 1);
    // A layout has no direction of its own, so the row sits in a host widget that is fixed to
    // left-to-right. This keeps the prefix to the left of the digits when the rest of the screen
    // is mirrored.
    auto *idRowHost = new QWidget;
    idRowHost->setLayoutDirection(Qt::LeftToRight);
    idRowHost->setLayout(idRow);
    idRow->setContentsMargins(0, 0, 0, 0);
    form->addWidget(idRowHost);
    m_idError = errorLabel(QStringLiteral("loginIdentifierError"));
    form->addWidget(m_idError);
    attachFormatter(m_idField, std::make_shared<PhoneNumberInputFormatter>());

    m_passwordLabel = new QLabel;
    form->addWidget(m_passwordLabel);
    m_passwordField = new QLineEdit;
    m_passwordField->setObjectName(QStringLiteral("loginPasswordField"));
    m_passwordField->setEchoMode(QLineEdit::Password);
    form->addWidget(m_passwordField);
    m_passwordError = errorLabel(QStringLiteral("loginPasswordError"));
    form->addWidget(m_passwordError);
    connect(m_passwordField, &QLineEdit::returnPressed, this,
            [this] { OwnedTask::start(this, signIn(), "signIn"); });
    connect(m_idField, &QLineEdit::returnPressed, this,
            [this] { OwnedTask::start(this, signIn(), "signIn"); });

    m_signInButton = new QPushButton;
    m_signInButton->setObjectName(QStringLiteral("loginSignInButton"));
    m_signInButton->setMinimumHeight(44);
    m_signInButton->setCursor(Qt::PointingHandCursor);
    m_signInButton->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // The busy bar lives inside the button, in a layout of its own. setBusy empties the caption
    // while the bar is visible, so the two never overlap.
    auto *busyLayout = new QHBoxLayout(m_signInButton);
    m_busyRing = new QProgressBar;
    m_busyRing->setObjectName(QStringLiteral("loginBusyIndicator"));
    // An equal minimum and maximum of 0 makes QProgressBar show endless activity instead of a
    // percentage.
    m_busyRing->setRange(0, 0);
    m_busyRing->setTextVisible(false);
    m_busyRing->setFixedSize(60, 6);
    m_busyRing->hide();
    busyLayout->addWidget(m_busyRing, 0, Qt::AlignCenter);
    connect(m_signInButton, &QPushButton::clicked, this,
            [this] { OwnedTask::start(this, signIn(), "signIn"); });
    form->addSpacing(8);
    form->addWidget(m_signInButton);

    m_registerLink = new QPushButton;
    m_registerLink->setObjectName(QStringLiteral("loginRegisterLink"));
    m_registerLink->setFlat(true);
    m_registerLink->setCursor(Qt::PointingHandCursor);
    m_registerLink->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    connect(m_registerLink, &QPushButton::clicked, this,
            [this] { Q_EMIT openRequested(QStringLiteral("/register")); });
    form->addWidget(m_registerLink);
    column->addStretch(1);

    // The chip is a direct child of the screen and belongs to no layout, so it can float over the
    // scroll area. countHiddenTap therefore has to size, place and raise it by hand.
    m_adminChip = new QPushButton(this);
    m_adminChip->setObjectName(QStringLiteral("loginAdminChip"));
    m_adminChip->setCursor(Qt::PointingHandCursor);
    m_adminChip->hide();
    connect(m_adminChip, &QPushButton::clicked, this,
            [this] { leave(QStringLiteral("/admin-login")); });

    retranslate();
    // The mode is already accountant at this point, but the call is still needed: it checks the
    // segment, sets the length limit and hides the client prefix.
    setMode(Mode::accountant);
}

LoginScreen::~LoginScreen() = default;

// Chooses among texts written in the code, for wording not taken from AppLocalizations. All three
// parameters have the same type, so the compiler will not notice a swapped order; keep English,
// Persian, Pashto.
QString LoginScreen::pick(const QString &en, const QString &fa, const QString &ps) const
{
    return ThreeFormPicker::t(AppLocalizations::of(this), en, fa, ps);
}

void LoginScreen::restyle()
{
    const auto &theme = AppThemeApplier::current();
    // Setting a style sheet sends palette changes of its own: restyle only on a new theme.
    if (m_styledBrightness && *m_styledBrightness == theme.brightness)
        return;
    // Recorded before setStyleSheet, because the palette change that call sends comes back here
    // through changeEvent. The nested call then finds the brightness unchanged and returns;
    // recorded afterwards, it would style again and again.
    m_styledBrightness = theme.brightness;
    const QString primary = theme.scheme.primary.name();
    const QString onSurface = theme.scheme.onSurface.name();
    const QString surface = theme.scheme.surface.name();
    const QString error = theme.scheme.error.name();

    setStyleSheet(QStringLiteral(
        "#loginScreen, #loginContent { background: %3; font-family: Vazirmatn; }"
        "QLabel { color: %2; }"
        "#loginLogo { background: %1; border-radius: 18px; }"
        "#loginAppName { color: %1; font-size: 26px; font-weight: bold; }"
        "#loginTitle { font-size: 18px; font-weight: bold; }"
        "#loginCard { background: %3; border: 1px solid rgba(128,128,128,0.25);"
        "  border-radius: 16px; }"
        "#loginModeAccountant, #loginModeClient { border: 1px solid %1; padding: 6px;"
        "  border-radius: 10px;"
        "  color: %1; background: transparent; }"
        "#loginModeAccountant:checked, #loginModeClient:checked { background: %1; color: white; }"
        "QLineEdit { padding: 8px; border: 1px solid rgba(128,128,128,0.5); border-radius: 10px;"
        "  color: %2; background: transparent; }"
        "QLineEdit:focus { border: 2px solid %1; }"
        "#loginClientPrefix { font-weight: bold; }"
        "#loginIdentifierError, #loginPasswordError { color: %4; font-size: 12px; }"
        "#loginSignInButton { background: %1; color: white; border: none; border-radius: 12px;"
        "  font-weight: bold; font-size: 15px; }"
        "#loginSignInButton:disabled { background: rgba(128,128,128,0.6); }"
        "#loginRegisterLink { color: %1; border: none; background: transparent; }"
        "#loginAdminChip { background: #D32F2F; color: white; font-weight: bold;"
        "  border-radius: 16px; padding: 6px 14px; }")
                      .arg(primary, onSurface, surface, error));
}

// Can run at any time after construction, also in the middle of a sign-in, and leaves what the
// user typed alone. setMode ends with it because the identifier's label and placeholder depend on
// the mode.
void LoginScreen::retranslate()
{
    const AppLocalizations l10n = AppLocalizations::of(this);
    restyle();
    m_appName->setText(l10n.appName());
    m_subtitle->setText(l10n.financialManagementSystem());
    m_title->setText(l10n.signInTitle());
    m_accountantSegment->setText(l10n.accountant());
    m_clientSegment->setText(l10n.client());
    m_passwordLabel->setText(l10n.password());
    m_registerLink->setText(l10n.noAccountRegister());
    m_adminChip->setText(l10n.systemAdministrator());
    m_adminChip->setIcon(QIcon(appIconPixmap(AppIcon::accountCircle, 18, Qt::white)));
    m_adminChip->adjustSize();
    auto *logo = findChild<QLabel *>(QStringLiteral("loginLogo"));
    logo->setPixmap(appIconPixmap(AppIcon::lock, 40, Qt::white, devicePixelRatioF()));
    // While busy the caption must stay empty for the progress bar; setBusy(false) writes it in the
    // language current by then.
    if (!m_busy)
        m_signInButton->setText(l10n.signIn());
    if (m_mode == Mode::accountant) {
        m_idLabel->setText(l10n.phone());
        m_idField->setPlaceholderText(QString());
    } else {
        m_idLabel->setText(pick(QStringLiteral("Client username"),
                                QStringLiteral("نام کاربری مشتری"),
                                QStringLiteral("د مشتری کارننوم")));
        m_idField->setPlaceholderText(pick(QStringLiteral("Enter the remaining digits"),
                                           QStringLiteral("رقم‌های باقیمانده را وارد کنید"),
                                           QStringLiteral("پاتې شمېرې ولیکئ")));
    }
}

// Runs in full even when the mode stays the same. That matters for the checkable segments: a click
// on the selected one unchecks it by itself, and the calls below check it again.
void LoginScreen::setMode(Mode mode)
{
    const bool changed = mode != m_mode;
    m_mode = mode;
    m_accountantSegment->setChecked(mode == Mode::accountant);
    m_clientSegment->setChecked(mode == Mode::client);
    // An identifier of one mode makes no sense in the other, so a real switch drops it along with
    // its error. The password is kept.
    if (changed) {
        m_idField->clear();
        m_idError->hide();
    }
    // The filter follows the mode; the old one goes with its connection.
    m_idField->disconnect(SIGNAL(textEdited(QString)));
    if (mode == Mode::accountant) {
        attachFormatter(m_idField, std::make_shared<PhoneNumberInputFormatter>());
        m_idField->setMaxLength(11);
        m_idField->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    } else {
        attachFormatter(m_idField, std::make_shared<ClientDigitsFormatter>());
        m_idField->setMaxLength(12);
        m_idField->setInputMethodHints(Qt::ImhDigitsOnly);
    }
    m_prefix->setVisible(mode == Mode::client);
    m_registerLink->setVisible(mode == Mode::accountant);
    retranslate();
}

bool LoginScreen::isAdminChipShown() const
{
    // isHidden reports the chip's own hide or show, whereas isVisible would also be false whenever
    // the screen itself is not on display.
    return !m_adminChip->isHidden();
}

// Checks both fields before returning, so one attempt shows both messages. An empty message means
// the field passed, and it also hides an error left from an earlier attempt. Surrounding spaces
// are ignored for client digits but count in the password.
bool LoginScreen::validate()
{
    const AppLocalizations l10n = AppLocalizations::of(this);
    QString idMessage;
    const QString id = m_idField->text();
    if (m_mode == Mode::accountant) {
        if (id.trimmed().isEmpty())
            idMessage = l10n.phoneRequired();
        else if (!PhoneUtils::isValidPhone(id))
            idMessage = l10n.phoneFormatError();
    } else {
        const QString digits = id.trimmed();
        if (digits.isEmpty())
            idMessage = pick(QStringLiteral("Enter the client username."),
                             QStringLiteral("نام کاربری مشتری را وارد کنید."),
                             QStringLiteral("د مشتری کارننوم ولیکئ."));
        else if (digits.size() != 10 && digits.size() != 12)
            idMessage = pick(QStringLiteral("Enter 10 or 12 digits after VM00."),
                             QStringLiteral("پس از VM00، ده یا دوازده رقم وارد کنید."),
                             QStringLiteral("له VM00 وروسته ۱۰ یا ۱۲ شمېرې ولیکئ."));
    }
    const QString passwordMessage =
        m_passwordField->text().isEmpty() ? l10n.passwordRequired() : QString();
    m_idError->setText(idMessage);
    m_idError->setVisible(!idMessage.isEmpty());
    m_passwordError->setText(passwordMessage);
    m_passwordError->setVisible(!passwordMessage.isEmpty());
    return idMessage.isEmpty() && passwordMessage.isEmpty();
}

// Disabling the button stops clicks only. Enter in a field still starts signIn, which is why that
// method tests m_busy itself.
void LoginScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_signInButton->setEnabled(!busy);
    m_busyRing->setVisible(busy);
    m_signInButton->setText(busy ? QString() : AppLocalizations::of(this).signIn());
}

void LoginScreen::showError(const QString &message)
{
    AppMessage::snackBar(this, AppMessageKind::error, message);
}

void LoginScreen::leave(const QString &path, const QVariantMap &arguments)
{
    // After the current frame, and only while the screen is still open.
    QPointer<LoginScreen> self(this);
    // The path and arguments are captured by value because the caller's variables are gone when
    // the timer fires on a later pass of the event loop.
    QTimer::singleShot(0, this, [self, path, arguments] {
        if (self)
            Q_EMIT self->replaceRequested(path, arguments);
    });
}

QCoro::Task<void> LoginScreen::signIn()
{
    // The order counts: a second start during a request ends before validate can touch the error
    // labels, and a missing provider ends the attempt only after the input errors are shown.
    if (m_busy || !validate() || !m_auth)
        co_return;
    setBusy(true);
    // Both objects may be destroyed during the wait, which turns these pointers null. After each
    // login call self must be tested before any member is used. The password and localizations are
    // taken now for the same reason.
    QPointer<LoginScreen> self(this);
    QPointer<AuthProvider> auth = m_auth;
    const QString password = m_passwordField->text();
    const AppLocalizations l10n = AppLocalizations::of(this);
    try {
        if (m_mode == Mode::accountant) {
            auto login = auth->accountantLogin(m_idField->text(), password);
            const LoginResult result = co_await login;
            if (!self)
                co_return;
            setBusy(false);
            if (result.success && result.requires2FA) {
                // The second step cannot start without these values, so a missing or empty one
                // stops here with an error. The user type is required too, although only the id
                // and token travel on.
                if (!result.twoFaToken || result.twoFaToken->isEmpty() || !result.userId ||
                    result.userId->isEmpty() || !result.userType || result.userType->isEmpty()) {
                    showError(l10n.twoFactorDataError());
                    co_return;
                }
                leave(QStringLiteral("/accountant-two-factor-verification"),
                      {{QStringLiteral("userId"), *result.userId},
                       {QStringLiteral("twoFAToken"), *result.twoFaToken}});
            } else if (result.success) {
                // The provider is tested again after the wait; without it or its accountant a
                // default profile stands in. Only the status "active" leads to the dashboard, any
                // other to pending approval.
                const AccountantProfile profile =
                    auth && auth->accountant() ? *auth->accountant() : AccountantProfile();
                // Done before leave, so the permissions are up to date when the route change is
                // requested.
                if (m_permissions)
                    m_permissions->updatePermissions(profile);
                leave(profile.status == QLatin1String("active")
                          ? QStringLiteral("/dashboard")
                          : QStringLiteral("/pending-approval"));
            } else {
                const QString code = result.code.value_or(QString());
                // A refusal the catalogue knows speaks the screen's language, not the service's.
                const QString message =
                    FriendlyMessage::forRefusalCode(code, l10n.localeName())
                        .value_or(result.message.value_or(l10n.invalidCredentials()));
                if (!kDeviceCodes.contains(code)) {
                    showError(message);
                } else {
                    // The screen is no longer busy here, but the task stays open until the dialog
                    // has been answered.
                    auto dialog = AppMessage::showForCodeOrFallback(this, code, message);
                    co_await dialog;
                }
            }
        } else {
            // The field holds only the digits, so the fixed prefix is joined on here: 10 digits
            // give a user name of 14 characters, 12 give 16.
            const QString userName = kClientPrefix + m_idField->text().trimmed();
            auto login = auth->clientLogin(userName, password);
            const bool ok = co_await login;
            if (!self)
                co_return;
            setBusy(false);
            if (ok) {
                leave(QStringLiteral("/client-dashboard"));
            } else {
                // clientLogin returns just a bool, so the reason is read from the provider. A
                // known code wins over the provider's message, and a missing or empty message
                // falls back to the invalid credentials text.
                const auto stateMessage = auth ? auth->errorMessage() : std::nullopt;
                const auto known = auth && auth->errorCode()
                                       ? FriendlyMessage::forRefusalCode(*auth->errorCode(),
                                                                         l10n.localeName())
                                       : std::nullopt;
                showError(known                                          ? *known
                          : stateMessage && !stateMessage->isEmpty() ? *stateMessage
                                                                     : l10n.invalidCredentials());
            }
        }
    } catch (const std::exception &) {
        // A login call that throws skips the setBusy(false) after its wait, so the button has to
        // be freed here, provided the screen still exists.
        if (self) {
            setBusy(false);
            showError(l10n.serverConnectionError());
        }
    }
}

// Presses no control takes travel up to here (labels, the card and the scroll area ignore
// them), so every tap on the background is counted once.
void LoginScreen::mousePressEvent(QMouseEvent *event)
{
    countHiddenTap();
    QWidget::mousePressEvent(event);
}

void LoginScreen::countHiddenTap()
{
    const QDateTime now = Clock::instance().nowUtc();
    // A gap of exactly 2000 ms still continues the run; at 2001 ms the count restarts and this tap
    // becomes the first.
    if (m_lastTap && m_lastTap->msecsTo(now) > kAdminTapGapMs)
        m_tapCount = 0;
    ++m_tapCount;
    m_lastTap = now;
    // Six quick taps give a count of 6, which is not above the threshold, so the seventh reveals
    // the chip. Taps while it is shown neither move it nor extend its time.
    if (m_tapCount > kAdminTapThreshold && !isAdminChipShown()) {
        m_adminChip->adjustSize();
        const int margin = 20;
        // Bottom-left corner whatever the language.
        m_adminChip->move(margin, height() - m_adminChip->height() - margin);
        m_adminChip->show();
        m_adminChip->raise();
        QPointer<LoginScreen> self(this);
        m_chipTimer = Clock::instance().schedule(kAdminChipMs, [self] {
            if (self)
                self->hideAdminChip();
        });
    }
}

void LoginScreen::hideAdminChip()
{
    m_adminChip->hide();
    // Clears taps made while the chip was shown, so the next reveal needs a full new run.
    m_tapCount = 0;
}

void LoginScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Events can arrive while the constructor has yet to create the labels, and retranslate would
    // then write through a null pointer.
    if (!m_appName)
        return;
    if (event->type() == QEvent::LocaleChange)
        retranslate();
    else if (event->type() == QEvent::PaletteChange)
        restyle();
}
