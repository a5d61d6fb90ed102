// A small turning progress ring in one colour, for buttons and pages that wait on the service.
// It turns only while visible.
#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

class BusyRing : public QWidget
{
    Q_OBJECT
public:
    explicit BusyRing(int diameter = 20, QWidget *parent = nullptr);

    void setColor(const QColor &color);
    QColor color() const { return m_color; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_diameter;
    int m_angle = 0;
    QColor m_color = Qt::white;
    QTimer m_timer;
};
