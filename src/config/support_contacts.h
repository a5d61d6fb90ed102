// How the service's operator is reached for support: deployment settings, fixed for a build
// like the service address. The settings screen shows them and opens them as links.
#pragma once

#include <QString>
#include <QUrl>

struct SupportContacts
{
    QString localPhone;         // as people in the country write it
    QString internationalPhone; // with the country code and a leading "+"
    QString telegramHandle;     // beginning with "@"
    QString email;
    QString websiteHost;

    static const SupportContacts &current();

    QUrl phoneLink() const;    // "tel:" with the international number
    QUrl whatsAppLink() const; // chat link with the international number without "+"
    QUrl telegramLink() const;
    QUrl emailLink() const;
    QUrl websiteLink() const;
};
