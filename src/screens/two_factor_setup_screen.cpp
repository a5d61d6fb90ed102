/*
 * Runs the two-factor setup page: it fetches a secret and QR picture from the provider, checks a
 * typed code and then lists the backup codes. The constructor builds six stacked pages once; after
 * that, refresh() is the hub, asking chooseView() which page fits the provider's state and two
 * local flags, filling it and bringing it to the front. The provider's changed signal, the
 * Continue button and a successful verifyCode() all end in refresh(). Language changes go through
 * retranslate(), which calls restyle() and then refresh(), so both need the builders to have run
 * first.
 */
#include "screens/two_factor_setup_screen.h"
#include "utils/text_language.h"

#include "l10n/app_localizations.h"
#include "l10n/core_localizations.h"
#include "l10n/friendly_message.h"
#include "l10n/three_form_picker.h"
#include "platform/clipboard.h"
#include "providers/two_factor_provider.h"
#include "screens/pending_approval_screen.h"
#include "utils/app_colors.h"
#include "utils/owned_task.h"
#include "widgets/active_locale.h"
#include "widgets/app_bar.h"
#include "widgets/app_icons.h"
#include "widgets/app_message.h"
#include "widgets/app_theme_applier.h"
#include "widgets/busy_ring.h"
#include "widgets/qr_code_display.h"

#include <QEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace {

// The raised card of every step: rounded, a thin border, a shadow below.
QFrame *raisedCard()
{
    // The card has no parent here; the layout it is added to takes it over. The shadow belongs to
    // the card, and the setupCard property is what the style sheet's card rule in restyle()
    // selects on.
    auto *card = new QFrame;
    card->setProperty("setupCard", true);
    auto *shadow = new QGraphicsDropShadowEffect(card);
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 5);
    shadow->setColor(QColor(0, 0, 0, 50));
    card->setGraphicsEffect(shadow);
    return card;
}

// An empty name leaves the label without an object name, so only the general QLabel colour rule
// reaches it. Wrapping lets long translations grow downwards instead of widening the page.
QLabel *label(const QString &name = {}, Qt::Alignment alignment = Qt::AlignCenter)
{
    auto *l = new QLabel;
    l->setWordWrap(true);
    l->setAlignment(alignment);
    if (!name.isEmpty())
        l->setObjectName(name);
    return l;
}

// The Ignored width policy drops the text's own width from the layout, so a long translation
// cannot push the page wider than the window. The wide property ties the button to its style rule.
QPushButton *wideButton(const QString &name)
{
    auto *button = new QPushButton;
    button->setObjectName(name);
    button->setMinimumHeight(48);
    button->setCursor(Qt::PointingHandCursor);
    button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    button->setProperty("wide", true);
    return button;
}

} // namespace

// twoFactor may be null: the screen then stays on the introduction page, and startSetup() and
// verifyCode() return at once.
TwoFactorSetupScreen::TwoFactorSetupScreen(QString userId, QString userType, QString email,
                                           TwoFactorProvider *twoFactor, QWidget *parent)
    : Page(parent),
      m_userId(std::move(userId)),
      m_userType(std::move(userType)),
      m_email(std::move(email)),
      m_twoFactor(twoFactor)
{
    setObjectName(QStringLiteral("twoFactorSetupScreen"));
    setAutoFillBackground(true);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *bar = new AppBar(this);
    bar->setObjectName(QStringLiteral("setupTitleBar"));
    m_back = bar->backButton();
    m_back->setObjectName(QStringLiteral("setupBackButton"));
    connect(bar, &AppBar::backRequested, this, [this] { Q_EMIT backRequested(); });
    m_title = bar->titleLabel();
    m_title->setObjectName(QStringLiteral("setupTitle"));
    outer->addWidget(bar);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // With no horizontal scrolling, content wider than the window would be cut off, which is why
    // labels wrap and wide buttons ignore their text width.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll, 1);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("setupContent"));
    scroll->setWidget(content);
    auto *page = new QHBoxLayout(content);
    page->setContentsMargins(16, 16, 16, 16);
    auto *host = new QWidget;
    host->setMaximumWidth(560);
    // The host takes the width up to 560 and the stretches share what is left, which centres it.
    // At a content width of 800, 768 remain inside the margins, so 104 go to each side.
    page->addStretch();
    page->addWidget(host, 1);
    page->addStretch();
    m_stack = new QStackedLayout(host);

    // Column i and stack page i are made together, so a View value serves as the index for both.
    // The pages must be added in this order, because refresh() passes int(m_view) straight to the
    // stack.
    for (int i = 0; i < 6; ++i) {
        auto *viewPage = new QWidget;
        viewPage->setObjectName(QStringLiteral("setupView%1").arg(i));
        m_columns[i] = new QVBoxLayout(viewPage);
        m_columns[i]->setContentsMargins(0, 0, 0, 0);
        m_stack->addWidget(viewPage);
    }

    buildLoadingView(m_columns[int(View::loading)]);
    buildErrorView(m_columns[int(View::error)]);
    buildIntroductionView(m_columns[int(View::introduction)]);
    buildQrView(m_columns[int(View::qrCode)]);
    buildVerificationView(m_columns[int(View::verification)]);
    buildBackupCodesView(m_columns[int(View::backupCodes)]);

    // The connection comes after the builders because refresh() writes to their widgets.
    // retranslate() must also wait for them; it gives the labels their first texts, applies the
    // first style and picks the first page.
    if (m_twoFactor)
        connect(m_twoFactor, &TwoFactorProvider::changed, this, [this] { refresh(); });
    retranslate();

    // After the first frame.
    QPointer<TwoFactorSetupScreen> self(this);
    // A zero delay runs once control is back in the event loop, so the creator can connect to this
    // screen's signals before setup starts.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->startSetup();
    });
}

