#include "screens/safe_screen.h"

#include "l10n/app_localizations.h"
#include "ledger/workspace_data_refresh_notifier.h"
#include "models/ledger_amount.h"
#include "utils/app_colors.h"
#include "utils/owned_task.h"
#include "utils/single_line_text.h"
#include "utils/text_input_formatters.h"
#include "widgets/active_locale.h"
#include "widgets/app_bar.h"
#include "widgets/app_button.h"
#include "widgets/app_icons.h"
#include "widgets/app_message.h"
#include "widgets/app_theme_applier.h"
#include "widgets/back_control.h"
#include "widgets/content_width.h"
#include "widgets/dashboard_icons.h"
#include "widgets/dialog_presenter.h"
#include "widgets/dialog_submit.h"
#include "widgets/flow_layout.h"
#include "widgets/formatted_line_edit.h"
#include "widgets/page_stack.h"
#include "widgets/parts.h"
#include "widgets/start_alignment.h"
#include "widgets/themed_text.h"

#include <QCoreApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainterPath>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using WidgetParts::card;
using WidgetParts::label;

const QColor kGreen(0x16, 0xA3, 0x4A);
const QString kOpeningNote = QStringLiteral("موجودی آغازین صندوق");

// An amount drawn as large as fits, at the end side.
class FittedAmount : public QWidget
{
public:
    FittedAmount(QString text, QColor colour, QWidget *parent)
        : QWidget(parent), m_text(std::move(text)), m_colour(std::move(colour))
    {
        setMinimumHeight(22);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
        setAccessibleName(m_text);
    }
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        QFont font = themedFont(26, 900);
        const QFontMetricsF metrics(font);
        const qreal natural = metrics.horizontalAdvance(m_text) + 2;
        const qreal scale = std::min<qreal>(1.0, std::min(width() / natural, height() / metrics.height()));
        font.setPixelSize(std::max(8, int(26 * scale)));
        painter.setFont(font);
        painter.setPen(m_colour);
        painter.drawText(rect(), Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter, m_text);
    }

private:
    QString m_text;
    QColor m_colour;
};

// A balance card: accent stripe on the right edge, icon box, currency, amount.
class BalanceCard : public QFrame
{
public:
    BalanceCard(const QString &currencyLabel, const QString &amount, bool negative, int index,
                const QString &negativeText, QWidget *parent)
        : QFrame(parent)
    {
        const AppTheme &theme = AppThemeApplier::current();
        const QColor accents[] = {theme.scheme.primary, QColor(0x00, 0x96, 0x88),
                                  QColor(0x3F, 0x51, 0xB5), QColor(0xFF, 0x98, 0x00)};
        m_accent = accents[index % 4];
        auto *v = new QVBoxLayout(this);
        // Six pixels above and below leave a two-line currency name its room in a phone-wide
        // card; the amount scales to whatever height is left.
        v->setContentsMargins(10, 6, 14, 6);
        v->setSpacing(2);
        auto *top = new QHBoxLayout;
        top->setSpacing(6);
        auto *icon = new QLabel(this);
        icon->setFixedSize(28, 28);
        icon->setAlignment(Qt::AlignCenter);
        icon->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;")
                                .arg(cssColor(withOpacity(m_accent, 0.12))));
        icon->setPixmap(dashboardIconPixmap(DashboardIcon::payments, 16, m_accent));
        top->addWidget(icon);
        // Three cards share a phone-wide row: a two-word name ("تومان چک", "Cheque Toman")
        // takes a second line rather than an ellipsis.
        QLabel *name = label(currencyLabel, this, 12, 700, theme.scheme.onSurface, true);
        name->setObjectName(QStringLiteral("safe-balance-currency"));
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        name->setMinimumWidth(10);
        top->addWidget(name, 1);
        v->addLayout(top);
        auto *value = new FittedAmount(amount, negative ? theme.scheme.error : theme.scheme.onSurface, this);
        value->setObjectName(QStringLiteral("safe-balance-amount"));
        v->addWidget(value, 1);
        if (negative) {
            QLabel *flag = label(negativeText, this, 10, 600, theme.scheme.error, false);
            flag->setObjectName(QStringLiteral("safe-negative-flag"));
            flag->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
            v->addWidget(flag);
        }
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return std::max(64, int(w / 1.35)); }
    QSize sizeHint() const override { return {140, heightForWidth(140)}; }
    QSize minimumSizeHint() const override { return {60, 64}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppTheme &theme = AppThemeApplier::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(box, 14, 14);
        painter.setClipPath(path);
        painter.fillPath(path, theme.card.colour);
        painter.fillRect(QRectF(box.right() - 4, box.top(), 4, box.height()), m_accent);
        painter.setClipping(false);
        painter.setPen(QPen(AppColors::borderThemed(theme.brightness), 1));
        painter.drawPath(path);
    }

