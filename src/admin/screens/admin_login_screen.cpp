/*
 * Builds the administrator sign-in form and runs one sign-in at a time. The button and Enter in
 * the password field both start login(), which checks the fields, shows the busy state, awaits the
 * provider and then queues a signal for the dashboard or the second-factor step, or shows an error
 * bar. Navigation is left to whoever listens to those signals. The loading flag guards against
 * overlapping runs, and a remembered light/dark value keeps palette events from restyling in a
 * loop. Styling comes last in the constructor because it writes to widgets built earlier.
 */
#include "admin/screens/admin_login_screen.h"

#include "admin/models/console_failure_text.h"
#include "admin/providers/admin_provider.h"
#include "admin/widgets/raised_card.h"
#include "utils/owned_task.h"
#include "widgets/app_icons.h"
#include "widgets/app_message.h"
#include "widgets/app_theme_applier.h"
#include "widgets/busy_ring.h"
#include "widgets/field_end_button.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace admin {

namespace {

// Starts hidden and without a parent; the layout it is added to takes it over. The object name
// matters, since the style sheet in restyle() colours the label by it.
QLabel *fieldError(const QString &name)
{
    auto *label = new QLabel;
    label->setObjectName(name);
    label->setWordWrap(true);
    label->hide();
    return label;
}

// The placeholder doubles as the accessible name, so the field needs no separate label. The icon
// is drawn once in a fixed grey and is not redrawn when the theme changes.
QLineEdit *field(const QString &name, const QString &placeholder, AppIcon icon)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setPlaceholderText(placeholder);
    edit->setAccessibleName(placeholder);
    edit->setMinimumWidth(0);
    edit->setMinimumHeight(44);
    edit->addAction(QIcon(appIconPixmap(icon, 20, QColor(0xFF757575), 2.0)),
                    QLineEdit::LeadingPosition);
    return edit;
}

// An eye, struck through when crossed: the password toggle's two faces.
QPixmap eyePixmap(bool crossed, qreal dpr)
{
    // Coordinates below are in logical pixels on a 20 by 20 canvas. At a ratio of 2 the pixmap
    // holds 40 by 40 real pixels, and setting the ratio before painting lets the same numbers fill
    // it.
    const int size = 20;
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor grey(0xFF757575);
    p.setPen(QPen(grey, 1.6));
    QPainterPath outline;
    // Two quadratic curves meet at (2, 10) and (18, 10). A curve reaches half way to its control
    // point: with ends at y 10 and control at y 2 the upper lid peaks at y 6, and the lower one
    // likewise reaches y 14.
    outline.moveTo(2, 10);
    outline.quadTo(10, 2, 18, 10);
    outline.quadTo(10, 18, 2, 10);
    p.drawPath(outline);
    // The brush is set after the outline is drawn, so the lids stay hollow and the pupil is
    // filled.
    p.setBrush(grey);
    p.drawEllipse(QPointF(10, 10), 2.6, 2.6);
    if (crossed)
        p.drawLine(QPointF(3, 17), QPointF(17, 3));
    return pm;
}

} // namespace

