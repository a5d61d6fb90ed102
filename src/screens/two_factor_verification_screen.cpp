#include "screens/two_factor_verification_screen.h"

#include "l10n/app_localizations.h"
#include "l10n/three_form_picker.h"
#include "providers/auth_provider.h"
#include "providers/permission_provider.h"
#include "providers/two_factor_provider.h"
#include "utils/friendly_message.h"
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
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace {

// The raised card of this screen: rounded, thin border, a shadow below.
QFrame *raisedCard(const QString &name)
{
    auto *card = new QFrame;
    card->setObjectName(name);
    auto *shadow = new QGraphicsDropShadowEffect(card);
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 6);
    shadow->setColor(QColor(0, 0, 0, 60));
    card->setGraphicsEffect(shadow);
    return card;
}

QLabel *centredLabel(const QString &name = {})
{
    auto *label = new QLabel;
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

} // namespace

TwoFactorVerificationScreen::TwoFactorVerificationScreen(QString userId, QString twoFaToken,
                                                         AuthProvider *auth,
                                                         PermissionProvider *permissions,
                                                         TwoFactorProvider *twoFactor,
                                                         QWidget *parent)
    : QWidget(parent),
      m_userId(std::move(userId)),
      m_twoFaToken(std::move(twoFaToken)),
      m_auth(auth),
      m_permissions(permissions),
      m_twoFactor(twoFactor)
{
    setObjectName(QStringLiteral("twoFactorVerificationScreen"));
    setAutoFillBackground(true);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("twoFactorVerificationContent"));
    scroll->setWidget(content);
    auto *page = new QHBoxLayout(content);
    auto *columnHost = new QWidget;
    columnHost->setMaximumWidth(480);
    page->addStretch();
    page->addWidget(columnHost, 1);
    page->addStretch();
    auto *column = new QVBoxLayout(columnHost);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    m_emblem = new QLabel;
    m_emblem->setObjectName(QStringLiteral("twoFactorEmblem"));
    m_emblem->setAlignment(Qt::AlignCenter);
    column->addWidget(m_emblem, 0, Qt::AlignHCenter);
    m_title = centredLabel(QStringLiteral("twoFactorTitle"));
    column->addWidget(m_title);
    m_instruction = centredLabel(QStringLiteral("twoFactorInstruction"));
    column->addWidget(m_instruction);

    m_card = raisedCard(QStringLiteral("twoFactorCard"));
    auto *cardColumn = new QVBoxLayout(m_card);
    cardColumn->setContentsMargins(16, 16, 16, 16);
    cardColumn->setSpacing(12);
    column->addWidget(m_card);

    m_codeField = new QLineEdit;
    m_codeField->setObjectName(QStringLiteral("twoFactorCodeField"));
    m_codeField->setAlignment(Qt::AlignCenter);
    m_codeField->setInputMethodHints(Qt::ImhDigitsOnly);
    m_codeField->setMinimumWidth(0);
    // Codes read left to right in every language.
    m_codeField->setLayoutDirection(Qt::LeftToRight);
    connect(m_codeField, &QLineEdit::textEdited, this, [this](const QString &text) {
        // At most six characters typed here; a longer text only arrives from the backup
        // field, which shares the value.
        const QString limited = text.left(kCodeLength);
        if (limited != text)
            m_codeField->setText(limited);
        setCodeText(limited);
        if (limited.size() == kCodeLength && !m_isSubmitting)
            OwnedTask::start(this, verifyCode(), "verifyCode");
    });
    connect(m_codeField, &QLineEdit::returnPressed, this,
            [this] { OwnedTask::start(this, verifyCode(), "verifyCode"); });
    cardColumn->addWidget(m_codeField);

    m_errorBox = new QFrame;
    m_errorBox->setObjectName(QStringLiteral("twoFactorErrorBox"));
    auto *errorRow = new QHBoxLayout(m_errorBox);
    errorRow->setContentsMargins(10, 8, 10, 8);
    m_errorIcon = new QLabel;
    errorRow->addWidget(m_errorIcon, 0, Qt::AlignTop);
    m_errorText = new QLabel;
    m_errorText->setObjectName(QStringLiteral("twoFactorErrorText"));
    m_errorText->setWordWrap(true);
    errorRow->addWidget(m_errorText, 1);
    m_errorBox->hide();
    cardColumn->addWidget(m_errorBox);

    m_verifyButton = new QPushButton;
    m_verifyButton->setObjectName(QStringLiteral("twoFactorVerifyButton"));
    m_verifyButton->setMinimumHeight(48);
    m_verifyButton->setCursor(Qt::PointingHandCursor);
    m_verifyButton->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto *busyLayout = new QHBoxLayout(m_verifyButton);
    m_busyRing = new BusyRing(20);
    m_busyRing->setObjectName(QStringLiteral("twoFactorBusyIndicator"));
    m_busyRing->hide();
    busyLayout->addWidget(m_busyRing, 0, Qt::AlignCenter);
    connect(m_verifyButton, &QPushButton::clicked, this,
            [this] { OwnedTask::start(this, verifyCode(), "verifyCode"); });
    cardColumn->addWidget(m_verifyButton);

    m_backupToggle = new QPushButton;
    m_backupToggle->setObjectName(QStringLiteral("twoFactorUseBackupCode"));
    m_backupToggle->setFlat(true);
    m_backupToggle->setCursor(Qt::PointingHandCursor);
    connect(m_backupToggle, &QPushButton::clicked, this, [this] { showBackupCode(); });
    cardColumn->addWidget(m_backupToggle, 0, Qt::AlignHCenter);

    m_backupCard = raisedCard(QStringLiteral("twoFactorBackupCard"));
    auto *backupColumn = new QVBoxLayout(m_backupCard);
    backupColumn->setContentsMargins(12, 12, 12, 12);
    backupColumn->setSpacing(8);
    m_backupHeading = centredLabel(QStringLiteral("twoFactorBackupHeading"));
    backupColumn->addWidget(m_backupHeading);
    m_backupHint = centredLabel();
    backupColumn->addWidget(m_backupHint);
    m_backupField = new QLineEdit;
    m_backupField->setObjectName(QStringLiteral("twoFactorBackupField"));
    m_backupField->setAlignment(Qt::AlignCenter);
    m_backupField->setLayoutDirection(Qt::LeftToRight);
    m_backupField->setMinimumWidth(0);
    // A backup code is sent with the verify button only.
    connect(m_backupField, &QLineEdit::textEdited, this, [this](const QString &text) {
        setCodeText(text);
        m_codeField->setText(text);
    });
    backupColumn->addWidget(m_backupField);
    m_backupCard->hide();
    cardColumn->addWidget(m_backupCard);

    m_footer = centredLabel(QStringLiteral("twoFactorFooter"));
    column->addWidget(m_footer);
    column->addStretch(1);

    if (m_twoFactor)
        connect(m_twoFactor, &TwoFactorProvider::changed, this, [this] { refresh(); });
    if (m_auth)
        connect(m_auth, &AuthProvider::changed, this, [this] { refresh(); });
    retranslate();
    refresh();
}

