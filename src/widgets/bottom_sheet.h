// The desktop form of a bottom sheet: a borderless dialog anchored to its window's lower edge,
// top corners rounded, in the surface colour, as wide as the window up to a limit. Shown with
// presentDialog, so the window is dimmed and a tap outside closes it.
#pragma once

#include <QDialog>
#include <QPointer>

class QVBoxLayout;

class BottomSheet : public QDialog
{
    Q_OBJECT
public:
    // context: any widget of the window the sheet belongs to.
    BottomSheet(QWidget *context, int maxWidth = 720);

    // The sheet's own column; callers add their rows here.
    QVBoxLayout *column() const { return m_column; }
    // A small grab handle at the top, as sheets that can be dragged show.
    void addDragHandle();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QVBoxLayout *m_column = nullptr;
    QPointer<QWidget> m_window;
    int m_maxWidth;
};
