#include "widgets/label_elision.h"

#include "widgets/app_icons.h"
#include "widgets/own_direction_text.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStylePainter>
#include <QTextDocument>

#include <optional>

namespace {

// QFrame::drawFrame is protected; the label's frame and style-sheet box are drawn by it.
struct FramePainter : QFrame
{
    static void draw(QLabel *label, QPainter *painter)
    {
        (label->*(&FramePainter::drawFrame))(painter);
    }
};

bool plainText(const QLabel *label)
{
    if (!label->pixmap().isNull())
        return false;
    const QString &text = label->text();
    if (text.isEmpty())
        return false;
    switch (label->textFormat()) {
    case Qt::PlainText:
        return true;
    case Qt::AutoText:
        return !Qt::mightBeRichText(text);
    default:
        return false;
    }
}

QRect textRect(const QLabel *label)
{
    const int margin = label->margin();
    return label->contentsRect().adjusted(margin, margin, -margin, -margin);
}

// QComboBox::initStyleOption is protected; taken as a member of QComboBox it is called on any.
struct ComboOption : QComboBox
{
    using QComboBox::initStyleOption;
};

// A combo box paints as QComboBox does, with the painter in its direction, and draws its
// drop-down arrow itself.
// - The style sheet aligns the current text by the painter's direction, and a painter that does
//   not start on the widget (a card's shadow effect paints its children through one of its own)
//   is left to right: the text then stands at the far end from its start.
// - A style-sheet drop-down box with a look of its own (the theme gives it one) shows only a
//   down-arrow image and there is none, so without this no combo shows an arrow. The app's
//   triangle goes in its place, in the text's colour, at the box's end side.
void paintCombo(QComboBox *combo)
{
    QStylePainter painter(combo);
    painter.setLayoutDirection(combo->layoutDirection());
    painter.setPen(combo->palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    (combo->*(&ComboOption::initStyleOption))(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect arrow = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                       QStyle::SC_ComboBoxArrow, combo);
    const int side = qMin(arrow.width(), arrow.height());
    if (side > 0) {
        const QPixmap triangle = appIconPixmap(AppIcon::arrowDropDown, side,
                                               option.palette.color(QPalette::ButtonText),
                                               combo->devicePixelRatioF());
        painter.drawPixmap(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter,
                                               QSize(side, side), arrow),
                           triangle);
    }
    if (combo->currentIndex() < 0 && !combo->placeholderText().isEmpty()) {
        option.palette.setBrush(QPalette::ButtonText, option.palette.placeholderText());
        option.currentText = combo->placeholderText();
    }
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

class Watcher : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        if (auto *combo = qobject_cast<QComboBox *>(watched)) {
            paintCombo(combo);
            return true;
        }
        auto *label = qobject_cast<QLabel *>(watched);
        if (!label)
            return false;
        if (!plainText(label) || label->hasSelectedText()) {
            clearShown(label);
            return false;
        }
        const QString text = label->text();
        const bool lines = label->wordWrap() || text.contains(QLatin1Char('\n'));
        const std::optional<Qt::LayoutDirection> own = OwnDirectionText::of(text);
        const Qt::LayoutDirection direction = own.value_or(label->layoutDirection());
        // Lines of their own may differ in direction; only a one-paragraph text is turned.
        const bool turned =
            direction != label->layoutDirection() && !text.contains(QLatin1Char('\n'));
        const QRect rect = textRect(label);
        const QFontMetrics metrics = label->fontMetrics();
        const bool overflows = !lines && metrics.horizontalAdvance(text) > rect.width();
        if (!turned && !overflows) {
            clearShown(label);
            return false;
        }
        const QString shown = overflows ? LabelElision::fitted(text, metrics, rect.width()) : text;
        if (overflows)
            label->setProperty("shownText", shown);
        else
            clearShown(label);

        QPainter painter(label);
        FramePainter::draw(label, &painter);
        // The base direction of the text itself: its full stop and the ellipsis land at its
        // logical end. The side it is aligned to stays the screen's.
        painter.setLayoutDirection(direction);
        Qt::Alignment align = QStyle::visualAlignment(label->layoutDirection(), label->alignment());
        if (label->wordWrap())
            align |= Qt::Alignment(Qt::TextWordWrap);
        label->style()->drawItemText(&painter, rect, int(align), label->palette(),
                                     label->isEnabled(), shown, label->foregroundRole());
        return true;
    }

private:
    static void clearShown(QLabel *label)
    {
        if (!label->property("shownText").toString().isEmpty())
            label->setProperty("shownText", QString());
    }
};

// Texts the style draws (buttons, check boxes, a combo box's current item) end in an ellipsis
// where they do not fit, the same way, instead of running under an icon or out of the box.
class FittingStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    void drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &palette,
                      bool enabled, const QString &text,
                      QPalette::ColorRole role = QPalette::NoRole) const override
    {
        QString shown = text;
        if (!(flags & Qt::TextWordWrap) && !text.isEmpty() && !text.contains(QLatin1Char('\n'))) {
            const QFontMetrics metrics(painter->font());
            const int mnemonic = flags & Qt::TextShowMnemonic;
            if (metrics.size(mnemonic, text).width() > rect.width())
                shown = metrics.elidedText(text, Qt::ElideRight, qMax(0, rect.width()), mnemonic);
        }
        QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, shown, role);
    }
};

} // namespace

namespace LabelElision {

QString fitted(const QString &text, const QFontMetrics &metrics, int width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    const QString elided = metrics.elidedText(text, Qt::ElideRight, qMax(0, width));
    if (metrics.horizontalAdvance(elided) <= width)
        return elided;
    const QString ellipsis(QChar(0x2026));
    return metrics.horizontalAdvance(ellipsis) <= width ? ellipsis : QString();
}

void install()
{
    static QPointer<Watcher> watcher;
    if (watcher || !qApp)
        return;
    watcher = new Watcher(qApp);
    qApp->installEventFilter(watcher);
    // A style made anew from the current one's key: the application deletes the style it
    // replaces, which must not be the proxy's base.
    if (!dynamic_cast<FittingStyle *>(QApplication::style())) {
        if (QStyle *base = QStyleFactory::create(QApplication::style()->name()))
            QApplication::setStyle(new FittingStyle(base));
    }
}

} // namespace LabelElision