TwoFactorVerificationScreen::~TwoFactorVerificationScreen() = default;

QString TwoFactorVerificationScreen::pick(const QString &en, const QString &fa,
                                          const QString &ps) const
{
    return ThreeFormPicker::t(AppLocalizations::of(this), en, fa, ps);
}

bool TwoFactorVerificationScreen::isCompact() const
{
    return width() < kCompactWidth;
}

void TwoFactorVerificationScreen::restyle()
{
    const auto &theme = AppThemeApplier::current();
    const bool compact = isCompact();
    if (m_styledBrightness == theme.brightness && m_styledCompact == compact)
        return;
    m_styledBrightness = theme.brightness;
    m_styledCompact = compact;
    const bool dark = theme.isDark();
    const QString primary = theme.scheme.primary.name();
    const QString onSurface = theme.scheme.onSurface.name();
    const QString page = dark ? QStringLiteral("#212121") : QStringLiteral("#F5F5F5");
    const QString card = dark ? QStringLiteral("#2C2C2C") : QStringLiteral("#FFFFFF");
    const QString error = theme.scheme.error.name();
    setStyleSheet(
        QStringLiteral(
            "#twoFactorVerificationScreen, #twoFactorVerificationContent { background: %3;"
            "  font-family: Vazirmatn; }"
            "QLabel { color: %2; }"
            "#twoFactorEmblem { background: %1; border-radius: %7px; }"
            "#twoFactorTitle { font-size: %8px; font-weight: bold; }"
            "#twoFactorInstruction, #twoFactorFooter { color: grey; }"
            "#twoFactorFooter { font-size: %9px; }"
            "#twoFactorCard { background: %4; border: 1px solid rgba(128,128,128,0.25);"
            "  border-radius: 20px; }"
            "#twoFactorBackupCard { background: %6; border: 1px solid rgba(128,128,128,0.25);"
            "  border-radius: 20px; }"
            "#twoFactorBackupHeading { font-weight: bold; }"
            "#twoFactorCodeField { font-size: %10px; letter-spacing: 6px; padding: 10px;"
            "  border: 1px solid rgba(128,128,128,0.5); border-radius: 12px; color: %2;"
            "  background: transparent; }"
            "#twoFactorBackupField { padding: 8px; border: 1px solid rgba(128,128,128,0.5);"
            "  border-radius: 10px; color: %2; background: transparent; }"
            "QLineEdit:focus { border: 2px solid %1; }"
            "#twoFactorErrorBox { background: rgba(244,67,54,0.10); border-radius: 10px; }"
            "#twoFactorErrorText { color: %5; }"
            "#twoFactorVerifyButton { background: %1; color: white; border: none;"
            "  border-radius: 12px; font-weight: bold; font-size: 15px; }"
            "#twoFactorVerifyButton:disabled { background: rgba(128,128,128,0.6); }"
            "#twoFactorUseBackupCode { color: %1; border: none; background: transparent; }")
            .arg(primary, onSurface, page, card, error,
                 dark ? QStringLiteral("#1E2A38") : QStringLiteral("#E3F2FD"))
            .arg(compact ? 32 : 40)
            .arg(compact ? 20 : 24)
            .arg(compact ? 11 : 12)
            .arg(compact ? 22 : 28));
    const int emblem = compact ? 64 : 80;
    m_emblem->setFixedSize(emblem, emblem);
    m_emblem->setPixmap(appIconPixmap(AppIcon::lock, emblem / 2, Qt::white, devicePixelRatioF()));
    m_errorIcon->setPixmap(appIconPixmap(AppIcon::error, 20, theme.scheme.error, devicePixelRatioF()));
    auto *page2 = findChild<QWidget *>(QStringLiteral("twoFactorVerificationContent"));
    if (page2 && page2->layout())
        page2->layout()->setContentsMargins(compact ? 12 : 24, compact ? 16 : 32,
                                            compact ? 12 : 24, compact ? 16 : 32);
}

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

