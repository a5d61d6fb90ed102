#include "widgets/settled_layouts.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace SettledLayouts {
namespace {

// Deeper than any page nests its layouts.
constexpr int kRounds = 16;

class Settler : public QObject
{
public:
    using QObject::QObject;

    // How many layout requests have been handled so far.
    int handled() const { return m_handled; }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest) {
            ++m_handled;
        } else if (event->type() == QEvent::UpdateRequest && !m_settling &&
                   watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow()) {
            m_settling = true;
            settle();
            m_settling = false;
        }
        return false;
    }

private:
    int m_handled = 0;
    bool m_settling = false;
};

QPointer<Settler> g_settler;

} // namespace

void beforeEachPaint()
{
    if (g_settler || !qApp)
        return;
    g_settler = new Settler(qApp);
    qApp->installEventFilter(g_settler);
}

void settle()
{
    for (int round = 0; round < kRounds; ++round) {
        const int before = g_settler ? g_settler->handled() : -1;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // Without the counter there is no telling whether a round did anything: one round.
        if (!g_settler || g_settler->handled() == before)
            return;
    }
}

} // namespace SettledLayouts
