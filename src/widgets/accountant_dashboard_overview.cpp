#include "widgets/accountant_dashboard_overview.h"
#include "platform/clock.h"
#include "widgets/parts.h"

#include "l10n/app_localizations.h"
#include "l10n/archive_localizations.h"
#include "l10n/core_localizations.h"
#include "l10n/three_form_picker.h"
#include "utils/afghan_calendar.h"
#include "utils/app_colors.h"
#include "utils/text_language.h"
#include "widgets/active_locale.h"
#include "widgets/app_theme_applier.h"
#include "widgets/dashboard_icons.h"
#include "widgets/flow_layout.h"
#include "widgets/load_error_view.h"
#include "widgets/start_alignment.h"
#include "widgets/themed_text.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

using WidgetParts::card;
using WidgetParts::tileText;

const QColor kGreen(0x16, 0xA3, 0x4A);
const QColor kRed(0xDC, 0x26, 0x26);
const QColor kAmber(0xD9, 0x77, 0x06);
const QColor kBrand(0x00, 0x4A, 0xAD);

bool isDark()
{
    return AppThemeApplier::current().brightness == Brightness::dark;
}

// Much of the home stands on the page, not on a card: the grey that reads there.
QColor secondaryText()
{
    return AppColors::textSecondaryOnTintThemed(AppThemeApplier::current().brightness);
}

// The name of a currency and its amount on one left-to-right line, shrunk to fit, at the start
// side of the reading direction.
class AmountLine : public QWidget
{
public:
    AmountLine(QString unit, QString amount, int unitSize, int amountSize, QColor colour,
               QWidget *parent, int amountWeight = 800)
        : QWidget(parent), m_unit(std::move(unit)), m_amount(std::move(amount)),
          m_unitFont(themedFont(unitSize, 600)), m_amountFont(themedFont(amountSize, amountWeight)),
          m_colour(std::move(colour))
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setAccessibleName(m_unit + QLatin1Char(' ') + m_amount);
    }
    QString text() const { return m_unit + QLatin1Char(' ') + m_amount; }
    void set(const QString &unit, const QString &amount, const QColor &colour)
    {
        if (unit == m_unit && amount == m_amount && colour == m_colour)
            return;
        const bool resized = unit != m_unit || amount != m_amount;
        m_unit = unit;
        m_amount = amount;
        m_colour = colour;
        setAccessibleName(text());
        if (resized)
            updateGeometry();
        update();
    }
    QSize sizeHint() const override
    {
        return {naturalWidth(), QFontMetrics(m_amountFont).height() + 2};
    }
    QSize minimumSizeHint() const override { return {24, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const qreal natural = naturalWidth();
        const qreal scale = natural > width() ? width() / natural : 1.0;
        const QFontMetricsF unitMetrics(m_unitFont);
        const QFontMetricsF amountMetrics(m_amountFont);
        const qreal total = natural * scale;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        qreal x = rtl ? width() - total : 0;
        painter.translate(x, 0);
        painter.scale(scale, scale);
        const qreal base = (height() / scale + amountMetrics.ascent() - amountMetrics.descent()) / 2;
        painter.setPen(m_colour);
        painter.setFont(m_unitFont);
        painter.drawText(QPointF(0, base), m_unit);
        const qreal unitWidth = unitMetrics.horizontalAdvance(m_unit);
        painter.setFont(m_amountFont);
        painter.drawText(QPointF(unitWidth + 6, base), m_amount);
    }

private:
    int naturalWidth() const
    {
        return int(std::ceil(QFontMetricsF(m_unitFont).horizontalAdvance(m_unit) + 6 +
                             QFontMetricsF(m_amountFont).horizontalAdvance(m_amount))) +
               1;
    }
    QString m_unit;
    QString m_amount;
    QFont m_unitFont;
    QFont m_amountFont;
    QColor m_colour;
};

// A frame filled with a diagonal (or vertical) gradient and rounded corners.
class GradientPanel : public QFrame
{
public:
    GradientPanel(QColor from, QColor to, QWidget *parent, int radius = 20)
        : QFrame(parent), m_from(std::move(from)), m_to(std::move(to)), m_radius(radius)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, m_from);
        gradient.setColorAt(1, m_to);
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    }

private:
    QColor m_from;
    QColor m_to;
    int m_radius;
};

// A card that reacts to a tap (when it has an action) with the usual press feedback.
class TapCard : public QAbstractButton
{
public:
    TapCard(QWidget *parent, QColor tint = QColor()) : QAbstractButton(parent), m_tint(tint)
    {
        setFocusPolicy(Qt::TabFocus);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    void setTint(const QColor &tint)
    {
        if (tint == m_tint)
            return;
        m_tint = tint;
        update();
    }
    void setAction(std::function<void()> action)
    {
        m_action = std::move(action);
        setCursor(m_action ? Qt::PointingHandCursor : Qt::ArrowCursor);
        setEnabled(true);
    }
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override
    {
        return layout() ? layout()->minimumSize() : QSize();
    }
    bool hasHeightForWidth() const override { return layout() && layout()->hasHeightForWidth(); }
    int heightForWidth(int w) const override
    {
        return layout() ? layout()->totalHeightForWidth(w) : -1;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppTheme &theme = AppThemeApplier::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(AppColors::borderThemed(theme.brightness), 1));
        painter.setBrush(m_tint.isValid() ? m_tint : theme.card.colour);
        painter.drawRoundedRect(box, 18, 18);
        if (m_action && (isDown() || underMouse())) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(withOpacity(theme.scheme.primary, isDown() ? 0.1 : 0.04));
            painter.drawRoundedRect(box, 18, 18);
        }
    }
    void nextCheckState() override {}
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        const bool wasDown = isDown();
        QAbstractButton::mouseReleaseEvent(event);
        Q_UNUSED(wasDown);
    }
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

public:
    void fire()
    {
        if (m_action)
            m_action();
    }

private:
    QColor m_tint;
    std::function<void()> m_action;
};

void drawIcon(QLabel *l, DashboardIcon icon, int size, const QColor &colour,
              const QColor &background = QColor())
{
    const int side = l->width();
    QPixmap pixmap(QSize(side, side) * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        if (background.isValid()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(background);
            painter.drawRoundedRect(QRectF(0, 0, side, side), 10, 10);
        }
        const qreal offset = (side - size) / 2.0;
        paintDashboardIcon(painter, QRectF(offset, offset, size, size), icon, colour);
    }
    l->setPixmap(pixmap);
}

