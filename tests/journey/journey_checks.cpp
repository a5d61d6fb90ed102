/*
 * Walks the live widget tree of a window and reports, as lines of text, what a user would see go
 * wrong on a page. Most checks take the window, go through its child widgets, skip those not shown
 * and word their findings with describe() and quoted(); an empty list means nothing was found. The
 * checks on language, digits and dates share readableTextsOf(), which for item views also plays
 * the delegates' painting into a recording paint engine. Most checks only look, but
 * valuesChangedByWheel() and movePointerAway() send events that can change the page. Patterns and
 * word sets drawn from the localization tables are built once and kept.
 */
#include "journey/journey_checks.h"

#include "l10n/friendly_message.h"
#include "l10n/localization_tables.h"
#include "utils/afghan_calendar.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QLayout>
#include <QGroupBox>
#include <QTabBar>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QImage>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QTextEdit>
#include <QStyledItemDelegate>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTextDocument>
#include <QTextItem>
#include <QToolButton>
#include <QToolTip>
#include <QTest>
#include <QWheelEvent>
#include <QFontInfo>
#include <QHash>
#include <QMovie>

#include <algorithm>
#include <cmath>

namespace JourneyChecks {

namespace {

// A pixel of rounding either way is no cut.
constexpr int kSlack = 1;

// A widget scrolled out of sight or covered by another still counts as shown, since isVisible()
// only tells that it and its ancestors are not hidden. Widgets that a layout has squeezed to
// nothing are left out, because no size could be measured against them.
bool shown(const QWidget *widget)
{
    return widget->isVisible() && widget->width() > 0 && widget->height() > 0;
}

// Keeps a finding on one line and short: line breaks become spaces, and a text of more than 60
// characters keeps its first 57 plus three dots. A text of 61 characters so comes out at 60, while
// one of exactly 60 is left whole.
QString quoted(const QString &text)
{
    QString one = text;
    one.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QLatin1Char('"') + (one.size() > 60 ? one.left(57) + QStringLiteral("...") : one) +
           QLatin1Char('"');
}

// The text as drawn: a single ampersand marks a mnemonic and is not drawn.
QString withoutMnemonic(QString text)
{
    // The doubled ampersand is parked under a control character first, because removing single
    // ampersands would take both halves of it too. "Save && E&xit" so becomes "Save & Exit".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

// horizontalAdvance() measures a string as one run and knows nothing of line breaks, so the text
// is split and the longest line decides. An empty text gives 0.
int widestLine(const QFontMetrics &metrics, const QString &text)
{
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// What the label's paint draws when its text is wider than it: a label that elides on purpose
// paints its logical start and an ellipsis and says so in "shownText" (empty when it paints the
// whole text). The property is only as fresh as the last paint, and a label scrolled out of
// sight has not been painted at all, so it is painted here once more, off screen.
QString paintedText(QLabel *label)
{
    QPixmap canvas(label->size());
    canvas.fill(Qt::transparent);
    // The empty render flags leave out the window background and the child widgets, so only the
    // label's own painting runs. That painting is what refreshes the property read next.
    label->render(&canvas, QPoint(), QRegion(), QWidget::RenderFlags());
    // A label without this property gives an invalid variant, which turns into an empty string, so
    // an ordinary label falls back to its whole text.
    const QString shown = label->property("shownText").toString();
    return shown.isEmpty() ? label->text() : shown;
}

// Returns the reason why the text does not fit, or an empty string when it does. The room is the
// contents rectangle less margin and indent; the need is measured in one of three ways: by a text
// document for rich text, by a wrapped bounding rectangle for word wrap, and line by line for the
// rest. Only the last way asks paintedText(), after the full text has proved too wide.
QString labelCut(QLabel *label)
{
    const QString text = label->text();
    if (text.trimmed().isEmpty() || !label->pixmap().isNull())
        return {};
    QRect area = label->contentsRect();
    const int margin = label->margin();
    area.adjust(margin, margin, -margin, -margin);
    // A negative indent leaves the choice to QLabel, which takes half the width of an "x" when the
    // label has a frame and nothing otherwise. The same rule is followed here so that the measured
    // room is the one the label paints in.
    int indent = label->indent();
    if (indent < 0 && label->frameWidth() > 0)
        indent = label->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2;
    // The indent is taken from the edge the text is aligned to, so a centred text loses no width
    // to it.
    if (indent > 0 && (label->alignment() & (Qt::AlignLeft | Qt::AlignRight)))
        area.setWidth(area.width() - indent);

    // With AutoText the label decides by the content, so the same test is made here. Measuring
    // markup as plain text would count the tags as width.
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (rich) {
        QTextDocument document;
        document.setDefaultFont(label->font());
        // A text document has a margin of its own by default, which would be added to the needed
        // size and report texts that fit.
        document.setDocumentMargin(0);
        document.setHtml(text);
        // With wrapping, the width is given and the height can overflow; without it, the width the
        // text would like to have is the measure. Height is not checked for rich text that does
        // not wrap.
        if (label->wordWrap()) {
            document.setTextWidth(area.width());
            const int needed = qCeil(document.size().height());
            if (needed > area.height() + kSlack)
                return QStringLiteral("wrapped text needs %1 px of height, has %2")
                    .arg(needed)
                    .arg(area.height());
            return {};
        }
        const int needed = qCeil(document.idealWidth());
        if (needed > area.width() + kSlack)
            return QStringLiteral("text needs %1 px, has %2").arg(needed).arg(area.width());
        return {};
    }

    const QFontMetrics metrics = label->fontMetrics();
    if (label->wordWrap()) {
        // The height of 100000 leaves the text free to run down, so the returned height is what
        // the wrapping needs. The returned width goes past the given one only where a piece cannot
        // be broken: a word of 95 px in an area of 80 px gives "a word needs 95 px, has 80".
        const QRect needed =
            metrics.boundingRect(QRect(0, 0, area.width(), 100000),
                                 int(label->alignment()) | Qt::TextWordWrap, text);
        if (needed.width() > area.width() + kSlack)
            return QStringLiteral("a word needs %1 px, has %2").arg(needed.width()).arg(area.width());
        if (needed.height() > area.height() + kSlack)
            return QStringLiteral("wrapped text needs %1 px of height, has %2")
                .arg(needed.height())
                .arg(area.height());
        return {};
    }
    // The full text is measured first, and the label is painted off screen only if that is too
    // wide. A text of 200 px in 120 px of room passes when the label shows an elided form of 118
    // px; an elided form of 130 px is reported with its own wording.
    int needed = widestLine(metrics, text);
    if (needed > area.width() + kSlack) {
        const QString shown = paintedText(label);
        needed = widestLine(metrics, shown);
        if (needed > area.width() + kSlack)
            return (shown == text ? QStringLiteral("text needs %1 px, has %2")
                                  : QStringLiteral("elided text needs %1 px, has %2"))
                .arg(needed)
                .arg(area.width());
    }
    // Leading is the gap between lines, so a single line needs none and several lines need one
    // less than their number. With ascent 12, descent 3 and leading 1, one line needs 15 px and
    // three need 3 * 16 - 1 = 47 px, which still passes in an area 45 px high because of the
    // tolerance of 2.
    const int lines = int(text.count(QLatin1Char('\n'))) + 1;
    const int height = lines == 1 ? metrics.ascent() + metrics.descent()
                                  : lines * metrics.lineSpacing() - metrics.leading();
    // Glyphs whose lower or upper part is clipped away.
    if (height > area.height() + 2)
        return QStringLiteral("text needs %1 px of height, has %2").arg(height).arg(area.height());
    return {};
}

// Compares the widest line of the button's text, mnemonic marks removed, with the room the style
// leaves for it. That room depends on the kind of button, so each kind has its own branch; the
// text is judged by width alone.
QString buttonCut(const QAbstractButton *button)
{
    const QString text = withoutMnemonic(button->text());
    if (text.trimmed().isEmpty())
        return {};
    const QFontMetrics metrics = button->fontMetrics();
    const int needed = widestLine(metrics, text);
    const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
    // A button class that matches none of the branches below is judged by its full width.
    int available = button->width();
    if (auto *push = qobject_cast<const QPushButton *>(button)) {
        // The style works out the contents from the option, and the button's own way of filling
        // one is protected. The option is therefore filled by hand, and a property that changes
        // the room, such as the flat look or a menu, has to be carried over as well.
        QStyleOptionButton option;
        option.initFrom(push);
        option.text = push->text();
        option.icon = push->icon();
        option.iconSize = push->iconSize();
        if (push->isFlat())
            option.features |= QStyleOptionButton::Flat;
        if (push->menu())
            option.features |= QStyleOptionButton::HasMenu;
        const QRect contents =
            push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push);
        available = contents.width() - icon;
        if (push->menu())
            available -= push->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, push);
    } else if (auto *tool = qobject_cast<const QToolButton *>(button)) {
        if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return {};
        // Only a text beside the icon shares its width with it; in the remaining styles it has the
        // whole width less 6 px. At a width of 100 with an icon of 16, a text beside it has 94 -
        // 20 = 74 px.
        available = tool->width() - 6;
        if (tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon)
            available -= icon;
    } else if (qobject_cast<const QCheckBox *>(button) ||
               qobject_cast<const QRadioButton *>(button)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        // The contents element is the part beside the box or dot, so the indicator is already
        // taken off and only the icon is left to subtract.
        const auto element = qobject_cast<const QCheckBox *>(button)
                                 ? QStyle::SE_CheckBoxContents
                                 : QStyle::SE_RadioButtonContents;
        available = button->style()->subElementRect(element, &option, button).width() - icon;
    }
    if (needed > available + kSlack)
        return QStringLiteral("text needs %1 px, has %2").arg(needed).arg(available);
    return {};
}

// A placeholder is drawn only while the field is empty, so a field with text in it has nothing to
// judge. The text itself is not measured either, since a line edit scrolls a long text under the
// cursor.
QString placeholderCut(const QLineEdit *edit)
{
    const QString text = edit->placeholderText();
    if (!edit->text().isEmpty() || text.trimmed().isEmpty())
        return {};
    // Built by hand in the shape of the option a line edit hands to its style, because the style
    // takes the frame off the contents rectangle according to lineWidth and state. Text margins
    // set on the field are not known to the style and come off afterwards.
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->contentsRect();
    option.lineWidth = edit->hasFrame()
                           ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit)
                           : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    option.features = QStyleOptionFrame::None;
    QRect area = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    area = area.marginsRemoved(edit->textMargins());
    // The line edit keeps two pixels either side, and a side icon for every visible action.
    int available = area.width() - 4;
    // Each visible action stands as an icon inside the field and narrows the text. In an area of
    // 200 px, one action with a small icon size of 16 leaves 196 - 22 = 174 px.
    for (const QAction *action : edit->actions()) {
        if (action->isVisible())
            available -= edit->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, edit) + 6;
    }
    const int needed = edit->fontMetrics().horizontalAdvance(text);
    if (needed > available + kSlack)
        return QStringLiteral("placeholder needs %1 px, has %2").arg(needed).arg(available);
    return {};
}

