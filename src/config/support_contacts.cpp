/*
 * Holds the one set of support contacts and turns its fields into links, built afresh on each
 * call. phoneLink() and whatsAppLink() start from the international number, while localPhoneLink()
 * and whatsAppLinks() start from the local one. The functions returning lists give alternatives in
 * the order to try them.
 */
#include "config/support_contacts.h"

#include <QUrlQuery>

// Built on the first call and shared afterwards. The initializer fills the first five fields by
// position, so their order in the struct matters; the country code and messenger hosts keep their
// defaults.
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

namespace {

QString handleWithoutAt(const QString &handle)
{
    return handle.startsWith(QLatin1Char('@')) ? handle.mid(1) : handle;
}

QString digitsOf(const QString &text)
{
    QString digits;
    for (QChar c : text) {
        // Accepts decimal digits of any script and keeps them as written, so Persian digits are
        // not turned into ASCII ones.
        if (c.isDigit())
            digits += c;
    }
    return digits;
}

} // namespace

QUrl SupportContacts::localPhoneLink() const
{
    return QUrl(QStringLiteral("tel:") + digitsOf(localPhone));
}

QList<QUrl> SupportContacts::telegramLinks() const
{
    const QString handle = handleWithoutAt(telegramHandle);
    QUrl web(QStringLiteral("https://") + telegramWebHost + QStringLiteral("/k/"));
    // With the handle "@vandrimel_support" the address ends in "/k/#@vandrimel_support".
    web.setFragment(QLatin1Char('@') + handle);
    return {QUrl(QStringLiteral("https://") + telegramShortHost + QLatin1Char('/') + handle),
            QUrl(QStringLiteral("tg://resolve?domain=") + handle), web};
}

QString SupportContacts::whatsAppNumber() const
{
    QString local = digitsOf(localPhone);
    // Drops a single zero: "0700 123 456" gives 0700123456, then 700123456, and the result is
    // 93700123456.
    if (local.startsWith(QLatin1Char('0')))
        local.remove(0, 1);
    return whatsAppCountryCode + local;
}

QList<QUrl> SupportContacts::whatsAppLinks() const
{
    const QString number = whatsAppNumber();
    return {QUrl(QStringLiteral("https://") + whatsAppShortHost + QLatin1Char('/') + number),
            QUrl(QStringLiteral("whatsapp://send?phone=") + number)};
}

QUrl SupportContacts::emailLink(const QString &subject, const QString &body) const
{
    QUrl link(QStringLiteral("mailto:") + email);
    QUrlQuery query;
    // Values are encoded before they enter the query, so "&" in the text travels as %26 and cannot
    // start another parameter, and "+" travels as %2B.
    query.addQueryItem(QStringLiteral("subject"),
                       QString::fromUtf8(QUrl::toPercentEncoding(subject)));
    query.addQueryItem(QStringLiteral("body"), QString::fromUtf8(QUrl::toPercentEncoding(body)));
    link.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return link;
}
