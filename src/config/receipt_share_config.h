// Addresses and names the receipt sharing uses that are configuration, not rules: the web
// share hosts of the messaging services, the imo web site, the product's web address (the
// receipt footer and Telegram's "url" parameter) and the imo desktop program's third name.
#pragma once

#include <QString>

namespace ReceiptShareConfig {

QString productWebAddress();   // "https://..."
QString telegramWebShareHost(); // host only
QString whatsAppWebShareHost(); // host only
QString imoWebSite();          // "https://..."
QString imoThirdExecutableName();

} // namespace ReceiptShareConfig
