// What a request answered: what it brought when it was agreed, else the refusal's own text
// and code where they were sent as text, and the HTTP status where the caller keeps it. Seams
// answer this instead of the service's envelope, so the envelope is read once, where the answer
// arrives.
#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <variant>

// What an agreed reply brings when it brings nothing.
using Done = std::monostate;

template <typename T> struct Reply
{
    std::optional<T> value;
    std::optional<QString> message;
    std::optional<QString> code;
    std::optional<int> status;

    static Reply agreed(T v)
    {
        return Reply{std::move(v), std::nullopt, std::nullopt, std::nullopt};
    }
    static Reply refused(std::optional<QString> message, std::optional<QString> code = {})
    {
        return Reply{std::nullopt, std::move(message), std::move(code), std::nullopt};
    }
};
