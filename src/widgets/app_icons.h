// The few line icons the shared controls draw, as vector paths in any colour and size, so they
// stay sharp at every scale and need no icon files.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QRectF>

class QPainter;

enum class AppIcon {
    checkCircle,  // check mark in an outlined circle
    info,         // information sign in an outlined circle
    warning,      // rounded warning triangle
    error,        // outlined error circle
    arrowForward, // rounded arrow pointing right
    search,
    arrowDropDown,
    arrowDropUp,
    chevronLeft,
    chevronRight,
    today,         // calendar page with a marked day
    dateRange,     // calendar page with a row of days
    calendarMonth, // calendar page with a grid
    history,       // clock with a turning arrow
    eventRepeat,   // calendar page with a turning arrow
    filterOff,     // funnel struck through
    home,
    group,
    add,
    swapHoriz,
    moreHoriz,
    accountCircle,
    syncLock,
    cloudUpload,
    archive,
    lock,
    language,      // globe
    darkMode,      // moon
    lightMode,     // sun
    notifications, // bell
    supportAgent,  // headset
    phone,
    chat,
    send, // paper plane
    mail,
    openInNew,
    check,
    translate,
    lockOpen,    // padlock with the shackle swung open
    key,
    fingerprint,
    help,        // question mark in an outlined circle
    restart,     // circular arrow
    arrowBack,   // rounded arrow pointing left
    password,    // three asterisks over a line
    lockReset,   // padlock inside a turning arrow
    timer,       // stopwatch
    shield,
    calendarToday, // calendar page with a filled heading band
};

void paintAppIcon(QPainter &painter, const QRectF &box, AppIcon icon, const QColor &colour);
QPixmap appIconPixmap(AppIcon icon, int size, const QColor &colour, qreal devicePixelRatio = 1.0);
