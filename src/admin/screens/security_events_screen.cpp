/*
 * Shows the security events as a card list with two selectors, severity and resolved state, on top
 * of the frame that ConsoleListPage supplies. A choice is stored in m_severity or m_resolved and
 * sent to SecurityProvider as a load of page 1; rebuild then copies the provider's list into the
 * model. Because the provider runs one list load at a time, a choice made during a load only sets
 * m_reloadPending, and rebuild starts the wanted load once the running one has ended.
 */
#include "admin/screens/security_events_screen.h"

#include "admin/models/console_failure_text.h"
#include "admin/providers/security_provider.h"
#include "admin/widgets/security_event_card.h"
#include "admin/widgets/security_ui.h"
#include "utils/owned_task.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace admin {

using namespace securityui;

namespace {

const QString kRefreshed = QStringLiteral("رویدادها به‌روزرسانی شدند");
const QString kResolved = QStringLiteral("رویداد امنیتی به عنوان حل‌شده علامت‌گذاری شد");
const QString kResolveFailed = QStringLiteral("خطا در بروزرسانی رویداد");
const QString kEventsFailed = QStringLiteral("خطا در دریافت رویدادهای امنیتی");

// The entry with an empty value stands for no filter, and the selector handlers rely on that. The
// other values are what the provider is asked for. The list is built once, on first use.
const QList<FilterOption> &severityOptions()
{
    static const QList<FilterOption> options = {
        {QString(), QStringLiteral("همه سطوح")},     {QStringLiteral("critical"), QStringLiteral("بحرانی")},
        {QStringLiteral("high"), QStringLiteral("بالا")}, {QStringLiteral("medium"), QStringLiteral("متوسط")},
        {QStringLiteral("low"), QStringLiteral("پایین")},
    };
    return options;
}

const QList<FilterOption> &resolvedOptions()
{
    static const QList<FilterOption> options = {
        {QString(), QStringLiteral("همه وضعیت‌ها")},
        {QStringLiteral("false"), QStringLiteral("حل نشده")},
        {QStringLiteral("true"), QStringLiteral("حل شده")},
    };
    return options;
}

} // namespace

// The selectors, the list and its model are made before watch and finishSetup, since rebuild and
// restyle use them without a null check.
SecurityEventsScreen::SecurityEventsScreen(SecurityProvider *provider, QWidget *parent)
    : ConsoleListPage(QStringLiteral("securityEventsScreen"), QStringLiteral("رویدادهای امنیتی"),
                      QStringLiteral("در حال بارگذاری رویدادهای امنیتی..."), parent),
      m_provider(provider)
{
    QWidget *content = this->content();
    QVBoxLayout *contentColumn = this->contentColumn();
    m_filterBand = new QWidget(content);
    m_filterBand->setObjectName(QStringLiteral("filterBand"));
    m_filterBand->setAttribute(Qt::WA_StyledBackground);
    auto *filters = new QHBoxLayout(m_filterBand);
    filters->setContentsMargins(12, 8, 12, 8);
    filters->setSpacing(8);
    m_severityBox = hintSelector(QStringLiteral("severityFilter"), QStringLiteral("سطح شدت"),
                             severityOptions(), m_filterBand);
    m_resolvedBox = hintSelector(QStringLiteral("resolvedFilter"), QStringLiteral("وضعیت"),
                             resolvedOptions(), m_filterBand);
    filters->addWidget(m_severityBox, 1);
    filters->addWidget(m_resolvedBox, 1);
    contentColumn->addWidget(m_filterBand);

    // Choosing an option: its value becomes the filter; an option without one shows the hint.
    connect(m_severityBox, &QComboBox::activated, this, [this](int index) {
        // activated is emitted only for a choice by the user, so setting the index to -1 below
        // does not call this handler again. It clears the selection, which brings the hint back.
        m_severity = m_severityBox->itemData(index).toString();
        if (m_severity.isEmpty())
            m_severityBox->setCurrentIndex(-1);
        refreshFilteredData();
    });
    connect(m_resolvedBox, &QComboBox::activated, this, [this](int index) {
        m_resolved = m_resolvedBox->itemData(index).toString();
        if (m_resolved.isEmpty())
            m_resolvedBox->setCurrentIndex(-1);
        refreshFilteredData();
    });

    m_list = new cardlist::CardListView(content);
    m_list->setObjectName(QStringLiteral("eventList"));
    // The same card model as on the dashboard, so the resolve button reports the same action key.
    m_model = makeSecurityEventModel(this);
    m_list->setCardModel(m_model);
    connect(m_list, &cardlist::CardListView::actionTriggered, this,
            [this](int row, const QString &key) {
                if (key == QLatin1String("resolveButton"))
                    OwnedTask::start(this, resolveEvent(m_model->idAt(row)), "resolveEvent");
            });
    addStatusRow(m_list, QStringLiteral("رویدادهای بیشتری برای نمایش وجود ندارد"));
    m_body = addBody(m_list, makeEmptyView(QStringLiteral("هیچ رویداد امنیتی یافت نشد"), content),
                     QStringLiteral("eventsLoadError"), content, contentColumn);

    watch(m_provider.data());
    finishSetup();
}

