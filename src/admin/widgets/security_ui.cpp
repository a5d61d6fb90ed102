/*
 * Builds the bars, labels, placeholders and small helpers that the console's security pages are
 * put together from. Colours come from tones(), which reads the current theme on call, so a style
 * sheet or pixmap made from it holds the old colours until it is made again. PageBar does that
 * itself through changeEvent and Panel asks for its tone while painting, whereas the loading view
 * and the filter chips keep the colours they were built with. FittedLabel keeps the full text
 * apart from the cut it shows, and RebuildLater merges a burst of requests into one later rebuild.
 */
#include "admin/widgets/security_ui.h"

#include "admin/models/console_failure_text.h"
#include "admin/widgets/system_icons.h"
#include "utils/app_colors.h"
#include "widgets/app_icons.h"
#include "widgets/app_message.h"
#include "widgets/app_theme_applier.h"
#include "widgets/directional_icon.h"
#include "widgets/busy_ring.h"
#include "widgets/client_icons.h"
#include "widgets/dashboard_icons.h"
#include "widgets/load_error_view.h"

#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace admin::securityui {

// Returns a fresh value with no cache behind it, so a caller that stores the result must ask again
// after a theme change.
Tones tones()
{
    // Read from the application's theme each time, so a page restyled after a theme change
    // gets the new look.
    const auto &theme = AppThemeApplier::current();
    const QColor on = theme.scheme.onSurface;
    // Thins the text colour by alpha instead of mixing a new one, so the shade follows whatever
    // surface lies beneath it. QColor::name() without HexArgb drops that alpha.
    auto fade = [&on](qreal a) {
        QColor c = on;
        c.setAlphaF(a);
        return c;
    };
    // Labels, dates and hints stand on the page as well as on cards: the secondary shade that
    // reads on both.
    const QColor secondary = AppColors::textSecondaryOnTintThemed(theme.brightness);
    // The values are matched to the fields of Tones by position: page, surface, text, body, muted,
    // faint, empty, boxFill, boxBorder. A field added or moved in the struct must be moved here
    // too, as all are colours and the compiler would not notice a swap.
    return {theme.scaffoldBackground, theme.card.colour, on,        fade(0.87), secondary,
            secondary,                fade(0.3),         fade(0.04), theme.divider.colour};
}

// Measures the top-level window, not the widget, so a narrow widget in a wide window stays
// regular. A null widget counts as regular, and a width of exactly 360 does too.
bool isCompact(const QWidget *widget)
{
    return widget && widget->window()->width() < 360;
}

// Maps one set of names onto four icon sources, so pages need not know which of them holds a
// drawing. Some names borrow a near match: computer uses the tune icon, download the archive icon.
QPixmap glyph(Glyph g, int size, const QColor &colour, qreal dpr)
{
    // There is no default branch, so a compiler that checks enum switches can point out a Glyph
    // added without a picture. A value outside the enum falls through to the null pixmap below.
    switch (g) {
    case Glyph::back:
        return appIconPixmap(AppIcon::arrowBack, size, colour, dpr);
    case Glyph::refresh:
        return dashboardIconPixmap(DashboardIcon::refresh, size, colour, dpr);
    case Glyph::assignment:
        return dashboardIconPixmap(DashboardIcon::receipt, size, colour, dpr);
    case Glyph::shield:
        return appIconPixmap(AppIcon::shield, size, colour, dpr);
    case Glyph::people:
        return dashboardIconPixmap(DashboardIcon::people, size, colour, dpr);
    case Glyph::warning:
        return appIconPixmap(AppIcon::warning, size, colour, dpr);
    case Glyph::globe:
        return appIconPixmap(AppIcon::language, size, colour, dpr);
    case Glyph::analytics:
        return dashboardIconPixmap(DashboardIcon::chart, size, colour, dpr);
    case Glyph::settings:
        return dashboardIconPixmap(DashboardIcon::gear, size, colour, dpr);
    case Glyph::person:
        return dashboardIconPixmap(DashboardIcon::person, size, colour, dpr);
    case Glyph::check:
        return appIconPixmap(AppIcon::check, size, colour, dpr);
    case Glyph::checkCircle:
        return appIconPixmap(AppIcon::checkCircle, size, colour, dpr);
    case Glyph::add:
        return appIconPixmap(AppIcon::add, size, colour, dpr);
    case Glyph::deleteBin:
        return clientIconPixmap(ClientIcon::deleteBin, size, colour, dpr);
    case Glyph::info:
        return appIconPixmap(AppIcon::info, size, colour, dpr);
    case Glyph::clock:
        return dashboardIconPixmap(DashboardIcon::clock, size, colour, dpr);
    case Glyph::timer:
        return appIconPixmap(AppIcon::timer, size, colour, dpr);
    case Glyph::logout:
        return dashboardIconPixmap(DashboardIcon::logout, size, colour, dpr);
    case Glyph::history:
        return appIconPixmap(AppIcon::history, size, colour, dpr);
    case Glyph::download:
        return appIconPixmap(AppIcon::archive, size, colour, dpr);
    case Glyph::computer:
        return dashboardIconPixmap(DashboardIcon::tune, size, colour, dpr);
    case Glyph::search:
        return appIconPixmap(AppIcon::search, size, colour, dpr);
    case Glyph::close:
        return appIconPixmap(AppIcon::error, size, colour, dpr);
    case Glyph::play:
        return systemicons::pixmap(systemicons::Icon::play, size, colour, dpr);
    case Glyph::pause:
        return systemicons::pixmap(systemicons::Icon::pause, size, colour, dpr);
    case Glyph::more:
        return dashboardIconPixmap(DashboardIcon::more, size, colour, dpr);
    }
    return {};
}

