/*
 * Leads an administrator through enabling two-step sign-in on six stacked pages, one shown at a
 * time. The page follows from the provider's state plus two local flags, m_verificationShown and
 * m_codeConfirmed. Requests go out from startSetup() and verifyCode(); the provider's changed
 * signal then runs refresh(), which asks chooseView() for the page, copies error and busy state
 * into the widgets and raises that page. restyle() works apart from this and reacts to theme,
 * direction and window width. The constructor has to build the widgets before its first restyle()
 * and refresh(), because both use them without null checks.
 */
#include "admin/screens/two_factor_setup_screen.h"

#include "admin/providers/two_factor_provider.h"
#include "admin/widgets/admin_message.h"
#include "platform/clipboard.h"
#include "widgets/app_icons.h"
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
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace admin {

namespace {

// The card is marked with a dynamic property, not an object name, because several cards share the
// QFrame[setupCard="true"] rule in restyle(). It is returned without a parent; the layout it is
// added to gives it one, and the card itself owns the shadow effect.
QFrame *raisedCard()
{
    auto *card = new QFrame;
    card->setProperty("setupCard", true);
    auto *shadow = new QGraphicsDropShadowEffect(card);
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 5);
    shadow->setColor(QColor(0, 0, 0, 50));
    card->setGraphicsEffect(shadow);
    return card;
}

// Wrapping lets long text narrow with the page, which cannot scroll sideways. With an empty name
// the label gets only the general QLabel rule of the style sheet. The label has no parent until a
// layout takes it.
QLabel *label(const QString &text = {}, const QString &name = {},
              Qt::Alignment alignment = Qt::AlignCenter)
{
    auto *l = new QLabel(text);
    l->setWordWrap(true);
    l->setAlignment(alignment);
    if (!name.isEmpty())
        l->setObjectName(name);
    return l;
}

QPushButton *wideButton(const QString &text, const QString &name)
{
    auto *button = new QPushButton(text);
    button->setObjectName(name);
    button->setMinimumHeight(48);
    button->setCursor(Qt::PointingHandCursor);
    // An Ignored width policy keeps a long caption from setting a minimum width, so the button
    // takes whatever the column offers and cannot push the page wider than the viewport.
    button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Matched by QPushButton[wide="true"] in restyle(). It is set before the style sheet is
    // applied; Qt does not re-evaluate such selectors by itself when a property changes later.
    button->setProperty("wide", true);
    return button;
}

} // namespace

