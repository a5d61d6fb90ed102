// Keeps content readable on wide windows. ContentWidth centres its child and limits it to 680
// logical pixels on expanded and large windows and leaves it alone on narrower ones;
// CenteredContent always centres its child within a maximum width the caller gives.
#pragma once

#include <QPointer>
#include <QWidget>

class CenteredContent : public QWidget
{
    Q_OBJECT
public:
    CenteredContent(QWidget *child, int maxWidth, QWidget *parent = nullptr);
    QWidget *child() const { return m_child; }
    int maxWidth() const { return m_maxWidth; }
    // 0: no limit.
    void setMaxWidth(int maxWidth);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    void followHeightForWidth();

    QPointer<QWidget> m_child;
    int m_maxWidth = 0;
};

class ContentWidth : public CenteredContent
{
    Q_OBJECT
public:
    explicit ContentWidth(QWidget *child, QWidget *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void follow();
    QPointer<QWidget> m_watchedWindow;
};
