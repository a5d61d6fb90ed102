/*
 * Asks for the second factor at sign-in and, once the provider accepts it, requests that the
 * dashboard replace the current pages. The code field and the backup field both write through
 * setCodeText() into one string, m_codeText, and verifyCode() reads only that string. m_busy marks
 * a check started here; together with the provider's isVerifying() it controls the button and ring
 * in refresh(), which also runs on the provider's changed signal and shows its error. The widgets
 * must exist before the first restyle() and refresh().
 */
#include "admin/screens/two_factor_verification_screen.h"

#include "admin/providers/two_factor_provider.h"
#include "admin/widgets/admin_message.h"
#include "platform/clock.h"
#include "utils/owned_task.h"
#include "widgets/app_icons.h"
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

namespace admin {

namespace {

// The label has no parent until a layout takes it. A name is needed only where the style sheet has
// a rule for that label; the others follow the general QLabel rule.
QLabel *centred(const QString &text, const QString &name = {})
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

} // namespace

// The user id and token are kept for the life of the screen because verifyTwoFactorLogin() needs
// both on each attempt. A null provider is tolerated: the signal is not connected, refresh() shows
// no error and verifyCode() returns at once.
TwoFactorVerificationScreen::TwoFactorVerificationScreen(QString userId, QString userType,
                                                         QString twoFaToken,
                                                         TwoFactorProvider *twoFactor,
                                                         QWidget *parent)
    : QWidget(parent),
      m_userId(std::move(userId)),
      m_twoFaToken(std::move(twoFaToken)),
      m_twoFactor(twoFactor)
{
    Q_UNUSED(userType);
    setObjectName(QStringLiteral("adminTwoFactorVerificationScreen"));
    setAutoFillBackground(true);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto *content = new QWidget;
    // restyle() finds this widget again by this name to set its margins, and the style sheet uses
    // the name for the background, so it must stay the same in all three places.
    content->setObjectName(QStringLiteral("adminTwoFactorContent"));
    scroll->setWidget(content);
    auto *page = new QHBoxLayout(content);
    auto *host = new QWidget;
    // The form grows with the window up to 460 pixels; beyond that the spacers on both sides share
    // the remaining width and keep it centred.
    host->setMaximumWidth(460);
    page->addStretch();
    page->addWidget(host, 1);
    page->addStretch();
    auto *column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addStretch(1);

    m_emblem = new QLabel;
    m_emblem->setObjectName(QStringLiteral("adminTwoFactorEmblem"));
    m_emblem->setAlignment(Qt::AlignCenter);
    column->addWidget(m_emblem, 0, Qt::AlignHCenter);
    column->addWidget(centred(QStringLiteral("احراز هویت دو مرحله\u200Cای"),
                              QStringLiteral("adminTwoFactorTitle")));
    column->addWidget(
        centred(QStringLiteral("لطفاً کد ۶ رقمی نمایش داده شده در برنامه Authenticator را وارد کنید"),
                QStringLiteral("adminTwoFactorInstruction")));

    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("adminTwoFactorCard"));
    auto *shadow = new QGraphicsDropShadowEffect(card);
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 6);
    shadow->setColor(QColor(0, 0, 0, 50));
    card->setGraphicsEffect(shadow);
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(16, 16, 16, 16);
    cardColumn->setSpacing(12);
    column->addWidget(card);

    m_codeField = new QLineEdit;
    m_codeField->setObjectName(QStringLiteral("adminTwoFactorCodeField"));
    m_codeField->setAlignment(Qt::AlignCenter);
    m_codeField->setInputMethodHints(Qt::ImhDigitsOnly);
    m_codeField->setPlaceholderText(QStringLiteral("۰ ۰ ۰ ۰ ۰ ۰"));
    m_codeField->setMinimumWidth(0);
    // Codes read left to right in every language.
    m_codeField->setLayoutDirection(Qt::LeftToRight);
    // textEdited fires for user input only, not for setText(). The two fields can therefore write
    // into each other through setCodeText() without looping or submitting by themselves.
    connect(m_codeField, &QLineEdit::textEdited, this, [this](const QString &text) {
        // Six characters at most are typed here; a longer text only comes from the backup
        // field, which shares the value.
        const QString limited = text.left(kCodeLength);
        // The shared text is stored before the check starts, because verifyCode() reads m_codeText
        // and not the field. Pasting "1234567" stores "123456", shows it in both fields and, with
        // no check running, submits it.
        setCodeText(limited);
        if (limited.size() == kCodeLength && !m_busy)
            OwnedTask::start(this, verifyCode(), "verifyCode");
    });
    cardColumn->addWidget(m_codeField);

    m_errorBox = new QFrame;
    m_errorBox->setObjectName(QStringLiteral("adminTwoFactorErrorBox"));
    auto *errorRow = new QHBoxLayout(m_errorBox);
    errorRow->setContentsMargins(10, 8, 10, 8);
    m_errorIcon = new QLabel;
    errorRow->addWidget(m_errorIcon, 0, Qt::AlignTop);
    m_errorText = new QLabel;
    m_errorText->setObjectName(QStringLiteral("adminTwoFactorErrorText"));
    m_errorText->setWordWrap(true);
    errorRow->addWidget(m_errorText, 1);
    m_errorBox->hide();
    cardColumn->addWidget(m_errorBox);

    m_verifyButton = new QPushButton;
    m_verifyButton->setObjectName(QStringLiteral("adminTwoFactorVerifyButton"));
    m_verifyButton->setMinimumHeight(48);
    m_verifyButton->setCursor(Qt::PointingHandCursor);
    m_verifyButton->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Placing the layout on the button puts the ring inside it; refresh() removes the caption
    // while the ring is visible so that they do not overlap.
    auto *ringRow = new QHBoxLayout(m_verifyButton);
    m_busyRing = new BusyRing(20);
    m_busyRing->setColor(Qt::white);
    m_busyRing->hide();
    ringRow->addWidget(m_busyRing, 0, Qt::AlignCenter);
    connect(m_verifyButton, &QPushButton::clicked, this,
            [this] { OwnedTask::start(this, verifyCode(), "verifyCode"); });
    cardColumn->addWidget(m_verifyButton);

    m_backupToggle = new QPushButton(QStringLiteral("استفاده از کد پشتیبان"));
    m_backupToggle->setObjectName(QStringLiteral("adminTwoFactorUseBackup"));
    m_backupToggle->setFlat(true);
    m_backupToggle->setCursor(Qt::PointingHandCursor);
    // The switch goes one way: the handler sets the flag, and refresh() then swaps this button for
    // the backup box. The box has to be visible before its field takes the focus, hence the order.
    connect(m_backupToggle, &QPushButton::clicked, this, [this] {
        m_showBackupCode = true;
        refresh();
        m_backupField->setFocus();
    });
    cardColumn->addWidget(m_backupToggle, 0, Qt::AlignHCenter);

    m_backupBox = new QFrame;
    m_backupBox->setObjectName(QStringLiteral("adminTwoFactorBackupBox"));
    auto *backupColumn = new QVBoxLayout(m_backupBox);
    backupColumn->setContentsMargins(12, 12, 12, 12);
    backupColumn->addWidget(centred(QStringLiteral("استفاده از کد پشتیبان"),
                                    QStringLiteral("adminTwoFactorBackupHeading")));
    backupColumn->addWidget(
        centred(QStringLiteral("یکی از کدهای پشتیبان یک\u200Cبار مصرف خود را وارد کنید")));
    m_backupField = new QLineEdit;
    m_backupField->setObjectName(QStringLiteral("adminTwoFactorBackupField"));
    m_backupField->setAlignment(Qt::AlignCenter);
    m_backupField->setLayoutDirection(Qt::LeftToRight);
    m_backupField->setMinimumWidth(0);
    m_backupField->setPlaceholderText(QStringLiteral("کد پشتیبان ۸ رقمی"));
    // A backup code goes with the button only.
    connect(m_backupField, &QLineEdit::textEdited, this,
            [this](const QString &text) { setCodeText(text); });
    backupColumn->addWidget(m_backupField);
    m_backupBox->hide();
    cardColumn->addWidget(m_backupBox);

    column->addWidget(centred(QStringLiteral("کدهای احراز هویت هر ۳۰ ثانیه به\u200Cروز می\u200Cشوند"),
                              QStringLiteral("adminTwoFactorFooter")));
    column->addStretch(1);

    if (m_twoFactor)
        connect(m_twoFactor, &TwoFactorProvider::changed, this, [this] { refresh(); });
    // The size class is first taken from the width the widget has now, before any layout has run;
    // resizeEvent() corrects it when the real size arrives.
    restyle();
    refresh();
}