// True only for a direct child of a scroll area's viewport, that is, the scrolled content itself.
// Such a widget may rightly be larger than its parent or stand at a negative position; widgets
// deeper inside it are judged like others.
bool insideScrolledViewport(const QWidget *widget)
{
    const QWidget *parent = widget->parentWidget();
    auto *area = parent ? qobject_cast<const QAbstractScrollArea *>(parent->parentWidget()) : nullptr;
    return area && area->viewport() == parent;
}

} // namespace

// Names a widget by its class and the way up to its window, as in "QLabel < QFrame#card <
// QWidget#page". The widget itself is listed with or without an object name, but ancestors only if
// they have one, and at most three of them. A widget that is a window gives an empty string. The
// callbacks of otherDigits() and otherDateForms() receive this path, so a change of its form
// reaches them too.
QString describe(const QWidget *widget)
{
    QStringList path;
    int named = 0;
    for (const QWidget *w = widget; w && !w->isWindow() && named < 3; w = w->parentWidget()) {
        if (w == widget || !w->objectName().isEmpty()) {
            path << QString::fromLatin1(w->metaObject()->className()) +
                        (w->objectName().isEmpty() ? QString() : QLatin1Char('#') + w->objectName());
            if (w != widget)
                ++named;
        }
    }
    return path.join(QStringLiteral(" < "));
}

// Gives at most one finding for a widget. The helper that fits the widget's class returns the
// reason, and a widget of another class leaves it empty and passes. For a line edit the text
// quoted is the placeholder, as that is what was measured.
QStringList cutTexts(QWidget *window)
{
    QStringList found;
    const auto widgets = window->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        if (!shown(widget))
            continue;
        QString cut;
        QString text;
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            cut = labelCut(label);
            text = label->text();
        } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            cut = buttonCut(button);
            text = button->text();
        } else if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
            cut = placeholderCut(edit);
            text = edit->placeholderText();
        }
        if (!cut.isEmpty())
            found << QStringLiteral("cut text %1 in %2: %3").arg(quoted(text), describe(widget), cut);
    }
    return found;
}

// Compares each child's geometry, which is in its parent's coordinates, with the parent's
// rectangle widened by the slack. A child of 20x20 at 90,0 in a parent 100 px wide reaches x = 109
// and is reported; one standing at -1 passes. Windows are skipped because their geometry is in
// screen coordinates.
QStringList childrenOutsideParents(QWidget *window)
{
    QStringList found;
    const auto widgets = window->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        if (!shown(widget) || widget->isWindow())
            continue;
        const QWidget *parent = widget->parentWidget();
        if (!parent || insideScrolledViewport(widget))
            continue;
        const QRect bounds = parent->rect().adjusted(-kSlack, -kSlack, kSlack, kSlack);
        if (!bounds.contains(widget->geometry())) {
            const QRect g = widget->geometry();
            found << QStringLiteral("%1 at %2,%3 %4x%5 lies outside its parent (%6x%7)")
                         .arg(describe(widget))
                         .arg(g.x())
                         .arg(g.y())
                         .arg(g.width())
                         .arg(g.height())
                         .arg(parent->width())
                         .arg(parent->height());
        }
    }
    return found;
}

// Tells whether something on the page still shows that it is working. Plain visibility is enough
// here, so an indicator that has no size yet counts as loading too.
bool isLoading(QWidget *window)
{
    const auto widgets = window->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        if (!widget->isVisible())
            continue;
        // Classes are matched by their meta-object names, which also takes in subclasses and needs
        // none of their headers. A class in a namespace has to be given with it, and renaming a
        // class or object name here means renaming it there.
        if (widget->inherits("BusyRing") || widget->inherits("AppBusyRing") ||
            widget->inherits("BusyIndicator") ||
            widget->inherits("admin::SkeletonLoader") ||
            widget->objectName() == QLatin1String("vandrimel-branded-loading-view") ||
            widget->objectName() == QLatin1String("dashboardSkeleton"))
            return true;
        // A progress bar whose minimum and maximum are both 0 is in Qt's busy mode: it moves
        // without telling how far the work is. A bar with a real range does not count as loading.
        if (auto *bar = qobject_cast<QProgressBar *>(widget);
            bar && bar->minimum() == 0 && bar->maximum() == 0)
            return true;
    }
    return false;
}

// Turns the wheel one step each way over the fields that have no focus and reports those whose
// value moved. On a page that scrolls, a user who turns the wheel to move the page would change
// such a value without noticing; without a visible scroll area the check has nothing to say and
// returns an empty list.
QStringList valuesChangedByWheel(QWidget *window)
{
    QStringList found;
    const auto areas = window->findChildren<QScrollArea *>();
    const bool scrolls = std::any_of(areas.begin(), areas.end(),
                                     [](const QScrollArea *area) { return area->isVisible(); });
    if (!scrolls)
        return found;

    // For a combo box the index goes in front of the text, as in "2:Kabul", so that two items with
    // the same text differ and the index can be read back later. The static cast holds because the
    // list below takes in only combo boxes and spin boxes.
    const auto value = [](const QWidget *field) {
        if (auto *combo = qobject_cast<const QComboBox *>(field))
            return QString::number(combo->currentIndex()) + QLatin1Char(':') + combo->currentText();
        return static_cast<const QAbstractSpinBox *>(field)->text();
    };
    // A turned value may rebuild the page under the pointer: fields are held weakly.
    QList<QPointer<QWidget>> fields;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (qobject_cast<QComboBox *>(widget) || qobject_cast<QAbstractSpinBox *>(widget))
            fields.append(widget);
    }
    for (const QPointer<QWidget> &field : std::as_const(fields)) {
        // A focused field may rightly follow the wheel, and a disabled one does not react to it.
        // The null test comes first, since an earlier field's wheel may have destroyed this one.
        if (!field || !shown(field) || field->hasFocus() || !field->isEnabled())
            continue;
        // What sits under the pointer at the field's centre gets the wheel first.
        const QPoint centre = field->rect().center();
        // For an editable field this is usually the inner line edit rather than the field. An
        // event the target ignores goes on to its parents, as with a real wheel, so the field
        // still gets its chance.
        QWidget *target = field->childAt(centre);
        if (!target)
            target = field;
        const QPointF local = target->mapFrom(field, centre);
        const QPointF global = field->mapToGlobal(centre);
        const QString before = value(field);
        // 120 is one notch of a common wheel. Both directions are tried because a field at the end
        // of its range does not move one way; at the first change the loop stops, so a field is
        // reported once.
        for (const int delta : {-120, 120}) {
            QWheelEvent wheel(local, global, QPoint(), QPoint(0, delta), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(target, &wheel);
            // The event may have deleted the field, and the weak pointer is then null. Reading the
            // value again would touch freed memory, so this comes before the next use of the
            // field.
            if (!field) {
                found << QStringLiteral("the wheel over an unfocused field rebuilt the page");
                break;
            }
            const QString after = value(field);
            if (after != before) {
                found << QStringLiteral("the wheel over unfocused %1 changed %2 to %3")
                             .arg(describe(field), quoted(before), quoted(after));
                // The part before the first colon is the old index, 2 in "2:Kabul", so the page is
                // left with the selection it had. A combo box without a selection gives -1, which
                // sets it back to none.
                if (auto *combo = qobject_cast<QComboBox *>(field))
                    combo->setCurrentIndex(before.section(QLatin1Char(':'), 0, 0).toInt());
                break;
            }
        }
    }
    return found;
}

