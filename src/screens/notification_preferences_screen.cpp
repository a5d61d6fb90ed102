/*
 * Shows one switch for each notification preference and passes the user's changes to the provider.
 * The rows come from rows(), build() turns them into cards whose switches carry their key as a
 * property, and refresh() finds the switches again and sets them by that key. A click goes to
 * updatePreference(), while the provider's changed signal runs refresh(), so the provider holds
 * the values and the switches mirror them. Without a provider, or while it is loading, the busy
 * ring is shown instead of the list.
 */
#include "screens/notification_preferences_screen.h"
#include "widgets/parts.h"

#include "l10n/app_localizations.h"
#include "l10n/three_form_picker.h"
#include "providers/notification_preferences_provider.h"
#include "utils/app_colors.h"
#include "utils/app_theme.h"
#include "utils/owned_task.h"
#include "widgets/active_locale.h"
#include "widgets/app_bar.h"
#include "widgets/app_button.h"
#include "widgets/app_icons.h"
#include "widgets/app_lock_branding.h"
#include "widgets/app_theme_applier.h"
#include "widgets/back_control.h"
#include "widgets/content_width.h"
#include "widgets/start_alignment.h"
#include "widgets/themed_text.h"
#include "widgets/toggle_switch.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The widget decides the language through its catalogue; the texts come in the order English,
// Persian, Pashto. The literals are UTF-8 bytes and have to be decoded as such, or the Persian and
// Pashto letters would be garbled.
QString t(const QWidget *w, const char *en, const char *fa, const char *ps)
{
    return ThreeFormPicker::t(catalogueOf(w), QString::fromUtf8(en), QString::fromUtf8(fa),
                              QString::fromUtf8(ps));
}

// Narrows with the page below its longest word.
WidgetParts::TextLook narrowable(int size, int weight, const QColor &colour)
{
    return {.size = size, .weight = weight, .colour = colour, .narrowable = true};
}

} // namespace

NotificationPreferencesScreen::NotificationPreferencesScreen(
    NotificationPreferencesProvider *holder, QWidget *parent)
    : Page(parent), m_holder(holder)
{
    setObjectName(QStringLiteral("notificationPreferencesScreen"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // Comes before the connection below because refresh() uses m_stack and m_body, which build()
    // creates.
    build();
    if (m_holder)
        connect(m_holder, &NotificationPreferencesProvider::changed, this, [this] { refresh(); });
    // After the first frame, while the screen is still open.
    QPointer<NotificationPreferencesScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        // The provider is optional. A screen without one loads nothing and stays on the busy ring.
        if (self && self->m_holder) {
            OwnedTask::start(self, self->m_holder->loadPreferences(), "loadPreferences");
        }
    });
}

// The texts are looked up anew on each call, so a rebuild after a language change gets them in the
// new language.
QList<NotificationPreferencesScreen::Row> NotificationPreferencesScreen::rows() const
{
    // The order is part of the layout: build() puts its headings before rows 0 and 4, so the first
    // four are kinds of notification and the last three are ways of delivery. Each key must be one
    // that the provider's updatePreference() and the preferences' flag() both know.
    return {
        {t(this, "General notifications", "اعلان‌های عمومی", "عمومي خبرتیاوې"),
         t(this, "System news and announcements", "اخبار و اطلاعیه‌های سیستم",
           "د سیسټم خبرونه او اعلانونه"),
         QStringLiteral("receive_announcements")},
        {t(this, "Promotions", "اعلان‌های تبلیغاتی", "تبلیغاتي خبرتیاوې"),
         t(this, "Discounts and special offers", "تخفیف‌ها و پیشنهادات ویژه",
           "تخفیفونه او ځانګړي وړاندیزونه"),
         QStringLiteral("receive_promotional")},
        {t(this, "System notifications", "اعلان‌های سیستمی", "د سیسټم خبرتیاوې"),
         t(this, "Important system messages", "پیام‌های مهم سیستم", "د سیسټم مهم پیغامونه"),
         QStringLiteral("receive_system")},
        {t(this, "Transaction alerts", "هشدارهای معاملات", "د معاملو خبرتیاوې"),
         t(this, "Updates about transaction status", "اطلاع از وضعیت معاملات",
           "د معاملو د حالت معلومات"),
         QStringLiteral("receive_transaction_alerts")},
        {t(this, "Push notifications", "اعلان‌های push", "Push خبرتیاوې"),
         t(this, "Receive notifications on this device", "دریافت اعلان در دستگاه",
           "په دې وسیله خبرتیاوې ترلاسه کړئ"),
         QStringLiteral("push_enabled")},
        {t(this, "Email", "ایمیل", "برېښنالیک"),
         t(this, "Send notifications by email", "ارسال اعلان به ایمیل",
           "خبرتیاوې برېښنالیک ته ولېږئ"),
         QStringLiteral("email_enabled")},
        {t(this, "Text message", "پیامک", "لنډ پیغام"),
         t(this, "Send notifications to your phone number", "ارسال اعلان به شماره تماس",
           "خبرتیاوې د تلیفون شمېرې ته ولېږئ"),
         QStringLiteral("sms_enabled")},
    };
}