void TwoFactorVerificationScreen::restyle()
{
    const auto &theme = AppThemeApplier::current();
    // Uses this widget's own width, unlike the setup screen, which measures its window.
    const bool compact = width() < kCompactWidth;
    // A style sheet change raises a palette change of its own: restyle only when the theme
    // or the size class changed.
    if (m_styledCompact == int(compact) && m_styledDark == int(theme.isDark()))
        return;
    // Stored before setStyleSheet(), so that the palette change it raises finds matching values
    // and returns above.
    m_styledCompact = compact ? 1 : 0;
    m_styledDark = int(theme.isDark());
    const bool dark = theme.isDark();
    const QString primary = theme.scheme.primary.name();
    const QString onSurface = theme.scheme.onSurface.name();
    // The first arg() call fills %1 to %6 with colours; the three that follow fill %7, %8 and %9
    // in that order, as each takes the lowest number left. A compact screen gets an emblem radius
    // of 32, a title of 20 and a code size of 22.
    setStyleSheet(
        QStringLiteral(
            "#adminTwoFactorVerificationScreen, #adminTwoFactorContent { background: %3; }"
            "#adminTwoFactorVerificationScreen QLabel, #adminTwoFactorVerificationScreen QLineEdit,"
            " #adminTwoFactorVerificationScreen QPushButton { font-family: Vazirmatn; }"
            "QLabel { color: %2; }"
            "#adminTwoFactorEmblem { background: %1; border-radius: %7px; }"
            "#adminTwoFactorTitle { font-size: %8px; font-weight: bold; }"
            "#adminTwoFactorInstruction, #adminTwoFactorFooter { color: grey; }"
            "#adminTwoFactorFooter { font-size: 12px; }"
            "#adminTwoFactorCard { background: %4; border-radius: 20px;"
            "  border: 1px solid rgba(128,128,128,0.25); }"
            "#adminTwoFactorBackupBox { background: %6; border-radius: 16px; }"
            "#adminTwoFactorBackupHeading { font-weight: bold; }"
            "#adminTwoFactorCodeField { font-size: %9px; letter-spacing: 8px; padding: 10px;"
            "  border: 1px solid rgba(128,128,128,0.5); border-radius: 12px; color: %2;"
            "  background: transparent; }"
            "#adminTwoFactorBackupField { padding: 8px; border: 1px solid rgba(128,128,128,0.5);"
            "  border-radius: 10px; color: %2; background: transparent; }"
            "QLineEdit:focus { border: 2px solid %1; }"
            "#adminTwoFactorErrorBox { background: rgba(244,67,54,0.10); border-radius: 10px; }"
            "#adminTwoFactorErrorText { color: %5; }"
            "#adminTwoFactorVerifyButton { background: %1; color: white; border: none;"
            "  border-radius: 12px; font-weight: bold; font-size: 15px; }"
            "#adminTwoFactorVerifyButton:disabled { background: rgba(128,128,128,0.6); }"
            "#adminTwoFactorUseBackup { color: %1; border: none; background: transparent; }")
            .arg(primary, onSurface, dark ? QStringLiteral("#212121") : QStringLiteral("#F5F5F5"),
                 dark ? QStringLiteral("#2C2C2C") : QStringLiteral("#FFFFFF"),
                 theme.scheme.error.name(),
                 dark ? QStringLiteral("#1E2A38") : QStringLiteral("#E3F2FD"))
            .arg(compact ? 32 : 40)
            .arg(compact ? 20 : 24)
            .arg(compact ? 22 : 28));
    // The side must stay twice the radius passed as %7, 64 with 32 or 80 with 40, for the emblem
    // to be a circle. The shield is drawn at half the side, so it sits inside with room around it.
    const int emblem = compact ? 64 : 80;
    m_emblem->setFixedSize(emblem, emblem);
    // Pixmaps carry their colour and pixel ratio with them, so they are made again on each pass;
    // the style sheet does not recolour them.
    m_emblem->setPixmap(appIconPixmap(AppIcon::shield, emblem / 2, Qt::white, devicePixelRatioF()));
    m_errorIcon->setPixmap(appIconPixmap(AppIcon::error, 20, theme.scheme.error, devicePixelRatioF()));
    if (auto *content = findChild<QWidget *>(QStringLiteral("adminTwoFactorContent")))
        content->layout()->setContentsMargins(compact ? 12 : 24, 16, compact ? 12 : 24, 16);
}

