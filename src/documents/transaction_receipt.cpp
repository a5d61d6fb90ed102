/*
 * Turns a transaction into a receipt, either as message text or as a ReceiptImageData record of
 * ready-made strings. There are two sources: the entry form, whose clock time comes from a
 * passed-in moment, and a stored Transaction, whose clock time is its own stamp in Kabul time. The
 * form text places asterisks around its headings and labels and ends with the balances of a
 * caller-supplied summary, while the text for a stored transaction is plain and carries no
 * balances. Small helpers settle names, padding, signs and fallbacks so that blank input still
 * gives a readable line. Nothing is kept between calls; the functions share only the constant rule
 * strings.
 */
#include "documents/transaction_receipt.h"

#include "l10n/accounting_localizations.h"
#include "l10n/app_localizations.h"
#include "l10n/transaction_localizations.h"
#include "models/transaction.h"
#include "models/transaction_form.h"
#include "utils/accounting_time_service.h"
#include "utils/afghan_calendar.h"
#include "utils/amount_in_words.h"
#include "utils/persian_number_utils.h"
#include "utils/transaction_display_text.h"

#include <QStringList>

#include <cmath>

namespace {

// The rules are built from box-drawing characters, U+2550 for the double line and U+2500 for the
// single one. The seven-character rule opens a receipt, and the eight-character one separates the
// later sections.
const QString kDoubleRule7 = QString(7, QChar(0x2550));
const QString kDoubleRule8 = QString(8, QChar(0x2550));
const QString kSingleRule9 = QString(9, QChar(0x2500));

// A case-insensitive prefix test, so "fa", "fa_AF" and "FA-ir" all count, and an empty locale name
// does not.
bool isDari(const QString &localeName)
{
    return localeName.toLower().startsWith(QLatin1String("fa"));
}

// The colon sits inside the asterisks and the space outside, so a label X becomes "*X:* " and the
// value can be appended directly.
QString bold(const QString &label)
{
    return QStringLiteral("*") + label + QStringLiteral(":* ");
}

} // namespace