void NotificationPreferencesScreen::build()
{
    const AppTheme &theme = AppThemeApplier::current();
    m_builtDark = theme.isDark();
    // Null on the first build. On a rebuild the old body is hidden at once, so it does not show
    // beside the new one, and deleted from the event loop, as one of its widgets may still be
    // handling an event.
    if (m_body) {
        m_column->removeWidget(m_body);
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = new QWidget(this);
    auto *bodyColumn = new QVBoxLayout(m_body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);

    auto *appBar = new AppBar(
        m_body, t(this, "Notification settings", "تنظیمات اعلان‌ها", "د خبرتیاوو تنظیمات"));
    appBar->setObjectName(QStringLiteral("preferencesAppBar"));
    QToolButton *back = appBar->backButton();
    back->setObjectName(QStringLiteral("notification-preferences-back"));
    back->setAccessibleName(t(this, "Back", "بازگشت", "شاته"));
    connect(appBar, &AppBar::backRequested, this, &NotificationPreferencesScreen::backRequested);
    appBar->titleLabel()->setObjectName(QStringLiteral("notification-preferences-title"));
    bodyColumn->addWidget(appBar);

    auto *holderArea = new QWidget(m_body);
    // Pages are chosen by number in refresh(): the ring must be added first as 0 and the scroll
    // area second as 1.
    m_stack = new QStackedLayout(holderArea);
    auto *loading = new QWidget(holderArea);
    loading->setObjectName(QStringLiteral("notification-preferences-loading"));
    auto *center = new QVBoxLayout(loading);
    center->addStretch(1);
    center->addWidget(new AppBusyRing(32, theme.scheme.primary, loading), 0, Qt::AlignHCenter);
    center->addStretch(1);
    m_stack->addWidget(loading);

    auto *scroll = new QScrollArea(holderArea);
    scroll->setObjectName(QStringLiteral("notification-preferences-list"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width. That matters because the horizontal bar is off,
    // and anything wider could not be reached.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(10);
    const QColor secondary = AppColors::textSecondaryThemed(theme.brightness);
    // The captures are references to locals of build(), so this helper may be called here but not
    // stored for later.
    auto header = [&](const QString &text, const QString &name) {
        QLabel *label = WidgetParts::label(text, page, narrowable(16, 700, theme.scheme.onSurface));
        label->setObjectName(name);
        column->addSpacing(6);
        column->addWidget(label);
    };
    const QList<Row> all = rows();
    for (int i = 0; i < all.size(); ++i) {
        if (i == 0)
            header(t(this, "Notification types", "انواع اعلان‌ها", "د خبرتیاوو ډولونه"),
                   QStringLiteral("notification-preferences-types"));
        // Counts rows and does not look at keys. With the seven rows this heading lands between
        // receive_transaction_alerts and push_enabled; a kind added among the first four means
        // raising this number to 5.
        if (i == 4)
            header(t(this, "Delivery methods", "روش‌های دریافت", "د ترلاسه کولو لارې"),
                   QStringLiteral("notification-preferences-delivery"));
        const Row &row = all.at(i);
        auto *card = new QFrame(page);
        card->setProperty("card", true);
        // The key makes the name unique for its row, as in "notification-preference-push_enabled".
        card->setObjectName(QStringLiteral("notification-preference-") + row.key);
        auto *line = new QHBoxLayout(card);
        line->setContentsMargins(16, 12, 16, 12);
        line->setSpacing(12);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(
            WidgetParts::label(row.title, card, narrowable(15, 700, theme.scheme.onSurface)));
        texts->addWidget(WidgetParts::label(row.subtitle, card, narrowable(13, 400, secondary)));
        line->addLayout(texts, 1);
        auto *toggle = new ToggleSwitch(card, ToggleSwitch::Look::marked);
        toggle->setObjectName(QStringLiteral("notification-preference-switch-") + row.key);
        toggle->setAccessibleName(row.title);
        // This property ties the switch to its preference; refresh() reads it back to know which
        // flag to show.
        toggle->setProperty("preferenceKey", row.key);
        line->addWidget(toggle, 0, Qt::AlignVCenter);
        // Listens to clicked and not to toggled, because setChecked() in refresh() emits toggled
        // but not clicked. Showing a stored value is therefore not mistaken for a choice by the
        // user and sent back. The key is captured by copy, as row refers into a list that ends
        // with build().
        connect(toggle, &QAbstractButton::clicked, this, [this, key = row.key](bool on) {
            if (m_holder)
                m_holder->updatePreference(key, on);
        });
        column->addWidget(card);
    }
    column->addSpacing(12);
    auto *restore = new AppButton(
        t(this, "Restore default settings", "بازنشانی به تنظیمات پیش‌فرض",
          "اصلي تنظیمات بېرته راولئ"),
        [this] {
            // Hands over the complete set of defaults in one save. The switches are not touched
            // here; they follow when the provider's changed signal runs refresh().
            if (m_holder) {
                OwnedTask::start(this,
                                 m_holder->savePreferences(NotificationPreferences::defaults()),
                                 "savePreferences");
            }
        },
        AppButtonVariant::danger, QIcon(), true, page);
    restore->setObjectName(QStringLiteral("notification-preferences-restore"));
    column->addWidget(restore);
    column->addStretch(1);
    scroll->setWidget(new CenteredContent(page, 720));
    m_stack->addWidget(scroll);
    bodyColumn->addWidget(holderArea, 1);
    m_column->addWidget(m_body);
    // New switches start unchecked and the stack starts on the ring, so a rebuilt page has to take
    // the provider's state now and not at the next change.
    refresh();
}

void NotificationPreferencesScreen::refresh()
{
    // A missing provider counts as loading, which keeps switches that could not store anything out
    // of sight. The stack is set before the return below, so this case gets its page too.
    const bool loading = !m_holder || m_holder->isLoading();
    m_stack->setCurrentIndex(loading ? 0 : 1);
    if (!m_holder)
        return;
    const NotificationPreferences preferences = m_holder->preferences();
    // Searches the new body at all depths, so every ToggleSwitch placed in it needs a
    // preferenceKey. The old body, which may still await deletion after a rebuild, is not
    // searched.
    for (auto *toggle : m_body->findChildren<ToggleSwitch *>())
        toggle->setChecked(preferences.flag(toggle->property("preferenceKey").toString()));
}

void NotificationPreferencesScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Colours, texts and sides are fixed when the widgets are made, so these changes need a new
    // body. A palette change that stays light or stays dark is passed over.
    if ((event->type() == QEvent::PaletteChange &&
         AppThemeApplier::current().isDark() != m_builtDark) ||
        event->type() == QEvent::LocaleChange || event->type() == QEvent::LayoutDirectionChange)
        build();
}
