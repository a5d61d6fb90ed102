#include "widgets/start_alignment.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QtMath>

namespace {

class Follower : public QObject
{
public:
    Follower(QLabel *label, Qt::Alignment vertical)
        : QObject(label), m_vertical(vertical), m_base(label->contentsMargins())
    {
        label->installEventFilter(this);
        align(label);
        keepRoom(label);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutDirectionChange)
            align(static_cast<QLabel *>(watched));
        else if (event->type() == QEvent::FontChange && !m_roomPending) {
            // Not from inside the font change: style-sheet polishing sends it while the label
            // is being set up, and changing margins then upsets the label's text document.
            m_roomPending = true;
            QMetaObject::invokeMethod(
                this,
                [this, label = static_cast<QLabel *>(watched)] {
                    m_roomPending = false;
                    keepRoom(label);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

    QMargins base() const { return m_base; }

private:
    void align(QLabel *label) const
    {
        const Qt::Alignment side =
            label->layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
        label->setAlignment(side | Qt::AlignAbsolute | m_vertical);
    }

    // Margins the caller set stay where they are already wide enough.
    void keepRoom(QLabel *label) const
    {
        const int room = StartAlignment::overhangRoom(label->font());
        label->setContentsMargins(qMax(m_base.left(), room), m_base.top(),
                                  qMax(m_base.right(), room), m_base.bottom());
    }

    Qt::Alignment m_vertical;
    QMargins m_base;
    bool m_roomPending = false;
};

} // namespace

namespace StartAlignment {

void apply(QLabel *label, Qt::Alignment vertical)
{
    // Follower has no meta-object of its own, so findChild would take any child for one (a
    // selectable label's text control); dynamic_cast tells them apart.
    for (QObject *child : label->children()) {
        if (auto *old = dynamic_cast<Follower *>(child)) {
            // The room it added is not the caller's margin.
            label->setContentsMargins(old->base());
            delete old;
            break;
        }
    }
    new Follower(label, vertical);
}

int overhangRoom(const QFont &font)
{
    // Measured on Vazirmatn from 12 to 20 pixels: a final heh or yeh reaches up to about a
    // quarter of the pixel size past the line's end; a third leaves room for antialiasing.
    // The size asked for is enough: asking the matched face (QFontInfo) loads its font engine
    // on every font change, also for the fonts a label passes through while it is set up and
    // never draws with.
    qreal pixels = font.pixelSize();
    if (pixels <= 0) {
        const QScreen *screen = QGuiApplication::primaryScreen();
        pixels = font.pointSizeF() * (screen ? screen->logicalDotsPerInchY() : 96.0) / 72.0;
    }
    return qCeil(pixels / 3.0);
}

} // namespace StartAlignment