// Mirrors the two-factor holder and the screen's own flag.
void TwoFactorVerificationScreen::refresh()
{
    const bool verifying = (m_twoFactor && m_twoFactor->isVerifying()) || m_isSubmitting;
    m_verifyButton->setEnabled(!verifying);
    m_busyRing->setVisible(verifying);
    m_verifyButton->setText(verifying ? QString()
                                      : pick(QStringLiteral("Verify and sign in"),
                                             QStringLiteral("تأیید و ورود"),
                                             QStringLiteral("تایید او ننوځئ")));
    const auto error = m_twoFactor ? m_twoFactor->verificationError() : std::nullopt;
    m_errorText->setText(error.value_or(QString()));
    m_errorBox->setVisible(error.has_value());
    m_backupToggle->setVisible(!m_showBackupCode);
    m_backupCard->setVisible(m_showBackupCode);
}

void TwoFactorVerificationScreen::setCodeText(const QString &text)
{
    m_codeText = text;
    if (m_backupField->text() != text)
        m_backupField->setText(text);
    if (m_codeField->text() != text)
        m_codeField->setText(text);
}

void TwoFactorVerificationScreen::showBackupCode()
{
    m_showBackupCode = true;
    refresh();
    m_backupField->setFocus();
}

void TwoFactorVerificationScreen::showSnackBar(const QString &text)
{
    AppMessage::snackBar(this, AppMessageKind::info, text);
}

QCoro::Task<void> TwoFactorVerificationScreen::verifyCode()
{
    if (m_isSubmitting || !m_auth)
        co_return;
    const QString code = m_codeText.trimmed();
    if (code.isEmpty()) {
        showSnackBar(pick(QStringLiteral("Enter the verification code."),
                          QStringLiteral("لطفاً کد تأیید را وارد کنید"),
                          QStringLiteral("د تصدیق کوډ ولیکئ.")));
        co_return;
    }
    m_isSubmitting = true;
    refresh();
    QPointer<TwoFactorVerificationScreen> self(this);
    QPointer<AuthProvider> auth = m_auth;
    const AppLocalizations l10n = AppLocalizations::of(this);
    try {
        auto request = auth->verifyAccountant2FA(m_userId, code, m_twoFaToken);
        const LoginResult result = co_await request;
        if (!self)
            co_return;
        if (result.success) {
            if (auth && auth->isLoggedIn() && auth->profile() && m_permissions)
                m_permissions->updatePermissions(*auth->profile());
            // After the current frame; the flag stays set so nothing more starts.
            QTimer::singleShot(0, this, [self] {
                if (self)
                    Q_EMIT self->replaceAllRequested(QStringLiteral("/dashboard"));
            });
            co_return;
        }
        setCodeText(QString());
        m_isSubmitting = false;
        refresh();
        const QString message = result.message.value_or(QString());
        const QString errorCode = result.code.value_or(QString());
        if (FriendlyMessage::forCode(errorCode, l10n.localeName())) {
            auto dialog = AppMessage::showForCodeOrFallback(this, errorCode, message);
            co_await dialog;
        } else {
            showSnackBar(message);
        }
    } catch (const std::exception &) {
        if (!self)
            co_return;
        m_isSubmitting = false;
        refresh();
        showSnackBar(pick(QStringLiteral("Two-step verification failed."),
                          QStringLiteral("خطا در تأیید احراز هویت دو مرحله\u200Cای"),
                          QStringLiteral("د دوه پړاوییز تصدیق پر مهال تېروتنه وشوه.")));
    }
}

void TwoFactorVerificationScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_styledCompact != isCompact())
        restyle();
}

void TwoFactorVerificationScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (!m_footer)
        return;
    if (event->type() == QEvent::LocaleChange)
        retranslate();
    else if (event->type() == QEvent::PaletteChange)
        restyle();
}
