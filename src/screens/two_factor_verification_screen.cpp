/*
 * Draws one sign-in check and feeds it: the widgets are built once, text typed in either field
 * goes to the shared TwoFactorVerificationState, and its changed signal brings the result back
 * through refresh(). The typed code, the button and the Enter key all end in verifyCode(), which
 * awaits the state's answer and turns it into a message, a dialog or nothing. A request to leave
 * travels from the state's leaveRequested to the page's replaceAllRequested. The constructor's
 * order matters: build() asks the state for the kind of user, and the sheet, the texts and
 * refresh() need the finished widgets.
 */
#include "screens/two_factor_verification_screen.h"

#include "l10n/app_localizations.h"
#include "l10n/friendly_message.h"
#include "l10n/three_form_picker.h"
#include "providers/two_factor_provider.h"
#include "utils/owned_task.h"
#include "widgets/app_icons.h"
#include "widgets/app_message.h"
#include "widgets/app_theme_applier.h"
#include "widgets/busy_ring.h"

#include <QEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

using UserKind = TwoFactorVerificationState::UserKind;
using Attempt = TwoFactorVerificationState::Attempt;

// The dynamic property that the selectors in restyle() match. They spell the name out, so renaming
// it here means renaming it in the sheet too.
const char *const kPart = "twoFactorPart";

// The parts are styled by their role, so one sheet serves both kinds' element keys.
template <typename W> W *part(W *widget, const char *role)
{
    // Set while building, before the first style sheet is applied: Qt does not re-evaluate
    // property selectors by itself when a property changes on a widget that is already styled.
    widget->setProperty(kPart, QString::fromLatin1(role));
    return widget;
}

// The raised card of this page: rounded, thin border, a shadow below.
QFrame *raisedCard(const char *role)
{
    auto *card = part(new QFrame, role);
    auto *shadow = new QGraphicsDropShadowEffect(card);
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 6);
    shadow->setColor(QColor(0, 0, 0, 60));
    // The card owns the effect from here on. A widget holds one effect at a time, so a second
    // setGraphicsEffect() would delete this shadow.
    card->setGraphicsEffect(shadow);
    return card;
}

// Without a role the label gets just the sheet's plain QLabel rule, as the hint above the backup
// field does.
QLabel *centredLabel(const char *role = nullptr)
{
    auto *label = new QLabel;
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    if (role)
        part(label, role);
    return label;
}

} // namespace

// Builds the accountant's state from the standard sources and hands it, still without a parent, to
// the other constructor, which adopts it.
TwoFactorVerificationScreen::TwoFactorVerificationScreen(QString userId, QString twoFaToken,
                                                         AuthProvider *auth,
                                                         PermissionProvider *permissions,
                                                         TwoFactorProvider *twoFactor,
                                                         QWidget *parent)
    : TwoFactorVerificationScreen(
          new TwoFactorVerificationState(
              UserKind::accountant, std::move(userId), std::move(twoFaToken),
              TwoFactorVerificationState::Sources::standard(auth, permissions), twoFactor),
          parent)
{
}

TwoFactorVerificationScreen::TwoFactorVerificationScreen(TwoFactorVerificationState *state,
                                                         QWidget *parent)
    : Page(parent), m_state(state)
{
    // The page owns the state from here on, so the caller must not delete it. m_state has to be
    // set before build(), because the element keys depend on the kind of user it holds.
    m_state->setParent(this);
    build();
    connect(m_state, &TwoFactorVerificationState::changed, this, [this] { refresh(); });
    // Signal to signal: the page adds nothing of its own to the state's request to leave.
    connect(m_state, &TwoFactorVerificationState::leaveRequested, this,
            &TwoFactorVerificationScreen::replaceAllRequested);
    // The first restyle() runs in here. The remembered brightness and size class are still empty,
    // so its early return cannot apply and the sheet is surely set.
    retranslate();
    refresh();
}

TwoFactorVerificationScreen::~TwoFactorVerificationScreen() = default;

bool TwoFactorVerificationScreen::isAdministrator() const
{
    return m_state->kind() == UserKind::administrator;
}

// Each kind keeps its own element keys.
QString TwoFactorVerificationScreen::key(const char *accountant, const char *administrator) const
{
    return QString::fromLatin1(isAdministrator() ? administrator : accountant);
}

