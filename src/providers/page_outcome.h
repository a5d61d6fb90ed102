// How one act of a page ended, for its screen to word: ok, the service's code when it gave one
// (or the state's own, "page_closed" when the state was gone before the answer came), and the
// service's message when it gave one (an empty text is a message given empty).
#pragma once

#include "models/reply.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

struct PageOutcome
{
    bool ok = false;
    QString code;
    std::optional<QString> message;

    // An answer read: accepted only for a map whose "success" is the boolean true; the code
    // and message in their text form where present and not null.
    static PageOutcome of(const QVariant &answer);
    // A typed reply read: agreed is ok; a refusal keeps its code and message where given.
    template <typename T> static PageOutcome of(const Reply<T> &reply)
    {
        return {reply.value.has_value(), reply.code.value_or(QString()), reply.message};
    }
    static PageOutcome closed();
    static PageOutcome refused(const QString &code) { return {false, code, std::nullopt}; }
};

// Told an outcome as soon as it is known, before whatever follows it (a reload): the screen's
// message bar. A state calls it only while it lives.
using PageTell = std::function<void(const PageOutcome &)>;
