/*
 * Builds PageOutcome values from untyped service answers and for a state that closed early. of()
 * starts from a default refusal and fills in only what the answer really holds, so a malformed
 * answer can never read as accepted.
 */
#include "providers/page_outcome.h"

#include "utils/value_readers.h"

#include <QVariantMap>

PageOutcome PageOutcome::of(const QVariant &answer)
{
    // An answer that is not a map leaves here unchanged: ok false, an empty code and no message.
    PageOutcome outcome;
    if (answer.typeId() != QMetaType::QVariantMap)
        return outcome;
    const QVariantMap map = answer.toMap();
    const QVariant success = map.value(QStringLiteral("success"));
    // The type is checked as well as the value, because toBool() alone would also accept the
    // number 1 or the text "true".
    outcome.ok = success.typeId() == QMetaType::Bool && success.toBool();
    const QVariant code = map.value(QStringLiteral("code"));
    if (!ValueReaders::isNull(code))
        outcome.code = ValueReaders::textForm(code);
    // A missing message stays nullopt, while an empty one is kept: {"success": false, "message":
    // ""} gives a message that is set and empty.
    const QVariant message = map.value(QStringLiteral("message"));
    if (!ValueReaders::isNull(message))
        outcome.message = ValueReaders::textForm(message);
    return outcome;
}

PageOutcome PageOutcome::closed()
{
    return refused(QStringLiteral("page_closed"));
}