QLabel *iconLabel(int side, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setFixedSize(side, side);
    l->setAlignment(Qt::AlignCenter);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

QLabel *iconLabel(DashboardIcon icon, int size, const QColor &colour, QWidget *parent,
                  const QColor &background = QColor(), int box = 0)
{
    QLabel *l = iconLabel(box > 0 ? box : size, parent);
    drawIcon(l, icon, size, colour, background);
    return l;
}

// A style sheet only when it differs: setting one repolishes the widget and its children.
void setSheet(QWidget *widget, const QString &sheet)
{
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

// The drawn safe icon: a rounded blue square with a safe door.
class SafeIcon : public QWidget
{
public:
    explicit SafeIcon(QWidget *parent) : QWidget(parent) { setFixedSize(52, 52); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(3, 1, 46, 46);
        QColor shadow(kBrand);
        shadow.setAlphaF(0.28);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shadow);
        painter.drawRoundedRect(box.translated(0, 4), 12, 12);
        QLinearGradient gradient(box.topLeft(), box.bottomRight());
        gradient.setColorAt(0, QColor(0x1A, 0x5A, 0xC4));
        gradient.setColorAt(1, QColor(0x00, 0x3A, 0x92));
        painter.setBrush(gradient);
        painter.drawRoundedRect(box, 12, 12);
        painter.translate(box.topLeft());
        const qreal w = box.width();
        const qreal h = box.height();
        painter.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(9, 8, w - 18, h - 16), 5, 5);
        painter.drawLine(QPointF(14, 13), QPointF(w - 14, 13));
        painter.drawEllipse(QPointF(w / 2, h / 2 + 2), 5, 5);
        painter.drawLine(QPointF(w / 2, h / 2 - 3), QPointF(w / 2, h / 2 + 7));
        painter.drawLine(QPointF(w / 2 - 5, h / 2 + 2), QPointF(w / 2 + 5, h / 2 + 2));
        painter.drawLine(QPointF(14, 36), QPointF(14, 39));
        painter.drawLine(QPointF(w - 14, 36), QPointF(w - 14, 39));
    }
};

} // namespace

struct AccountantDashboardOverview::Context
{
    explicit Context(const AccountantDashboardOverview *overview)
        : l10n(catalogueOf(overview)), core(l10n.core()), localeName(l10n.localeName()),
          locale(overview->locale()), theme(AppThemeApplier::current()),
          text(theme.scheme.onSurface), secondary(secondaryText()), dark(isDark()),
          blue(dark ? QColor(0x93, 0xC5, 0xFD) : kBrand), direction(overview->layoutDirection())
    {
    }

    QString digits(const QString &t) const { return DashboardFigures::digits(t, localeName); }
    QString digits(int n) const { return digits(QString::number(n)); }
    QString format(double amount) const { return DashboardFigures::formatAmount(amount, localeName); }
    QString name(const QString &key) const { return currencyName(key, locale); }
    QString tr3(const char *en, const char *fa, const char *ps) const
    {
        return ThreeFormPicker::t(l10n, QString::fromUtf8(en), QString::fromUtf8(fa),
                                  QString::fromUtf8(ps));
    }
    // "View all" with an arrow pointing forward in the reading direction.
    QString viewAllForward() const
    {
        return l10n.viewAll() +
               (direction == Qt::RightToLeft ? QStringLiteral("  ←") : QStringLiteral("  →"));
    }

    const AppLocalizations l10n;
    const CoreLocalizations core;
    const QString localeName;
    const QLocale locale;
    const AppTheme &theme;
    const QColor text;
    const QColor secondary;
    const bool dark;
    const QColor blue;
    const Qt::LayoutDirection direction;
};

struct AccountantDashboardOverview::Parts
{
    struct Greeting
    {
        QLabel *welcome = nullptr;
        QLabel *allClients = nullptr;  // wide form
        QLabel *clientCount = nullptr; // wide form
        QList<QLabel *> countLine;     // compact form: the count, " :", the word
        QLabel *weekday = nullptr;
        QList<QLabel *> afghanDate;
        QLabel *bullet = nullptr;
        QList<QLabel *> gregorianDate;
    };
    struct Half
    {
        QLabel *caption = nullptr;
        AmountLine *amount = nullptr;
        QLabel *subtitle = nullptr;
    };
    struct Hero
    {
        QLabel *title = nullptr;
        QComboBox *picker = nullptr;
        AmountLine *net = nullptr;
        Half receivable;
        Half payable;
    };
    struct Movement
    {
        QFrame *tile = nullptr;
        QLabel *icon = nullptr;
        QLabel *caption = nullptr;
        AmountLine *amount = nullptr;
    };
    struct Safe
    {
        QLabel *title = nullptr;
        QComboBox *picker = nullptr;
        QLabel *caption = nullptr;
        AmountLine *balance = nullptr;
        Movement in;
        Movement out;
        QToolButton *viewAll = nullptr;
    };
    struct Metric
    {
        TapCard *card = nullptr;
        QLabel *value = nullptr;
        QLabel *caption = nullptr;
    };
    struct Tile
    {
        TapCard *card = nullptr;
        QLabel *icon = nullptr;
        QLabel *caption = nullptr;
        DashboardIcon drawn = DashboardIcon::eye;
    };
    struct RankingRow
    {
        QFrame *row = nullptr;
        QLabel *position = nullptr;
        QLabel *who = nullptr;
        AmountLine *amount = nullptr;
    };
    struct Ranking
    {
        QVBoxLayout *column = nullptr;
        QComboBox *mode = nullptr;
        QLabel *title = nullptr;
        QLabel *empty = nullptr;
        QList<RankingRow> rows;
        QToolButton *viewAll = nullptr;
        int limit = 0;
    };
    struct RecentRow
    {
        QFrame *row = nullptr;
        QLabel *position = nullptr;
        QLabel *who = nullptr;
        QLabel *date = nullptr;
        QLabel *badge = nullptr;
        AmountLine *amount = nullptr;
    };
    struct Recent
    {
        QFrame *frame = nullptr;
        QVBoxLayout *column = nullptr;
        QLabel *title = nullptr;
        QLabel *empty = nullptr;
        QWidget *header = nullptr;
        QList<QLabel *> heads;
        QList<RecentRow> rows;
        QToolButton *viewAll = nullptr;
    };

    LoadErrorView *failure = nullptr;
    bool laidOut = false; // the desktop or mobile layout, not the loading or error view
    Greeting greeting;
    Hero hero;
    Safe safe;
    Metric confirmed;
    Metric pending;
    QLabel *quickTitle = nullptr;
    QList<Tile> tiles;
    Ranking ranking;
    Recent recent; // desktop only
    QLabel *todaysSummary = nullptr; // mobile only
};

namespace {

QLabel *sectionTitle(QWidget *parent)
{
    QLabel *l = tileText(QString(), parent, 17, 800, QColor(), true);
    StartAlignment::apply(l);
    return l;
}

// The five columns of the recent transactions, shared by their header and rows.
void placeColumns(QWidget *host, QWidget *a, QWidget *b, QWidget *c, QWidget *d, QWidget *e)
{
    auto *h = new QHBoxLayout(host);
    h->setContentsMargins(0, 6, 0, 6);
    h->setSpacing(8);
    a->setFixedWidth(36);
    h->addWidget(a);
    h->addSpacing(4);
    for (QWidget *w : {b, c, d, e})
        w->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    h->addWidget(b, 4);
    h->addWidget(c, 3);
    h->addWidget(d, 2);
    h->addWidget(e, 3);
}

QString rowSheet(const QWidget *row, const AppTheme &theme)
{
    return QStringLiteral("QFrame#%1 { border: none; border-bottom: 1px solid %2; }")
        .arg(row->objectName(), cssColor(AppColors::borderThemed(theme.brightness)));
}

// Text and tint in one sheet: a colour set in code beside a sheet is lost to the colour the
// style saved with the first sheet as soon as the sheet changes.
QString tintSheet(const QColor &colour, int radius = 8, const QString &padding = {})
{
    return QStringLiteral("color: %1; background: %2; border-radius: %3px;%4")
        .arg(cssColor(colour), cssColor(withOpacity(colour, 0.12)))
        .arg(radius)
        .arg(padding.isEmpty() ? QString() : QStringLiteral(" padding: %1;").arg(padding));
}

} // namespace

