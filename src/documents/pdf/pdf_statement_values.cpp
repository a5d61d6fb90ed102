#include "documents/pdf/pdf_statement_values.h"
#include "platform/clock.h"

#include "utils/afghan_calendar.h"
#include "utils/iso_date_time.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>
#include <optional>

namespace {

const QList<std::pair<QString, QString>> &currencies()
{
    // The first part is matched against a row's currency, the second ends the summary keys, so
    // "rial" leads to "total_deposits_rial". A new entry adds three totals.
    static const QList<std::pair<QString, QString>> list = {
        {QStringLiteral("تومان بانکی"), QStringLiteral("rial")},
        {QStringLiteral("تومان چک"), QStringLiteral("cheque_toman")},
        {QStringLiteral("افغانی"), QStringLiteral("afghani")},
        {QStringLiteral("کلدار"), QStringLiteral("kaldar")},
        {QStringLiteral("دالر"), QStringLiteral("dollar")},
        {QStringLiteral("یورو"), QStringLiteral("euro")},
        {QStringLiteral("لیر"), QStringLiteral("lira")},
    };
    return list;
}

// A finite number, or nothing: what cannot be drawn as an amount adds nothing.
std::optional<double> finiteAmount(double value)
{
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

QString pad2(int value)
{
    // Pads without cutting: 5 gives "05", 12 stays "12".
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}

} // namespace

PdfStatementValues::PdfStatementValues(PdfLocaleText locale) : m_locale(std::move(locale)) {}

QList<std::pair<QString, QString>> PdfStatementValues::summaryCurrencies()
{
    return currencies();
}

QVariantMap PdfStatementValues::calculateSummaryFromTransactions(const QList<StatementPdfLine> &lines)
{
    QMap<QString, double> deposits, withdrawals;
    double commission = 0;
    for (const StatementPdfLine &line : lines) {
        if (!line.confirmed)
            continue;
        // The same words as the table's received and paid columns.
        const bool withdrawal = isWithdrawalTransaction(line.type);
        const bool deposit = isDepositTransaction(line.type);
        if (!withdrawal && !deposit)
            continue;
        // Comes before the amount test, so a row whose amount is not finite still counts its
        // commission, as does one in a currency without totals.
        commission += finiteAmount(line.commission).value_or(0);
        const std::optional<double> amount = finiteAmount(line.amount);
        if (!amount)
            continue; // counted nowhere rather than as 0 of some currency
        // The table shows every text trimmed, so the totals read the currency trimmed too.
        QString name = line.currency.trimmed();
        if (name == QStringLiteral("تومان"))
            name = QStringLiteral("تومان بانکی");
        for (const auto &[dari, key] : currencies()) {
            // A name that matches no entry adds to no currency total. Deposits of 100 and 50 with
            // a withdrawal of 30 in one currency end as 150, 30 and a net of 120.
            if (dari == name) {
                (deposit ? deposits : withdrawals)[key] += *amount;
                break;
            }
        }
    }
    QVariantMap summary;
    // Walks the currencies rather than the maps, so a currency with no rows still gets its three
    // keys, with 0 from value().
    for (const auto &[dari, key] : currencies()) {
        Q_UNUSED(dari)
        summary.insert(QStringLiteral("total_deposits_") + key, deposits.value(key));
        summary.insert(QStringLiteral("total_withdrawals_") + key, withdrawals.value(key));
        summary.insert(QStringLiteral("net_") + key, deposits.value(key) - withdrawals.value(key));
    }
    summary.insert(QStringLiteral("total_commission_afghani"), commission);
    return summary;
}

QString PdfStatementValues::fixText(const QString &text) const
{
    if (text.isEmpty())
        return text;
    // Translation comes first, so marks within a translated label are removed as well.
    QString out = m_locale.translate(text);
    // The non-joiner stays: it is part of the spelling ("می‌شود" is one word), and the text
    // engine draws it.
    QString cleaned;
    cleaned.reserve(out.size());
    for (const QChar c : out) {
        const char16_t u = c.unicode();
        // Drops the combining signs U+064B to U+0652 and the combining hamza U+0654; letters with
        // a built-in hamza are other code points and stay.
        if ((u >= 0x064B && u <= 0x0652) || u == 0x0654)
            continue;
        cleaned.append(c);
    }
    // A non-joiner at either end joins nothing: a value of only joiners is empty.
    qsizetype begin = 0, end = cleaned.size();
    const auto blank = [](QChar c) { return c.isSpace() || c.unicode() == 0x200C; };
    while (begin < end && blank(cleaned.at(begin)))
        ++begin;
    while (end > begin && blank(cleaned.at(end - 1)))
        --end;
    return cleaned.mid(begin, end - begin);
}

QString PdfStatementValues::toDocumentDigits(const QString &text) const
{
    // Returned untouched, so Persian digits already in the text stay Persian.
    if (m_locale.isEnglish())
        return text;
    QString out = text;
    for (QChar &c : out) {
        // Keeps the distance from zero: '7' is 7 above '0' and becomes U+06F7.
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            c = QChar(0x06F0 + (c.unicode() - u'0'));
    }
    return out;
}

QString PdfStatementValues::toLatinDigits(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        // Persian digits (from U+06F0) and Arabic ones (from U+0660) are separate ranges; both
        // must be mapped for the ASCII patterns of the date readers to match.
        if (u >= 0x06F0 && u <= 0x06F9)
            c = QChar(u'0' + (u - 0x06F0));
        else if (u >= 0x0660 && u <= 0x0669)
            c = QChar(u'0' + (u - 0x0660));
    }
    return out;
}

