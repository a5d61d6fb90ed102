/*
 * Validates text typed into the console's forms before it is sent. The address and user name
 * checks share one scan for blanks and control characters and answer yes or no, while the setting
 * check picks a rule by data type and returns a Persian message, or nothing when the value passes.
 * The input is never modified.
 */
#include "admin/models/console_input_rules.h"

#include "utils/persian_number_utils.h"
#include "utils/single_line_text.h"

#include <QJsonDocument>
#include <QRegularExpression>

namespace admin::ConsoleInputRules {

namespace {

bool hasBlankOrControl(const QString &text)
{
    for (QChar c : text) {
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

} // namespace

bool isEmail(const QString &text)
{
    if (text.isEmpty() || hasBlankOrControl(text) || text.count(QLatin1Char('@')) != 1)
        return false;
    // With exactly one "@" ensured above, the split is unambiguous: "bad@" fails on its empty
    // domain and "a@.com" on the leading dot, while "a@host" passes because no dot is required.
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    const QString domain = text.mid(at + 1);
    return at > 0 && !domain.isEmpty() && !domain.startsWith(QLatin1Char('.')) &&
           !domain.endsWith(QLatin1Char('.'));
}

bool isUserName(const QString &text)
{
    // An empty name passes; a caller that requires one has to test for it.
    return !hasBlankOrControl(text);
}

std::optional<QString> settingValueProblem(const QString &dataType, const QString &value)
{
    if (dataType == QLatin1String("number")) {
        static const QRegularExpression number(QStringLiteral("\\A-?[0-9]+(?:\\.[0-9]+)?\\z"));
        // Trimming and digit conversion serve this check alone, so the caller still holds the text
        // as typed. "-12.50" passes, while ".5", "5." and "1,000" do not.
        if (!number.match(PersianNumberUtils::convertAllToEnglishDigits(value.trimmed())).hasMatch())
            return QStringLiteral("مقدار این تنظیم باید یک عدد باشد");
        return std::nullopt;
    }
    if (dataType == QLatin1String("boolean")) {
        const QString v = value.trimmed().toLower();
        if (v != QLatin1String("true") && v != QLatin1String("false"))
            return QStringLiteral("مقدار این تنظیم باید true یا false باشد");
        return std::nullopt;
    }
    if (dataType == QLatin1String("json")) {
        QJsonParseError error;
        QJsonDocument::fromJson(value.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError)
            return QStringLiteral("مقدار این تنظیم باید JSON معتبر باشد");
        return std::nullopt;
    }
    if (SingleLineText::hasControlCharacter(value) || value.contains(QLatin1Char('\n')))
        return QStringLiteral("مقدار این تنظیم باید یک خط متن باشد");
    return std::nullopt;
}

} // namespace admin::ConsoleInputRules