void showBar(QWidget *context, const QString &text, bool centred)
{
    if (!context)
        return;
    // The plain call leaves out the last argument and so takes whatever default AppMessage::queue
    // declares.
    if (centred)
        AppMessage::queue(context, AppMessageKind::info, text, true);
    else
        AppMessage::queue(context, AppMessageKind::info, text);
}

void showOutcome(QWidget *context, const QString &text, bool ok, bool centred)
{
    if (context)
        AppMessage::queue(context, ok ? AppMessageKind::success : AppMessageKind::error, text, centred);
}

// --- PageBar ---------------------------------------------------------------------------------

PageBar::PageBar(const QString &title, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("securityPageBar"));
    // A QWidget subclass does not paint a style sheet background by itself; without this attribute
    // the bar's colour from restyle() would not show.
    setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    m_back = new QPushButton(this);
    m_back->setObjectName(QStringLiteral("backButton"));
    m_back->setAccessibleName(QStringLiteral("بازگشت"));
    m_back->setFlat(true);
    m_refresh = new QPushButton(this);
    m_refresh->setObjectName(QStringLiteral("refreshButton"));
    m_refresh->setAccessibleName(QStringLiteral("بروزرسانی"));
    m_refresh->setFlat(true);
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("pageTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    // An explicit minimum replaces the one the label works out from its text, so a long title
    // wraps between the buttons instead of widening the page.
    m_title->setMinimumWidth(40);
    row->addWidget(m_back);
    row->addWidget(m_title, 1);
    row->addWidget(m_refresh);
    connect(m_back, &QPushButton::clicked, this, &PageBar::backRequested);
    connect(m_refresh, &QPushButton::clicked, this, &PageBar::refreshRequested);
    // Comes last because restyle() uses the title and both buttons. The bar starts in its regular
    // size; the page calls restyle() again when it is compact.
    restyle(false);
}

// Puts the button straight before the refresh. With back, title and refresh at 0, 1 and 2, the
// first action takes 2 and the next takes 3, so actions stand in the order they were added. The
// bar keeps the pointer for later restyles, so the button must live as long as the bar does.
QPushButton *PageBar::addAction(const QString &name, Glyph icon, const QString &accessibleName)
{
    auto *button = new QPushButton(this);
    button->setObjectName(name);
    button->setAccessibleName(accessibleName);
    button->setFlat(true);
    // The cast holds because the constructor installs a QHBoxLayout; another kind of layout there
    // would break it here and in addOwnAction().
    auto *row = static_cast<QHBoxLayout *>(layout());
    row->insertWidget(row->indexOf(m_refresh), button);
    m_extra.append({button, icon});
    restyle(m_compact);
    return button;
}

void PageBar::addOwnAction(QWidget *action)
{
    // The widget is not entered in m_extra, so restyle() sets neither its icon nor its size; the
    // page that made it has to do so.
    action->setParent(this);
    auto *row = static_cast<QHBoxLayout *>(layout());
    row->insertWidget(row->indexOf(m_refresh), action);
}

void PageBar::setActionGlyph(QPushButton *action, Glyph icon)
{
    // A button that addAction() did not create matches no entry and keeps its icon.
    for (auto &entry : m_extra) {
        if (entry.first == action)
            entry.second = icon;
    }
    restyle(m_compact);
}

// Recolours the refresh and the added actions; the back chevron is drawn in the text tone and does
// not follow the accent.
void PageBar::setAccent(const QColor &accent)
{
    m_accent = accent;
    restyle(m_compact);
}

void PageBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::PaletteChange && event->type() != QEvent::LayoutDirectionChange)
        return;
    // Packs both conditions into one number: light left-to-right is 0, light right-to-left 1, dark
    // left-to-right 2, dark right-to-left 3. Setting a style sheet can raise a palette change of
    // its own, and comparing with the last styled number keeps that from starting another restyle.
    const int styled = int(AppThemeApplier::current().isDark()) * 2 +
                       int(layoutDirection() == Qt::RightToLeft);
    if (styled != m_styled)
        restyle(m_compact);
}

void PageBar::restyle(bool compact)
{
    m_compact = compact;
    // Stored before setStyleSheet(), because a palette change raised during that call must already
    // find the new number in changeEvent().
    m_styled = int(AppThemeApplier::current().isDark()) * 2 + int(layoutDirection() == Qt::RightToLeft);
    const Tones t = tones();
    setStyleSheet(QStringLiteral("#securityPageBar { background: %1; }"
                                 "#pageTitle { color: %2; font-family: Vazirmatn; font-weight: bold;"
                                 " font-size: %3px; }"
                                 "QPushButton { border: none; background: transparent; padding: 8px; }")
                      .arg(t.surface.name(), t.text.name())
                      .arg(sized(compact, 18, 16)));
    const qreal dpr = devicePixelRatioF();
    const int icon = sized(compact, 24, 20);
    // The application's back chevron, pointing to the start side, a little smaller when compact.
    DirectionalIcon::apply(m_back, appIconPixmap(AppIcon::chevronLeft, icon, t.text, 2.0));
    m_back->setIconSize(QSize(icon, icon));
    m_refresh->setIcon(QIcon(glyph(Glyph::refresh, icon, m_accent, dpr)));
    m_refresh->setIconSize(QSize(icon, icon));
    // Pixmaps carry their colour, so a new theme, accent or size means drawing them again.
    for (const auto &[button, g] : std::as_const(m_extra)) {
        button->setIcon(QIcon(glyph(g, icon, m_accent, dpr)));
        button->setIconSize(QSize(icon, icon));
    }
}

// --- FittedLabel -------------------------------------------------------------------------------

FittedLabel::FittedLabel(const QString &text, int maxLines, QWidget *parent)
    : QLabel(parent), m_full(text), m_maxLines(std::max(1, maxLines))
{
    // The Ignored policy lets a layout make the label narrower than its text; the cut in fit()
    // relies on that.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setWordWrap(m_maxLines > 1);
    // Shows the whole text for now, since the width is not yet settled; the first resize calls
    // fit() and cuts it.
    QLabel::setText(text);
}

// The way to change the text: a plain setText() would leave m_full as it was, and the next resize
// would bring the old text back.
void FittedLabel::setFullText(const QString &text)
{
    m_full = text;
    fit();
}

QSize FittedLabel::sizeHint() const
{
    const QFontMetrics fm = fontMetrics();
    // Measures m_full, not the shown cut, so cutting does not shrink the hint. A text wider than
    // the label reserves all its lines: 250 pixels of text in a width of 200 with maxLines 3 asks
    // for three lines, even if two would do.
    const int lines = m_maxLines > 1 && fm.horizontalAdvance(m_full) > std::max(width(), 1) ? m_maxLines : 1;
    return {std::min(fm.horizontalAdvance(m_full) + 2, 400), fm.lineSpacing() * lines + 2};
}

QSize FittedLabel::minimumSizeHint() const
{
    return {20, fontMetrics().lineSpacing() + 2};
}

void FittedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    fit();
}

void FittedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // Both events can change the font metrics, which makes the earlier cut too long or too short.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fit();
}

// Puts into the label as much of m_full as its present width and line count allow. It starts from
// the full text each time, so a label that grows gets its words back.
void FittedLabel::fit()
{
    const int w = std::max(1, width());
    const QFontMetrics fm = fontMetrics();
    if (m_maxLines == 1) {
        QLabel::setText(fm.elidedText(m_full, Qt::ElideRight, w));
        return;
    }
    const int limit = fm.lineSpacing() * m_maxLines;
    auto fits = [&](const QString &t) {
        // The huge height leaves the wrapping unbounded, so the result is the real height of the
        // text, which is then held against the line limit.
        return fm.boundingRect(QRect(0, 0, w, 100000), Qt::TextWordWrap | Qt::TextWrapAnywhere, t).height() <= limit;
    };
    if (fits(m_full)) {
        QLabel::setText(m_full);
        return;
    }
    // The longest beginning that fits with the ellipsis.
    int lo = 0;
    int hi = int(m_full.size());
    while (lo < hi) {
        // Rounds up so that lo = mid makes progress; rounding down with lo 0 and hi 1 would try 0
        // for ever. For 10 characters of which 6 fit: 5 fits, 8 does not, 6 fits, 7 does not, and
        // both ends meet at 6. If nothing fits, the ellipsis stands alone.
        const int mid = (lo + hi + 1) / 2;
        if (fits(m_full.left(mid) + QChar(0x2026)))
            lo = mid;
        else
            hi = mid - 1;
    }
    QLabel::setText(m_full.left(lo) + QChar(0x2026));
    // sizeHint() depends on the current width, so the layout has to ask for it again.
    updateGeometry();
}

