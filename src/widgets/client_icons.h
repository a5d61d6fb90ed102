// Line icons of the client screens that the shared set does not draw, on the same 24-unit grid
// and stroke as AppIcon.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QRectF>

class QPainter;

enum class ClientIcon {
    edit,        // pencil
    deleteBin,   // waste bin
    moreVert,    // three dots in a column
    location,    // map pin
    personAdd,   // person with a plus
    refresh,     // circular arrow
    wallet,      // wallet with a clasp
    payments,    // banknote
    verified,    // check in a badge
    key,         // key (password reset)
    syncProblem, // circular arrows with an exclamation mark
    people,      // two persons
    arrowBack,   // arrow pointing to the start side in left-to-right
    expandMore,  // chevron down
    expandLess,  // chevron up
    person,
    callReceived, // arrow down and to the left
    callMade,     // arrow up and to the right
};

void paintClientIcon(QPainter &painter, const QRectF &box, ClientIcon icon, const QColor &colour);
QPixmap clientIconPixmap(ClientIcon icon, int size, const QColor &colour, qreal dpr = 2.0);
