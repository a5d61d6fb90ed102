/*
 * Carries a receipt from the program to the target the user picked. Control enters at shareTo,
 * which passes the text and the optional image path to one of four target flows. Without an image
 * the text travels by link, clipboard or share sheet; with one, the desktop helper takes the
 * picture and the user finishes the sending in the other application. Telegram, imo and WhatsApp
 * meet in openMessagingAppWithImage for the image case. No state is kept between calls, and the
 * host is asked whether it is still open before a message is shown.
 */
#include "documents/receipt_share_service.h"

#include "config/receipt_share_config.h"
#include "documents/receipt_desktop_io.h"
#include "platform/clipboard.h"
#include "platform/share_sheet.h"
#include "platform/url_launcher.h"

#include <QUrlQuery>

namespace {

// Query values fully percent-encoded (quotes of every kind, "&", "#", "+", spaces), so a
// receipt text can never end the value or add a parameter.
QUrl withQuery(QUrl url, const QList<std::pair<QString, QString>> &items)
{
    // Each key and value is encoded on its own and only then joined, so the "=" and "&" added here
    // are the only separators: the text "a&b c" becomes a%26b%20c and stays one value.
    QStringList parts;
    for (const auto &[key, value] : items)
        parts << QString::fromLatin1(QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value));
    // StrictMode takes the string as already encoded, which holds because the parts contain only
    // unreserved characters and percent sequences.
    url.setQuery(parts.join(QLatin1Char('&')), QUrl::StrictMode);
    return url;
}

// Turns an exception from the launcher into false, so the callers have one failure path: they try
// the next link or report that the application did not open.
bool openLink(const QUrl &url)
{
    try {
        return UrlLauncher::instance().openExternal(url);
    } catch (...) {
        return false;
    }
}

} // namespace

// Only the first two letters of the lower-cased name count, so "fa", "fa_AF" and "FA" all give the
// Dari text, and an empty name gives English.
QString ReceiptShareService::t(const QString &localeName, const QString &english,
                               const QString &dari, const QString &pashto)
{
    const QString name = localeName.toLower();
    if (name.startsWith(QLatin1String("fa")))
        return dari;
    if (name.startsWith(QLatin1String("ps")))
        return pashto;
    return english;
}

QString ReceiptShareService::subject(const QString &localeName)
{
    return t(localeName, QStringLiteral("Receipt"), QStringLiteral("رسید"), QStringLiteral("رسید"));
}

QString ReceiptShareService::imageNotSavedMessage(const QString &localeName)
{
    return t(localeName,
             QStringLiteral("The receipt image could not be saved, so only the text will be shared."),
             QStringLiteral("تصویر رسید ذخیره نشد؛ فقط متن رسید فرستاده می\u200Cشود."),
             QStringLiteral("د رسید انځور خوندي نه شو؛ یوازې د رسید متن لېږل کېږي."));
}

ReceiptShareDialogTexts ReceiptShareService::dialogTexts(const QString &localeName)
{
    // The lambda holds localeName by reference, which is enough because it is used only before
    // this function returns.
    const auto pick = [&localeName](const char16_t *en, const char16_t *fa, const char16_t *ps) {
        return t(localeName, QString::fromUtf16(en), QString::fromUtf16(fa), QString::fromUtf16(ps));
    };
    ReceiptShareDialogTexts texts;
    texts.title = pick(u"Share receipt", u"اشتراک\u200Cگذاری رسید", u"رسید شریک کړئ");
    texts.message = pick(u"Choose an app.", u"برنامه موردنظر را انتخاب کنید.", u"یو اپ وټاکئ.");
    texts.cancel = pick(u"Cancel", u"انصراف", u"لغوه کول");
    texts.telegram = pick(u"Telegram", u"تلگرام", u"ټېلېګرام");
    texts.imo = QStringLiteral("imo");
    texts.whatsApp = pick(u"WhatsApp", u"واتساپ", u"واټساپ");
    texts.otherApps = pick(u"Other apps", u"سایر برنامه\u200Cها", u"نور اپونه");
    return texts;
}

// The web address goes in its own "url" parameter and the receipt in "text", the same pair as in
// the web link, so both ways carry the same content.
QUrl ReceiptShareService::telegramAppLink(const QString &text)
{
    QUrl url;
    url.setScheme(QStringLiteral("tg"));
    url.setHost(QStringLiteral("msg_url"));
    return withQuery(url, {{QStringLiteral("url"), ReceiptShareConfig::productWebAddress()},
                           {QStringLiteral("text"), text}});
}

QUrl ReceiptShareService::telegramWebLink(const QString &text)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(ReceiptShareConfig::telegramWebShareHost());
    url.setPath(QStringLiteral("/share/url"));
    return withQuery(url, {{QStringLiteral("url"), ReceiptShareConfig::productWebAddress()},
                           {QStringLiteral("text"), text}});
}

