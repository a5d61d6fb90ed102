// The desktop form of a bottom sheet: a borderless dialog anchored to its window's lower edge,
// top corners rounded, in the surface colour, as wide as the window up to a limit, casting a
// soft shadow upwards over what the window shows behind its band (see window_backdrop.h).
// Shown with presentDialog, so the window is dimmed and a tap outside
// closes it. Dragged down by the pointer it follows; let go past kCloseFraction of its height
// it closes (rejected, like any dismissal), short of that it springs back.
#pragma once

#include <QDialog>
#include <QPixmap>
#include <QPointer>

class QVBoxLayout;
class MotionValue;

class BottomSheet : public QDialog
{
    Q_OBJECT
public:
    // The band above the sheet that holds its shadow; outside the sheet for pointer presses.
    static constexpr int kShadowMargin = 16;
    static constexpr qreal kCloseFraction = 0.4;
    static constexpr int kSpringBackMs = 200;

    // context: any widget of the window the sheet belongs to.
    BottomSheet(QWidget *context, int maxWidth = 720);

    // The sheet's own column; callers add their rows here.
    QVBoxLayout *column() const { return m_column; }
    // A small grab handle at the top, as sheets that can be dragged show.
    void addDragHandle();
    // The sheet itself, in its own coordinates (below the shadow band).
    QRect surfaceRect() const;
    // How far the sheet is drawn below its resting place now (while dragged or springing back).
    int dragOffset() const;
    bool isSpringingBack() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void place();
    void setDragOffset(int offset);
    // What the window shows behind the sheet's band and corners, for the next paint.
    void takeBackdrop();

    QVBoxLayout *m_column = nullptr;
    QPointer<QWidget> m_window;
    int m_maxWidth;
    QRect m_rest;         // the window geometry at rest
    bool m_dragging = false;
    int m_pressY = 0;     // global y of the press that started a drag
    int m_offset = 0;
    MotionValue *m_spring = nullptr;
    QPixmap m_backdrop;
};
