#include "widgets/elevation_shadows.h"

#include "utils/app_elevation.h"
#include "widgets/app_theme_applier.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QHash>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QtMath>
#include <qdrawutil.h>

#include <optional>

namespace ElevationShadows {

namespace {

constexpr char kShadowName[] = "elevationShadow";
constexpr char kPainterName[] = "elevationShadowPainter";

// How far the shadow reaches past its box (and its blur into it).
int spreadOf(const Cast &cast)
{
    return qCeil(cast.blurRadius);
}

// The corner of a shadow image: the box's rounded corner with the blur around it.
int cornerOf(const Cast &cast)
{
    return cast.radius + 2 * spreadOf(cast);
}

// The smallest box whose shadow stretches from a shadow image: its corners, and a straight
// middle one pixel long each way.
int stretchableSide(const Cast &cast)
{
    return 2 * (cast.radius + spreadOf(cast)) + 1;
}

QRectF shadowRect(const Cast &cast, const QRect &box)
{
    const int spread = spreadOf(cast);
    return QRectF(box).translated(cast.offset).adjusted(-spread, -spread, spread, spread);
}

// The shadow images made so far; they go with the application, as pixmaps must.
class ShadowImages : public QObject
{
public:
    using QObject::QObject;
    static QHash<QString, QPixmap> &made()
    {
        static QPointer<ShadowImages> images;
        if (!images)
            images = new ShadowImages(qApp);
        return images->m_made;
    }

private:
    QHash<QString, QPixmap> m_made;
};

// The shadow of a box of the given size, as the toolkit's drop shadow casts it: made once per
// look (and per short side of a box too small to stretch one that way).
QPixmap shadowImage(const Cast &cast, const QSize &box)
{
    QHash<QString, QPixmap> &made = ShadowImages::made();
    const QString key = QStringLiteral("%1 %2 %3 %4 %5x%6")
                            .arg(cast.colour.rgba())
                            .arg(cast.blurRadius)
                            .arg(cast.radius)
                            .arg(int(cast.squareTop))
                            .arg(box.width())
                            .arg(box.height());
    if (const auto found = made.constFind(key); found != made.constEnd())
        return *found;
    const int spread = spreadOf(cast);
    const QSize size(box.width() + 2 * spread, box.height() + 2 * spread);
    // The toolkit's own drop shadow, cast far enough below the box to be cut out alone.
    const int away = size.height() + 8;
    QImage drawn(size.width(), away + size.height(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(box)), cast.radius, cast.radius);
        if (cast.squareTop) {
            QPainterPath top;
            top.addRect(0, 0, box.width(), qMin(box.height(), cast.radius));
            shape = shape.united(top);
        }
        QGraphicsScene scene;
        QGraphicsPathItem *item = scene.addPath(shape, Qt::NoPen, QBrush(Qt::black));
        auto *shadow = new QGraphicsDropShadowEffect;
        shadow->setColor(cast.colour);
        shadow->setBlurRadius(cast.blurRadius);
        shadow->setOffset(0, away);
        item->setGraphicsEffect(shadow);
        QPainter painter(&drawn);
        scene.render(&painter, QRectF(drawn.rect()),
                     QRectF(-spread, -spread, drawn.width(), drawn.height()));
    }
    const QImage image = drawn.copy(0, away, size.width(), size.height());
    // The looks of a run are few (a card and an app bar in two themes); boxes too small to
    // stretch an image are rare, but each short side is one more.
    if (made.size() > 64)
        made.clear();
    const QPixmap pixmap = QPixmap::fromImage(image);
    made.insert(key, pixmap);
    return pixmap;
}

void paintShadow(QPainter &painter, const Cast &cast, const QRect &box)
{
    // Along a side at least as long as a stretchable box's, the image's straight middle
    // stretches; a shorter side is drawn as long as the image was made.
    const int side = stretchableSide(cast);
    const QPixmap image =
        shadowImage(cast, QSize(qMin(box.width(), side), qMin(box.height(), side)));
    const int corner = cornerOf(cast);
    const int across = box.width() >= side ? corner : 0;
    const int down = box.height() >= side ? corner : 0;
    const QMargins margins(across, down, across, down);
    qDrawBorderPixmap(&painter, shadowRect(cast, box).toAlignedRect(), margins, image,
                      image.rect(), margins, QTileRules(Qt::StretchTile));
}

// Paints the shadows of a widget's marked frames after the widget's own paint and before the
// frames themselves, so each lies under its frame as the frame's own shadow did.
class ShadowPainter : public QObject
{
public:
    explicit ShadowPainter(QWidget *parent) : QObject(parent)
    {
        setObjectName(QLatin1String(kPainterName));
        parent->installEventFilter(this);
    }
    static ShadowPainter *of(QWidget *parent)
    {
        auto *painter = parent->findChild<ShadowPainter *>(QLatin1String(kPainterName),
                                                           Qt::FindDirectChildrenOnly);
        return painter ? painter : new ShadowPainter(parent);
    }
    void add(QWidget *frame)
    {
        if (!m_frames.contains(frame))
            m_frames.append(frame);
    }
    void remove(QWidget *frame)
    {
        m_frames.removeAll(frame);
        m_painted.remove(frame);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != parent())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::ChildRemoved) {
            // A frame deleted (or moved away) leaves its shadow behind its own area: that part
            // is painted again. No such notice comes while the widget itself is being deleted.
            const QObject *child = static_cast<QChildEvent *>(event)->child();
            if (const auto painted = m_painted.constFind(child); painted != m_painted.constEnd()) {
                widget->update(*painted);
                m_painted.erase(painted);
            }
            m_frames.removeIf([child](const QPointer<QWidget> &frame) {
                return !frame || frame.data() == child;
            });
        }
        if (event->type() != QEvent::Paint || m_frames.isEmpty())
            return false;
        const QRegion region = static_cast<QPaintEvent *>(event)->region();
        // A scroll area's view is painted by the area, which hears of the paint after us.
        const auto *area = qobject_cast<const QAbstractScrollArea *>(widget->parentWidget());
        if (area && area->viewport() == widget) {
            paintShadows(widget, region);
            return false;
        }
        // Otherwise the widget paints itself first (a page that paints its own background
        // would cover the shadows), then the shadows go on it, and the frames on them.
        static_cast<QObject *>(widget)->event(event);
        paintShadows(widget, region);
        return true;
    }

