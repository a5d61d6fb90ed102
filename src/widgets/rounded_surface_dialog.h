// A dialog drawn as a rounded surface with a border and a soft shadow, without a native title
// bar: its window is transparent around the surface, so the shadow shows and no square corners
// do behind the rounded ones; where no compositor blends windows, the margin shows what the
// window shows behind it. The transparent margin is outside the dialog: a press there
// closes it as a tap on the dimmed window does (unless barrierDismissible is false).
#pragma once

#include <QDialog>
#include <QPixmap>

class RoundedSurfaceDialog : public QDialog
{
    Q_OBJECT
public:
    // The transparent band around the surface that holds the shadow.
    static constexpr int kShadowMargin = 24;

    // The style-sheet rule that keeps the window transparent; subclasses that set a style sheet
    // of their own start it with this rule.
    static const char *const kTransparentBackground;

    explicit RoundedSurfaceDialog(QWidget *parent = nullptr);

    // The surface itself, in the dialog's coordinates.
    QRect surfaceRect() const;
    // Window size for a surface of the given size.
    static QSize windowSizeFor(const QSize &surface);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What the window shows behind the margin, for the next paint (see window_backdrop.h).
    void takeBackdrop();

    QPixmap m_backdrop;
};
