// Sending a receipt to a client: the targets of the share dialog (Telegram, imo, WhatsApp,
// other applications) and what each does with the receipt image or, when there is none, the
// receipt text. The dialog itself is a widget (widgets/receipt_share_dialog); this is the
// flow behind its buttons, reached through a host that stands for the calling screen.
#pragma once

#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <optional>

// The calling screen as the flow sees it.
class ReceiptShareHost
{
public:
    virtual ~ReceiptShareHost() = default;
    // The locale name of the screen's catalogue ("en", "fa_AF", "ps", ...).
    virtual QString localeName() const = 0;
    // False once the screen has closed: no message is shown then.
    virtual bool isOpen() const = 0;
    virtual void showMessage(const QString &text) = 0;
};

enum class ReceiptShareTarget { telegram, imo, whatsApp, otherApps };

struct ReceiptShareDialogTexts
{
    QString title;
    QString message;
    QString cancel;
    QString telegram;
    QString imo;
    QString whatsApp;
    QString otherApps;
};

class ReceiptShareService
{
public:
    // The three-language choice: "fa…" Dari, "ps…" Pashto, anything else English.
    static QString t(const QString &localeName, const QString &english, const QString &dari,
                     const QString &pashto);
    static QString subject(const QString &localeName);
    // Said before the share options when the receipt image could not be made or saved.
    static QString imageNotSavedMessage(const QString &localeName);
    static ReceiptShareDialogTexts dialogTexts(const QString &localeName);

    // Links; every query value is percent-encoded.
    static QUrl telegramAppLink(const QString &text);
    static QUrl telegramWebLink(const QString &text);
    static QUrl imoAppLink();
    static QUrl imoWebSite();
    static QUrl whatsAppAppLink(const std::optional<QString> &text = std::nullopt);
    static QUrl whatsAppWebLink(const QString &text);

    // Runs one target with the receipt text and, when rendering gave one, the image file.
    static QCoro::Task<void> shareTo(ReceiptShareHost &host, ReceiptShareTarget target, QString text,
                                     std::optional<QString> imageFile);
    static QCoro::Task<void> shareViaTelegram(ReceiptShareHost &host, QString text,
                                              std::optional<QString> imageFile);
    static QCoro::Task<void> shareViaImo(ReceiptShareHost &host, QString text,
                                         std::optional<QString> imageFile);
    static QCoro::Task<void> shareViaWhatsApp(ReceiptShareHost &host, QString text,
                                              std::optional<QString> imageFile);
    static QCoro::Task<void> shareViaOtherApps(ReceiptShareHost &host, QString text,
                                               std::optional<QString> imageFile);
    // Image on the clipboard, the application started, and the message that says which.
    static QCoro::Task<void> openMessagingAppWithImage(ReceiptShareHost &host, QString appName,
                                                       QUrl appLink, QString imageFile);
};