QString PdfStatementValues::formatAmount(double value) const
{
    if (!std::isfinite(value))
        return QString();
    const double rounded = std::round(value); // halves away from zero
    QString digits = QString::number(std::fabs(rounded), 'f', 0);
    const bool negative = rounded < 0 && digits != QLatin1String("0");
    // Commas go in from the right, so an insert does not shift the positions still to come:
    // "1234567" gets one at 4, then at 1, giving "1,234,567". Stopping above 0 keeps "123" free of
    // a leading comma.
    for (int i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    // The sign joins after grouping, since counting it as a digit would turn "-123" into "-,123".
    return toDocumentDigits((negative ? QStringLiteral("-") : QString()) + digits);
}

QString PdfStatementValues::currencyText(const QString &wireName) const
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
    const QString wire = wireName.trimmed();
    for (const auto &[name, dari] : names) {
        if (name == wire)
            return m_locale.translate(dari);
    }
    return wire;
}

bool PdfStatementValues::isDepositTransaction(const QString &type)
{
    static const QStringList words = {QStringLiteral("deposit"), QStringLiteral("واریز"),
                                      QStringLiteral("رسید"),    QStringLiteral("جمع"),
                                      QStringLiteral("received"), QStringLiteral("ترلاسه")};
    // Whole texts are compared after trimming and lower-casing, so "Deposit" matches and a longer
    // phrase with the word in it does not.
    return words.contains(type.trimmed().toLower());
}

bool PdfStatementValues::isWithdrawalTransaction(const QString &type)
{
    static const QStringList words = {QStringLiteral("withdrawal"), QStringLiteral("برداشت"),
                                      QStringLiteral("برد"),        QStringLiteral("ایستل"),
                                      QStringLiteral("paid"),       QStringLiteral("ورکړه")};
    return words.contains(type.trimmed().toLower());
}

QString PdfStatementValues::tableDate(const QStringList &dates) const
{
    const QString text = firstNonEmptyText(dates);
    if (text.isEmpty())
        return QString();
    const QString latin = toLatinDigits(text);
    // A bare solar date ("1403-01-05") is not a Gregorian one of the year 1403.
    const QString numeric = formatExistingNumericPersianDate(latin);
    if (!numeric.isEmpty())
        return numeric;
    // Strict ISO-8601: Qt's own reader takes any punctuation between the date's parts and would
    // read "1403/01/05 10:00" as a Gregorian date of the year 1403.
    const std::optional<QDateTime> moment = IsoDateTime::parse(latin.trimmed());
    // A year from 1700 on is Gregorian and is converted to the solar calendar; "2024-03-24" takes
    // this path.
    if (moment && moment->date().year() >= 1700)
        return AfghanCalendar::toAfghanDate(*moment);
    // The year is solar already, so the date part is reformatted, not converted:
    // "1403-01-05T10:00" is cut to its first ten characters and gives "1403/01/05" in the
    // document's digits.
    if (moment) // a solar date with a time of day
        return formatExistingNumericPersianDate(latin.trimmed().left(10));
    // Receives the cleaned text rather than the Latin copy, so a text without a readable date
    // keeps its own digits.
    return formatPersianMonthNameDate(text);
}

QString PdfStatementValues::formatExistingNumericPersianDate(const QString &text) const
{
    // Digits and separators are unified and blanks dropped before the match, so "1403 - 1 - 5"
    // becomes "1403/1/5" and comes out as "1403/01/05". An empty result tells the caller to try
    // another form.
    QString t = toLatinDigits(text);
    t.replace(QLatin1Char('-'), QLatin1Char('/'));
    // Compiled once: a report asks this of every row.
    static const QRegularExpression space(QStringLiteral("\\s"));
    t.remove(space);
    static const QRegularExpression form(QStringLiteral("\\A(?:(\\d{4})/(\\d{1,2})/(\\d{1,2}))\\z"));
    const QRegularExpressionMatch m = form.match(t);
    if (!m.hasMatch())
        return QString();
    const int year = m.captured(1).toInt();
    // Four-digit years from 1700 on are Gregorian dates (ISO texts); solar years are below.
    if (year >= 1700)
        return QString();
    return toDocumentDigits(m.captured(1) + QLatin1Char('/') + pad2(m.captured(2).toInt())
                            + QLatin1Char('/') + pad2(m.captured(3).toInt()));
}