AccountantDashboardOverview::AccountantDashboardOverview(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("accountantDashboardOverview"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    refresh();
}

AccountantDashboardOverview::~AccountantDashboardOverview() = default;

QString AccountantDashboardOverview::currencyName(const QString &key, const QLocale &locale)
{
    const auto catalogue = AppLocalizations::lookup(locale);
    if (!catalogue)
        return key;
    if (key == QLatin1String("Rial"))
        return catalogue->bankToman();
    if (key == QLatin1String("ChequeToman"))
        return catalogue->chequeToman();
    if (key == QLatin1String("Afghani"))
        return catalogue->afghani();
    if (key == QLatin1String("Dollar"))
        return catalogue->dollar();
    if (key == QLatin1String("Kaldar"))
        return catalogue->kaldar();
    if (key == QLatin1String("Euro"))
        return catalogue->euro();
    if (key == QLatin1String("Lira"))
        return catalogue->lira();
    return key;
}

void AccountantDashboardOverview::setInputs(Inputs inputs)
{
    m_inputs = std::move(inputs);
    refresh();
}

void AccountantDashboardOverview::setHeroCurrency(const QString &currency)
{
    if (currency.isEmpty() || currency == m_heroCurrency)
        return;
    m_heroCurrency = currency;
    if (m_parts && m_parts->laidOut)
        updateHero(Context(this));
}

void AccountantDashboardOverview::setSafeCurrency(const QString &currency)
{
    if (currency.isEmpty() || currency == m_safeCurrency)
        return;
    m_safeCurrency = currency;
    if (m_parts && m_parts->laidOut)
        updateSafeOverview(Context(this));
}

void AccountantDashboardOverview::setShowCreditors(bool creditors)
{
    if (creditors == m_showCreditors)
        return;
    m_showCreditors = creditors;
    if (m_parts && m_parts->laidOut)
        updateTopBalances(Context(this));
}

QString AccountantDashboardOverview::currentView() const
{
    return m_view;
}

void AccountantDashboardOverview::run(std::function<void()> Inputs::*action) const
{
    const std::function<void()> copy = m_inputs.*action;
    if (copy)
        copy();
}

void AccountantDashboardOverview::queueRefresh()
{
    m_refreshCall.request();
}

// A theme or language switch restyles and retranslates the parts in place, a turn later: the
// locale arrives before the layout direction that goes with it.
void AccountantDashboardOverview::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    const auto type = event->type();
    if ((type == QEvent::PaletteChange || type == QEvent::LocaleChange ||
         type == QEvent::LayoutDirectionChange) &&
        m_content)
        queueRefresh();
}

void AccountantDashboardOverview::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    watchWindow();
    if (wantedView() != m_view)
        refresh();
}

void AccountantDashboardOverview::watchWindow()
{
    QWidget *top = window();
    if (top == m_watchedWindow)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = top;
    if (top && top != this)
        top->installEventFilter(this);
}

bool AccountantDashboardOverview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::Resize && !m_inputs.isLoading &&
        !m_inputs.loadFailure) {
        const bool desktop = DashboardFigures::overviewIsDesktop(m_watchedWindow->width());
        if ((m_view == QLatin1String("dashboard-desktop")) != desktop)
            queueRefresh();
    }
    return QWidget::eventFilter(watched, event);
}

QString AccountantDashboardOverview::wantedView() const
{
    if (m_inputs.isLoading)
        return QStringLiteral("dashboard-loading");
    if (m_inputs.loadFailure)
        return QStringLiteral("dashboard-error");
    const QWidget *top = window();
    return DashboardFigures::overviewIsDesktop(top ? top->width() : width())
               ? QStringLiteral("dashboard-desktop")
               : QStringLiteral("dashboard-mobile");
}

void AccountantDashboardOverview::refresh()
{
    watchWindow();
    const QString wanted = wantedView();
    if (!m_parts || wanted != m_view)
        replaceView(wanted);
    const Context c(this);
    if (m_parts->failure)
        m_parts->failure->setTexts(m_inputs.loadFailure.value_or(QString()), c.l10n.archive().retry());
    if (m_parts->laidOut) {
        updateGreeting(c);
        updateHero(c);
        updateSafeOverview(c);
        updateMetrics(c);
        updateQuickAccess(c);
        updateTopBalances(c);
        if (m_parts->recent.frame)
            updateRecentTransactions(c);
        if (m_parts->todaysSummary) {
            m_parts->todaysSummary->setText(c.tr3("Today’s summary", "خلاصه امروز", "د نن ورځې لنډیز"));
            setLabelColour(m_parts->todaysSummary, c.text);
        }
    }
    updateGeometry();
}

// Only a change between loading, error, desktop and mobile builds anew; the old view may hold
// the button whose press brought us here, so it goes after this turn.
void AccountantDashboardOverview::replaceView(const QString &view)
{
    if (m_content) {
        layout()->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    m_parts = std::make_unique<Parts>();
    m_view = view;
    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    layout()->addWidget(m_content);

    if (view == QLatin1String("dashboard-loading")) {
        auto *loading = new QWidget(m_content);
        loading->setObjectName(view);
        auto *v = new QVBoxLayout(loading);
        v->setContentsMargins(0, 80, 0, 80);
        auto *busy = new QProgressBar(loading);
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        busy->setMaximumWidth(160);
        busy->setMaximumHeight(6);
        v->addWidget(busy, 0, Qt::AlignCenter);
        column->addWidget(loading);
        return;
    }
    if (view == QLatin1String("dashboard-error")) {
        m_parts->failure = new LoadErrorView([this] { run(&Inputs::onRetry); }, m_content);
        m_parts->failure->setObjectName(view);
        column->addWidget(m_parts->failure);
        return;
    }
    auto *shown = new QWidget(m_content);
    shown->setObjectName(view);
    column->addWidget(shown);
    buildLayout(shown, view == QLatin1String("dashboard-desktop"));
    m_parts->laidOut = true;
}

void AccountantDashboardOverview::buildLayout(QWidget *view, bool desktop)
{
    auto *viewColumn = new QVBoxLayout(view);
    viewColumn->setContentsMargins(0, 0, 0, 0);
    if (desktop) {
        viewColumn->setSpacing(24);
        viewColumn->addWidget(buildGreeting(view, true));
        auto *columns = new QHBoxLayout;
        columns->setSpacing(16);
        auto *financial = new QWidget(view);
        financial->setObjectName(QStringLiteral("dashboard-financial-column"));
        auto *left = new QVBoxLayout(financial);
        left->setContentsMargins(0, 0, 0, 0);
        left->setSpacing(24);
        left->addWidget(buildHero(view));
        left->addWidget(buildSafeOverview(view));
        left->addWidget(buildRecentTransactions(view), 1);
        auto *insight = new QWidget(view);
        insight->setObjectName(QStringLiteral("dashboard-insight-column"));
        auto *right = new QVBoxLayout(insight);
        right->setContentsMargins(0, 0, 0, 0);
        right->setSpacing(24);
        right->addLayout(buildMetricRow(view, false));
        right->addWidget(buildQuickAccess(view));
        m_parts->ranking.limit = 7;
        right->addWidget(buildTopBalances(view), 1);
        columns->addWidget(financial, 13);
        columns->addWidget(insight, 8);
        viewColumn->addLayout(columns);
    } else {
        viewColumn->setSpacing(16);
        viewColumn->addWidget(buildGreeting(view, false));
        viewColumn->addWidget(buildHero(view));
        viewColumn->addWidget(buildSafeOverview(view));
        m_parts->todaysSummary = sectionTitle(view);
        viewColumn->addWidget(m_parts->todaysSummary);
        viewColumn->addLayout(buildMetricRow(view, true));
        viewColumn->addWidget(buildQuickAccess(view));
        m_parts->ranking.limit = 5;
        viewColumn->addWidget(buildTopBalances(view));
    }
}

// --- currency pickers ---------------------------------------------------------------------------

QComboBox *AccountantDashboardOverview::buildCurrencyPicker(
    QWidget *parent, const QString &objectName,
    void (AccountantDashboardOverview::*choose)(const QString &))
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(objectName);
    combo->setCursor(Qt::PointingHandCursor);
    combo->setFixedHeight(38);
    combo->setFont(themedFont(13, 700));
    for (const QString &key : DashboardFigures::currencyOrder())
        combo->addItem(key, key);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(combo, &QComboBox::activated, this, [this, combo, choose](int index) {
        const QString key = combo->itemData(index).toString();
        if (!key.isEmpty())
            (this->*choose)(key);
    });
    return combo;
}