AdminLoginScreen::AdminLoginScreen(AdminProvider *provider, QWidget *parent)
    : Page(parent), m_provider(provider)
{
    setObjectName(QStringLiteral("adminLoginScreen"));
    setAutoFillBackground(true);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("adminLoginContent"));
    scroll->setWidget(content);
    auto *page = new QHBoxLayout(content);
    page->setContentsMargins(16, 24, 16, 24);
    // The host grows to 440 and the stretches share what is left, which centres the column. In a
    // content width of 1000, the margins leave 968, so each side gets 264; on a narrow window the
    // host takes the full width between the margins.
    auto *host = new QWidget;
    host->setMaximumWidth(440);
    page->addStretch();
    page->addWidget(host, 1);
    page->addStretch();
    auto *column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // Pairs with the stretch after the back button to centre the column vertically when the window
    // is taller than the form.
    column->addStretch(1);

    m_badge = new QLabel;
    m_badge->setObjectName(QStringLiteral("adminLoginBadge"));
    m_badge->setFixedSize(80, 80);
    m_badge->setAlignment(Qt::AlignCenter);
    column->addWidget(m_badge, 0, Qt::AlignHCenter);
    m_title = new QLabel(QStringLiteral("پنل مدیریت وندری مل"));
    m_title->setObjectName(QStringLiteral("adminLoginTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    m_subtitle = new QLabel(QStringLiteral("ورود به بخش مدیریت سیستم"));
    m_subtitle->setObjectName(QStringLiteral("adminLoginSubtitle"));
    m_subtitle->setAlignment(Qt::AlignCenter);
    m_subtitle->setWordWrap(true);
    column->addWidget(m_subtitle);

    auto *card = new RaisedCard;
    card->setObjectName(QStringLiteral("adminLoginCard"));
    auto *form = new QVBoxLayout(card);
    form->setSpacing(10);
    auto *heading = new QLabel(QStringLiteral("ورود به پنل مدیریت"));
    heading->setObjectName(QStringLiteral("adminLoginHeading"));
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    form->addWidget(heading);
    m_notice = new QLabel;
    m_notice->setObjectName(QStringLiteral("adminLoginNotice"));
    m_notice->setWordWrap(true);
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->hide();
    form->addWidget(m_notice);
    m_username = field(QStringLiteral("adminUsernameField"), QStringLiteral("نام کاربری"),
                       AppIcon::accountCircle);
    form->addWidget(m_username);
    m_usernameError = fieldError(QStringLiteral("adminUsernameError"));
    form->addWidget(m_usernameError);
    m_password = field(QStringLiteral("adminPasswordField"), QStringLiteral("رمز عبور"),
                       AppIcon::lock);
    m_password->setEchoMode(QLineEdit::Password);
    m_eye = new QPushButton;
    m_eye->setObjectName(QStringLiteral("adminPasswordToggle"));
    m_eye->setFlat(true);
    m_eye->setCursor(Qt::PointingHandCursor);
    m_eye->setFixedSize(32, 32);
    // Focus by Tab alone: a click on the eye leaves the cursor in the password field.
    m_eye->setFocusPolicy(Qt::TabFocus);
    connect(m_eye, &QPushButton::clicked, this, [this] { togglePassword(); });
    FieldEndButton::attach(m_password, m_eye);
    form->addWidget(m_password);
    m_passwordError = fieldError(QStringLiteral("adminPasswordError"));
    form->addWidget(m_passwordError);

    m_submit = new QPushButton(QStringLiteral("ورود به پنل مدیریت"));
    m_submit->setObjectName(QStringLiteral("adminLoginButton"));
    m_submit->setMinimumHeight(48);
    m_submit->setCursor(Qt::PointingHandCursor);
    // Ignoring the text's width lets the label be emptied during loading without the button
    // changing size.
    m_submit->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // The ring sits in a layout inside the button itself, so it appears where the text was.
    auto *ringRow = new QHBoxLayout(m_submit);
    m_ring = new BusyRing(20);
    m_ring->setObjectName(QStringLiteral("adminLoginBusy"));
    m_ring->setColor(Qt::white);
    m_ring->hide();
    ringRow->addWidget(m_ring, 0, Qt::AlignCenter);
    connect(m_submit, &QPushButton::clicked, this,
            [this] { OwnedTask::start(this, login(), "login"); });
    // A field's "please enter" goes as soon as the field is filled, not at the next press.
    connect(m_username, &QLineEdit::textChanged, m_usernameError, [this](const QString &text) {
        if (!text.isEmpty())
            m_usernameError->hide();
    });
    connect(m_password, &QLineEdit::textChanged, m_passwordError, [this](const QString &text) {
        if (!text.isEmpty())
            m_passwordError->hide();
    });
    // Enter (the keypad's too) in the password sends the form, as the button does; login()
    // ignores a second press while one runs.
    connect(m_password, &QLineEdit::returnPressed, this, [this] {
        if (m_submit->isEnabled())
            OwnedTask::start(this, login(), "login");
    });
    form->addWidget(m_submit);
    column->addWidget(card);

    m_back = new QPushButton(QStringLiteral("بازگشت به برنامه اصلی"));
    m_back->setObjectName(QStringLiteral("adminBackToApp"));
    m_back->setFlat(true);
    m_back->setCursor(Qt::PointingHandCursor);
    // The screen does not navigate by itself; it asks for the main route and leaves the rest to
    // the receiver.
    connect(m_back, &QPushButton::clicked, this,
            [this] { Q_EMIT replaceRequested(QStringLiteral("/")); });
    column->addWidget(m_back, 0, Qt::AlignHCenter);
    column->addStretch(1);

    // Each call moves its second widget to just behind the first, so the calls must go from the
    // top of the form down. Placing the back button before moving the submit button would separate
    // the two.
    setTabOrder(m_username, m_password);
    setTabOrder(m_password, m_submit);
    setTabOrder(m_submit, m_back);
    // Must follow the creation of the badge and the eye, as both get their pixmaps here.
    restyle();
}

void AdminLoginScreen::restyle()
{
    const auto &theme = AppThemeApplier::current();
    // A style sheet change raises a palette change of its own: restyle only for a new theme.
    if (m_styledDark == int(theme.isDark()))
        return;
    // Stored before the style sheet is set: the palette change that this raises comes back through
    // changeEvent(), and must find the new value already in place to stop there.
    m_styledDark = int(theme.isDark());
    const QString primary = theme.scheme.primary.name();
    QColor text = theme.scheme.onSurface;
    // Alpha survives only in the HexArgb form of the name; the default form drops it. 0.7 becomes
    // a leading b3 and the fill's 0.5 a leading 80.
    QColor muted = text;
    muted.setAlphaF(0.7);
    QColor fill = theme.scheme.surface;
    fill.setAlphaF(0.5);
    const QString error = theme.scheme.error.name();
    // The placeholders are, in order: surface, primary, muted text, text, field fill, error. A new
    // colour has to be added at the end of both the sheet's numbering and the argument list.
    setStyleSheet(
        QStringLiteral(
            "#adminLoginScreen, #adminLoginContent { background: %1; }"
            "#adminLoginScreen QLabel, #adminLoginScreen QLineEdit,"
            " #adminLoginScreen QPushButton { font-family: Vazirmatn; }"
            "#adminLoginBadge { background: %2; border-radius: 20px; }"
            "#adminLoginTitle { color: %2; font-size: 24px; font-weight: bold; }"
            "#adminLoginSubtitle { color: %3; font-size: 13px; }"
            "#adminLoginHeading { color: %4; font-size: 18px; font-weight: bold; }"
            "QLineEdit { background: %5; color: %4; border: 1px solid rgba(128,128,128,0.5);"
            "  border-radius: 12px; padding: 6px 8px; }"
            "QLineEdit:focus { border: 2px solid %2; }"
            "#adminUsernameError, #adminPasswordError { color: %6; font-size: 12px; }"
            "#adminLoginNotice { color: %6; font-size: 13px; border: 1px solid %6;"
            "  border-radius: 10px; padding: 8px; }"
            "#adminLoginButton { background: %2; color: white; font-weight: bold;"
            "  border: none; border-radius: 12px; font-size: 15px; }"
            "#adminLoginButton:disabled { background: rgba(128,128,128,0.6); }"
            "#adminPasswordToggle { border: none; background: transparent; }"
            "#adminBackToApp { color: %2; border: none; background: transparent; padding: 8px; }")
            .arg(theme.scheme.surface.name(), primary, muted.name(QColor::HexArgb), text.name(),
                 fill.name(QColor::HexArgb), error));
    // Pixmaps are outside the style sheet's reach, so the badge and the eye are redrawn here at
    // the screen's pixel ratio.
    m_badge->setPixmap(appIconPixmap(AppIcon::shield, 40, Qt::white, devicePixelRatioF()));
    updateEye();
}

void AdminLoginScreen::updateEye()
{
    // The open eye offers to show a hidden password, the crossed one to hide it again.
    m_eye->setIcon(QIcon(eyePixmap(!m_passwordHidden, devicePixelRatioF())));
    m_eye->setAccessibleName(m_passwordHidden ? QStringLiteral("نمایش رمز عبور")
                                              : QStringLiteral("پنهان کردن رمز عبور"));
}

// The flag is the single source for both the echo mode and the icon, so they cannot drift apart.
// The typed text is untouched.
void AdminLoginScreen::togglePassword()
{
    m_passwordHidden = !m_passwordHidden;
    m_password->setEchoMode(m_passwordHidden ? QLineEdit::Password : QLineEdit::Normal);
    updateEye();
}

// Both fields are tested before returning, so two empty fields show both messages at once. Text is
// not trimmed: a single space counts as filled.
bool AdminLoginScreen::validate()
{
    const bool userOk = !m_username->text().isEmpty();
    const bool passwordOk = !m_password->text().isEmpty();
    m_usernameError->setText(QStringLiteral("لطفا نام کاربری را وارد کنید"));
    m_usernameError->setVisible(!userOk);
    m_passwordError->setText(QStringLiteral("لطفا رمز عبور را وارد کنید"));
    m_passwordError->setVisible(!passwordOk);
    return userOk && passwordOk;
}

// Keeps the flag, the button and the ring in step. The flag is what login() tests, and the
// disabled button is what the Enter handler tests.
void AdminLoginScreen::setLoading(bool loading)
{
    m_loading = loading;
    m_submit->setEnabled(!loading);
    m_submit->setText(loading ? QString() : QStringLiteral("ورود به پنل مدیریت"));
    m_ring->setVisible(loading);
}

void AdminLoginScreen::showErrorBar(const QString &text)
{
    AppMessage::queue(this, AppMessageKind::error, text);
}

// An empty text clears the notice and hides its frame, which would otherwise show as an empty box.
void AdminLoginScreen::setNotice(const QString &text)
{
    m_notice->setText(text);
    m_notice->setVisible(!text.isEmpty());
}

QString AdminLoginScreen::notice() const
{
    return m_notice->text();
}

// Returns quietly when a sign-in is running, when there is no provider or when a field is empty.
// Otherwise the form stays busy until the provider answers or throws, and each outcome that finds
// the screen still alive ends the busy state first.
QCoro::Task<void> AdminLoginScreen::login()
{
    if (m_loading || !m_provider)
        co_return;
    if (!validate())
        co_return;
    // Set before the await, because the event loop runs while the coroutine is suspended and
    // another press could arrive then.
    setLoading(true);
    // The screen can be destroyed during the await. This guarded pointer turns null in that case,
    // and it must be tested before any member is touched again.
    QPointer<AdminLoginScreen> self(this);
    QPointer<AdminProvider> provider = m_provider;
    try {
        auto call = provider->login(m_username->text(), m_password->text());
        const LoginResult result = co_await call;
        if (!self)
            co_return;
        setLoading(false);
        if (!result.success) {
            showErrorBar(consoleFailureText(result.message, QStringLiteral("خطا در ورود به سیستم")));
            co_return;
        }
        // Success with this flag set is not yet an entry: the user id and token go to the second
        // step instead of the dashboard. A missing value is passed on as an empty string.
        if (result.requires2FA) {
            const QString userId = result.userId.value_or(QString());
            const QString token = result.twoFaToken.value_or(QString());
            // Emitted from the event loop rather than from inside the coroutine, so a receiver
            // that closes the screen does so after login() has finished. The id and token are
            // captured by value, since the locals are gone by then.
            QTimer::singleShot(0, this, [self, userId, token] {
                if (self)
                    Q_EMIT self->twoFactorRequested(userId, token);
            });
            co_return;
        }
        // Deferred for the same reason as the second-factor signal; the guard covers a screen
        // destroyed before the timer fires.
        QTimer::singleShot(0, this, [self] {
            if (self)
                Q_EMIT self->replaceRequested(QStringLiteral("/admin-dashboard"));
        });
    } catch (const std::exception &e) {
        // The exception may also arrive after the screen is gone, so the same test comes before
        // the form is released.
        if (!self)
            co_return;
        setLoading(false);
        // The exception's own words are no text for people.
        showErrorBar(serverUnreachableText());
    }
}

void AdminLoginScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Palette events can arrive while the constructor is still running. The eye is created after
    // the badge, so its presence means that restyle() has both widgets it draws on.
    if (event->type() == QEvent::PaletteChange && m_eye)
        restyle();
}

} // namespace admin