// The equal stretches above and below keep the ring and its text in the vertical middle.
void TwoFactorSetupScreen::buildLoadingView(QVBoxLayout *c)
{
    c->addStretch(1);
    m_loadingRing = new BusyRing(36);
    m_loadingRing->setObjectName(QStringLiteral("setupLoadingIndicator"));
    c->addWidget(m_loadingRing, 0, Qt::AlignHCenter);
    m_loadingText = label(QStringLiteral("setupLoadingText"));
    c->addWidget(m_loadingText);
    c->addStretch(1);
}

void TwoFactorSetupScreen::buildErrorView(QVBoxLayout *c)
{
    c->addStretch(1);
    m_errorIcon = label();
    c->addWidget(m_errorIcon);
    m_errorText = label(QStringLiteral("setupErrorText"));
    c->addWidget(m_errorText);
    m_retry = wideButton(QStringLiteral("setupRetryButton"));
    // The old error is cleared before asking again, since chooseView() stays on the error page for
    // as long as setupError() is set and no setup is running.
    connect(m_retry, &QPushButton::clicked, this, [this] {
        if (m_twoFactor)
            m_twoFactor->clearSetupError();
        startSetup();
    });
    c->addWidget(m_retry);
    c->addStretch(1);
}

// This page shows while there is neither setup data nor a running setup. Its button makes the same
// request that the constructor schedules by itself.
void TwoFactorSetupScreen::buildIntroductionView(QVBoxLayout *c)
{
    auto *card = raisedCard();
    auto *cc = new QVBoxLayout(card);
    cc->setContentsMargins(20, 20, 20, 20);
    cc->setSpacing(12);
    m_introIcon = label();
    cc->addWidget(m_introIcon);
    m_introTitle = label(QStringLiteral("setupIntroTitle"));
    cc->addWidget(m_introTitle);
    m_introText = label();
    cc->addWidget(m_introText);
    m_start = wideButton(QStringLiteral("setupStartButton"));
    connect(m_start, &QPushButton::clicked, this, [this] { startSetup(); });
    cc->addWidget(m_start);
    c->addWidget(card);
    c->addStretch(1);
}

// Only the heading and text are made here. The QR display needs the provider's data, so
// rebuildQr() appends it to this card later, below the text.
void TwoFactorSetupScreen::buildQrView(QVBoxLayout *c)
{
    m_qrCard = raisedCard();
    auto *cc = new QVBoxLayout(m_qrCard);
    cc->setContentsMargins(16, 16, 16, 16);
    cc->setSpacing(12);
    m_qrHeading = label(QStringLiteral("setupStepHeading"));
    cc->addWidget(m_qrHeading);
    m_qrText = label();
    cc->addWidget(m_qrText);
    c->addWidget(m_qrCard);
    m_continue = wideButton(QStringLiteral("setupContinueButton"));
    connect(m_continue, &QPushButton::clicked, this, [this] {
        // The flag has to be set before refresh(), as chooseView() would otherwise pick the QR
        // page again. Focus follows once the page holding the field is in front, so the user can
        // type at once.
        m_verificationShown = true;
        refresh();
        m_codeField->setFocus();
    });
    c->addWidget(m_continue);
    c->addStretch(1);
}