void AccountantDashboardOverview::updateCurrencyPicker(QComboBox *picker, const QString &selected,
                                                       bool light, const Context &c)
{
    const QSignalBlocker blocker(picker);
    for (int i = 0; i < picker->count(); ++i)
        picker->setItemText(i, c.name(picker->itemData(i).toString()));
    picker->setCurrentIndex(std::max(0, picker->findData(selected)));
    const QString fg = light ? QStringLiteral("white") : cssColor(c.text);
    const QString bg = light ? QStringLiteral("rgba(255,255,255,0.18)")
                             : cssColor(withOpacity(c.theme.scheme.primary, 0.08));
    setSheet(picker,
             QStringLiteral("QComboBox { border: 1px solid %3; border-radius: 19px; padding: 0 14px;"
                            " background: %2; color: %1; }"
                            " QComboBox::drop-down { border: none; width: 22px; }")
                 .arg(fg, bg, light ? QStringLiteral("rgba(255,255,255,0.35)")
                                    : cssColor(AppColors::borderThemed(c.theme.brightness))));
}

// --- greeting -----------------------------------------------------------------------------------

QWidget *AccountantDashboardOverview::buildGreeting(QWidget *view, bool wide)
{
    Parts::Greeting &g = m_parts->greeting;
    auto *box = new QWidget(view);
    box->setObjectName(QStringLiteral("dashboard-greeting"));
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    auto *first = new QWidget(box);
    first->setLayoutDirection(Qt::LeftToRight);
    auto *row = new QHBoxLayout(first);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    g.welcome = new QLabel(first);
    g.welcome->setObjectName(QStringLiteral("dashboard-welcome"));
    g.welcome->setFont(themedFont(wide ? 22 : 18, 800));
    g.welcome->setLayoutDirection(layoutDirection());
    g.welcome->setMinimumWidth(40);
    g.welcome->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    StartAlignment::apply(g.welcome);
    if (wide) {
        auto *summary = new QWidget(first);
        summary->setObjectName(QStringLiteral("dashboard-desktop-client-summary"));
        auto *sv = new QVBoxLayout(summary);
        sv->setContentsMargins(0, 0, 0, 0);
        sv->setSpacing(0);
        g.allClients = tileText(QString(), summary, 12, 600, QColor());
        sv->addWidget(g.allClients);
        g.clientCount = tileText(QString(), summary, 26, 800, QColor());
        g.clientCount->setObjectName(QStringLiteral("dashboard-client-count"));
        sv->addWidget(g.clientCount);
        row->addWidget(summary, 0);
    }
    // Left to right in every language: the summary at the left edge, then the greeting,
    // which keeps to the start side of the reading direction.
    row->addWidget(g.welcome, 1);
    v->addWidget(first);

    auto datePart = [&](QWidget *parent, const QString &objectName, QList<QLabel *> &pieces) {
        auto *part = new QWidget(parent);
        part->setObjectName(objectName);
        part->setLayoutDirection(Qt::LeftToRight);
        auto *h = new QHBoxLayout(part);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(4);
        for (int i = 0; i < 3; ++i) {
            pieces.append(tileText(QString(), part, wide ? 13 : 12, 600, QColor()));
            h->addWidget(pieces.last());
        }
        return part;
    };
    auto *dates = new QWidget(box);
    dates->setObjectName(QStringLiteral("dashboard-greeting-dates"));
    auto *flow = new FlowLayout(8, 4, dates);
    g.weekday = tileText(QString(), dates, wide ? 13 : 12, 800, QColor());
    flow->addWidget(g.weekday);
    flow->addWidget(datePart(dates, wide ? QString() : QStringLiteral("dashboard-mobile-afghan-date"),
                             g.afghanDate));
    g.bullet = tileText(QStringLiteral("•"), dates, 12, 600, QColor());
    flow->addWidget(g.bullet);
    flow->addWidget(datePart(dates, wide ? QString() : QStringLiteral("dashboard-mobile-gregorian-date"),
                             g.gregorianDate));
    if (wide) {
        v->addWidget(dates);
    } else {
        auto *meta = new QWidget(box);
        meta->setObjectName(QStringLiteral("dashboard-mobile-metadata-row"));
        meta->setLayoutDirection(Qt::LeftToRight);
        auto *h = new QHBoxLayout(meta);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(12);
        auto *count = new QWidget(meta);
        count->setObjectName(QStringLiteral("dashboard-mobile-client-count"));
        count->setLayoutDirection(Qt::LeftToRight);
        auto *ch = new QHBoxLayout(count);
        ch->setContentsMargins(0, 0, 0, 0);
        ch->setSpacing(0);
        for (int i = 0; i < 3; ++i) {
            g.countLine.append(tileText(i == 1 ? QStringLiteral(" :") : QString(), count, 14, 800, QColor()));
            ch->addWidget(g.countLine.last());
        }
        h->addWidget(count, 0, Qt::AlignTop);
        dates->setLayoutDirection(Qt::RightToLeft);
        h->addWidget(dates, 1);
        v->addWidget(meta);
    }
    return box;
}

