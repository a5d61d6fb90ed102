// A large action card of the client's home: an icon, a count badge over it and a wrapped
// title, tinted in its colour. The badge is also its "badge" property.
#pragma once

#include "widgets/dashboard_icons.h"

#include <QColor>
#include <QPushButton>
#include <QString>

class HomeActionCard : public QPushButton
{
    Q_OBJECT
public:
    HomeActionCard(DashboardIcon icon, QColor colour, QWidget *parent);
    void setBadge(const QString &badge);
    QSize sizeHint() const override { return QSize(150, 120); }
    QSize minimumSizeHint() const override { return QSize(80, 110); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DashboardIcon m_icon;
    QColor m_colour;
    QString m_badge;
};
