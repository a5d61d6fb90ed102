/*
 * Turns the service's loosely typed JSON values into C++ values, and dates and amounts into
 * display text. The strict readers report a bad value by one exception that names the key, so a
 * record builder can call them in a row and let the first bad key end the work. The tolerant
 * readers put zero, empty text or the current time in place of what they cannot read. Flags are
 * recognised by their exact type id, because QVariant would readily convert a number or a text to
 * a bool.
 */
#include "admin/models/admin_readers.h"

#include "platform/clock.h"
#include "utils/display_dates.h"
#include "utils/iso_date_time.h"
#include "utils/persian_number_utils.h"
#include "utils/value_readers.h"

#include <QRegularExpression>

#include <cmath>
#include <stdexcept>

namespace admin {

namespace {

// An absent key gives an invalid variant, while a stored nullptr gives a valid one that is null;
// both count as missing.
bool missing(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

// Returns the exception instead of throwing it, so the throw stays visible at each call site.
std::invalid_argument bad(const QString &key)
{
    return std::invalid_argument(
        QStringLiteral("FormatException: bad value for \"%1\"").arg(key).toStdString());
}

QVariant present(const QVariantMap &json, const QString &key)
{
    const QVariant v = json.value(key);
    if (missing(v))
        throw bad(key);
    return v;
}

} // namespace

namespace Reply {

bool succeeded(const QVariantMap &reply)
{
    const QVariant v = reply.value(QStringLiteral("success"));
    // The type is tested first because toBool() alone would also accept 1 or the text "true".
    return v.typeId() == QMetaType::Bool && v.toBool();
}

QString messageOr(const QVariantMap &reply, const QString &fallback)
{
    const QVariant v = reply.value(QStringLiteral("message"));
    return v.typeId() == QMetaType::QString ? v.toString() : fallback;
}

QVariantMap object(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        throw std::invalid_argument("FormatException: not an object");
    return value.toMap();
}

QVariantList list(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantList)
        throw std::invalid_argument("FormatException: not a list");
    return value.toList();
}

} // namespace Reply

QString Strict::text(const QVariantMap &json, const QString &key)
{
    const QVariant v = json.value(key);
    if (v.typeId() != QMetaType::QString)
        throw bad(key);
    return v.toString();
}

std::optional<QString> Strict::optionalText(const QVariantMap &json, const QString &key)
{
    const QVariant v = json.value(key);
    if (missing(v))
        return std::nullopt;
    if (v.typeId() != QMetaType::QString)
        throw bad(key);
    return v.toString();
}

QString Strict::textOr(const QVariantMap &json, const QString &key, const QString &fallback)
{
    return optionalText(json, key).value_or(fallback);
}

bool Strict::flag(const QVariantMap &json, const QString &key)
{
    const QVariant v = json.value(key);
    if (v.typeId() != QMetaType::Bool)
        throw bad(key);
    return v.toBool();
}

std::optional<bool> Strict::optionalFlag(const QVariantMap &json, const QString &key)
{
    const QVariant v = json.value(key);
    if (missing(v))
        return std::nullopt;
    if (v.typeId() != QMetaType::Bool)
        throw bad(key);
    return v.toBool();
}

qint64 Strict::integer(const QVariantMap &json, const QString &key)
{
    // toLongLong() ignores surrounding spaces, so the pattern is what refuses " 12 ". It ends in
    // \z because $ would also match before a trailing newline. Overflow is caught by ok:
    // 9223372036854775808 passes the pattern but not the conversion.
    static const QRegularExpression digits(QStringLiteral("\\A(?:[+-]?[0-9]+)\\z"));
    const QString text = ValueReaders::textForm(present(json, key));
    bool ok = false;
    const qint64 n = text.toLongLong(&ok, 10);
    if (!ok || !digits.match(text).hasMatch())
        throw bad(key);
    return n;
}

double Strict::number(const QVariantMap &json, const QString &key)
{
    const QVariant v = present(json, key);
    if (v.typeId() == QMetaType::Bool)
        throw bad(key);
    bool ok = false;
    const double d = ValueReaders::textForm(v).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d))
        throw bad(key);
    return d;
}