void TwoFactorSetupScreen::buildVerificationView(QVBoxLayout *c)
{
    auto *card = raisedCard();
    auto *cc = new QVBoxLayout(card);
    cc->setContentsMargins(16, 16, 16, 16);
    cc->setSpacing(12);
    m_verifyHeading = label(QStringLiteral("setupStepHeading"));
    cc->addWidget(m_verifyHeading);
    m_verifyText = label();
    cc->addWidget(m_verifyText);
    m_codeField = new QLineEdit;
    m_codeField->setObjectName(QStringLiteral("setupCodeField"));
    m_codeField->setAlignment(Qt::AlignCenter);
    m_codeField->setMaxLength(kCodeLength);
    m_codeField->setInputMethodHints(Qt::ImhDigitsOnly);
    // Digits are entered left to right even when the page around the field runs right to left.
    m_codeField->setLayoutDirection(Qt::LeftToRight);
    m_codeField->setMinimumWidth(0);
    // Typing or pasting the last character submits the code without a button press. When
    // verifyCode() clears the field after a refusal, this fires again with size 0 and so starts
    // nothing.
    connect(m_codeField, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text.size() == kCodeLength)
            OwnedTask::start(this, verifyCode(), "verifyCode");
    });
    // Return submits at any length, so a short code gets the length message from verifyCode()
    // instead of silence.
    connect(m_codeField, &QLineEdit::returnPressed, this,
            [this] { OwnedTask::start(this, verifyCode(), "verifyCode"); });
    cc->addWidget(m_codeField);
    m_verifyErrorBox = new QFrame;
    m_verifyErrorBox->setObjectName(QStringLiteral("setupVerifyErrorBox"));
    auto *row = new QHBoxLayout(m_verifyErrorBox);
    row->setContentsMargins(10, 8, 10, 8);
    m_verifyErrorIcon = new QLabel;
    row->addWidget(m_verifyErrorIcon, 0, Qt::AlignTop);
    m_verifyErrorText = label(QStringLiteral("setupVerifyErrorText"),
                              Qt::AlignLeading | Qt::AlignVCenter);
    row->addWidget(m_verifyErrorText, 1);
    m_verifyErrorBox->hide();
    cc->addWidget(m_verifyErrorBox);
    m_verifyButton = wideButton(QStringLiteral("setupVerifyButton"));
    // A layout on the button itself places the ring over its middle. refresh() empties the
    // button's text while the ring shows, so the two do not overlap.
    auto *busy = new QHBoxLayout(m_verifyButton);
    m_verifyRing = new BusyRing(20);
    m_verifyRing->setObjectName(QStringLiteral("setupVerifyBusyIndicator"));
    m_verifyRing->hide();
    busy->addWidget(m_verifyRing, 0, Qt::AlignCenter);
    connect(m_verifyButton, &QPushButton::clicked, this,
            [this] { OwnedTask::start(this, verifyCode(), "verifyCode"); });
    cc->addWidget(m_verifyButton);
    c->addWidget(card);
    c->addStretch(1);
}

// The rows' layout stays empty here; rebuildBackupCodes() fills it when this page is chosen.
void TwoFactorSetupScreen::buildBackupCodesView(QVBoxLayout *c)
{
    auto *done = raisedCard();
    auto *dc = new QVBoxLayout(done);
    dc->setContentsMargins(16, 16, 16, 16);
    m_doneIcon = label();
    dc->addWidget(m_doneIcon);
    m_doneHeading = label(QStringLiteral("setupStepHeading"));
    dc->addWidget(m_doneHeading);
    m_doneText = label();
    dc->addWidget(m_doneText);
    c->addWidget(done);
    auto *codes = raisedCard();
    auto *kc = new QVBoxLayout(codes);
    kc->setContentsMargins(16, 16, 16, 16);
    m_codesHeading = label(QStringLiteral("setupCodesHeading"),
                           Qt::AlignLeading | Qt::AlignVCenter);
    kc->addWidget(m_codesHeading);
    m_codeRows = new QVBoxLayout;
    m_codeRows->setSpacing(6);
    kc->addLayout(m_codeRows);
    m_codesWarning = label(QStringLiteral("setupCodesWarning"));
    kc->addWidget(m_codesWarning);
    c->addWidget(codes);
    m_finish = wideButton(QStringLiteral("setupFinishButton"));
    connect(m_finish, &QPushButton::clicked, this,
            [this] { Q_EMIT finished(QVariant(true)); });
    c->addWidget(m_finish);
    c->addStretch(1);
}

