/*
 * Draws a closed field and, below it in the same column, a panel with a search box and the
 * matching items; opening makes the widget taller instead of floating a popup. The field's
 * colours, its arrow and the key handling follow m_open. Typed text goes through filterItems into
 * m_filtered, and rebuildRows makes one list row per entry in the same order, so a row number
 * indexes both. A pick by click or Enter ends in selectItem, which reports it and closes the
 * panel.
 */
#include "widgets/searchable_dropdown.h"

#include "utils/screen_helpers.h"
#include "utils/search_folding.h"
#include "utils/text_language.h"
#include "utils/theme_style.h"
#include "widgets/active_locale.h"
#include "widgets/app_icons.h"
#include "widgets/app_theme_applier.h"
#include "widgets/dropdown_row_delegate.h"
#include "widgets/focus_ring.h"
#include "widgets/start_alignment.h"
#include "widgets/themed_text.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QKeyEvent>
#include <QPainterPath>
#include <QScrollArea>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A filled rounded box with its outline kept inside the widget.
void paintOutlinedBox(QWidget *widget, const QColor &fill, const QColor &border, qreal penWidth)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on the path, so half its width is kept clear, 1.25 pixels for the 2.5
    // focus outline; otherwise the outer half would be cut off at the widget's edge.
    const qreal inset = penWidth / 2;
    const QRectF box = QRectF(widget->rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath path;
    path.addRoundedRect(box, 8, 8);
    painter.fillPath(path, fill);
    painter.setPen(QPen(border, penWidth));
    painter.drawPath(path);
}

} // namespace

// The closed field: a rounded box that reacts to a tap as a whole, and to Space, Enter or
// Alt+Down once Tab has brought focus to it.
class DropdownField : public QWidget
{
public:
    explicit DropdownField(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("searchableDropdownField"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 16, 12, 16);
        row->setSpacing(8);
        text = new QLabel(this);
        text->setObjectName(QStringLiteral("searchableDropdownValue"));
        text->setTextFormat(Qt::PlainText);
        // The layout ignores the text's own width, or a long value would widen the field; elide
        // then cuts the text to the width the label is given.
        text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        StartAlignment::apply(text);
        arrow = new QLabel(this);
        arrow->setObjectName(QStringLiteral("searchableDropdownArrow"));
        arrow->setFixedSize(24, 24);
        // The whole field is one tap target; its texts let clicks through.
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(text, 1);
        row->addWidget(arrow, 0);
    }

    void setFullText(const QString &value)
    {
        // The uncut text is kept because the label holds only the shortened one; when the field
        // grows, elide starts from here and brings the lost characters back.
        fullText = value;
        elide();
    }

    std::function<void()> onTap;
    QLabel *text = nullptr;
    QLabel *arrow = nullptr;
    QString fullText;
    QColor fill, border, focusBorder;

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (showsFocusRing(this))
            paintOutlinedBox(this, fill, focusBorder, 2.5);
        else
            paintOutlinedBox(this, fill, border, 1.5);
    }
    void focusInEvent(QFocusEvent *event) override
    {
        QWidget::focusInEvent(event);
        update();
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QWidget::focusOutEvent(event);
        update();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        const int key = event->key();
        const bool opens = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter ||
                           key == Qt::Key_F4 ||
                           (key == Qt::Key_Down && event->modifiers() & Qt::AltModifier);
        if (opens && onTap) {
            event->accept();
            onTap();
            return;
        }
        // QWidget ignores the other keys, so they travel on to the parent.
        QWidget::keyPressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A press that slid off the field before the release does nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            onTap)
            onTap();
    }
    void resizeEvent(QResizeEvent *) override { elide(); }

private:
    void elide()
    {
        // One line, cut with an ellipsis.
        const int width = qMax(0, text->width());
        // Measured with the label's present font, so restyle, which sets that font, has to run
        // before refreshField.
        text->setText(text->fontMetrics().elidedText(fullText, Qt::ElideRight, width));
    }
};

