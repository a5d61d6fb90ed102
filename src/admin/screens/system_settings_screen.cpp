/*
 * Builds the settings page and keeps it in step with the provider it reads from. The search field,
 * the category chips and the answers to requests lead to rebuild(), which filters the provider's
 * settings, picks the list, empty or error view, and lays the values still being sent over the
 * rows. Switches and edited fields go through send(), which checks the value, shows it early and
 * hands it to updateSetting(); a reset goes straight to the provider. The coroutines hold the
 * screen and the provider through QPointer, since either may be destroyed while a request is
 * awaited.
 */
#include "admin/screens/system_settings_screen.h"

#include "admin/models/console_input_rules.h"
#include "admin/models/system_display.h"
#include "admin/models/console_failure_text.h"
#include "admin/providers/system_provider.h"
#include "admin/widgets/security_ui.h"
#include "admin/widgets/setting_item.h"
#include "admin/widgets/system_icons.h"
#include "utils/owned_task.h"
#include "widgets/app_message.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace admin {

using namespace securityui;
namespace display = SystemDisplay;

SystemSettingsScreen::SystemSettingsScreen(SystemProvider *provider, QWidget *parent)
    : ConsoleListPage(QStringLiteral("systemSettingsScreen"), QStringLiteral("تنظیمات سیستم"),
                      QStringLiteral("در حال بارگذاری تنظیمات..."), parent),
      m_provider(provider)
{
    // The title bar has no actions besides the back arrow.
    QSizePolicy keep = bar()->refreshButton()->sizePolicy();
    keep.setRetainSizeWhenHidden(true); // the title stays centred
    bar()->refreshButton()->setSizePolicy(keep);
    bar()->refreshButton()->hide();

    QWidget *content = this->content();
    QVBoxLayout *contentColumn = this->contentColumn();
    auto *panel = new QWidget(content);
    // The object names here are the selectors of the stylesheet in restyle(), which also finds the
    // two icon labels by name, so a name has to change in both places.
    panel->setObjectName(QStringLiteral("filterPanel"));
    panel->setAttribute(Qt::WA_StyledBackground);
    auto *panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(12, 10, 12, 10);
    panelColumn->setSpacing(10);
    auto *searchBox = new QWidget(panel);
    searchBox->setObjectName(QStringLiteral("searchBox"));
    searchBox->setAttribute(Qt::WA_StyledBackground);
    auto *searchRow = new QHBoxLayout(searchBox);
    searchRow->setContentsMargins(10, 0, 4, 0);
    auto *searchIcon = new QLabel(searchBox);
    searchIcon->setObjectName(QStringLiteral("searchIcon"));
    searchRow->addWidget(searchIcon);
    m_searchField = new QLineEdit(searchBox);
    m_searchField->setObjectName(QStringLiteral("settingsSearch"));
    m_searchField->setPlaceholderText(QStringLiteral("جستجو در تنظیمات..."));
    m_searchField->setFrame(false);
    searchRow->addWidget(m_searchField, 1);
    m_clear = new QPushButton(searchBox);
    m_clear->setObjectName(QStringLiteral("clearSearchButton"));
    m_clear->setAccessibleName(QStringLiteral("پاک کردن جستجو"));
    m_clear->setFlat(true);
    // Hidden by hand because the field starts empty and textChanged fires only on a change.
    m_clear->hide();
    searchRow->addWidget(m_clear);
    panelColumn->addWidget(searchBox);
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_search = text;
        m_clear->setVisible(!text.isEmpty());
        rebuild();
    });
    // Clearing the field emits textChanged, so the handler above resets m_search, hides this
    // button and rebuilds; nothing more is needed here.
    connect(m_clear, &QPushButton::clicked, m_searchField, &QLineEdit::clear);

    auto *chipScroll = new QScrollArea(panel);
    chipScroll->setObjectName(QStringLiteral("chipScroll"));
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setWidgetResizable(true);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent: setWidget() below hands ownership to the scroll area.
    m_chips = new QWidget;
    m_chips->setObjectName(QStringLiteral("categoryChips"));
    m_chipRow = new QHBoxLayout(m_chips);
    m_chipRow->setContentsMargins(0, 0, 0, 0);
    m_chipRow->setSpacing(8);
    // This stretch stays the last item of the row. rebuildChips() inserts in front of it and
    // counts on it being there.
    m_chipRow->addStretch();
    chipScroll->setWidget(m_chips);
    chipScroll->setFixedHeight(40);
    panelColumn->addWidget(chipScroll);
    contentColumn->addWidget(panel);

    m_list = new cardlist::CardListView(content);
    m_list->setObjectName(QStringLiteral("settingsList"));
    m_model = makeSettingCardModel(this);
    m_list->setCardModel(m_model);
    connect(m_list, &cardlist::CardListView::actionTriggered, this, [this](int row, const QString &key) {
        const SystemSettings setting = m_model->recordAt(row);
        // The record comes from the model, so it carries a value still being sent. With "false"
        // stored and "true" on its way, the switch shows on and a tap sends "false".
        if (key == QLatin1String("settingSwitch")) {
            const bool on = !display::switchOn(setting);
            OwnedTask::start(this, send(setting.settingKey, on ? QStringLiteral("true") : QStringLiteral("false")),
                             "send");
        } else if (key == QLatin1String("valueField")) {
            // Only opens the editor; the typed text comes back through partEdited below.
            m_list->editPart(row, key);
        } else if (key == QLatin1String("resetButton")) {
            OwnedTask::start(this, resetSetting(setting.settingKey), "resetSetting");
        }
    });
    connect(m_list, &cardlist::CardListView::partEdited, this,
            [this](int row, const QString &, const QString &text) {
                // Requests and pending values go by setting key, because a row number changes its
                // meaning as soon as the filter does.
                const QString key = m_model->recordAt(row).settingKey;
                // Only a changed value goes out.
                for (const SystemSettings &s : std::as_const(m_shown)) {
                    if (s.settingKey == key && s.settingValue != text)
                        OwnedTask::start(this, send(key, text), "send");
                }
            });
    auto *empty = new QWidget(content);
    empty->setObjectName(QStringLiteral("settingsEmpty"));
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch();
    auto *mark = new QLabel(empty);
    mark->setObjectName(QStringLiteral("emptyIcon"));
    emptyColumn->addWidget(mark, 0, Qt::AlignHCenter);
    auto *emptyText = new QLabel(QStringLiteral("تنظیماتی یافت نشد"), empty);
    emptyText->setObjectName(QStringLiteral("emptyText"));
    emptyText->setAlignment(Qt::AlignCenter);
    emptyText->setWordWrap(true);
    emptyColumn->addWidget(emptyText);
    emptyColumn->addStretch();
    // The order fixes the indexes rebuild() uses: 0 the list, 1 the empty view, 2 the load error.
    m_body = addBody(m_list, empty, QStringLiteral("settingsLoadError"), content, contentColumn);

    // These two calls stay last. rebuild() and restyle() use m_body, m_model, m_chipRow and
    // m_clear without a null check, so the widgets must exist before anything can trigger them.
    watch(m_provider.data());
    finishSetup();
}

