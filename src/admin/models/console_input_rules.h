// Checks of what the console's forms send that several pages share: e-mail addresses and user
// names. "bad@" was stored as an address and shown as "@bad"; a user name with a blank could
// not be typed at sign-in the way it was shown.
#pragma once

#include <QString>

#include <optional>

namespace admin::ConsoleInputRules {

// A local part, one "@" and a domain, with no blanks or control characters anywhere.
bool isEmail(const QString &text);

// No blank of any kind (spaces, tabs, line breaks) and no control character.
bool isUserName(const QString &text);

// A system setting's new value checked against its kind: "number" a decimal number (digits of
// any set, one point, an optional minus), "boolean" "true" or "false", "json" a JSON document;
// other kinds take any single-line text. Nothing when it passes, otherwise the message.
// "abc" as the largest upload size was stored and reported saved.
std::optional<QString> settingValueProblem(const QString &dataType, const QString &value);

} // namespace admin::ConsoleInputRules