// Loads without filters, which matches the empty m_severity and m_resolved of a fresh page. The
// result is ignored; rebuild reads the outcome from the provider.
QCoro::Task<void> SecurityEventsScreen::firstLoad()
{
    if (m_provider) {
        auto load = m_provider->loadSecurityEvents();
        co_await load;
    }
}

void SecurityEventsScreen::refreshFilteredData()
{
    requestRebuild();
    startFilteredLoad();
}

// Starts a load with the filters as they stand at that moment. If "high" and then "false" are
// chosen during one running load, a single load follows, carrying both.
void SecurityEventsScreen::startFilteredLoad()
{
    if (!m_provider)
        return;
    // The holder refuses a load while one runs; remember the choice and ask once it ends.
    if (m_provider->isSecurityEventsLoading()) {
        m_reloadPending = true;
        return;
    }
    // Cleared before the load starts. Left set, it would make rebuild start another load each time
    // one ended, without end.
    m_reloadPending = false;
    OwnedTask::start(this, m_provider->loadSecurityEvents(1, m_severity, m_resolved),
                     "loadSecurityEvents");
}

// Reloads from page 1 with the chosen filters and reports the outcome. A failure without any error
// text stays silent.
QCoro::Task<void> SecurityEventsScreen::refreshData()
{
    QPointer<SecurityEventsScreen> self(this);
    QPointer<SecurityProvider> provider = m_provider;
    if (!provider)
        co_return;
    auto load = provider->loadSecurityEvents(1, m_severity, m_resolved);
    const bool ok = co_await load;
    // The page or the provider may have gone during the wait, so nothing of either is used before
    // this check.
    if (!self || !provider)
        co_return;
    // A refresh that got no answer has the error view say so.
    if (ok) {
        showOutcome(this, kRefreshed, true, true);
    } else if (!provider->loadFailed(SecurityProvider::Load::securityEvents)) {
        if (const auto &error = provider->securityEventsError())
            showOutcome(this, consoleFailureText(*error, kEventsFailed), false, true);
    }
}

// Takes the id by value so that it survives the wait. The card is not changed here; it follows
// when the provider's list does.
QCoro::Task<void> SecurityEventsScreen::resolveEvent(QString id)
{
    QPointer<SecurityEventsScreen> self(this);
    QPointer<SecurityProvider> provider = m_provider;
    if (!provider)
        co_return;
    auto resolve = provider->resolveSecurityEvent(id);
    const bool ok = co_await resolve;
    if (!self || !provider)
        co_return;
    if (ok) {
        showOutcome(this, kResolved, true, true);
        co_return;
    }
    const auto &error = provider->securityEventsError();
    showOutcome(this, consoleFailureText(error, kResolveFailed), false, true);
}

// Can be called again and again while scrolling: it does nothing at the end of the list or while a
// load is running, so the same page is not asked for twice.
void SecurityEventsScreen::loadMore()
{
    if (!m_provider || !m_provider->hasMoreSecurityEvents() || m_provider->isSecurityEventsLoading())
        return;
    OwnedTask::start(this, m_provider->loadMoreSecurityEvents(m_resolved, m_severity),
                     "loadMoreSecurityEvents");
}

void SecurityEventsScreen::rebuild()
{
    if (!m_provider)
        return;
    const bool loading = m_provider->isSecurityEventsLoading();
    // Returning here keeps the ended load's rows, fetched for the earlier choice, from being put
    // into the list.
    if (m_reloadPending && !loading) {
        // The running load ended: the list follows the selectors now.
        startFilteredLoad();
        return;
    }
    const QList<SecurityEvent> events = m_provider->securityEvents();
    showBody(m_body, loading, m_provider->loadFailed(SecurityProvider::Load::securityEvents),
             events.isEmpty());
    // Set even when the error or empty view is showing, so the model does not keep rows the
    // provider has dropped.
    m_model->setRecords(events);
    showStatus(loading, m_provider->hasMoreSecurityEvents());
}

// Applies colours and the sizes that depend on compact. The first arg call fills %1 to %7 in one
// pass and the second fills %8, the selector font size, with 14 or 12.
void SecurityEventsScreen::restyle()
{
    const Tones t = tones();
    const int height = sized(compact(), 44, 38);
    m_severityBox->setFixedHeight(height);
    m_resolvedBox->setFixedHeight(height);
    setStyleSheet(
        QStringLiteral("#securityEventsScreen, #emptyView { background: %1; }"
                       "#filterBand { background: %2; }"
                       "QComboBox { background: %3; border: 1px solid %4; border-radius: 8px;"
                       " padding: 0 10px; font-family: Vazirmatn; color: %5; font-size: %8px; }"
                       "QComboBox[currentIndex=\"-1\"] { color: %6; }"
                       "QComboBox QAbstractItemView { font-family: Vazirmatn; }"
                       "#endOfListText, #emptyText { color: %7; font-family: Vazirmatn; font-size: 14px; }")
            .arg(t.page.name(), t.surface.name(), t.page.name(), t.empty.name(QColor::HexArgb),
                 t.text.name(), t.faint.name(QColor::HexArgb), t.muted.name(QColor::HexArgb))
            .arg(sized(compact(), 14, 12)));
    if (auto *mark = findChild<QLabel *>(QStringLiteral("emptyIcon")))
        mark->setPixmap(glyph(Glyph::warning, 64, t.empty, devicePixelRatioF()));
    bar()->restyle(compact());
}

} // namespace admin