QCoro::Task<void> SystemSettingsScreen::firstLoad()
{
    QPointer<SystemProvider> provider = m_provider;
    if (provider) {
        // Both asked at once: the page waits for the slower, not for the sum.
        auto categories = provider->loadSettingsCategories();
        // A QCoro task starts running when it is called, so both requests are out before the first
        // co_await. Answers after 300 and 500 ms take about 500 ms together, not 800.
        auto settings = provider->loadSystemSettings();
        co_await categories;
        co_await settings;
    }
}

QStringList SystemSettingsScreen::shownKeys() const
{
    QStringList keys;
    for (const SystemSettings &s : m_shown)
        keys << s.settingKey;
    return keys;
}

void SystemSettingsScreen::selectCategory(const QString &category)
{
    // The selected chip tapped again shows every category.
    m_category = category == m_category ? QString() : category;
    // Rebuilds directly, whereas the chips' own click handlers use requestRebuild().
    rebuild();
}

// Sends one value, reports the outcome on screen and returns whether it was accepted. Key and
// value are taken by copy, as a reference could dangle once the coroutine suspends. With no
// provider it returns false without a message.
QCoro::Task<bool> SystemSettingsScreen::updateSetting(QString key, QString value)
{
    QPointer<SystemSettingsScreen> self(this);
    QPointer<SystemProvider> provider = m_provider;
    if (!provider)
        co_return false;
    auto update = provider->updateSystemSetting(key, value);
    const bool ok = co_await update;
    // The answer still reaches the caller when the screen or provider has gone; only the message
    // is dropped, since it needs both.
    if (!self || !provider)
        co_return ok;
    const auto &error = provider->settingsError();
    showOutcome(this, ok ? QStringLiteral("تنظیمات با موفقیت بروزرسانی شد")
                     : consoleFailureText(error, QStringLiteral("خطا در بروزرسانی تنظیمات")), ok);
    co_return ok;
}

