// What a console page says for an operation that failed: the service's own refusal when it is
// written for people, else the page's fixed words. A request that never reached the service,
// or an answer that could not be read, is said in the catalogue's words for a lost connection:
// the transport's and the reader's own texts ("Network Error: …", exception names) and the
// service's English status words are no texts for an administrator.
#pragma once

#include <QString>

#include <optional>

namespace admin {

// The catalogue's words for a service that could not be reached.
QString serverUnreachableText();
// True for a failure text of the console's REST client that says the request got no answer.
bool isTransportFailure(const QString &text);
// The text to show for a failure: reason when it is meant for people, else serverUnreachableText()
// for a transport failure, else fallback.
QString consoleFailureText(const std::optional<QString> &reason, const QString &fallback);

} // namespace admin
