/*
 * Builds the reply maps for requests that failed on the network and tests values for a strict
 * true. Both networkErrorResponse overloads end in friendlyNetworkMessage, which chooses the
 * offline or the general connection message from the error text.
 */
#include "utils/service_reply.h"

#include <QStringList>

bool ServiceReply::isTrue(const QVariant &value)
{
    // toBool alone would also accept the number 1 or the text "true"; the type check admits only a
    // real bool.
    return value.typeId() == QMetaType::Bool && value.toBool();
}

QString ServiceReply::offlineMessage()
{
    return QStringLiteral("شما آفلاین هستید. داده\u200Cهای محلی شما محفوظ است و پس از اتصال همگام "
                          "می\u200Cشود؛ این بخش برای تکمیل درخواست به اینترنت نیاز دارد.");
}

QString ServiceReply::connectionErrorMessage()
{
    return QStringLiteral(
        "خطا در اتصال به اینترنت. لطفاً اتصال خود را بررسی کنید و دوباره تلاش کنید.");
}

QString ServiceReply::friendlyNetworkMessage(const QString &errorText)
{
    static const QStringList offlineMarks{
        QStringLiteral("SocketException"), QStringLiteral("Failed host lookup"),
        QStringLiteral("Network is unreachable"), QStringLiteral("Connection refused"),
        QStringLiteral("No address associated with hostname")};
    for (const QString &mark : offlineMarks) {
        // The match is a case-sensitive substring, so "connection refused" in lower case gets the
        // general message.
        if (errorText.contains(mark))
            return offlineMessage();
    }
    return connectionErrorMessage();
}

QVariantMap ServiceReply::networkErrorResponse(const QString &errorText)
{
    return QVariantMap{{QStringLiteral("success"), false},
                       {QStringLiteral("message"), friendlyNetworkMessage(errorText)}};
}

QVariantMap ServiceReply::networkErrorResponse(const std::exception &error)
{
    return networkErrorResponse(QString::fromUtf8(error.what()));
}
