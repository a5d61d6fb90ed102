// A small indeterminate progress circle: an arc turning while the widget is shown.
#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

class BusyIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit BusyIndicator(int diameter = 32, QWidget *parent = nullptr);
    // Invalid: the theme's primary colour.
    void setColour(const QColor &colour);
    QSize sizeHint() const override { return QSize(m_diameter, m_diameter); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_diameter;
    int m_angle = 0;
    QColor m_colour;
    QTimer m_timer;
};
