// The accounting day in Kabul (UTC+4:30) as a pair of UTC stamps, for comparing the store's
// recording stamps as texts: start at Kabul midnight, end 24 hours later.
#pragma once

#include <QDateTime>
#include <QString>

struct KabulDay
{
    QString start;
    QString end;

    // The Kabul day holding the instant.
    static KabulDay containing(const QDateTime &instant);
    // Today's, from the process clock.
    static KabulDay current();
};
