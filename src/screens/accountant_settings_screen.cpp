/*
 * Shows the settings as sections of tappable rows and carries out what they offer: opening another
 * page, choosing the language, switching the theme, or showing the support contacts. rebuild()
 * makes the whole page from the locale and theme providers, and their change signals call it
 * again, so handlers change the provider and leave the redrawing to that signal. Route rows pass
 * their path to openDestination(), which hands it to the owner by callback or signal. The language
 * and support sheets reuse the same row class; the language choice is applied after its sheet
 * closes, while support links open with the sheet still up.
 */
#include "screens/accountant_settings_screen.h"

#include "config/support_contacts.h"
#include "l10n/app_localizations.h"
#include "platform/url_launcher.h"
#include "providers/theme_provider.h"
#include "utils/app_colors.h"
#include "utils/owned_task.h"
#include "utils/theme_style.h"
#include "widgets/active_locale.h"
#include "widgets/app_bar.h"
#include "widgets/app_icons.h"
#include "widgets/app_message.h"
#include "widgets/app_theme_applier.h"
#include "widgets/back_control.h"
#include "widgets/bottom_sheet.h"
#include "widgets/content_width.h"
#include "widgets/dialog_presenter.h"
#include "widgets/focus_ring.h"
#include "widgets/start_alignment.h"
#include "widgets/themed_text.h"
#include "widgets/toggle_switch.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One entry: icon square, title and subtitle, and a trailing control or a chevron.
class SettingsRow : public QAbstractButton
{
public:
    // Everything drawn from the theme, that is the badge, fonts and label colours, is fixed here;
    // only paintEvent() reads the theme again. A row therefore has to be recreated when the theme
    // changes. subtitleLeftToRight is for values such as phone numbers.
    SettingsRow(AppIcon icon, const QString &title, const QString &subtitle, QWidget *parent,
                bool subtitleLeftToRight = false)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(title);
        // Not the button policy (Minimum, Fixed): a row must get narrower than its one-line
        // texts, wrapping them and growing in height, down to a 320-pixel window.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Wrapped labels need more height as the width shrinks, and the parent layout asks for
        // that only when the policy says height depends on width.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        const AppTheme &theme = AppThemeApplier::current();
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 12, 16, 12);
        row->setSpacing(12);
        auto *badge = new QLabel(this);
        badge->setFixedSize(36, 36);
        badge->setAlignment(Qt::AlignCenter);
        // The pixmap has 72 by 72 real pixels and a ratio of 2, so the painter below still works
        // in 36 by 36 units and the badge stays sharp on dense displays.
        QPixmap square(QSize(36, 36) * 2);
        square.setDevicePixelRatio(2);
        square.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixmap is handed to the label; a pixmap
            // should not be copied while a painter is still active on it.
            QPainter painter(&square);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(withOpacity(theme.scheme.primary, 0.1));
            painter.drawRoundedRect(QRectF(0, 0, 36, 36), 10, 10);
            // The icon is centred in the square: 7 + 22 + 7 = 36.
            paintAppIcon(painter, QRectF(7, 7, 22, 22), icon, theme.scheme.primary);
        }
        badge->setPixmap(square);
        badge->setProperty("noTextSelection", true);
        row->addWidget(badge, 0, Qt::AlignVCenter);

        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        titleLabel = new QLabel(title, this);
        titleLabel->setObjectName(QStringLiteral("settingsRowTitle"));
        titleLabel->setFont(themedFont(15, 600));
        titleLabel->setWordWrap(true);
        setLabelColour(titleLabel, theme.scheme.onSurface);
        StartAlignment::apply(titleLabel);
        subtitleLabel = new QLabel(subtitle, this);
        subtitleLabel->setObjectName(QStringLiteral("settingsRowSubtitle"));
        subtitleLabel->setFont(themedFont(13, 400));
        subtitleLabel->setWordWrap(true);
        setLabelColour(subtitleLabel, AppColors::textSecondaryThemed(theme.brightness));
        if (subtitleLeftToRight) {
            // Numbers and addresses read left to right, aligned left, in every language.
            subtitleLabel->setLayoutDirection(Qt::LeftToRight);
            // Without AlignAbsolute, Qt would mirror AlignLeft to the right wherever the layout
            // direction is right to left.
            subtitleLabel->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
        } else {
            StartAlignment::apply(subtitleLabel);
        }
        // Mouse events pass through the texts to the row, so a press on a word counts as a press
        // on the row.
        for (QLabel *label : {titleLabel, subtitleLabel})
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(titleLabel);
        texts->addWidget(subtitleLabel);
        // The texts alone have a stretch, so they take the free width and push whatever
        // setTrailing() appends later to the row's end.
        row->addLayout(texts, 1);
        m_row = row;
    }

    // Appends after the texts. A control placed here keeps its own mouse events, unlike the icon
    // below, so a click on it does not also click the row.
    void setTrailing(QWidget *widget) { m_row->addWidget(widget, 0, Qt::AlignVCenter); }
    void setTrailingIcon(AppIcon icon, const QColor &colour)
    {
        auto *label = new QLabel(this);
        label->setObjectName(QStringLiteral("settingsRowTrailing"));
        label->setFixedSize(20, 20);
        label->setPixmap(appIconPixmap(icon, 20, colour, 2.0));
        label->setProperty("noTextSelection", true);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        setTrailing(label);
    }

    QLabel *titleLabel = nullptr;
    QLabel *subtitleLabel = nullptr;
    // Read only when painting and set without a repaint, so it should be set before the row is
    // shown, as the language sheet does.
    bool selected = false;

    QSize sizeHint() const override { return m_row->sizeHint(); }
    // The layout's minimum: icon, trailing control and the longest word of each text.
    QSize minimumSizeHint() const override { return m_row->minimumSize(); }

