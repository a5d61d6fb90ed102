#include "admin/screens/session_management_screen.h"

#include "admin/providers/security_provider.h"
#include "admin/widgets/console_confirmation.h"
#include "admin/widgets/security_ui.h"
#include "utils/owned_task.h"
#include "widgets/dialog_presenter.h"

#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

namespace admin {

using namespace securityui;

namespace {

const QColor kRed(0xFFD32F2F);

QString tint(QColor c, qreal alpha)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

QLabel *line(const QString &name, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setWordWrap(true);
    l->setMinimumWidth(20);
    return l;
}

// One session: who, its state, address, sign-in time and length, the sign-out time of an
// ended one and, in the active tab, its end button.
QWidget *sessionCard(const AdminSession &s, bool withEnd, bool compact, QWidget *owner,
                     std::function<void()> onEnd)
{
    const Tones t = tones();
    const qreal dpr = owner->devicePixelRatioF();
    const QColor colour = QColor::fromRgba(s.statusColor());
    auto *card = new Panel(owner);
    card->setObjectName(QStringLiteral("sessionCard"));
    auto *column = new QVBoxLayout(card);
    const int pad = sized(compact, 16, 12);
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(sized(compact, 10, 6));

    auto *top = new QHBoxLayout;
    auto *dot = new QLabel(card);
    dot->setFixedSize(10, 10);
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 5px;").arg(colour.name()));
    top->addWidget(dot);
    auto *name = line(QStringLiteral("sessionAdminName"), s.adminName, card);
    name->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-weight: 600; font-size: %2px;")
                            .arg(t.text.name())
                            .arg(sized(compact, 15, 13)));
    top->addWidget(name, 1);
    auto *chip = new QLabel(s.statusDisplay(), card);
    chip->setObjectName(QStringLiteral("sessionStatusChip"));
    chip->setStyleSheet(QStringLiteral("color: %1; background: %2; border: 1px solid %3; border-radius: 10px;"
                                       " padding: 2px 8px; font-family: Vazirmatn; font-size: %4px;")
                            .arg(colour.name(), tint(colour, 0.1), tint(colour, 0.3))
                            .arg(sized(compact, 12, 11)));
    top->addWidget(chip);
    column->addLayout(top);

    auto detail = [&](const QString &objectName, Glyph icon, const QString &text) {
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        auto *mark = new QLabel(card);
        mark->setPixmap(glyph(icon, sized(compact, 16, 14), t.muted, dpr));
        row->addWidget(mark);
        auto *label = line(objectName, text, card);
        label->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-size: %2px;")
                                 .arg(t.muted.name(QColor::HexArgb))
                                 .arg(sized(compact, 13, 12)));
        row->addWidget(label, 1);
        column->addLayout(row);
    };
    detail(QStringLiteral("sessionIp"), Glyph::globe, QStringLiteral("IP: ") + s.ipAddress);
    detail(QStringLiteral("sessionLogin"), Glyph::clock,
           QStringLiteral("زمان ورود: ") + s.formattedLoginDate());
    detail(QStringLiteral("sessionDuration"), Glyph::timer, QStringLiteral("مدت زمان: ") + s.duration());
    if (!s.isActive && s.logoutAt)
        detail(QStringLiteral("sessionLogout"), Glyph::logout,
               QStringLiteral("زمان خروج: ") + s.formattedLogoutDate());

    if (withEnd) {
        auto *end = new QPushButton(QStringLiteral("پایان دادن به سشن"), card);
        end->setObjectName(QStringLiteral("endSessionButton"));
        end->setCursor(Qt::PointingHandCursor);
        end->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                          " border-radius: 8px; padding: 8px; font-family: Vazirmatn; }")
                               .arg(kRed.name()));
        QObject::connect(end, &QPushButton::clicked, card, std::move(onEnd));
        column->addWidget(end);
    }
    return card;
}

QWidget *emptyView(const QString &name, Glyph icon, const QString &text, QWidget *parent)
{
    auto *view = new QWidget(parent);
    view->setObjectName(name);
    auto *column = new QVBoxLayout(view);
    column->addStretch();
    auto *mark = new QLabel(view);
    mark->setObjectName(name + QStringLiteral("Icon"));
    mark->setProperty("glyph", int(icon));
    column->addWidget(mark, 0, Qt::AlignHCenter);
    auto *label = line(name + QStringLiteral("Text"), text, view);
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
    column->addStretch();
    return view;
}

} // namespace