// The provider is held through a QPointer and gets no parent here. With a null provider the screen
// still builds, but it stays on the introduction page and its start and verify actions return at
// once.
TwoFactorSetupScreen::TwoFactorSetupScreen(QString userId, QString userType, QString userEmail,
                                           TwoFactorProvider *twoFactor, QWidget *parent)
    : QWidget(parent),
      m_userId(std::move(userId)),
      m_userEmail(std::move(userEmail)),
      m_twoFactor(twoFactor)
{
    Q_UNUSED(userType);
    setObjectName(QStringLiteral("adminTwoFactorSetupScreen"));
    setAutoFillBackground(true);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *bar = new QFrame;
    bar->setObjectName(QStringLiteral("setupTitleBar"));
    bar->setMinimumHeight(56);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 4, 8, 4);
    m_back = new QPushButton;
    m_back->setObjectName(QStringLiteral("setupBackButton"));
    m_back->setFlat(true);
    m_back->setCursor(Qt::PointingHandCursor);
    m_back->setFixedSize(40, 40);
    m_back->setIconSize(QSize(24, 24));
    m_back->setAccessibleName(QStringLiteral("بازگشت"));
    connect(m_back, &QPushButton::clicked, this, [this] { Q_EMIT backRequested(); });
    barRow->addWidget(m_back);
    m_title = label(QStringLiteral("فعال\u200Cسازی احراز هویت دو مرحله\u200Cای"),
                    QStringLiteral("setupTitle"));
    barRow->addWidget(m_title, 1);
    // Balances the back button so the title stays centred.
    barRow->addSpacing(40);
    outer->addWidget(bar);

    auto *scroll = new QScrollArea;
    // The content follows the viewport's size instead of its own size hint. The stretches inside
    // the pages depend on this to centre the loading and error views vertically.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll, 1);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("setupContent"));
    scroll->setWidget(content);
    auto *page = new QHBoxLayout(content);
    page->setContentsMargins(16, 16, 16, 16);
    auto *host = new QWidget;
    // The host has stretch 1 and the spacers 0, so it takes the full width up to 560 and the
    // spacers share the rest. In an 800 pixel viewport the margins leave 768, the host gets 560,
    // and 104 remain on each side.
    host->setMaximumWidth(560);
    page->addStretch();
    page->addWidget(host, 1);
    page->addStretch();
    m_stack = new QStackedLayout(host);
    // The loop index serves as page number, m_columns index and integer value of View at once, and
    // refresh() selects a page with int(m_view). A new View value therefore needs this count and
    // the array size in the header raised together, with its place in the enum matching its page.
    for (int i = 0; i < 6; ++i) {
        auto *viewPage = new QWidget;
        viewPage->setObjectName(QStringLiteral("setupView%1").arg(i));
        m_columns[i] = new QVBoxLayout(viewPage);
        m_columns[i]->setContentsMargins(0, 0, 0, 0);
        m_columns[i]->setSpacing(16);
        m_stack->addWidget(viewPage);
    }

    // Loading.
    {
        auto *c = m_columns[int(View::loading)];
        c->addStretch(1);
        auto *ring = new BusyRing(36);
        ring->setObjectName(QStringLiteral("setupLoadingIndicator"));
        c->addWidget(ring, 0, Qt::AlignHCenter);
        c->addWidget(label(QStringLiteral("در حال راه\u200Cاندازی..."),
                           QStringLiteral("setupLoadingText")));
        c->addStretch(1);
    }
    // Error.
    {
        auto *c = m_columns[int(View::error)];
        c->addStretch(1);
        m_errorIcon = label();
        c->addWidget(m_errorIcon);
        m_errorText = label({}, QStringLiteral("setupErrorText"));
        c->addWidget(m_errorText);
        auto *retry = wideButton(QStringLiteral("تلاش مجدد"), QStringLiteral("setupRetryButton"));
        // While setupError() holds a value and nothing is loading, chooseView() keeps returning
        // the error page, so the old error is dropped before the new request is made.
        connect(retry, &QPushButton::clicked, this, [this] {
            if (m_twoFactor)
                m_twoFactor->clearSetupError();
            startSetup();
        });
        c->addWidget(retry);
        c->addStretch(1);
    }
    // Before any set-up data.
    {
        auto *c = m_columns[int(View::introduction)];
        auto *card = raisedCard();
        auto *cc = new QVBoxLayout(card);
        cc->setContentsMargins(20, 20, 20, 20);
        cc->setSpacing(12);
        m_introIcon = label();
        cc->addWidget(m_introIcon);
        cc->addWidget(label(QStringLiteral("احراز هویت دو مرحله\u200Cای"),
                            QStringLiteral("setupIntroTitle")));
        cc->addWidget(label(QStringLiteral(
            "با فعال\u200Cسازی این قابلیت، امنیت حساب شما به میزان قابل توجهی افزایش "
            "می\u200Cیابد. پس از ورود با نام کاربری و رمز عبور، باید کد تأیید از برنامه "
            "Authenticator را نیز وارد کنید.")));
        auto *start = wideButton(QStringLiteral("شروع راه\u200Cاندازی"),
                                 QStringLiteral("setupStartButton"));
        connect(start, &QPushButton::clicked, this, [this] { startSetup(); });
        cc->addWidget(start);
        c->addWidget(card);
        c->addStretch(1);
    }
    // Step 1: the QR image.
    {
        auto *c = m_columns[int(View::qrCode)];
        // Kept as a member because rebuildQr() later appends the QR widget to this card's layout,
        // where it lands below the heading and the instruction.
        m_qrCard = raisedCard();
        auto *cc = new QVBoxLayout(m_qrCard);
        cc->setContentsMargins(16, 16, 16, 16);
        cc->setSpacing(12);
        cc->addWidget(label(QStringLiteral("مرحله ۱ از ۳: اسکن QR Code"),
                            QStringLiteral("setupStepHeading")));
        cc->addWidget(label(QStringLiteral("لطفاً QR code زیر را با برنامه Authenticator اسکن کنید")));
        c->addWidget(m_qrCard);
        auto *next = wideButton(QStringLiteral("ادامه"), QStringLiteral("setupContinueButton"));
        // Moving on from the QR page is a purely local step: no request is sent. The flag stays
        // set afterwards, so chooseView() no longer falls through to the QR page. refresh() has to
        // run before setFocus() so that the field's page is already the visible one.
        connect(next, &QPushButton::clicked, this, [this] {
            m_verificationShown = true;
            refresh();
            m_codeField->setFocus();
        });
        c->addWidget(next);
        c->addStretch(1);
    }
    // Step 2: the first code.
    {
        auto *c = m_columns[int(View::verification)];
        c->addWidget(label(QStringLiteral("مرحله ۲ از ۳: تأیید کد"),
                           QStringLiteral("setupStepHeading")));
        c->addWidget(label(
            QStringLiteral("کد ۶ رقمی نمایش داده شده در برنامه Authenticator را وارد کنید")));
        auto *card = raisedCard();
        auto *cc = new QVBoxLayout(card);
        cc->setContentsMargins(16, 16, 16, 16);
        cc->setSpacing(12);
        m_codeField = new QLineEdit;
        m_codeField->setObjectName(QStringLiteral("setupCodeField"));
        m_codeField->setAlignment(Qt::AlignCenter);
        // Pasted text is cut to six characters as well, so the equality test in the handler below
        // is enough and no longer text has to be considered.
        m_codeField->setMaxLength(kCodeLength);
        m_codeField->setInputMethodHints(Qt::ImhDigitsOnly);
        m_codeField->setPlaceholderText(QStringLiteral("۰ ۰ ۰ ۰ ۰ ۰"));
        // Keeps the digits in left-to-right order even when the rest of the page is laid out right
        // to left.
        m_codeField->setLayoutDirection(Qt::LeftToRight);
        m_codeField->setMinimumWidth(0);
        // Six characters submit at once, unless a check is still running: its answer comes
        // first (one check at a time). Enter submits nothing.
        connect(m_codeField, &QLineEdit::textChanged, this, [this](const QString &text) {
            if (text.size() == kCodeLength && m_twoFactor && !m_twoFactor->isVerifying())
                verifyCode();
        });
        cc->addWidget(m_codeField);
        m_verifyErrorBox = new QFrame;
        m_verifyErrorBox->setObjectName(QStringLiteral("setupVerifyErrorBox"));
        auto *row = new QHBoxLayout(m_verifyErrorBox);
        row->setContentsMargins(10, 8, 10, 8);
        m_verifyErrorIcon = new QLabel;
        row->addWidget(m_verifyErrorIcon, 0, Qt::AlignTop);
        // Leading alignment follows the layout direction, so the message starts next to its icon
        // in both right-to-left and left-to-right layouts.
        m_verifyErrorText = label({}, QStringLiteral("setupVerifyErrorText"),
                                  Qt::AlignLeading | Qt::AlignVCenter);
        row->addWidget(m_verifyErrorText, 1);
        m_verifyErrorBox->hide();
        cc->addWidget(m_verifyErrorBox);
        m_verifyButton = wideButton(QStringLiteral("تأیید کد"), QStringLiteral("setupVerifyButton"));
        // The layout sits on the button itself, so the ring is drawn inside it. refresh() empties
        // the caption while the ring is visible; otherwise the two would overlap.
        auto *busy = new QHBoxLayout(m_verifyButton);
        m_verifyRing = new BusyRing(20);
        m_verifyRing->setObjectName(QStringLiteral("setupVerifyBusyIndicator"));
        m_verifyRing->hide();
        busy->addWidget(m_verifyRing, 0, Qt::AlignCenter);
        connect(m_verifyButton, &QPushButton::clicked, this, [this] { verifyCode(); });
        cc->addWidget(m_verifyButton);
        c->addWidget(card);
        c->addStretch(1);
    }
    // Step 3: the backup codes.
    {
        auto *c = m_columns[int(View::backupCodes)];
        m_doneIcon = label();
        c->addWidget(m_doneIcon);
        c->addWidget(label(QStringLiteral("مرحله ۳ از ۳: کدهای پشتیبان"),
                           QStringLiteral("setupStepHeading")));
        c->addWidget(label(QStringLiteral("احراز هویت دو مرحله\u200Cای با موفقیت فعال شد!"),
                           QStringLiteral("setupDoneText")));
        c->addWidget(label(QStringLiteral("کدهای پشتیبان زیر را در جای امنی ذخیره کنید.")));
        auto *codes = raisedCard();
        auto *kc = new QVBoxLayout(codes);
        kc->setContentsMargins(16, 16, 16, 16);
        kc->addWidget(label(QStringLiteral("کدهای پشتیبان یک\u200Cبار مصرف"),
                            QStringLiteral("setupCodesHeading"),
                            Qt::AlignLeading | Qt::AlignVCenter));
        // A layout of its own for the code rows lets rebuildBackupCodes() empty it completely
        // without touching the heading or the warning. It is also created after the icons, columns
        // and back button that restyle() touches, which is why changeEvent() can test this one
        // pointer.
        m_codeRows = new QVBoxLayout;
        m_codeRows->setSpacing(6);
        kc->addLayout(m_codeRows);
        kc->addWidget(label(QStringLiteral("⚠️ این کدها فقط یک\u200Cبار نمایش داده می\u200Cشوند. "
                                           "لطفاً آن\u200Cها را ذخیره کنید."),
                            QStringLiteral("setupCodesWarning")));
        c->addWidget(codes);
        auto *finish = wideButton(QStringLiteral("اتمام راه\u200Cاندازی"),
                                  QStringLiteral("setupFinishButton"));
        connect(finish, &QPushButton::clicked, this, [this] { Q_EMIT finished(QVariant(true)); });
        c->addWidget(finish);
        c->addStretch(1);
    }

    if (m_twoFactor)
        connect(m_twoFactor, &TwoFactorProvider::changed, this, [this] { refresh(); });
    // Runs while m_view is still the introduction, so the backup rows are left alone. refresh()
    // then picks the page from what the provider already holds, which may be set-up data from
    // before.
    restyle();
    refresh();

    // After the first frame.
    QPointer<TwoFactorSetupScreen> self(this);
    // A zero timer fires when control is back in the event loop, so the constructor has returned
    // before the request begins and changed can arrive for it.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->startSetup();
    });
}

