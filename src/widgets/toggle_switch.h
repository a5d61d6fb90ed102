// The application's on/off switch. The plain look fills its track with the theme's primary
// colour when on; the marked look (notification preferences) is green when on and grey when
// off, with a check or a cross on its thumb so the state does not rest on colour alone. The
// thumb sits at the end side when on, in either writing direction.
#pragma once

#include <QAbstractButton>

class QPainter;

class ToggleSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Look { plain, marked };

    explicit ToggleSwitch(QWidget *parent = nullptr, Look look = Look::plain);

    Look look() const { return m_look; }
    // Track colour for the current state in the theme in effect.
    QColor trackColour() const;
    static QColor trackColour(Look look, bool checked);
    // The switch drawn into a rectangle (also for switches painted inside list cards).
    static void paintSwitch(QPainter &painter, const QRectF &rect, Look look, bool checked,
                            bool enabled, Qt::LayoutDirection direction);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look m_look;
};
