// Glyphs of the console's health, settings and backup pages that the shared icon sets lack,
// drawn as simple outlines in one colour.
#pragma once

#include <QColor>
#include <QPixmap>

namespace admin::systemicons {

enum class Icon {
    chip,        // processor
    memoryCard,  // memory module
    storage,     // stacked drives
    link,        // two chain links
    speed,       // speedometer
    people,      // two persons
    bolt,        // lightning bolt
    monitorHeart,// pulse line
    hourglass,   // empty hourglass
    schedule,    // clock
    backup,      // cloud with an upward arrow
    download,    // arrow down onto a line
    restore,     // turning arrow
    computer,    // screen on a stand
    bell,
    shield,
    gear,
    eye,
    eyeOff,
    errorCircle, // filled circle with a bar
    play,
    pause,
};

QPixmap pixmap(Icon icon, int size, const QColor &colour, qreal dpr);

} // namespace admin::systemicons