// Creates and wires the widgets once, leaving colours, icons and texts to restyle(), retranslate()
// and refresh(), which must not run before it. The console's back link is the exception and gets
// its text here.
void TwoFactorVerificationScreen::build()
{
    setObjectName(key("twoFactorVerificationScreen", "adminTwoFactorVerificationScreen"));
    part(this, "page");
    setAutoFillBackground(true);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    m_content = part(new QWidget, "page");
    m_content->setObjectName(key("twoFactorVerificationContent", "adminTwoFactorContent"));
    scroll->setWidget(m_content);
    auto *page = new QHBoxLayout(m_content);
    // The column follows the window's width up to 480 pixels; beyond that the stretches on both
    // sides take the rest and keep it centred.
    auto *columnHost = new QWidget;
    columnHost->setMaximumWidth(480);
    page->addStretch();
    page->addWidget(columnHost, 1);
    page->addStretch();
    auto *column = new QVBoxLayout(columnHost);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    m_emblem = part(new QLabel, "emblem");
    m_emblem->setObjectName(key("twoFactorEmblem", "adminTwoFactorEmblem"));
    m_emblem->setAlignment(Qt::AlignCenter);
    column->addWidget(m_emblem, 0, Qt::AlignHCenter);
    m_title = centredLabel("title");
    m_title->setObjectName(key("twoFactorTitle", "adminTwoFactorTitle"));
    column->addWidget(m_title);
    m_instruction = centredLabel("note");
    m_instruction->setObjectName(key("twoFactorInstruction", "adminTwoFactorInstruction"));
    column->addWidget(m_instruction);

    m_card = raisedCard("card");
    m_card->setObjectName(key("twoFactorCard", "adminTwoFactorCard"));
    auto *cardColumn = new QVBoxLayout(m_card);
    cardColumn->setContentsMargins(16, 16, 16, 16);
    cardColumn->setSpacing(12);
    column->addWidget(m_card);

    m_codeField = part(new QLineEdit, "codeField");
    m_codeField->setObjectName(key("twoFactorCodeField", "adminTwoFactorCodeField"));
    m_codeField->setAlignment(Qt::AlignCenter);
    // A hint for on-screen keyboards; it filters nothing that is typed or pasted.
    m_codeField->setInputMethodHints(Qt::ImhDigitsOnly);
    m_codeField->setMinimumWidth(0);
    // Codes read left to right in every language.
    m_codeField->setLayoutDirection(Qt::LeftToRight);
    // textEdited comes from the user's editing and not from setText(), so neither the cut below
    // nor refresh() starts this handler again.
    connect(m_codeField, &QLineEdit::textEdited, this, [this](const QString &text) {
        // At most six characters typed here; a longer text only arrives from the backup
        // field, which shares the value.
        m_typedInBackup = false;
        // Pasting 1234567 leaves 123456 in the field and in the state. The flag is cleared before
        // setCodeText() because refresh(), run by the state's changed signal, reads it.
        const QString limited = text.left(kCodeLength);
        if (limited != text)
            m_codeField->setText(limited);
        m_state->setCodeText(limited);
        // Asked after setCodeText(), so that verify() finds the new text in the state.
        if (m_state->sendsByItself(limited))
            OwnedTask::start(this, verifyCode(), "verifyCode");
    });
    // Enter (the keypad's too) sends the code, as the verify button does.
    connect(m_codeField, &QLineEdit::returnPressed, this,
            [this] { OwnedTask::start(this, verifyCode(), "verifyCode"); });
    cardColumn->addWidget(m_codeField);

    m_errorBox = part(new QFrame, "errorBox");
    m_errorBox->setObjectName(key("twoFactorErrorBox", "adminTwoFactorErrorBox"));
    auto *errorRow = new QHBoxLayout(m_errorBox);
    errorRow->setContentsMargins(10, 8, 10, 8);
    m_errorIcon = new QLabel;
    errorRow->addWidget(m_errorIcon, 0, Qt::AlignTop);
    m_errorText = part(new QLabel, "errorText");
    m_errorText->setObjectName(key("twoFactorErrorText", "adminTwoFactorErrorText"));
    m_errorText->setWordWrap(true);
    errorRow->addWidget(m_errorText, 1);
    m_errorBox->hide();
    cardColumn->addWidget(m_errorBox);

    m_verifyButton = part(new QPushButton, "verifyButton");
    m_verifyButton->setObjectName(key("twoFactorVerifyButton", "adminTwoFactorVerifyButton"));
    m_verifyButton->setMinimumHeight(48);
    m_verifyButton->setCursor(Qt::PointingHandCursor);
    // Ignored keeps the caption's width out of the layout: a long translation cannot widen the
    // card, and the button takes whatever width it is given.
    m_verifyButton->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // The ring lies inside the button, centred by a layout of its own. refresh() empties the
    // caption while the ring shows, so the two do not overlap.
    auto *busyLayout = new QHBoxLayout(m_verifyButton);
    m_busyRing = new BusyRing(20);
    m_busyRing->setObjectName(key("twoFactorBusyIndicator", "adminTwoFactorBusyIndicator"));
    m_busyRing->setColor(Qt::white);
    m_busyRing->hide();
    busyLayout->addWidget(m_busyRing, 0, Qt::AlignCenter);
    connect(m_verifyButton, &QPushButton::clicked, this,
            [this] { OwnedTask::start(this, verifyCode(), "verifyCode"); });
    cardColumn->addWidget(m_verifyButton);

    m_backupToggle = part(new QPushButton, "link");
    m_backupToggle->setObjectName(key("twoFactorUseBackupCode", "adminTwoFactorUseBackup"));
    m_backupToggle->setFlat(true);
    m_backupToggle->setCursor(Qt::PointingHandCursor);
    // The field sits in a card that stays hidden until refresh() finds isBackupCodeShown() true,
    // so the state is told before the focus is moved.
    connect(m_backupToggle, &QPushButton::clicked, this, [this] {
        m_state->showBackupCode();
        m_backupField->setFocus();
    });
    cardColumn->addWidget(m_backupToggle, 0, Qt::AlignHCenter);

    m_backupCard = raisedCard("backupCard");
    m_backupCard->setObjectName(key("twoFactorBackupCard", "adminTwoFactorBackupBox"));
    auto *backupColumn = new QVBoxLayout(m_backupCard);
    backupColumn->setContentsMargins(12, 12, 12, 12);
    backupColumn->setSpacing(8);
    m_backupHeading = centredLabel("heading");
    m_backupHeading->setObjectName(key("twoFactorBackupHeading", "adminTwoFactorBackupHeading"));
    backupColumn->addWidget(m_backupHeading);
    m_backupHint = centredLabel();
    backupColumn->addWidget(m_backupHint);
    m_backupField = part(new QLineEdit, "backupField");
    m_backupField->setObjectName(key("twoFactorBackupField", "adminTwoFactorBackupField"));
    m_backupField->setAlignment(Qt::AlignCenter);
    m_backupField->setLayoutDirection(Qt::LeftToRight);
    m_backupField->setMinimumWidth(0);
    // Unlike the code field, this one cuts nothing and sends nothing by itself; the text waits for
    // Enter or the button. The flag goes first here as well, so that refresh() sees where the text
    // came from.
    connect(m_backupField, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_typedInBackup = true;
        m_state->setCodeText(text);
    });
    connect(m_backupField, &QLineEdit::returnPressed, this,
            [this] { OwnedTask::start(this, verifyCode(), "verifyCode"); });
    backupColumn->addWidget(m_backupField);
    // The card and the link above trade places: refresh() shows one or the other, depending on
    // isBackupCodeShown().
    m_backupCard->hide();
    cardColumn->addWidget(m_backupCard);

    m_footer = centredLabel("footer");
    m_footer->setObjectName(key("twoFactorFooter", "adminTwoFactorFooter"));
    column->addWidget(m_footer);
    // The console's way back to its sign-in form (the accountant's page has the window's back).
    if (isAdministrator()) {
        // The text is fixed at construction and retranslate() leaves it alone, which is enough
        // because it exists in one language.
        auto *back = part(new QPushButton(QStringLiteral("بازگشت به صفحه ورود")), "link");
        back->setObjectName(QStringLiteral("adminTwoFactorBackToLogin"));
        back->setFlat(true);
        back->setCursor(Qt::PointingHandCursor);
        // Goes straight to the page's signal without passing through the state.
        connect(back, &QPushButton::clicked, this,
                [this] { Q_EMIT replaceAllRequested(QStringLiteral("/admin-login")); });
        column->addWidget(back, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
}

// Takes the English, Persian and Pashto forms of one text. For an accountant the choice is made at
// the time of the call, so whatever was set with it has to be picked again after a locale change.
QString TwoFactorVerificationScreen::pick(const QString &en, const QString &fa,
                                          const QString &ps) const
{
    // The console is Persian in every language.
    if (isAdministrator())
        return fa;
    return ThreeFormPicker::t(AppLocalizations::of(this), en, fa, ps);
}

// Strictly below the limit: 359 pixels is compact, 360 is not.
bool TwoFactorVerificationScreen::isCompact() const
{
    return width() < kCompactWidth;
}

void TwoFactorVerificationScreen::restyle()
{
    const auto &theme = AppThemeApplier::current();
    const bool compact = isCompact();
    // A style sheet change raises a palette change of its own: restyle only when the theme
    // or the size class changed.
    if (m_styledBrightness == theme.brightness && m_styledCompact == compact)
        return;
    // Stored before setStyleSheet(), because the palette change it raises comes back through
    // changeEvent() to this method, which must then find both values equal and return.
    m_styledBrightness = theme.brightness;
    m_styledCompact = compact;
    const bool dark = theme.isDark();
    const QString primary = theme.scheme.primary.name();
    const QString onSurface = theme.scheme.onSurface.name();
    const QString page = dark ? QStringLiteral("#212121") : QStringLiteral("#F5F5F5");
    const QString card = dark ? QStringLiteral("#2C2C2C") : QStringLiteral("#FFFFFF");
    const QString error = theme.scheme.error.name();
    // The six-argument arg() fills %1 to %6 in one pass. Each later arg() takes the lowest marker
    // left, so they must stay in the order %7 emblem radius, %8 title, %9 footer, %10 code field;
    // on a compact page that gives 32, 20, 11 and 22.
    setStyleSheet(
        QStringLiteral(
            "[twoFactorPart=\"page\"] { background: %3; }"
            "QLabel, QLineEdit, QPushButton { font-family: Vazirmatn; }"
            "QLabel { color: %2; }"
            "[twoFactorPart=\"emblem\"] { background: %1; border-radius: %7px; }"
            "[twoFactorPart=\"title\"] { font-size: %8px; font-weight: bold; }"
            "[twoFactorPart=\"note\"], [twoFactorPart=\"footer\"] { color: grey; }"
            "[twoFactorPart=\"footer\"] { font-size: %9px; }"
            "[twoFactorPart=\"card\"] { background: %4; border: 1px solid rgba(128,128,128,0.25);"
            "  border-radius: 20px; }"
            "[twoFactorPart=\"backupCard\"] { background: %6;"
            "  border: 1px solid rgba(128,128,128,0.25); border-radius: 20px; }"
            "[twoFactorPart=\"heading\"] { font-weight: bold; }"
            "[twoFactorPart=\"codeField\"] { font-size: %10px; letter-spacing: 8px; padding: 10px;"
            "  border: 1px solid rgba(128,128,128,0.5); border-radius: 12px; color: %2;"
            "  background: transparent; }"
            "[twoFactorPart=\"backupField\"] { padding: 8px;"
            "  border: 1px solid rgba(128,128,128,0.5); border-radius: 10px; color: %2;"
            "  background: transparent; }"
            "QLineEdit:focus { border: 2px solid %1; }"
            "[twoFactorPart=\"errorBox\"] { background: rgba(244,67,54,0.10); border-radius: 10px; "
            "}"
            "[twoFactorPart=\"errorText\"] { color: %5; }"
            "[twoFactorPart=\"verifyButton\"] { background: %1; color: white; border: none;"
            "  border-radius: 12px; font-weight: bold; font-size: 15px; }"
            "[twoFactorPart=\"verifyButton\"]:disabled { background: rgba(128,128,128,0.6); }"
            "[twoFactorPart=\"link\"] { color: %1; border: none; background: transparent; }")
            .arg(primary, onSurface, page, card, error,
                 dark ? QStringLiteral("#1E2A38") : QStringLiteral("#E3F2FD"))
            .arg(compact ? 32 : 40)
            .arg(compact ? 20 : 24)
            .arg(compact ? 11 : 12)
            .arg(compact ? 22 : 28));
    // The corner radius in the sheet is half of this size, 32 for 64 and 40 for 80, which makes
    // the emblem a disc. Change the two together.
    const int emblem = compact ? 64 : 80;
    m_emblem->setFixedSize(emblem, emblem);
    m_emblem->setPixmap(appIconPixmap(isAdministrator() ? AppIcon::shield : AppIcon::lock,
                                      emblem / 2, Qt::white, devicePixelRatioF()));
    // The colour is drawn into the pixmap and the sheet cannot reach it, so the icon is made anew
    // when the theme changes.
    m_errorIcon->setPixmap(
        appIconPixmap(AppIcon::error, 20, theme.scheme.error, devicePixelRatioF()));
    if (m_content->layout())
        m_content->layout()->setContentsMargins(compact ? 12 : 24, compact ? 16 : 32,
                                                compact ? 12 : 24, compact ? 16 : 32);
}

// Runs at construction and on a locale change. The refresh() at the end is needed because the
// verify button's caption depends on the busy state and is set only there.
void TwoFactorVerificationScreen::retranslate()
{
    restyle();
    m_title->setText(pick(QStringLiteral("Two-step verification"),
                          QStringLiteral("احراز هویت دو مرحله\u200Cای"),
                          QStringLiteral("دوه پړاوییز تصدیق")));
    m_instruction->setText(
        pick(QStringLiteral("Enter the 6-digit code shown in your authenticator app."),
             QStringLiteral("لطفاً کد ۶ رقمی نمایش داده شده در برنامه Authenticator را وارد کنید"),
             QStringLiteral("په Authenticator اپلیکېشن کې ښودل شوی ۶ رقمي کوډ ولیکئ.")));
    m_codeField->setPlaceholderText(pick(QStringLiteral("0 0 0 0 0 0"),
                                         QStringLiteral("۰ ۰ ۰ ۰ ۰ ۰"),
                                         QStringLiteral("۰ ۰ ۰ ۰ ۰ ۰")));
    m_backupToggle->setText(pick(QStringLiteral("Use a backup code"),
                                 QStringLiteral("استفاده از کد پشتیبان"),
                                 QStringLiteral("د شاتګ کوډ وکاروئ")));
    // Reuses the link's wording, so the link's text has to be set first.
    m_backupHeading->setText(m_backupToggle->text());
    m_backupHint->setText(pick(QStringLiteral("Enter one of your single-use backup codes."),
                               QStringLiteral("یکی از کدهای پشتیبان یک\u200Cبار مصرف خود را وارد کنید"),
                               QStringLiteral("خپل یو ځل کارېدونکی شاتګ کوډ ولیکئ.")));
    m_backupField->setPlaceholderText(pick(QStringLiteral("8-digit backup code"),
                                           QStringLiteral("کد پشتیبان ۸ رقمی"),
                                           QStringLiteral("۸ رقمي شاتګ کوډ")));
    m_footer->setText(pick(QStringLiteral("Authentication codes refresh every 30 seconds."),
                           QStringLiteral("کدهای احراز هویت هر ۳۰ ثانیه به\u200Cروز می\u200Cشوند"),
                           QStringLiteral("د تصدیق کوډونه هره ۳۰ ثانیې نوي کېږي.")));
    refresh();
}

// Draws the state: the shared code text, the busy button, the holder's error, the backup box.
void TwoFactorVerificationScreen::refresh()
{
    // Everything below is computed anew from the state and m_typedInBackup, so calling this more
    // often than needed does no harm.
    const QString text = m_state->codeText();
    // The console's code field shows the shared text cut to its six characters; the
    // accountant's shows a backup code whole.
    // A backup code typed in its own field does not fill the console's six code boxes.
    const QString shown = !isAdministrator() ? text
                          : m_typedInBackup  ? QString()
                                             : text.left(kCodeLength);
    // With 12345678 typed as a backup code, an accountant's field shows all of it and an
    // administrator's stays empty. The comparison matters: setText() moves the cursor to the end
    // and clears the undo history, so writing back equal text would disturb someone editing in the
    // middle.
    if (m_codeField->text() != shown)
        m_codeField->setText(shown);
    if (m_backupField->text() != text)
        m_backupField->setText(text);
    const bool busy = m_state->isBusy();
    // Only the button is disabled while busy. Enter in either field still calls verifyCode(), so
    // settling a repeated call is left to the state's verify().
    m_verifyButton->setEnabled(!busy);
    m_busyRing->setVisible(busy);
    m_verifyButton->setText(busy ? QString()
                                 : pick(QStringLiteral("Verify and sign in"),
                                        QStringLiteral("تأیید و ورود"),
                                        QStringLiteral("تایید او ننوځئ")));
    const auto error = m_state->error();
    m_errorText->setText(error.value_or(QString()));
    // Visibility follows the presence of an error, not its text: an error with an empty text still
    // shows the box.
    m_errorBox->setVisible(error.has_value());
    m_backupToggle->setVisible(!m_state->isBackupCodeShown());
    m_backupCard->setVisible(m_state->isBackupCodeShown());
}

// For an administrator only the empty-code message comes this way; verifyCode() leaves failed and
// refused attempts to the error box.
void TwoFactorVerificationScreen::showMessage(const QString &text)
{
    if (isAdministrator())
        AppMessage::queue(this, AppMessageKind::info, text);
    else
        AppMessage::snackBar(this, AppMessageKind::info, text);
}

QCoro::Task<void> TwoFactorVerificationScreen::verifyCode()
{
    // The page may be destroyed while the check is running. The guard tells so after the await,
    // and no member may be touched before it has been tested.
    QPointer<TwoFactorVerificationScreen> self(this);
    // Taken before the await, so the refusal texts below use the language in force when the code
    // was sent.
    const AppLocalizations l10n = AppLocalizations::of(this);
    // Kept in a local so that the task lives in the coroutine's frame through the suspension.
    auto run = m_state->verify();
    const Attempt attempt = co_await run;
    if (!self)
        co_return;
    switch (attempt.kind) {
    // Both end without a message; after a sign-in the page is left through leaveRequested.
    case Attempt::Kind::ignored:
    case Attempt::Kind::signedIn:
        co_return;
    case Attempt::Kind::emptyCode:
        showMessage(pick(QStringLiteral("Enter the verification code."),
                         QStringLiteral("لطفاً کد تأیید را وارد کنید"),
                         QStringLiteral("د تصدیق کوډ ولیکئ.")));
        co_return;
    case Attempt::Kind::failed:
        // The console's holder reports its own failures in the error box.
        if (!isAdministrator())
            showMessage(pick(QStringLiteral("Two-step verification failed."),
                             QStringLiteral("خطا در تأیید احراز هویت دو مرحله\u200Cای"),
                             QStringLiteral("د دوه پړاوییز تصدیق پر مهال تېروتنه وشوه.")));
        co_return;
    // Only a refusal goes on past the switch, because what is shown for it depends on its code and
    // on the kind of user.
    case Attempt::Kind::refused:
        break;
    }
    // A refused administrator's code: the holder's error shows in the box.
    if (isAdministrator())
        co_return;
    // A code that forCode() knows gets a dialog. Any other goes to the bar with the text of
    // forRefusalCode() or, when that has none, the message that came with the attempt.
    if (FriendlyMessage::forCode(attempt.code, l10n.localeName())) {
        auto dialog = AppMessage::showForCodeOrFallback(this, attempt.code, attempt.message);
        // verifyCode() completes only after the dialog's task does. The page may be gone by then,
        // so nothing of it is used after this point.
        co_await dialog;
    } else {
        // A wrong code speaks the screen's language, not the service's.
        showMessage(FriendlyMessage::forRefusalCode(attempt.code, l10n.localeName())
                        .value_or(attempt.message));
    }
}

void TwoFactorVerificationScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Resizing from 500 to 400 pixels changes nothing here; going from 400 to 350 crosses the
    // limit and rebuilds the sheet.
    if (m_styledCompact != isCompact())
        restyle();
}

void TwoFactorVerificationScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Change events can arrive before build() has finished. The footer is the last member widget
    // created there, so once it exists the others that restyle() and retranslate() use exist too.
    if (!m_footer)
        return;
    if (event->type() == QEvent::LocaleChange)
        retranslate();
    else if (event->type() == QEvent::PaletteChange)
        restyle();
}