namespace TransactionReceipt {

QString centerReceiptLine(const QString &text)
{
    QString visible = text;
    visible.remove(QLatin1Char('*'));
    const int pad = qBound(0, static_cast<int>(std::floor((30.0 - visible.size()) / 2.0)), 30);
    return QString(pad, QLatin1Char(' ')) + text;
}

// Zero and positive values are formatted as they are. A negative value is formatted from its
// absolute value, with the minus put in front by hand. The pair U+202A and U+202C embeds the
// result as left-to-right text, which keeps the minus on the left of the digits inside a
// right-to-left line; the two must stay paired or the direction leaks into the label that follows.
QString formatSignedReceiptAmount(double value)
{
    if (value >= 0)
        return PersianNumberUtils::formatNumber(value);
    return QChar(0x202A) + QStringLiteral("-") + PersianNumberUtils::formatNumber(-value) +
           QChar(0x202C);
}

double toDouble(const QVariant &value)
{
    return ClientBalanceRow::receiptAmount(value);
}

// Invalid, null and whitespace-only values all give the fallback, which is returned untrimmed; any
// other value comes back trimmed.
QString receiptValue(const QVariant &value, const QString &fallback)
{
    if (!value.isValid() || value.isNull())
        return fallback;
    const QString text = value.toString().trimmed();
    return text.isEmpty() ? fallback : text;
}

// Opens with its own rule and ends every line with a newline, so the caller appends it without
// adding separators.
QString balanceSection(const ClientBalanceRow &balances, const AppLocalizations &catalogue)
{
    struct Line
    {
        Currency currency;
        QString label;
        // Set for the currencies whose line appears even at a zero balance; the others are left
        // out when their net is exactly zero.
        bool alwaysShow;
    };
    // The order here is the order of the printed lines.
    const QList<Line> lines = {
        {Currency::Rial, catalogue.bankToman(), true},
        {Currency::ChequeToman, catalogue.chequeToman(), false},
        {Currency::Afghani, catalogue.afghani(), true},
        {Currency::Kaldar, catalogue.kaldar(), false},
        {Currency::Dollar, catalogue.dollar(), false},
        {Currency::Euro, catalogue.euro(), false},
        {Currency::Lira, catalogue.lira(), false},
    };
    QString out = kDoubleRule8 + QLatin1Char('\n');
    out += centerReceiptLine(QStringLiteral("*") + catalogue.transaction().txNetBalance() +
                             QStringLiteral(":*")) +
           QLatin1Char('\n');
    for (const Line &line : lines) {
        const double value = balances.net(line.currency);
        if (line.alwaysShow || value != 0)
            out += formatSignedReceiptAmount(value) + QLatin1Char(' ') + line.label +
                   QLatin1Char('\n');
    }
    return out;
}

// The effect of one transaction on the balance, written to the slot of its currency alone. A
// confirmed deposit of 500 gives 500, a confirmed withdrawal of 500 gives -500, and an unconfirmed
// one gives 0 either way.
ClientBalanceRow estimatedSummary(double amount, Currency currency, bool confirmed, bool deposit)
{
    ClientBalanceRow summary;
    double v = confirmed ? amount : 0.0;
    if (!deposit)
        v = -v;
    // Negating 0.0 for an unconfirmed withdrawal yields negative zero; adding 0.0 turns it back
    // into plain zero and leaves other values unchanged. The enum value is the array index, so the
    // order of Currency and the layout of nets must agree.
    summary.nets[std::size_t(currency)] = v + 0.0;
    return summary;
}

// No selected sender gives the "unknown" text. A missing or blank father's name leaves the name
// alone, so the combined wording never appears with an empty half.
QString accountName(const TransactionForm &form, const AppLocalizations &catalogue)
{
    const TransactionLocalizations texts = catalogue.transaction();
    if (!form.selectedSender)
        return texts.txUnknown();
    const QString name = form.selectedSender->fullName.trimmed();
    const QString father = form.selectedSender->fatherName.value_or(QString()).trimmed();
    return father.isEmpty() ? name : texts.txPersonWithFather(name, father);
}

// A client receiver is read from the selected record, any other type from the typed name. Both
// pass through stripReceiverLabel, and a result without a value becomes an empty string. The
// "unknown" text then replaces an empty typed name, or stands in when no client is selected.
QString receiverNameForReceipt(const TransactionForm &form, const AppLocalizations &catalogue)
{
    const QString unknown = catalogue.transaction().txUnknown();
    if (form.selectedReceiverType == ReceiverType::Client) {
        if (!form.selectedReceiver)
            return unknown;
        return stripReceiverLabel(form.selectedReceiver->fullName.trimmed()).value_or(QString());
    }
    const QString name = stripReceiverLabel(form.receiverName.trimmed()).value_or(QString());
    return name.isEmpty() ? unknown : name;
}

// Uses the time zone of the device, unlike the stored-transaction receipts, which use Kabul time.
// Both parts are padded to two digits, so five past nine reads 09:05, in Persian digits for a Dari
// locale.
QString receiptTime(const QDateTime &now, const QString &localeName)
{
    const QDateTime local = now.toLocalTime();
    const QString time = QStringLiteral("%1:%2")
                             .arg(local.time().hour(), 2, 10, QLatin1Char('0'))
                             .arg(local.time().minute(), 2, 10, QLatin1Char('0'));
    return isDari(localeName) ? PersianNumberUtils::toPersianDigits(time) : time;
}

// The lines up to the note are gathered in a list and joined; the balances and the footer are then
// appended to that string, each piece bringing its own newline. The date comes from the form's
// selected date but the time from now, so a backdated transaction shows its chosen day with the
// current clock time.
QString buildTransactionReceipt(const TransactionForm &form, const AccountantProfile &profile,
                                const ClientBalanceRow &summary, const QDateTime &now,
                                const AppLocalizations &catalogue, const QString &website)
{
    const TransactionLocalizations texts = catalogue.transaction();
    const QString shop =
        profile.shopName.trimmed().isEmpty() ? texts.txExchange() : profile.shopName.trimmed();
    const bool deposit = form.selectedType == TransactionType::Deposit;
    const double value = TransactionForm::parseAmount(form.amount);
    const QString amountText = PersianNumberUtils::formatNumber(value);
    const QString currency = localizedName(form.senderCurrency, catalogue);
    const QString date = AfghanCalendar::toAfghanDate(form.selectedDate);

    QStringList lines;
    lines << kDoubleRule7;
    lines << centerReceiptLine(QStringLiteral("*") + shop + QStringLiteral("*"));
    lines << centerReceiptLine(QStringLiteral("*") + texts.txClientReceiptTitle() +
                               QStringLiteral("*"));
    lines << kSingleRule9;
    lines << bold(texts.txTimeLabel()) + date + QStringLiteral(" - ") +
                 receiptTime(now, form.localeName);
    lines << kSingleRule9;
    lines << bold(texts.txAccountLabel()) + accountName(form, catalogue);
    lines << bold(catalogue.transactionType()) + localizedName(form.selectedType, catalogue);
    lines << bold(texts.txAmountForType(deposit)) + amountText + QLatin1Char(' ') + currency;
    if (!deposit) {
        lines << bold(catalogue.receiver()) + receiverNameForReceipt(form, catalogue);
        // Receiver lines belong to withdrawals only. A blank amount is printed as "not recorded"
        // instead of being parsed and shown as a number.
        if (!form.receiverAmount.trimmed().isEmpty()) {
            lines << bold(catalogue.receiverAmount()) +
                         PersianNumberUtils::formatNumber(
                             TransactionForm::parseAmount(form.receiverAmount)) +
                         QLatin1Char(' ') + localizedName(form.receiverCurrency, catalogue);
        } else {
            lines << bold(catalogue.receiverAmount()) + texts.txNotRecorded();
        }
    }
    lines << kDoubleRule8;
    lines << centerReceiptLine(QStringLiteral("*") + texts.txDescriptionLabel() +
                               QStringLiteral(":*"));
    // Words are spelled out for a Dari locale only, from the amount rounded to a whole number. In
    // other locales the formatted figure takes their place, so it appears both before and inside
    // the parentheses.
    const QString words = isDari(form.localeName)
                              ? AmountInWords::numberToPersianWords(
                                    AmountInWords::roundedWhole(value),
                                    form.senderCurrency == Currency::Rial, profile.receiptScale())
                              : amountText;
    const QString amountPart =
        QStringLiteral("*") + words + QStringLiteral(" (") + amountText + QStringLiteral(")*");
    lines << texts.txReceiptDescription(amountPart, currency, deposit);
    const QString note = form.effectiveTransactionNote().value_or(QString()).trimmed();
    if (!note.isEmpty())
        lines << texts.txNoteLabel() + QStringLiteral(": ") + note;

    QString out = lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    out += balanceSection(summary, catalogue);
    out += kDoubleRule8 + QLatin1Char('\n');
    out += texts.txThankYou() + QLatin1Char('\n');
    out += QStringLiteral("*") + shop + QStringLiteral("*\n");
    out += texts.txGeneratedBy() + QLatin1Char('\n');
    out += website + QLatin1Char('\n');
    // The receipt begins with rule characters that have no direction of their own, so the leading
    // right-to-left mark U+200F sets the direction for software that takes it from the first
    // strong character. Trimming removes the newline left after the last line.
    return QChar(0x200F) + out.trimmed();
}

// Reads the form by the same rules as the text receipt, but hands over separate fields. For a
// deposit the receiver fields keep their defaults, and a blank receiver amount leaves both the
// amount and its currency unset where the text would say "not recorded".
ReceiptImageData buildReceiptImageData(const TransactionForm &form,
                                       const AccountantProfile &profile,
                                       const ClientBalanceRow &summary, const QDateTime &now,
                                       const AppLocalizations &catalogue)
{
    const TransactionLocalizations texts = catalogue.transaction();
    const bool deposit = form.selectedType == TransactionType::Deposit;
    const double value = TransactionForm::parseAmount(form.amount);
    ReceiptImageData data;
    data.shopName =
        profile.shopName.trimmed().isEmpty() ? texts.txExchange() : profile.shopName.trimmed();
    data.accountName = accountName(form, catalogue);
    data.isDeposit = deposit;
    data.amount = PersianNumberUtils::formatNumber(value);
    data.amountInWords = AmountInWords::receiptImageAmountInWords(
        AmountInWords::roundedWhole(value), form.senderCurrency == Currency::Rial, form.localeName,
        profile.receiptScale());
    data.currency = localizedName(form.senderCurrency, catalogue);
    if (!deposit) {
        data.receiverName = receiverNameForReceipt(form, catalogue);
        if (!form.receiverAmount.trimmed().isEmpty()) {
            data.receiverAmount =
                PersianNumberUtils::formatNumber(TransactionForm::parseAmount(form.receiverAmount));
            data.receiverCurrency = localizedName(form.receiverCurrency, catalogue);
        }
    }
    data.date = AfghanCalendar::toAfghanDate(form.selectedDate);
    data.time = receiptTime(now, form.localeName);
    data.balanceLines = ReceiptBalanceService::linesFor(summary);
    data.address =
        profile.address.trimmed().isEmpty() ? texts.txNotRecorded() : profile.address.trimmed();
    data.note = form.effectiveTransactionNote();
    return data;
}

} // namespace TransactionReceipt