TwoFactorSetupScreen::~TwoFactorSetupScreen() = default;

// Measures the whole window, not this widget, so a screen embedded in a wide window counts as
// wide. The comparison is strict: 359 is compact, 360 is not.
bool TwoFactorSetupScreen::isCompact() const
{
    const QWidget *w = window();
    return (w ? w->width() : width()) < kCompactWidth;
}

void TwoFactorSetupScreen::startSetup()
{
    if (!m_twoFactor)
        return;
    // The outcome is not read here. It comes back through the changed signal, after which
    // refresh() looks at isLoading(), setupError() and setupData().
    auto task = m_twoFactor->setupTwoFactor(m_userId, m_userEmail);
    Q_UNUSED(task);
}

// The order of the tests is the priority of the pages, so moving one changes what the user sees
// when several conditions hold at once.
TwoFactorSetupScreen::View TwoFactorSetupScreen::chooseView() const
{
    if (!m_twoFactor)
        return View::introduction;
    // Tested before the error, so a running request shows the ring even if an earlier error is
    // still stored.
    if (m_twoFactor->isLoading())
        return View::loading;
    if (m_twoFactor->setupError())
        return View::error;
    // Missing data leads back to the introduction only until the continue button has been pressed;
    // after that the verification page stays even if the data goes away.
    if (!m_twoFactor->setupData() && !m_verificationShown)
        return View::introduction;
    // Both conditions are needed. Codes that the provider holds without a code confirmed on this
    // screen do not open the page, and a confirmed code without backup codes leaves the
    // verification page in place.
    if (m_codeConfirmed && m_twoFactor->backupCodes())
        return View::backupCodes;
    if (m_verificationShown)
        return View::verification;
    return View::qrCode;
}

