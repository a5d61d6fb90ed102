/*
 * Builds the receipts shared from a client's statement, as message text and as data for a receipt
 * image. buildStatementText and buildStatementImage cover the whole account: both walk
 * currencyTable in its order and take their figures from a StatementSummary. buildRowText and
 * buildRowImage cover one transaction, seen through a perspective that the caller has already
 * worked out; transactionFromRow supplies that transaction from a statement row. Dates and times
 * are put into Kabul time before they are written, and amounts go through ClientStatement's
 * formatting so that they read as they do in the statement.
 */
#include "documents/client_statement_receipt.h"

#include "documents/client_statement.h"
#include "documents/receipt_balance_service.h"
#include "documents/transaction_receipt.h"
#include "l10n/app_localizations.h"
#include "l10n/list_text_helpers.h"
#include "l10n/three_form_picker.h"
#include "l10n/transaction_localizations.h"
#include "models/currency.h"
#include "utils/accounting_time_service.h"
#include "utils/afghan_calendar.h"
#include "utils/amount_in_words.h"
#include "utils/iso_date_time.h"
#include "utils/persian_number_utils.h"

#include <cmath>

namespace ClientStatementReceipt {

namespace {

// Stands in for missing contact details, while kUnknown stands in for missing names.
const QString kNotRecorded = QStringLiteral("ثبت نشده است");
const QString kUnknown = QStringLiteral("نامشخص");
const QString kDoubleRule = QString(8, QChar(0x2550));
const QString kSingleRule = QString(9, QChar(0x2500));

struct CurrencyEntry
{
    QString label;
    Currency currency;
    // Read by the statement image only: a currency with this flag gets its line even when its net
    // is 0.
    bool alwaysShown;
};

// The order here is the order of the sections in the text and of the balance lines in the image,
// and a currency without an entry appears in neither. Rial is labelled as bank toman, which is why
// the builders test for Rial when they choose the wording of an amount.
const QList<CurrencyEntry> &currencyTable()
{
    static const QList<CurrencyEntry> table = {
        {QStringLiteral("تومان بانکی"), Currency::Rial, true},
        {QStringLiteral("تومان چک"), Currency::ChequeToman, false},
        {QStringLiteral("افغانی"), Currency::Afghani, true},
        {QStringLiteral("کلدار"), Currency::Kaldar, false},
        {QStringLiteral("دالر"), Currency::Dollar, false},
        {QStringLiteral("یورو"), Currency::Euro, false},
        {QStringLiteral("لیر"), Currency::Lira, false},
    };
    return table;
}

// The summary holds its amounts by position, so this and the two helpers below go through indexOf
// instead of relying on the table's order.
double deposits(const StatementSummary &summary, Currency currency)
{
    return summary.deposits[StatementSummary::indexOf(currency)];
}

double withdrawals(const StatementSummary &summary, Currency currency)
{
    return summary.withdrawals[StatementSummary::indexOf(currency)];
}

double net(const StatementSummary &summary, Currency currency)
{
    return summary.net(StatementSummary::indexOf(currency));
}

QString center(const QString &text)
{
    return TransactionReceipt::centerReceiptLine(text);
}

// Pads both parts to two digits, so five past nine is 09:05. The digits are ASCII and callers
// convert them where they want Persian ones. No zone is applied here: the time must already be
// Kabul time.
QString hourMinute(const QDateTime &kabul)
{
    return QStringLiteral("%1:%2")
        .arg(kabul.time().hour(), 2, 10, QLatin1Char('0'))
        .arg(kabul.time().minute(), 2, 10, QLatin1Char('0'));
}

// Names the client a creditor for a positive net and a debtor otherwise. Zero would come out as
// debtor, so callers must deal with a settled balance before asking.
QString side(double net)
{
    return net > 0 ? QStringLiteral("طلبکار") : QStringLiteral("قرضدار");
}

// A missing father's name is written as unknown here, whereas the statement image leaves it out.
QString accountHolder(const Client &client, const AppLocalizations &catalogue)
{
    return catalogue.transaction().txPersonWithFather(
        receiptValue(client.fullName, kUnknown),
        receiptValue(client.fatherName.value_or(QString()), kUnknown));
}

} // namespace

// Null, empty and blank values all take the fallback, and the fallback passes through the same
// text correction as a real value. A caller that needs to notice a missing value passes an empty
// fallback, as buildStatementImage does for the father's name.
QString receiptValue(const QVariant &value, const QString &fallback)
{
    const QString text = value.isNull() || !value.isValid() ? QString() : value.toString().trimmed();
    return ListTextHelpers::fixPersianText(text.isEmpty() ? fallback : text);
}

QString formatSignedAmount(double amount)
{
    if (amount >= 0)
        return ClientStatement::formatCurrency(amount);
    // The amount is negated first so that formatCurrency adds no minus of its own. The two marks
    // open and close a left-to-right run, which keeps the minus to the left of the figures inside
    // a right-to-left line: -1250 shows as -۱,۲۵۰.
    return QChar(0x202A) + QStringLiteral("-") + ClientStatement::formatCurrency(-amount) +
           QChar(0x202C);
}

// The sign is dropped, so the sentence around the words has to say who owes whom, which the
// builders do with side. An amount that rounds to 0 is worded here and does not reach the number
// speller.
QString amountInWords(double amount, bool isBankToman, qint64 scale)
{
    const qint64 whole = AmountInWords::roundedWhole(std::fabs(amount));
    if (whole == 0)
        return QStringLiteral("صفر");
    return AmountInWords::numberToPersianWords(whole, isBankToman, scale);
}

QString reportDateTime(const QDateTime &now)
{
    // Date and time are both taken from the one converted value. At 20:00 UTC it is already 00:30
    // of the next day in Kabul, so a date read from the unconverted time would be a day behind the
    // hour beside it.
    const QDateTime kabul = AccountingTimeService::inKabul(now);
    return AfghanCalendar::toAfghanDate(kabul.date()) + QStringLiteral(" - ") +
           PersianNumberUtils::toPersianDigits(hourMinute(kabul));
}

// Goes through the currencies twice: first the received, paid and net figures of each currency
// with movement, then a sentence for each one still open. A net of -500 gives a net line of -۵۰۰
// marked as debtor, and later a sentence with ۵۰۰ in figures and words that calls the client a
// debtor.
QString buildStatementText(const Client &client, const StatementSummary &summary,
                           const AccountantProfile &profile, const QDateTime &now,
                           const AppLocalizations &catalogue, const QString &website)
{
    const QString shop = receiptValue(profile.shopName, kNotRecorded);
    const QString accountant =
        receiptValue(profile.fullName, QStringLiteral("صراف"));
    const QString phone = PersianNumberUtils::toPersianDigits(
        receiptValue(profile.phoneNumber, kNotRecorded));
    const QString address = receiptValue(profile.address, kNotRecorded);
    const qint64 scale = profile.receiptScale();

    QStringList lines;
    lines << QString(7, QChar(0x2550));
    lines << center(QStringLiteral("*") + shop + QStringLiteral("*"));
    lines << center(QStringLiteral("*رسید گزارش حساب مشتری*"));
    lines << kSingleRule;
    lines << QStringLiteral("*نام صراف:* ") + accountant;
    lines << QStringLiteral("*تلفن:* ") + phone;
    lines << QStringLiteral("*آدرس:* ") + address;
    lines << kDoubleRule;
    lines << center(QStringLiteral("*حساب:* ") + accountHolder(client, catalogue));
    lines << QStringLiteral("*تاریخ گزارش:* ") + reportDateTime(now);
    lines << kDoubleRule;
    lines << center(QStringLiteral("*خلاصه حساب*"));
    bool anyOpen = false;
    for (const CurrencyEntry &c : currencyTable()) {
        const double in = deposits(summary, c.currency);
        const double out = withdrawals(summary, c.currency);
        const double balance = net(summary, c.currency);
        // Noted before the skip below, so that a currency without a section still counts towards
        // whether the account is open.
        anyOpen = anyOpen || balance != 0;
        if (in == 0 && out == 0)
            continue;
        lines << kSingleRule;
        lines << center(QStringLiteral("*") + c.label + QStringLiteral("*"));
        lines << QStringLiteral("*رسید:* ") + ClientStatement::formatCurrency(in);
        lines << QStringLiteral("*بردگی:* ") + ClientStatement::formatCurrency(out);
        // Equal amounts in and out still get a section here, with a net of 0 under the creditor
        // wording; the second pass then leaves that currency out.
        lines << QStringLiteral("*خالص:* ") + formatSignedAmount(balance) + QLatin1Char(' ') +
                     (balance >= 0 ? QStringLiteral("✅ طلبکار") : QStringLiteral("🔻 قرضدار"));
    }
    lines << kDoubleRule;
    lines << center(QStringLiteral("*📝 وضعیت حساب شما:*"));
    for (const CurrencyEntry &c : currencyTable()) {
        const double balance = net(summary, c.currency);
        if (balance == 0)
            continue;
        const bool bankToman = c.currency == Currency::Rial;
        // Both the figures and the words are unsigned, so side carries the direction. Only the
        // bank toman uses the profile's scale; the other currencies pass 1000.
        lines << QStringLiteral("مشتری عزیز شما مبلغ ") + ClientStatement::formatCurrency(std::fabs(balance)) +
                     QLatin1Char(' ') + amountInWords(balance, bankToman, bankToman ? scale : 1000) +
                     QLatin1Char(' ') + c.label + QLatin1Char(' ') + side(balance) +
                     QStringLiteral(" هستید.");
    }
    // Written when no currency has a balance, which includes a client with no confirmed rows, who
    // gets no currency sections at all.
    if (!anyOpen)
        lines << QStringLiteral("مشتری عزیز، حساب شما در تمام واحدهای پولی تسویه است.");
    lines << kDoubleRule;
    lines << QStringLiteral("با تشکر از اعتماد شما");
    lines << QStringLiteral("*") + shop + QStringLiteral("*");
    lines << QStringLiteral("تولید شده توسط اپلیکیشن حسابداری وندری مل");
    lines << website;
    // Trimming drops the line breaks left at the end, also when website is empty. The
    // right-to-left mark is added afterwards so that it is the very first character: the first
    // line consists of rule characters, which have no direction of their own.
    return QChar(0x200F) + (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).trimmed();
}

// One pass builds a balance line and a matching sentence for each currency shown, so lines and
// sentences stay in the same order. With no balances at all, the bank toman and Afghani entries
// still produce two zero lines and two sentences saying they are settled.
ReceiptImageData buildStatementImage(const Client &client, const StatementSummary &summary,
                                     const AccountantProfile &profile, const QDateTime &now,
                                     const AppLocalizations &catalogue)
{
    const qint64 scale = profile.receiptScale();
    QList<ReceiptBalanceLine> lines;
    QStringList sentences;
    for (const CurrencyEntry &c : currencyTable()) {
        const double balance = net(summary, c.currency);
        if (balance == 0 && !c.alwaysShown)
            continue;
        // The two flags tell three cases apart: positive sets the first, zero sets the second, and
        // a negative balance sets neither.
        lines.append({formatSignedAmount(balance) + QStringLiteral("  ") + c.label, balance > 0,
                      balance == 0});
        // Handled before the owing sentence, because side has no wording for a settled balance.
        if (balance == 0) {
            sentences << QStringLiteral("مشتری عزیز حساب شما در ") + c.label +
                             QStringLiteral(" تسویه است.");
            continue;
        }
        const bool bankToman = c.currency == Currency::Rial;
        sentences << QStringLiteral("مشتری عزیز شما مبلغ ") +
                         amountInWords(balance, bankToman, bankToman ? scale : 1000) +
                         QStringLiteral(" (") + ClientStatement::formatCurrency(std::fabs(balance)) +
                         QStringLiteral(") ") + c.label + QLatin1Char(' ') + side(balance) +
                         QStringLiteral(" هستید.");
    }

    ReceiptImageData data;
    data.shopName = receiptValue(profile.shopName, QStringLiteral("صرافی"));
    const QString name = receiptValue(client.fullName, kUnknown);
    const QString father = receiptValue(client.fatherName.value_or(QString()), QString());
    // Without a father's name the client's name stands alone, as the joined form would have an
    // empty place in it.
    data.accountName =
        father.isEmpty() ? name : catalogue.transaction().txPersonWithFather(name, father);
    // A statement has no single transaction behind it, so the amount fields hold a zero in bank
    // toman and showAmountPanel is set to false further down.
    data.isDeposit = true;
    data.amount = QStringLiteral("۰");
    data.amountInWords = QStringLiteral("صفر");
    data.currency = QStringLiteral("تومان بانکی");
    const QDateTime kabul = AccountingTimeService::inKabul(now);
    data.date = AfghanCalendar::toAfghanDate(kabul.date());
    data.time = PersianNumberUtils::toPersianDigits(hourMinute(kabul));
    data.balanceLines = lines;
    data.address = receiptValue(profile.address, kNotRecorded);
    data.description = sentences.join(QLatin1Char('\n'));
    data.showAmountPanel = false;
    data.balanceBeforeDescription = true;
    data.addressAtEnd = true;
    return data;
}

std::optional<Transaction> transactionFromRow(const StatementRow &row, const QDateTime &now)
{
    if (!row.stored)
        return std::nullopt;
    // The changes below are made to a map built from the stored row, so the statement row itself
    // stays as it was.
    QVariantMap copy = row.stored->toStoreRow();
    const QVariant created = copy.value(QStringLiteral("created_at"));
    // A missing creation stamp is taken from the transaction's own date, and from now only if that
    // is missing too. The order matters: using now first would date an old transaction to the
    // moment of sharing.
    if (!created.isValid() || created.isNull()) {
        const QVariant date = copy.value(QStringLiteral("date_time"));
        copy.insert(QStringLiteral("created_at"), date.isValid() && !date.isNull()
                                                      ? date
                                                      : QVariant(IsoDateTime::toUtcStamp(now)));
    }
    // A row that cannot be read as a Transaction gives no value instead of an exception, so
    // callers have one failure case to check, the same as for a row without its stored
    // transaction.
    try {
        return Transaction::fromJson(copy);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

namespace {

// The stored receiver name wins over the custom one, and a name of spaces counts as missing, so a
// returned name is never blank.
std::optional<QString> receiverNameOf(const Transaction &t)
{
    QString name = t.receiverName.value_or(QString()).trimmed();
    if (name.isEmpty())
        name = t.customReceiverName.value_or(QString()).trimmed();
    return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
}

} // namespace

// Amount, currency and direction come from the perspective and not from the transaction, which may
// hold different figures for its two sides. The transaction supplies the time, the receiver's name
// and the note.
QString buildRowText(const Transaction &t, const ClientReportReceiptPerspective &perspective,
                     const QString &shopName)
{
    const QDateTime kabul = AccountingTimeService::inKabul(t.dateTime);
    QStringList lines;
    lines << QStringLiteral("رسید معامله");
    lines << QStringLiteral("صرافی: ") + shopName;
    lines << QStringLiteral("مشتری: ") + perspective.displayName;
    lines << QStringLiteral("نوع: ") +
                 (perspective.isDeposit ? QStringLiteral("واریز") : QStringLiteral("برداشت"));
    lines << QStringLiteral("مبلغ: ") + ClientStatement::formatCurrency(perspective.amount) +
                 QLatin1Char(' ') + currencyPersianName(perspective.currency);
    lines << QStringLiteral("تاریخ: ") + AfghanCalendar::toAfghanDate(kabul.date()) +
                 QStringLiteral(" - ") + hourMinute(kabul);
    const std::optional<QString> receiver = receiverNameOf(t);
    // When the receipt is written for the receiver, the client named above is that receiver, so
    // the line would repeat the name.
    if (!perspective.isReceiverPerspective && receiver)
        lines << QStringLiteral("گیرنده: ") + *receiver;
    if (t.note && !t.note->trimmed().isEmpty())
        lines << QStringLiteral("یادداشت: ") + *t.note;
    return lines.join(QLatin1Char('\n')).trimmed();
}

ReceiptImageData buildRowImage(const Transaction &t,
                               const ClientReportReceiptPerspective &perspective,
                               const ClientBalanceRow &balanceSummary, const QString &shopName,
                               const QString &accountantAddress, const AppLocalizations &catalogue)
{
    const QDateTime kabul = AccountingTimeService::inKabul(t.dateTime);
    const QString amount = ClientStatement::formatCurrency(perspective.amount);
    const QString currency = currencyPersianName(perspective.currency);
    ReceiptImageData data;
    data.shopName = shopName.trimmed().isEmpty() ? QStringLiteral("صرافی") : shopName;
    data.accountName = perspective.displayName;
    data.isDeposit = perspective.isDeposit;
    data.amount = amount;
    data.amountInWords = amount;
    data.currency = currency;
    // The receiver's details are filled in only for a withdrawal seen from the sending side. In
    // the other cases these fields keep their defaults.
    if (!perspective.isReceiverPerspective && !perspective.isDeposit) {
        data.receiverName = receiverNameOf(t);
        // An absent amount leaves the field unset, while an absent currency is written as dashes.
        if (t.receiverAmount)
            data.receiverAmount = ClientStatement::formatCurrency(*t.receiverAmount);
        data.receiverCurrency = t.receiverCurrency ? currencyPersianName(*t.receiverCurrency)
                                                   : QStringLiteral("---");
    }
    data.date = AfghanCalendar::toAfghanDate(kabul.date());
    data.time = PersianNumberUtils::toPersianDigits(hourMinute(kabul));
    // The balance lines come from the summary the caller passes and not from this transaction, so
    // the caller must pass the balance of the same client the perspective describes.
    data.balanceLines = ReceiptBalanceService::linesFor(balanceSummary);
    data.address = accountantAddress.trimmed().isEmpty() ? kNotRecorded : accountantAddress;
    const bool in = perspective.isDeposit;
    // The sentence is given in English, Persian and Pashto, and the catalogue's language selects
    // one. All three take their direction from the same flag, so a changed wording has to be
    // changed in both branches of each language.
    data.description = ThreeFormPicker::t(
        catalogue,
        QStringLiteral("Dear client, you ") + (in ? QStringLiteral("received") : QStringLiteral("paid")) +
            QLatin1Char(' ') + amount + QLatin1Char(' ') + currency + QLatin1Char(' ') +
            (in ? QStringLiteral("into") : QStringLiteral("from")) + QStringLiteral(" your account."),
        QStringLiteral("مشتری عزیز، مبلغ ") + amount + QLatin1Char(' ') + currency + QLatin1Char(' ') +
            (in ? QStringLiteral("به حساب شما رسید شد.") : QStringLiteral("از حساب شما برداشت شد.")),
        QStringLiteral("ګرانه پېرودونکي، تاسو ") + amount + QLatin1Char(' ') + currency +
            QLatin1Char(' ') +
            (in ? QStringLiteral("خپل حساب ته ترلاسه کړل.") : QStringLiteral("له خپل حساب څخه ورکړل.")));
    const QString note = t.note.value_or(QString()).trimmed();
    // A blank note leaves the field unset, and a real one is stored trimmed, whereas buildRowText
    // writes it as it was entered.
    if (!note.isEmpty())
        data.note = note;
    return data;
}

} // namespace ClientStatementReceipt
