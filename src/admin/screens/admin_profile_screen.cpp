#include "admin/screens/admin_profile_screen.h"

#include "admin/models/console_failure_text.h"
#include "admin/models/admin_readers.h"
#include "admin/models/console_input_rules.h"
#include "admin/providers/admin_provider.h"
#include "admin/providers/two_factor_provider.h"
#include "admin/widgets/console_confirmation.h"
#include "admin/widgets/raised_card.h"
#include "platform/clipboard.h"
#include "screens/two_factor_setup_screen.h"
#include "utils/owned_task.h"
#include "widgets/app_button.h"
#include "widgets/app_icons.h"
#include "widgets/app_message.h"
#include "utils/app_colors.h"
#include "widgets/app_theme_applier.h"
#include "widgets/app_bar.h"
#include "widgets/bottom_sheet.h"
#include "widgets/busy_ring.h"
#include "widgets/client_icons.h"
#include "widgets/dialog_presenter.h"
#include "widgets/page_stack.h"
#include "widgets/qr_code_display.h"
#include "widgets/toggle_switch.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPromise>
#include <qcoro/qcorofuture.h>
#include <QPushButton>
#include <QToolButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>
#include <memory>

namespace admin {

namespace {

QLabel *text(const QString &value, const QString &name = {},
             Qt::Alignment alignment = Qt::AlignLeading | Qt::AlignVCenter)
{
    auto *label = new QLabel(value);
    label->setWordWrap(true);
    label->setAlignment(alignment);
    label->setMinimumWidth(0);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

QPushButton *editButton(const QString &name, const QColor &colour, int size,
                        const QString &accessibleName, qreal ratio)
{
    auto *button = new QPushButton;
    button->setObjectName(name);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(size + 12, size + 12);
    button->setIconSize(QSize(size, size));
    button->setIcon(QIcon(clientIconPixmap(ClientIcon::edit, size, colour, ratio)));
    button->setAccessibleName(accessibleName);
    button->setToolTip(accessibleName);
    return button;
}

// A row that answers a click anywhere on it.
class TapRow : public QFrame
{
public:
    explicit TapRow(std::function<void()> action) : m_action(std::move(action))
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_action();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
            event->key() == Qt::Key_Space)
            m_action();
        else
            QFrame::keyPressEvent(event);
    }

private:
    std::function<void()> m_action;
};

// The service's reason, or the page's own text where it gave none.
QString reasonOr(const PageOutcome &outcome, const QString &fallback)
{
    return consoleFailureText(outcome.message, fallback);
}

} // namespace

// --- Change dialog ----------------------------------------------------------------------