namespace {

// The text a reader sees: markup is dropped, so "<b>Total</b>" gives "Total". Without this, tag
// names and style words would reach the checks as words on the page.
QString plain(const QLabel *label)
{
    const QString text = label->text();
    if (label->textFormat() == Qt::RichText ||
        (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
        QTextDocument document;
        document.setHtml(text);
        return document.toPlainText();
    }
    return text;
}

// The texts one visible widget shows of its own.
QStringList ownTexts(QWidget *widget)
{
    // The first class that fits decides, and a widget of no known class is asked for its
    // accessible name only if it has no child widgets, since a container's children speak for
    // themselves. An item view gives the first column of at most 500 rows, with the display text
    // and the accessible text of each.
    QStringList texts;
    if (auto *label = qobject_cast<QLabel *>(widget)) {
        texts << plain(label);
    } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        texts << withoutMnemonic(button->text());
    } else if (auto *field = qobject_cast<QLineEdit *>(widget)) {
        texts << field->text();
    } else if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        texts << combo->currentText();
    } else if (auto *edit = qobject_cast<QTextEdit *>(widget)) {
        texts << edit->toPlainText();
    } else if (auto *view = qobject_cast<QAbstractItemView *>(widget)) {
        const QAbstractItemModel *model = view->model();
        for (int row = 0; model && row < std::min(model->rowCount(view->rootIndex()), 500); ++row) {
            const QModelIndex index = model->index(row, 0, view->rootIndex());
            texts << index.data(Qt::DisplayRole).toString()
                  << index.data(Qt::AccessibleTextRole).toString();
        }
    } else if (widget->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).isEmpty()) {
        // A painted widget (an amount line, a chart) names what it draws.
        texts << widget->accessibleName();
    }
    texts.removeAll(QString());
    for (QString &text : texts)
        text = text.trimmed();
    // Trimming can leave an empty string where there were only blanks, so the empty ones go a
    // second time. errorStates() and everythingEmpty() take an empty list to mean that the widget
    // shows no text.
    texts.removeAll(QString());
    return texts;
}

// An error view or error text of a page. A form field's own hint under it (the searchable
// drop-down's "Select a sender.") says what the field needs, not that the page failed.
bool namedAsError(const QWidget *widget)
{
    // Goes by the object name in any letter case: "loadErrorView" counts, while "errorIcon" is a
    // picture and does not. A view built under a name without "error" in it can be found only by
    // its words, in the second pass of errorStates().
    return widget->objectName().contains(QLatin1String("error"), Qt::CaseInsensitive) &&
           !widget->objectName().contains(QLatin1String("icon"), Qt::CaseInsensitive) &&
           widget->objectName() != QLatin1String("searchableDropdownError");
}

} // namespace

// Texts come widget by widget, so one shown by a nested widget can appear twice: an editable combo
// box gives its current text and so does the line edit inside it.
QStringList visibleTexts(QWidget *window)
{
    QStringList texts;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (shown(widget))
            texts << ownTexts(widget);
    }
    return texts;
}

// Works in two passes: first the widgets named as errors that show some text, then the texts that
// read like a failure wherever they stand. What the first pass reported is left out of the second
// with everything inside it, so an error view with a label "Could not load" gives one finding and
// not two.
QStringList errorStates(QWidget *window)
{
    QStringList found;
    // The service's own words for a refusal or failure, and the application's for a failed load.
    static const QRegularExpression serviceWords(
        QStringLiteral("\\b(Unauthorized|Forbidden|Could not load|Invalid [a-z]+|Internal server "
                       "error|Not Found|Too many requests)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    QList<const QWidget *> reported;
    // True for a reported widget and for whatever lies inside it. A parent of a reported widget is
    // not covered and can still be reported for a text of its own.
    const auto insideReported = [&reported](const QWidget *widget) {
        for (const QWidget *one : std::as_const(reported)) {
            if (one == widget || one->isAncestorOf(widget))
                return true;
        }
        return false;
    };
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (!shown(widget) || !namedAsError(widget) || insideReported(widget))
            continue;
        QStringList texts = ownTexts(widget);
        for (QLabel *label : widget->findChildren<QLabel *>()) {
            if (shown(label))
                texts << ownTexts(label);
        }
        // A page may keep an error view ready with nothing in it. Without a text it tells the user
        // nothing, and it is not added to the reported ones, so its children remain open to the
        // second pass.
        if (texts.isEmpty())
            continue;
        reported << widget;
        found << QStringLiteral("error state %1: %2").arg(describe(widget), quoted(texts.join(QLatin1Char(' '))));
    }
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (!shown(widget) || insideReported(widget))
            continue;
        for (const QString &text : ownTexts(widget)) {
            const QRegularExpressionMatch match = serviceWords.match(text);
            if (match.hasMatch()) {
                reported << widget;
                found << QStringLiteral("service error %1 in %2: %3")
                             .arg(quoted(match.captured(0)), describe(widget), quoted(text));
                break;
            }
            // Asked only when the service's words did not match. The patterns are not anchored, so
            // a failure sentence is also found inside a longer text.
            const auto &failures = catalogueFailures();
            const auto failure = std::find_if(failures.begin(), failures.end(),
                                              [&text](const QRegularExpression &pattern) {
                                                  return pattern.match(text).hasMatch();
                                              });
            if (failure != failures.end()) {
                reported << widget;
                found << QStringLiteral("failure text in %1: %2").arg(describe(widget), quoted(text));
                break;
            }
        }
    }
    return found;
}

// Builds one pattern for each failure text of the three languages on the first call and returns
// the same list from then on. Texts are chosen by the name of their key, not by their wording, so
// a new failure message is recognised only if its key contains one of the listed parts. Later
// changes of the tables have no effect on the list.
const QList<QRegularExpression> &catalogueFailures()
{
    static const QList<QRegularExpression> patterns = [] {
        // Keys that name a failure; a field's own hint (a phone's form, a valid amount) says
        // what the field needs and is no failure of the page.
        static const QRegularExpression failureKey(
            QStringLiteral("fail|error|couldnot|cannot|unable|invalid|denied|notfound|"
                           "noconnection|unauthori|forbidden"),
            QRegularExpression::CaseInsensitiveOption);
        static const QStringList fieldHints = {QStringLiteral("phoneFormatError"),
                                               QStringLiteral("invalidAmount")};
        // Matches an argument in its escaped form, because it is applied after escaping. "Could
        // not load {item}." has by then a backslash before each brace; putting ".+" there lets the
        // pattern match "Could not load users." whatever the item is.
        static const QRegularExpression argument(QStringLiteral("\\\\\\{\\w+\\\\\\}"));
        QStringList texts;
        const auto &tables = LocalizationTables::instance();
        for (const auto language : {TextLanguage::English, TextLanguage::Dari, TextLanguage::Pashto}) {
            for (const QString &section : tables.sections(language)) {
                for (const QString &key : tables.keys(language, section)) {
                    if (failureKey.match(key).hasMatch() && !fieldHints.contains(key))
                        texts << tables.text(language, section, key);
                }
            }
        }
        // The general message comes from FriendlyMessage and not from the key search above, so its
        // title and text are added for each locale code by hand.
        for (const char *locale : {"en", "fa", "ps"}) {
            const FriendlyMessage generic =
                FriendlyMessage::somethingWentWrong(QStringLiteral("Exception"), QLatin1String(locale));
            texts << generic.title << generic.message;
        }
        QList<QRegularExpression> list;
        for (const QString &text : std::as_const(texts)) {
            const QString trimmed = text.trimmed();
            // An empty pattern matches any text and would turn each text on a page into a failure.
            if (trimmed.isEmpty())
                continue;
            QString pattern = QRegularExpression::escape(trimmed);
            pattern.replace(argument, QStringLiteral(".+"));
            list << QRegularExpression(pattern);
        }
        return list;
    }();
    return patterns;
}