void TwoFactorVerificationScreen::refresh()
{
    // m_busy is included because it outlasts the provider's own state: after an accepted code it
    // stays set through the pause before the dashboard opens, and the button must remain disabled
    // for that time.
    const bool verifying = (m_twoFactor && m_twoFactor->isVerifying()) || m_busy;
    m_verifyButton->setEnabled(!verifying);
    m_busyRing->setVisible(verifying);
    m_verifyButton->setText(verifying ? QString() : QStringLiteral("تأیید و ورود"));
    const auto error = m_twoFactor ? m_twoFactor->verificationError() : std::nullopt;
    m_errorText->setText(error.value_or(QString()));
    m_errorBox->setVisible(error.has_value());
    m_backupToggle->setVisible(!m_showBackupCode);
    m_backupBox->setVisible(m_showBackupCode);
}

// The one place where the shared text changes, so both fields and m_codeText stay in step. For the
// backup entry "12345678" the whole text is stored and the code field shows "123456"; being set by
// code, that does not submit.
void TwoFactorVerificationScreen::setCodeText(const QString &text)
{
    m_codeText = text;
    // The code field shows the shared text cut to its six characters.
    const QString shown = text.left(kCodeLength);
    // setText() moves the cursor to the end. Writing only on a difference leaves the field being
    // edited alone, so a user can correct a character in the middle.
    if (m_codeField->text() != shown)
        m_codeField->setText(shown);
    if (m_backupField->text() != text)
        m_backupField->setText(text);
}

