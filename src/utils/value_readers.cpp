/*
 * Reads loosely typed QVariant values as text, reals or 64-bit integers. Each reader rules out
 * null first, then branches on the stored type rather than on what QVariant could convert, so a
 * boolean is not taken for a number. Text is parsed last, and a failed parse ends in an empty
 * optional.
 */
#include "utils/value_readers.h"

#include <QLocale>
#include <QMetaType>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace ValueReaders {

bool isNull(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

bool isInteger(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isNumber(const QVariant &value)
{
    return isInteger(value) || value.typeId() == QMetaType::Double ||
           value.typeId() == QMetaType::Float;
}

QString textForm(const QVariant &value)
{
    if (isNull(value))
        return QStringLiteral("null");
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (std::isnan(d))
            return QStringLiteral("NaN");
        if (std::isinf(d))
            return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
        // Whole values below 1e21 are written in full, so 5 gives "5.0"; larger ones take the
        // shortest form, with an exponent.
        if (d == std::trunc(d) && std::fabs(d) < 1e21)
            return QString::number(d, 'f', 0) + QStringLiteral(".0");
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    default:
        return value.toString();
    }
}

std::optional<QString> textOrNothing(const QVariant &value)
{
    if (isNull(value))
        return std::nullopt;
    return textForm(value);
}

namespace {

std::optional<double> parseRealText(const QString &text)
{
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return d;
}

} // namespace

std::optional<double> parseDouble(const QVariant &value)
{
    if (isNull(value))
        return std::nullopt;
    if (isNumber(value))
        return value.toDouble();
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = value.toString();
    if (text.isEmpty())
        return std::nullopt;
    // The text is tried unchanged first, because the cleaning below would drop an exponent's
    // letter: "1e3" is 1000 here but would become "13" there.
    if (auto d = parseRealText(text))
        return d;
    static const QRegularExpression separators(QStringLiteral("[,\\s]"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression nonNumeric(QStringLiteral("[^0-9.\\-]"));
    QString cleaned = text;
    // "1,250.50 AFN" becomes "1250.50" and reads as 1250.5. A "-" is kept wherever it stands, so
    // "12-5" still fails to parse and gives nothing.
    cleaned.remove(separators);
    cleaned.remove(nonNumeric);
    if (cleaned.isEmpty())
        return std::nullopt;
    return parseRealText(cleaned);
}

std::optional<qint64> parseInt(const QVariant &value)
{
    if (isNull(value))
        return std::nullopt;
    if (isInteger(value))
        return value.toLongLong();
    if (isNumber(value)) {
        // Truncation goes toward zero: 3.9 gives 3 and -3.9 gives -3.
        const double d = std::trunc(value.toDouble());
        // The limit is 2^63, one past the largest qint64, hence >= above but < below, where -2^63
        // itself still fits. Casting a value outside this range, or NaN, would be undefined
        // behaviour.
        if (!std::isfinite(d) || d >= 9.2233720368547758e18 || d < -9.2233720368547758e18)
            return std::nullopt;
        return static_cast<qint64>(d);
    }
    // The whole text must be ASCII digits with an optional sign, so "12.0" and a boolean's "true"
    // give nothing.
    static const QRegularExpression integerText(QStringLiteral("\\A(?:[+-]?[0-9]+)\\z"));
    const QString text = textForm(value).trimmed();
    if (!integerText.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    // The pattern sets no limit on length, so digits too large for qint64 are caught here.
    if (!ok)
        return std::nullopt;
    return n;
}

} // namespace ValueReaders