// The open panel: card colour, rounded, outlined, with a soft shadow.
class DropdownPanel : public QWidget
{
public:
    explicit DropdownPanel(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("searchableDropdownPanel"));
    }
    QColor fill, border;

protected:
    void paintEvent(QPaintEvent *) override { paintOutlinedBox(this, fill, border, 1); }
};

// m_filtered copies the member m_items because the parameter has been moved from; this needs
// m_items declared before m_filtered in the class.
SearchableDropdown::SearchableDropdown(QList<QVariant> items, ItemLabel itemLabel, QString hint,
                                       QVariant value, OnChanged onChanged, Validator validator,
                                       QString label, QWidget *parent)
    : QWidget(parent), m_items(std::move(items)), m_itemLabel(std::move(itemLabel)),
      m_hint(std::move(hint)), m_value(std::move(value)), m_onChanged(std::move(onChanged)),
      m_validator(std::move(validator)), m_label(std::move(label)), m_filtered(m_items)
{
    setObjectName(QStringLiteral("searchableDropdown"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_labelText = new QLabel(m_label, this);
    m_labelText->setObjectName(QStringLiteral("searchableDropdownLabel"));
    m_labelText->setTextFormat(Qt::PlainText);
    StartAlignment::apply(m_labelText);
    column->addWidget(m_labelText);
    column->addSpacing(8);

    m_field = new DropdownField(this);
    m_field->onTap = [this] { toggleDropdown(); };
    column->addWidget(m_field);
    // Tab and a page's setFocus land on the field; the search box is reached by opening it.
    setFocusProxy(m_field);

    m_panel = new DropdownPanel(this);
    auto *panelColumn = new QVBoxLayout(m_panel);
    // One pixel stays free on each side for the outline DropdownPanel paints, which the children
    // would otherwise cover.
    panelColumn->setContentsMargins(1, 1, 1, 1);
    panelColumn->setSpacing(0);
    auto *searchBox = new QWidget(m_panel);
    auto *searchRow = new QHBoxLayout(searchBox);
    searchRow->setContentsMargins(8, 8, 8, 8);
    m_search = new QLineEdit(searchBox);
    m_search->setObjectName(QStringLiteral("searchableDropdownSearch"));
    searchRow->addWidget(m_search);
    panelColumn->addWidget(searchBox);
    auto *divider = new QWidget(m_panel);
    divider->setObjectName(QStringLiteral("searchableDropdownDivider"));
    divider->setFixedHeight(1);
    divider->setAttribute(Qt::WA_StyledBackground, true);
    panelColumn->addWidget(divider);
    m_list = new QListWidget(m_panel);
    m_list->setObjectName(QStringLiteral("searchableDropdownList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // The list takes no focus, so typing stays in the search box and eventFilter turns its arrow
    // keys into row moves.
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Holds because rebuildRows gives every row the same 48-pixel height; rows of different
    // heights would be laid out wrongly.
    m_list->setUniformItemSizes(true);
    // setCurrent casts the list's delegate to this type without a check, so the two must change
    // together.
    m_list->setItemDelegate(new DropdownRowDelegate(m_list));
    panelColumn->addWidget(m_list, 1);
    m_noResults = new QLabel(m_panel);
    m_noResults->setObjectName(QStringLiteral("searchableDropdownNoResults"));
    m_noResults->setAlignment(Qt::AlignCenter);
    m_noResults->setContentsMargins(16, 16, 16, 16);
    m_noResults->setWordWrap(true);
    panelColumn->addWidget(m_noResults);
    auto *shadow = new QGraphicsDropShadowEffect(m_panel);
    shadow->setOffset(0, 4);
    shadow->setBlurRadius(8);
    m_panel->setGraphicsEffect(shadow);
    m_panel->hide();
    // The open panel sits 8 below the field; the gap goes away with it.
    m_panelGap = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    column->addSpacerItem(m_panelGap);
    column->addWidget(m_panel);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("searchableDropdownError"));
    m_error->setWordWrap(true);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setContentsMargins(0, 4, 0, 0);
    StartAlignment::apply(m_error, Qt::AlignTop);
    column->addWidget(m_error);

    connect(m_search, &QLineEdit::textChanged, this, &SearchableDropdown::filterItems);
    m_search->installEventFilter(this);
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        // Row numbers match positions in m_filtered because rebuildRows fills the list in that
        // order; the check also covers the -1 given for an item that is not in the list.
        const int row = m_list->row(item);
        if (row >= 0 && row < m_filtered.size())
            selectItem(m_filtered.at(row));
    });

    restyle();
    refreshField();
    refreshError();
}

SearchableDropdown::~SearchableDropdown() = default;

QString SearchableDropdown::fieldText() const
{
    // An invalid QVariant stands for no choice, and m_itemLabel is not called for it.
    return m_value.isValid() ? m_itemLabel(m_value) : m_hint;
}

void SearchableDropdown::setValue(const QVariant &value)
{
    // Does not call m_onChanged, so that callback may call this without looping. An open list is
    // rebuilt to move the mark of the chosen row, which also drops the row the arrows had reached.
    m_value = value;
    refreshField();
    refreshError();
    if (m_open)
        rebuildRows();
}

void SearchableDropdown::setTexts(const QString &hint, const QString &label)
{
    m_hint = hint;
    m_label = label;
    m_labelText->setText(label);
    m_labelText->setVisible(!label.isEmpty());
    // The search placeholder is built from the label, so it has to be made again.
    restyle();
    refreshField();
}

void SearchableDropdown::toggleDropdown()
{
    m_open = !m_open;
    if (m_open) {
        // Every opening starts from all items.
        m_search->blockSignals(true);
        // Signals are blocked so the list is built once, by the direct call below; clearing a box
        // that is already empty would send no signal at all.
        m_search->clear();
        m_search->blockSignals(false);
        filterItems(QString());
        limitPanelHeight();
        showPanel(true);
        m_search->setFocus(Qt::OtherFocusReason);
        // Near the window's bottom the panel opens below the edge: the page scrolls it into
        // view once the layout has made room for it, so what is typed is seen.
        QTimer::singleShot(0, this, [this] { revealPanel(); });
    } else {
        showPanel(false);
    }
    // Border and arrow differ between open and closed, so both branches end here.
    refreshField();
}

void SearchableDropdown::revealPanel()
{
    // The zero timer may fire after the panel has been closed again.
    if (!m_open)
        return;
    // The page makes room for the panel first, or there is nothing below to scroll to.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Takes the nearest scroll area that holds the panel and stops at the window, so nothing
    // beyond this window is scrolled.
    for (QWidget *w = parentWidget(); w && !w->isWindow(); w = w->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(w); area && area->widget() &&
                                                         area->widget()->isAncestorOf(m_panel)) {
            // The field stays in view too where both fit.
            area->ensureWidgetVisible(m_panel, 0, 8);
            area->ensureWidgetVisible(m_field, 0, 8);
            // Where not everything fits the last call wins, so the search box is the part kept in
            // view.
            area->ensureWidgetVisible(m_search, 0, 8);
            return;
        }
    }
}