// Serves the sixth typed character and the button alike, for both kinds of code. Only an empty
// entry is refused here; no length is checked, since a backup code is longer than kCodeLength.
QCoro::Task<void> TwoFactorVerificationScreen::verifyCode()
{
    if (m_busy || !m_twoFactor)
        co_return;
    const QString code = m_codeText.trimmed();
    if (code.isEmpty()) {
        AdminMessage::show(this, QStringLiteral("لطفاً کد تأیید را وارد کنید"));
        co_return;
    }
    // Set before the request and before refresh(), so a second start returns at the top and the
    // button is already disabled while the answer is awaited.
    m_busy = true;
    refresh();
    QPointer<TwoFactorVerificationScreen> self(this);
    QPointer<TwoFactorProvider> twoFactor = m_twoFactor;
    try {
        auto call = twoFactor->verifyTwoFactorLogin(m_userId, code, m_twoFaToken);
        const bool ok = co_await call;
        // The screen may be destroyed during the wait. Members are read again only after this
        // test, and the same applies after the pause further down and in the catch block.
        if (!self)
            co_return;
        if (ok) {
            // The flag stays set: nothing more starts before the dashboard replaces us.
            auto pause = Clock::instance().sleep(300);
            co_await pause;
            if (self)
                Q_EMIT self->replaceAllRequested(QStringLiteral("/admin-dashboard"));
            co_return;
        }
        // A refused code empties both fields for a new entry. m_busy has to be cleared before
        // refresh(), or the button would stay disabled and the ring visible.
        setCodeText(QString());
        m_busy = false;
        refresh();
    } catch (const std::exception &) {
        // On an exception the typed text is kept, unlike after a refusal, so the same code can be
        // sent again with the button.
        if (!self)
            co_return;
        m_busy = false;
        refresh();
    }
}

void TwoFactorVerificationScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Compares size classes rather than widths, so dragging the window restyles only when
    // kCompactWidth is crossed.
    if (m_styledCompact != (width() < kCompactWidth ? 1 : 0))
        restyle();
}

void TwoFactorVerificationScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The pointer test covers palette changes that arrive while the constructor is still running.
    // Of the content widget, the emblem and the error icon, which restyle() changes directly, the
    // icon is created last, so once it exists the others do too.
    if (event->type() == QEvent::PaletteChange && m_errorIcon)
        restyle();
}

} // namespace admin