protected:
    // Layers the states from the bottom up: the selection tint, then the hover or press tint, then
    // the focus ring. A selected row under the pointer thus gets 0.08 and 0.04 of the primary
    // colour on top of each other. QAbstractButton leaves painting to its subclasses, so nothing
    // else draws here.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QColor primary = AppThemeApplier::current().scheme.primary;
        if (selected)
            painter.fillRect(rect(), withOpacity(primary, 0.08));
        // isDown() is tested as well as the pointer, because a row pressed from the keyboard is
        // down without the mouse being over it.
        if (isDown() || underMouse())
            painter.fillRect(rect(), withOpacity(primary, isDown() ? 0.1 : 0.04));
        if (showsFocusRing(this)) {
            painter.setPen(QPen(withOpacity(primary, 0.6), 2));
            // A pen 2 pixels wide reaches 1 pixel to each side of its line, so the rectangle is
            // drawn 1 pixel inside to keep the ring from being clipped.
            painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
    }
    // The hover tint depends on underMouse(), so entering and leaving must each ask for a repaint.
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    // Set at the end of the constructor; the size hints and setTrailing() use it without a null
    // test.
    QHBoxLayout *m_row = nullptr;
};

QWidget *divider(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setFixedHeight(1);
    // Makes the plain widget paint the background given in its style sheet.
    line->setAttribute(Qt::WA_StyledBackground, true);
    line->setStyleSheet(
        QStringLiteral("background: %1;").arg(cssColor(AppThemeApplier::current().divider.colour)));
    return line;
}

// The provider's language comes first, and the widget's own catalogue serves when there is no
// provider or its locale has no catalogue. Callers therefore get usable texts in either case.
AppLocalizations catalogueFor(const LocaleProvider *provider, const QWidget *widget)
{
    if (provider) {
        if (auto catalogue = AppLocalizations::lookup(provider->locale()))
            return *catalogue;
    }
    return catalogueOf(widget);
}

} // namespace

