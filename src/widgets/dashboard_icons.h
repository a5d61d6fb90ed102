// The line icons of the dashboard, the safe and the at-a-glance screens that the shared icon
// set lacks, drawn as vector strokes in any colour and size.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QRectF>

class QPainter;

enum class DashboardIcon {
    menu,
    sync,
    eye,
    wallet,
    chart,
    gear,
    logout,
    cloudOff,
    person,
    personSearch,
    clock,
    checkBadge,
    arrowDownStart, // south-west on a left-to-right page
    arrowUpEnd,     // north-east
    refresh,
    pdf,
    people,
    error,
    searchOff,
    exchange,
    tune,
    receipt,
    calendar,
    plus,
    minus,
    balance,
    payments,
    unlock,
    pendingActions,
    warning,
    more,
    home,
    bell,
};

void paintDashboardIcon(QPainter &painter, const QRectF &box, DashboardIcon icon,
                        const QColor &colour);
QPixmap dashboardIconPixmap(DashboardIcon icon, int size, const QColor &colour,
                            qreal devicePixelRatio = 2.0);