bool SearchableDropdown::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_search || !m_open ||
        (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress))
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // A key first comes as ShortcutOverride; accepting that makes Qt deliver it as a key press
    // instead of running a shortcut. The work is done on the press alone, or one stroke of Escape
    // would close the panel and open it again.
    const bool press = event->type() == QEvent::KeyPress;
    switch (key->key()) {
    case Qt::Key_Escape:
        // Closes the panel only; the page behind it keeps what was typed.
        if (key->modifiers() != Qt::NoModifier)
            break;
        event->accept();
        if (press) {
            toggleDropdown();
            m_field->setFocus(Qt::OtherFocusReason);
        }
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter picks the row the arrows reached, or the only match of what was typed; it never
        // reaches a default button behind the panel.
        event->accept();
        if (press) {
            // With three matches and m_current at -1 nothing is picked and the panel stays open
            // until the arrows or more typing single one out.
            if (m_current >= 0 && m_current < m_filtered.size())
                selectItem(m_filtered.at(m_current));
            else if (m_filtered.size() == 1)
                selectItem(m_filtered.first());
        }
        return true;
    case Qt::Key_Down:
    case Qt::Key_Up:
    case Qt::Key_PageDown:
    case Qt::Key_PageUp:
        if (press)
            moveCurrent(key->key());
        event->accept();
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Leaving by Tab closes the panel and goes on from the field, in the form's order.
        if (press) {
            toggleDropdown();
            m_field->setFocus(Qt::TabFocusReason);
            // The search box is hidden by now, so the same key is sent to the field, and focus
            // moves on from there, forwards or backwards.
            QKeyEvent again(QEvent::KeyPress, key->key(), key->modifiers());
            QCoreApplication::sendEvent(m_field, &again);
        }
        return true;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void SearchableDropdown::moveCurrent(int key)
{
    if (m_filtered.isEmpty())
        return;
    const int last = int(m_filtered.size()) - 1;
    // 48 is the row height set in rebuildRows: a viewport of 240 pixels makes a page of 5 rows. A
    // viewport lower than one row still moves by 1.
    const int page = qMax(1, m_list->viewport()->height() / 48);
    int next = m_current;
    if (key == Qt::Key_Down)
        next = m_current < 0 ? 0 : m_current + 1;
    else if (key == Qt::Key_Up)
        next = m_current < 0 ? last : m_current - 1;
    else if (key == Qt::Key_PageDown)
        next = m_current + page;
    else if (key == Qt::Key_PageUp)
        next = m_current - page;
    // The ends do not wrap: with 7 rows and a page of 5, PageDown from row 4 gives 9, held to 6.
    // With no current row (-1), PageDown lands on 4 and PageUp on 0.
    setCurrent(qBound(0, next, last));
}

void SearchableDropdown::setCurrent(int row)
{
    m_current = row;
    // Selection is switched off in the list, so the current row is shown as the delegate's hovered
    // one; row -1 clears the mark.
    auto *delegate = static_cast<DropdownRowDelegate *>(m_list->itemDelegate());
    QListWidgetItem *item = row >= 0 ? m_list->item(row) : nullptr;
    delegate->setHovered(item ? m_list->indexFromItem(item) : QModelIndex());
    if (item)
        m_list->scrollToItem(item);
}

void SearchableDropdown::showPanel(bool shown)
{
    // changeSize does not make the layout recompute by itself, hence the invalidate() at the end.
    m_panelGap->changeSize(0, shown ? 8 : 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_panel->setVisible(shown);
    layout()->invalidate();
}

void SearchableDropdown::filterItems(const QString &query)
{
    if (query.isEmpty()) {
        m_filtered = m_items;
    } else {
        // Query and label are folded the same way, so they compare in one form. A match may start
        // anywhere in the label, and the items keep their order.
        const QString needle = SearchFolding::fold(query);
        m_filtered.clear();
        for (const QVariant &item : std::as_const(m_items)) {
            if (SearchFolding::fold(m_itemLabel(item)).contains(needle))
                m_filtered.append(item);
        }
    }
    rebuildRows();
}

void SearchableDropdown::selectItem(const QVariant &item)
{
    // Focus in the panel comes back to the field, so Tab goes on to the next one.
    const bool focusInside = m_panel->isAncestorOf(QApplication::focusWidget());
    // The callback runs while m_open is still true, so a setValue from inside it rebuilds the
    // rows. m_value is not changed here: the field shows the pick once setValue is called with it.
    if (m_onChanged)
        m_onChanged(item);
    m_open = false;
    showPanel(false);
    // focusInside had to be read before the panel was hidden, as hiding takes the focus out of it.
    if (focusInside)
        m_field->setFocus(Qt::OtherFocusReason);
    m_search->blockSignals(true);
    m_search->clear();
    m_search->blockSignals(false);
    refreshField();
}

void SearchableDropdown::rebuildRows()
{
    const AppTheme &theme = AppThemeApplier::current();
    // Deletes the row items, so a QListWidgetItem pointer kept from before is no longer valid.
    m_list->clear();
    QFont regular(theme.fontFamily);
    regular.setPixelSize(theme.textTheme.bodyLarge.size);
    QFont bold = regular;
    bold.setWeight(QFont::Bold);
    for (const QVariant &item : std::as_const(m_filtered)) {
        auto *row = new QListWidgetItem(m_itemLabel(item), m_list);
        row->setSizeHint(QSize(0, 48));
        row->setTextAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        // An invalid m_value marks no row, even if an item is invalid as well; items equal to each
        // other are marked together.
        const bool chosen = m_value.isValid() && item == m_value;
        row->setData(Qt::UserRole, chosen);
        if (chosen) {
            row->setBackground(selectedItemColour());
            row->setForeground(theme.scheme.primary);
            row->setFont(bold);
        } else {
            row->setForeground(theme.scheme.onSurface);
            row->setFont(regular);
        }
    }
    // What the arrows reached is gone with the old rows.
    m_current = -1;
    const bool none = m_filtered.isEmpty();
    // The list and the notice take turns in the panel: exactly one of them is set visible.
    m_list->setVisible(!none);
    m_noResults->setVisible(none);
}

// Copies text, colours and arrow to the field, which keeps its own; it has to run after each
// change of m_value, m_open or the theme.
void SearchableDropdown::refreshField()
{
    const AppTheme &theme = AppThemeApplier::current();
    m_field->setFullText(fieldText());
    setLabelColour(m_field->text, textColour());
    m_field->fill = ScreenHelpers::getCardColor(theme);
    m_field->border = borderColour();
    m_field->focusBorder = theme.scheme.primary;
    m_field->arrow->setPixmap(appIconPixmap(m_open ? AppIcon::arrowDropUp : AppIcon::arrowDropDown,
                                            24, borderColour(), devicePixelRatioF()));
    m_field->update();
}

void SearchableDropdown::refreshError()
{
    // Without a validator, or with an empty message, the label is hidden and takes no room.
    // Construction and setValue come here; opening and filtering do not, so they leave the message
    // as it is.
    const QString error = m_validator ? m_validator(m_value) : QString();
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
}

// Sets what depends on the theme, the language or the label, and may run repeatedly. The field's
// colours and the rows are left to refreshField and rebuildRows.
void SearchableDropdown::restyle()
{
    const AppTheme &theme = AppThemeApplier::current();
    const QString localeName = activeLocaleName(this);
    const TextLanguage language = textLanguageForLocaleName(localeName);

    QFont labelFont(theme.fontFamily);
    labelFont.setPixelSize(16);
    labelFont.setWeight(QFont::Bold);
    m_labelText->setFont(labelFont);
    setLabelColour(m_labelText, theme.scheme.onSurface);

    QFont body(theme.fontFamily);
    body.setPixelSize(theme.textTheme.bodyLarge.size);
    m_field->text->setFont(body);
    m_search->setFont(body);
    m_noResults->setFont(body);

    // A required field's label ends in "*"; the hint names the field without the mark.
    QString named = m_label.trimmed();
    // "Account *" becomes "Account"; the loop also strips repeated marks, as in "Account * *".
    while (named.endsWith(QLatin1Char('*')))
        named = named.chopped(1).trimmed();
    m_search->setPlaceholderText(
        pickText(language, QStringLiteral("Search ") + named + QChar(0x2026),
                 QStringLiteral("جستجوی ") + named + QStringLiteral("..."),
                 named + QStringLiteral(" ولټوئ") + QChar(0x2026)));
    QPalette searchPalette = m_search->palette();
    searchPalette.setColor(QPalette::PlaceholderText, withOpacity(theme.scheme.onSurface, 0.6));
    searchPalette.setColor(QPalette::Text, theme.scheme.onSurface);
    m_search->setPalette(searchPalette);
    m_search->setStyleSheet(QStringLiteral("QLineEdit { padding: 8px 12px; border-radius: 8px; }"));
    // The old icon is taken off first, or each restyle would add another. The loop runs over a
    // copy, as removing an action alters the widget's own list.
    const QList<QAction *> actions = m_search->actions();
    for (QAction *action : actions)
        m_search->removeAction(action);
    m_search->addAction(QIcon(appIconPixmap(AppIcon::search, 20, theme.scheme.primary, 2.0)),
                        QLineEdit::LeadingPosition);

    m_noResults->setText(pickText(language, QStringLiteral("No results found."),
                                  QStringLiteral("موردی یافت نشد"),
                                  QStringLiteral("کومه پایله ونه موندل شوه.")));
    setLabelColour(m_noResults, withOpacity(theme.scheme.onSurface, 0.6));

    const QColor outline = theme.scheme.outlineOrDefault();
    m_panel->fill = ScreenHelpers::getCardColor(theme);
    m_panel->border = outline;
    if (auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(m_panel->graphicsEffect()))
        shadow->setColor(withOpacity(theme.scheme.shadowOrDefault(), 0.1));
    m_panel->findChild<QWidget *>(QStringLiteral("searchableDropdownDivider"))
        ->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(outline)));
    // Rows are painted, padded and tinted by DropdownRowDelegate.
    m_list->setStyleSheet(QStringLiteral("QListWidget { background: transparent; border: none; }"));

    QFont errorFont(theme.fontFamily);
    errorFont.setPixelSize(12);
    m_error->setFont(errorFont);
    setLabelColour(m_error, theme.scheme.error);

    // Kept for changeEvent, which restyles only when one of the two differs, so a palette event
    // without a new brightness changes nothing.
    m_styledFor = theme.brightness;
    m_styledLocale = localeName;
}