TwoFactorSetupScreen::~TwoFactorSetupScreen() = default;

// An admin gets the Persian form before any localization lookup. Other user types get the form
// chosen by ThreeFormPicker for the current language.
QString TwoFactorSetupScreen::pick(const QString &en, const QString &fa, const QString &ps) const
{
    // The console is Persian in every language.
    if (m_userType == QLatin1String("admin"))
        return fa;
    return ThreeFormPicker::t(AppLocalizations::of(this), en, fa, ps);
}

// The limit is exclusive: a width of exactly kCompactWidth is not compact. The answer sets the
// heading size and the QR picture's size.
bool TwoFactorSetupScreen::isCompact() const
{
    return width() < kCompactWidth;
}

// The task's outcome is not read here. The page follows the provider's state through its changed
// signal and refresh().
void TwoFactorSetupScreen::startSetup()
{
    if (!m_twoFactor)
        return;
    OwnedTask::start(this, m_twoFactor->setupTwoFactor(m_userId, m_email), "setupTwoFactor");
}

// The order of the tests is the rule: a running setup hides an old error, and an error hides every
// later step. After Continue, with setup data present, the tests fall through to verification;
// after a successful check, m_backupCodesShown and the provider's codes together give backupCodes.
TwoFactorSetupScreen::View TwoFactorSetupScreen::chooseView() const
{
    if (!m_twoFactor)
        return View::introduction;
    if (m_twoFactor->isSettingUp())
        return View::loading;
    if (m_twoFactor->setupError())
        return View::error;
    // Once the user has reached verification, losing the setup data does not throw them back to
    // the introduction.
    if (!m_twoFactor->setupData() && !m_verificationShown)
        return View::introduction;
    // Both conditions are needed. If the flag is set but the provider holds no codes, the screen
    // stays on verification instead of showing an empty list.
    if (m_backupCodesShown && m_twoFactor->backupCodes())
        return View::backupCodes;
    if (m_verificationShown)
        return View::verification;
    return View::qrCode;
}

// Can be called at any time after the builders have run. It updates the texts of hidden pages too,
// and switches the stack last so that a page is filled before it appears.
void TwoFactorSetupScreen::refresh()
{
    m_view = chooseView();
    if (m_twoFactor) {
        m_errorText->setText(m_twoFactor->setupError().value_or(QString()));
        const auto error = m_twoFactor->verificationError();
        // A wrong code speaks the screen's language, not the service's.
        const auto code = m_twoFactor->verificationErrorCode();
        const QString locale = m_userType == QLatin1String("admin")
                                   ? QStringLiteral("fa")
                                   : AppLocalizations::of(this).localeName();
        // A refusal code with a known message wins over the service's own text. The box's
        // visibility follows the error text alone, so a code without an error shows nothing.
        const auto known = code ? FriendlyMessage::forRefusalCode(*code, locale) : std::nullopt;
        m_verifyErrorText->setText(known.value_or(error.value_or(QString())));
        m_verifyErrorBox->setVisible(error.has_value());
        const bool verifying = m_twoFactor->isVerifying();
        m_verifyButton->setEnabled(!verifying);
        m_verifyRing->setVisible(verifying);
        m_verifyButton->setText(verifying ? QString()
                                          : pick(QStringLiteral("Verify code"),
                                                 QStringLiteral("تأیید کد"),
                                                 QStringLiteral("کوډ تایید کړئ")));
    }
    if (m_view == View::qrCode)
        rebuildQr();
    if (m_view == View::backupCodes)
        rebuildBackupCodes();
    m_stack->setCurrentIndex(int(m_view));
}