SessionManagementScreen::SessionManagementScreen(SecurityProvider *provider, QWidget *parent)
    : QWidget(parent), m_provider(provider)
{
    setObjectName(QStringLiteral("sessionManagementScreen"));
    setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new PageBar(QStringLiteral("مدیریت سشن‌ها"), this);
    connect(m_bar, &PageBar::backRequested, this, &SessionManagementScreen::backRequested);
    connect(m_bar, &PageBar::refreshRequested, this,
            [this] { OwnedTask::start(this, refreshData(), "refreshData"); });
    column->addWidget(m_bar);
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("sessionTabs"));
    m_tabs->addTab(QStringLiteral("سشن‌های فعال"));
    m_tabs->addTab(QStringLiteral("تاریخچه سشن‌ها"));
    m_tabs->setExpanding(true);
    m_tabs->setDrawBase(false);
    column->addWidget(m_tabs);

    m_stack = new QStackedLayout;
    column->addLayout(m_stack, 1);
    m_stack->addWidget(makeLoadingView(QStringLiteral("در حال بارگذاری اطلاعات سشن‌ها..."), this));
    auto *pagesHost = new QWidget(this);
    m_pages = new QStackedLayout(pagesHost);
    m_stack->addWidget(pagesHost);

    // Active tab: the end-all strip above the list, or the empty view.
    auto *activePage = new QWidget(pagesHost);
    m_activeBody = new QStackedLayout(activePage);
    auto *activeContent = new QWidget(activePage);
    auto *activeColumn = new QVBoxLayout(activeContent);
    activeColumn->setContentsMargins(0, 0, 0, 0);
    activeColumn->setSpacing(0);
    m_endAllStrip = new QWidget(activeContent);
    m_endAllStrip->setObjectName(QStringLiteral("endAllStrip"));
    m_endAllStrip->setAttribute(Qt::WA_StyledBackground);
    auto *strip = new QHBoxLayout(m_endAllStrip);
    strip->setContentsMargins(12, 8, 12, 8);
    auto *endAll = new QPushButton(QStringLiteral("پایان دادن به همه سشن‌ها"), m_endAllStrip);
    endAll->setObjectName(QStringLiteral("endAllSessionsButton"));
    endAll->setCursor(Qt::PointingHandCursor);
    connect(endAll, &QPushButton::clicked, this,
            [this] { OwnedTask::start(this, terminateAllSessions(), "terminateAllSessions"); });
    strip->addWidget(endAll);
    activeColumn->addWidget(m_endAllStrip);
    m_activeList = new LazyCardList(activeContent);
    m_activeList->setObjectName(QStringLiteral("activeSessionList"));
    activeColumn->addWidget(m_activeList, 1);
    m_activeBody->addWidget(activeContent);
    m_activeBody->addWidget(emptyView(QStringLiteral("noActiveSessions"), Glyph::people,
                                      QStringLiteral("هیچ سشن فعالی وجود ندارد"), activePage));
    m_pages->addWidget(activePage);

    auto *historyPage = new QWidget(pagesHost);
    m_historyBody = new QStackedLayout(historyPage);
    m_historyList = new LazyCardList(historyPage);
    m_historyList->setObjectName(QStringLiteral("sessionHistoryList"));
    m_historyBody->addWidget(m_historyList);
    m_historyBody->addWidget(emptyView(QStringLiteral("noSessionHistory"), Glyph::history,
                                       QStringLiteral("هیچ تاریخچه‌ای وجود ندارد"), historyPage));
    m_pages->addWidget(historyPage);
    connect(m_tabs, &QTabBar::currentChanged, m_pages, &QStackedLayout::setCurrentIndex);

    m_later = new RebuildLater(this, [this] { rebuild(); });
    if (m_provider)
        connect(m_provider, &SecurityProvider::changed, m_later, &RebuildLater::request);
    themeChanged(m_styledDark);
    restyle();
    QTimer::singleShot(0, this,
                       [this] { OwnedTask::start(this, initializeData(), "initializeData"); });
}

QCoro::Task<void> SessionManagementScreen::initializeData()
{
    QPointer<SessionManagementScreen> self(this);
    QPointer<SecurityProvider> provider = m_provider;
    if (provider) {
        auto active = provider->loadActiveSessions();
        co_await active;
    }
    if (!self)
        co_return;
    if (provider) {
        auto history = provider->loadSessionHistory();
        co_await history;
    }
    if (!self)
        co_return;
    m_loaded = true;
    m_stack->setCurrentIndex(1);
    rebuild();
}

QCoro::Task<void> SessionManagementScreen::refreshData()
{
    QPointer<SessionManagementScreen> self(this);
    QPointer<SecurityProvider> provider = m_provider;
    if (!provider)
        co_return;
    auto active = provider->loadActiveSessions();
    const bool activeOk = co_await active;
    if (!self || !provider)
        co_return;
    auto history = provider->loadSessionHistory();
    const bool historyOk = co_await history;
    if (!self || !provider)
        co_return;
    // "Updated" only when both loads answered true; otherwise the reason, when there is one.
    if (activeOk && historyOk)
        showBar(this, QStringLiteral("اطلاعات سشن‌ها به‌روزرسانی شد"));
    else if (const auto &error = provider->sessionsError())
        showBar(this, *error);
}

QCoro::Task<bool> SessionManagementScreen::confirm(QString title, QString text, QString yes)
{
    ConsoleConfirmation::Keys keys;
    keys.dialog = QStringLiteral("sessionConfirmDialog");
    return ConsoleConfirmation::ask(this, title, text, yes, true, keys);
}

