// The one bar at the top of a page: the back control at the start side, the title centred over
// the whole bar (beside the back control when the actions leave no room to centre it), icon
// actions at the end side, and optionally a second row under them (tabs). It wears the theme's
// app-bar colours, square at the top and rounded at the bottom, and mirrors right to left with
// its layout, so every page the user opens has the same header.
#pragma once

#include <QFrame>

class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;

class AppBar : public QFrame
{
    Q_OBJECT
public:
    explicit AppBar(QWidget *parent = nullptr, const QString &title = QString());

    QToolButton *backButton() const { return m_back; }
    QLabel *titleLabel() const { return m_title; }
    void setTitle(const QString &title);
    // Pages reached without a way back (a tab of the home) hide the back control; the title
    // stays centred.
    void setBackVisible(bool visible);

    // An icon action at the end side, after those added before.
    QToolButton *addAction(const QString &objectName, const QPixmap &icon, const QString &tooltip);
    // Any other widget at the end side (a badge button, a busy ring).
    void addTrailing(QWidget *widget);
    // A row under the title row, across the whole bar.
    void addBelow(QWidget *widget);

    // Whether the title is centred over the whole bar at the present width.
    bool titleCentred() const { return m_centred; }

Q_SIGNALS:
    void backRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void recolour();
    void balance();

    QVBoxLayout *m_column = nullptr;
    QWidget *m_lead = nullptr;
    QWidget *m_trail = nullptr;
    QHBoxLayout *m_trailRow = nullptr;
    QToolButton *m_back = nullptr;
    QLabel *m_title = nullptr;
    bool m_centred = true;
    bool m_balancing = false;
};
