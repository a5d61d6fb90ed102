/*
 * Maps a locale name or a QLocale to a TextLanguage, which then selects a text form and its
 * digits. The functions are stateless, and loneFigure passes through localDigits for everything
 * but the dash.
 */
#include "utils/text_language.h"

#include <QLocale>

TextLanguage textLanguageForLocaleName(const QString &localeName)
{
    const QString lower = localeName.toLower();
    if (lower.startsWith(QLatin1String("fa")))
        return TextLanguage::Dari;
    if (lower.startsWith(QLatin1String("ps")))
        return TextLanguage::Pashto;
    return TextLanguage::English;
}

TextLanguage textLanguageForLocale(const QLocale &locale)
{
    switch (locale.language()) {
    case QLocale::Persian:
        return TextLanguage::Dari;
    case QLocale::Pashto:
        return TextLanguage::Pashto;
    default:
        return TextLanguage::English;
    }
}

// Returns a reference to one of the arguments, not a copy: if they are temporaries, copy the
// result before the full expression ends.
const QString &pickText(TextLanguage language, const QString &en, const QString &fa,
                        const QString &ps)
{
    switch (language) {
    case TextLanguage::Dari:
        return fa;
    case TextLanguage::Pashto:
        return ps;
    case TextLanguage::English:
        break;
    }
    return en;
}

QString localDigits(TextLanguage language, const QString &text)
{
    if (language == TextLanguage::English)
        return text;
    QString out = text;
    for (QChar &c : out) {
        // Persian digits run consecutively from U+06F0, so '7' becomes U+06F7; other characters,
        // including separators and signs, stay as they are.
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            c = QChar(0x06F0 + (c.unicode() - '0'));
    }
    return out;
}

QString loneFigure(TextLanguage language, qint64 value)
{
    if (value == 0 && language != TextLanguage::English)
        return QStringLiteral("\u2014");
    return localDigits(language, QString::number(value));
}
