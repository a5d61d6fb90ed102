// How the service's operator is reached for support: deployment settings, fixed for a build
// like the service address. The settings screen shows them and opens them as links.
#pragma once

#include <QString>
#include <QList>
#include <QUrl>

struct SupportContacts
{
    QString localPhone;         // as people in the country write it
    QString internationalPhone; // with the country code and a leading "+"
    QString telegramHandle;     // beginning with "@"
    QString email;
    QString websiteHost;
    // The client home's links: WhatsApp takes the country code in place of the local number's
    // leading "0"; the messengers' short-link and web-client hosts.
    QString whatsAppCountryCode = QStringLiteral("93");
    QString telegramShortHost = QStringLiteral("t.me");
    QString whatsAppShortHost = QStringLiteral("wa.me");
    QString telegramWebHost = QStringLiteral("web.telegram.org");

    static const SupportContacts &current();

    QUrl phoneLink() const;    // "tel:" with the international number
    QUrl whatsAppLink() const; // chat link with the international number without "+"
    QUrl telegramLink() const;
    QUrl emailLink() const;
    QUrl websiteLink() const;

    // "tel:" with the local number as written, blanks left out.
    QUrl localPhoneLink() const;
    // The messenger's https short link, its app link, its web client: tried in this order.
    QList<QUrl> telegramLinks() const;
    // The country code followed by the local number without its leading "0".
    QString whatsAppNumber() const;
    // The https short link, then the app link.
    QList<QUrl> whatsAppLinks() const;
    // "mailto:" with the subject and body as encoded query parameters.
    QUrl emailLink(const QString &subject, const QString &body) const;
};