// Unlike send(), this puts nothing in m_sending, so the row keeps its value until a rebuild reads
// a changed record from the provider.
QCoro::Task<void> SystemSettingsScreen::resetSetting(QString key)
{
    QPointer<SystemSettingsScreen> self(this);
    QPointer<SystemProvider> provider = m_provider;
    if (!provider)
        co_return;
    auto reset = provider->resetSystemSetting(key);
    const bool ok = co_await reset;
    if (!self || !provider)
        co_return;
    const auto &error = provider->settingsError();
    showOutcome(this, ok ? QStringLiteral("تنظیمات به مقدار پیش‌فرض بازنشانی شد")
                     : consoleFailureText(error, QStringLiteral("خطا در بازنشانی تنظیمات")), ok);
}

void SystemSettingsScreen::rebuildChips()
{
    const QStringList names = m_provider ? m_provider->categories() : QStringList();
    // Skips the work while names and selection are unchanged, as on each keystroke in the search
    // field. The count matters on the first run: no categories and no selection equal the members'
    // initial values, but the row holds just the stretch (count 1), so the "all" chip still gets
    // built.
    if (names == m_chipNames && m_chipSelection == m_category && m_chipRow->count() > 1)
        return;
    m_chipNames = names;
    m_chipSelection = m_category;
    clearChips(m_chipRow);
    auto addChip = [&](const QString &name, const QString &label, const QColor &colour, bool selected) {
        auto *chip = filterChip(QStringLiteral("categoryChip-") + name, label, colour, selected, compact(), m_chips);
        // Inserting at count - 1 keeps the stretch at the end: the first chip goes to index 0, the
        // next to index 1.
        m_chipRow->insertWidget(m_chipRow->count() - 1, chip);
        return chip;
    };
    auto *all = addChip(QStringLiteral("all"), QStringLiteral("همه"), kBlue, m_category.isEmpty());
    connect(all, &QPushButton::clicked, this, [this] {
        m_category.clear();
        // Requested instead of called, because rebuildChips() clears the row, including the chip
        // whose click is being handled.
        requestRebuild();
    });
    for (const QString &name : names) {
        // Only the label and colour come from the display table; the raw name stays the value
        // compared and stored in m_category.
        const display::Category cat = display::category(name);
        auto *chip = addChip(name, cat.name, QColor::fromRgba(cat.colour), m_category == name);
        // The name is captured by copy, since the loop's reference is gone by the time of a click.
        // Clicking the selected chip clears the category, as in selectCategory().
        connect(chip, &QPushButton::clicked, this, [this, name] {
            m_category = m_category == name ? QString() : name;
            requestRebuild();
        });
    }
}

