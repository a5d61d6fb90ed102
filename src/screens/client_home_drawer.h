// The client home's side drawer: the client's name and phone over the entries for the
// notifications (with the unread badge), the notification settings, support, sign-out and the
// theme switch. Each entry only asks; the home opens, closes and places the drawer.
#pragma once

#include <QFrame>
#include <QString>

class QLabel;
class QPushButton;

class ClientHomeDrawer : public QFrame
{
    Q_OBJECT
public:
    explicit ClientHomeDrawer(QWidget *parent);

    void setClient(const QString &name, const QString &phone);
    // The unread count on the notifications entry.
    void setBadge(const QString &text, bool shown);
    void setDarkTheme(bool dark);
    // Texts, icons and colours of the current language and theme.
    void retranslate();
    // The badge sits on the bell at the notifications entry's start.
    void placeBadge();

Q_SIGNALS:
    void notificationsRequested();
    void settingsRequested();
    void supportRequested();
    void signOutRequested();
    void themeToggleRequested();

private:
    void showThemeEntry();

    bool m_dark = false;
    QLabel *m_name = nullptr;
    QLabel *m_phone = nullptr;
    QLabel *m_avatar = nullptr;
    QLabel *m_badge = nullptr;
    QPushButton *m_notifications = nullptr;
    QPushButton *m_settings = nullptr;
    QPushButton *m_support = nullptr;
    QPushButton *m_logout = nullptr;
    QPushButton *m_themeEntry = nullptr;
};
