// A spinner alone over the dimmed window while a long step runs: a frameless window of the
// spinner's size with no surface of its own. Where no compositor blends windows its transparent
// square would show black (or, under the application's dialog background, a light square), so it
// paints what the window shows behind it first (see window_backdrop.h).
#pragma once

#include <QDialog>
#include <QPixmap>

class SpinnerDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SpinnerDialog(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void takeBackdrop();

    QPixmap m_backdrop;
};