// Takes the pointer off the windows so that no hover look or tooltip shows on a page, and returns
// what still believes it is under the pointer; an empty list means it worked. The order matters:
// the moves come first, their events are processed, the widgets that missed them are told
// directly, and only then is the result read.
QStringList movePointerAway()
{
    QToolTip::hideText();
    // The point lies a whole window size above and to the left of the window, so outside it. A
    // window without a native handle cannot take the move and is skipped.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->windowHandle())
            QTest::mouseMove(top, QPoint(-top->width(), -top->height()));
    }
    QCursor::setPos(QPoint(-10000, -10000));
    QApplication::processEvents();
    // A widget that has not heard of the pointer leaving keeps its hover look.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        for (QWidget *widget : top->findChildren<QWidget *>()) {
            if (!widget->testAttribute(Qt::WA_UnderMouse))
                continue;
            // underMouse() reads this attribute, so it is cleared before the event is sent; a
            // handler that asks during the leave event already gets the new answer. Hidden windows
            // are gone through as well, so they do not come back with an old hover look.
            widget->setAttribute(Qt::WA_UnderMouse, false);
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(widget, &leave);
            // Widgets with this attribute are repainted through hover events, and a plain leave
            // event would not tell them. The positions of -1 lie outside the widget.
            if (widget->testAttribute(Qt::WA_Hover)) {
                QHoverEvent hoverLeave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1),
                                       QPointF(-1, -1));
                QApplication::sendEvent(widget, &hoverLeave);
            }
            widget->update();
        }
    }
    QApplication::processEvents();
    QStringList still;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        if (top->windowType() == Qt::ToolTip)
            still << QStringLiteral("a hover bubble stays open");
        for (QWidget *widget : top->findChildren<QWidget *>()) {
            if (widget->isVisible() && widget->underMouse())
                still << describe(widget);
        }
    }
    return still;
}

namespace {

// A paint engine that draws nothing and keeps every run of text it is handed, where the
// painter's transformation puts it: a delegate's paint() played on it tells what the row shows.
class TextRecorder : public QPaintEngine
{
public:
    struct Run
    {
        // The start of the run's baseline after the painter's transformation. Its y value is what
        // paintedTexts() groups runs into lines by.
        QPointF at;
        QString text;
        bool rightToLeft = false; // the direction of the paragraph it stands in
    };

    // Claiming all features keeps the painter from working around missing ones. It then leaves the
    // transformation to the engine, which is why updateState() has to keep it and drawTextItem()
    // has to apply it.
    TextRecorder() : QPaintEngine(QPaintEngine::AllFeatures) {}

    // A false here would leave the painter inactive, and the delegate would paint without a single
    // run being recorded.
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    void updateState(const QPaintEngineState &state) override
    {
        // The state brings many changes, but only the transformation moves text. It is read when
        // marked as changed and kept for the runs that follow.
        if (state.state() & QPaintEngine::DirtyTransform)
            m_transform = state.transform();
    }
    // Pictures and shapes are dropped, since only text is wanted. drawPixmap() is pure virtual in
    // the base class, so it has to be here even when empty.
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath &) override {}
    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        const QString text = item.text();
        // Runs of blanks are not kept, as they would only put stray gaps into the joined line.
        // Mapping the point means that a delegate which translates the painter to its row still
        // yields positions on the viewport.
        if (!text.trimmed().isEmpty())
            runs.append({m_transform.map(p), text,
                         painter()->layoutDirection() == Qt::RightToLeft});
    }

    // Grows with each painter used on the engine, so the reader has to clear it before each cell.
    QList<Run> runs;

private:
    QTransform m_transform;
};

// A surface of the viewport's size and resolution whose painter records instead of drawing.
class RecordingSurface : public QPaintDevice
{
public:
    // The widget is borrowed, not owned, and is asked for its size and resolution whenever the
    // painter wants them, so it has to outlive the surface.
    explicit RecordingSurface(const QWidget *like) : m_like(like) {}
    QPaintEngine *paintEngine() const override { return &m_engine; }
    TextRecorder &recorder() const { return m_engine; }

protected:
    // The painter turns point sizes into pixels by these figures, and delegates lay out and elide
    // by the result. Taking them from the viewport makes the recorded text break and shorten as it
    // does on the screen.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_like->width();
        case PdmHeight:
            return m_like->height();
        case PdmWidthMM:
            return m_like->widthMM();
        case PdmHeightMM:
            return m_like->heightMM();
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
            return m_like->logicalDpiX();
        case PdmDpiY:
            return m_like->logicalDpiY();
        case PdmPhysicalDpiX:
            return m_like->physicalDpiX();
        case PdmPhysicalDpiY:
            return m_like->physicalDpiY();
        // A ratio of 1 keeps the recorded positions in the widget's own logical pixels on a
        // high-density screen too. The scaled form below is the same ratio of 1 times Qt's fixed
        // factor and has to agree with it.
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    const QWidget *m_like;
    // paintEngine() is const in the base class but has to hand out an engine that can be changed,
    // hence mutable.
    mutable TextRecorder m_engine;
};

// Opens the view's own making of a row's style option, which item views keep protected.
struct OptionMaker : QAbstractItemView
{
    // Naming the protected method through the derived struct is what the access rules allow, while
    // the resulting pointer is one to a QAbstractItemView method and so fits any view. The call
    // stays virtual, so the view's own override runs. No object of this struct is ever made.
    static void make(const QAbstractItemView *view, QStyleOptionViewItem *option)
    {
        (view->*(&OptionMaker::initViewItemOption))(option);
    }
};

} // namespace

// Returns the lines of text the delegates paint in the cells now in sight, one string for each
// line of a cell. Each cell is painted on its own onto the recording surface, then its runs are
// sorted into lines and put into reading order. This finds texts that a delegate composes itself
// and that no model role holds.
QStringList paintedTexts(QAbstractItemView *view)
{
    QStringList texts;
    const QAbstractItemModel *model = view->model();
    if (!model)
        return texts;
    const QModelIndex root = view->rootIndex();
    const QRect seen = view->viewport()->rect();
    const int columns = std::min(model->columnCount(root), 12);
    RecordingSurface surface(view->viewport());
    for (int row = 0; row < model->rowCount(root); ++row) {
        for (int column = 0; column < columns; ++column) {
            const QModelIndex index = model->index(row, column, root);
            // A hidden cell has no valid rectangle, and one outside the viewport is not on the
            // screen. Leaving them out also keeps a long table from being painted whole.
            const QRect rect = view->visualRect(index);
            if (!rect.isValid() || !rect.intersects(seen))
                continue;
            QStyleOptionViewItem option;
            OptionMaker::make(view, &option);
            // The view's own option carries font, palette and state but not the place of a cell,
            // so rectangle, index and selection are added for each one. A delegate may word or
            // elide a row by any of them.
            option.rect = rect;
            option.index = index;
            if (view->selectionModel() && view->selectionModel()->isSelected(index))
                option.state |= QStyle::State_Selected;
            surface.recorder().runs.clear();
            {
                // The inner block ends this painter before the runs are read and before the next
                // cell opens another, since a surface takes one painter at a time.
                QPainter painter(&surface);
                // As a painter on the viewport starts.
                painter.setLayoutDirection(view->viewport()->layoutDirection());
                painter.setFont(view->viewport()->font());
                view->itemDelegateForIndex(index)->paint(&painter, option, index);
            }
            // Runs on one baseline are one line, read in the view's direction.
            QList<TextRecorder::Run> runs = surface.recorder().runs;
            const bool rightToLeft = view->layoutDirection() == Qt::RightToLeft;
            // Heights that differ by 2 px or less count as the same line, because fonts of
            // different sizes in one line may be set slightly apart. Runs at y 20 and 21 are
            // ordered by x; runs at 20 and 36 are two lines.
            std::stable_sort(runs.begin(), runs.end(), [](const auto &a, const auto &b) {
                if (std::abs(a.at.y() - b.at.y()) > 2)
                    return a.at.y() < b.at.y();
                return a.at.x() < b.at.x();
            });
            QList<TextRecorder::Run> line;
            qreal baseline = 0;
            const auto flush = [&texts, &line, rightToLeft] {
                if (line.isEmpty())
                    return;
                // Runs come in the order they stand on the screen, left to right, each in its
                // own reading order: the runs of a right-to-left paragraph are read from the
                // right, and so are the paragraphs of a right-to-left view.
                QList<QStringList> paragraphs;
                bool last = false;
                // A change of direction opens a new paragraph. In a right-to-left view with the
                // runs "USD" (left to right), w2 and w1 (both right to left) from left to right on
                // the screen, the paragraphs become [USD] and [w1, w2], and turning them round
                // gives "w1 w2 USD".
                for (const TextRecorder::Run &run : std::as_const(line)) {
                    if (paragraphs.isEmpty() || run.rightToLeft != last)
                        paragraphs.append(QStringList());
                    last = run.rightToLeft;
                    if (run.rightToLeft)
                        paragraphs.last().prepend(run.text.trimmed());
                    else
                        paragraphs.last().append(run.text.trimmed());
                }
                if (rightToLeft)
                    std::reverse(paragraphs.begin(), paragraphs.end());
                QStringList words;
                for (const QStringList &one : std::as_const(paragraphs))
                    words << one;
                texts << words.join(QLatin1Char(' ')).trimmed();
                line.clear();
            };
            for (const TextRecorder::Run &run : std::as_const(runs)) {
                // The height is compared with the run just before, not with the first one of the
                // line, so the baseline follows small steps along a line.
                if (!line.isEmpty() && std::abs(run.at.y() - baseline) > 2)
                    flush();
                baseline = run.at.y();
                line << run;
            }
            // The loop closes a line only when the next one begins, so the last line of the cell
            // is still open here.
            flush();
        }
    }
    return texts;
}