// Three requests within one handler give one rebuild. The queued call is bound to this object, so
// it is dropped if the owner deletes it first.
void RebuildLater::request()
{
    if (m_pending)
        return;
    m_pending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the rebuild runs, so a request made during the rebuild queues another
            // one and is not lost.
            m_pending = false;
            m_rebuild();
        },
        Qt::QueuedConnection);
}

// The caller owns the remembered value and this call updates it. Starting it at something other
// than 0 or 1, such as -1, makes the first call return true.
bool themeChanged(int &styledDark)
{
    const int dark = int(AppThemeApplier::current().isDark());
    if (dark == styledDark)
        return false;
    styledDark = dark;
    return true;
}

QWidget *makeLoadingView(const QString &text, QWidget *parent)
{
    auto *view = new QWidget(parent);
    view->setObjectName(QStringLiteral("loadingView"));
    auto *column = new QVBoxLayout(view);
    // This stretch and the one at the end share the spare height, which centres the ring and text
    // vertically.
    column->addStretch();
    auto *ring = new BusyRing(36, view);
    ring->setColor(kBlue);
    column->addWidget(ring, 0, Qt::AlignHCenter);
    auto *label = new QLabel(text, view);
    label->setObjectName(QStringLiteral("loadingText"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-size: 14px;")
                             .arg(tones().muted.name(QColor::HexArgb)));
    column->addSpacing(16);
    column->addWidget(label);
    column->addStretch();
    return view;
}

QLabel *wrappedLabel(const QString &name, const QString &text, QWidget *parent, int minimumWidth)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setWordWrap(true);
    // Without an explicit minimum a wrapping label would still insist on the width its own hint
    // asks for.
    l->setMinimumWidth(minimumWidth);
    return l;
}

QWidget *makeEmptyView(const QString &text, QWidget *parent, const QString &hint)
{
    auto *empty = new QWidget(parent);
    empty->setObjectName(QStringLiteral("emptyView"));
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch();
    auto *mark = new QLabel(empty);
    mark->setObjectName(QStringLiteral("emptyIcon"));
    emptyColumn->addWidget(mark, 0, Qt::AlignHCenter);
    auto *emptyText = wrappedLabel(QStringLiteral("emptyText"), text, empty);
    emptyText->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyText);
    // With no hint the label is not created at all, so a lookup of "emptyHint" can return null.
    if (!hint.isEmpty()) {
        auto *emptyHint = wrappedLabel(QStringLiteral("emptyHint"), hint, empty);
        emptyHint->setAlignment(Qt::AlignCenter);
        emptyColumn->addWidget(emptyHint);
    }
    emptyColumn->addStretch();
    return empty;
}

LoadErrorView *makeOutageView(const QString &name, std::function<void()> retry, QWidget *parent)
{
    auto *view = new LoadErrorView(std::move(retry), parent);
    view->setObjectName(name);
    view->setTexts(serverUnreachableText(), QStringLiteral("تلاش مجدد"));
    return view;
}

void raiseFloatingButton(QWidget *button)
{
    if (!button)
        return;
    // The button goes up first, so a dimming layer raised after it lands above it.
    button->raise();
    QWidget *parent = button->parentWidget();
    if (!parent)
        return;
    for (QObject *child : parent->children()) {
        auto *layer = qobject_cast<QWidget *>(child);
        if (layer && layer != button && layer->isVisible() &&
            (layer->objectName() == QLatin1String("modalBarrier") || layer->property("scrim").toBool()))
            layer->raise();
    }
}

// Works both ways: false enables the figure and clears its tooltip, so a figure disabled or given
// a tooltip for another reason loses that state here.
void markStale(QWidget *figure, bool stale)
{
    if (!figure)
        return;
    figure->setProperty("stale", stale);
    figure->setEnabled(!stale);
    figure->setToolTip(stale ? QStringLiteral("آخرین آمار دریافت‌شده؛ ممکن است به‌روز نباشد") : QString());
}

