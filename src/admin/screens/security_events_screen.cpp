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

SecurityEventsScreen::SecurityEventsScreen(SecurityProvider *provider, QWidget *parent)
    : Page(parent), m_provider(provider)
{
    setObjectName(QStringLiteral("securityEventsScreen"));
    setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new PageBar(QStringLiteral("رویدادهای امنیتی"), this);
    connect(m_bar, &PageBar::backRequested, this, &SecurityEventsScreen::backRequested);
    connect(m_bar, &PageBar::refreshRequested, this,
            [this] { OwnedTask::start(this, refreshData(), "refreshData"); });
    column->addWidget(m_bar);
    m_stack = new QStackedLayout;
    column->addLayout(m_stack, 1);
    m_stack->addWidget(makeLoadingView(QStringLiteral("در حال بارگذاری رویدادهای امنیتی..."), this));

    auto *content = new QWidget(this);
    auto *contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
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

    m_body = new QStackedLayout;
    contentColumn->addLayout(m_body, 1);
    m_list = new cardlist::CardListView(content);
    m_list->setObjectName(QStringLiteral("eventList"));
    m_model = makeSecurityEventModel(this);
    m_list->setCardModel(m_model);
    connect(m_list, &cardlist::CardListView::actionTriggered, this,
            [this](int row, const QString &key) {
                if (key == QLatin1String("resolveButton"))
                    OwnedTask::start(this, resolveEvent(m_model->idAt(row)), "resolveEvent");
            });
    const ListStatusRow status = makeListStatusRow(QStringLiteral("رویدادهای بیشتری برای نمایش وجود ندارد"));
    m_footer = status.row;
    m_footerRing = status.ring;
    m_footerText = status.endText;
    m_list->setFooter(m_footer);
    connect(m_list, &cardlist::CardListView::restedAtEnd, this, &SecurityEventsScreen::loadMore);
    m_body->addWidget(m_list);

    m_body->addWidget(makeEmptyView(QStringLiteral("هیچ رویداد امنیتی یافت نشد"), content));
    m_body->addWidget(makeOutageView(QStringLiteral("eventsLoadError"),
                                     [this] { OwnedTask::start(this, refreshData(), "refreshData"); },
                                     content));
    m_stack->addWidget(content);

    m_later = new RebuildLater(this, [this] { rebuild(); });
    if (m_provider)
        connect(m_provider, &SecurityProvider::changed, m_later, &RebuildLater::request);
    themeChanged(m_styledDark);
    restyle();
    QTimer::singleShot(0, this,
                       [this] { OwnedTask::start(this, initializeData(), "initializeData"); });
}

QCoro::Task<void> SecurityEventsScreen::initializeData()
{
    QPointer<SecurityEventsScreen> self(this);
    if (m_provider) {
        auto load = m_provider->loadSecurityEvents();
        co_await load;
    }
    if (!self)
        co_return;
    m_loaded = true;
    m_stack->setCurrentIndex(1);
    rebuild();
}

void SecurityEventsScreen::refreshFilteredData()
{
    m_later->request();
    startFilteredLoad();
}

void SecurityEventsScreen::startFilteredLoad()
{
    if (!m_provider)
        return;
    // The holder refuses a load while one runs; remember the choice and ask once it ends.
    if (m_provider->isSecurityEventsLoading()) {
        m_reloadPending = true;
        return;
    }
    m_reloadPending = false;
    OwnedTask::start(this, m_provider->loadSecurityEvents(1, m_severity, m_resolved),
                     "loadSecurityEvents");
}

QCoro::Task<void> SecurityEventsScreen::refreshData()
{
    QPointer<SecurityEventsScreen> self(this);
    QPointer<SecurityProvider> provider = m_provider;
    if (!provider)
        co_return;
    auto load = provider->loadSecurityEvents(1, m_severity, m_resolved);
    const bool ok = co_await load;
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
    if (m_reloadPending && !loading) {
        // The running load ended: the list follows the selectors now.
        startFilteredLoad();
        return;
    }
    const QList<SecurityEvent> events = m_provider->securityEvents();
    // No answer is not an empty answer: the error view, not "nothing found".
    const bool unanswered = m_provider->loadFailed(SecurityProvider::Load::securityEvents);
    m_body->setCurrentIndex(loading ? 0 : unanswered ? 2 : events.isEmpty() ? 1 : 0);
    m_model->setRecords(events);
    showListStatus(m_footerRing, m_footerText, loading, m_provider->hasMoreSecurityEvents());
    m_footer->setVisible(loading || !m_provider->hasMoreSecurityEvents());
}

void SecurityEventsScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool compact = isCompact(this);
    if (compact != m_compact) {
        m_compact = compact;
        restyle();
        rebuild();
    }
}

void SecurityEventsScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_later && themeChanged(m_styledDark)) {
        restyle();
        rebuild();
    }
}

void SecurityEventsScreen::restyle()
{
    const Tones t = tones();
    const int height = sized(m_compact, 44, 38);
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
            .arg(sized(m_compact, 14, 12)));
    if (auto *mark = findChild<QLabel *>(QStringLiteral("emptyIcon")))
        mark->setPixmap(glyph(Glyph::warning, 64, t.empty, devicePixelRatioF()));
    m_bar->restyle(m_compact);
}

} // namespace admin