// Pairs each text the application itself puts before the reader with the widget that shows it.
// Unlike ownTexts() it leaves out what a user types into an editable field and adds placeholders,
// tab and group titles, and the cells of item views as displayed and as painted. One text may come
// more than once; the checks that use the list drop repeats themselves.
QList<QPair<QWidget *, QString>> readableTextsOf(QWidget *window)
{
    QList<QPair<QWidget *, QString>> all;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (!shown(widget))
            continue;
        QStringList texts;
        if (auto *field = qobject_cast<QLineEdit *>(widget)) {
            // The content of an editable field is the user's own and may be in any language, so it
            // is not handed on. An empty field shows its placeholder, which is the application's
            // wording; a read-only field shows the application's text.
            if (field->text().isEmpty())
                texts << field->placeholderText();
            else if (field->isReadOnly())
                texts << field->text();
        } else if (auto *edit = qobject_cast<QTextEdit *>(widget)) {
            if (edit->isReadOnly())
                texts << edit->toPlainText();
            else if (edit->toPlainText().isEmpty())
                texts << edit->placeholderText();
        } else if (auto *plainEdit = qobject_cast<QPlainTextEdit *>(widget)) {
            if (plainEdit->isReadOnly())
                texts << plainEdit->toPlainText();
            else if (plainEdit->toPlainText().isEmpty())
                texts << plainEdit->placeholderText();
        } else if (auto *tabs = qobject_cast<QTabBar *>(widget)) {
            // Tabs are read from the bar whether or not they fit on it, so a tab reached only by
            // its scroll buttons is judged as well.
            for (int i = 0; i < tabs->count(); ++i)
                texts << withoutMnemonic(tabs->tabText(i));
        } else if (auto *group = qobject_cast<QGroupBox *>(widget)) {
            texts << withoutMnemonic(group->title());
        } else if (auto *view = qobject_cast<QAbstractItemView *>(widget)) {
            const QAbstractItemModel *model = view->model();
            const QModelIndex root = view->rootIndex();
            const int columns = model ? std::min(model->columnCount(root), 12) : 0;
            // At most 200 rows and 12 columns are read, in sight or not. Rows beyond that still
            // come in through paintedTexts() once they are scrolled into view.
            for (int row = 0; model && row < std::min(model->rowCount(root), 200); ++row) {
                for (int column = 0; column < columns; ++column) {
                    const QModelIndex index = model->index(row, column, root);
                    const QVariant display = index.data(Qt::DisplayRole);
                    QAbstractItemDelegate *delegate = view->itemDelegateForIndex(index);
                    auto *styled = qobject_cast<QStyledItemDelegate *>(delegate);
                    // A styled delegate turns numbers and dates into text by the view's locale, so
                    // its form is what the user reads, and the bare value would hide wrong digits.
                    // Without a valid value the delegate is not asked and the text is empty.
                    texts << (styled && display.isValid()
                                  ? styled->displayText(display, view->locale())
                                  : display.toString())
                          << index.data(Qt::AccessibleTextRole).toString();
                }
            }
            texts << paintedTexts(view);
        } else if (!qobject_cast<QComboBox *>(widget->parentWidget())) {
            // The widgets a combo box keeps inside itself are not asked here, because the combo
            // box gives its current text itself.
            texts << ownTexts(widget);
        }
        for (const QString &text : std::as_const(texts)) {
            if (!text.isEmpty())
                all.append({widget, text});
        }
    }
    return all;
}

QStringList readableTexts(QWidget *window)
{
    QStringList texts;
    for (const auto &[widget, text] : readableTextsOf(window))
        texts << text;
    return texts;
}



// Splits a text into runs of letters of one script each. Digits, blanks and punctuation end a
// word, and so does a change of script with nothing between: "Save2file" gives "Save" and "file",
// and "don't" gives "don" and "t". isLatinWord() and isArabicWord() rely on a word never mixing
// scripts.
QStringList wordsOf(const QString &text)
{
    QStringList words;
    QString word;
    QChar::Script script = QChar::Script_Unknown;
    const auto flush = [&] {
        if (!word.isEmpty())
            words << word;
        word.clear();
    };
    for (const QChar c : text) {
        // A joiner or a mark inside an Arabic word belongs to it.
        const bool joiner = c == QChar(0x200C) || c == QChar(0x200D);
        if (c.isLetter() || (c.isMark() && !word.isEmpty()) || (joiner && !word.isEmpty())) {
            // A mark or joiner has a script value of its own that would cut the word in two, so it
            // takes over the script of the word it stands in.
            const QChar::Script own = c.isLetter() ? c.script() : script;
            if (!word.isEmpty() && own != script)
                flush();
            script = own;
            word += c;
        } else {
            flush();
        }
    }
    flush();
    return words;
}

namespace {

// Looking at the first character is enough, since wordsOf() starts a word only with a letter and
// keeps it to one script.
bool isLatinWord(const QString &word)
{
    return !word.isEmpty() && word.at(0).script() == QChar::Script_Latin;
}

bool isArabicWord(const QString &word)
{
    return !word.isEmpty() && word.at(0).script() == QChar::Script_Arabic;
}

// The words a catalogue of one language writes in the other script on purpose ("PDF",
// "Windows Hello", "English" among the languages), arguments in braces left out.
const QSet<QString> &catalogueForeignWords(TextLanguage language)
{
    // Indexed by the number of the language, so the three TextLanguage values have to run from 0
    // to 2. The first call fills the sets for all three languages at once, and later ones only
    // look up.
    static QSet<QString> sets[3];
    static bool made = false;
    if (!made) {
        made = true;
        static const QRegularExpression argument(QStringLiteral("\\{\\w+\\}"));
        const auto &tables = LocalizationTables::instance();
        for (const auto one : {TextLanguage::English, TextLanguage::Dari, TextLanguage::Pashto}) {
            for (const QString &section : tables.sections(one)) {
                for (const QString &key : tables.keys(one, section)) {
                    QString text = tables.text(one, section, key);
                    text.remove(argument);
                    // Each word of the catalogue goes in, those of the language's own script too.
                    // That does no harm, as foreignWords() looks up only words of the other
                    // script. Lower case makes the lookup independent of how a word is written on
                    // the page.
                    for (const QString &word : wordsOf(text))
                        sets[int(one)].insert(word.toLower());
                }
            }
        }
    }
    return sets[int(language)];
}

} // namespace

// Looks for Arabic-script words on an English page and for Latin ones on a page in another
// language. Words that the language's own catalogue uses, and those in allowed, pass; they are
// compared in lower case, so allowed has to hold lower-case words. A text is reported once,
// however many widgets show it.
QStringList foreignWords(QWidget *window, const QString &language, const QSet<QString> &allowed)
{
    // Takes out what is written in Latin letters in any language: mail and web addresses, names
    // with a short ending, codes with digits, and abbreviations in capitals. "Open report.pdf as
    // XML" keeps only "Open" and "as". Each match gives way to a blank, so that the words beside
    // it do not grow together.
    static const QRegularExpression kept(
        QStringLiteral("\\S+@\\S+|\\S*(://|www\\.)\\S*|\\S+\\.[A-Za-z]{2,4}\\b|"
                       "\\b[A-Za-z]*[-_]?\\d[A-Za-z0-9_-]*|\\b[A-Z]{2,}\\b"));
    const bool english = language == QLatin1String("en");
    // A language code other than "en" and "ps" is judged by the Dari catalogue.
    const TextLanguage own = english ? TextLanguage::English
                             : language == QLatin1String("ps") ? TextLanguage::Pashto
                                                                 : TextLanguage::Dari;
    const QSet<QString> &catalogue = catalogueForeignWords(own);
    QStringList found;
    QSet<QString> seen;
    for (QString text : readableTexts(window)) {
        const QString whole = text;
        text.replace(kept, QStringLiteral(" "));
        QStringList foreign;
        for (const QString &word : wordsOf(text)) {
            // A single letter is passed over, since it is more often a unit or a label than a
            // word.
            const bool other = english ? isArabicWord(word) : isLatinWord(word);
            if (!other || word.size() < 2)
                continue;
            const QString lower = word.toLower();
            if (catalogue.contains(lower) || allowed.contains(lower))
                continue;
            foreign << word;
        }
        if (foreign.isEmpty() || seen.contains(whole))
            continue;
        seen.insert(whole);
        found << QStringLiteral("%1 words on a %2 page: %3 in %4")
                     .arg(english ? QStringLiteral("Arabic-script") : QStringLiteral("Latin"),
                          language, foreign.join(QLatin1Char(' ')), quoted(whole));
    }
    return found;
}

