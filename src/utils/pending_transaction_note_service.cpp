/*
 * Builds a transaction's stored note by stripping generated lines from the text and putting fresh
 * ones in. forTransaction removes old notices and transfer descriptions, sets a new description on
 * top for an internal transfer, and hands the result to normalize, which appends the notice when
 * the status is Pending. Removal knows the wording of all three languages, so a note made under
 * one can be redone under another. The texts written and the patterns removed must therefore
 * change together.
 */
#include "utils/pending_transaction_note_service.h"

#include <QStringList>

namespace {

enum class Language { Dari, Pashto, English };

// Only the prefix counts, whatever its case: "en_US" and "EN" are English, and an empty code is
// Dari.
Language languageOf(const QString &code)
{
    const QString lower = code.toLower();
    if (lower.startsWith(QLatin1String("en")))
        return Language::English;
    if (lower.startsWith(QLatin1String("ps")))
        return Language::Pashto;
    return Language::Dari;
}

// The notices are also search keys: withoutAutomaticNotice finds them by exact match, so after a
// change of wording the notices already stored would no longer be recognised.
const QString kNoticeDari =
    QStringLiteral("این معامله در انتظار تایید است و در موجودی مشتری و صندوق محاسبه نمی\u200Cشود.");
const QString kNoticeEnglish = QStringLiteral(
    "This transaction is pending and is not included in the client or Safe balance.");
const QString kNoticePashto =
    QStringLiteral("دا معامله د تایید په تمه ده او د پیرودونکي یا صندوق په بیلانس کې نه حسابېږي.");

// Trims every line, drops the empty ones (and those the filter rejects) and rejoins them.
template <typename Keep> QString cleanLines(const QString &text, Keep keep)
{
    QStringList kept;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        // The filter gets the trimmed line, so blanks around it cannot defeat the prefix and
        // suffix tests of isAutomaticTransferDescription.
        if (!trimmed.isEmpty() && keep(trimmed))
            kept.append(trimmed);
    }
    return kept.join(QLatin1Char('\n')).trimmed();
}

QString withoutAutomaticNotice(const QString &note)
{
    QString text = note;
    // A notice is cut out wherever it stands, even inside a longer line; cleanLines then drops the
    // empty line it leaves.
    for (const QString *notice : {&kNoticeDari, &kNoticeEnglish, &kNoticePashto})
        text.remove(*notice);
    return cleanLines(text, [](const QString &) { return true; });
}

bool isAutomaticTransferDescription(const QString &line)
{
    // The names are not known here, so a line is recognised by the fixed words around them, as in
    // "From A to B account". The Dari form ends with the receiver's name and has no closing words
    // to test.
    return (line.startsWith(QStringLiteral("از طرف ")) &&
            line.contains(QStringLiteral(" به حساب "))) ||
           (line.startsWith(QLatin1String("From ")) && line.contains(QLatin1String(" to ")) &&
            line.endsWith(QLatin1String(" account"))) ||
           (line.startsWith(QStringLiteral("له ")) && line.contains(QStringLiteral(" څخه د ")) &&
            line.endsWith(QStringLiteral(" حساب ته")));
}

QString withoutAutomaticTransferDescription(const QString &note)
{
    return cleanLines(note,
                      [](const QString &line) { return !isAutomaticTransferDescription(line); });
}

} // namespace

QString PendingTransactionNoteService::automaticNoticeFor(const QString &languageCode)
{
    switch (languageOf(languageCode)) {
    case Language::English:
        return kNoticeEnglish;
    case Language::Pashto:
        return kNoticePashto;
    case Language::Dari:
        break;
    }
    return kNoticeDari;
}

QString PendingTransactionNoteService::automaticTransferDescription(const QString &languageCode,
                                                                    const QString &receiverName,
                                                                    const QString &senderName)
{
    switch (languageOf(languageCode)) {
    case Language::English:
        return QLatin1String("From ") + senderName + QLatin1String(" to ") + receiverName +
               QLatin1String(" account");
    case Language::Pashto:
        return QStringLiteral("له ") + senderName + QStringLiteral(" څخه د ") + receiverName +
               QStringLiteral(" حساب ته");
    case Language::Dari:
        break;
    }
    return QStringLiteral("از طرف ") + senderName + QStringLiteral(" به حساب ") + receiverName;
}

std::optional<QString> PendingTransactionNoteService::forTransaction(
    const QString &languageCode, const QString &moneyRoute, const QString &receiverName,
    const QString &senderName, const QString &status, const QString &note)
{
    const QString sender = senderName.trimmed();
    const QString receiver = receiverName.trimmed();
    QString base = withoutAutomaticTransferDescription(withoutAutomaticNotice(note));
    // With either name blank no description is written, though the old one has already been
    // removed.
    if (moneyRoute == QLatin1String("InternalTransfer") && !sender.isEmpty() &&
        !receiver.isEmpty()) {
        const QString description = automaticTransferDescription(languageCode, receiver, sender);
        // For a pending English transfer from A to B noted "Rent", the lines end up as "From A to
        // B account", "Rent" and then the notice.
        base = base.isEmpty() ? description : description + QLatin1Char('\n') + base;
    }
    return normalize(languageCode, base, status);
}

std::optional<QString> PendingTransactionNoteService::normalize(const QString &languageCode,
                                                                const QString &note,
                                                                const QString &status)
{
    // Only notices go here, so the transfer line of an edited note stays.
    const QString cleaned = withoutAutomaticNotice(note);
    if (status == QLatin1String("Pending")) {
        const QString notice = automaticNoticeFor(languageCode);
        // A pending note is never empty, since the notice alone is stored when no text is left.
        return cleaned.isEmpty() ? notice : cleaned + QLatin1Char('\n') + notice;
    }
    if (cleaned.isEmpty())
        return std::nullopt;
    return cleaned;
}
