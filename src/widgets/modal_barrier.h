// The dimmed layer over a window while a dialog of it is open: it keeps the window's content
// from being clicked and closes the dialog when the user taps outside it, unless the dialog's
// property barrierDismissible is false.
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

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QDialog> m_dialog;
};