// Reports the widgets that do not read in the direction of the page's language: left to right for
// "en", right to left for any other code. A direction set on purpose is respected, and from a
// wrong branch only its top is named. The window itself is not among its own children and is
// tested at the end.
QStringList wrongDirection(QWidget *window, const QString &language)
{
    const Qt::LayoutDirection own =
        language == QLatin1String("en") ? Qt::LeftToRight : Qt::RightToLeft;
    QStringList found;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (!shown(widget) || widget->layoutDirection() == own)
            continue;
        bool chosen = false;
        // Qt sets this attribute when a widget is given a direction explicitly. One such ancestor
        // below the window explains the direction of what lies in it, so the climb goes on until
        // one is found or a window is reached; the window's own setting excuses nothing.
        for (const QWidget *w = widget; w && !chosen; w = w->parentWidget()) {
            chosen = w->testAttribute(Qt::WA_SetLayoutDirection) && w != window;
            if (w->isWindow())
                break;
        }
        // Only the topmost widget of a wrong branch is named.
        const QWidget *parent = widget->parentWidget();
        // When the parent reads the wrong way as well, it has been named already or is excused, so
        // the child stays silent. Direct children of the window are named even if the window is
        // wrong too.
        if (!chosen && (!parent || parent == window || parent->layoutDirection() == own))
            found << QStringLiteral("reads %1 on a %2 page: %3")
                         .arg(own == Qt::RightToLeft ? QStringLiteral("left to right")
                                                     : QStringLiteral("right to left"),
                              language, describe(widget));
    }
    if (window->layoutDirection() != own)
        found << QStringLiteral("the window reads in the other direction than its %1 page").arg(language);
    return found;
}

// Gives each run of digits in Latin form, so numbers written in different digits can be compared
// as strings. Separators end a run: "1,250" gives "1" and "250". Digits of scripts other than the
// common and the Arabic one are treated as separators too.
QStringList numbersOf(const QString &text)
{
    QStringList numbers;
    QString run;
    for (const QChar c : text) {
        const int value = c.digitValue();
        if (value >= 0 && (c.script() == QChar::Script_Common || c.script() == QChar::Script_Arabic)) {
            run += QChar(u'0' + value);
        } else if (!run.isEmpty()) {
            numbers << run;
            run.clear();
        }
    }
    if (!run.isEmpty())
        numbers << run;
    return numbers;
}

namespace {

// Meant to be called on a digit: whatever lies outside the two ranges, a letter included, comes
// back as Latin.
Digits digitsOf(QChar c)
{
    if (c.unicode() >= 0x06F0 && c.unicode() <= 0x06F9)
        return Digits::Persian;
    if (c.unicode() >= 0x0660 && c.unicode() <= 0x0669)
        return Digits::ArabicIndic;
    return Digits::Latin;
}

QString digitsName(Digits digits)
{
    switch (digits) {
    case Digits::Persian:
        return QStringLiteral("Persian");
    case Digits::ArabicIndic:
        return QStringLiteral("Arabic-Indic");
    case Digits::Latin:
        break;
    }
    return QStringLiteral("Latin");
}

} // namespace

// Reports numbers not written in the page's digits: Latin ones for "en", Persian ones for any
// other language, so Arabic-Indic digits are wrong on each page. userNumbers holds numbers in
// Latin digits that pass as they were typed. leftToJudge may be empty; when given, it receives the
// widget's path and text and returns the part that is still to be judged.
QStringList otherDigits(QWidget *window, const QString &language, const QSet<QString> &userNumbers,
                        const std::function<QString(const QString &, const QString &)> &leftToJudge)
{
    // Not numbers a language writes: addresses, and words that join letters and digits.
    static const QRegularExpression kept(QStringLiteral(
        "\\S+@\\S+|\\S*(://|www\\.)\\S*|\\b\\d{1,3}(\\.\\d{1,3}){3}\\b|"
        "[\\w-]*[A-Za-z][\\w-]*\\d[\\w-]*|[\\w-]*\\d[\\w-]*[A-Za-z][\\w-]*"),
        QRegularExpression::UseUnicodePropertiesOption);
    const Digits own = language == QLatin1String("en") ? Digits::Latin : Digits::Persian;
    QStringList found;
    QSet<QString> seen;
    for (const auto &[widget, whole] : readableTextsOf(window)) {
        if (std::none_of(whole.cbegin(), whole.cend(), [](QChar c) { return c.digitValue() >= 0; }))
            continue;
        const QString path = describe(widget);
        QString text = leftToJudge ? leftToJudge(path, whole) : whole;
        // A key shown in groups with break opportunities between them is one code.
        text.remove(QChar(0x200B));
        // A blank replaces each kept part, so the digits on both sides of it stay two runs and do
        // not add up to one long identifier.
        text.replace(kept, QStringLiteral(" "));
        bool scripts[3] = {false, false, false};
        bool judged = false;
        QString run;
        const auto flush = [&] {
            // A long run of digits without grouping is an identifier (a code, a phone, an id),
            // not an amount, a date or a count.
            if (!run.isEmpty() && run.size() < 6 && !userNumbers.contains(numbersOf(run).value(0))) {
                // Only runs of one to five digits come this far, so a year of four is judged and a
                // phone number of ten is not. The run was turned into Latin digits for the lookup
                // in userNumbers, so a user's number passes in whichever digits the page shows it.
                judged = true;
                scripts[int(digitsOf(run.at(0)))] = true;
            }
            run.clear();
        };
        for (const QChar c : text) {
            if (c.digitValue() >= 0 && c.script() != QChar::Script_Latin) {
                // A change of digits in the middle ends the run. "12" in Latin digits directly
                // followed by Persian ones therefore counts as two runs, and both kinds are noted.
                if (!run.isEmpty() && digitsOf(run.at(0)) != digitsOf(c))
                    flush();
                run += c;
            } else {
                flush();
            }
        }
        flush();
        // A text passes only if the page's own digits are the one kind found. Persian and Latin
        // numbers side by side on a Persian page give two kinds, and the finding names the Latin
        // ones.
        const int kinds = int(scripts[0]) + int(scripts[1]) + int(scripts[2]);
        if (!judged || (kinds == 1 && scripts[int(own)]))
            continue;
        if (seen.contains(whole))
            continue;
        seen.insert(whole);
        QStringList names;
        for (const Digits d : {Digits::Latin, Digits::Persian, Digits::ArabicIndic}) {
            if (scripts[int(d)] && d != own)
                names << digitsName(d);
        }
        found << QStringLiteral("%1 digits on a %2 page in %3: %4")
                     .arg(names.join(QStringLiteral(" and ")), language, path, quoted(whole));
    }
    return found;
}

namespace {

// The month names of both calendars in the three languages, as a pattern's alternatives.
QString monthNames()
{
    // Three locales, twelve months and two calendars give 72 names before repeats are dropped.
    // Each is escaped, because the result is set into a larger pattern where a dot or a bracket
    // would have a meaning of its own.
    QStringList names;
    for (const char *locale : {"en", "fa", "ps"}) {
        for (int month = 1; month <= 12; ++month) {
            names << QRegularExpression::escape(
                         AfghanCalendar::solarMonthName(month, QLatin1String(locale)))
                  << QRegularExpression::escape(
                         AfghanCalendar::gregorianMonthName(month, QLatin1String(locale)));
        }
    }
    names.removeDuplicates();
    // Longer names first, so that one is not taken for the start of another.
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
    return names.join(QLatin1Char('|'));
}

} // namespace