// Can be run any number of times, as it derives the widgets' state afresh from the provider and
// the flags. The page content is rebuilt before the stack switches, so a page is filled when it
// appears.
void TwoFactorSetupScreen::refresh()
{
    m_view = chooseView();
    if (m_twoFactor) {
        m_errorText->setText(m_twoFactor->setupError().value_or(QString()));
        const auto error = m_twoFactor->verificationError();
        m_verifyErrorText->setText(error.value_or(QString()));
        m_verifyErrorBox->setVisible(error.has_value());
        const bool verifying = m_twoFactor->isVerifying();
        m_verifyButton->setEnabled(!verifying);
        m_verifyRing->setVisible(verifying);
        m_verifyButton->setText(verifying ? QString() : QStringLiteral("تأیید کد"));
    }
    // The QR and backup contents are built only when their page is chosen. chooseView() returns
    // these two pages only with a provider present, which the rebuild methods rely on when they
    // use m_twoFactor.
    if (m_view == View::qrCode)
        rebuildQr();
    if (m_view == View::backupCodes)
        rebuildBackupCodes();
    m_stack->setCurrentIndex(int(m_view));
}

void TwoFactorSetupScreen::rebuildQr()
{
    const auto &data = m_twoFactor->setupData();
    if (!data)
        return;
    // The changed signal also arrives for unrelated updates, such as a check starting. Comparing
    // secret and image keeps the existing widget in those cases; a null m_qrDisplay always leads
    // to a new one.
    if (m_qrDisplay && data->secret == m_shownSecret && data->qrCode == m_shownQr)
        return;
    // Deleting a widget also takes it out of its layout, and deleting null on the first run does
    // nothing. The pointer is given its new value a few lines below, before anything else reads
    // it.
    delete m_qrDisplay;
    m_shownSecret = data->secret;
    m_shownQr = data->qrCode;
    QPointer<TwoFactorSetupScreen> self(this);
    // The size is fixed at creation, 220 for a compact window and 260 otherwise, so a change of
    // class needs a new widget. The callback holds a QPointer and does nothing once the screen is
    // gone; the copied flag only picks the message colour.
    m_qrDisplay = new QrCodeDisplay(data->qrCode, data->secret, isCompact() ? 220 : 260, nullptr,
                                    [self](bool copied, const QString &text) {
                                        if (self)
                                            AdminMessage::show(self, text,
                                                               copied ? MessageColors::success
                                                                      : MessageColors::error);
                                    });
    m_qrCard->layout()->addWidget(m_qrDisplay);
}