// This link has no place for a text, which is why shareViaImo puts the receipt on the clipboard
// before opening it.
QUrl ReceiptShareService::imoAppLink()
{
    return QUrl(QStringLiteral("imo://"));
}

QUrl ReceiptShareService::imoWebSite()
{
    QUrl url(ReceiptShareConfig::imoWebSite());
    // Sets the path to the root, whatever path the configured address carries.
    url.setPath(QStringLiteral("/"));
    return url;
}

QUrl ReceiptShareService::whatsAppAppLink(const std::optional<QString> &text)
{
    QUrl url(QStringLiteral("whatsapp://send"));
    // No text means a link without a query, the form used when the picture is to be pasted. A text
    // that is present but empty still adds an empty "text" parameter.
    if (text)
        url = withQuery(url, {{QStringLiteral("text"), *text}});
    return url;
}

QUrl ReceiptShareService::whatsAppWebLink(const QString &text)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(ReceiptShareConfig::whatsAppWebShareHost());
    url.setPath(QStringLiteral("/"));
    return withQuery(url, {{QStringLiteral("text"), text}});
}

// Text and image path are taken by value, so the coroutine keeps its own copies across
// suspensions. The host is a reference and must stay alive until the task ends, even when its
// screen has closed, because isOpen is still called on it.
QCoro::Task<void> ReceiptShareService::shareTo(ReceiptShareHost &host, ReceiptShareTarget target,
                                               QString text, std::optional<QString> imageFile)
{
    // There is no default branch: a new target needs its own case here, otherwise choosing it
    // finishes without doing anything.
    switch (target) {
    case ReceiptShareTarget::telegram: {
        auto task = shareViaTelegram(host, text, imageFile);
        co_await task;
        break;
    }
    case ReceiptShareTarget::imo: {
        auto task = shareViaImo(host, text, imageFile);
        co_await task;
        break;
    }
    case ReceiptShareTarget::whatsApp: {
        auto task = shareViaWhatsApp(host, text, imageFile);
        co_await task;
        break;
    }
    case ReceiptShareTarget::otherApps: {
        auto task = shareViaOtherApps(host, text, imageFile);
        co_await task;
        break;
    }
    }
}

QCoro::Task<void> ReceiptShareService::shareViaTelegram(ReceiptShareHost &host, QString text,
                                                        std::optional<QString> imageFile)
{
    if (!imageFile) {
        // The web page is tried only when the application link was refused; if both fail the flow
        // ends without a message.
        if (!openLink(telegramAppLink(text)))
            openLink(telegramWebLink(text));
        co_return;
    }
    // The direct hand-over to the desktop application comes first. Only when it reports false does
    // the flow go on to the clipboard route below, so the user does not get two sets of
    // instructions.
    auto send = ReceiptDesktopIo::instance().sendReceiptImageToTelegramDesktop(*imageFile);
    if (co_await send) {
        if (host.isOpen())
            host.showMessage(t(host.localeName(),
                               QStringLiteral("The receipt image is ready in Telegram. Choose a "
                                              "chat to send it."),
                               QStringLiteral("تصویر رسید در تلگرام آماده است. گفت\u200Cوگو را "
                                              "برای ارسال انتخاب کنید."),
                               QStringLiteral("د رسید انځور په ټېلېګرام کې چمتو دی. د لېږلو "
                                              "لپاره خبرې اترې وټاکئ.")));
        co_return;
    }
    // The link still carries the receipt text, so the text can arrive with the link while the
    // picture is pasted by hand.
    auto open = openMessagingAppWithImage(host, QStringLiteral("Telegram"), telegramAppLink(text),
                                          *imageFile);
    co_await open;
}

QCoro::Task<void> ReceiptShareService::shareViaImo(ReceiptShareHost &host, QString text,
                                                   std::optional<QString> imageFile)
{
    if (!imageFile) {
        // The copy comes before the link so that the text is ready to paste once imo has the
        // focus.
        Clipboard::instance().setText(text);
        if (!openLink(imoAppLink()))
            openLink(imoWebSite());
        // The message speaks only of the copied text, so it is shown whether or not one of the two
        // links opened.
        if (host.isOpen())
            host.showMessage(t(host.localeName(),
                               QStringLiteral("Receipt text copied for sharing in imo."),
                               QStringLiteral("متن رسید برای ارسال در imo کپی شد."),
                               QStringLiteral("د رسید متن په imo کې د شریکولو لپاره کاپي شو.")));
        co_return;
    }
    auto open = openMessagingAppWithImage(host, QStringLiteral("imo"), imoAppLink(), *imageFile);
    co_await open;
}

QCoro::Task<void> ReceiptShareService::shareViaWhatsApp(ReceiptShareHost &host, QString text,
                                                        std::optional<QString> imageFile)
{
    if (!imageFile) {
        if (!openLink(whatsAppAppLink(text)))
            openLink(whatsAppWebLink(text));
        co_return;
    }
    // Called without a text, unlike in the branch above: here only the picture is meant to be
    // sent, by pasting.
    auto open = openMessagingAppWithImage(host, QStringLiteral("WhatsApp"), whatsAppAppLink(),
                                          *imageFile);
    co_await open;
}