QString PdfStatementValues::formatPersianMonthNameDate(const QString &text) const
{
    static const QStringList months = {
        QStringLiteral("حمل"),   QStringLiteral("ثور"), QStringLiteral("جوزا"),
        QStringLiteral("سرطان"), QStringLiteral("اسد"), QStringLiteral("سنبله"),
        QStringLiteral("میزان"), QStringLiteral("عقرب"), QStringLiteral("قوس"),
        QStringLiteral("جدی"),   QStringLiteral("دلو"), QStringLiteral("حوت")};
    QString t = toLatinDigits(text);
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    t.replace(spaces, QStringLiteral(" "));
    t = t.trimmed();
    int month = 0;
    for (int i = 0; i < months.size(); ++i) {
        // The list's order gives the month number, so the third name gives 3; where the name
        // stands in the text does not matter.
        if (t.contains(months[i])) {
            month = i + 1;
            break;
        }
    }
    if (month == 0)
        return text;
    QList<int> numbers;
    static const QRegularExpression digitRun(QStringLiteral("\\d+"));
    auto it = digitRun.globalMatch(t);
    while (it.hasNext())
        numbers << it.next().captured().toInt();
    if (numbers.size() < 2)
        return text;
    // The first number from 1200 on is the year, wherever it stands; without one the last number
    // is taken.
    int year = numbers.last();
    for (int n : numbers) {
        if (n >= 1200) {
            year = n;
            break;
        }
    }
    // The day is the first number that differs from the year: 5 and 1403, in either order, give
    // day 5 and year 1403, which with the first month make "1403/01/05".
    int day = numbers.first();
    for (int n : numbers) {
        if (n != year) {
            day = n;
            break;
        }
    }
    return toDocumentDigits(QString::number(year) + QLatin1Char('/') + pad2(month)
                            + QLatin1Char('/') + pad2(day));
}

QString PdfStatementValues::currentPersianDate()
{
    const QString today = AfghanCalendar::currentAfghanDateWithTimezone();
    if (!today.isEmpty())
        return today;
    // The calendar's own conversion of the local date, never "year minus 621".
    return AfghanCalendar::toAfghanDate(Clock::instance().nowUtc().toLocalTime().date());
}

QString PdfStatementValues::receiverText(const StatementPdfLine &line) const
{
    const auto unknown = [](const QString &text) {
        const QString t = text.toLower();
        return t.isEmpty() || t == QLatin1String("unknown") || t == QStringLiteral("نامشخص")
               || t == QStringLiteral("نامعلوم");
    };
    QString chosen;
    for (const QString &candidate : line.receiverNames) {
        const QString text = candidate.trimmed();
        // Stops at the first usable name, so the order of receiverNames sets the priority. The
        // markers pass this test and are put into words below.
        if (!unknown(text)) {
            chosen = text;
            break;
        }
    }
    if (chosen == QLatin1String("__SELF__"))
        return m_locale.translate(QStringLiteral("خودشان"));
    if (chosen == QLatin1String("__ACCOUNTANT_ACCOUNT__"))
        return m_locale.translate(QStringLiteral("به حساب صراف"));
    if (!chosen.isEmpty())
        return chosen;
    if (isDepositTransaction(line.type))
        return m_locale.translate(QStringLiteral("به حساب صراف"));
    return m_locale.translate(QStringLiteral("نامشخص"));
}

QString PdfStatementValues::firstNonEmptyText(const QStringList &values) const
{
    for (const QString &value : values) {
        // Cleaning comes before the test, so a text of just blanks or joiners is passed over.
        const QString cleaned = fixText(value);
        if (!cleaned.isEmpty())
            return cleaned;
    }
    return QString();
}

QString PdfStatementValues::nameWithFatherName(const QString &name, const QString &fatherName) const
{
    const QString n = fixText(name);
    const QString f = fixText(fatherName);
    if (!n.isEmpty() && !f.isEmpty())
        return m_locale.personWithFather(n, f);
    // A father's name without a name gives an empty text, not the father's name alone.
    return n;
}

QString PdfStatementValues::documentNumber(qint64 value) const
{
    return toDocumentDigits(QString::number(value));
}