void SearchableDropdown::limitPanelHeight()
{
    const int windowHeight = window() ? window()->height() : 0;
    // A window 800 high allows 240 pixels; at 300 the share would be 90, so the floor of 120
    // applies.
    if (windowHeight > 0)
        m_panel->setMaximumHeight(qMax(120, int(windowHeight * 0.3)));
}

void SearchableDropdown::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if ((event->type() == QEvent::PaletteChange &&
         AppThemeApplier::current().brightness != m_styledFor) ||
        (event->type() == QEvent::LocaleChange && activeLocaleName(this) != m_styledLocale)) {
        // refreshField comes after restyle to cut the text for the new font; open rows carry fonts
        // and colours of their own and are made anew.
        restyle();
        refreshField();
        if (m_open)
            rebuildRows();
    }
}

QColor SearchableDropdown::textColour() const
{
    const QColor onSurface = AppThemeApplier::current().scheme.onSurface;
    // The hint is drawn at 60 percent, so it does not pass for a chosen value.
    return m_value.isValid() ? onSurface : withOpacity(onSurface, 0.6);
}

QColor SearchableDropdown::borderColour() const
{
    const AppTheme &theme = AppThemeApplier::current();
    // refreshField uses this for the arrow too, so outline and arrow change colour together.
    return m_open ? theme.scheme.primary : theme.scheme.outlineOrDefault();
}

QColor SearchableDropdown::selectedItemColour() const
{
    return withOpacity(AppThemeApplier::current().scheme.primary, 0.1);
}