void TwoFactorSetupScreen::rebuildBackupCodes()
{
    const QStringList codes = m_twoFactor->backupCodes().value_or(QStringList());
    // The row count is checked too because restyle() clears m_shownCodes to force a rebuild. If
    // the provider's list were empty by then, the two lists would match while old rows were still
    // in the layout.
    if (codes == m_shownCodes && m_codeRows->count() == codes.size())
        return;
    m_shownCodes = codes;
    // takeAt() hands the item over to the caller, and a layout item does not own its widget, so
    // both are deleted. Taking index 0 repeatedly works because the remaining items move up.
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
        auto *badge = new QLabel(QString::number(i + 1));
        badge->setObjectName(QStringLiteral("setupBackupCodeNumber"));
        badge->setAlignment(Qt::AlignCenter);
        // The fixed 26 pixel square and the 13 pixel radius in the style sheet together make a
        // circle, so the two numbers have to change together.
        badge->setFixedSize(26, 26);
        h->addWidget(badge);
        auto *code = new QLabel(codes.at(i));
        code->setObjectName(QStringLiteral("setupBackupCodeText"));
        code->setTextInteractionFlags(Qt::TextSelectableByMouse);
        h->addWidget(code);
        h->addStretch(1);
        auto *copy = new QPushButton;
        copy->setObjectName(QStringLiteral("setupBackupCodeCopy"));
        copy->setFlat(true);
        copy->setCursor(Qt::PointingHandCursor);
        copy->setFixedSize(36, 36);
        // The colour is painted into the pixmap, so a new style sheet cannot change it. That is
        // the reason a theme change rebuilds these rows.
        copy->setIcon(QIcon(copyIconPixmap(20, theme.scheme.primary, devicePixelRatioF())));
        copy->setAccessibleName(codes.at(i));
        // The handler captures its own copy of the string, because the local list is gone by the
        // time the button is clicked.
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
    AdminMessage::show(this, QStringLiteral("کد پشتیبان کپی شد"));
}

// Reached from the verify button and from the sixth typed character. The provider's isVerifying()
// is the gate that keeps both routes from running two checks together.
QCoro::Task<void> TwoFactorSetupScreen::verifyCode()
{
    if (!m_twoFactor || m_twoFactor->isVerifying())
        co_return;
    const QString code = m_codeField->text().trimmed();
    // The length is tested after trimming. Typing "12345 " reaches six characters and starts this
    // method, but five remain after the trim, so the user gets the length message and nothing is
    // sent.
    if (code.size() != kCodeLength) {
        AdminMessage::show(this, kCodeLengthMessage);
        co_return;
    }
    QPointer<TwoFactorSetupScreen> self(this);
    auto request = m_twoFactor->verifyTwoFactorSetup(m_userId, code);
    const TwoFactorVerificationResult result = co_await request;
    // The screen may be destroyed while the request is pending, so no member may be touched
    // between the co_await and this test.
    if (!self)
        co_return;
    if (result.success) {
        // The flag has to be set before refresh(), since chooseView() requires it for the backup
        // page. A changed signal that arrived during the request still found it false, so this
        // explicit refresh is what moves the screen on.
        m_codeConfirmed = true;
        refresh();
    } else {
        m_codeField->clear();
    }
}