// Accepts one form of a date in numbers, "2024/05/01", alone or followed by " - " and a time such
// as "14:30" or "14:30:05". Other orders, separators and lengths are reported, and so is a date
// with a month name and a time. The first wrong date of a text stands for the whole text. keeps
// may be empty; when it returns true for a path and text, the text passes.
QStringList otherDateForms(QWidget *window,
                           const std::function<bool(const QString &, const QString &)> &keeps)
{
    // Read on the text with its digits made Latin. A run of digits joined by "/", "-" or "."
    // with a year of four digits at one end, and whatever time stands next to it.
    static const QRegularExpression numeric(QStringLiteral(
        "(?<![\\d/.:-])"
        "(?:(\\d{1,2}:\\d{2}(?::\\d{2})?)\\s*[-,،]?\\s*)?"
        "(\\d{4}[-/.]\\d{1,2}[-/.]\\d{1,2}|\\d{1,2}[-/.]\\d{1,2}[-/.]\\d{4})"
        "(?:(\\s*(?: - |[ T,،]\\s*)\\s*)(\\d{1,2}:\\d{2}(?::\\d{2})?(?:\\.\\d+)?"
        "(?:\\s*[AP]M)?))?"
        "(?![\\d/.:])"));
    // Day, month name, year and a time together, as in "5 May 2024, 14:30". The time is required
    // for a match, so a date with a month name and no time is not reported.
    static const QRegularExpression named(QStringLiteral("\\d{1,2}\\s+(?:%1)\\s+\\d{4}\\s*[,،-]?"
                                                         "\\s*\\d{1,2}:\\d{2}")
                                              .arg(monthNames()));
    static const QRegularExpression dateForm(QStringLiteral("^\\d{4}/\\d{2}/\\d{2}$"));
    static const QRegularExpression timeForm(QStringLiteral("^\\d{2}:\\d{2}(:\\d{2})?$"));
    QStringList found;
    QSet<QString> seen;
    for (const auto &[widget, whole] : readableTextsOf(window)) {
        // The patterns' \d matches only the ASCII digits, so Persian and Arabic-Indic ones are
        // turned into these first. Each character is replaced by one character, which keeps the
        // rest of the text in place.
        QString text;
        for (const QChar c : whole)
            text += c.digitValue() >= 0 && c.script() != QChar::Script_Latin
                        ? QChar(u'0' + c.digitValue())
                        : c;
        QString wrong;
        auto it = numeric.globalMatch(text);
        while (it.hasNext() && wrong.isEmpty()) {
            const QRegularExpressionMatch m = it.next();
            // Group 1 is a time before the date, group 2 the date, group 3 what joins it to a time
            // after it, and group 4 that time. In "2024/05/01 14:30" the date is right, but group
            // 3 is a single blank and not " - ", so the match is reported.
            const bool timeFirst = !m.captured(1).isEmpty();
            const bool goodDate = dateForm.match(m.captured(2)).hasMatch();
            const bool goodTime = m.captured(4).isEmpty() ||
                                  (m.captured(3) == QLatin1String(" - ") &&
                                   timeForm.match(m.captured(4)).hasMatch());
            if (timeFirst || !goodDate || !goodTime)
                wrong = m.captured(0).trimmed();
        }
        if (wrong.isEmpty()) {
            const QRegularExpressionMatch m = named.match(text);
            if (m.hasMatch())
                wrong = m.captured(0);
        }
        if (wrong.isEmpty() || seen.contains(whole))
            continue;
        const QString path = describe(widget);
        // Asked only about texts already found wrong. It comes before the text is marked as seen,
        // so the same text in another widget is still judged under that widget's path.
        if (keeps && keeps(path, whole))
            continue;
        seen.insert(whole);
        found << QStringLiteral("a date in another form than the date formatter's (%1) in %2: %3")
                     .arg(wrong, path, quoted(whole));
    }
    return found;
}

// The contrast ratio of WCAG, from 1 for equal colours to 21 for black on white: (1 + 0.05) / (0 +
// 0.05). The lighter colour goes on top, so the order of the arguments does not matter. Alpha is
// ignored, so both colours have to be as they appear on the screen.
double contrastRatio(const QColor &a, const QColor &b)
{
    // Undoes the sRGB curve for one channel of 0 to 255, because luminance adds up only in linear
    // light. Near black the curve is a straight line, hence the two cases.
    const auto channel = [](double v) {
        v /= 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const auto luminance = [&](const QColor &c) {
        return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

namespace {

// Where a text widget draws its text, in its own coordinates; empty when it is not judged.
QRect textArea(QWidget *widget, QString *text, QFont *font)
{
    // text and font are filled along the way and mean something only when the returned rectangle
    // is not empty. Labels with a picture or a movie, and buttons with an icon, are not judged,
    // since the picture's colours would be taken for the text's.
    if (auto *label = qobject_cast<QLabel *>(widget)) {
        if (!label->pixmap().isNull() || label->movie())
            return {};
        *text = plain(label).trimmed();
        *font = label->font();
        if (text->isEmpty())
            return {};
        const QRect area = label->contentsRect();
        // As the label places it: a plain text by its own first strong letter, a rich one by
        // the label's direction.
        const bool rich = label->textFormat() == Qt::RichText ||
                          (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
        const Qt::LayoutDirection direction =
            rich ? label->layoutDirection()
                 : (label->text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        // Left and right swap for a right-to-left text, so a label aligned to the left has its
        // words at the right edge. Looking at the wrong side would judge an empty piece of the
        // label.
        const int flags = int(QStyle::visualAlignment(direction, label->alignment())) |
                          (label->wordWrap() ? Qt::TextWordWrap : 0);
        // Narrows the label down to where the words stand, so that a float over its empty part is
        // not taken to cover text. What overflows the label is clipped by it and cut off here too.
        const QRect needed = label->fontMetrics().boundingRect(area, flags, *text);
        return needed.intersected(area);
    }
    if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        *text = withoutMnemonic(button->text()).trimmed();
        *font = button->font();
        if (text->isEmpty() || !button->icon().isNull())
            return {};
        if (qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button)) {
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            const auto element = qobject_cast<QCheckBox *>(button) ? QStyle::SE_CheckBoxContents
                                                                    : QStyle::SE_RadioButtonContents;
            return button->style()->subElementRect(element, &option, button);
        }
        // The frame and its rounded corners stay out.
        return button->rect().adjusted(3, 3, -3, -3);
    }
    return {};
}

} // namespace

namespace {

// Searches nested layouts as well, because a widget in an inner row still belongs to the layout of
// the same parent. Without a layout the loop does not start and the answer is false.
bool heldBy(const QLayout *layout, const QWidget *widget)
{
    for (int i = 0; layout && i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == widget || (item->layout() && heldBy(item->layout(), widget)))
            return true;
    }
    return false;
}

// Placed by hand over its siblings: a child its parent's layout does not hold, outside the
// frames a scroll area or a stack manages.
bool floating(const QWidget *widget)
{
    // A parent without a layout places all of its children by hand, so being outside a layout says
    // nothing there and the answer is false. Widgets that let the mouse through are left out as
    // well.
    const QWidget *parent = widget->parentWidget();
    if (!parent || widget->isWindow() || insideScrolledViewport(widget) ||
        qobject_cast<const QAbstractScrollArea *>(parent) ||
        widget->testAttribute(Qt::WA_TransparentForMouseEvents) || !parent->layout())
        return false;
    if (heldBy(parent->layout(), widget))
        return false;
    // The toolkit's own helpers and a stack's or tab widget's pages.
    for (const char *kind : {"QScrollBar", "QFocusFrame", "QSizeGrip", "QRubberBand"}) {
        if (widget->inherits(kind))
            return false;
    }
    return !parent->inherits("QStackedWidget") && !parent->inherits("QTabWidget");
}

// top is drawn after (over) below: of the branches under their closest common ancestor, the
// later child paints last.
bool drawnOver(const QWidget *top, const QWidget *below)
{
    // Climbs from top and looks at each level for an ancestor of below with the same parent. There
    // the places in the parent's child list decide, which Qt also paints by and which raise()
    // changes. If one widget lies inside the other, the two paths only ever meet in the same
    // widget and the answer is false.
    for (const QWidget *a = top; a; a = a->parentWidget()) {
        const QWidget *b = below;
        while (b && b->parentWidget() != a->parentWidget())
            b = b->parentWidget();
        if (b && a != b && a->parentWidget()) {
            const QObjectList &siblings = a->parentWidget()->children();
            return siblings.indexOf(a) > siblings.indexOf(b);
        }
        if (a->isWindow())
            break;
    }
    return false;
}

} // namespace

// Collects the dialog scrims and the hand-placed widgets first and then makes two checks with
// them: whether a float is drawn over a scrim, and whether a float hides a text. Rectangles are
// mapped to the window's coordinates before they are compared, since the widgets have different
// parents.
QStringList coveredTexts(QWidget *window)
{
    // A dialog's scrim covers the page on purpose; nothing of the page may be drawn over it.
    QList<QWidget *> floats;
    QList<QWidget *> scrims;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (!shown(widget))
            continue;
        if (widget->inherits("ModalBarrier"))
            scrims << widget;
        else if (floating(widget))
            floats << widget;
    }
    QStringList found;
    for (QWidget *scrim : std::as_const(scrims)) {
        for (QWidget *over : std::as_const(floats)) {
            // A float inside the scrim belongs to the dialog and may lie on top. One drawn below
            // the scrim is covered by it along with the rest of the page.
            if (scrim->isAncestorOf(over) || !drawnOver(over, scrim))
                continue;
            const QRect overDrawn(over->mapTo(window, QPoint()), over->size());
            if (QRect(scrim->mapTo(window, QPoint()), scrim->size()).intersects(overDrawn))
                found << QStringLiteral("%1 is drawn over the scrim of a dialog").arg(describe(over));
        }
    }
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        // A text in a window of its own is left out, because its place cannot be mapped to this
        // window by walking up its parents.
        if (!shown(widget) || widget->window() != window)
            continue;
        QString text;
        QFont font;
        const QRect area = textArea(widget, &text, &font);
        if (area.isEmpty())
            continue;
        // Only the part in sight can be covered. A strip of less than 4 px in either direction is
        // too small to judge.
        const QRect seen = widget->visibleRegion().boundingRect().intersected(area);
        if (seen.width() < 4 || seen.height() < 4)
            continue;
        const QRect drawn(widget->mapTo(window, seen.topLeft()), seen.size());
        // A label placed inside a button counts as part of the control, so the ancestors are
        // searched as well as the widget itself.
        bool control = false;
        for (const QWidget *w = widget; w && w != window && !control; w = w->parentWidget())
            control = qobject_cast<const QAbstractButton *>(w) != nullptr;
        for (QWidget *over : std::as_const(floats)) {
            if (over == widget || over->isAncestorOf(widget) || widget->isAncestorOf(over))
                continue;
            // A message bar leaves by itself: for its time it may stand over words, never
            // over a control the user may want.
            if (over->inherits("AppMessageBar") && !control)
                continue;
            const QRect overSeen = over->visibleRegion().boundingRect();
            if (overSeen.isEmpty())
                continue;
            const QRect overDrawn(over->mapTo(window, overSeen.topLeft()), overSeen.size());
            // Small overlaps at the edges are let through: 20x3 px passes, while 20x4 px is
            // reported. The stacking order is asked last, as the geometry rules out most pairs
            // already.
            const QRect both = drawn.intersected(overDrawn);
            if (both.width() < 4 || both.height() < 4 || !drawnOver(over, widget))
                continue;
            found << QStringLiteral("%1 covers %2 of %3: %4")
                         .arg(describe(over))
                         .arg(QStringLiteral("%1x%2 px").arg(both.width()).arg(both.height()))
                         .arg(describe(widget), quoted(text));
        }
    }
    return found;
}