void AccountantDashboardOverview::updateGreeting(const Context &c)
{
    Parts::Greeting &g = m_parts->greeting;
    const QDateTime now = Clock::instance().nowUtc().toLocalTime();
    setLabelColour(g.welcome, c.text);
    g.welcome->setText(c.core.dashboardWelcome() + QStringLiteral("\u060C ") + m_inputs.fullName);
    g.welcome->setLayoutDirection(c.direction);
    if (g.clientCount) {
        g.allClients->setText(c.l10n.allClients());
        setLabelColour(g.allClients, c.secondary);
        g.clientCount->setText(c.digits(m_inputs.clientCount));
        setLabelColour(g.clientCount, c.blue);
    }
    if (!g.countLine.isEmpty()) {
        g.countLine[0]->setText(c.digits(m_inputs.clientCount));
        g.countLine[2]->setText(c.tr3("Clients", "مشتریان", "پېرودونکي"));
        for (QLabel *l : std::as_const(g.countLine))
            setLabelColour(l, c.blue);
    }
    g.weekday->setText(AfghanCalendar::localizedWeekDayName(now, c.localeName));
    setLabelColour(g.weekday, c.blue);
    setLabelColour(g.bullet, c.secondary);
    const auto showDate = [&](const QList<QLabel *> &pieces, const LocalizedCalendarDate &date) {
        const QString texts[] = {date.year, date.month, date.day};
        for (int i = 0; i < 3; ++i) {
            pieces[i]->setText(texts[i]);
            setLabelColour(pieces[i], c.secondary);
        }
    };
    showDate(g.afghanDate, AfghanCalendar::localizedAfghanDate(now, c.localeName));
    showDate(g.gregorianDate, AfghanCalendar::localizedGregorianDate(now, c.localeName));
}

// --- client-balance hero ------------------------------------------------------------------------

QWidget *AccountantDashboardOverview::buildHero(QWidget *view)
{
    Parts::Hero &h = m_parts->hero;
    auto *panel = new GradientPanel(QColor(0x1A, 0x5A, 0xC4), QColor(0x00, 0x2F, 0x7A), view);
    panel->setObjectName(QStringLiteral("dashboard-client-balance"));
    auto *v = new QVBoxLayout(panel);
    v->setContentsMargins(20, 18, 20, 18);
    v->setSpacing(10);
    auto *header = new QHBoxLayout;
    h.title = tileText(QString(), panel, 15, 700, Qt::white, true);
    StartAlignment::apply(h.title);
    header->addWidget(h.title, 1);
    h.picker = buildCurrencyPicker(panel, QStringLiteral("dashboard-hero-currency"),
                                   &AccountantDashboardOverview::setHeroCurrency);
    header->addWidget(h.picker);
    v->addLayout(header);
    h.net = new AmountLine(QString(), QString(), 14, 30, Qt::white, panel);
    h.net->setObjectName(QStringLiteral("dashboard-hero-net"));
    v->addWidget(h.net);
    auto *breakdown = new QHBoxLayout;
    breakdown->setSpacing(12);
    auto half = [&](Parts::Half &parts, const QColor &colour, const QString &objectName) {
        auto *w = new QWidget(panel);
        w->setObjectName(objectName);
        auto *hv = new QVBoxLayout(w);
        hv->setContentsMargins(0, 0, 0, 0);
        hv->setSpacing(4);
        parts.caption = tileText(QString(), w, 13, 700, colour);
        StartAlignment::apply(parts.caption);
        hv->addWidget(parts.caption);
        parts.amount = new AmountLine(QString(), QString(), 11, 18, Qt::white, w);
        hv->addWidget(parts.amount);
        parts.subtitle = tileText(QString(), w, 11, 500, QColor(255, 255, 255, 200), true);
        StartAlignment::apply(parts.subtitle);
        hv->addWidget(parts.subtitle);
        return w;
    };
    breakdown->addWidget(half(h.receivable, QColor(0x86, 0xEF, 0xAC),
                              QStringLiteral("dashboard-hero-receivable")),
                         1);
    auto *divider = new QFrame(panel);
    divider->setFixedWidth(1);
    divider->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.3);"));
    breakdown->addWidget(divider);
    breakdown->addWidget(half(h.payable, QColor(0xFC, 0xA5, 0xA5), QStringLiteral("dashboard-hero-payable")),
                         1);
    v->addLayout(breakdown);
    return panel;
}

void AccountantDashboardOverview::updateHero(const Context &c)
{
    Parts::Hero &h = m_parts->hero;
    const DashboardClientCurrencySummary summary =
        m_inputs.ranking.currencySummaries.value(m_heroCurrency);
    const QString unit = c.name(m_heroCurrency);
    h.title->setText(c.core.dashboardNetClientBalance());
    // The panel is blue in both themes: its texts keep their light colours whatever a theme
    // switch gave the labels in between.
    setLabelColour(h.title, Qt::white);
    setLabelColour(h.receivable.caption, QColor(0x86, 0xEF, 0xAC));
    setLabelColour(h.payable.caption, QColor(0xFC, 0xA5, 0xA5));
    for (QLabel *subtitle : {h.receivable.subtitle, h.payable.subtitle})
        setLabelColour(subtitle, QColor(255, 255, 255, 200));
    updateCurrencyPicker(h.picker, m_heroCurrency, true, c);
    h.net->set(unit, c.format(summary.net), Qt::white);
    h.receivable.caption->setText(c.core.dashboardCreditor());
    h.receivable.amount->set(unit, c.format(summary.creditorTotal), Qt::white);
    h.receivable.subtitle->setText(c.digits(c.core.dashboardFromClients(summary.creditorCount)));
    h.payable.caption->setText(c.core.dashboardDebtor());
    h.payable.amount->set(unit, c.format(summary.debtorTotal), Qt::white);
    h.payable.subtitle->setText(c.digits(c.core.dashboardForClients(summary.debtorCount)));
}

// --- safe overview ------------------------------------------------------------------------------

QWidget *AccountantDashboardOverview::buildSafeOverview(QWidget *view)
{
    Parts::Safe &s = m_parts->safe;
    QFrame *frame = card(view, QStringLiteral("dashboard-safe-overview"));
    auto *v = new QVBoxLayout(frame);
    v->setContentsMargins(16, 16, 16, 16);
    v->setSpacing(12);
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(new SafeIcon(frame));
    s.title = tileText(QString(), frame, 16, 800, QColor(), true);
    StartAlignment::apply(s.title);
    header->addWidget(s.title, 1);
    s.picker = buildCurrencyPicker(frame, QStringLiteral("dashboard-safe-currency"),
                                   &AccountantDashboardOverview::setSafeCurrency);
    header->addWidget(s.picker);
    v->addLayout(header);
    auto *balance = new GradientPanel(QColor(0x1A, 0x5A, 0xC4), QColor(0x00, 0x3A, 0x92), frame, 16);
    balance->setObjectName(QStringLiteral("dashboard-safe-balance"));
    auto *bv = new QVBoxLayout(balance);
    bv->setContentsMargins(16, 14, 16, 14);
    s.caption = tileText(QString(), balance, 13, 600, QColor(255, 255, 255, 220), true);
    StartAlignment::apply(s.caption);
    bv->addWidget(s.caption);
    s.balance = new AmountLine(QString(), QString(), 13, 26, Qt::white, balance);
    bv->addWidget(s.balance);
    v->addWidget(balance);
    auto *moves = new QHBoxLayout;
    moves->setSpacing(8);
    auto movement = [&](Parts::Movement &parts, const QString &objectName, const QColor &colour) {
        parts.tile = new QFrame(frame);
        parts.tile->setObjectName(objectName);
        auto *tv = new QVBoxLayout(parts.tile);
        tv->setContentsMargins(12, 10, 12, 10);
        tv->setSpacing(6);
        auto *top = new QHBoxLayout;
        parts.icon = iconLabel(18, parts.tile);
        top->addWidget(parts.icon);
        parts.caption = tileText(QString(), parts.tile, 12, 600, QColor(), true);
        parts.caption->setMaximumHeight(QFontMetrics(parts.caption->font()).lineSpacing() * 2 + 2);
        StartAlignment::apply(parts.caption);
        top->addWidget(parts.caption, 1);
        tv->addLayout(top);
        parts.amount = new AmountLine(QString(), QString(), 11, 16, colour, parts.tile);
        parts.amount->setObjectName(objectName + QStringLiteral("-amount"));
        tv->addWidget(parts.amount);
        return parts.tile;
    };
    moves->addWidget(movement(s.in, QStringLiteral("dashboard-safe-in"), kGreen), 1);
    moves->addWidget(movement(s.out, QStringLiteral("dashboard-safe-out"), kRed), 1);
    v->addLayout(moves);
    s.viewAll = new QToolButton(frame);
    s.viewAll->setObjectName(QStringLiteral("dashboard-safe-view-all"));
    s.viewAll->setCursor(Qt::PointingHandCursor);
    s.viewAll->setFont(themedFont(13, 700));
    connect(s.viewAll, &QToolButton::clicked, this, [this] { run(&Inputs::onOpenSafe); });
    v->addWidget(s.viewAll, 0, Qt::AlignTrailing);
    return frame;
}

