// Outcome messages for people: the four kinds of message bars and the explanatory texts of the
// service's known device error codes. Raw exception texts never reach a user through here.
#pragma once

#include <QString>

#include <optional>

enum class AppMessageKind { success, info, warning, error };

struct FriendlyMessage
{
    QString title;
    QString message;
    QString nextStep; // empty: none
    AppMessageKind kind = AppMessageKind::error;

    // The texts of a known code (compared exactly, case-sensitive) in the language of the
    // catalogue's locale name; nothing for a missing or unknown code.
    static std::optional<FriendlyMessage> forCode(const QString &code, const QString &localeName);
    // The catalogue's one-line text for a refusal the service names by a known code (wrong
    // credentials, a wrong one-time code), in the language of the locale name; nothing for any
    // other code. The service's own message is English whatever language the screen speaks.
    static std::optional<QString> forRefusalCode(const QString &code, const QString &localeName);
    // The generic dialog of a failure without a known code: a fixed title and the fallback
    // text made fit for people.
    static FriendlyMessage somethingWentWrong(const QString &fallback, const QString &localeName);
    // Trims the text; an empty one becomes "Please try again." and anything that looks like an
    // exception name, an error prefix or a stack trace becomes a generic sentence.
    static QString humanize(const QString &text, const QString &localeName);
    // The dialog's closing button.
    static QString okText(const QString &localeName);
};