QDateTime Strict::dateTime(const QVariantMap &json, const QString &key)
{
    const QVariant v = json.value(key);
    if (v.typeId() != QMetaType::QString)
        throw bad(key);
    const auto parsed = IsoDateTime::parse(v.toString());
    if (!parsed)
        throw bad(key);
    return *parsed;
}

QString Tolerant::text(const QVariantMap &json, const QString &key)
{
    return optionalText(json, key).value_or(QString());
}

std::optional<QString> Tolerant::optionalText(const QVariantMap &json, const QString &key)
{
    const QVariant v = json.value(key);
    if (missing(v))
        return std::nullopt;
    return ValueReaders::textForm(v);
}

qint64 Tolerant::integer(const QVariant &value)
{
    // A flag gives 0 here; without this test true could be counted as 1.
    if (missing(value) || value.typeId() == QMetaType::Bool)
        return 0;
    // The whole text must be an integer: " 12 " gives 12, but "12.7" gives 0 because toLongLong()
    // refuses it.
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        const qint64 n = value.toString().trimmed().toLongLong(&ok, 10);
        return ok ? n : 0;
    }
    return ValueReaders::parseInt(value).value_or(0);
}

double Tolerant::number(const QVariant &value)
{
    if (missing(value) || value.typeId() == QMetaType::Bool)
        return 0.0;
    bool ok = false;
    double d = 0.0;
    if (value.typeId() == QMetaType::QString)
        d = value.toString().trimmed().toDouble(&ok);
    else
        d = value.toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0.0;
}

QDateTime Tolerant::dateTime(const QVariant &value)
{
    // A caller cannot tell this fallback from a real stamp made just now; where that matters, use
    // the strict reader.
    const QDateTime now = Clock::instance().nowUtc().toLocalTime();
    if (missing(value))
        return now;
    return IsoDateTime::parse(ValueReaders::textForm(value)).value_or(now);
}

QString formatDate(const QDateTime &value, DatePattern pattern)
{
    using DisplayDates::Calendar;
    const TextLanguage persian = TextLanguage::Dari;
    switch (pattern) {
    case DatePattern::Date:
        // The day is taken after the move to Kabul, 4:30 ahead of UTC: 20:00 UTC on 1 January is
        // already 00:30 on the 2nd.
        return DisplayDates::date(DisplayDates::kabulDate(value), persian, Calendar::Gregorian);
    case DatePattern::DateTimeSeconds:
        return DisplayDates::moment(value, persian, Calendar::Gregorian,
                                    DisplayDates::Precision::Seconds);
    case DatePattern::MonthDayTime:
        return DisplayDates::recentMoment(value, persian, Calendar::Gregorian);
    // DateTime shares the final return, and there is no default label, so a compiler can warn when
    // a new pattern is not handled.
    case DatePattern::DateTime:
        break;
    }
    return DisplayDates::moment(value, persian, Calendar::Gregorian);
}

QString formatFaDecimal(double value)
{
    if (!std::isfinite(value))
        return PersianNumberUtils::toPersianDigits(QStringLiteral("0"));
    // The sign is set aside so that grouping sees digits only. For example, -1234567.5 becomes
    // "1234567.500", split into "1234567" and "5".
    const bool negative = value < 0;
    QString fixed = QString::number(std::fabs(value), 'f', 3);
    QString whole = fixed.section(QLatin1Char('.'), 0, 0);
    QString fraction = fixed.section(QLatin1Char('.'), 1);
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    // Separators go in from the right, so an insertion never shifts a position still to come: for
    // seven digits at 4, then at 1.
    for (int i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, QChar(0x066C));
    QString out = whole;
    if (!fraction.isEmpty())
        out += QChar(0x066B) + fraction;
    // The sign is decided after rounding: -0.0004 is fixed to "0.000" and shows as plain zero,
    // while -0.5 keeps its minus.
    if (negative && (whole != QLatin1String("0") || !fraction.isEmpty()))
        out.prepend(QChar(0x2212));
    return PersianNumberUtils::toPersianDigits(out);
}

} // namespace admin
