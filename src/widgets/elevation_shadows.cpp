#include "widgets/elevation_shadows.h"

#include "utils/app_elevation.h"
#include "widgets/app_theme_applier.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QScrollBar>

namespace ElevationShadows {

namespace {

constexpr char kShadowName[] = "elevationShadow";

class Watcher : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if ((event->type() == QEvent::Polish || event->type() == QEvent::Show) &&
            watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            applyTo(widget);
            if (event->type() == QEvent::Show && widget->graphicsEffect())
                repaintScrollAreaWhole(widget);
        }
        return false;
    }

private:
    // A scroll area moves its content by copying the pixels already on screen; a shadow drawn
    // by an effect reaches past its widget, and the copy leaves pieces of it behind (grey
    // corners under the cards while scrolling). The area around a shadowed widget repaints its
    // whole view after each scroll step instead.
    static void repaintScrollAreaWhole(QWidget *widget)
    {
        for (QWidget *p = widget->parentWidget(); p; p = p->parentWidget()) {
            auto *area = qobject_cast<QAbstractScrollArea *>(p);
            if (!area)
                continue;
            if (area->property("repaintsWholeOnScroll").toBool())
                return;
            area->setProperty("repaintsWholeOnScroll", true);
            QWidget *view = area->viewport();
            for (QScrollBar *bar : {area->verticalScrollBar(), area->horizontalScrollBar()})
                QObject::connect(bar, &QScrollBar::valueChanged, view, [view] { view->update(); });
            return;
        }
    }
};

enum class Kind { none, card, appBar };

Kind kindOf(const QWidget *widget)
{
    if (!qobject_cast<const QFrame *>(widget))
        return Kind::none;
    if (widget->property("card").toBool())
        return Kind::card;
    if (widget->property("appBar").toBool())
        return Kind::appBar;
    return Kind::none;
}

} // namespace

bool applyTo(QWidget *widget)
{
    const Kind kind = kindOf(widget);
    if (kind == Kind::none)
        return false;
    auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(widget->graphicsEffect());
    if (!shadow) {
        // A frame with an effect of its own keeps it.
        if (widget->graphicsEffect())
            return false;
        shadow = new QGraphicsDropShadowEffect(widget);
        shadow->setObjectName(QLatin1String(kShadowName));
        widget->setGraphicsEffect(shadow);
    } else if (shadow->objectName() != QLatin1String(kShadowName)) {
        return false;
    }
    const AppTheme &theme = AppThemeApplier::current();
    if (kind == Kind::card) {
        const BoxShadow main = AppElevation::card(theme.brightness).first();
        shadow->setColor(main.colour);
        shadow->setOffset(main.offset);
        shadow->setBlurRadius(main.blurRadius);
    } else {
        // Elevation 4: a short, soft shadow along the bar's lower edge.
        shadow->setColor(theme.appBar.shadow);
        shadow->setOffset(0, 2);
        shadow->setBlurRadius(2.5 * theme.appBar.elevation);
    }
    return true;
}

void install()
{
    static Watcher *watcher = nullptr;
    if (watcher || !qApp)
        return;
    watcher = new Watcher(qApp);
    qApp->installEventFilter(watcher);
}

void refresh()
{
    for (QWidget *widget : QApplication::allWidgets()) {
        if (auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(widget->graphicsEffect());
            shadow && shadow->objectName() == QLatin1String(kShadowName))
            applyTo(widget);
    }
}

} // namespace ElevationShadows