void AccountantDashboardOverview::updateSafeOverview(const Context &c)
{
    Parts::Safe &s = m_parts->safe;
    const QString unit = c.name(m_safeCurrency);
    s.title->setText(c.core.dashboardSafeOverview());
    setLabelColour(s.title, c.text);
    updateCurrencyPicker(s.picker, m_safeCurrency, false, c);
    s.caption->setText(c.core.dashboardSafeCurrentBalance());
    s.balance->set(unit, c.format(m_inputs.safeBalances.value(m_safeCurrency)), Qt::white);
    const auto movement = [&](Parts::Movement &parts, const QColor &colour, DashboardIcon icon,
                              const QString &caption, double amount, const QString &prefix) {
        setSheet(parts.tile, QStringLiteral("QFrame#%1 { background: %2; border-radius: 14px; }")
                                 .arg(parts.tile->objectName(),
                                      cssColor(withOpacity(colour, c.dark ? 0.16 : 0.08))));
        // Mirrored arrows keep "down to the start" and "up to the end" in both directions.
        DashboardIcon drawn = icon;
        if (c.direction == Qt::RightToLeft)
            drawn = icon == DashboardIcon::arrowDownStart ? DashboardIcon::arrowUpEnd
                                                          : DashboardIcon::arrowDownStart;
        drawIcon(parts.icon, drawn, 18, colour);
        parts.caption->setText(caption);
        setLabelColour(parts.caption, c.text);
        // A zero carries no sign: "+۰" and "−۰" read as a bullet, not a figure.
        const bool zero = std::llround(std::fabs(amount)) == 0;
        parts.amount->set(unit, (zero ? QString() : prefix) + c.format(amount), colour);
    };
    movement(s.in, kGreen, DashboardIcon::arrowDownStart, c.core.dashboardSafeTodayIn(),
             m_inputs.safeTodayIn.value(m_safeCurrency), QStringLiteral("+"));
    movement(s.out, kRed, DashboardIcon::arrowUpEnd, c.core.dashboardSafeTodayOut(),
             m_inputs.safeTodayOut.value(m_safeCurrency), QString(QChar(0x2212)));
    s.viewAll->setText(c.l10n.viewAll());
    setSheet(s.viewAll, QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 10px;"
                                       " padding: 6px 14px; color: %1; }")
                            .arg(c.dark ? QStringLiteral("white") : cssColor(c.theme.scheme.primary)));
}

// --- metric cards -------------------------------------------------------------------------------

QLayout *AccountantDashboardOverview::buildMetricRow(QWidget *view, bool compact)
{
    auto metric = [&](Parts::Metric &parts, const QColor &colour, DashboardIcon icon,
                      const QString &key, std::function<void()> onTap) {
        auto *tile = new TapCard(view);
        parts.card = tile;
        tile->setObjectName(key);
        tile->setMinimumHeight(compact ? 76 : 112);
        if (onTap) {
            tile->setAction(onTap);
            connect(tile, &QAbstractButton::clicked, tile, [tile] { tile->fire(); });
        }
        parts.value = tileText(QString(), tile, compact ? 20 : 24, 800, colour);
        parts.value->setObjectName(key + QStringLiteral("-value"));
        // The caption names the figure: it wraps rather than lose its last words.
        parts.caption = tileText(QString(), tile, 12, 600, QColor(), true);
        for (QLabel *l : {parts.value, parts.caption}) {
            l->setAttribute(Qt::WA_TransparentForMouseEvents);
            StartAlignment::apply(l);
        }
        QLabel *iconBox = iconLabel(icon, 20, colour, tile, withOpacity(colour, 0.12), 36);
        if (compact) {
            auto *h = new QHBoxLayout(tile);
            h->setContentsMargins(12, 10, 12, 10);
            h->setSpacing(10);
            h->addWidget(iconBox, 0, Qt::AlignVCenter);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(2);
            // Its width is what the row leaves it, its height follows (two lines at 408 px).
            QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            policy.setHeightForWidth(true);
            parts.caption->setSizePolicy(policy);
            texts->addWidget(parts.caption);
            texts->addWidget(parts.value);
            h->addLayout(texts, 1);
        } else {
            auto *v = new QVBoxLayout(tile);
            v->setContentsMargins(16, 14, 16, 14);
            v->setSpacing(6);
            v->addWidget(iconBox);
            v->addWidget(parts.value);
            parts.caption->setMaximumHeight(QFontMetrics(parts.caption->font()).lineSpacing() * 2 + 2);
            v->addWidget(parts.caption);
        }
        return tile;
    };
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(metric(m_parts->confirmed, kGreen, DashboardIcon::checkBadge,
                          QStringLiteral("dashboard-confirmed-today"), {}),
                   1);
    row->addWidget(metric(m_parts->pending, kAmber, DashboardIcon::clock,
                          QStringLiteral("dashboard-pending-today"),
                          [this] { run(&Inputs::onOpenPendingTransactions); }),
                   1);
    return row;
}

void AccountantDashboardOverview::updateMetrics(const Context &c)
{
    const auto metric = [&](Parts::Metric &parts, const QString &caption, int value) {
        parts.card->setAccessibleName(caption);
        parts.value->setText(loneFigure(textLanguageForLocaleName(c.localeName), value));
        parts.caption->setText(caption);
        setLabelColour(parts.caption, c.secondary);
    };
    metric(m_parts->confirmed, c.core.dashboardConfirmedToday(), m_inputs.confirmedToday);
    metric(m_parts->pending, c.core.dashboardPendingTransactions(), m_inputs.pendingTransactions);
}

// --- quick access -------------------------------------------------------------------------------

