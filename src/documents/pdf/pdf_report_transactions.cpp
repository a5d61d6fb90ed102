/*
 * Flattens transactions into report rows with Dari labels and decides what the receiver and amount
 * cells show. prepareForPdf builds each row from one transaction, taking its currency name and
 * solar date from the two formatters here. receiverNameForPdf can read such a row: the Dari
 * deposit word written for the type is among the words it tests, and the placeholder written for a
 * missing receiver is one that isUnknownReceiver recognises. The functions are static and keep no
 * state between calls beyond constant tables and patterns.
 */
#include "documents/pdf/pdf_report_transactions.h"

#include "documents/pdf/pdf_statement_values.h"
#include "utils/afghan_calendar.h"
#include "utils/iso_date_time.h"
#include "utils/value_readers.h"

#include <QDateTime>
#include <QRegularExpression>

#include <cmath>

namespace {

QString textOf(const QVariant &value)
{
    return !value.isValid() || value.isNull() ? QString() : value.toString();
}

QVariant orDefault(const QVariantMap &map, const QString &key, const QVariant &fallback)
{
    const QVariant value = map.value(key);
    // An empty string counts as present and is kept; the fallback replaces just a missing or null
    // value.
    return !value.isValid() || value.isNull() ? fallback : value;
}

} // namespace

QVariantList PdfReportTransactions::prepareForPdf(const QVariantList &transactions)
{
    QVariantList out;
    out.reserve(transactions.size());
    for (const QVariant &item : transactions) {
        const QVariantMap t = item.toMap();
        QVariantMap r;
        r.insert(QStringLiteral("id"), t.value(QStringLiteral("id")));
        r.insert(QStringLiteral("date"), formatTransactionDateForPdf(t.value(QStringLiteral("date_time"))));
        // The comparison is exact and case-sensitive: whatever is not "Deposit", a missing type
        // included, becomes the withdrawal word.
        r.insert(QStringLiteral("type"), textOf(t.value(QStringLiteral("type"))) == QLatin1String("Deposit")
                                             ? QStringLiteral("واریز")
                                             : QStringLiteral("برداشت"));
        // Holds the same value as "sender_amount" below; a change to one default needs the same
        // change to the other to keep them equal.
        r.insert(QStringLiteral("amount"), orDefault(t, QStringLiteral("sender_amount"), 0.0));
        r.insert(QStringLiteral("currency"), currencyForPdf(t));
        // Any status but "Confirmed" reads as pending.
        r.insert(QStringLiteral("status"), textOf(t.value(QStringLiteral("status"))) == QLatin1String("Confirmed")
                                               ? QStringLiteral("تکمیل شده")
                                               : QStringLiteral("در انتظار"));
        r.insert(QStringLiteral("sender_name"), orDefault(t, QStringLiteral("sender_name"), QStringLiteral("نامشخص")));
        r.insert(QStringLiteral("sender_father_name"), t.value(QStringLiteral("sender_father_name")));
        r.insert(QStringLiteral("receiver_name"), orDefault(t, QStringLiteral("receiver_name"), QStringLiteral("نامشخص")));
        for (const char *key : {"receiver_father_name", "custom_receiver_name", "receiver_type",
                                "sender_currency", "receiver_currency"})
            r.insert(QLatin1String(key), t.value(QLatin1String(key)));
        r.insert(QStringLiteral("note"), orDefault(t, QStringLiteral("note"), QString()));
        r.insert(QStringLiteral("sender_amount"), orDefault(t, QStringLiteral("sender_amount"), 0.0));
        r.insert(QStringLiteral("receiver_amount"), orDefault(t, QStringLiteral("receiver_amount"), 0.0));
        r.insert(QStringLiteral("receiver_phone_number"),
                 orDefault(t, QStringLiteral("receiver_phone_number"), QString()));
        r.insert(QStringLiteral("commission_amount"), orDefault(t, QStringLiteral("commission_amount"), 0.0));
        out.append(r);
    }
    return out;
}

QString PdfReportTransactions::currencyForPdf(const QVariantMap &transaction)
{
    static const QList<std::pair<QString, QString>> names = {
        {QStringLiteral("Rial"), QStringLiteral("تومان بانکی")},
        {QStringLiteral("ChequeToman"), QStringLiteral("تومان چک")},
        {QStringLiteral("Afghani"), QStringLiteral("افغانی")},
        {QStringLiteral("Kaldar"), QStringLiteral("کلدار")},
        {QStringLiteral("Dollar"), QStringLiteral("دالر")},
        {QStringLiteral("Euro"), QStringLiteral("یورو")},
        {QStringLiteral("Lira"), QStringLiteral("لیر")},
    };
    const QString wire = textOf(transaction.value(QStringLiteral("sender_currency"))).trimmed();
    for (const auto &[name, dari] : names) {
        if (name == wire)
            return dari;
    }
    return wire;
}