ChangeDialog::ChangeDialog(QWidget *parent, const QString &title, QList<ChangeDialogField> fields,
                           Submit submit)
    : QDialog(parent), m_fields(std::move(fields)), m_submit(std::move(submit))
{
    setObjectName(QStringLiteral("adminChangeDialog"));
    setWindowTitle(title);
    setLayoutDirection(Qt::RightToLeft);
    setMinimumWidth(280);
    setStyleSheet(QStringLiteral(
        "QDialog { font-family: Vazirmatn; }"
        "#adminChangeDialogTitle { font-weight: bold; font-size: 17px; }"
        "QLabel[fieldError=\"true\"] { color: #D32F2F; font-size: 12px; }"
        "QLineEdit { border: 1px solid rgba(128,128,128,0.5); border-radius: 8px; padding: 8px; }"
        "#adminChangeDialogSave { background: #1565C0; color: white; border: none;"
        "  border-radius: 8px; padding: 8px 16px; }"
        "#adminChangeDialogCancel { border: none; padding: 8px 12px; }"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 16);
    column->setSpacing(8);
    column->addWidget(text(title, QStringLiteral("adminChangeDialogTitle")));
    for (int i = 0; i < m_fields.size(); ++i) {
        const ChangeDialogField &field = m_fields.at(i);
        column->addWidget(text(field.label, QStringLiteral("adminChangeDialogLabel%1").arg(i)));
        auto *edit = new QLineEdit(field.initialValue);
        edit->setObjectName(QStringLiteral("adminChangeDialogField%1").arg(i));
        edit->setPlaceholderText(field.hint);
        edit->setEchoMode(field.obscured ? QLineEdit::Password : QLineEdit::Normal);
        edit->setInputMethodHints(field.inputHints);
        edit->setMinimumWidth(0);
        column->addWidget(edit);
        auto *error = text({}, QStringLiteral("adminChangeDialogError%1").arg(i));
        error->setProperty("fieldError", true);
        error->hide();
        column->addWidget(error);
        m_edits.append(edit);
        m_errors.append(error);
    }
    m_refusal = text({}, QStringLiteral("adminChangeDialogRefusal"));
    m_refusal->setProperty("fieldError", true);
    m_refusal->hide();
    column->addWidget(m_refusal);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("انصراف"));
    cancel->setObjectName(QStringLiteral("adminChangeDialogCancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    m_save = new QPushButton(QStringLiteral("ذخیره تغییرات"));
    m_save->setObjectName(QStringLiteral("adminChangeDialogSave"));
    m_save->setDefault(true);
    connect(m_save, &QPushButton::clicked, this, &ChangeDialog::save);
    buttons->addWidget(m_save);
    column->addLayout(buttons);
}

QLineEdit *ChangeDialog::field(int index) const
{
    return m_edits.value(index);
}

QString ChangeDialog::errorText(int index) const
{
    QLabel *error = m_errors.value(index);
    return error && !error->isHidden() ? error->text() : QString();
}

QVariantMap ChangeDialog::values() const
{
    QVariantMap values;
    for (int i = 0; i < m_edits.size(); ++i)
        values.insert(QStringLiteral("field%1").arg(i), m_edits.at(i)->text().trimmed());
    return values;
}

QString ChangeDialog::refusalText() const
{
    return m_refusal && !m_refusal->isHidden() ? m_refusal->text() : QString();
}

void ChangeDialog::save()
{
    // One send at a time: a double click or a second Enter sends nothing twice.
    if (m_submitting)
        return;
    bool valid = true;
    for (int i = 0; i < m_fields.size(); ++i) {
        // The check sees what is sent: the text without surrounding blanks.
        const auto problem = m_fields.at(i).check
                                 ? m_fields.at(i).check(m_edits.at(i)->text().trimmed())
                                 : std::nullopt;
        m_errors.at(i)->setText(problem.value_or(QString()));
        m_errors.at(i)->setVisible(problem.has_value());
        valid = valid && !problem;
    }
    if (!valid)
        return;
    if (!m_submit) {
        accept();
        return;
    }
    m_refusal->hide();
    m_submitting = true;
    m_save->setEnabled(false);
    OwnedTask::start(this, send(), "changeDialogSend");
}

QCoro::Task<void> ChangeDialog::send()
{
    QPointer<ChangeDialog> self(this);
    // The function is copied into this frame: the dialog (and its copy) may go while it runs.
    const Submit submit = m_submit;
    QCoro::Task<std::optional<QString>> sending = submit(values());
    const std::optional<QString> refusal = co_await std::move(sending);
    if (!self)
        co_return;
    m_submitting = false;
    m_save->setEnabled(true);
    if (!refusal) {
        accept();
        co_return;
    }
    m_refusal->setText(*refusal);
    m_refusal->show();
}

// --- Profile screen -------------------------------------------------------------------------

AdminProfileScreen::AdminProfileScreen(AdminProvider *admin, TwoFactorProvider *twoFactor,
                                       QWidget *parent)
    : Page(parent), m_admin(admin), m_twoFactor(twoFactor)
{
    setObjectName(QStringLiteral("adminProfileScreen"));
    setAutoFillBackground(true);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *titleBar = new AppBar(this, QStringLiteral("پروفایل و تنظیمات"));
    titleBar->setObjectName(QStringLiteral("adminProfileTitleBar"));
    m_titleBar = titleBar;
    m_back = titleBar->backButton();
    m_back->setObjectName(QStringLiteral("adminProfileBack"));
    // The console's words are Persian whatever the application's language.
    m_back->setAccessibleName(QStringLiteral("بازگشت"));
    m_back->setToolTip(m_back->accessibleName());
    connect(titleBar, &AppBar::backRequested, this, [this] { Q_EMIT backRequested(); });
    titleBar->titleLabel()->setObjectName(QStringLiteral("adminProfileTitle"));
    outer->addWidget(m_titleBar);

    m_stack = new QStackedWidget;
    outer->addWidget(m_stack, 1);
    auto *loading = new QWidget;
    loading->setObjectName(QStringLiteral("adminProfileLoading"));
    auto *loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addStretch(1);
    loadingColumn->addWidget(new BusyRing(36), 0, Qt::AlignHCenter);
    loadingColumn->addWidget(text(QStringLiteral("در حال بارگذاری اطلاعات پروفایل..."), {},
                                  Qt::AlignCenter));
    loadingColumn->addStretch(1);
    m_stack->addWidget(loading);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("adminProfileScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("adminProfileContent"));
    auto *page = new QHBoxLayout(m_content);
    auto *host = new QWidget;
    host->setMaximumWidth(720);
    page->addStretch();
    page->addWidget(host, 1);
    page->addStretch();
    m_contentColumn = new QVBoxLayout(host);
    m_contentColumn->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(m_content);
    m_stack->addWidget(scroll);

    if (m_admin)
        connect(m_admin, &AdminProvider::changed, this, [this] {
            if (m_initialized)
                rebuild();
        });
    if (m_twoFactor)
        connect(m_twoFactor, &TwoFactorProvider::changed, this, [this] {
            if (m_initialized)
                rebuild();
        });
    restyle();
    QPointer<AdminProfileScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->initializeData();
    });
}

AdminProfileScreen::~AdminProfileScreen() = default;

bool AdminProfileScreen::isCompact() const
{
    return width() < kCompactWidth;
}

void AdminProfileScreen::initializeData()
{
    if (m_admin && m_admin->admin() && m_twoFactor)
        m_twoFactor->initialize2FAStatus();
    m_initialized = true;
    rebuild();
}

void AdminProfileScreen::message(const QString &value)
{
    AppMessage::queue(this, AppMessageKind::info, value);
}

void AdminProfileScreen::rebuild()
{
    m_stack->setCurrentIndex(m_initialized ? 1 : 0);
    while (QLayoutItem *item = m_contentColumn->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const bool compact = isCompact();
    const int margin = compact ? 12 : 16;
    m_contentColumn->parentWidget()->parentWidget()->layout()->setContentsMargins(margin, margin,
                                                                                  margin, margin);
    m_contentColumn->setSpacing(compact ? 12 : 16);
    if (m_admin && m_admin->admin())
        m_shownAdmin = m_admin->admin();
    // While signing out the holder is already empty; the page stays as it was until it leaves.
    const bool signedIn = (m_admin && m_admin->admin()) || (m_signingOut && m_shownAdmin);
    if (!signedIn) {
        auto *error = new QWidget;
        error->setObjectName(QStringLiteral("adminProfileSignedOut"));
        auto *column = new QVBoxLayout(error);
        auto *icon = new QLabel;
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(appIconPixmap(AppIcon::error, 64, QColor(0xFFEF4444), devicePixelRatioF()));
        column->addStretch(1);
        column->addWidget(icon);
        column->addWidget(text(QStringLiteral("لطفاً ابتدا وارد شوید"), {}, Qt::AlignCenter));
        auto *login = new QPushButton(QStringLiteral("ورود به سیستم"));
        login->setObjectName(QStringLiteral("adminProfileLogin"));
        login->setProperty("filled", true);
        connect(login, &QPushButton::clicked, this,
                [this] { Q_EMIT replaceAllRequested(kLoginRoute); });
        column->addWidget(login, 0, Qt::AlignHCenter);
        column->addStretch(1);
        m_contentColumn->addWidget(error, 1);
        return;
    }
    m_contentColumn->addWidget(buildProfileHeader());
    m_contentColumn->addWidget(buildSecuritySection());
    m_contentColumn->addWidget(buildAccountSettings());
    m_contentColumn->addWidget(buildDangerZone());
    m_contentColumn->addStretch(1);
}

QWidget *AdminProfileScreen::buildProfileHeader()
{
    const Admin &admin = *m_shownAdmin;
    const bool compact = isCompact();
    const qreal ratio = devicePixelRatioF();
    const QColor primary = AppThemeApplier::current().scheme.primary;
    auto *card = new RaisedCard;
    card->setObjectName(QStringLiteral("adminProfileHeader"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 20, 16, 20);
    column->setSpacing(8);

    const int avatarSide = compact ? 80 : 100;
    auto *avatar = new QLabel;
    avatar->setObjectName(QStringLiteral("adminProfileAvatar"));
    avatar->setFixedSize(avatarSide, avatarSide);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setPixmap(clientIconPixmap(ClientIcon::person, avatarSide * 3 / 5, primary, ratio));
    auto *edit = editButton(QStringLiteral("adminProfileEditAvatar"), Qt::white,
                            compact ? 14 : 16, QStringLiteral("ویرایش پروفایل"), ratio);
    edit->setParent(avatar);
    edit->move(0, avatarSide - edit->height());
    connect(edit, &QPushButton::clicked, this,
            [this] { OwnedTask::start(this, editProfile(), "editProfile"); });
    column->addWidget(avatar, 0, Qt::AlignHCenter);

    auto *nameRow = new QHBoxLayout;
    nameRow->addStretch(1);
    nameRow->addWidget(text(admin.fullName, QStringLiteral("adminProfileFullName"), Qt::AlignCenter));
    auto *editName = editButton(QStringLiteral("adminProfileEditUsername"), primary,
                                18, QStringLiteral("تغییر نام کاربری"), ratio);
    connect(editName, &QPushButton::clicked, this,
            [this] { OwnedTask::start(this, changeUsername(), "changeUsername"); });
    nameRow->addWidget(editName);
    nameRow->addStretch(1);
    column->addLayout(nameRow);
    column->addWidget(text(admin.username, QStringLiteral("adminProfileUsername"), Qt::AlignCenter));

    if (admin.email && !admin.email->isEmpty()) {
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        auto *icon = new QLabel;
        icon->setPixmap(appIconPixmap(AppIcon::mail, 18, QColor(0xFF6B7280), ratio));
        row->addWidget(icon);
        auto *email = text(*admin.email, QStringLiteral("adminProfileEmail"), Qt::AlignCenter);
        email->setWordWrap(false);
        row->addWidget(email, 0);
        auto *editEmail = editButton(QStringLiteral("adminProfileEditEmail"), primary,
                                     16, QStringLiteral("تغییر ایمیل"), ratio);
        connect(editEmail, &QPushButton::clicked, this,
                [this] { OwnedTask::start(this, changeEmail(), "changeEmail"); });
        row->addWidget(editEmail);
        row->addStretch(1);
        column->addLayout(row);
    }
    auto *badge = text(QStringLiteral("مدیر سیستم"), QStringLiteral("adminProfileRoleBadge"),
                       Qt::AlignCenter);
    badge->setWordWrap(false);
    column->addWidget(badge, 0, Qt::AlignHCenter);
    return card;
}

QWidget *AdminProfileScreen::buildSettingItem(const QString &name, int icon, QRgb colour,
                                              const QString &title, const QString &subtitle,
                                              std::function<void()> action)
{
    auto *row = new TapRow(std::move(action));
    row->setObjectName(name);
    row->setProperty("settingRow", true);
    row->setAccessibleName(title);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(8, 8, 8, 8);
    h->setSpacing(12);
    auto *box = new QLabel;
    box->setFixedSize(40, 40);
    box->setAlignment(Qt::AlignCenter);
    const QColor tint = QColor::fromRgba(colour);
    box->setPixmap(appIconPixmap(AppIcon(icon), 22, tint, devicePixelRatioF()));
    box->setStyleSheet(QStringLiteral("background: rgba(%1,%2,%3,0.12); border-radius: 10px;")
                           .arg(tint.red())
                           .arg(tint.green())
                           .arg(tint.blue()));
    h->addWidget(box, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(text(title, QStringLiteral("settingTitle")));
    texts->addWidget(text(subtitle, QStringLiteral("settingSubtitle")));
    h->addLayout(texts, 1);
    auto *chevron = new QLabel;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    chevron->setPixmap(appIconPixmap(rtl ? AppIcon::chevronLeft : AppIcon::chevronRight, 20,
                                     QColor(0xFF9CA3AF), devicePixelRatioF()));
    h->addWidget(chevron);
    return row;
}

QWidget *AdminProfileScreen::buildSecuritySection()
{
    auto *card = new RaisedCard;
    card->setObjectName(QStringLiteral("adminProfileSecurity"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    column->addWidget(text(QStringLiteral("امنیت حساب"), QStringLiteral("adminProfileCardTitle")));
    column->addWidget(build2FASetting());
    column->addWidget(buildSettingItem(
        QStringLiteral("adminProfileChangePassword"), int(AppIcon::password), 0xFF10B981,
        QStringLiteral("تغییر رمز عبور"), QStringLiteral("به\u200Cروزرسانی رمز عبور حساب"),
        [this] { OwnedTask::start(this, changePassword(), "changePassword"); }));
    column->addWidget(buildSettingItem(
        QStringLiteral("adminProfileSessions"), int(AppIcon::history), 0xFFF59E0B,
        QStringLiteral("مدیریت سشن\u200Cها"), QStringLiteral("مشاهده و مدیریت سشن\u200Cهای فعال"),
        [this] { message(QStringLiteral("مدیریت سشن\u200Cها به زودی اضافه خواهد شد")); }));
    return card;
}

QWidget *AdminProfileScreen::build2FASetting()
{
    const bool enabled = m_twoFactor && m_twoFactor->twoFactorStatus() &&
                         m_twoFactor->twoFactorStatus()->twoFactorEnabled;
    const bool compact = isCompact();
    auto *tile = new QFrame;
    tile->setObjectName(QStringLiteral("adminTwoFactorTile"));
    auto *column = new QVBoxLayout(tile);
    column->setContentsMargins(compact ? 10 : 12, 12, compact ? 10 : 12, 12);
    column->setSpacing(10);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    auto *icon = new QLabel;
    icon->setPixmap(appIconPixmap(AppIcon::key, compact ? 22 : 26,
                                  enabled ? QColor(0xFF10B981) : QColor(0xFF9CA3AF),
                                  devicePixelRatioF()));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(text(QStringLiteral("احراز هویت دو مرحله\u200Cای"),
                          QStringLiteral("settingTitle")));
    texts->addWidget(text(enabled ? QStringLiteral("فعال - امنیت حساب شما افزایش یافته است")
                                  : QStringLiteral("غیرفعال - برای امنیت بیشتر فعال کنید"),
                          QStringLiteral("adminTwoFactorSubtitle")));
    row->addLayout(texts, 1);
    if (m_twoFactor && m_twoFactor->isStatusLoading()) {
        auto *ring = new BusyRing(20);
        ring->setObjectName(QStringLiteral("adminTwoFactorLoading"));
        row->addWidget(ring, 0, Qt::AlignVCenter);
    } else {
        auto *toggle = new ToggleSwitch(nullptr, ToggleSwitch::Look::marked);
        toggle->setObjectName(QStringLiteral("adminTwoFactorSwitch"));
        toggle->setAccessibleName(QStringLiteral("احراز هویت دو مرحله\u200Cای"));
        toggle->setChecked(enabled);
        connect(toggle, &QAbstractButton::clicked, this, [this, toggle, enabled](bool on) {
            // The switch shows the status only; the flows change it.
            toggle->setChecked(enabled);
            if (on) {
                OwnedTask::start(this, enable2FA(), "enable2FA");
            } else {
                OwnedTask::start(this, disable2FA(), "disable2FA");
            }
        });
        row->addWidget(toggle, 0, Qt::AlignVCenter);
    }
    column->addLayout(row);
    if (enabled) {
        // Side by side where both labels fit, one above the other in a narrow window.
        m_stackedButtons = width() < 480;
        QBoxLayout *buttons = m_stackedButtons ? static_cast<QBoxLayout *>(new QVBoxLayout)
                                      : static_cast<QBoxLayout *>(new QHBoxLayout);
        buttons->setSpacing(8);
        auto *show = new QPushButton(QStringLiteral("مشاهده کدهای پشتیبان"));
        show->setObjectName(QStringLiteral("adminShowBackupCodes"));
        show->setIcon(QIcon(appIconPixmap(AppIcon::archive, 16, QColor(0xFF1565C0),
                                          devicePixelRatioF())));
        show->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        connect(show, &QPushButton::clicked, this,
                [this] { OwnedTask::start(this, showBackupCodes(), "showBackupCodes"); });
        auto *regenerate = new QPushButton(QStringLiteral("تولید کدهای جدید"));
        regenerate->setObjectName(QStringLiteral("adminRegenerateBackupCodes"));
        regenerate->setIcon(QIcon(appIconPixmap(AppIcon::restart, 16, QColor(0xFFF59E0B),
                                                devicePixelRatioF())));
        regenerate->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        connect(regenerate, &QPushButton::clicked, this, [this] {
            OwnedTask::start(this, regenerateBackupCodes(), "regenerateBackupCodes");
        });
        buttons->addWidget(show, 1);
        buttons->addWidget(regenerate, 1);
        column->addLayout(buttons);
    }
    return tile;
}

QWidget *AdminProfileScreen::buildAccountSettings()
{
    auto *card = new RaisedCard;
    card->setObjectName(QStringLiteral("adminProfileSettings"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    column->addWidget(text(QStringLiteral("تنظیمات حساب"), QStringLiteral("adminProfileCardTitle")));
    column->addWidget(buildSettingItem(
        QStringLiteral("adminProfileLanguage"), int(AppIcon::language), 0xFF8B5CF6,
        QStringLiteral("زبان برنامه"), QStringLiteral("فارسی (پیش\u200Cفرض)"),
        [this] { message(QStringLiteral("تغییر زبان به زودی اضافه خواهد شد")); }));
    column->addWidget(buildSettingItem(
        QStringLiteral("adminProfileNotifications"), int(AppIcon::notifications), 0xFFF59E0B,
        QStringLiteral("اعلان\u200Cها"), QStringLiteral("مدیریت اعلان\u200Cهای سیستم"),
        [this] { message(QStringLiteral("مدیریت اعلان\u200Cها به زودی اضافه خواهد شد")); }));
    column->addWidget(buildSettingItem(
        QStringLiteral("adminProfilePrivacy"), int(AppIcon::shield), 0xFF10B981,
        QStringLiteral("حریم خصوصی"), QStringLiteral("تنظیمات حریم خصوصی"),
        [this] { message(QStringLiteral("تنظیمات حریم خصوصی به زودی اضافه خواهد شد")); }));
    return card;
}

QWidget *AdminProfileScreen::buildDangerZone()
{
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("adminProfileDangerZone"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    auto *head = new QHBoxLayout;
    auto *icon = new QLabel;
    icon->setPixmap(appIconPixmap(AppIcon::warning, 22, QColor(0xFFEF4444), devicePixelRatioF()));
    head->addWidget(icon);
    head->addWidget(text(QStringLiteral("منطقه خطر"), QStringLiteral("adminProfileDangerTitle")), 1);
    column->addLayout(head);
    column->addWidget(text(QStringLiteral("این عملیات\u200Cها غیرقابل بازگشت هستند. لطفاً با احتیاط "
                                          "اقدام کنید."),
                           QStringLiteral("adminProfileDangerText")));
    auto *all = new QPushButton(QStringLiteral("خروج از همه دستگاه\u200Cها"));
    all->setObjectName(QStringLiteral("adminProfileLogoutAll"));
    all->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    all->setMinimumHeight(44);
    connect(all, &QPushButton::clicked, this, [this] {
        message(QStringLiteral("خروج از همه دستگاه\u200Cها به زودی اضافه خواهد شد"));
    });
    column->addWidget(all);
    auto *out = new QPushButton(m_signingOut ? QStringLiteral("در حال خروج...")
                                             : QStringLiteral("خروج از حساب"));
    out->setObjectName(QStringLiteral("adminProfileLogout"));
    out->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    out->setMinimumHeight(44);
    out->setEnabled(!m_signingOut);
    if (m_signingOut) {
        auto *busy = new QHBoxLayout(out);
        busy->setContentsMargins(12, 0, 12, 0);
        auto *ring = new BusyRing(18);
        ring->setObjectName(QStringLiteral("adminProfileLogoutProgress"));
        busy->addWidget(ring, 0, Qt::AlignLeading | Qt::AlignVCenter);
        busy->addStretch(1);
    } else {
        out->setIcon(QIcon(appIconPixmap(AppIcon::lockOpen, 18, Qt::white, devicePixelRatioF())));
    }
    connect(out, &QPushButton::clicked, this,
            [this] { OwnedTask::start(this, logout(), "logout"); });
    column->addWidget(out);
    return card;
}

// --- Flows --------------------------------------------------------------------------------

QCoro::Task<void> AdminProfileScreen::editProfile()
{
    QPointer<AdminProfileScreen> self(this);
    auto *sheet = new BottomSheet(this);
    sheet->setObjectName(QStringLiteral("adminEditProfileSheet"));
    sheet->setLayoutDirection(layoutDirection());
    sheet->setStyleSheet(QStringLiteral("QWidget { font-family: Vazirmatn; }"
                                        "#adminEditProfileTitle { font-weight: bold; font-size: 17px; }"
                                        "QPushButton[sheetRow=\"true\"] { text-align: left;"
                                        "  border: none; padding: 12px; }"));
    auto *column = sheet->column();
    column->addWidget(text(QStringLiteral("ویرایش پروفایل"), QStringLiteral("adminEditProfileTitle"),
                           Qt::AlignCenter));
    int chosen = -1;
    const QStringList labels{QStringLiteral("تغییر نام کاربری"), QStringLiteral("تغییر ایمیل"),
                             QStringLiteral("تغییر رمز عبور")};
    for (int i = 0; i < labels.size(); ++i) {
        auto *row = new QPushButton(labels.at(i));
        row->setObjectName(QStringLiteral("adminEditProfileRow%1").arg(i));
        row->setProperty("sheetRow", true);
        row->setCursor(Qt::PointingHandCursor);
        connect(row, &QPushButton::clicked, sheet, [sheet, &chosen, i] {
            chosen = i;
            sheet->accept();
        });
        column->addWidget(row);
    }
    auto *cancel = new AppButton(QStringLiteral("انصراف"), {}, AppButtonVariant::secondary);
    cancel->setObjectName(QStringLiteral("adminEditProfileCancel"));
    connect(cancel, &QPushButton::clicked, sheet, &QDialog::reject);
    column->addWidget(cancel);
    auto shown = presentAndDispose(sheet);
    co_await shown;
    if (!self)
        co_return;
    if (chosen == 0) {
        auto next = changeUsername();
        co_await next;
    } else if (chosen == 1) {
        auto next = changeEmail();
        co_await next;
    } else if (chosen == 2) {
        auto next = changePassword();
        co_await next;
    }
}

QCoro::Task<void> AdminProfileScreen::showChangeDialog(QString title,
                                                      QList<ChangeDialogField> fields,
                                                      ChangeDialog::Submit submit)
{
    auto *dialog = new ChangeDialog(this, title, std::move(fields), std::move(submit));
    auto shown = presentAndDispose(dialog);
    co_await shown;
}

QCoro::Task<void> AdminProfileScreen::changePassword()
{
    const QList<ChangeDialogField> fields{
        {QStringLiteral("رمز عبور فعلی"), QStringLiteral("رمز عبور فعلی را وارد کنید"), {}, true},
        {QStringLiteral("رمز عبور جدید"), QStringLiteral("رمز عبور جدید را وارد کنید"), {}, true},
        {QStringLiteral("تکرار رمز عبور جدید"), QStringLiteral("رمز عبور جدید را تکرار کنید"), {},
         true}};
    QPointer<AdminProfileScreen> self(this);
    auto flow = showChangeDialog(QStringLiteral("تغییر رمز عبور"), fields,
                                 [self](QVariantMap values)
                                     -> QCoro::Task<std::optional<QString>> {
                                     if (!self)
                                         co_return std::nullopt;
                                     auto sent = self->updatePassword(values);
                                     co_return co_await sent;
                                 });
    co_await flow;
}

QCoro::Task<std::optional<QString>> AdminProfileScreen::updatePassword(QVariantMap values)
{
    QPointer<AdminProfileScreen> self(this);
    if (!m_admin)
        co_return QStringLiteral("خطا در تغییر رمز عبور");
    auto request = m_admin->changePassword(values.value("field0").toString(),
                                           values.value("field1").toString(),
                                           values.value("field2").toString());
    const PageOutcome outcome = co_await request;
    if (!self)
        co_return std::nullopt;
    if (!outcome.ok)
        co_return reasonOr(outcome, QStringLiteral("خطا در تغییر رمز عبور"));
    AppMessage::queue(this, AppMessageKind::success, QStringLiteral("رمز عبور با موفقیت تغییر یافت"));
    co_return std::nullopt;
}

QCoro::Task<void> AdminProfileScreen::changeEmail()
{
    if (!m_admin || !m_admin->admin())
        co_return;
    ChangeDialogField field{QStringLiteral("ایمیل جدید"), QStringLiteral("ایمیل جدید را وارد کنید"),
                            m_admin->admin()->email.value_or(QString()), false,
                            Qt::ImhEmailCharactersOnly,
                            [](const QString &value) -> std::optional<QString> {
                                if (value.isEmpty())
                                    return QStringLiteral("ایمیل الزامی است");
                                if (!ConsoleInputRules::isEmail(value))
                                    return QStringLiteral("فرمت ایمیل نامعتبر است");
                                return std::nullopt;
                            }};
    QPointer<AdminProfileScreen> self(this);
    auto flow = showChangeDialog(QStringLiteral("تغییر ایمیل"), {field},
                                 [self](QVariantMap values)
                                     -> QCoro::Task<std::optional<QString>> {
                                     if (!self)
                                         co_return std::nullopt;
                                     auto sent = self->updateEmail(values);
                                     co_return co_await sent;
                                 });
    co_await flow;
}

QCoro::Task<std::optional<QString>> AdminProfileScreen::updateEmail(QVariantMap values)
{
    QPointer<AdminProfileScreen> self(this);
    if (!m_admin)
        co_return QStringLiteral("خطا در تغییر ایمیل");
    auto request = m_admin->changeEmail(values.value("field0").toString());
    const PageOutcome outcome = co_await request;
    if (!self)
        co_return std::nullopt;
    if (!outcome.ok)
        co_return reasonOr(outcome, QStringLiteral("خطا در تغییر ایمیل"));
    AppMessage::queue(this, AppMessageKind::success, QStringLiteral("ایمیل با موفقیت تغییر یافت"));
    co_return std::nullopt;
}

QCoro::Task<void> AdminProfileScreen::changeUsername()
{
    if (!m_admin || !m_admin->admin())
        co_return;
    ChangeDialogField field{QStringLiteral("نام کاربری جدید"),
                            QStringLiteral("نام کاربری جدید را وارد کنید"),
                            m_admin->admin()->username, false, Qt::ImhNone,
                            [](const QString &value) -> std::optional<QString> {
                                if (value.isEmpty())
                                    return QStringLiteral("نام کاربری الزامی است");
                                if (value.size() < 3)
                                    return QStringLiteral("نام کاربری باید حداقل ۳ کاراکتر باشد");
                                if (!ConsoleInputRules::isUserName(value))
                                    return QStringLiteral("نام کاربری نباید فاصله داشته باشد");
                                return std::nullopt;
                            }};
    QPointer<AdminProfileScreen> self(this);
    auto flow = showChangeDialog(QStringLiteral("تغییر نام کاربری"), {field},
                                 [self](QVariantMap values)
                                     -> QCoro::Task<std::optional<QString>> {
                                     if (!self)
                                         co_return std::nullopt;
                                     auto sent = self->updateUsername(values);
                                     co_return co_await sent;
                                 });
    co_await flow;
}

QCoro::Task<std::optional<QString>> AdminProfileScreen::updateUsername(QVariantMap values)
{
    QPointer<AdminProfileScreen> self(this);
    if (!m_admin)
        co_return QStringLiteral("خطا در تغییر نام کاربری");
    auto request = m_admin->changeUsername(values.value("field0").toString());
    const PageOutcome outcome = co_await request;
    if (!self)
        co_return std::nullopt;
    if (!outcome.ok)
        co_return reasonOr(outcome, QStringLiteral("خطا در تغییر نام کاربری"));
    AppMessage::queue(this, AppMessageKind::success, QStringLiteral("نام کاربری با موفقیت تغییر یافت"));
    co_return std::nullopt;
}

QCoro::Task<void> AdminProfileScreen::logout()
{
    if (m_signingOut || m_askingSignOut || !m_admin)
        co_return;
    QPointer<AdminProfileScreen> self(this);
    // The same question as the drawer's.
    m_askingSignOut = true;
    auto asked = ConsoleConfirmation::askSignOut(this);
    const bool yes = co_await asked;
    if (!self)
        co_return;
    m_askingSignOut = false;
    if (!yes || m_signingOut || !m_admin)
        co_return;
    m_signingOut = true;
    rebuild();
    QPointer<AdminProvider> admin = m_admin;
    bool left = true;
    try {
        auto leave = admin->logout();
        co_await leave;
    } catch (const std::exception &) {
        left = false;
    }
    if (!self)
        co_return;
    if (!left) {
        // The stored sign-in is still there: leaving now would let the next start restore it.
        // The session comes back from storage, so the page and its button stay usable.
        if (admin) {
            auto restore = admin->syncTokenFromStorage();
            co_await restore;
        }
        if (!self)
            co_return;
        m_signingOut = false;
        rebuild();
        AppMessage::queue(this, AppMessageKind::error,
                          QStringLiteral("خروج کامل نشد: اطلاعات ورود ذخیره\u200Cشده حذف نشد. "
                                         "دوباره تلاش کنید."));
        co_return;
    }
    QTimer::singleShot(0, this, [self] {
        if (self)
            Q_EMIT self->replaceAllRequested(kLoginRoute);
    });
}

QCoro::Task<bool> AdminProfileScreen::confirm(QString name, QString title, QString body,
                                              QString confirmText, bool destructive)
{
    ConsoleConfirmation::Keys keys;
    keys.dialog = name;
    return ConsoleConfirmation::ask(this, title, body, confirmText, destructive, keys);
}

QCoro::Task<void> AdminProfileScreen::enable2FA()
{
    if (!m_admin || !m_admin->admin())
        co_return;
    const Admin admin = *m_admin->admin();
    PageStack *navigator = PageStack::of(this, PageStack::Reach::window);
    if (!navigator)
        co_return;
    QPointer<AdminProfileScreen> self(this);
    auto *setup = new ::TwoFactorSetupScreen(admin.id, QStringLiteral("admin"), admin.username,
                                             m_twoFactor);
    setup->setMessageShower(&AppMessage::queueOutcome);
    // The page's answer: true from its last step, nothing from its back arrow or when it goes.
    auto closed = std::make_shared<QPromise<QVariant>>();
    closed->start();
    auto finish = [closed](const QVariant &value) {
        if (!closed->future().isFinished()) {
            closed->addResult(value);
            closed->finish();
        }
    };
    // The window's stack closes the page on either signal; here only the answer is kept.
    connect(setup, &::TwoFactorSetupScreen::finished, setup,
            [finish](const QVariant &value) { finish(value); });
    connect(setup, &::TwoFactorSetupScreen::backRequested, setup, [finish] { finish(QVariant()); });
    connect(setup, &QObject::destroyed, [finish] { finish(QVariant()); });
    navigator->push(setup);
    const QVariant result = co_await closed->future();
    if (!self || result != QVariant(true))
        co_return;
    AppMessage::queue(this, AppMessageKind::success,
                      QStringLiteral("احراز هویت دو مرحله\u200Cای با موفقیت فعال شد"));
    if (m_twoFactor) {
        auto load = m_twoFactor->load2FAStatus();
        co_await load;
    }
}

QCoro::Task<void> AdminProfileScreen::disable2FA()
{
    QPointer<AdminProfileScreen> self(this);
    auto asked = confirm(
        QStringLiteral("adminDisableTwoFactorDialog"),
        QStringLiteral("غیرفعال\u200Cسازی احراز هویت دو مرحله\u200Cای"),
        QStringLiteral("آیا از غیرفعال\u200Cسازی احراز هویت دو مرحله\u200Cای اطمینان دارید؟ این کار "
                       "امنیت حساب شما را کاهش می\u200Cدهد."),
        QStringLiteral("غیرفعال\u200Cسازی"), true);
    const bool confirmed = co_await asked;
    if (!self || !confirmed || !m_admin || !m_admin->admin() || !m_twoFactor)
        co_return;
    QPointer<TwoFactorProvider> twoFactor = m_twoFactor;
    auto request = twoFactor->disableTwoFactor(m_admin->admin()->id);
    const bool done = co_await request;
    if (!self)
        co_return;
    if (done) {
        AppMessage::queue(this, AppMessageKind::success,
                          QStringLiteral("احراز هویت دو مرحله\u200Cای غیرفعال شد"));
        co_return;
    }
    const QString reason = twoFactor ? twoFactor->managementError().value_or(QString()) : QString();
    AppMessage::queue(this, AppMessageKind::error,
                      consoleFailureText(reason, QStringLiteral("خطا در غیرفعال\u200Cسازی")));
}

QCoro::Task<void> AdminProfileScreen::regenerateBackupCodes()
{
    QPointer<AdminProfileScreen> self(this);
    auto asked = confirm(QStringLiteral("adminRegenerateCodesDialog"),
                         QStringLiteral("تولید کدهای پشتیبان جدید"),
                         QStringLiteral("کدهای پشتیبان قبلی شما حذف خواهند شد. آیا مطمئن هستید که "
                                        "می\u200Cخواهید کدهای پشتیبان جدید ایجاد کنید؟"),
                         QStringLiteral("تولید جدید"), true);
    const bool confirmed = co_await asked;
    if (!self || !confirmed || !m_admin || !m_admin->admin() || !m_twoFactor)
        co_return;
    QPointer<TwoFactorProvider> twoFactor = m_twoFactor;
    auto request = twoFactor->regenerateBackupCodes(m_admin->admin()->id);
    const std::optional<QStringList> codes = co_await request;
    if (!self)
        co_return;
    if (!codes) {
        const QString reason =
            twoFactor ? twoFactor->managementError().value_or(QString()) : QString();
        AppMessage::queue(this, AppMessageKind::error,
                          consoleFailureText(reason, QStringLiteral("خطا در ایجاد کدهای پشتیبان")));
        co_return;
    }
    AppMessage::queue(this, AppMessageKind::success, QStringLiteral("کدهای پشتیبان جدید ایجاد شدند"));
    auto next = showBackupCodes();
    co_await next;
}

QCoro::Task<void> AdminProfileScreen::showBackupCodes()
{
    const QStringList codes =
        m_twoFactor ? m_twoFactor->backupCodes().value_or(QStringList()) : QStringList();
    if (codes.isEmpty()) {
        message(QStringLiteral("کد پشتیبانی موجود نیست"));
        co_return;
    }
    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("adminBackupCodesDialog"));
    dialog->setLayoutDirection(layoutDirection());
    dialog->setMinimumWidth(280);
    dialog->setStyleSheet(QStringLiteral(
        "QDialog { font-family: Vazirmatn; }"
        "#backupCodesTitle { font-weight: bold; font-size: 17px; }"
        "#backupCodeNumber { background: #37474F; color: white; border-radius: 12px;"
        "  font-size: 12px; font-weight: bold; }"
        "#backupCodeText { font-weight: 600; letter-spacing: 2px; }"
        "#backupCodeCopy { border: none; background: transparent; }"));
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(20, 20, 20, 16);
    column->addWidget(text(QStringLiteral("کدهای پشتیبان شما"), QStringLiteral("backupCodesTitle")));
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->addWidget(text(QStringLiteral("این کدها فقط یک\u200Cبار مصرف هستند. لطفاً آن\u200Cها را "
                                        "در جای امنی ذخیره کنید:")));
    const QColor primary = AppThemeApplier::current().scheme.primary;
    for (int i = 0; i < codes.size(); ++i) {
        auto *row = new QHBoxLayout;
        auto *badge = new QLabel(QString::number(i + 1));
        badge->setObjectName(QStringLiteral("backupCodeNumber"));
        badge->setAlignment(Qt::AlignCenter);
        badge->setFixedSize(24, 24);
        row->addWidget(badge);
        auto *code = new QLabel(codes.at(i));
        code->setObjectName(QStringLiteral("backupCodeText"));
        code->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->addWidget(code);
        row->addStretch(1);
        auto *copy = new QPushButton;
        copy->setObjectName(QStringLiteral("backupCodeCopy"));
        copy->setFixedSize(32, 32);
        copy->setIcon(QIcon(copyIconPixmap(18, primary, devicePixelRatioF())));
        copy->setAccessibleName(codes.at(i));
        const QString value = codes.at(i);
        connect(copy, &QPushButton::clicked, this, [this, value] { copyToClipboard(value); });
        row->addWidget(copy);
        rows->addLayout(row);
    }
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    auto *ok = new AppButton(QStringLiteral("متوجه شدم"));
    ok->setObjectName(QStringLiteral("backupCodesDone"));
    connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    column->addWidget(ok, 0, Qt::AlignTrailing);
    auto shown = presentAndDispose(dialog);
    co_await shown;
}

void AdminProfileScreen::copyToClipboard(const QString &value)
{
    try {
        Clipboard::instance().setText(value);
    } catch (const std::exception &) {
        AppMessage::queue(this, AppMessageKind::error, QStringLiteral("خطا در کپی کردن کد"));
        return;
    }
    message(QStringLiteral("کد در حافظه کلیپ\u200Cبورد کپی شد"));
}

// --- Look ------------------------------------------------------------------------------------

void AdminProfileScreen::restyle()
{
    const auto &theme = AppThemeApplier::current();
    const int dark = theme.isDark() ? 1 : 0;
    const bool compact = isCompact();
    if (m_styledDark == dark && m_styledCompact == compact)
        return;
    m_styledDark = dark;
    m_styledCompact = compact;
    const QString primary = theme.scheme.primary.name();
    const QString onSurface = theme.scheme.onSurface.name();
    setStyleSheet(
        QStringLiteral(
            "QWidget { font-family: Vazirmatn; }"
            "#adminProfileScreen, #adminProfileContent, #adminProfileLoading { background: %3; }"
            "QLabel { color: %2; }"
            "#adminProfileTitleBar QLabel { color: white; }"
            "#adminProfileAvatar { background: rgba(21,101,192,0.12); border-radius: %4px; }"
            "#adminProfileEditAvatar { background: %1; border-radius: 14px; border: none; }"
            "#adminProfileEditUsername, #adminProfileEditEmail { border: none;"
            "  background: transparent; }"
            "#adminProfileFullName { font-weight: bold; font-size: %5px; }"
            "#adminProfileUsername, #settingSubtitle, #adminTwoFactorSubtitle { color: %9; }"
            "#adminProfileRoleBadge { background: rgba(21,101,192,0.12); color: %8;"
            "  border-radius: 10px; padding: 4px 12px; font-weight: 600; }"
            "#adminProfileCardTitle { font-weight: bold; font-size: 16px; }"
            "#settingTitle { font-weight: bold; }"
            "QFrame[settingRow=\"true\"] { border-radius: 10px; }"
            "QFrame[settingRow=\"true\"]:hover { background: rgba(128,128,128,0.08); }"
            "#adminTwoFactorTile { background: %6; border: 1px solid rgba(128,128,128,0.25);"
            "  border-radius: 12px; }"
            "#adminShowBackupCodes { background: rgba(21,101,192,0.12); color: #1565C0;"
            "  border: none; border-radius: 8px; padding: 8px; }"
            "#adminRegenerateBackupCodes { color: #F59E0B; border: 1px solid #F59E0B;"
            "  border-radius: 8px; padding: 8px; background: transparent; }"
            "#adminProfileDangerZone { background: %7; border: 1px solid rgba(239,68,68,0.35);"
            "  border-radius: 16px; }"
            "#adminProfileDangerTitle { color: #EF4444; font-weight: bold; font-size: 16px; }"
            "#adminProfileLogoutAll { color: #F97316; border: 1px solid #F97316;"
            "  border-radius: 10px; background: transparent; }"
            "#adminProfileLogout { color: white; background: #EF4444; border: none;"
            "  border-radius: 10px; font-weight: bold; }"
            "#adminProfileLogout:disabled { background: rgba(239,68,68,0.6); }"
            "QPushButton[filled=\"true\"] { color: white; background: %1; border: none;"
            "  border-radius: 10px; padding: 10px 20px; }")
            // The theme's page and card surfaces (the dark page was a black of its own).
            .arg(primary, onSurface, dark ? theme.scaffoldBackground.name() : QStringLiteral("#F8FAFC"))
            .arg(compact ? 40 : 50)
            .arg(compact ? 18 : 20)
            .arg(dark ? theme.card.colour.name() : QStringLiteral("#F9FAFB"),
                 dark ? theme.card.colour.name() : QStringLiteral("#FFFFFF"),
                 // The dark theme's blue is too deep for words on a dark card: a light blue.
                 dark ? QStringLiteral("#90CAF9") : primary)
            .arg(AppColors::textSecondaryOnTintThemed(theme.brightness).name()));
    if (m_initialized)
        rebuild();
}

void AdminProfileScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_styledCompact != isCompact())
        restyle();
    else if (m_initialized && (width() < 480) != m_stackedButtons)
        rebuild();
}

void AdminProfileScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (!m_back)
        return;
    if (event->type() == QEvent::LayoutDirectionChange) {
        m_styledDark = -1;
        restyle();
    } else if (event->type() == QEvent::PaletteChange) {
        restyle();
    }
}

} // namespace admin
