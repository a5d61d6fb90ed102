// A plain message bar of one background colour with white text, at the bottom of the window,
// that closes by itself after 4 seconds: the account screens' own bars (dark blue for every
// message of the activity log, green and red for outcomes). A new bar replaces the shown one.
#pragma once

#include <QColor>
#include <QWidget>

#include <memory>

class QLabel;

class PlainMessageBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kDisplayMs = 4000;
    static inline const QColor kBlue = QColor(0xFF1565C0);
    static inline const QColor kGreen = QColor(0xFF2E7D32);
    static inline const QColor kRed = QColor(0xFFC62828);

    // Shows a bar over the window of context (objectName "plainMessageBar").
    static PlainMessageBar *show(QWidget *context, const QString &text, const QColor &background);
    ~PlainMessageBar() override;

    QString text() const;
    QColor background() const { return m_background; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PlainMessageBar(QWidget *root, const QString &text, const QColor &background);
    void place();

    QColor m_background;
    QLabel *m_text = nullptr;
    struct Timer;
    std::unique_ptr<Timer> m_timer;
};
