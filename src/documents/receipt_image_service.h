// The receipt picture sent to a client after a money movement: one ReceiptImageData record
// painted as a card 380 logical pixels wide at pixel ratio 3 (1140 pixels) and written as a
// PNG file to the temporary folder.
#pragma once

#include "documents/receipt_balance_service.h"

#include <QImage>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class QObject;

// The content of one receipt. Builders format every number, date and time (Persian digits);
// the card shows the texts as given and converts nothing.
struct ReceiptImageData
{
    QString shopName;
    QString accountName;
    bool isDeposit = true;
    QString amount;
    QString amountInWords;
    QString currency;
    std::optional<QString> receiverName;
    std::optional<QString> receiverAmount;
    std::optional<QString> receiverCurrency;
    QString date; // solar "yyyy/MM/dd"
    QString time; // "HH:mm" or empty
    QList<ReceiptBalanceLine> balanceLines;
    QString address;
    std::optional<QString> description;
    std::optional<QString> note;
    bool showAmountPanel = true;
    bool balanceBeforeDescription = false;
    bool addressAtEnd = false;
};

struct ReceiptImageResult
{
    QString filePath;
    static ReceiptImageResult file(const QString &path) { return ReceiptImageResult{path}; }
};

// One element of the card's body in drawing order: what the card shows, before painting.
struct ReceiptCardElement
{
    enum class Kind { title, row, amountPanel, balance, address, divider, description, note };
    Kind kind;
    QString label;
    QString value;
    qreal gapBefore = 0;
};

class ReceiptImageService
{
public:
    static constexpr int kLogicalWidth = 380;
    static constexpr int kPixelRatio = 3;

    // Renders data in the language of context's catalogue (its locale and direction) and writes
    // the PNG. Never fails towards the caller: any failure gives nothing.
    static QCoro::Task<std::optional<ReceiptImageResult>>
    generateReceiptPng(const QObject *context, ReceiptImageData data);
    // As above with the locale name ("en", "fa", "fa_AF", "ps", "ps_AF") given.
    static QCoro::Task<std::optional<ReceiptImageResult>>
    generateReceiptPngFor(QString localeName, ReceiptImageData data);

    // The card alone, for a locale; a null image when nothing can be painted (no GUI
    // application, unsupported locale).
    static QImage renderReceipt(const QString &localeName, const ReceiptImageData &data);

    // The body's elements, top to bottom, for a locale (empty for an unsupported one).
    static QList<ReceiptCardElement> cardPlan(const QString &localeName,
                                              const ReceiptImageData &data);

    // "receipt_" + the ASCII letters and digits of the shop name ("transaction" when none).
    // Every file written gets a unique random ending after this stem, so a receipt is never
    // replaced by another client's before it was sent.
    static QString fileStem(const QString &shopName);

    // The "date - time" line, or the date alone when the time is empty.
    static QString dateTimeLine(const ReceiptImageData &data);

    // The footer's web address line.
    static QString productWebAddress();
};