void SystemSettingsScreen::rebuild()
{
    if (!m_provider)
        return;
    rebuildChips();
    const QList<SystemSettings> shown = display::filterSettings(m_provider->settings(), m_category, m_search);
    // m_shown keeps the provider's values, without the pending ones laid over the rows below.
    m_shown = shown;
    // No answer is not "no settings found": the error view.
    const bool unanswered = !m_provider->isSettingsLoading() &&
                            m_provider->loadFailed(SystemProvider::Load::settings);
    // A failed load wins over settings still held from before; otherwise an empty filter result
    // picks the empty view.
    m_body->setCurrentIndex(unanswered ? 2 : shown.isEmpty() ? 1 : 0);
    // A value on its way shows at once; the same settings keep their rows, the field being
    // edited and the focus.
    QList<SystemSettings> rows = shown;
    // Changes the copy only. With "10" stored and "20" being sent, the row shows "20" while
    // m_shown still says "10".
    for (SystemSettings &s : rows) {
        const auto sending = m_sending.constFind(s.settingKey);
        if (sending != m_sending.constEnd())
            s.settingValue = *sending;
    }
    m_model->setRecords(rows);
}

QCoro::Task<void> SystemSettingsScreen::send(QString key, QString value)
{
    QPointer<SystemSettingsScreen> self(this);
    // A value that does not fit its setting's kind is refused here, with its reason; the field
    // shows the stored value again.
    for (const SystemSettings &s : std::as_const(m_shown)) {
        if (s.settingKey != key)
            continue;
        if (const auto problem = ConsoleInputRules::settingValueProblem(s.dataType, value)) {
            AppMessage::queue(this, AppMessageKind::error, *problem);
            rebuild();
            // Has to follow rebuild() at once: that call replaces m_shown, the list this loop is
            // walking.
            co_return;
        }
    }
    // One pending value per key, a later one replacing the earlier. If "10" and then "20" are
    // sent, the answer to "10" finds "20" here and leaves it, so the row doesn't jump back.
    m_sending.insert(key, value);
    rebuild();
    // The result is not used: updateSetting() has already shown the message, and both outcomes end
    // with the pending value dropped and the provider's shown.
    auto update = updateSetting(key, value);
    co_await update;
    if (!self)
        co_return;
    // Taken, the holder's record has the value; refused, the one the service still holds shows.
    if (m_sending.value(key) == value)
        m_sending.remove(key);
    rebuild();
}

void SystemSettingsScreen::restyle()
{
    const Tones t = tones();
    // The first arg() fills %1 to %5 in one pass and the second takes the lowest marker left, %6,
    // so their order matters. HexArgb keeps the alpha of the translucent tones, which a plain
    // name() would lose.
    setStyleSheet(QStringLiteral("#systemSettingsScreen, #settingsEmpty { background: %1; }"
                                 "#filterPanel, #categoryChips, #chipScroll { background: %2; }"
                                 "#searchBox { background: %1; border: 1px solid %3; border-radius: 10px; }"
                                 "#settingsSearch { background: transparent; border: none; color: %4; font-family: Vazirmatn;"
                                 " font-size: %6px; padding: 8px 0; }"
                                 "#clearSearchButton { border: none; background: transparent; padding: 4px; }"
                                 "#emptyText { color: %5; font-family: Vazirmatn; font-size: 15px; }")
                      .arg(t.page.name(), t.surface.name(), t.empty.name(QColor::HexArgb), t.text.name(),
                           t.muted.name(QColor::HexArgb))
                      .arg(sized(compact(), 15, 13)));
    // The icons are pixmaps drawn in a tone's colour, which the stylesheet can't recolour, so they
    // are drawn again here at the screen's pixel ratio.
    const qreal dpr = devicePixelRatioF();
    if (auto *icon = findChild<QLabel *>(QStringLiteral("searchIcon")))
        icon->setPixmap(glyph(Glyph::search, 20, t.muted, dpr));
    m_clear->setIcon(QIcon(glyph(Glyph::close, 18, t.muted, dpr)));
    if (auto *mark = findChild<QLabel *>(QStringLiteral("emptyIcon")))
        mark->setPixmap(glyph(Glyph::settings, 72, t.empty, dpr));
    bar()->restyle(compact());
}

} // namespace admin
