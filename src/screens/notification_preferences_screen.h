// The notification preferences (route "/notification-preferences"): four kinds of
// notification and three delivery methods, each a switch, and a button that restores the
// defaults. The values live in the shared preferences holder for the running session; while
// it loads or saves, a progress circle stands in for the switches.
#pragma once

#include "widgets/page.h"

#include <QPointer>
#include <QWidget>

class NotificationPreferencesProvider;
class QStackedLayout;
class QVBoxLayout;

class NotificationPreferencesScreen : public Page
{
    Q_OBJECT
public:
    static inline const QString kRoute = QStringLiteral("/notification-preferences");

    explicit NotificationPreferencesScreen(NotificationPreferencesProvider *holder,
                                           QWidget *parent = nullptr);

    // The seven rows: title, subtitle and the flag's JSON key, in order.
    struct Row
    {
        QString title;
        QString subtitle;
        QString key;
    };
    QList<Row> rows() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void build();
    void refresh();

    QPointer<NotificationPreferencesProvider> m_holder;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_body = nullptr;
    QStackedLayout *m_stack = nullptr;
    bool m_builtDark = false;
};