QPushButton *filterChip(const QString &name, const QString &label, const QColor &colour, bool selected,
                        bool compact, QWidget *parent)
{
    auto *chip = new QPushButton(label, parent);
    chip->setObjectName(name);
    chip->setCheckable(true);
    chip->setChecked(selected);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setFixedHeight(32);
    // The colours follow the selected argument, and the sheet has no rule for the checked state.
    // Showing another choice in the right colours therefore means making the chips anew.
    chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3;"
                                       " border-radius: 15px; padding: 0 14px; font-family: Vazirmatn;"
                                       " font-size: %4px; }")
                            .arg(selected ? colour.name() : tones().surface.name(),
                                 selected ? QStringLiteral("white")
                                          : AppColors::textShadeOf(colour, AppThemeApplier::current().brightness)
                                                .name(),
                                 colour.name())
                            .arg(sized(compact, 14, 12)));
    return chip;
}

// Takes from the front until one item is left, so the closing stretch must be the last item of the
// row. An empty row is left as it is.
void clearChips(QHBoxLayout *row)
{
    while (row->count() > 1) {
        QLayoutItem *item = row->takeAt(0);
        // A layout item does not own its widget, so both are deleted. The chip goes at once, so
        // this must not run inside that chip's own signal; RebuildLater moves it to a later turn.
        delete item->widget();
        delete item;
    }
}

QComboBox *hintSelector(const QString &name, const QString &hint, const QList<FilterOption> &options,
                        QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->setPlaceholderText(hint);
    for (const FilterOption &o : options)
        box->addItem(o.label, o.value);
    // The placeholder shows only while the index is -1, and until the user picks something
    // currentData() is invalid.
    box->setCurrentIndex(-1);
    box->setMinimumWidth(60);
    box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return box;
}

// The row has no parent, so the caller has to place it or delete it. The ring, text and column
// belong to the row and are gone once it is deleted. Neither part is hidden yet; showListStatus()
// sets that.
ListStatusRow makeListStatusRow(const QString &endText)
{
    ListStatusRow status;
    status.row = new QWidget;
    status.row->setObjectName(QStringLiteral("listStatusRow"));
    status.column = new QVBoxLayout(status.row);
    auto *ring = new BusyRing(24, status.row);
    ring->setColor(kBlue);
    status.ring = ring;
    status.column->addWidget(ring, 0, Qt::AlignHCenter);
    status.endText = new QLabel(endText, status.row);
    status.endText->setObjectName(QStringLiteral("endOfListText"));
    status.endText->setWordWrap(true);
    status.endText->setMinimumWidth(20);
    status.endText->setAlignment(Qt::AlignCenter);
    status.column->addWidget(status.endText);
    return status;
}

// Loading wins: the ring shows even when no page is left. With nothing loading and more to come,
// both are hidden. Neither pointer may be null.
void showListStatus(QWidget *ring, QLabel *endText, bool loading, bool hasMore)
{
    ring->setVisible(loading);
    endText->setVisible(!loading && !hasMore);
}

void addAnswerButtons(QVBoxLayout *column, QDialog *dialog, const QString &cancelKey,
                      const QString &confirmKey, const QString &confirmText)
{
    auto *buttons = new QHBoxLayout;
    // The stretch stands first and pushes both buttons to the trailing end, which is the left in a
    // right-to-left layout.
    buttons->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("انصراف"), dialog);
    cancel->setObjectName(cancelKey);
    auto *confirm = new QPushButton(confirmText, dialog);
    confirm->setObjectName(confirmKey);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    column->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
}

// --- Panel -----------------------------------------------------------------------------------

Panel::Panel(QWidget *parent) : QWidget(parent) {}

void Panel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Leaves room for the shadow inside the widget. At 100 by 50 the box runs from 1 to 48 in
    // height, and its shadow, moved down by 1.5, ends at 49.5.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -2);
    QPainterPath path;
    path.addRoundedRect(box, 12, 12);
    QColor shadow(0, 0, 0, 18);
    p.fillPath(path.translated(0, 1.5), shadow);
    p.fillPath(path, tones().surface);
    // The test matters because a QPen of width 0 still draws a one-pixel line. The pen is centred
    // on the path, so a border of 2 reaches one pixel outwards, up to the edge of the widget.
    if (m_borderWidth > 0) {
        p.setPen(QPen(m_border, m_borderWidth));
        p.drawPath(path);
    }
}

} // namespace admin::securityui