QString PdfReportTransactions::formatTransactionDateForPdf(const QVariant &value)
{
    const QString text = textOf(value).trimmed();
    if (text.isEmpty())
        return QString();
    // A solar date written as numbers ("1403-01-05", "1403/01/05") is not a Gregorian date of
    // the year 1403: four-digit years below 1700 are solar.
    static const QRegularExpression numeric(
        QStringLiteral("\\A(\\d{4})[-/](\\d{1,2})[-/](\\d{1,2})\\z"));
    // The pattern's \d takes ASCII digits here, so Persian and Arabic digits are turned into Latin
    // ones first.
    const QRegularExpressionMatch solar = numeric.match(PdfStatementValues::toLatinDigits(text));
    // "1403-01-05" has the year 1403 and is read as solar; "2024-03-24" fails the year test and
    // goes on to the ISO reader.
    if (solar.hasMatch() && solar.captured(1).toInt() < 1700) {
        try {
            const QDate day = AfghanCalendar::fromSolar(solar.captured(1).toInt(),
                                                        solar.captured(2).toInt(),
                                                        solar.captured(3).toInt());
            // Noon UTC is the same day in Kabul.
            return AfghanCalendar::toAfghanDateWithMonth(QDateTime(day, QTime(12, 0), Qt::UTC));
        } catch (const std::out_of_range &) {
            return text; // no such solar day
        }
    }
    // Strict ISO-8601: Qt's own reader takes any punctuation between the date's parts.
    const std::optional<QDateTime> parsed = IsoDateTime::parse(text);
    if (!parsed)
        return text;
    return AfghanCalendar::toAfghanDateWithMonth(*parsed);
}

bool PdfReportTransactions::isUnknownReceiver(const QString &text)
{
    const QString t = text.trimmed().toLower();
    return t.isEmpty() || t == QLatin1String("unknown") || t == QStringLiteral("نامشخص")
           || t == QStringLiteral("نامعلوم");
}

QString PdfReportTransactions::receiverNameForPdf(const QVariantMap &row, const PdfLocaleText &locale)
{
    const QVariant rawValue = row.value(QStringLiteral("raw_transaction"));
    // A value of another type leaves raw empty, so its lookups below give invalid values that are
    // skipped as unknown.
    const QVariantMap raw = rawValue.typeId() == QMetaType::QVariantMap ? rawValue.toMap() : QVariantMap();
    QString type = textOf(row.value(QStringLiteral("receiver_type")));
    // The row's own type wins; the nested transaction is asked only when that is empty.
    if (type.isEmpty())
        type = textOf(raw.value(QStringLiteral("receiver_type")));
    const QVariantList names{raw.value(QStringLiteral("receiver_name")), row.value(QStringLiteral("receiver_name"))};
    const QVariantList custom{row.value(QStringLiteral("custom_receiver_name")),
                              raw.value(QStringLiteral("custom_receiver_name"))};
    // For type "Client" the receiver_name values are tried before the custom ones, for another or
    // no type after them. A custom name on a client row therefore shows only if both receiver
    // names are unknown.
    const QVariantList candidates = type == QLatin1String("Client") ? names + custom : custom + names;
    QString chosen;
    for (const QVariant &candidate : candidates) {
        const QString text = textOf(candidate).trimmed();
        if (!isUnknownReceiver(text)) {
            chosen = text;
            break;
        }
    }
    // The markers pass the unknown test above and must be turned into words before the general
    // return below, or they would be printed as they stand.
    if (chosen == QLatin1String("__SELF__"))
        return locale.translate(QStringLiteral("خودشان"));
    if (chosen == QLatin1String("__ACCOUNTANT_ACCOUNT__"))
        return locale.translate(QStringLiteral("به حساب صراف"));
    if (!chosen.isEmpty())
        return chosen;
    static const QStringList depositWords = {QStringLiteral("deposit"), QStringLiteral("واریز"),
                                             QStringLiteral("رسید"),    QStringLiteral("جمع"),
                                             QStringLiteral("received"), QStringLiteral("ترلاسه")};
    // With no usable name the row's type decides, compared in lower case, so "Deposit" and the
    // Dari word from prepareForPdf both match.
    if (depositWords.contains(textOf(row.value(QStringLiteral("type"))).trimmed().toLower()))
        return locale.translate(QStringLiteral("به حساب صراف"));
    return locale.translate(QStringLiteral("نامشخص"));
}

bool PdfReportTransactions::isZeroAmount(const QVariant &value)
{
    if (ValueReaders::isNumber(value))
        return value.toDouble() == 0;
    QString text = textOf(value).trimmed();
    for (QChar &c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x06F0 && u <= 0x06F9)
            c = QChar(u'0' + (u - 0x06F0));
        else if (u >= 0x0660 && u <= 0x0669)
            c = QChar(u'0' + (u - 0x0660));
    }
    text.remove(QLatin1Char(','));
    text.remove(QChar(0x066C));
    bool ok = false;
    const double d = text.toDouble(&ok);
    return ok && d == 0;
}