// Needs a provider and does not check for one: its callers come here only when m_view is qrCode,
// which chooseView() returns only with a provider set.
void TwoFactorSetupScreen::rebuildQr()
{
    const auto &data = m_twoFactor->setupData();
    if (!data)
        return;
    // refresh() runs on each provider change, so the display is kept while secret and picture are
    // the same. Rebuilding it each time would replace the widget under the user's hands.
    if (m_qrDisplay && data->secret == m_shownSecret && data->qrCode == m_shownQr)
        return;
    delete m_qrDisplay;
    m_shownSecret = data->secret;
    m_shownQr = data->qrCode;
    // The console's panel speaks Persian and reports through the console's bar.
    QrCodeDisplay::CopyReporter reporter;
    if (m_userType == QLatin1String("admin")) {
        QPointer<TwoFactorSetupScreen> self(this);
        // The display keeps this callback and may call it later, hence the guarded pointer. For
        // other user types the reporter stays empty.
        reporter = [self](bool copied, const QString &text) {
            if (self)
                self->showMessage(text, copied);
        };
    }
    // The size, 220 compact or 260 otherwise, is fixed when the display is made, so resizeEvent()
    // has to make a new one when the window class changes.
    m_qrDisplay =
        new QrCodeDisplay(data->qrCode, data->secret, isCompact() ? 220 : 260, nullptr, reporter);
    m_qrCard->layout()->addWidget(m_qrDisplay);
}

