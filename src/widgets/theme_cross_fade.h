// The 200 ms change of theme: just before the new theme takes effect, each shown window is
// covered by a picture of itself in the old theme, which then fades out over the new one.
// Under reduced motion nothing is covered and the change shows at once.
#pragma once

#include <QWidget>

class MotionValue;

class ThemeCrossFade : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kDurationMs = 200;

    // Covers every shown top-level window; answers how many were covered.
    static int coverShownWindows();

    explicit ThemeCrossFade(QWidget *window);
    // 1 while the old look is fully shown, 0 when it has faded.
    qreal opacity() const;
    bool isRunning() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPixmap m_before;
    MotionValue *m_fade;
};