namespace TransactionReceipt {

// The stored-transaction counterpart of buildReceiptImageData. The fallbacks for shop and address
// are fixed Persian text here, and the time is always in Persian digits, whatever the catalogue's
// language.
ReceiptImageData buildListReceiptImageData(const Transaction &t, const ClientBalanceRow &summary,
                                           const AccountantProfile &profile,
                                           const AppLocalizations &catalogue)
{
    const TransactionLocalizations texts = catalogue.transaction();
    const QDateTime kabul = AccountingTimeService::inKabul(t.dateTime);
    const bool deposit = t.type == TransactionType::Deposit;
    const QString father = t.senderFatherName.value_or(QString()).trimmed();
    ReceiptImageData data;
    const QString shop = profile.shopName.trimmed();
    data.shopName = shop.isEmpty() ? QStringLiteral("صرافی") : shop;
    data.accountName =
        father.isEmpty() ? t.senderName : texts.txPersonWithFather(t.senderName, father);
    data.isDeposit = deposit;
    data.amount = PersianNumberUtils::formatNumber(t.senderAmount);
    // The words are made from the absolute value, while the figure above is formatted from the
    // signed one: for -1500 the words spell 1500.
    data.amountInWords = AmountInWords::numberToPersianWords(
        AmountInWords::roundedWhole(std::fabs(t.senderAmount)), t.senderCurrency == Currency::Rial,
        profile.receiptScale());
    data.currency = localizedName(t.senderCurrency, catalogue);
    if (!deposit) {
        data.receiverName = listReceiverName(t, catalogue.localeName());
        if (t.receiverAmount) {
            data.receiverAmount = PersianNumberUtils::formatNumber(*t.receiverAmount);
            // A receiver amount stored without a currency shows "---", so the figure is not
            // mistaken for one in the sender's currency.
            data.receiverCurrency = t.receiverCurrency ? currencyPersianName(*t.receiverCurrency)
                                                       : QStringLiteral("---");
        }
    }
    data.date = AfghanCalendar::toAfghanDate(t.dateTime);
    data.time = PersianNumberUtils::toPersianDigits(
        QStringLiteral("%1:%2")
            .arg(kabul.time().hour(), 2, 10, QLatin1Char('0'))
            .arg(kabul.time().minute(), 2, 10, QLatin1Char('0')));
    data.balanceLines = ReceiptBalanceService::linesFor(summary);
    const QString address = profile.address.trimmed();
    data.address = address.isEmpty() ? QStringLiteral("ثبت نشده است") : address;
    // A blank note leaves the field at its default; otherwise the trimmed text is stored.
    if (t.note && !t.note->trimmed().isEmpty())
        data.note = t.note->trimmed();
    return data;
}

// A client's name is returned as stored, while a custom name goes through
// localizedTransactionParty for the given locale. Anything else, including type Other without a
// custom name, gives nullopt, which buildListReceipt takes as the sign to leave out the receiver
// lines. The transaction type is not looked at, so callers that want receivers on withdrawals only
// must test for that themselves.
std::optional<QString> listReceiverName(const Transaction &t, const QString &localeName)
{
    if (t.receiverType == ReceiverType::Client)
        return t.receiverName;
    if (t.receiverType == ReceiverType::Other && t.customReceiverName)
        return localizedTransactionParty(*t.customReceiverName, localeName);
    return std::nullopt;
}

// Uses the catalogue for the upper labels and fixed Persian text for the receiver, status, note
// and closing lines. Unlike the form receipt, it shows the transaction's status.
QString buildListReceipt(const Transaction &t, const AppLocalizations &catalogue,
                         const QString &website)
{
    const TransactionLocalizations texts = catalogue.transaction();
    // The Kabul wall time of the stored stamp, as every date shown from a stamp.
    const QDateTime kabul = AccountingTimeService::inKabul(t.dateTime);
    const QString time = PersianNumberUtils::toPersianDigits(
        QStringLiteral("%1:%2")
            .arg(kabul.time().hour(), 2, 10, QLatin1Char('0'))
            .arg(kabul.time().minute(), 2, 10, QLatin1Char('0')));
    const bool deposit = t.type == TransactionType::Deposit;
    const QString father = t.senderFatherName.value_or(QString()).trimmed();
    const QString account =
        father.isEmpty() ? t.senderName : texts.txPersonWithFather(t.senderName, father);

    QStringList lines;
    lines << kDoubleRule7;
    lines << texts.txClientReceiptTitle();
    lines << kSingleRule9;
    lines << texts.txTimeLabel() + QStringLiteral(": ") + AfghanCalendar::toAfghanDate(t.dateTime) +
                 QStringLiteral(" - ") + time;
    lines << kSingleRule9;
    lines << texts.txAccountLabel() + QStringLiteral(": ") + account;
    lines << catalogue.transactionType() + QStringLiteral(": ") + localizedName(t.type, catalogue);
    lines << texts.txAmountForType(deposit) + QStringLiteral(": ") +
                 PersianNumberUtils::formatNumber(t.senderAmount) + QLatin1Char(' ') +
                 localizedName(t.senderCurrency, catalogue);
    const std::optional<QString> receiver = listReceiverName(t, catalogue.localeName());
    if (receiver) {
        lines << QStringLiteral("گیرنده: ") + *receiver;
        // Nested under the receiver's name, so an amount without a nameable receiver is not
        // printed.
        if (t.receiverAmount) {
            lines << QStringLiteral("مبلغ گیرنده: ") +
                         PersianNumberUtils::formatNumber(*t.receiverAmount) + QLatin1Char(' ') +
                         (t.receiverCurrency ? currencyPersianName(*t.receiverCurrency)
                                             : QStringLiteral("---"));
        }
    }
    lines << QStringLiteral("وضعیت: ") + localizedName(t.status, catalogue);
    lines << kDoubleRule8;
    // The closing rule is added together with the note; without a note, the rule above already
    // separates the thanks, and two rules never stand next to each other. Trimming serves the
    // blank test only, and the note is printed as stored.
    if (t.note && !t.note->trimmed().isEmpty()) {
        lines << QStringLiteral("یادداشت: ") + *t.note;
        lines << kDoubleRule8;
    }
    lines << QStringLiteral("با تشکر از اعتماد شما");
    lines << QStringLiteral("تولید شده توسط اپلیکیشن حسابداری وندری مل");
    lines << website;
    // The right-to-left mark is needed here for the same reason as in buildTransactionReceipt,
    // since the first line is again a rule. With an empty website, trimming also removes the
    // newline that would be left at the end.
    return QChar(0x200F) + lines.join(QLatin1Char('\n')).trimmed();
}

} // namespace TransactionReceipt
