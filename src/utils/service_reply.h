// Reading the service's answer envelope ({"success", "data", "message"}) and the texts a failed
// request shows. Kept apart from the server client so code that only reads an answer, or
// answers one in the same form, needs nothing of the network.
#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <exception>

class ServiceReply
{
public:
    ServiceReply() = delete;

    // A JSON true (not a truthy value).
    static bool isTrue(const QVariant &value);

    // {"success": false, "message": friendlyNetworkMessage(error)}
    static QVariantMap networkErrorResponse(const std::exception &error);
    static QVariantMap networkErrorResponse(const QString &errorText);
    // The offline text for unreachable-service errors, else the connection-error text.
    static QString friendlyNetworkMessage(const QString &errorText);
    static QString offlineMessage();
    static QString connectionErrorMessage();
};