void TwoFactorSetupScreen::restyle()
{
    const auto &theme = AppThemeApplier::current();
    const bool compact = isCompact();
    const int dark = theme.isDark() ? 1 : 0;
    // Applying a style sheet can itself raise a palette change, which leads back here through
    // changeEvent(). The new values are stored before setStyleSheet(), so the nested call stops at
    // this test. The initial -1 and empty optional let the first call through.
    if (m_styledDark == dark && m_styledCompact == compact)
        return;
    const bool themeChanged = m_styledDark != dark;
    m_styledDark = dark;
    m_styledCompact = compact;
    const QString primary = theme.scheme.primary.name();
    const QString onSurface = theme.scheme.onSurface.name();
    const QString card = dark ? QStringLiteral("#2C2C2C") : QStringLiteral("#FFFFFF");
    const QString page = dark ? QStringLiteral("#121212") : QStringLiteral("#F8FAFC");
    // The first arg() call fills %1 to %5 together: primary, text, page, card and error colour.
    // Each later call fills the lowest number left, so the title size must come before the heading
    // size: a compact window gives %6 = 16 and %7 = 15.
    setStyleSheet(
        QStringLiteral(
            "#adminTwoFactorSetupScreen, #setupContent { background: %3; }"
            "QWidget { font-family: Vazirmatn; }"
            "QLabel { color: %2; }"
            "#setupTitleBar { background: %1; }"
            "#setupTitle { color: white; font-size: %6px; font-weight: bold; }"
            "#setupBackButton { border: none; background: transparent; }"
            "QFrame[setupCard=\"true\"] { background: %4; border: 1px solid "
            "  rgba(128,128,128,0.25); border-radius: 16px; }"
            "#setupStepHeading, #setupIntroTitle, #setupCodesHeading { font-weight: bold;"
            "  font-size: %7px; }"
            "#setupDoneText { color: #2E7D32; font-weight: bold; }"
            "#setupCodeField { font-size: 24px; letter-spacing: 8px; padding: 10px;"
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
            "#setupCodesWarning { color: #EF6C00; font-style: italic; }")
            .arg(primary, onSurface, page, card, theme.scheme.error.name())
            .arg(compact ? 16 : 18)
            .arg(compact ? 15 : 17));
    const qreal ratio = devicePixelRatioF();
    m_errorIcon->setPixmap(appIconPixmap(AppIcon::error, 56, theme.scheme.error, ratio));
    m_introIcon->setPixmap(appIconPixmap(AppIcon::shield, 56, theme.scheme.primary, ratio));
    m_doneIcon->setPixmap(appIconPixmap(AppIcon::checkCircle, 72, QColor(0x2E, 0x7D, 0x32), ratio));
    m_verifyErrorIcon->setPixmap(appIconPixmap(AppIcon::error, 20, theme.scheme.error, ratio));
    // Back points towards the start of the line, which is the right-hand side in a right-to-left
    // layout.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    m_back->setIcon(QIcon(appIconPixmap(rtl ? AppIcon::chevronRight : AppIcon::chevronLeft, 24,
                                        Qt::white, ratio)));
    for (auto *column : m_columns)
        column->setSpacing(compact ? 12 : 16);
    // Forgetting the shown codes makes the next rebuildBackupCodes() replace the rows and their
    // tinted icons. If another page is showing, that waits until refresh() reaches the backup
    // page.
    if (themeChanged) {
        m_shownCodes.clear();
        if (m_view == View::backupCodes)
            rebuildBackupCodes();
    }
}

void TwoFactorSetupScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Resizing within the same width class costs only this comparison. Going from 400 to 350
    // crosses the limit of 360 and restyles once.
    if (m_styledCompact != isCompact()) {
        restyle();
        // The image size follows the window class.
        if (m_qrDisplay) {
            delete m_qrDisplay;
            // The null pointer makes rebuildQr() build a new widget although secret and image are
            // unchanged. On another page it stays null until refresh() next chooses the QR page.
            m_qrDisplay = nullptr;
            if (m_view == View::qrCode)
                rebuildQr();
        }
    }
}

void TwoFactorSetupScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (!m_codeRows)
        return;
    if (event->type() == QEvent::LayoutDirectionChange) {
        // A change of direction alters neither theme nor width, so restyle() would return early
        // and keep the old arrow. The value -1 matches no theme and forces a full pass.
        m_styledDark = -1;
        restyle();
    } else if (event->type() == QEvent::PaletteChange) {
        restyle();
    }
}

} // namespace admin
