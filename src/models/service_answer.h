// The service's answer envelope ({"success", "data", "message", "code"}) read into a typed
// reply where the answer arrives, so the seams past that point carry records, not keys.
#pragma once

#include "models/reply.h"
#include "utils/service_reply.h"
#include "utils/value_readers.h"

#include <QVariantMap>

#include <exception>

namespace ServiceAnswer {

// The refusal an answer carries: its "message" and "code" in their text form, when sent, and
// the HTTP status the transport noted beside them.
template <typename T> Reply<T> refusal(const QVariantMap &answer)
{
    const auto text = [&answer](const char *key) -> std::optional<QString> {
        const QVariant value = answer.value(QLatin1String(key));
        if (ValueReaders::isNull(value))
            return std::nullopt;
        return ValueReaders::textForm(value);
    };
    Reply<T> reply = Reply<T>::refused(text("message"), text("code"));
    const QVariant status = answer.value(QStringLiteral("_http_status"));
    if (ValueReaders::isInteger(status))
        reply.status = static_cast<int>(status.toLongLong());
    return reply;
}

// "success" exactly true: agreed with what read makes of the answer, where a read that throws
// (a missing field, a wrong type) refuses with its text, so bad data never reaches a page as
// a value. Any other answer is its refusal.
template <typename T, typename Read> Reply<T> read(const QVariantMap &answer, Read read)
{
    if (!ServiceReply::isTrue(answer.value(QStringLiteral("success"))))
        return refusal<T>(answer);
    try {
        return Reply<T>::agreed(read(answer));
    } catch (const std::exception &e) {
        return Reply<T>::refused(QString::fromUtf8(e.what()));
    }
}

// As read, for a caller that tells a broken answer from a refusal: a read that throws is left to
// throw, and refuse reads the refusal (refusal, textRefusal or the caller's own rule).
template <typename T, typename Read, typename Refuse>
Reply<T> readOrThrow(const QVariantMap &answer, Read read, Refuse refuse)
{
    if (!ServiceReply::isTrue(answer.value(QStringLiteral("success"))))
        return refuse(answer);
    return Reply<T>::agreed(read(answer));
}

// The refusal with "message" and "code" only where sent as text: another kind counts as not
// sent, so the page falls back on its own words.
template <typename T> Reply<T> textRefusal(const QVariantMap &answer)
{
    const auto text = [&answer](const char *key) -> std::optional<QString> {
        const QVariant value = answer.value(QLatin1String(key));
        if (value.typeId() != QMetaType::QString)
            return std::nullopt;
        return value.toString();
    };
    Reply<T> reply = refusal<T>(answer);
    reply.message = text("message");
    reply.code = text("code");
    return reply;
}

} // namespace ServiceAnswer