AccountantSettingsScreen::AccountantSettingsScreen(LocaleProvider *locale, ThemeProvider *theme,
                                                   std::function<void(const QString &)> onOpenRoute,
                                                   QWidget *parent)
    : Page(parent), m_locale(locale), m_theme(theme), m_onOpenRoute(std::move(onOpenRoute))
{
    setObjectName(QStringLiteral("accountantSettingsScreen"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // Either provider may be null; the page then shows the device language or the light theme, and
    // the matching controls change nothing.
    if (m_locale)
        connect(m_locale, &LocaleProvider::changed, this, &AccountantSettingsScreen::rebuild);
    if (m_theme)
        connect(m_theme, &ThemeProvider::themeChanged, this, &AccountantSettingsScreen::rebuild);
    rebuild();
}

QString AccountantSettingsScreen::languageLabel(AppLanguage language) const
{
    const AppLocalizations l10n = catalogueFor(m_locale, this);
    // There is no default case, so a compiler that checks switches can point out a language added
    // to the enum but not here. The return after the switch covers a value outside the enum.
    switch (language) {
    case AppLanguage::system:
        return l10n.useDeviceLanguage();
    case AppLanguage::dari:
        return l10n.dari();
    case AppLanguage::pashto:
        return l10n.pashto();
    case AppLanguage::english:
        return l10n.english();
    }
    return QString();
}

// Replaces the whole body rather than updating its parts, which keeps texts, colours and
// directions in step with one another. The scroll position is the only thing carried over from the
// old body.
void AccountantSettingsScreen::rebuild()
{
    const AppLocalizations l10n = catalogueFor(m_locale, this);
    const AppTheme &theme = AppThemeApplier::current();
    // A theme or language switch rebuilds the page where the accountant was reading it.
    int keptScroll = 0;
    if (m_body) {
        if (auto *old = m_body->findChild<QScrollArea *>())
            keptScroll = old->verticalScrollBar()->value();
        m_column->removeWidget(m_body);
        m_body->hide();
        // Deletion is deferred because a rebuild can start inside a handler of this very body: the
        // theme switch changes the provider, whose signal leads here while the switch is still
        // emitting. Deleting at once would destroy the sender in the middle of its signal.
        m_body->deleteLater();
    }
    m_body = new QWidget(this);
    auto *bodyColumn = new QVBoxLayout(m_body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);

    // App bar: back action and the screen's name.
    auto *appBar = new AppBar(m_body, l10n.settings());
    appBar->setObjectName(QStringLiteral("settingsAppBar"));
    QToolButton *back = appBar->backButton();
    back->setObjectName(QStringLiteral("settingsBack"));
    connect(appBar, &AppBar::backRequested, this, &AccountantSettingsScreen::backRequested);
    appBar->titleLabel()->setObjectName(QStringLiteral("settingsTitle"));
    bodyColumn->addWidget(appBar);

    auto *scroll = new QScrollArea(m_body);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("settingsList"));
    auto *listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(16, 16, 16, 24);
    listColumn->setSpacing(8);

    const QColor chevronColour = AppColors::textSecondaryThemed(theme.brightness);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The chevron points to where the line ends: left in Dari and Pashto, right in English.
    const AppIcon toEnd = rtl ? AppIcon::chevronLeft : AppIcon::chevronRight;
    // Adds a heading and an empty card to the list and returns the card for addRow() to fill.
    // These helpers capture local variables by reference, so they may only be called within this
    // rebuild and must not be kept by a click handler.
    auto section = [&](const QString &name, const QString &titleText) {
        auto *heading = new QLabel(titleText, list);
        heading->setObjectName(name + QStringLiteral("Title"));
        heading->setFont(themedFont(14, 600));
        setLabelColour(heading, AppColors::accentTextThemed(theme.brightness));
        StartAlignment::apply(heading);
        listColumn->addSpacing(8);
        listColumn->addWidget(heading);
        auto *card = new QFrame(list);
        card->setObjectName(name);
        card->setProperty("card", true);
        auto *cardColumn = new QVBoxLayout(card);
        cardColumn->setContentsMargins(1, 4, 1, 4);
        cardColumn->setSpacing(0);
        listColumn->addWidget(card);
        return card;
    };
    auto addRow = [&](QFrame *card, const QString &name, AppIcon icon, const QString &rowTitle,
                      const QString &subtitle) {
        // The cast relies on the card coming from section(), which gives it a QVBoxLayout.
        auto *layout = static_cast<QVBoxLayout *>(card->layout());
        // A divider goes before each row except the first. The four rows of the data section thus
        // make 7 items: 4 rows and 3 dividers, with none at the top or bottom.
        if (layout->count() > 0)
            layout->addWidget(divider(card));
        auto *row = new SettingsRow(icon, rowTitle, subtitle, card);
        row->setObjectName(name);
        layout->addWidget(row);
        return row;
    };
    auto routeRow = [&](QFrame *card, const QString &name, AppIcon icon, const QString &rowTitle,
                        const QString &subtitle, const QString &path) {
        SettingsRow *row = addRow(card, name, icon, rowTitle, subtitle);
        row->setTrailingIcon(toEnd, chevronColour);
        // The path is copied into the handler, since the argument is gone by the time the row is
        // clicked.
        connect(row, &QAbstractButton::clicked, this, [this, path] { openDestination(path); });
    };

    QFrame *account = section(QStringLiteral("settingsSectionAccount"), l10n.sectionAccount());
    routeRow(account, QStringLiteral("settings-profile"), AppIcon::accountCircle,
             l10n.profileAndBusiness(), l10n.profileAndBusinessSubtitle(),
             QStringLiteral("/accountant-profile"));

    QFrame *data =
        section(QStringLiteral("settingsSectionDataProtection"), l10n.sectionDataProtection());
    routeRow(data, QStringLiteral("settings-sync"), AppIcon::syncLock, l10n.synchronization(),
             l10n.synchronizationSubtitle(), QStringLiteral("/sync-center"));
    routeRow(data, QStringLiteral("settings-backup"), AppIcon::cloudUpload, l10n.backupAndRestore(),
             l10n.backupAndRestoreSubtitle(), QStringLiteral("/accountant-backup"));
    routeRow(data, QStringLiteral("settings-archive"), AppIcon::archive,
             l10n.clientArchiveAndRestore(), l10n.clientArchiveAndRestoreSubtitle(),
             QStringLiteral("/client-archive"));
    routeRow(data, QStringLiteral("settings-lock"), AppIcon::lock, l10n.quorvelLock(),
             l10n.quorvelLockSubtitle(), QStringLiteral("/quorvel-lock"));

    QFrame *preferences =
        section(QStringLiteral("settingsSectionPreferences"), l10n.sectionPreferences());
    SettingsRow *languageRow =
        addRow(preferences, QStringLiteral("settings-language"), AppIcon::language, l10n.language(),
               languageLabel(m_locale ? m_locale->language() : AppLanguage::system));
    languageRow->setTrailingIcon(toEnd, chevronColour);
    connect(languageRow, &QAbstractButton::clicked, this,
            [this] { OwnedTask::start(this, showLanguagePicker(), "showLanguagePicker"); });

    // Any mode other than dark, and a missing provider, counts as light here.
    const bool dark = m_theme && m_theme->themeMode() == ThemeMode::dark;
    SettingsRow *appearance = addRow(preferences, QStringLiteral("settings-appearance"),
                                     dark ? AppIcon::darkMode : AppIcon::lightMode,
                                     l10n.appearance(), dark ? l10n.darkMode() : l10n.lightMode());
    auto *toggle = new ToggleSwitch(appearance);
    toggle->setObjectName(QStringLiteral("settings-appearance-switch"));
    // The state is set before the signal is connected. The other way round, building a dark page
    // would emit toggled, call the provider and could start another rebuild from inside this one.
    toggle->setChecked(dark);
    appearance->setTrailing(toggle);
    connect(toggle, &QAbstractButton::toggled, this, [this](bool on) {
        if (m_theme)
            m_theme->toggleTheme(on);
    });
    // A click beside the switch does the same as the switch, but works out the new value from the
    // provider. It leaves the switch alone: the rebuild after themeChanged draws a new one in the
    // right position.
    connect(appearance, &QAbstractButton::clicked, this, [this] {
        if (m_theme)
            m_theme->toggleTheme(m_theme->themeMode() != ThemeMode::dark);
    });
    routeRow(preferences, QStringLiteral("settings-notifications"), AppIcon::notifications,
             l10n.notificationSettings(), l10n.notificationSettingsSubtitle(),
             QStringLiteral("/notification-preferences"));

    QFrame *help = section(QStringLiteral("settingsSectionHelp"), l10n.sectionHelp());
    SettingsRow *support = addRow(help, QStringLiteral("settings-support"), AppIcon::supportAgent,
                                  l10n.support(), l10n.supportSubtitle());
    support->setTrailingIcon(toEnd, chevronColour);
    connect(support, &QAbstractButton::clicked, this, [this] { showSupportSheet(); });

    listColumn->addStretch(1);
    // Limits the list to a column 720 wide at most on a broad window; the scroll area takes
    // ownership of the wrapper and, with it, the list.
    scroll->setWidget(new CenteredContent(list, 720));
    bodyColumn->addWidget(scroll, 1);
    m_column->addWidget(m_body);
    m_body->setVisible(true);
    if (keptScroll > 0) {
        // The range grows as the new page is laid out; the place is taken back once it fits.
        QScrollBar *bar = scroll->verticalScrollBar();
        // The handler has to disconnect itself, but its connection is known only after connect()
        // returns. The shared pointer lets the lambda hold the place that is filled in afterwards.
        auto restoring = std::make_shared<QMetaObject::Connection>();
        *restoring = connect(bar, &QScrollBar::rangeChanged, bar, [bar, keptScroll, restoring] {
            // A value above the maximum would be cut down to it, so smaller ranges are passed
            // over. With a kept place of 300, a range up to 180 is skipped; at 420 the bar goes to
            // 300 and the handler ends, leaving later scrolling to the user.
            if (bar->maximum() < keptScroll)
                return;
            bar->setValue(keptScroll);
            QObject::disconnect(*restoring);
        });
    }
}

void AccountantSettingsScreen::changeEvent(QEvent *event)
{
    // Language and theme changes arrive through the providers' signals, so only the direction is
    // handled here. The test of m_body skips events that come before the first rebuild.
    QWidget::changeEvent(event);
    // Chevrons and the back arrow point by the reading direction.
    if (event->type() == QEvent::LayoutDirectionChange && m_body)
        rebuild();
}

// A callback given to the constructor takes the place of the signal, so one click leads to one
// navigation and not two.
void AccountantSettingsScreen::openDestination(const QString &path)
{
    if (m_onOpenRoute)
        m_onOpenRoute(path);
    else
        Q_EMIT routeRequested(path);
}

// Opens the sheet, waits until it is closed, then applies the choice. Rows only record the
// language and close the sheet; the change waits until afterwards, so the page is not rebuilt
// under an open sheet.
QCoro::Task<void> AccountantSettingsScreen::showLanguagePicker()
{
    QPointer<AccountantSettingsScreen> self(this);
    const AppLocalizations l10n = catalogueFor(m_locale, this);
    const AppLanguage current = m_locale ? m_locale->language() : AppLanguage::system;
    const AppTheme &theme = AppThemeApplier::current();

    auto *sheet = new BottomSheet(this);
    sheet->setObjectName(QStringLiteral("languageSheet"));
    sheet->addDragHandle();
    auto *body = new QWidget(sheet);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(0);
    auto *title = new QLabel(l10n.language(), body);
    title->setObjectName(QStringLiteral("languageSheetTitle"));
    title->setFont(themedFont(16, 600));
    title->setContentsMargins(16, 4, 16, 8);
    setLabelColour(title, theme.scheme.onSurface);
    StartAlignment::apply(title);
    column->addWidget(title);

    // Stays empty when the sheet is closed without a choice, which keeps that case apart from
    // choosing the device language.
    std::optional<AppLanguage> chosen;
    // The order here is the order on the sheet. A new language needs an entry here and a case in
    // languageLabel().
    const struct
    {
        AppLanguage language;
        AppIcon icon;
        QString title;
        QString subtitle;
        const char *name;
    } choices[] = {
        {AppLanguage::system, AppIcon::phone, l10n.useDeviceLanguage(),
         l10n.useDeviceLanguageSubtitle(), "language-system"},
        {AppLanguage::dari, AppIcon::translate, l10n.dari(), QString(), "language-dari"},
        {AppLanguage::pashto, AppIcon::translate, l10n.pashto(), QString(), "language-pashto"},
        {AppLanguage::english, AppIcon::translate, l10n.english(), QString(), "language-english"},
    };
    for (const auto &choice : choices) {
        auto *row = new SettingsRow(choice.icon, choice.title, choice.subtitle, body);
        row->setObjectName(QLatin1String(choice.name));
        // Hiding the empty label takes it out of the layout, so the title alone is centred against
        // the icon.
        if (choice.subtitle.isEmpty())
            row->subtitleLabel->hide();
        if (choice.language == current) {
            row->selected = true;
            row->setTrailingIcon(AppIcon::check, theme.scheme.primary);
        }
        const AppLanguage language = choice.language;
        // chosen is captured by reference and lives in the coroutine's frame, which is kept while
        // the coroutine waits for the sheet. It is written before accept(), so the value is there
        // when the wait ends.
        connect(row, &QAbstractButton::clicked, sheet, [&chosen, sheet, language] {
            chosen = language;
            sheet->accept();
        });
        column->addWidget(row);
    }
    sheet->column()->addWidget(new CenteredContent(body, 720));

    QCoro::Task<int> shown = presentAndDispose(sheet);
    co_await std::move(shown);
    // The screen may be destroyed while the sheet is open, so no member may be read before this
    // test.
    if (!self)
        co_return;
    // Choosing the language already in use ends here, without a call to the provider or a rebuild.
    if (!chosen || !self->m_locale || *chosen == self->m_locale->language())
        co_return;
    // Nothing follows this wait, so the screen need not outlive it; the new texts come through the
    // provider's changed signal.
    co_await self->m_locale->setLanguage(*chosen);
}

// Builds the sheet and returns without waiting for it, as no result is needed. The contacts sit in
// a scroll area, so all of them remain reachable in a low window.
void AccountantSettingsScreen::showSupportSheet()
{
    const AppLocalizations l10n = catalogueFor(m_locale, this);
    const AppTheme &theme = AppThemeApplier::current();
    const SupportContacts &contacts = SupportContacts::current();

    auto *sheet = new BottomSheet(this);
    sheet->setObjectName(QStringLiteral("supportSheet"));
    sheet->addDragHandle();
    auto *scroll = new QScrollArea(sheet);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Clears the scroll area, its viewport and the content widget, so the sheet's own background
    // shows through all three.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget"
                                         " { background: transparent; }"));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(0);
    auto *title = new QLabel(l10n.support(), body);
    title->setObjectName(QStringLiteral("supportSheetTitle"));
    title->setFont(themedFont(16, 600));
    title->setContentsMargins(16, 4, 16, 8);
    setLabelColour(title, theme.scheme.onSurface);
    StartAlignment::apply(title);
    column->addWidget(title);

    // Phone and WhatsApp show the same number and differ only in the link they open. The text
    // shown and the link are separate fields, so the row can show a readable value.
    const struct
    {
        QString title;
        AppIcon icon;
        QString value;
        QUrl link;
        const char *name;
    } rows[] = {
        {l10n.phone(), AppIcon::phone, contacts.localPhone, contacts.phoneLink(), "support-phone"},
        {l10n.whatsApp(), AppIcon::chat, contacts.localPhone, contacts.whatsAppLink(),
         "support-whatsapp"},
        {l10n.telegram(), AppIcon::send, contacts.telegramHandle, contacts.telegramLink(),
         "support-telegram"},
        {l10n.email(), AppIcon::mail, contacts.email, contacts.emailLink(), "support-email"},
        {l10n.website(), AppIcon::language, contacts.websiteHost, contacts.websiteLink(),
         "support-website"},
    };
    QPointer<AccountantSettingsScreen> self(this);
    for (const auto &contact : rows) {
        // The last argument keeps numbers, handles and addresses left to right in Dari and Pashto
        // too.
        auto *row = new SettingsRow(contact.icon, contact.title, contact.value, body, true);
        row->setObjectName(QLatin1String(contact.name));
        row->setTrailingIcon(AppIcon::openInNew, AppColors::textSecondaryThemed(theme.brightness));
        const QUrl link = contact.link;
        // The sheet is not closed here, so another contact can be tried when the first one does
        // not open.
        connect(row, &QAbstractButton::clicked, this, [self, link] {
            if (self)
                self->launch(link);
        });
        column->addWidget(row);
    }
    auto *closeRow = new QHBoxLayout;
    closeRow->setContentsMargins(16, 8, 16, 0);
    auto *close = new QPushButton(l10n.close(), body);
    close->setObjectName(QStringLiteral("supportSheetClose"));
    close->setFlat(true);
    close->setCursor(Qt::PointingHandCursor);
    close->setFont(themedFont(14, 500));
    close->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; padding: 8px 12px; }")
            .arg(cssColor(theme.scheme.primary)));
    connect(close, &QPushButton::clicked, sheet, &QDialog::accept);
    closeRow->addStretch(1);
    closeRow->addWidget(close);
    column->addLayout(closeRow);
    scroll->setWidget(new CenteredContent(body, 720));
    sheet->column()->addWidget(scroll);
    // A scroll area does not ask for its content's full height, so the sheet is given a minimum: a
    // body of 420 gives 444, while one of 700 is held at 640 and scrolls.
    sheet->setMinimumHeight(qMin(body->sizeHint().height() + 24, 640));

    // The screen owns the running task, and presentAndDispose() takes care of the sheet once it
    // closes.
    OwnedTask::start(this, presentAndDispose(sheet), "languagePicker");
}

// A launcher that returns false and one that throws a standard exception end in the same message.
// Catching here keeps the exception from passing through the Qt click handler that made the call.
void AccountantSettingsScreen::launch(const QUrl &url)
{
    bool opened = false;
    try {
        opened = UrlLauncher::instance().openExternal(url);
    } catch (const std::exception &) {
        opened = false;
    }
    if (!opened)
        showLaunchError();
}

void AccountantSettingsScreen::showLaunchError()
{
    AppMessage::snackBar(this, AppMessageKind::error,
                         catalogueFor(m_locale, this).couldNotOpenLink());
}
