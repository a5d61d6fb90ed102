/*
 * Returns the receipt sharing's fixed names and addresses; the two messenger hosts come bare, so
 * the caller adds the scheme and path.
 */
#include "config/receipt_share_config.h"

namespace ReceiptShareConfig {

QString productWebAddress()
{
    return QStringLiteral("https://www.vandrimel.com");
}

QString telegramWebShareHost()
{
    return QStringLiteral("t.me");
}

QString whatsAppWebShareHost()
{
    return QStringLiteral("wa.me");
}

QString imoWebSite()
{
    return QStringLiteral("https://imo.im");
}

QString imoThirdExecutableName()
{
    return QStringLiteral("imodesktop.exe");
}

} // namespace ReceiptShareConfig
