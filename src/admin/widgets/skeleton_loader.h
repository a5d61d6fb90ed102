// A pulsing placeholder while the admin dashboard loads: a rounded rectangle whose grey goes
// light and back every 3 s. The pulse starts when first shown and ends with the widget.
#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace admin {

class SkeletonLoader : public QWidget
{
    Q_OBJECT
public:
    // width < 0: fills the width offered.
    SkeletonLoader(int width, int height, int cornerRadius, QWidget *parent = nullptr);

    QColor currentColor() const { return m_colour; }
    bool isAnimating() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    int m_radius;
    QColor m_colour;
    QVariantAnimation *m_animation = nullptr;
};

} // namespace admin
