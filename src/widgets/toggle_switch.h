// The application's on/off switch. The plain look fills its track with the theme's primary
// colour when on; the marked look (notification preferences) is green when on and grey when
// off, with a check or a cross on its thumb so the state does not rest on colour alone. The
// thumb sits at the end side when on, in either writing direction.
#pragma once

#include <QAbstractButton>

class ToggleSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Look { plain, marked };

    explicit ToggleSwitch(QWidget *parent = nullptr, Look look = Look::plain);

    Look look() const { return m_look; }
    // Track colour for the current state in the theme in effect.
    QColor trackColour() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look m_look;
};