private:
    QColor m_accent;
};

// Lays out cards in a fixed number of columns with equal widths, each as high as the tallest
// of its row asks for its width.
class GridHost : public QWidget
{
public:
    GridHost(int columns, int hgap, int vgap, int fixedHeight, QWidget *parent)
        : QWidget(parent), m_columns(columns), m_hgap(hgap), m_vgap(vgap), m_fixedHeight(fixedHeight)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    void add(QWidget *w)
    {
        w->setParent(this);
        m_items.append(w);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return place(w, false); }
    QSize sizeHint() const override { return {400, heightForWidth(400)}; }
    QSize minimumSizeHint() const override { return {100, 10}; }

protected:
    void resizeEvent(QResizeEvent *) override { place(width(), true); }

private:
    int cellHeight(QWidget *w, int cellWidth) const
    {
        if (m_fixedHeight > 0)
            return m_fixedHeight;
        return w->hasHeightForWidth() ? w->heightForWidth(cellWidth) : w->sizeHint().height();
    }
    int place(int width, bool apply) const
    {
        const int cellWidth = std::max(1, (width - (m_columns - 1) * m_hgap) / m_columns);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        int y = 0;
        for (int start = 0; start < m_items.size(); start += m_columns) {
            int rowHeight = 0;
            for (int i = start; i < std::min<int>(start + m_columns, m_items.size()); ++i)
                rowHeight = std::max(rowHeight, cellHeight(m_items.at(i), cellWidth));
            for (int i = start; i < std::min<int>(start + m_columns, m_items.size()); ++i) {
                const int column = i - start;
                const int x = column * (cellWidth + m_hgap);
                if (apply)
                    m_items.at(i)->setGeometry(rtl ? width - x - cellWidth : x, y, cellWidth, rowHeight);
            }
            y += rowHeight + m_vgap;
        }
        return std::max(0, y - m_vgap);
    }
    int m_columns;
    int m_hgap;
    int m_vgap;
    int m_fixedHeight;
    QList<QWidget *> m_items;
};

// Turns a click anywhere on a widget into an action.
class TapFilter : public QObject
{
public:
    TapFilter(QWidget *target, std::function<void()> action)
        : QObject(target), m_action(std::move(action))
    {
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto *widget = static_cast<QWidget *>(watched);
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (widget->rect().contains(mouse->position().toPoint()) && m_action)
                m_action();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_action;
};

QDialog *makeDialog(QWidget *parent, const QString &name, const QString &title)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(name);
    dialog->setWindowTitle(title);
    dialog->setMinimumWidth(280);
    return dialog;
}

} // namespace

SafeScreen::SafeScreen(SafeState::Sources sources, QWidget *parent) : Page(parent)
{
    setObjectName(QStringLiteral("safeScreen"));
    m_state = new SafeState(std::move(sources), this);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    connect(m_state, &SafeState::changed, this, [this] {
        if (!m_rebuildQueued) {
            m_rebuildQueued = true;
            QTimer::singleShot(0, this, [this] {
                m_rebuildQueued = false;
                rebuild();
            });
        }
    });
    connect(m_state, &SafeState::loadFailed, this, [this] {
        AppMessage::snackBar(this, AppMessageKind::error, catalogueOf(this).safeLoadFailed());
    });
    connect(&WorkspaceDataRefreshNotifier::instance(), &WorkspaceDataRefreshNotifier::changed, this,
            [this] { OwnedTask::start(this, load(), "load"); });
    rebuild();
    OwnedTask::start(this, load(), "load");
}

QString SafeScreen::currencyLabel(const QString &currency) const
{
    const AppLocalizations l10n = catalogueOf(this);
    if (currency == QLatin1String("Rial"))
        return l10n.bankToman();
    if (currency == QLatin1String("ChequeToman"))
        return l10n.chequeToman();
    if (currency == QLatin1String("Afghani"))
        return l10n.afghani();
    if (currency == QLatin1String("Dollar"))
        return l10n.dollar();
    if (currency == QLatin1String("Kaldar"))
        return l10n.kaldar();
    if (currency == QLatin1String("Euro"))
        return l10n.euro();
    if (currency == QLatin1String("Lira"))
        return l10n.lira();
    return currency;
}

void SafeScreen::setCurrencyFilter(const QString &currency)
{
    if (currency == m_filter)
        return;
    m_filter = currency;
    rebuild();
}

QCoro::Task<void> SafeScreen::load()
{
    QCoro::Task<bool> loading = m_state->load();
    co_await loading;
}

void SafeScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    const auto type = event->type();
    if ((type == QEvent::LocaleChange || type == QEvent::LayoutDirectionChange ||
         type == QEvent::PaletteChange) &&
        m_body && !m_rebuildQueued) {
        m_rebuildQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_rebuildQueued = false;
            rebuild();
        });
    }
}

void SafeScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Column counts and margins follow the width.
    const int w = width();
    const bool wideNow = w >= 900;
    const bool wideBefore = m_builtForWidth >= 900;
    const bool twoBefore = m_builtForWidth >= 980 + 56;
    const bool twoNow = w >= 980 + 56;
    const bool sideBefore = m_builtForWidth - (wideBefore ? 56 : 32) >= 760;
    const bool sideNow = w - (wideNow ? 56 : 32) >= 760;
    if ((wideNow != wideBefore || twoNow != twoBefore || sideNow != sideBefore) && !m_rebuildQueued) {
        m_rebuildQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_rebuildQueued = false;
            rebuild();
        });
    }
}

void SafeScreen::rebuild()
{
    const AppLocalizations l10n = catalogueOf(this);
    const AppTheme &theme = AppThemeApplier::current();
    const QColor text = theme.scheme.onSurface;
    const QColor secondary = AppColors::textSecondaryThemed(theme.brightness);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    m_builtForWidth = width();
    QPointer<SafeScreen> self(this);

    if (m_body) {
        m_column->removeWidget(m_body);
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = new QWidget(this);
    auto *bodyColumn = new QVBoxLayout(m_body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);
    m_column->addWidget(m_body);

    // Title bar: back (when there is somewhere to go back to), title, refresh.
    auto *appBar = new AppBar(m_body, l10n.safe());
    appBar->setObjectName(QStringLiteral("safeAppBar"));
    QToolButton *back = appBar->backButton();
    back->setObjectName(QStringLiteral("safeBack"));
    back->setAccessibleName(QStringLiteral("Back"));
    connect(appBar, &AppBar::backRequested, this, &SafeScreen::backRequested);
    // Inside the dashboard the page can always be left; in the window, when a page lies beneath.
    const PageStack *stack = PageStack::of(this);
    appBar->setBackVisible((stack && stack->canPop()) || !parentWidget());
    appBar->titleLabel()->setObjectName(QStringLiteral("safeTitle"));
    QToolButton *refresh = appBar->addAction(
        QStringLiteral("safeRefresh"),
        dashboardIconPixmap(DashboardIcon::refresh, 22, theme.appBar.foreground), l10n.refresh());
    refresh->setIconSize(QSize(22, 22));
    connect(refresh, &QToolButton::clicked, this,
            [this] { OwnedTask::start(this, load(), "load"); });
    bodyColumn->addWidget(appBar);

    if (m_state->isLoading()) {
        auto *loading = new QWidget(m_body);
        loading->setObjectName(QStringLiteral("safeLoading"));
        auto *v = new QVBoxLayout(loading);
        auto *busy = new QProgressBar(loading);
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        busy->setMaximumWidth(160);
        busy->setMaximumHeight(6);
        v->addWidget(busy, 0, Qt::AlignCenter);
        bodyColumn->addWidget(loading, 1);
        return;
    }

    const QVariantMap summary = m_state->summary().value_or(QVariantMap());
    const QVariantMap balances = summary.value(QStringLiteral("balances")).toMap();
    const int pending = int(SafeRules::numberOf(summary.value(QStringLiteral("pending_count"))));
    const int conflicts = int(SafeRules::numberOf(summary.value(QStringLiteral("opening_conflicts"))));
    const QVariantList openings = summary.value(QStringLiteral("opening_currencies")).toList();

    auto *scroll = new QScrollArea(m_body);
    scroll->setObjectName(QStringLiteral("safeScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("safeList"));
    auto *column = new QVBoxLayout(list);
    const int side = width() >= 900 ? 28 : 16;
    column->setContentsMargins(side, 16, side, 24);
    column->setSpacing(12);
    const int contentWidth = std::min(1280, std::max(0, width() - 2 * side));

    auto sectionHeader = [&](DashboardIcon icon, const QString &titleText, const QString &subtitle,
                             const QString &name) {
        auto *header = new QWidget(list);
        header->setObjectName(name);
        auto *h = new QHBoxLayout(header);
        h->setContentsMargins(0, 8, 0, 0);
        h->setSpacing(10);
        auto *iconBox = new QLabel(header);
        iconBox->setFixedSize(36, 36);
        iconBox->setAlignment(Qt::AlignCenter);
        iconBox->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;")
                                   .arg(cssColor(withOpacity(theme.scheme.primary, 0.1))));
        iconBox->setPixmap(dashboardIconPixmap(icon, 20, theme.scheme.primary));
        h->addWidget(iconBox, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(label(titleText, header, 16, 800, text));
        texts->addWidget(label(subtitle, header, 12, 500, secondary));
        h->addLayout(texts, 1);
        return header;
    };
    auto notice = [&](const QString &name, const QColor &tint, DashboardIcon icon,
                      const QString &titleText, const QString &subtitle) {
        QFrame *frame = card(list, name, tint);
        auto *h = new QHBoxLayout(frame);
        h->setContentsMargins(14, 12, 14, 12);
        h->setSpacing(12);
        auto *i = new QLabel(frame);
        i->setPixmap(dashboardIconPixmap(icon, 24, tint));
        i->setAttribute(Qt::WA_TransparentForMouseEvents);
        h->addWidget(i, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel *t = label(titleText, frame, 14, 700, text);
        t->setObjectName(name + QStringLiteral("-title"));
        t->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(t);
        QLabel *s = label(subtitle, frame, 12, 500, secondary);
        s->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(s);
        h->addLayout(texts, 1);
        return frame;
    };

    if (pending > 0)
        column->addWidget(notice(QStringLiteral("safe-pending-notice"), QColor(0xF5, 0x9E, 0x0B),
                                 DashboardIcon::pendingActions, l10n.safePendingNotice(pending),
                                 l10n.safePendingExplanation()));
    const QStringList missing = SafeRules::missingOpenings(openings);
    if (!missing.isEmpty()) {
        QFrame *prompt = card(list, QStringLiteral("safe-opening-prompt"));
        auto *h = new QHBoxLayout(prompt);
        h->setContentsMargins(14, 12, 14, 12);
        h->setSpacing(12);
        auto *i = new QLabel(prompt);
        i->setPixmap(dashboardIconPixmap(DashboardIcon::unlock, 24, theme.scheme.primary));
        h->addWidget(i, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->addWidget(label(l10n.setupOpeningBalance(), prompt, 14, 700, text));
        texts->addWidget(label(l10n.setupOpeningBalanceSubtitle(), prompt, 12, 500, secondary));
        h->addLayout(texts, 1);
        QStringList opened;
        for (const QVariant &value : openings)
            opened << value.toString();
        auto *setup = new AppButton(l10n.setup(), [self, opened] {
            if (self) {
                OwnedTask::start(self, self->setupOpenings(opened), "setupOpenings");
            }
        });
        setup->setObjectName(QStringLiteral("safe-setup"));
        h->addWidget(setup, 0, Qt::AlignVCenter);
        column->addWidget(prompt);
    }
    if (conflicts > 0) {
        QFrame *conflict = notice(QStringLiteral("safe-opening-conflicts"), theme.scheme.error,
                                  DashboardIcon::warning, l10n.openingConflicts(conflicts),
                                  l10n.openingConflictExplanation());
        conflict->setCursor(Qt::PointingHandCursor);
        conflict->setAccessibleName(l10n.correctBalanceAction());
        auto *tap = new TapFilter(conflict, [self] {
            if (self) {
                OwnedTask::start(self, self->entryDialog(QStringLiteral("Correction")),
                                 "entryDialog");
            }
        });
        Q_UNUSED(tap);
        column->addWidget(conflict);
    }

    column->addWidget(sectionHeader(DashboardIcon::exchange, l10n.currencyBalances(),
                                    l10n.confirmedOnlyCalculated(), QStringLiteral("safe-balances-header")));
    auto *grid = new GridHost(3, 12, 12, 0, list);
    grid->setObjectName(QStringLiteral("safe-balance-grid"));
    for (int i = 0; i < SafeRules::currencies().size(); ++i) {
        const QString currency = SafeRules::currencies().at(i);
        const double value = SafeRules::numberOf(balances.value(currency));
        auto *balanceCard = new BalanceCard(currencyLabel(currency), SafeRules::format(value), value < 0,
                                            i, l10n.negativeBalance(), grid);
        balanceCard->setObjectName(QStringLiteral("safe-balance-") + currency);
        grid->add(balanceCard);
    }
    column->addWidget(grid);

    column->addWidget(sectionHeader(DashboardIcon::calendar, l10n.confirmedToday(), l10n.todayByCurrency(),
                                    QStringLiteral("safe-today-header")));
    auto movementCard = [&](const QString &name, const QString &titleText, const QVariantMap &amounts,
                            const QColor &accent, DashboardIcon icon) {
        QFrame *frame = card(list, name);
        auto *v = new QVBoxLayout(frame);
        v->setContentsMargins(14, 12, 14, 12);
        v->setSpacing(8);
        auto *h = new QHBoxLayout;
        auto *i = new QLabel(frame);
        i->setPixmap(dashboardIconPixmap(icon, 20, accent));
        h->addWidget(i);
        h->addWidget(label(titleText, frame, 14, 700, text), 1);
        v->addLayout(h);
        for (const QString &currency : SafeRules::currencies()) {
            auto *row = new QHBoxLayout;
            row->addWidget(label(currencyLabel(currency), frame, 13, 500, text, false), 1);
            QLabel *amount = label(SafeRules::format(amounts.value(currency)), frame, 13, 700, accent, false);
            amount->setObjectName(name + QStringLiteral("-") + currency);
            amount->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
            row->addWidget(amount);
            v->addLayout(row);
        }
        return frame;
    };
    QFrame *cashIn = movementCard(QStringLiteral("safe-cash-in"), l10n.cashInToday(),
                                  summary.value(QStringLiteral("today_cash_in")).toMap(), kGreen,
                                  rtl ? DashboardIcon::arrowUpEnd : DashboardIcon::arrowDownStart);
    QFrame *cashOut = movementCard(QStringLiteral("safe-cash-out"), l10n.cashOutToday(),
                                   summary.value(QStringLiteral("today_cash_out")).toMap(), theme.scheme.error,
                                   rtl ? DashboardIcon::arrowDownStart : DashboardIcon::arrowUpEnd);
    if (contentWidth >= 760) {
        auto *pair = new QHBoxLayout;
        pair->setSpacing(12);
        pair->addWidget(cashIn, 1);
        pair->addWidget(cashOut, 1);
        column->addLayout(pair);
    } else {
        column->addWidget(cashIn);
        column->addWidget(cashOut);
    }

    QFrame *operations = card(list, QStringLiteral("safe-operations"));
    auto *ov = new QVBoxLayout(operations);
    ov->setContentsMargins(14, 12, 14, 14);
    ov->setSpacing(12);
    {
        auto *h = new QHBoxLayout;
        auto *i = new QLabel(operations);
        i->setPixmap(dashboardIconPixmap(DashboardIcon::tune, 22, theme.scheme.primary));
        h->addWidget(i, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->addWidget(label(l10n.safeOperations(), operations, 15, 800, text));
        texts->addWidget(label(l10n.safeOperationsSubtitle(), operations, 12, 500, secondary));
        h->addLayout(texts, 1);
        ov->addLayout(h);
    }
    auto *buttons = new QWidget(operations);
    auto *flow = new FlowLayout(10, 10, buttons);
    const struct
    {
        QString caption;
        QString kind;
        AppButtonVariant variant;
        DashboardIcon icon;
        const char *name;
    } actions[] = {
        {l10n.addMoney(), QStringLiteral("ManualAdd"), AppButtonVariant::primary, DashboardIcon::plus,
         "safe-add-money"},
        {l10n.removeMoney(), QStringLiteral("ManualRemove"), AppButtonVariant::secondary,
         DashboardIcon::minus, "safe-remove-money"},
        {l10n.correctBalanceAction(), QStringLiteral("Correction"), AppButtonVariant::secondary,
         DashboardIcon::balance, "safe-correct-balance"},
    };
    for (const auto &action : actions) {
        const QString kind = action.kind;
        auto *button = new AppButton(action.caption,
                                     [self, kind] {
                                         if (self) {
                                             OwnedTask::start(self, self->entryDialog(kind),
                                                              "entryDialog");
                                         }
                                     },
                                     action.variant,
                                     QIcon(dashboardIconPixmap(action.icon, 18,
                                                               action.variant == AppButtonVariant::primary
                                                                   ? QColor(Qt::white)
                                                                   : theme.scheme.primary)));
        button->setObjectName(QLatin1String(action.name));
        flow->addWidget(button);
    }
    ov->addWidget(buttons);
    column->addWidget(operations);

    column->addWidget(sectionHeader(DashboardIcon::receipt, l10n.recentSafeEntries(),
                                    l10n.recentSafeEntriesSubtitle(), QStringLiteral("safe-entries-header")));
    auto *chipScroll = new QScrollArea(list);
    chipScroll->setObjectName(QStringLiteral("safe-filter-chips"));
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setWidgetResizable(true);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chipScroll->setFixedHeight(48);
    auto *chips = new QWidget;
    auto *chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 4, 0, 4);
    chipRow->setSpacing(8);
    auto chip = [&](const QString &caption, const QString &currency, const QString &name) {
        auto *button = new QPushButton(caption, chips);
        button->setObjectName(name);
        button->setCheckable(true);
        button->setChecked(m_filter == currency);
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(themedFont(12, 600));
        button->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 16px;"
                                             " padding: 6px 14px; background: transparent; color: %2; }"
                                             " QPushButton:checked { background: %3; color: %4;"
                                             " border-color: %3; }")
                                  .arg(cssColor(AppColors::borderThemed(theme.brightness)), cssColor(text),
                                       cssColor(theme.scheme.primary), cssColor(theme.scheme.onPrimary)));
        connect(button, &QPushButton::clicked, this, [self, currency] {
            if (self)
                QTimer::singleShot(0, self, [self, currency] {
                    if (self)
                        self->setCurrencyFilter(currency);
                });
        });
        chipRow->addWidget(button);
    };
    chip(l10n.allCurrencies(), QString(), QStringLiteral("safe-filter-all"));
    for (const QString &currency : SafeRules::currencies())
        chip(currencyLabel(currency), currency, QStringLiteral("safe-filter-") + currency);
    chipRow->addStretch(1);
    chipScroll->setWidget(chips);
    column->addWidget(chipScroll);

    const QList<QVariantMap> visible =
        SafeRules::visibleEntries(summary.value(QStringLiteral("entries")).toList(), m_filter);
    if (visible.isEmpty()) {
        QFrame *empty = card(list, QStringLiteral("safe-no-entries"));
        auto *v = new QVBoxLayout(empty);
        v->setContentsMargins(16, 24, 16, 24);
        QLabel *t = label(l10n.noSafeEntries(), empty, 13, 500, secondary);
        t->setAlignment(Qt::AlignCenter);
        v->addWidget(t);
        column->addWidget(empty);
    } else {
        auto *entries = new GridHost(contentWidth >= 980 ? 2 : 1, 12, 10, 92, list);
        entries->setObjectName(QStringLiteral("safe-entries"));
        for (const QVariantMap &entry : visible)
            entries->add(buildEntryCard(entry, entries));
        column->addWidget(entries);
    }
    column->addStretch(1);
    scroll->setWidget(new CenteredContent(list, 1280 + 2 * side));
    bodyColumn->addWidget(scroll, 1);
}

QWidget *SafeScreen::buildEntryCard(const QVariantMap &entry, QWidget *parent)
{
    const AppLocalizations l10n = catalogueOf(this);
    const AppTheme &theme = AppThemeApplier::current();
    const bool in = entry.value(QStringLiteral("direction")).toString() == QLatin1String("In");
    const bool voided = SafeRules::isVoided(entry);
    const QColor colour = in ? kGreen : theme.scheme.error;
    const QString id = entry.value(QStringLiteral("entry_id")).toString();
    QFrame *frame = card(parent, QStringLiteral("safe-entry-") + id);
    auto *h = new QHBoxLayout(frame);
    h->setContentsMargins(12, 10, 8, 10);
    h->setSpacing(12);
    auto *circle = new QLabel(frame);
    circle->setFixedSize(40, 40);
    circle->setAlignment(Qt::AlignCenter);
    circle->setStyleSheet(QStringLiteral("background: %1; border-radius: 20px;")
                              .arg(cssColor(withOpacity(colour, 0.12))));
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    circle->setPixmap(dashboardIconPixmap(in != rtl ? DashboardIcon::arrowDownStart : DashboardIcon::arrowUpEnd,
                                          20, colour));
    h->addWidget(circle);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *title = label(SafeRules::format(entry.value(QStringLiteral("amount"))) + QLatin1Char(' ') +
                              currencyLabel(entry.value(QStringLiteral("currency")).toString()),
                          frame, 14, 700, theme.scheme.onSurface, false);
    title->setObjectName(QStringLiteral("safe-entry-title"));
    QFont font = title->font();
    font.setStrikeOut(voided);
    title->setFont(font);
    texts->addWidget(title);
    const QVariant note = entry.value(QStringLiteral("note"));
    const QString described = note.isNull() || !note.isValid() ? entry.value(QStringLiteral("kind")).toString()
                                                               : note.toString();
    const QString state = voided ? l10n.voided()
                          : entry.value(QStringLiteral("status")).toString() == QLatin1String("Confirmed")
                              ? l10n.confirmed()
                              : l10n.pending();
    QLabel *subtitle = label(described + QStringLiteral(" • ") + state, frame, 12, 500,
                             AppColors::textSecondaryThemed(theme.brightness));
    subtitle->setObjectName(QStringLiteral("safe-entry-subtitle"));
    subtitle->setMaximumHeight(QFontMetrics(subtitle->font()).lineSpacing() * 2 + 2);
    subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(subtitle);
    h->addLayout(texts, 1);
    const QStringList actions = SafeRules::actionsFor(entry);
    if (!actions.isEmpty()) {
        auto *menuButton = new QToolButton(frame);
        menuButton->setObjectName(QStringLiteral("safe-entry-actions"));
        menuButton->setToolTip(l10n.actions());
        menuButton->setAccessibleName(l10n.actions());
        menuButton->setAutoRaise(true);
        menuButton->setPopupMode(QToolButton::InstantPopup);
        menuButton->setIcon(QIcon(dashboardIconPixmap(DashboardIcon::more, 20, theme.scheme.onSurface)));
        auto *menu = new QMenu(menuButton);
        QPointer<SafeScreen> self(this);
        for (const QString &action : actions) {
            const QString caption = action == QLatin1String("confirm") ? l10n.confirmTransaction()
                                    : action == QLatin1String("void")  ? l10n.voidAction()
                                                                       : l10n.restoreAction();
            QAction *item = menu->addAction(caption);
            item->setObjectName(action);
            connect(item, &QAction::triggered, this, [self, entry, action] {
                if (self) {
                    OwnedTask::start(self, self->applyEntryAction(entry, action),
                                     "applyEntryAction");
                }
            });
        }
        menuButton->setMenu(menu);
        h->addWidget(menuButton, 0, Qt::AlignVCenter);
    }
    return frame;
}

QCoro::Task<void> SafeScreen::applyEntryAction(QVariantMap entry, QString action)
{
    QPointer<SafeScreen> self(this);
    QCoro::Task<PageOutcome> applying = m_state->applyEntryAction(entry, action);
    const PageOutcome outcome = co_await std::move(applying);
    if (!self || outcome.code != QLatin1String("failed"))
        co_return;
    AppMessage::snackBar(this, AppMessageKind::error, catalogueOf(this).safeEntryUpdateFailed());
}

QCoro::Task<void> SafeScreen::entryDialog(QString kind)
{
    QPointer<SafeScreen> self(this);
    const AppLocalizations l10n = catalogueOf(this);
    const bool correction = kind == QLatin1String("Correction");
    const QString title = kind == QLatin1String("ManualAdd")      ? l10n.safeAddMoney()
                          : kind == QLatin1String("ManualRemove") ? l10n.safeRemoveMoney()
                                                                  : l10n.safeCorrectBalance();
    QDialog *dialog = makeDialog(this, QStringLiteral("safeEntryDialog"), title);
    auto *v = new QVBoxLayout(dialog);
    v->setContentsMargins(24, 20, 24, 16);
    v->setSpacing(12);
    auto *heading = new QLabel(title, dialog);
    heading->setObjectName(QStringLiteral("safeEntryDialogTitle"));
    heading->setFont(themedFont(17, 700));
    heading->setWordWrap(true);
    StartAlignment::apply(heading);
    v->addWidget(heading);
    auto *form = new QFormLayout;
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    auto *currency = new QComboBox(dialog);
    currency->setObjectName(QStringLiteral("safe-entry-currency"));
    for (const QString &code : SafeRules::currencies())
        currency->addItem(currencyLabel(code), code);
    currency->setCurrentIndex(currency->findData(QStringLiteral("Afghani")));
    form->addRow(l10n.currency(), currency);
    // Digits of any set and one decimal separator only; letters and signs never reach it.
    auto *amount = new FormattedLineEdit(std::make_shared<CurrencyInputFormatter>(), dialog);
    amount->setObjectName(QStringLiteral("safe-entry-amount"));
    amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    amount->setLayoutDirection(Qt::LeftToRight);
    auto *amountBox = new QWidget(dialog);
    auto *amountColumn = new QVBoxLayout(amountBox);
    amountColumn->setContentsMargins(0, 0, 0, 0);
    amountColumn->setSpacing(4);
    amountColumn->addWidget(amount);
    QLabel *amountError = DialogSubmit::errorLine(amountBox, QStringLiteral("safe-entry-amount-error"));
    amountColumn->addWidget(amountError);
    form->addRow(correction ? l10n.correctBalance() : l10n.amount(), amountBox);
    QComboBox *status = nullptr;
    if (!correction) {
        status = new QComboBox(dialog);
        status->setObjectName(QStringLiteral("safe-entry-status"));
        status->addItem(l10n.pending(), QStringLiteral("Pending"));
        status->addItem(l10n.confirmed(), QStringLiteral("Confirmed"));
        status->setCurrentIndex(1);
        form->addRow(l10n.status(), status);
    }
    auto *note = new QLineEdit(dialog);
    note->setObjectName(QStringLiteral("safe-entry-note"));
    form->addRow(l10n.note(), note);
    v->addLayout(form);
    QLabel *writeError = DialogSubmit::errorLine(dialog, QStringLiteral("safe-entry-error"));
    v->addWidget(writeError);
    auto *buttons = new QDialogButtonBox(dialog);
    buttons->addButton(l10n.cancel(), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("safe-entry-cancel"));
    QPushButton *save = buttons->addButton(l10n.save(), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("safe-entry-save"));
    save->setDefault(true);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    v->addWidget(buttons);
    QTimer::singleShot(0, amount, [amount] { amount->setFocus(); });

    // The dialog stays open until the entry is written: a refusal shows beside the amount or
    // under the form, and what was typed stays.
    QPointer<SafeState> state(m_state);
    QPointer<QDialog> alive(dialog);
    DialogSubmit::wire(dialog, save, [=]() -> QCoro::Task<bool> {
        DialogSubmit::showError(amountError, QString());
        DialogSubmit::showError(writeError, QString());
        if (!LedgerAmount::read(amount->text()).ok()) {
            DialogSubmit::showError(amountError, l10n.invalidAmount());
            co_return false;
        }
        if (!state)
            co_return false;
        QCoro::Task<PageOutcome> creating = state->createEntry(
            kind, currency->currentData().toString(), amount->text(),
            status ? status->currentData().toString() : QStringLiteral("Confirmed"),
            SingleLineText::clean(note->text()));
        const PageOutcome outcome = co_await std::move(creating);
        if (!self || !state || !alive)
            co_return outcome.ok;
        if (outcome.ok)
            co_return true;
        if (outcome.code == QLatin1String("invalid_amount"))
            DialogSubmit::showError(amountError, l10n.invalidAmount());
        else
            DialogSubmit::showError(writeError, l10n.safeEntryCreateFailed());
        co_return false;
    });

    QCoro::Task<int> shown = presentAndDispose(dialog);
    co_await std::move(shown);
}

QCoro::Task<void> SafeScreen::setupOpenings(QStringList openingCurrencies)
{
    QPointer<SafeScreen> self(this);
    const QStringList missing = SafeRules::missingOpenings(QVariant(openingCurrencies).toList());
    if (missing.isEmpty())
        co_return;
    const AppLocalizations l10n = catalogueOf(this);
    QDialog *dialog = makeDialog(this, QStringLiteral("safeOpeningDialog"), l10n.safeOpeningBalance());
    auto *v = new QVBoxLayout(dialog);
    v->setContentsMargins(24, 20, 24, 16);
    v->setSpacing(12);
    auto *heading = new QLabel(l10n.safeOpeningBalance(), dialog);
    heading->setFont(themedFont(17, 700));
    heading->setWordWrap(true);
    StartAlignment::apply(heading);
    v->addWidget(heading);
    auto *instructions = new QLabel(l10n.safeOpeningInstructions(), dialog);
    instructions->setWordWrap(true);
    StartAlignment::apply(instructions);
    v->addWidget(instructions);
    auto *form = new QFormLayout;
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    QList<QLineEdit *> fields;
    for (const QString &code : missing) {
        auto *field = new FormattedLineEdit(std::make_shared<CurrencyInputFormatter>(), dialog);
        field->setText(QStringLiteral("0"));
        field->setObjectName(QStringLiteral("safe-opening-") + code);
        field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        field->setLayoutDirection(Qt::LeftToRight);
        form->addRow(currencyLabel(code), field);
        fields << field;
    }
    v->addLayout(form);
    QLabel *error = DialogSubmit::errorLine(dialog, QStringLiteral("safe-opening-error"));
    v->addWidget(error);
    auto *buttons = new QDialogButtonBox(dialog);
    buttons->addButton(l10n.cancel(), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("safe-opening-cancel"));
    QPushButton *save = buttons->addButton(l10n.save(), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("safe-opening-save"));
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    v->addWidget(buttons);

    // Every field is read before anything is written: one bad field stores nothing, and the
    // dialog stays open with the amounts as typed.
    QPointer<SafeState> state(m_state);
    QPointer<QDialog> alive(dialog);
    DialogSubmit::wire(dialog, save, [=]() -> QCoro::Task<bool> {
        DialogSubmit::showError(error, QString());
        QStringList texts;
        bool readable = true;
        for (QLineEdit *field : fields) {
            texts << field->text();
            readable = readable && LedgerAmount::read(field->text()).ok();
        }
        if (!readable) {
            DialogSubmit::showError(error, l10n.safeOpeningInvalid());
            co_return false;
        }
        if (!state)
            co_return false;
        QCoro::Task<PageOutcome> creating = state->createOpenings(missing, texts);
        const PageOutcome outcome = co_await std::move(creating);
        if (!self || !state || !alive)
            co_return outcome.ok;
        if (!outcome.ok)
            DialogSubmit::showError(error, l10n.safeOpeningInvalid());
        co_return outcome.ok;
    });

    QCoro::Task<int> shown = presentAndDispose(dialog);
    co_await std::move(shown);
}