// Replaces all rows at once instead of patching them. Like rebuildQr(), it relies on its callers
// having checked for the page, and so for a provider.
void TwoFactorSetupScreen::rebuildBackupCodes()
{
    const QStringList codes = m_twoFactor->backupCodes().value_or(QStringList());
    // The row count is compared as well as the codes, so an equal list is skipped only if its rows
    // are really there. restyle() empties m_shownCodes to get past this test.
    if (codes == m_shownCodes && m_codeRows->count() == codes.size())
        return;
    m_shownCodes = codes;
    // takeAt() hands over the layout item, and deleting the item does not delete its widget, so
    // both are deleted. Index 0 is right each time because the rest move up.
    while (QLayoutItem *item = m_codeRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto &theme = AppThemeApplier::current();
    for (int i = 0; i < codes.size(); ++i) {
        auto *row = new QFrame;
        row->setObjectName(QStringLiteral("setupBackupCodeRow"));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(8, 4, 4, 4);
        // The row's number in the page's digits; the code itself is typed as shown.
        auto *badge = new QLabel(localDigits(textLanguageForLocaleName(catalogueOf(this).localeName()),
                                             QString::number(i + 1)));
        badge->setObjectName(QStringLiteral("setupBackupCodeNumber"));
        badge->setAlignment(Qt::AlignCenter);
        // The fixed 26 by 26 size goes with the 13px corner radius in the style sheet, which
        // together make a circle. Change one and the other must follow.
        badge->setFixedSize(26, 26);
        h->addWidget(badge);
        auto *code = new QLabel(codes.at(i));
        code->setObjectName(QStringLiteral("setupBackupCodeText"));
        code->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Beside its number in either direction.
        h->addWidget(code);
        h->addStretch(1);
        auto *copy = new QPushButton;
        copy->setObjectName(QStringLiteral("setupBackupCodeCopy"));
        copy->setFlat(true);
        copy->setCursor(Qt::PointingHandCursor);
        copy->setFixedSize(36, 36);
        // The icon is painted in the theme's colour at this moment and does not follow later theme
        // changes; restyle() therefore rebuilds the rows.
        copy->setIcon(QIcon(copyIconPixmap(20, theme.scheme.primary, devicePixelRatioF())));
        copy->setAccessibleName(codes.at(i));
        // Each button holds its own copy of the code, so a click does not depend on the list or on
        // the row's index.
        const QString value = codes.at(i);
        connect(copy, &QPushButton::clicked, this, [this, value] { copyBackupCode(value); });
        h->addWidget(copy);
        m_codeRows->addWidget(row);
    }
}

void TwoFactorSetupScreen::copyBackupCode(const QString &code)
{
    try {
        Clipboard::instance().setText(code);
    } catch (const std::exception &) {
        // The message still follows: the code stays on screen to write down.
    }
    showMessage(pick(QStringLiteral("Backup code copied."), QStringLiteral("کد پشتیبان کپی شد"),
                      QStringLiteral("د بیک اپ کوډ کاپي شو.")));
}

// A handler set in m_showMessage takes over the message entirely; the snack bar is used only
// without one, with ok choosing between the info and error kinds.
void TwoFactorSetupScreen::showMessage(const QString &text, bool ok)
{
    if (m_showMessage)
        m_showMessage(this, text, ok);
    else
        AppMessage::snackBar(this, ok ? AppMessageKind::info : AppMessageKind::error, text);
}

// The field, the Return key and the button all start this coroutine. It checks the input, waits
// for the provider, then either moves on to the backup codes or empties the field for another try.
QCoro::Task<void> TwoFactorSetupScreen::verifyCode()
{
    // Drops a second start while one is under way, for example when the last digit submits the
    // code and the user still presses Return.
    if (!m_twoFactor || m_twoFactor->isVerifying())
        co_return;
    // Spaces count towards the field's limit but not towards the code. With a length of 6, "
    // 12345" fills the field and submits itself, then trims to 5 characters and gets the length
    // message.
    const QString code = m_codeField->text().trimmed();
    if (code.size() != kCodeLength) {
        showMessage(pick(QStringLiteral("Enter the 6-digit code."),
                          kCodeLengthMessage,
                          QStringLiteral("۶ عددي کوډ ولیکئ.")));
        co_return;
    }
    // The screen can be destroyed while the request is awaited. After the await, self must be
    // tested before any member is touched.
    QPointer<TwoFactorSetupScreen> self(this);
    auto request = m_twoFactor->verifyTwoFactorSetup(m_userId, code);
    const TwoFactorVerificationResult result = co_await request;
    if (!self)
        co_return;
    if (result.success) {
        // The provider may have signalled its change before this flag was set, when chooseView()
        // still gave verification. The explicit refresh() makes the switch certain.
        m_backupCodesShown = true;
        refresh();
    } else {
        m_codeField->clear();
    }
}

// Sets everything that depends on the theme or the window class: style sheet, column spacing and
// icons. It returns early when neither has changed, so it is cheap to call often.
void TwoFactorSetupScreen::restyle()
{
    const auto &theme = AppThemeApplier::current();
    const bool compact = isCompact();
    if (m_styledBrightness == theme.brightness && m_styledCompact == compact)
        return;
    // Must be worked out before the next line overwrites the old value. After the reset in
    // retranslate() it is true even if the brightness is the same.
    const bool themeChanged = m_styledBrightness != theme.brightness;
    // Both values are stored before setStyleSheet(), so a palette event raised by applying the
    // sheet finds nothing new in restyle() and does not loop.
    m_styledBrightness = theme.brightness;
    m_styledCompact = compact;
    const QString primary = theme.scheme.primary.name();
    const QString onSurface = theme.scheme.onSurface.name();
    const QString surface = theme.scheme.surface.name();
    // The theme's page and card surfaces, as every other page (it had greys of its own).
    const QString card = theme.card.colour.name();
    const QString page = theme.scaffoldBackground.name();
    const QString cardBorder = theme.card.border.name();
    // Each arg() call fills the lowest numbers still open: the first five strings become %1 to %5,
    // the heading size %6, and the last three %7 to %9. A new placeholder must keep to this order.
    setStyleSheet(
        QStringLiteral(
            "#twoFactorSetupScreen, #setupContent { background: %3; font-family: Vazirmatn; }"
            "QLabel { color: %2; }"
            "#setupTitleBar QLabel { color: %8; }"
            "QFrame[setupCard=\"true\"] { background: %4; border: 1px solid %7;"
            "  border-radius: 16px; }"
            "#setupStepHeading, #setupIntroTitle, #setupCodesHeading { font-weight: bold;"
            "  font-size: %6px; }"
            "#setupCodeField { font-size: 24px; letter-spacing: 6px; padding: 10px;"
            "  border: 1px solid rgba(128,128,128,0.5); border-radius: 12px; color: %2;"
            "  background: transparent; }"
            "#setupCodeField:focus { border: 2px solid %1; }"
            "#setupVerifyErrorBox { background: rgba(244,67,54,0.10); border-radius: 10px; }"
            "#setupVerifyErrorText, #setupErrorText { color: %5; }"
            "QPushButton[wide=\"true\"] { background: %1; color: white; border: none;"
            "  border-radius: 12px; font-weight: bold; font-size: 15px; padding: 0 12px; }"
            "QPushButton[wide=\"true\"]:disabled { background: rgba(128,128,128,0.6); }"
            "#setupFinishButton { background: #2E7D32; }"
            "#setupBackupCodeRow { background: rgba(128,128,128,0.08); border-radius: 8px; }"
            "#setupBackupCodeNumber { background: #37474F; color: white; border-radius: 13px;"
            "  font-size: 12px; font-weight: bold; }"
            "#setupBackupCodeText { font-weight: 600; letter-spacing: 2px; font-size: 15px; }"
            "#setupBackupCodeCopy { border: none; background: transparent; }"
            "#setupCodesWarning { color: %9; font-style: italic; }")
            .arg(primary, onSurface, page, card, theme.scheme.error.name())
            .arg(compact ? 15 : 17)
            .arg(cardBorder, theme.appBar.foreground.name(),
                 AppColors::textShadeOf(QColor(0xFFEF6C00), theme.brightness).name()));
    Q_UNUSED(surface);
    const int gap = PendingApprovalScreen::spacingFor(width());
    for (auto *column : m_columns)
        column->setSpacing(gap);
    // The icons are pixmaps with colour and pixel ratio painted in, so the style sheet cannot
    // recolour them and they are drawn again here.
    const qreal ratio = devicePixelRatioF();
    m_errorIcon->setPixmap(appIconPixmap(AppIcon::error, 56, theme.scheme.error, ratio));
    m_introIcon->setPixmap(appIconPixmap(AppIcon::lock, 56, theme.scheme.primary, ratio));
    m_doneIcon->setPixmap(appIconPixmap(AppIcon::checkCircle, 56, QColor(0x2E, 0x7D, 0x32), ratio));
    m_verifyErrorIcon->setPixmap(appIconPixmap(AppIcon::error, 20, theme.scheme.error, ratio));
    // Emptying the remembered codes forces new rows. On another page the rebuild waits: the next
    // refresh() that chooses backupCodes finds the lists different and makes the rows then.
    if (themeChanged) {
        m_shownCodes.clear();
        if (m_view == View::backupCodes)
            rebuildBackupCodes();
    }
}

void TwoFactorSetupScreen::retranslate()
{
    // Without the reset, restyle() would return early when only the language changed, and the
    // backup code rows would keep their numbers in the old language's digits.
    m_styledBrightness.reset();
    restyle();
    m_title->setText(pick(QStringLiteral("Set up two-factor authentication"),
                          QStringLiteral("فعال\u200Cسازی احراز هویت دو مرحله\u200Cای"),
                          QStringLiteral("دوه پړاوه تایید فعال کړئ")));
    // The console has no language scope of its own: its few shared words are Persian.
    const bool console = m_userType == QLatin1String("admin");
    m_back->setAccessibleName(console ? QStringLiteral("بازگشت")
                                      : AppLocalizations::of(this).core().back());
    m_loadingText->setText(pick(QStringLiteral("Setting up…"),
                                QStringLiteral("در حال راه\u200Cاندازی..."),
                                QStringLiteral("چمتو کېږي...")));
    m_retry->setText(pick(QStringLiteral("Try again"), QStringLiteral("تلاش مجدد"),
                          QStringLiteral("بیا هڅه وکړئ")));
    m_introTitle->setText(pick(QStringLiteral("Two-factor authentication"),
                               QStringLiteral("احراز هویت دو مرحله\u200Cای"),
                               QStringLiteral("دوه پړاوه تایید")));
    m_introText->setText(pick(
        QStringLiteral("Two-factor authentication adds stronger protection. After signing in with "
                       "your password, you will also enter a code from your authenticator app."),
        QStringLiteral("با فعال\u200Cسازی این قابلیت، امنیت حساب شما به میزان قابل توجهی افزایش "
                       "می\u200Cیابد. پس از ورود با نام کاربری و رمز عبور، باید کد تأیید از "
                       "برنامه Authenticator را نیز وارد کنید."),
        QStringLiteral("دوه پړاوه تایید ستاسو حساب لا خوندي کوي. له پټنوم سره تر ننوتلو وروسته "
                       "به د Authenticator اپ کوډ هم لیکئ.")));
    m_start->setText(pick(QStringLiteral("Start setup"),
                          QStringLiteral("شروع راه\u200Cاندازی"),
                          QStringLiteral("چمتو کول پیل کړئ")));
    m_qrHeading->setText(pick(QStringLiteral("Step 1 of 3: Scan the QR code"),
                              QStringLiteral("مرحله ۱ از ۳: اسکن QR Code"),
                              QStringLiteral("۱ له ۳ ګام: QR کوډ سکن کړئ")));
    m_qrText->setText(pick(QStringLiteral("Scan the QR code below with your authenticator app."),
                           QStringLiteral("لطفاً QR code زیر را با برنامه Authenticator اسکن کنید"),
                           QStringLiteral("لاندې QR کوډ د Authenticator اپ په وسیله سکن کړئ.")));
    m_continue->setText(console ? QStringLiteral("ادامه")
                                : AppLocalizations::of(this).continueLabel());
    m_verifyHeading->setText(pick(QStringLiteral("Step 2 of 3: Verify the code"),
                                  QStringLiteral("مرحله ۲ از ۳: تأیید کد"),
                                  QStringLiteral("۲ له ۳ ګام: کوډ تایید کړئ")));
    m_verifyText->setText(
        pick(QStringLiteral("Enter the 6-digit code shown in your authenticator app."),
             QStringLiteral("کد ۶ رقمی نمایش داده شده در برنامه Authenticator را وارد کنید"),
             QStringLiteral("په Authenticator اپ کې ښودل شوی ۶ عددي کوډ ولیکئ.")));
    // Matches by prefix and ignores case, so "en" and "en_US" both give Latin zeros. Other
    // languages, and the console in any language, get Persian ones.
    const bool english =
        !console &&
        AppLocalizations::of(this).localeName().toLower().startsWith(QLatin1String("en"));
    m_codeField->setPlaceholderText(english ? QStringLiteral("0 0 0 0 0 0")
                                            : QStringLiteral("۰ ۰ ۰ ۰ ۰ ۰"));
    m_doneHeading->setText(pick(QStringLiteral("Step 3 of 3: Backup codes"),
                                QStringLiteral("مرحله ۳ از ۳: کدهای پشتیبان"),
                                QStringLiteral("۳ له ۳ ګام: د بیک اپ کوډونه")));
    m_doneText->setText(
        pick(QStringLiteral("Two-factor authentication is enabled!"),
             QStringLiteral("احراز هویت دو مرحله\u200Cای با موفقیت فعال شد!"),
             QStringLiteral("دوه پړاوه تایید فعال شو!")) +
        QLatin1Char('\n') +
        pick(QStringLiteral("Store the backup codes below in a safe place."),
             QStringLiteral("کدهای پشتیبان زیر را در جای امنی ذخیره کنید."),
             QStringLiteral("لاندې بیک اپ کوډونه په خوندي ځای کې وساتئ.")));
    m_codesHeading->setText(pick(QStringLiteral("One-time backup codes"),
                                 QStringLiteral("کدهای پشتیبان یک\u200Cبار مصرف"),
                                 QStringLiteral("یو ځل کارېدونکي بیک اپ کوډونه")));
    m_codesWarning->setText(
        pick(QStringLiteral("⚠️ These codes are shown only once. Save them now."),
             QStringLiteral("⚠️ این کدها فقط یک\u200Cبار نمایش داده می\u200Cشوند. لطفاً آن\u200Cها "
                            "را ذخیره کنید."),
             QStringLiteral("⚠️ دا کوډونه یوازې یو ځل ښودل کېږي. اوس یې وساتئ.")));
    m_finish->setText(pick(QStringLiteral("Finish setup"),
                           QStringLiteral("اتمام راه\u200Cاندازی"),
                           QStringLiteral("چمتو کول بشپړ کړئ")));
    // The verify button's text is set in refresh(), not above, because it depends on whether a
    // check is running. This call also puts the error text into the new language.
    refresh();
}

void TwoFactorSetupScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // True only when the width crosses kCompactWidth, so dragging within one class neither
    // restyles nor remakes the QR display.
    if (m_styledCompact != isCompact()) {
        restyle();
        // The image size follows the window class.
        if (m_qrDisplay) {
            // Secret and picture have not changed, so rebuildQr() would return early if the
            // pointer stayed set. On another page the null pointer makes the next refresh() to the
            // QR page build it at the new size.
            delete m_qrDisplay;
            m_qrDisplay = nullptr;
            if (m_view == View::qrCode)
                rebuildQr();
        }
    }
    // The spacing depends on the exact width, not just the class, so it is set on every resize.
    // One column stands for all, as the constructor fills them in one loop.
    if (m_columns[0]) {
        const int gap = PendingApprovalScreen::spacingFor(width());
        for (auto *column : m_columns)
            column->setSpacing(gap);
    }
}

void TwoFactorSetupScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Events can arrive while the constructor is still working. m_finish is created by the last
    // builder, so once it is set the widgets that retranslate() and restyle() use exist.
    if (!m_finish)
        return;
    // A language or direction change needs new texts and includes a restyle. A palette change only
    // restyles, and does nothing if brightness and window class are the same.
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LayoutDirectionChange)
        retranslate();
    else if (event->type() == QEvent::PaletteChange)
        restyle();
}
