#include "config/support_contacts.h"

const SupportContacts &SupportContacts::current()
{
    // The operator's published support contacts; change them here for another deployment.
    static const SupportContacts contacts{
        QStringLiteral("0700 123 456"), QStringLiteral("+93700123456"),
        QStringLiteral("@vandrimel_support"), QStringLiteral("support@vandrimel.af"),
        QStringLiteral("vandrimel.af")};
    return contacts;
}

QUrl SupportContacts::phoneLink() const
{
    return QUrl(QStringLiteral("tel:") + internationalPhone);
}

QUrl SupportContacts::whatsAppLink() const
{
    QString digits = internationalPhone;
    digits.remove(QLatin1Char('+'));
    return QUrl(QStringLiteral("https://wa.me/") + digits);
}

QUrl SupportContacts::telegramLink() const
{
    QString channel = telegramHandle;
    if (channel.startsWith(QLatin1Char('@')))
        channel.remove(0, 1);
    return QUrl(QStringLiteral("https://t.me/") + channel);
}

QUrl SupportContacts::emailLink() const
{
    return QUrl(QStringLiteral("mailto:") + email);
}

QUrl SupportContacts::websiteLink() const
{
    return QUrl(QStringLiteral("https://") + websiteHost);
}
