#include "widgets/label_elision.h"

#include "utils/app_theme.h"
#include "widgets/app_icons.h"
#include "widgets/app_theme_applier.h"
#include "widgets/own_direction_text.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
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

// A push button the style draws (a dialog's buttons, "Try again") is filled in the primary
// colour when it is the default one and tinted with it otherwise.
bool filledButton(const QStyleOptionButton &button)
{
    return button.features & QStyleOptionButton::DefaultButton;
}

// Texts the style draws (buttons, check boxes, a combo box's current item) end in an ellipsis
// where they do not fit, the same way, instead of running under an icon or out of the box.
// Check boxes and plain push buttons wear the theme's colours: the platform's grey bevel and
// white box stood beside the application's own buttons, and in dark pages.
class FittingStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override
    {
        if (element == PE_IndicatorCheckBox) {
            paintCheckBox(*option, painter);
            return;
        }
        if (element == PE_PanelButtonCommand && qobject_cast<const QPushButton *>(widget)) {
            const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
            if (button && !(button->features & QStyleOptionButton::Flat)) {
                paintButton(*button, painter);
                return;
            }
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override
    {
        if (element == CE_PushButtonLabel && qobject_cast<const QPushButton *>(widget)) {
            if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option)) {
                if (!(button->features & QStyleOptionButton::Flat)) {
                    const AppColorScheme &scheme = AppThemeApplier::current().scheme;
                    QStyleOptionButton copy(*button);
                    copy.palette.setColor(QPalette::Active, QPalette::ButtonText,
                                          filledButton(*button) ? scheme.onPrimary : scheme.primary);
                    copy.palette.setColor(QPalette::Inactive, QPalette::ButtonText,
                                          filledButton(*button) ? scheme.onPrimary : scheme.primary);
                    QProxyStyle::drawControl(element, &copy, painter, widget);
                    return;
                }
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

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

private:
    static void paintButton(const QStyleOptionButton &button, QPainter *painter)
    {
        const AppColorScheme &scheme = AppThemeApplier::current().scheme;
        const bool enabled = button.state & State_Enabled;
        const bool pressed = button.state & (State_Sunken | State_On);
        const bool hovered = button.state & State_MouseOver;
        QColor fill;
        if (!enabled)
            fill = withOpacity(scheme.onSurface, 0.12);
        else if (filledButton(button))
            fill = pressed ? scheme.primary.darker(115) : hovered ? scheme.primary.lighter(112) : scheme.primary;
        else
            fill = withOpacity(scheme.primary, pressed ? 0.22 : hovered ? 0.16 : 0.10);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawRoundedRect(QRectF(button.rect).adjusted(1, 1, -1, -1), 10, 10);
        painter->restore();
    }

    static void paintCheckBox(const QStyleOption &option, QPainter *painter)
    {
        const AppColorScheme &scheme = AppThemeApplier::current().scheme;
        const QRectF box = QRectF(option.rect).adjusted(1.5, 1.5, -1.5, -1.5);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (!(option.state & State_Enabled))
            painter->setOpacity(0.38);
        if (option.state & (State_On | State_NoChange)) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(scheme.primary);
            painter->drawRoundedRect(box, 4, 4);
            QPen mark(scheme.onPrimary, qMax(1.6, box.width() / 8));
            mark.setCapStyle(Qt::RoundCap);
            mark.setJoinStyle(Qt::RoundJoin);
            painter->setPen(mark);
            if (option.state & State_NoChange) {
                painter->drawLine(QPointF(box.left() + box.width() * 0.25, box.center().y()),
                                  QPointF(box.right() - box.width() * 0.25, box.center().y()));
            } else {
                const QPointF tick[] = {
                    {box.left() + box.width() * 0.22, box.top() + box.height() * 0.52},
                    {box.left() + box.width() * 0.42, box.top() + box.height() * 0.72},
                    {box.left() + box.width() * 0.78, box.top() + box.height() * 0.30}};
                painter->drawPolyline(tick, 3);
            }
        } else {
            painter->setPen(QPen(withOpacity(scheme.onSurface, 0.6), 1.5));
            painter->setBrush(scheme.surface);
            painter->drawRoundedRect(box, 4, 4);
        }
        painter->restore();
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