QWidget *AccountantDashboardOverview::buildQuickAccess(QWidget *view)
{
    QFrame *frame = card(view, QStringLiteral("dashboard-quick-access-card"));
    auto *v = new QVBoxLayout(frame);
    v->setContentsMargins(16, 16, 16, 16);
    v->setSpacing(12);
    m_parts->quickTitle = sectionTitle(frame);
    v->addWidget(m_parts->quickTitle);
    auto *gridHost = new QWidget(frame);
    gridHost->setObjectName(QStringLiteral("dashboard-quick-access"));
    auto *grid = new QGridLayout(gridHost);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(12);
    struct Action
    {
        std::function<void()> Inputs::*action;
        DashboardIcon icon;
        const char *name;
    };
    const Action actions[] = {
        {&Inputs::onOpenClientReport, DashboardIcon::personSearch, "dashboard-quick-client-report"},
        {&Inputs::onOpenAccountantReport, DashboardIcon::chart, "dashboard-quick-accountant-report"},
        {&Inputs::onOpenSafe, DashboardIcon::unlock, "dashboard-quick-safe"},
        {&Inputs::onOpenOneGlance, DashboardIcon::eye, "dashboard-quick-one-glance"},
    };
    int index = 0;
    for (const Action &action : actions) {
        Parts::Tile parts;
        parts.drawn = action.icon;
        auto *tile = new TapCard(gridHost);
        parts.card = tile;
        tile->setObjectName(QLatin1String(action.name));
        tile->setFixedHeight(128);
        const auto member = action.action;
        tile->setAction([this, member] { run(member); });
        connect(tile, &QAbstractButton::clicked, tile, [tile] { tile->fire(); });
        auto *tv = new QVBoxLayout(tile);
        tv->setContentsMargins(8, 12, 8, 12);
        tv->setSpacing(8);
        parts.icon = iconLabel(48, tile);
        tv->addWidget(parts.icon, 0, Qt::AlignHCenter);
        parts.caption = tileText(QString(), tile, 13, 700, QColor(), true);
        parts.caption->setAlignment(Qt::AlignCenter);
        parts.caption->setAttribute(Qt::WA_TransparentForMouseEvents);
        parts.caption->setMaximumHeight(QFontMetrics(parts.caption->font()).lineSpacing() * 2 + 2);
        tv->addWidget(parts.caption);
        grid->addWidget(tile, index / 2, index % 2);
        m_parts->tiles.append(parts);
        ++index;
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    v->addWidget(gridHost);
    return frame;
}

void AccountantDashboardOverview::updateQuickAccess(const Context &c)
{
    m_parts->quickTitle->setText(c.core.dashboardQuickAccess());
    setLabelColour(m_parts->quickTitle, c.text);
    const QString captions[] = {c.core.dashboardCustomerReport(), c.core.dashboardAccountantReport(),
                                c.l10n.safe(), c.l10n.oneGlance()};
    for (int i = 0; i < m_parts->tiles.size(); ++i) {
        const Parts::Tile &tile = m_parts->tiles.at(i);
        tile.card->setTint(withOpacity(c.theme.scheme.primary, c.dark ? 0.10 : 0.04));
        tile.card->setAccessibleName(captions[i]);
        drawIcon(tile.icon, tile.drawn, 24, c.blue, withOpacity(kBrand, c.dark ? 0.25 : 0.10));
        tile.caption->setText(captions[i]);
        setLabelColour(tile.caption, c.text);
    }
}

// --- top balances -------------------------------------------------------------------------------

QWidget *AccountantDashboardOverview::buildTopBalances(QWidget *view)
{
    Parts::Ranking &r = m_parts->ranking;
    QFrame *frame = card(view, QStringLiteral("dashboard-top-balances"));
    r.column = new QVBoxLayout(frame);
    r.column->setContentsMargins(16, 16, 16, 12);
    r.column->setSpacing(8);
    auto *headerHost = new QWidget(frame);
    headerHost->setLayoutDirection(Qt::LeftToRight);
    auto *header = new QHBoxLayout(headerHost);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(12);
    r.mode = new QComboBox(headerHost);
    r.mode->setObjectName(QStringLiteral("dashboard-ranking-filter"));
    r.mode->setCursor(Qt::PointingHandCursor);
    r.mode->setFont(themedFont(12, 700));
    r.mode->addItem(QString(), true);
    r.mode->addItem(QString(), false);
    connect(r.mode, &QComboBox::activated, this, [this, mode = r.mode](int index) {
        setShowCreditors(mode->itemData(index).toBool());
    });
    header->addWidget(r.mode);
    r.title = tileText(QString(), headerHost, 16, 800, QColor(), true);
    r.title->setObjectName(QStringLiteral("dashboard-ranking-title"));
    r.title->setLayoutDirection(layoutDirection());
    StartAlignment::apply(r.title);
    header->addWidget(r.title, 1);
    r.column->addWidget(headerHost);
    r.empty = tileText(QString(), frame, 13, 500, QColor(), true);
    r.empty->setObjectName(QStringLiteral("dashboard-ranking-empty"));
    r.empty->setAlignment(Qt::AlignCenter);
    r.empty->setContentsMargins(0, 16, 0, 16);
    r.column->addWidget(r.empty);
    // The rows go between the empty text and "View all".
    r.viewAll = new QToolButton(frame);
    r.viewAll->setObjectName(QStringLiteral("dashboard-ranking-view-all"));
    r.viewAll->setCursor(Qt::PointingHandCursor);
    r.viewAll->setAutoRaise(true);
    r.viewAll->setFont(themedFont(13, 700));
    connect(r.viewAll, &QToolButton::clicked, this,
            [this] { run(m_showCreditors ? &Inputs::onOpenCreditors : &Inputs::onOpenDebtors); });
    r.column->addWidget(r.viewAll, 0, Qt::AlignTrailing);
    return frame;
}

void AccountantDashboardOverview::updateTopBalances(const Context &c)
{
    Parts::Ranking &r = m_parts->ranking;
    const QColor colour = m_showCreditors ? kGreen : kRed;
    {
        const QSignalBlocker blocker(r.mode);
        r.mode->setItemText(0, c.core.dashboardCreditor());
        r.mode->setItemText(1, c.core.dashboardDebtor());
        r.mode->setCurrentIndex(m_showCreditors ? 0 : 1);
    }
    r.mode->setLayoutDirection(c.direction);
    setSheet(r.mode, QStringLiteral("QComboBox { border: none; border-radius: 14px; padding: 4px 12px;"
                                    " background: %1; color: %2; }"
                                    " QComboBox::drop-down { border: none; width: 20px; }")
                         .arg(cssColor(withOpacity(colour, 0.10)), cssColor(colour)));
    r.title->setText(c.core.dashboardHighest() + QLatin1Char(' ') +
                     (m_showCreditors ? c.core.dashboardCreditorsPlural() : c.core.dashboardDebtorsPlural()));
    setLabelColour(r.title, c.text);
    r.title->setLayoutDirection(c.direction);

    const QList<DashboardRankedClient> entries = DashboardFigures::topBalances(
        m_showCreditors ? m_inputs.ranking.creditorsByCurrency : m_inputs.ranking.debtorsByCurrency,
        r.limit);
    r.empty->setText(c.core.dashboardNoRankedClients());
    setLabelColour(r.empty, c.secondary);
    r.empty->setVisible(entries.isEmpty());
    // Rows beyond the new entries go at once: a row's key names its position.
    while (r.rows.size() > entries.size())
        delete r.rows.takeLast().row;
    QWidget *frame = r.column->parentWidget();
    while (r.rows.size() < entries.size()) {
        Parts::RankingRow row;
        row.row = new QFrame(frame);
        row.row->setObjectName(QStringLiteral("dashboard-ranking-row-%1").arg(r.rows.size() + 1));
        auto *h = new QHBoxLayout(row.row);
        h->setContentsMargins(0, 8, 0, 8);
        h->setSpacing(12);
        row.position = tileText(QString(), row.row, 13, 800, QColor());
        row.position->setFixedSize(30, 30);
        row.position->setAlignment(Qt::AlignCenter);
        h->addWidget(row.position);
        row.who = tileText(QString(), row.row, 14, 700, QColor());
        row.who->setObjectName(QStringLiteral("dashboard-ranking-name"));
        row.who->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row.who->setMinimumWidth(30);
        StartAlignment::apply(row.who);
        h->addWidget(row.who, 1);
        row.amount = new AmountLine(QString(), QString(), 11, 15, colour, row.row);
        row.amount->setObjectName(QStringLiteral("dashboard-ranking-amount"));
        h->addWidget(row.amount, 0);
        // After the header and the empty text.
        r.column->insertWidget(2 + r.rows.size(), row.row);
        r.rows.append(row);
    }
    for (int i = 0; i < entries.size(); ++i) {
        const DashboardRankedClient &entry = entries.at(i);
        const Parts::RankingRow &row = r.rows.at(i);
        setSheet(row.row, rowSheet(row.row, c.theme));
        row.position->setText(c.digits(i + 1));
        setSheet(row.position, tintSheet(colour));
        row.who->setText(entry.fullName);
        setLabelColour(row.who, c.text);
        row.amount->set(c.name(entry.currency), c.format(entry.amount), colour);
        row.amount->setMaximumWidth(row.amount->sizeHint().width());
    }
    r.viewAll->setText(c.viewAllForward());
    setSheet(r.viewAll, QStringLiteral("QToolButton { color: %1; border: none; padding: 4px 8px; }")
                            .arg(cssColor(colour)));
}

// --- recent transactions (desktop) --------------------------------------------------------------

QWidget *AccountantDashboardOverview::buildRecentTransactions(QWidget *view)
{
    Parts::Recent &r = m_parts->recent;
    r.frame = card(view, QStringLiteral("dashboard-recent-transactions"));
    r.column = new QVBoxLayout(r.frame);
    r.column->setContentsMargins(16, 16, 16, 12);
    r.column->setSpacing(6);
    r.title = sectionTitle(r.frame);
    r.column->addWidget(r.title);
    r.empty = tileText(QString(), r.frame, 13, 500, QColor(), true);
    r.empty->setObjectName(QStringLiteral("dashboard-recent-empty"));
    r.empty->setAlignment(Qt::AlignCenter);
    r.empty->setContentsMargins(0, 16, 0, 16);
    r.column->addWidget(r.empty);
    r.header = new QWidget(r.frame);
    const Qt::Alignment aligns[] = {Qt::AlignHCenter, Qt::AlignLeading, Qt::AlignLeading,
                                    Qt::AlignHCenter, Qt::AlignTrailing};
    for (const Qt::Alignment align : aligns) {
        QLabel *l = tileText(QString(), r.header, 11, 800, QColor());
        l->setAlignment(align | Qt::AlignVCenter);
        r.heads.append(l);
    }
    placeColumns(r.header, r.heads[0], r.heads[1], r.heads[2], r.heads[3], r.heads[4]);
    r.column->addWidget(r.header);
    // The rows go between the header and the stretch.
    r.column->addStretch(1);
    r.viewAll = new QToolButton(r.frame);
    r.viewAll->setObjectName(QStringLiteral("dashboard-recent-view-all"));
    r.viewAll->setCursor(Qt::PointingHandCursor);
    r.viewAll->setAutoRaise(true);
    r.viewAll->setFont(themedFont(13, 700));
    connect(r.viewAll, &QToolButton::clicked, this, [this] { run(&Inputs::onOpenTransactions); });
    r.column->addWidget(r.viewAll, 0, Qt::AlignTrailing);
    return r.frame;
}

void AccountantDashboardOverview::updateRecentTransactions(const Context &c)
{
    Parts::Recent &r = m_parts->recent;
    r.title->setText(c.l10n.recentTransactions());
    setLabelColour(r.title, c.text);
    const QList<Transaction> list = m_inputs.recentTransactions.mid(0, 3);
    r.empty->setText(c.l10n.noTransactionsFound());
    setLabelColour(r.empty, c.secondary);
    r.empty->setVisible(list.isEmpty());
    r.header->setVisible(!list.isEmpty());
    const QString heads[] = {QStringLiteral("#"), c.l10n.client(), c.tr3("Date", "تاریخ", "نېټه"),
                             c.tr3("Type", "نوع", "ډول"), c.l10n.amount()};
    for (int i = 0; i < r.heads.size(); ++i) {
        r.heads[i]->setText(heads[i]);
        setLabelColour(r.heads[i], c.secondary);
    }
    while (r.rows.size() > list.size())
        delete r.rows.takeLast().row;
    while (r.rows.size() < list.size()) {
        Parts::RecentRow row;
        row.row = new QFrame(r.frame);
        row.row->setObjectName(QStringLiteral("dashboard-recent-row-%1").arg(r.rows.size() + 1));
        row.position = tileText(QString(), row.row, 12, 800, QColor());
        row.position->setFixedHeight(30);
        row.position->setAlignment(Qt::AlignCenter);
        row.who = tileText(QString(), row.row, 13, 700, QColor());
        StartAlignment::apply(row.who);
        row.date = tileText(QString(), row.row, 11, 500, QColor());
        row.date->setObjectName(QStringLiteral("dashboard-recent-date"));
        StartAlignment::apply(row.date);
        row.badge = tileText(QString(), row.row, 11, 800, QColor());
        row.badge->setAlignment(Qt::AlignCenter);
        row.amount = new AmountLine(QString(), QString(), 10, 14, QColor(), row.row);
        placeColumns(row.row, row.position, row.who, row.date, row.badge, row.amount);
        // After the title, the empty text and the header.
        r.column->insertWidget(3 + r.rows.size(), row.row);
        r.rows.append(row);
    }
    for (int i = 0; i < list.size(); ++i) {
        const Transaction &tx = list.at(i);
        const Parts::RecentRow &row = r.rows.at(i);
        const bool deposit = tx.type == TransactionType::Deposit;
        const QColor colour = deposit ? kGreen : kRed;
        setSheet(row.row, rowSheet(row.row, c.theme));
        row.position->setText(c.digits(i + 1));
        setSheet(row.position, tintSheet(colour));
        row.who->setText(tx.senderName);
        setLabelColour(row.who, c.text);
        row.date->setText(AfghanCalendar::toAfghanDate(tx.dateTime));
        setLabelColour(row.date, c.secondary);
        row.badge->setText(deposit ? c.l10n.deposit() : c.l10n.withdrawal());
        setSheet(row.badge, tintSheet(colour, 10, QStringLiteral("2px 6px")));
        row.amount->set(c.name(QString::fromLatin1(EnumNames<Currency>::names[int(tx.senderCurrency)])),
                        c.format(tx.senderAmount), colour);
        // Its line ends at the row's end side.
        row.amount->setLayoutDirection(c.direction == Qt::RightToLeft ? Qt::LeftToRight
                                                                      : Qt::RightToLeft);
    }
    r.viewAll->setText(c.viewAllForward());
    setSheet(r.viewAll, QStringLiteral("QToolButton { color: %1; border: none; padding: 4px 8px; }")
                            .arg(c.dark ? QStringLiteral("white") : cssColor(c.theme.scheme.primary)));
}