QCoro::Task<void> SessionManagementScreen::terminateSession(QString id)
{
    QPointer<SessionManagementScreen> self(this);
    auto ask = confirm(QStringLiteral("تأیید پایان سشن"),
                       QStringLiteral("آیا از پایان دادن به این سشن اطمینان دارید؟"),
                       QStringLiteral("پایان دادن"));
    const bool yes = co_await ask;
    QPointer<SecurityProvider> provider = m_provider;
    if (!self || !yes || !provider)
        co_return;
    auto end = provider->terminateSession(id);
    const bool ok = co_await end;
    if (!self || !provider)
        co_return;
    const auto &error = provider->sessionsError();
    showBar(this, ok ? QStringLiteral("سشن با موفقیت پایان یافت")
                     : (error ? *error : QStringLiteral("خطا در پایان دادن به سشن")));
}

QCoro::Task<void> SessionManagementScreen::terminateAllSessions()
{
    QPointer<SessionManagementScreen> self(this);
    auto ask = confirm(QStringLiteral("تأیید پایان همه سشن‌ها"),
                       QStringLiteral("آیا از پایان دادن به همه سشن‌های فعال اطمینان دارید؟"),
                       QStringLiteral("پایان دادن به همه"));
    const bool yes = co_await ask;
    QPointer<SecurityProvider> provider = m_provider;
    if (!self || !yes || !provider)
        co_return;
    auto end = provider->terminateAllSessions();
    const bool ok = co_await end;
    if (!self || !provider)
        co_return;
    const auto &error = provider->sessionsError();
    showBar(this, ok ? QStringLiteral("همه سشن‌ها با موفقیت پایان یافتند")
                     : (error ? *error : QStringLiteral("خطا در پایان دادن به سشن‌ها")));
}

void SessionManagementScreen::rebuild()
{
    if (!m_provider)
        return;
    const QList<AdminSession> active = m_provider->activeSessions();
    const QList<AdminSession> history = m_provider->sessionHistory();
    m_activeBody->setCurrentIndex(active.isEmpty() ? 1 : 0);
    m_historyBody->setCurrentIndex(history.isEmpty() ? 1 : 0);
    QPointer<SessionManagementScreen> self(this);
    const bool compact = m_compact;
    m_activeList->setRows(int(active.size()), [self, active, compact](int index) -> QWidget * {
        if (!self)
            return new QWidget;
        const QString id = active.at(index).id;
        return sessionCard(active.at(index), true, compact, self, [self, id] {
            if (!self)
                return;
            OwnedTask::start(self, self->terminateSession(id), "terminateSession");
        });
    });
    m_historyList->setRows(int(history.size()), [self, history, compact](int index) -> QWidget * {
        if (!self)
            return new QWidget;
        return sessionCard(history.at(index), false, compact, self, {});
    });
}

void SessionManagementScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool compact = isCompact(this);
    if (compact != m_compact) {
        m_compact = compact;
        restyle();
        rebuild();
    }
}

void SessionManagementScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_later && themeChanged(m_styledDark)) {
        restyle();
        rebuild();
    }
}

void SessionManagementScreen::restyle()
{
    const Tones t = tones();
    setStyleSheet(
        QStringLiteral("#sessionManagementScreen, #lazyListContent, #noActiveSessions, #noSessionHistory"
                       " { background: %1; }"
                       "#endAllStrip, #sessionTabs { background: %2; }"
                       "QTabBar::tab { color: %3; font-family: Vazirmatn; padding: 10px 8px;"
                       " border: none; border-bottom: 2px solid transparent; font-size: %6px; }"
                       "QTabBar::tab:selected { color: %4; border-bottom: 2px solid %4; }"
                       "#endAllSessionsButton { background: %5; color: white; border: none; border-radius: 8px;"
                       " padding: 10px; font-family: Vazirmatn; }"
                       "#noActiveSessionsText, #noSessionHistoryText { color: %3; font-family: Vazirmatn;"
                       " font-size: 15px; }")
            .arg(t.page.name(), t.surface.name(), t.muted.name(QColor::HexArgb), kBlue.name(), kRed.name())
            .arg(sized(m_compact, 14, 12)));
    const qreal dpr = devicePixelRatioF();
    for (const char *name : {"noActiveSessionsIcon", "noSessionHistoryIcon"}) {
        if (auto *mark = findChild<QLabel *>(QLatin1String(name)))
            mark->setPixmap(glyph(Glyph(mark->property("glyph").toInt()), 72, t.empty, dpr));
    }
    if (auto *endAll = findChild<QPushButton *>(QStringLiteral("endAllSessionsButton"))) {
        endAll->setIcon(QIcon(glyph(Glyph::logout, 18, Qt::white, dpr)));
        endAll->setIconSize(QSize(18, 18));
    }
    m_bar->restyle(m_compact);
}

} // namespace admin