QCoro::Task<void> ReceiptShareService::shareViaOtherApps(ReceiptShareHost &host, QString text,
                                                         std::optional<QString> imageFile)
{
    if (!imageFile) {
        // The share sheet is the only way out for plain text here, and an exception from it is
        // dropped so that it does not reach the awaiting caller.
        try {
            ShareSheet::instance().shareText(text, subject(host.localeName()));
        } catch (...) {
        }
        co_return;
    }
    bool copied = false;
    bool opened = false;
    // An empty path skips both steps and leaves both flags false, so the user gets the message
    // that the chooser could not be opened.
    if (!imageFile->isEmpty()) {
        // The copy is awaited before the chooser opens, so the picture can already be pasted if
        // the chosen application does not take the file.
        auto copy = ReceiptDesktopIo::instance().copyReceiptImage(*imageFile);
        copied = co_await copy;
        auto chooser = ReceiptDesktopIo::instance().openReceiptAppChooser(*imageFile);
        opened = co_await chooser;
    }
    // The screen may have closed during the awaits above, so this is asked after them and before
    // the host's locale is read.
    if (!host.isOpen())
        co_return;
    const QString locale = host.localeName();
    // The chooser's failure outranks the copy result. When it opened but the copy failed, nothing
    // is said, since the chooser itself is already in front of the user.
    if (!opened) {
        host.showMessage(t(locale, QStringLiteral("The Windows app chooser could not be opened."),
                           QStringLiteral("فهرست برنامه\u200Cهای ویندوز باز نشد."),
                           QStringLiteral("د وینډوز د اپونو لېست خلاص نه شو.")));
    } else if (copied) {
        host.showMessage(t(locale,
                           QStringLiteral("Choose an installed app. The receipt image is also copied."),
                           QStringLiteral("یک برنامه نصب\u200Cشده را انتخاب کنید. تصویر رسید نیز "
                                          "کپی شده است."),
                           QStringLiteral("یو نصب شوی اپ وټاکئ. د رسید انځور هم کاپي شوی دی.")));
    }
}

QCoro::Task<void> ReceiptShareService::openMessagingAppWithImage(ReceiptShareHost &host,
                                                                 QString appName, QUrl appLink,
                                                                 QString imageFile)
{
    // Stays false for an empty path, so the messages below do not promise a picture on the
    // clipboard.
    bool copied = false;
    if (!imageFile.isEmpty()) {
        auto copy = ReceiptDesktopIo::instance().copyReceiptImage(imageFile);
        copied = co_await copy;
    }
    // Starts only after the copy has finished, so Ctrl+V works as soon as the application is in
    // front. The link is passed fully encoded, as the receipt text may hold Persian letters and
    // line breaks.
    auto start = ReceiptDesktopIo::instance().openMessagingApp(
        appName, appLink.toString(QUrl::FullyEncoded));
    bool opened = co_await start;
    // Second attempt through the system's link handler, with the same link; no web page is tried
    // when there is an image.
    if (!opened)
        opened = openLink(appLink);
    if (!host.isOpen())
        co_return;
    const QString locale = host.localeName();
    // Four outcomes: opened and copied gives the paste hint, opened alone gives no message, copied
    // alone says the picture is ready to paste, and neither reports both failures.
    if (opened) {
        if (copied)
            host.showMessage(t(locale,
                               QStringLiteral("The receipt image is copied. In ") + appName
                                   + QStringLiteral(", press Ctrl+V to attach it."),
                               QStringLiteral("تصویر رسید کپی شد. در ") + appName
                                   + QStringLiteral(" کلیدهای Ctrl+V را برای پیوست\u200Cکردن بزنید."),
                               QStringLiteral("د رسید انځور کاپي شو. په ") + appName
                                   + QStringLiteral(" کې د نښلولو لپاره Ctrl+V ووهئ.")));
        co_return;
    }
    if (copied)
        host.showMessage(t(locale,
                           appName
                               + QStringLiteral(" could not be opened. The receipt image is copied "
                                                "and ready to paste."),
                           appName + QStringLiteral(" باز نشد. تصویر رسید کپی شده و آماده جایگذاری است."),
                           appName
                               + QStringLiteral(" خلاص نه شو. د رسید انځور کاپي شوی او نښلولو ته "
                                                "چمتو دی.")));
    else
        host.showMessage(t(locale,
                           appName
                               + QStringLiteral(" could not be opened and the receipt image could "
                                                "not be copied."),
                           appName + QStringLiteral(" باز نشد و تصویر رسید نیز کپی نشد."),
                           appName + QStringLiteral(" خلاص نه شو او د رسید انځور هم کاپي نه شو.")));
}
