// A page clipped to a rounded card. A widget mask has no antialiasing, so a page's coloured top
// (the app bar) would end in a staircase at the card's rounded corners: the page is clipped a
// half pixel outside the border's inner edge and the border is drawn again, smooth, over it.
#pragma once

#include <QRegion>
#include <QWidget>

namespace RoundedCardEdge {

// The mask of a page of this size standing one pixel inside a card whose outer corners have
// radius outerRadius: a pixel is kept when its centre lies within half a pixel outside the
// border's inner edge, so the page reaches under the border and no card colour shows between.
QRegion pageMask(const QSize &size, int outerRadius);

} // namespace RoundedCardEdge

// The card's one-pixel border, drawn over the page it holds; it takes no mouse events. It covers
// its parent whole, following its size, unless placed with setGeometry after setFollowsParent(false).
class CardBorderOverlay : public QWidget
{
public:
    CardBorderOverlay(QWidget *parent, int outerRadius);
    void setFollowsParent(bool follows);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int m_radius;
    bool m_followsParent = true;
};
