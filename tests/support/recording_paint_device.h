// A paint device that keeps the texts drawn on it, in order: a test renders a widget or a
// delegate onto it and reads what a person would have seen written, in which colour.
#pragma once

#include <QColor>
#include <QPaintEngine>
#include <QPaintDevice>
#include <QPainter>
#include <QStringList>
#include <QWidget>

// QPainter drives the nested engine, which remembers the pen colour and appends each text item to
// the device's list. The engine points back at its device, so the two must stay together.
class RecordingPaintDevice : public QPaintDevice
{
public:
    struct Drawn
    {
        QString text;
        QColor colour;
        QPointF at; // where the text item starts, in the painter's device coordinates
    };

    // The engine is built before the list it will fill, which is fine because its constructor only
    // stores the pointer.
    explicit RecordingPaintDevice(QSize size = QSize(2000, 2000)) : m_engine(this), m_size(size) {}
    ~RecordingPaintDevice() override = default;

    QPaintEngine *paintEngine() const override { return const_cast<Engine *>(&m_engine); }
    const QList<Drawn> &drawn() const { return m_drawn; }
    QStringList texts() const
    {
        QStringList all;
        for (const Drawn &d : m_drawn)
            all << d.text;
        return all;
    }

    // The texts a widget and its visible children paint.
    static QList<Drawn> drawnBy(QWidget *widget)
    {
        // An empty widget still gets a device of 1 by 1, so the metrics never report a zero size.
        RecordingPaintDevice device(widget->size().expandedTo(QSize(1, 1)));
        // Passing DrawChildren alone leaves out the DrawWindowBackground flag.
        widget->render(&device, QPoint(), QRegion(), QWidget::DrawChildren);
        return device.m_drawn;
    }
    static QStringList textsOf(QWidget *widget)
    {
        QStringList all;
        for (const Drawn &d : drawnBy(widget))
            all << d.text;
        return all;
    }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            // 25.4 mm per inch at 96 dots per inch, in whole numbers: 2000 pixels give 529 mm. It
            // has to agree with the 96 reported below.
            return m_size.width() * 254 / 960;
        case PdmHeightMM:
            return m_size.height() * 254 / 960;
        case PdmNumColors:
            return 0x7fffffff;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    class Engine : public QPaintEngine
    {
    public:
        // Claiming all features keeps QPainter from emulating operations it would otherwise break
        // down before they reach the engine.
        explicit Engine(RecordingPaintDevice *owner)
            : QPaintEngine(QPaintEngine::AllFeatures), m_owner(owner)
        {
        }
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &state) override
        {
            // The pen is read only when marked as changed, so its last colour stays valid for the
            // text items that follow.
            if (state.state() & QPaintEngine::DirtyPen)
                m_pen = state.pen().color();
        }
        // Pure virtual in QPaintEngine, so it needs a body even though pixmaps are not recorded.
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawTextItem(const QPointF &at, const QTextItem &item) override
        {
            // Qt may split one drawText call into several items, for instance by line, and each
            // becomes its own entry.
            m_owner->m_drawn << Drawn{item.text(), m_pen, at};
        }
        Type type() const override { return QPaintEngine::User; }

    private:
        RecordingPaintDevice *m_owner;
        QColor m_pen;
    };

    Engine m_engine;
    QSize m_size;
    QList<Drawn> m_drawn;
};
