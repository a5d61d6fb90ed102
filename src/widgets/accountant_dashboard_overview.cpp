#include "widgets/accountant_dashboard_overview.h"
#include "platform/clock.h"
#include "widgets/parts.h"

#include "l10n/app_localizations.h"
#include "l10n/archive_localizations.h"
#include "l10n/core_localizations.h"
#include "l10n/three_form_picker.h"
#include "utils/afghan_calendar.h"
#include "utils/app_colors.h"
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
#include <QTimer>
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

QColor secondaryText()
{
    return AppColors::textSecondaryThemed(AppThemeApplier::current().brightness);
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

QLabel *iconLabel(DashboardIcon icon, int size, const QColor &colour, QWidget *parent,
                  const QColor &background = QColor(), int box = 0)
{
    auto *l = new QLabel(parent);
    const int side = box > 0 ? box : size;
    l->setFixedSize(side, side);
    l->setAlignment(Qt::AlignCenter);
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
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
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

AccountantDashboardOverview::AccountantDashboardOverview(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("accountantDashboardOverview"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    rebuild();
}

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
    rebuild();
}

void AccountantDashboardOverview::setHeroCurrency(const QString &currency)
{
    if (currency.isEmpty() || currency == m_heroCurrency)
        return;
    m_heroCurrency = currency;
    rebuild();
}

void AccountantDashboardOverview::setSafeCurrency(const QString &currency)
{
    if (currency.isEmpty() || currency == m_safeCurrency)
        return;
    m_safeCurrency = currency;
    rebuild();
}

void AccountantDashboardOverview::setShowCreditors(bool creditors)
{
    if (creditors == m_showCreditors)
        return;
    m_showCreditors = creditors;
    rebuild();
}

QString AccountantDashboardOverview::currentView() const
{
    return m_view;
}

void AccountantDashboardOverview::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    const auto type = event->type();
    if ((type == QEvent::PaletteChange || type == QEvent::LocaleChange ||
         type == QEvent::LayoutDirectionChange) &&
        m_content && !m_rebuildQueued) {
        m_rebuildQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_rebuildQueued = false;
            rebuild();
        });
    }
}

