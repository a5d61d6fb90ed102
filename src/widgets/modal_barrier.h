// The dimmed layer over a window while a dialog of it is open: it keeps the window's content
// from being clicked and closes the dialog when the user taps outside it, unless the dialog's
// property barrierDismissible is false. It also keeps the dialog over the window: centred on
// it, and no larger than it, as the window is moved, shrunk or grown again.
#pragma once

#include <QPointer>
#include <QWidget>

class QDialog;

class ModalBarrier : public QWidget
{
    Q_OBJECT
public:
    // Covers window until dialog finishes; a tap on it rejects the dialog.
    ModalBarrier(QWidget *window, QDialog *dialog);

    // A plain dialog keeps this far from the window's edges; one that draws its own transparent
    // band around its surface may reach them.
    static constexpr int kDialogMargin = 16;

    // Places the dialog centred over the window, at the size it asked for but no larger than
    // the window allows. Runs before the dialog shows and again whenever the window moves or
    // changes size; a sheet that places itself is left alone.
    void fitDialog();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QDialog> m_dialog;
    QSize m_wanted; // the size the dialog asked for, before any fitting
    QSize m_placed; // the size fitting gave it last
    QSize m_least;  // the least size the dialog set for itself
    QSize m_openedOn; // the window's size when the dialog was first placed
};
