// A page opened on its own in a wide window stands in the same column as a page the dashboard
// shows beside its drawer: centred, at most 720 pixels wide, framed as a card on the page
// background. Narrower windows show the page over the whole width.
#pragma once

#include <QPointer>
#include <QWidget>

class CardBorderOverlay;

class PageColumn : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWideFrom = 1100;
    static constexpr int kMaxWidth = 720;

    explicit PageColumn(QWidget *page, QWidget *parent = nullptr);
    QWidget *page() const { return m_page; }
    // Where the page stands inside the column.
    QRect pageRect() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void place();

    QPointer<QWidget> m_page;
    CardBorderOverlay *m_edge = nullptr;
};