void AccountantDashboardOverview::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    watchWindow();
    const bool desktop = DashboardFigures::overviewIsDesktop(window()->width());
    const QString wanted = m_inputs.isLoading     ? QStringLiteral("dashboard-loading")
                           : m_inputs.loadFailure ? QStringLiteral("dashboard-error")
                           : desktop              ? QStringLiteral("dashboard-desktop")
                                                  : QStringLiteral("dashboard-mobile");
    if (wanted != m_view)
        rebuild();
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
        if ((m_view == QLatin1String("dashboard-desktop")) != desktop && !m_rebuildQueued) {
            m_rebuildQueued = true;
            QTimer::singleShot(0, this, [this] {
                m_rebuildQueued = false;
                rebuild();
            });
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AccountantDashboardOverview::rebuild()
{
    watchWindow();
    const AppLocalizations l10n = catalogueOf(this);
    const CoreLocalizations core = l10n.core();
    const QString localeName = l10n.localeName();
    const QLocale locale = this->locale();
    const AppTheme &theme = AppThemeApplier::current();
    const QColor text = theme.scheme.onSurface;
    const bool dark = isDark();
    auto digits = [&](const QString &t) { return DashboardFigures::digits(t, localeName); };
    auto format = [&](double amount) { return DashboardFigures::formatAmount(amount, localeName); };
    auto tr3 = [&](const char *en, const char *fa, const char *ps) {
        return ThreeFormPicker::t(l10n, QString::fromUtf8(en), QString::fromUtf8(fa),
                                  QString::fromUtf8(ps));
    };
    auto name = [&](const QString &key) { return currencyName(key, locale); };

    if (m_content) {
        layout()->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    layout()->addWidget(m_content);

    if (m_inputs.isLoading) {
        m_view = QStringLiteral("dashboard-loading");
        auto *loading = new QWidget(m_content);
        loading->setObjectName(m_view);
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
    if (m_inputs.loadFailure) {
        m_view = QStringLiteral("dashboard-error");
        auto *failed = new LoadErrorView(m_inputs.onRetry, m_content);
        failed->setObjectName(m_view);
        failed->setTexts(*m_inputs.loadFailure, l10n.archive().retry());
        column->addWidget(failed);
        return;
    }

    QWidget *top = window();
    const bool desktop = DashboardFigures::overviewIsDesktop(top ? top->width() : width());
    m_view = desktop ? QStringLiteral("dashboard-desktop") : QStringLiteral("dashboard-mobile");
    auto *view = new QWidget(m_content);
    view->setObjectName(m_view);
    column->addWidget(view);

    // --- shared pieces ---------------------------------------------------------------------
    auto currencyPicker = [&](QWidget *parent, const QString &objectName, const QString &selected,
                              bool light, std::function<void(const QString &)> onChange) {
        auto *combo = new QComboBox(parent);
        combo->setObjectName(objectName);
        combo->setCursor(Qt::PointingHandCursor);
        combo->setFixedHeight(38);
        combo->setFont(themedFont(13, 700));
        for (const QString &key : DashboardFigures::currencyOrder())
            combo->addItem(name(key), key);
        combo->setCurrentIndex(std::max(0, combo->findData(selected)));
        const QString fg = light ? QStringLiteral("white") : cssColor(text);
        const QString bg = light ? QStringLiteral("rgba(255,255,255,0.18)")
                                 : cssColor(withOpacity(theme.scheme.primary, 0.08));
        combo->setStyleSheet(
            QStringLiteral("QComboBox { border: 1px solid %3; border-radius: 19px; padding: 0 14px;"
                           " background: %2; color: %1; }"
                           " QComboBox::drop-down { border: none; width: 22px; }")
                .arg(fg, bg, light ? QStringLiteral("rgba(255,255,255,0.35)")
                                   : cssColor(AppColors::borderThemed(theme.brightness))));
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        connect(combo, &QComboBox::activated, this, [combo, onChange](int index) {
            const QString key = combo->itemData(index).toString();
            if (!key.isEmpty())
                QTimer::singleShot(0, combo, [onChange, key] { onChange(key); });
        });
        return combo;
    };
    auto sectionTitle = [&](const QString &t, QWidget *parent) {
        QLabel *l = tileText(t, parent, 17, 800, text, true);
        StartAlignment::apply(l);
        return l;
    };

    // --- greeting ---------------------------------------------------------------------------
    auto greeting = [&](bool wide) {
        auto *box = new QWidget(view);
        box->setObjectName(QStringLiteral("dashboard-greeting"));
        auto *v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(8);
        const QDateTime now = Clock::instance().nowUtc().toLocalTime();
        auto *first = new QWidget(box);
        first->setLayoutDirection(Qt::LeftToRight);
        auto *row = new QHBoxLayout(first);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(16);
        auto *welcome = new QLabel(first);
        welcome->setObjectName(QStringLiteral("dashboard-welcome"));
        welcome->setFont(themedFont(wide ? 22 : 18, 800));
        setLabelColour(welcome, text);
        welcome->setText(core.dashboardWelcome() + QStringLiteral("\u060C ") + m_inputs.fullName);
        welcome->setLayoutDirection(layoutDirection());
        welcome->setMinimumWidth(40);
        welcome->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        StartAlignment::apply(welcome);
        if (wide) {
            auto *summary = new QWidget(first);
            summary->setObjectName(QStringLiteral("dashboard-desktop-client-summary"));
            auto *sv = new QVBoxLayout(summary);
            sv->setContentsMargins(0, 0, 0, 0);
            sv->setSpacing(0);
            sv->addWidget(tileText(l10n.allClients(), summary, 12, 600, secondaryText()));
            auto *count = tileText(digits(QString::number(m_inputs.clientCount)), summary, 26, 800,
                                   dark ? QColor(0x93, 0xC5, 0xFD) : kBrand);
            count->setObjectName(QStringLiteral("dashboard-client-count"));
            sv->addWidget(count);
            row->addWidget(summary, 0);
        }
        // Left to right in every language: the summary at the left edge, then the greeting,
        // which keeps to the start side of the reading direction.
        row->addWidget(welcome, 1);
        v->addWidget(first);

        auto datePart = [&](const LocalizedCalendarDate &date, QWidget *parent,
                            const QString &objectName) {
            auto *part = new QWidget(parent);
            part->setObjectName(objectName);
            part->setLayoutDirection(Qt::LeftToRight);
            auto *h = new QHBoxLayout(part);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(4);
            for (const QString &piece : {date.year, date.month, date.day})
                h->addWidget(tileText(piece, part, wide ? 13 : 12, 600, secondaryText()));
            return part;
        };
        auto *dates = new QWidget(box);
        dates->setObjectName(QStringLiteral("dashboard-greeting-dates"));
        auto *flow = new FlowLayout(8, 4, dates);
        flow->addWidget(tileText(AfghanCalendar::localizedWeekDayName(now, localeName), dates,
                                 wide ? 13 : 12, 800, dark ? QColor(0x93, 0xC5, 0xFD) : kBrand));
        flow->addWidget(datePart(AfghanCalendar::localizedAfghanDate(now, localeName), dates,
                                 wide ? QString() : QStringLiteral("dashboard-mobile-afghan-date")));
        flow->addWidget(tileText(QStringLiteral("•"), dates, 12, 600, secondaryText()));
        flow->addWidget(datePart(AfghanCalendar::localizedGregorianDate(now, localeName), dates,
                                 wide ? QString()
                                      : QStringLiteral("dashboard-mobile-gregorian-date")));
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
            const QColor blue = dark ? QColor(0x93, 0xC5, 0xFD) : kBrand;
            ch->addWidget(
                tileText(digits(QString::number(m_inputs.clientCount)), count, 14, 800, blue));
            ch->addWidget(tileText(QStringLiteral(" :"), count, 14, 800, blue));
            ch->addWidget(tileText(tr3("Clients", "مشتریان", "پېرودونکي"), count, 14, 800, blue));
            h->addWidget(count, 0, Qt::AlignTop);
            dates->setLayoutDirection(Qt::RightToLeft);
            h->addWidget(dates, 1);
            v->addWidget(meta);
        }
        return box;
    };

    // --- client-balance hero ------------------------------------------------------------------
    auto hero = [&]() {
        auto *panel = new GradientPanel(QColor(0x1A, 0x5A, 0xC4), QColor(0x00, 0x2F, 0x7A), view);
        panel->setObjectName(QStringLiteral("dashboard-client-balance"));
        auto *v = new QVBoxLayout(panel);
        v->setContentsMargins(20, 18, 20, 18);
        v->setSpacing(10);
        const DashboardClientCurrencySummary summary =
            m_inputs.ranking.currencySummaries.value(m_heroCurrency);
        auto *header = new QHBoxLayout;
        QLabel *title = tileText(core.dashboardNetClientBalance(), panel, 15, 700, Qt::white, true);
        StartAlignment::apply(title);
        header->addWidget(title, 1);
        header->addWidget(currencyPicker(panel, QStringLiteral("dashboard-hero-currency"),
                                         m_heroCurrency, true,
                                         [this](const QString &key) { setHeroCurrency(key); }));
        v->addLayout(header);
        auto *net = new AmountLine(name(m_heroCurrency), format(summary.net), 14, 30, Qt::white, panel);
        net->setObjectName(QStringLiteral("dashboard-hero-net"));
        v->addWidget(net);
        auto *breakdown = new QHBoxLayout;
        breakdown->setSpacing(12);
        auto half = [&](const QString &caption, double amount, const QString &subtitle,
                        const QColor &colour, const QString &objectName) {
            auto *w = new QWidget(panel);
            w->setObjectName(objectName);
            auto *hv = new QVBoxLayout(w);
            hv->setContentsMargins(0, 0, 0, 0);
            hv->setSpacing(4);
            QLabel *c = tileText(caption, w, 13, 700, colour);
            StartAlignment::apply(c);
            hv->addWidget(c);
            auto *amountLine = new AmountLine(name(m_heroCurrency), format(amount), 11, 18, Qt::white, w);
            hv->addWidget(amountLine);
            QLabel *s = tileText(digits(subtitle), w, 11, 500, QColor(255, 255, 255, 200), true);
            StartAlignment::apply(s);
            hv->addWidget(s);
            return w;
        };
        breakdown->addWidget(half(core.dashboardCreditor(), summary.creditorTotal,
                                  core.dashboardFromClients(summary.creditorCount), QColor(0x86, 0xEF, 0xAC),
                                  QStringLiteral("dashboard-hero-receivable")),
                             1);
        auto *divider = new QFrame(panel);
        divider->setFixedWidth(1);
        divider->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.3);"));
        breakdown->addWidget(divider);
        breakdown->addWidget(half(core.dashboardDebtor(), summary.debtorTotal,
                                  core.dashboardForClients(summary.debtorCount), QColor(0xFC, 0xA5, 0xA5),
                                  QStringLiteral("dashboard-hero-payable")),
                             1);
        v->addLayout(breakdown);
        return panel;
    };

    // --- safe overview -----------------------------------------------------------------------
    auto safeOverview = [&]() {
        QFrame *frame = card(view, QStringLiteral("dashboard-safe-overview"));
        auto *v = new QVBoxLayout(frame);
        v->setContentsMargins(16, 16, 16, 16);
        v->setSpacing(12);
        auto *header = new QHBoxLayout;
        header->setSpacing(10);
        header->addWidget(new SafeIcon(frame));
        QLabel *title = tileText(core.dashboardSafeOverview(), frame, 16, 800, text, true);
        StartAlignment::apply(title);
        header->addWidget(title, 1);
        header->addWidget(currencyPicker(frame, QStringLiteral("dashboard-safe-currency"),
                                         m_safeCurrency, false,
                                         [this](const QString &key) { setSafeCurrency(key); }));
        v->addLayout(header);
        auto *balance = new GradientPanel(QColor(0x1A, 0x5A, 0xC4), QColor(0x00, 0x3A, 0x92), frame, 16);
        balance->setObjectName(QStringLiteral("dashboard-safe-balance"));
        auto *bv = new QVBoxLayout(balance);
        bv->setContentsMargins(16, 14, 16, 14);
        QLabel *caption = tileText(core.dashboardSafeCurrentBalance(), balance, 13, 600,
                                   QColor(255, 255, 255, 220), true);
        StartAlignment::apply(caption);
        bv->addWidget(caption);
        bv->addWidget(new AmountLine(name(m_safeCurrency),
                                     format(m_inputs.safeBalances.value(m_safeCurrency)), 13, 26,
                                     Qt::white, balance));
        v->addWidget(balance);
        auto *moves = new QHBoxLayout;
        moves->setSpacing(8);
        auto movement = [&](const QString &objectName, const QColor &colour, DashboardIcon icon,
                            const QString &caption, double amount, const QString &prefix) {
            auto *tile = new QFrame(frame);
            tile->setObjectName(objectName);
            tile->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 14px; }")
                                    .arg(objectName, cssColor(withOpacity(colour, dark ? 0.16 : 0.08))));
            auto *tv = new QVBoxLayout(tile);
            tv->setContentsMargins(12, 10, 12, 10);
            tv->setSpacing(6);
            auto *top = new QHBoxLayout;
            DashboardIcon drawn = icon;
            if (layoutDirection() == Qt::RightToLeft)
                drawn = icon == DashboardIcon::arrowDownStart ? DashboardIcon::arrowUpEnd
                                                              : DashboardIcon::arrowDownStart;
            // Mirrored arrows keep "down to the start" and "up to the end" in both directions.
            top->addWidget(iconLabel(drawn, 18, colour, tile));
            QLabel *l = tileText(caption, tile, 12, 600, text, true);
            l->setMaximumHeight(QFontMetrics(l->font()).lineSpacing() * 2 + 2);
            StartAlignment::apply(l);
            top->addWidget(l, 1);
            tv->addLayout(top);
            // A zero carries no sign: "+۰" and "−۰" read as a bullet, not a figure.
            const bool zero = std::llround(std::fabs(amount)) == 0;
            auto *line = new AmountLine(name(m_safeCurrency), (zero ? QString() : prefix) + format(amount),
                                        11, 16, colour, tile);
            line->setObjectName(objectName + QStringLiteral("-amount"));
            tv->addWidget(line);
            return tile;
        };
        moves->addWidget(movement(QStringLiteral("dashboard-safe-in"), kGreen, DashboardIcon::arrowDownStart,
                                  core.dashboardSafeTodayIn(), m_inputs.safeTodayIn.value(m_safeCurrency),
                                  QStringLiteral("+")),
                         1);
        moves->addWidget(movement(QStringLiteral("dashboard-safe-out"), kRed, DashboardIcon::arrowUpEnd,
                                  core.dashboardSafeTodayOut(),
                                  m_inputs.safeTodayOut.value(m_safeCurrency), QString(QChar(0x2212))),
                         1);
        v->addLayout(moves);
        auto *viewAll = new QToolButton(frame);
        viewAll->setObjectName(QStringLiteral("dashboard-safe-view-all"));
        viewAll->setText(l10n.viewAll());
        viewAll->setCursor(Qt::PointingHandCursor);
        viewAll->setFont(themedFont(13, 700));
        viewAll->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 10px;"
                                              " padding: 6px 14px; color: %1; }")
                                   .arg(dark ? QStringLiteral("white") : cssColor(theme.scheme.primary)));
        connect(viewAll, &QToolButton::clicked, this, [this] {
            if (m_inputs.onOpenSafe)
                m_inputs.onOpenSafe();
        });
        v->addWidget(viewAll, 0, Qt::AlignTrailing);
        return frame;
    };

    // --- metric cards -------------------------------------------------------------------------
    auto metric = [&](const QColor &colour, DashboardIcon icon, const QString &key,
                      const QString &caption, int value, std::function<void()> onTap, bool compact) {
        auto *tile = new TapCard(view);
        tile->setObjectName(key);
        tile->setMinimumHeight(compact ? 76 : 112);
        tile->setAccessibleName(caption);
        if (onTap) {
            tile->setAction(onTap);
            connect(tile, &QAbstractButton::clicked, tile, [tile] { tile->fire(); });
        }
        const QString number = digits(QString::number(value));
        QLabel *valueLabel = tileText(number, tile, compact ? 20 : 24, 800, colour);
        valueLabel->setObjectName(key + QStringLiteral("-value"));
        // The caption names the figure: it wraps rather than lose its last words.
        QLabel *captionLabel = tileText(caption, tile, 12, 600, secondaryText(), true);
        for (QLabel *l : {valueLabel, captionLabel}) {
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
            captionLabel->setSizePolicy(policy);
            texts->addWidget(captionLabel);
            texts->addWidget(valueLabel);
            h->addLayout(texts, 1);
        } else {
            auto *v = new QVBoxLayout(tile);
            v->setContentsMargins(16, 14, 16, 14);
            v->setSpacing(6);
            v->addWidget(iconBox);
            v->addWidget(valueLabel);
            captionLabel->setMaximumHeight(QFontMetrics(captionLabel->font()).lineSpacing() * 2 + 2);
            v->addWidget(captionLabel);
        }
        return tile;
    };
    auto metricRow = [&](bool compact) {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(metric(kGreen, DashboardIcon::checkBadge,
                              QStringLiteral("dashboard-confirmed-today"), core.dashboardConfirmedToday(),
                              m_inputs.confirmedToday, {}, compact),
                       1);
        row->addWidget(metric(kAmber, DashboardIcon::clock, QStringLiteral("dashboard-pending-today"),
                              core.dashboardPendingTransactions(), m_inputs.pendingTransactions,
                              [this] {
                                  if (m_inputs.onOpenPendingTransactions)
                                      m_inputs.onOpenPendingTransactions();
                              },
                              compact),
                       1);
        return row;
    };

    // --- quick access -------------------------------------------------------------------------
    auto quickAccess = [&]() {
        QFrame *frame = card(view, QStringLiteral("dashboard-quick-access-card"));
        auto *v = new QVBoxLayout(frame);
        v->setContentsMargins(16, 16, 16, 16);
        v->setSpacing(12);
        v->addWidget(sectionTitle(core.dashboardQuickAccess(), frame));
        auto *gridHost = new QWidget(frame);
        gridHost->setObjectName(QStringLiteral("dashboard-quick-access"));
        auto *grid = new QGridLayout(gridHost);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(12);
        struct Action
        {
            std::function<void()> Inputs::*action;
            DashboardIcon icon;
            QString caption;
            const char *name;
        };
        const Action actions[] = {
            {&Inputs::onOpenClientReport, DashboardIcon::personSearch, core.dashboardCustomerReport(),
             "dashboard-quick-client-report"},
            {&Inputs::onOpenAccountantReport, DashboardIcon::chart, core.dashboardAccountantReport(),
             "dashboard-quick-accountant-report"},
            {&Inputs::onOpenSafe, DashboardIcon::unlock, l10n.safe(), "dashboard-quick-safe"},
            {&Inputs::onOpenOneGlance, DashboardIcon::eye, l10n.oneGlance(), "dashboard-quick-one-glance"},
        };
        int index = 0;
        for (const Action &action : actions) {
            auto *tile = new TapCard(gridHost, withOpacity(theme.scheme.primary, dark ? 0.10 : 0.04));
            tile->setObjectName(QLatin1String(action.name));
            tile->setAccessibleName(action.caption);
            tile->setFixedHeight(128);
            auto member = action.action;
            tile->setAction([this, member] {
                if (m_inputs.*member)
                    (m_inputs.*member)();
            });
            connect(tile, &QAbstractButton::clicked, tile, [tile] { tile->fire(); });
            auto *tv = new QVBoxLayout(tile);
            tv->setContentsMargins(8, 12, 8, 12);
            tv->setSpacing(8);
            tv->addWidget(iconLabel(action.icon, 24, dark ? QColor(0x93, 0xC5, 0xFD) : kBrand, tile,
                                    withOpacity(kBrand, dark ? 0.25 : 0.10), 48),
                          0, Qt::AlignHCenter);
            QLabel *caption = tileText(action.caption, tile, 13, 700, text, true);
            caption->setAlignment(Qt::AlignCenter);
            caption->setAttribute(Qt::WA_TransparentForMouseEvents);
            caption->setMaximumHeight(QFontMetrics(caption->font()).lineSpacing() * 2 + 2);
            tv->addWidget(caption);
            grid->addWidget(tile, index / 2, index % 2);
            ++index;
        }
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
        v->addWidget(gridHost);
        return frame;
    };

    // --- top balances -------------------------------------------------------------------------
    auto topBalances = [&](int limit) {
        QFrame *frame = card(view, QStringLiteral("dashboard-top-balances"));
        const QColor colour = m_showCreditors ? kGreen : kRed;
        auto *v = new QVBoxLayout(frame);
        v->setContentsMargins(16, 16, 16, 12);
        v->setSpacing(8);
        auto *headerHost = new QWidget(frame);
        headerHost->setLayoutDirection(Qt::LeftToRight);
        auto *header = new QHBoxLayout(headerHost);
        header->setContentsMargins(0, 0, 0, 0);
        header->setSpacing(12);
        auto *mode = new QComboBox(headerHost);
        mode->setObjectName(QStringLiteral("dashboard-ranking-filter"));
        mode->setCursor(Qt::PointingHandCursor);
        mode->setFont(themedFont(12, 700));
        mode->addItem(core.dashboardCreditor(), true);
        mode->addItem(core.dashboardDebtor(), false);
        mode->setCurrentIndex(m_showCreditors ? 0 : 1);
        mode->setLayoutDirection(layoutDirection());
        mode->setStyleSheet(QStringLiteral("QComboBox { border: none; border-radius: 14px; padding: 4px 12px;"
                                           " background: %1; color: %2; }"
                                           " QComboBox::drop-down { border: none; width: 20px; }")
                                .arg(cssColor(withOpacity(colour, 0.10)), cssColor(colour)));
        connect(mode, &QComboBox::activated, this, [this, mode](int index) {
            const bool creditors = mode->itemData(index).toBool();
            QTimer::singleShot(0, this, [this, creditors] { setShowCreditors(creditors); });
        });
        header->addWidget(mode);
        QLabel *title = tileText(
            core.dashboardHighest() + QLatin1Char(' ') +
                (m_showCreditors ? core.dashboardCreditorsPlural() : core.dashboardDebtorsPlural()),
            headerHost, 16, 800, text, true);
        title->setObjectName(QStringLiteral("dashboard-ranking-title"));
        title->setLayoutDirection(layoutDirection());
        StartAlignment::apply(title);
        header->addWidget(title, 1);
        v->addWidget(headerHost);
        const QList<DashboardRankedClient> entries = DashboardFigures::topBalances(
            m_showCreditors ? m_inputs.ranking.creditorsByCurrency : m_inputs.ranking.debtorsByCurrency,
            limit);
        if (entries.isEmpty()) {
            QLabel *empty =
                tileText(core.dashboardNoRankedClients(), frame, 13, 500, secondaryText(), true);
            empty->setObjectName(QStringLiteral("dashboard-ranking-empty"));
            empty->setAlignment(Qt::AlignCenter);
            empty->setContentsMargins(0, 16, 0, 16);
            v->addWidget(empty);
        }
        for (int i = 0; i < entries.size(); ++i) {
            const DashboardRankedClient &entry = entries.at(i);
            auto *row = new QFrame(frame);
            row->setObjectName(QStringLiteral("dashboard-ranking-row-%1").arg(i + 1));
            row->setStyleSheet(QStringLiteral("QFrame#%1 { border: none; border-bottom: 1px solid %2; }")
                                   .arg(row->objectName(),
                                        cssColor(AppColors::borderThemed(theme.brightness))));
            auto *h = new QHBoxLayout(row);
            h->setContentsMargins(0, 8, 0, 8);
            h->setSpacing(12);
            QLabel *position = tileText(digits(QString::number(i + 1)), row, 13, 800, colour);
            position->setFixedSize(30, 30);
            position->setAlignment(Qt::AlignCenter);
            position->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;")
                                        .arg(cssColor(withOpacity(colour, 0.12))));
            h->addWidget(position);
            QLabel *who = tileText(entry.fullName, row, 14, 700, text);
            who->setObjectName(QStringLiteral("dashboard-ranking-name"));
            who->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            who->setMinimumWidth(30);
            StartAlignment::apply(who);
            h->addWidget(who, 1);
            auto *amount = new AmountLine(name(entry.currency), format(entry.amount), 11, 15, colour, row);
            amount->setObjectName(QStringLiteral("dashboard-ranking-amount"));
            amount->setMaximumWidth(amount->sizeHint().width());
            h->addWidget(amount, 0);
            v->addWidget(row);
        }
        auto *viewAll = new QToolButton(frame);
        viewAll->setObjectName(QStringLiteral("dashboard-ranking-view-all"));
        viewAll->setText(l10n.viewAll() + (layoutDirection() == Qt::RightToLeft ? QStringLiteral("  ←")
                                                                                 : QStringLiteral("  →")));
        viewAll->setCursor(Qt::PointingHandCursor);
        viewAll->setAutoRaise(true);
        viewAll->setFont(themedFont(13, 700));
        viewAll->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; padding: 4px 8px; }")
                                   .arg(cssColor(colour)));
        connect(viewAll, &QToolButton::clicked, this, [this] {
            const auto &action = m_showCreditors ? m_inputs.onOpenCreditors : m_inputs.onOpenDebtors;
            if (action)
                action();
        });
        v->addWidget(viewAll, 0, Qt::AlignTrailing);
        return frame;
    };

    // --- recent transactions (desktop) -------------------------------------------------------
    auto recentTransactions = [&]() {
        QFrame *frame = card(view, QStringLiteral("dashboard-recent-transactions"));
        auto *v = new QVBoxLayout(frame);
        v->setContentsMargins(16, 16, 16, 12);
        v->setSpacing(6);
        v->addWidget(sectionTitle(l10n.recentTransactions(), frame));
        const QList<Transaction> &list = m_inputs.recentTransactions;
        if (list.isEmpty()) {
            QLabel *empty =
                tileText(l10n.noTransactionsFound(), frame, 13, 500, secondaryText(), true);
            empty->setObjectName(QStringLiteral("dashboard-recent-empty"));
            empty->setAlignment(Qt::AlignCenter);
            empty->setContentsMargins(0, 16, 0, 16);
            v->addWidget(empty);
        } else {
            auto columns = [&](QWidget *host, QWidget *a, QWidget *b, QWidget *c, QWidget *d, QWidget *e) {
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
            };
            auto *header = new QWidget(frame);
            auto head = [&](const QString &t, Qt::Alignment align) {
                QLabel *l = tileText(t, header, 11, 800, secondaryText());
                l->setAlignment(align | Qt::AlignVCenter);
                return l;
            };
            columns(header, head(QStringLiteral("#"), Qt::AlignHCenter), head(l10n.client(), Qt::AlignLeading),
                    head(tr3("Date", "تاریخ", "نېټه"), Qt::AlignLeading),
                    head(tr3("Type", "نوع", "ډول"), Qt::AlignHCenter), head(l10n.amount(), Qt::AlignTrailing));
            v->addWidget(header);
            for (int i = 0; i < list.size() && i < 3; ++i) {
                const Transaction &tx = list.at(i);
                const bool deposit = tx.type == TransactionType::Deposit;
                const QColor colour = deposit ? kGreen : kRed;
                auto *row = new QFrame(frame);
                row->setObjectName(QStringLiteral("dashboard-recent-row-%1").arg(i + 1));
                row->setStyleSheet(QStringLiteral("QFrame#%1 { border: none; border-bottom: 1px solid %2; }")
                                       .arg(row->objectName(),
                                            cssColor(AppColors::borderThemed(theme.brightness))));
                QLabel *position = tileText(digits(QString::number(i + 1)), row, 12, 800, colour);
                position->setFixedHeight(30);
                position->setAlignment(Qt::AlignCenter);
                position->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;")
                                            .arg(cssColor(withOpacity(colour, 0.12))));
                QLabel *who = tileText(tx.senderName, row, 13, 700, text);
                StartAlignment::apply(who);
                QLabel *date = tileText(AfghanCalendar::toAfghanDate(tx.dateTime), row, 11, 500,
                                        secondaryText());
                date->setObjectName(QStringLiteral("dashboard-recent-date"));
                StartAlignment::apply(date);
                QLabel *badge =
                    tileText(deposit ? l10n.deposit() : l10n.withdrawal(), row, 11, 800, colour);
                badge->setAlignment(Qt::AlignCenter);
                badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px; padding: 2px 6px;")
                                         .arg(cssColor(withOpacity(colour, 0.12))));
                auto *amount = new AmountLine(name(QString::fromLatin1(EnumNames<Currency>::names[int(tx.senderCurrency)])),
                                              format(tx.senderAmount), 10, 14, colour, row);
                amount->setLayoutDirection(layoutDirection() == Qt::RightToLeft ? Qt::LeftToRight
                                                                                : Qt::RightToLeft);
                columns(row, position, who, date, badge, amount);
                v->addWidget(row);
            }
        }
        auto *viewAll = new QToolButton(frame);
        viewAll->setObjectName(QStringLiteral("dashboard-recent-view-all"));
        viewAll->setText(l10n.viewAll() + (layoutDirection() == Qt::RightToLeft ? QStringLiteral("  ←")
                                                                                 : QStringLiteral("  →")));
        viewAll->setCursor(Qt::PointingHandCursor);
        viewAll->setAutoRaise(true);
        viewAll->setFont(themedFont(13, 700));
        viewAll->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; padding: 4px 8px; }")
                                   .arg(dark ? QStringLiteral("white") : cssColor(theme.scheme.primary)));
        connect(viewAll, &QToolButton::clicked, this, [this] {
            if (m_inputs.onOpenTransactions)
                m_inputs.onOpenTransactions();
        });
        v->addStretch(1);
        v->addWidget(viewAll, 0, Qt::AlignTrailing);
        return frame;
    };

    auto *viewColumn = new QVBoxLayout(view);
    viewColumn->setContentsMargins(0, 0, 0, 0);
    if (desktop) {
        viewColumn->setSpacing(24);
        viewColumn->addWidget(greeting(true));
        auto *columns = new QHBoxLayout;
        columns->setSpacing(16);
        auto *financial = new QWidget(view);
        financial->setObjectName(QStringLiteral("dashboard-financial-column"));
        auto *left = new QVBoxLayout(financial);
        left->setContentsMargins(0, 0, 0, 0);
        left->setSpacing(24);
        left->addWidget(hero());
        left->addWidget(safeOverview());
        left->addWidget(recentTransactions(), 1);
        auto *insight = new QWidget(view);
        insight->setObjectName(QStringLiteral("dashboard-insight-column"));
        auto *right = new QVBoxLayout(insight);
        right->setContentsMargins(0, 0, 0, 0);
        right->setSpacing(24);
        right->addLayout(metricRow(false));
        right->addWidget(quickAccess());
        right->addWidget(topBalances(7), 1);
        columns->addWidget(financial, 13);
        columns->addWidget(insight, 8);
        viewColumn->addLayout(columns);
    } else {
        viewColumn->setSpacing(16);
        viewColumn->addWidget(greeting(false));
        viewColumn->addWidget(hero());
        viewColumn->addWidget(safeOverview());
        viewColumn->addWidget(sectionTitle(tr3("Today’s summary", "خلاصه امروز", "د نن ورځې لنډیز"), view));
        viewColumn->addLayout(metricRow(true));
        viewColumn->addWidget(quickAccess());
        viewColumn->addWidget(topBalances(5));
    }
    updateGeometry();
}