// Measures the contrast of each text in a picture of the window. The picture has to show the
// window as it is laid out now, because the places to look at come from the live widgets. Disabled
// widgets are passed over, being pale on purpose.
QStringList lowContrast(QWidget *window, const QImage &picture)
{
    QStringList found;
    // With 32 bits for each pixel a scan line can be read as an array of QRgb. The top byte
    // carries no colour in this format and is masked off when counting.
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    // Picture pixels for each logical pixel. A window 800 wide in a picture 1600 wide gives 2, so
    // a text at 10,20 is looked up at 20,40. A window without width gives 1 instead of a division
    // by zero.
    const qreal scale = window->width() > 0 ? qreal(image.width()) / window->width() : 1.0;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (!shown(widget) || !widget->isEnabled() || widget->window() != window)
            continue;
        QString text;
        QFont font;
        QRect area = textArea(widget, &text, &font);
        if (area.isEmpty())
            continue;
        // A lone mark (":", "•") carries nothing to read, and its two or three pixels are all
        // antialiased edge.
        if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetterOrNumber(); }))
            continue;
        // Judged only where it is seen whole: not under a scroll area's edge. (A region
        // "contains" a rectangle it merely overlaps.)
        if (!(QRegion(area) - widget->visibleRegion()).isEmpty())
            continue;
        const QRect drawn(QPointF(widget->mapTo(window, area.topLeft()) * scale).toPoint(),
                          (QSizeF(area.size()) * scale).toSize());
        const QRect inside = drawn.intersected(image.rect());
        if (inside.width() < 4 || inside.height() < 4)
            continue;
        QHash<QRgb, int> counts;
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = inside.left(); x <= inside.right(); ++x)
                ++counts[line[x] & 0xFFFFFF];
        }
        // The most frequent colour in the box is taken as the background, as the strokes of a text
        // fill less of its box than the surface behind them.
        QRgb background = 0;
        int most = -1;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            if (it.value() > most) {
                most = it.value();
                background = it.key();
            }
        }
        // The glyphs' own colour: the contrast that at least three of the text's pixels reach,
        // so a stray pixel does not count. Small text is drawn in many antialiased shades, each
        // on a pixel or two, and its true colour may never repeat exactly.
        QList<QPair<double, QRgb>> shades;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            if (it.key() != background)
                shades.append({contrastRatio(QColor(it.key()), QColor(background)), it.key()});
        }
        std::sort(shades.begin(), shades.end(),
                  [](const auto &a, const auto &b) { return a.first > b.first; });
        double best = 1.0;
        QColor ink;
        int reached = 0;
        // Goes from the strongest contrast down and adds up pixels until three are reached. With
        // one pixel at 7.1, one at 6.8 and four at 6.2 the sum runs 1, 2, 6, and the text is
        // judged at 6.2. If fewer than three pixels differ from the background, ink stays invalid.
        for (const auto &[ratio, rgb] : std::as_const(shades)) {
            reached += counts.value(rgb);
            if (reached >= 3) {
                best = ratio;
                ink = QColor(rgb);
                break;
            }
        }
        if (!ink.isValid())
            continue; // nothing drawn: no text to judge
        // Large text needs 3:1 and other text 4.5:1. The limits of 24 px, or 19 px in bold, are
        // the usual 18 and 14 points at 96 dots per inch: at 20 px a bold text needs 3.0 and a
        // regular one 4.5.
        const int pixels = QFontInfo(font).pixelSize();
        const bool large = pixels >= 24 || (font.weight() >= QFont::Bold && pixels >= 19);
        const double needed = large ? 3.0 : 4.5;
        // Half of the last printed digit is allowed for, so 4.496 passes. It would otherwise be
        // reported as 4.50 where 4.5 is needed.
        if (best + 0.005 < needed)
            found << QStringLiteral("contrast %1:1 (needs %2:1) of %3 on %4 in %5: %6")
                         .arg(best, 0, 'f', 2)
                         .arg(needed, 0, 'f', 1)
                         .arg(ink.name(), QColor(background).name(), describe(widget), quoted(text));
    }
    return found;
}

// Finds labels and buttons that have a style sheet of their own without a text colour while their
// text colour is set through the palette. Once a style sheet styles a widget, a palette colour is
// not a reliable way to colour it, and the colour belongs in the sheet.
QStringList colourUnderSheet(QWidget *window)
{
    // The character before "color" has to be a blank, a semicolon, a brace or the start of the
    // sheet. "background-color:" has a hyphen there and is not taken for a text colour.
    static const QRegularExpression sheetColour(QStringLiteral("(^|[\\s;{])color\\s*:"));
    QStringList found;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (!shown(widget) || widget->styleSheet().isEmpty() ||
            !widget->testAttribute(Qt::WA_SetPalette))
            continue;
        auto *label = qobject_cast<QLabel *>(widget);
        auto *button = qobject_cast<QAbstractButton *>(widget);
        // Only a text has a colour to lose.
        if (!(label && !label->text().trimmed().isEmpty()) &&
            !(button && !button->text().trimmed().isEmpty()))
            continue;
        const QPalette::ColorRole role = label ? QPalette::WindowText : QPalette::ButtonText;
        // The mask marks the roles that were set on this palette rather than inherited. A widget
        // that was given only a background colour has the palette attribute too, but is passed
        // over here.
        if (!(widget->palette().resolveMask() & (quint64(1) << role)))
            continue;
        if (sheetColour.match(widget->styleSheet()).hasMatch())
            continue;
        found << QStringLiteral("text colour set in code beside the style sheet of %1")
                     .arg(describe(widget));
    }
    return found;
}

// True when no shown widget has a text, a picture, an icon or a progress bar, which also holds for
// a window without shown children. A placeholder does not count as content, since ownTexts() gives
// a line edit's typed text only.
bool everythingEmpty(QWidget *window)
{
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (!shown(widget))
            continue;
        if (!ownTexts(widget).isEmpty())
            return false;
        if (auto *label = qobject_cast<QLabel *>(widget); label && !label->pixmap().isNull())
            return false;
        if (auto *button = qobject_cast<QAbstractButton *>(widget); button && !button->icon().isNull())
            return false;
        if (qobject_cast<QProgressBar *>(widget))
            return false;
    }
    return true;
}

// Tells whether a picture is one even colour, as when nothing was painted. A null picture counts
// as flat and has to be caught first, since it has no pixel to compare with. Every second pixel of
// every second row is looked at, so a detail one pixel wide can be missed.
bool isFlat(const QImage &picture)
{
    if (picture.isNull())
        return true;
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 2) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); x += 2) {
            if (line[x] != first)
                return false;
        }
    }
    return true;
}

// Reads the first number of a text in any digits and returns -1 if there is none. Commas and the
// Arabic thousands separator inside it are skipped, and any other character ends it: "Total:
// 12,500.75" gives 12500. A minus sign is not read, so "-5" gives 5, and a number too long for the
// type gives 0.
qlonglong firstNumber(const QString &text)
{
    QString digits;
    for (const QChar c : text) {
        const int value = c.digitValue();
        if (value >= 0) {
            digits += QChar(u'0' + value);
        } else if (!digits.isEmpty() &&
                   (c == QLatin1Char(',') || c == QChar(0x066C))) {
            continue; // grouping inside the number
        } else if (!digits.isEmpty()) {
            break;
        }
    }
    return digits.isEmpty() ? -1 : digits.toLongLong();
}

} // namespace JourneyChecks