private:
    void paintShadows(QWidget *widget, const QRegion &region);

    QList<QPointer<QWidget>> m_frames;
    QHash<const QObject *, QRect> m_painted;
};

// Held by a marked frame: what it casts, and the repaints its parent owes when it moves,
// resizes, shows, hides or changes parent (the shadow reaches past the frame's own area).
class Caster : public QObject
{
public:
    explicit Caster(QWidget *frame) : QObject(frame), m_frame(frame)
    {
        setObjectName(QLatin1String(kShadowName));
        frame->installEventFilter(this);
        joinParent();
    }

    const Cast &cast() const { return m_cast; }
    void setCast(const Cast &cast)
    {
        if (cast == m_cast)
            return;
        const QRect box = m_frame->geometry();
        repaintAround(box);
        m_cast = cast;
        repaintAround(box);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_frame)
            return false;
        switch (event->type()) {
        case QEvent::Move: {
            const auto *move = static_cast<QMoveEvent *>(event);
            repaintAround(QRect(move->oldPos(), m_frame->size()));
            repaintAround(m_frame->geometry());
            break;
        }
        case QEvent::Resize: {
            const auto *resize = static_cast<QResizeEvent *>(event);
            repaintAround(QRect(m_frame->pos(), resize->oldSize()));
            repaintAround(m_frame->geometry());
            break;
        }
        case QEvent::Show:
        case QEvent::Hide:
            repaintAround(m_frame->geometry());
            break;
        case QEvent::ParentAboutToChange:
            repaintAround(m_frame->geometry());
            if (QWidget *parent = m_frame->parentWidget())
                ShadowPainter::of(parent)->remove(m_frame);
            break;
        case QEvent::ParentChange:
            joinParent();
            repaintAround(m_frame->geometry());
            break;
        default:
            break;
        }
        return false;
    }

private:
    void joinParent()
    {
        if (QWidget *parent = m_frame->parentWidget())
            ShadowPainter::of(parent)->add(m_frame);
    }
    void repaintAround(const QRect &box)
    {
        QWidget *parent = m_frame->parentWidget();
        if (!parent || !m_cast.colour.isValid() || box.isEmpty() || !parent->isVisible())
            return;
        parent->update(shadowRect(m_cast, box).toAlignedRect());
    }

    QWidget *m_frame;
    Cast m_cast;
};

Caster *casterOf(const QWidget *widget)
{
    return widget->findChild<Caster *>(QLatin1String(kShadowName), Qt::FindDirectChildrenOnly);
}

void ShadowPainter::paintShadows(QWidget *widget, const QRegion &region)
{
    std::optional<QPainter> painter;
    for (const QPointer<QWidget> &frame : std::as_const(m_frames)) {
        if (!frame || frame->parentWidget() != widget || frame->isHidden())
            continue;
        const std::optional<Cast> cast = castOf(frame);
        if (!cast)
            continue;
        const QRect reach = shadowRect(*cast, frame->geometry()).toAlignedRect();
        m_painted.insert(frame.data(), reach);
        if (!region.intersects(reach))
            continue;
        if (!painter)
            painter.emplace(widget);
        paintShadow(*painter, *cast, frame->geometry());
    }
}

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
    // corners under the cards while scrolling), and a rounded frame's corner drawn again in the
    // thin strip a step uncovers can differ by a shade from the copy beside it. The area around
    // a widget with a shadow repaints its whole view after each scroll step instead.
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
    // A frame with an effect of its own keeps it, and casts no shadow of ours beside it.
    if (kind == Kind::none || widget->graphicsEffect())
        return false;
    const AppTheme &theme = AppThemeApplier::current();
    Cast cast;
    if (kind == Kind::card) {
        const BoxShadow main = AppElevation::card(theme.brightness).first();
        cast = {main.colour, main.offset, main.blurRadius, theme.card.radius, false};
    } else {
        // Elevation 4: a short, soft shadow along the bar's lower edge.
        cast = {theme.appBar.shadow, QPointF(0, 2), 2.5 * theme.appBar.elevation,
                theme.appBar.bottomRadius, true};
    }
    Caster *caster = casterOf(widget);
    if (!caster)
        caster = new Caster(widget);
    caster->setCast(cast);
    return true;
}

std::optional<Cast> castOf(const QWidget *widget)
{
    if (widget->graphicsEffect())
        return std::nullopt;
    const Caster *caster = casterOf(widget);
    if (!caster || !caster->cast().colour.isValid())
        return std::nullopt;
    return caster->cast();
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
        if (casterOf(widget))
            applyTo(widget);
    }
}

} // namespace ElevationShadows
