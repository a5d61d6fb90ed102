// Wraps an editing screen and shows, in its place, a page with nothing but a red lock and the
// restriction notice whenever the signed-in accountant's rights do not allow that screen.
// It follows PermissionProvider: a change of rights switches at once, both ways. The rule
// itself is PermissionProvider::canUseScreen.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class PermissionProvider;
class QLabel;
class QStackedLayout;

class ScreenGuard : public QWidget
{
    Q_OBJECT
public:
    // Takes ownership of screen.
    ScreenGuard(PermissionProvider *permissions, QString screenId, QWidget *screen,
                QWidget *parent = nullptr);

    bool isShowingScreen() const;
    QWidget *guardedScreen() const { return m_screen; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void decide();
    void retranslate();

    QPointer<PermissionProvider> m_permissions;
    QString m_screenId;
    QWidget *m_screen;
    QWidget *m_notice;
    QLabel *m_icon;
    QLabel *m_text;
    QStackedLayout *m_stack;
};
