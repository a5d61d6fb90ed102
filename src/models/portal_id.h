// An identifier as the client portal's service sends it: a text or a number. The portal names
// the signed-in client and each side of a transaction this way, and the two kinds never match
// each other ("7" is not 7), so the kind is kept.
#pragma once

#include <QString>
#include <QVariant>

#include <variant>

struct PortalId
{
    // Nothing when the value was absent, null or of another kind: it matches nothing.
    std::variant<std::monostate, QString, double> value;

    // A text as it is, a number as its value; anything else is nothing.
    static PortalId of(const QVariant &value);

    bool isNothing() const { return std::holds_alternative<std::monostate>(value); }
    // Texts with the same characters, or numbers with the same value; nothing never matches.
    bool matches(const PortalId &other) const;

    bool operator==(const PortalId &) const = default;
};
