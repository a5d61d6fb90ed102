/*
 * Turns service codes and raw error texts into sentences in one of three languages. forCode
 * searches a fixed table and yields a title, a message and a next step, while forRefusalCode
 * yields a single line for a few other codes. Both return nothing for a code they do not know,
 * which leaves the caller free to go on to somethingWentWrong; that one passes its fallback
 * through humanize. The language is worked out from the locale name on each call and is not
 * remembered between calls.
 */
#include "l10n/friendly_message.h"

#include "l10n/app_localizations.h"
#include "utils/text_language.h"

#include <QRegularExpression>

namespace {

// Plain pointers to UTF-16 literals, which live as long as the program; forCode builds QStrings
// only for the row and language it returns.
struct CodeTexts
{
    const char16_t *title;
    const char16_t *message;
    const char16_t *nextStep;
};

// One code with its texts in all three languages. The members are filled by position, so the rows
// must keep the order en, fa, ps and, inside each, title, message, next step.
struct KnownCode
{
    const char *code;
    CodeTexts en, fa, ps;
};

// Dari texts keep their zero-width non-joiners (U+200C) inside words, where a joining letter
// would otherwise join the next part (none after ا, د, ر, ز, و).
const KnownCode kKnownCodes[] = {
    {"DEVICE_ACCESS_DENIED",
     {u"Sign-in from this device was blocked",
      u"This device has not been approved for your account. Only approved devices can sign in.",
      u"Sign in on an approved device, then add this device from Device Management in your "
      u"profile."},
     {u"ورود از این دستگاه انجام نشد",
      u"این دستگاه هنوز برای حساب شما تایید نشده است. برای امنیت حساب، فقط دستگاه\u200Cهای "
      u"تاییدشده می\u200Cتوانند وارد شوند.",
      u"از دستگاهی که قبلاً تایید کرده\u200Cاید وارد شوید و این دستگاه را در بخش «مدیریت "
      u"دستگاه\u200Cها» در پروفایل خود اضافه کنید."},
     {u"له دې وسیلې ننوتل ونه شول",
      u"دا وسیله لا ستاسو حساب ته نه ده تایید شوې. یوازې تایید شوې وسیلې ننوتلی شي.",
      u"په تایید شوې وسیله ننوځئ، بیا دا وسیله د خپل پروفایل د وسیلو مدیریت څخه زیاته کړئ."}},
    {"INVALID_DEVICE_ID",
     {u"The app must be updated", u"The app cannot identify this device.",
      u"Update to the latest version and try again."},
     {u"برنامه نیاز به به\u200Cروزرسانی دارد", u"اطلاعات دستگاه این برنامه قابل شناسایی نیست.",
      u"لطفاً برنامه را به آخرین نسخه به\u200Cروزرسانی کنید و دوباره تلاش کنید."},
     {u"اپ باید تازه شي", u"اپ دا وسیله نه شي پېژندلی.",
      u"اپ وروستۍ نسخې ته تازه کړئ او بیا هڅه وکړئ."}},
    {"DEVICE_LIMIT_REACHED",
     {u"Device limit reached", u"Your account has reached its approved-device limit.",
      u"Remove another device from your profile, then approve the new device."},
     {u"سقف دستگاه\u200Cها تکمیل است", u"تعداد دستگاه\u200Cهای تاییدشده به حد مجاز رسیده است.",
      u"ابتدا یک دستگاه دیگر را از پروفایل حذف کنید، سپس دستگاه جدید را تایید کنید."},
     {u"د وسیلو حد پوره شوی", u"ستاسو حساب د تایید شویو وسیلو حد ته رسېدلی.",
      u"لومړی له پروفایل څخه بله وسیله لرې کړئ، بیا نوې وسیله تایید کړئ."}},
    {"DEVICE_NOT_FOUND",
     {u"Device not found", u"This device has not been registered.",
      u"Sign in from an approved device and add this device."},
     {u"دستگاه یافت نشد", u"این دستگاه پیش\u200Cتر ثبت نشده است.",
      u"دوباره از یک دستگاه تاییدشده وارد شوید و دستگاه موردنظر را اضافه کنید."},
     {u"وسیله ونه موندل شوه", u"دا وسیله لا نه ده ثبت شوې.",
      u"له تایید شوې وسیلې ننوځئ او دا وسیله زیاته کړئ."}},
};

// Without a length, fromUtf16 reads up to the terminating zero, so s must be zero-terminated, as
// the table's literals are.
QString text(const char16_t *s)
{
    return QString::fromUtf16(s);
}

// The group rule over the catalogue's locale name.
QString pick(const QString &localeName, const QString &en, const QString &fa, const QString &ps)
{
    return pickText(textLanguageForLocaleName(localeName), en, fa, ps);
}

} // namespace

std::optional<FriendlyMessage> FriendlyMessage::forCode(const QString &code,
                                                        const QString &localeName)
{
    // An empty but non-null code passes this check and then matches no row, so it ends in nullopt
    // as well.
    if (code.isNull())
        return std::nullopt;
    for (const KnownCode &known : kKnownCodes) {
        if (code != QLatin1String(known.code))
            continue;
        const TextLanguage language = textLanguageForLocaleName(localeName);
        // Whatever is neither Dari nor Pashto takes the English texts.
        const CodeTexts &t = language == TextLanguage::Dari     ? known.fa
                             : language == TextLanguage::Pashto ? known.ps
                                                                : known.en;
        return FriendlyMessage{text(t.title), text(t.message), text(t.nextStep),
                               AppMessageKind::warning};
    }
    return std::nullopt;
}

std::optional<QString> FriendlyMessage::forRefusalCode(const QString &code,
                                                      const QString &localeName)
{
    if (code == QLatin1String("INVALID_CREDENTIALS"))
        return AppLocalizations::forLocaleName(localeName).invalidCredentials();
    // Two codes share one sentence, written here rather than taken from the catalogue as the
    // credentials text is.
    if (code == QLatin1String("INVALID_2FA_CODE") || code == QLatin1String("INVALID_CODE"))
        return pick(localeName, QStringLiteral("The verification code is not valid."),
                    QStringLiteral("کد تأیید نامعتبر است"),
                    QStringLiteral("د تصدیق کوډ سم نه دی."));
    return std::nullopt;
}

// nextStep stays empty and the kind is error, whereas forCode gives warning.
FriendlyMessage FriendlyMessage::somethingWentWrong(const QString &fallback,
                                                    const QString &localeName)
{
    return FriendlyMessage{pick(localeName, QStringLiteral("Something went wrong"),
                                QStringLiteral("مشکلی پیش آمد"),
                                QStringLiteral("ستونزه رامنځته شوه")),
                           humanize(fallback, localeName), QString(), AppMessageKind::error};
}

// The checks run on the trimmed text: "  Network down " comes back as "Network down", while blanks
// alone count as empty.
QString FriendlyMessage::humanize(const QString &text, const QString &localeName)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return pick(localeName, QStringLiteral("Please try again."),
                    QStringLiteral("لطفاً دوباره تلاش کنید."), QStringLiteral("بیا هڅه وکړئ."));
    // \b demands the start of a word, so "at main" matches and "that day" does not. Being static,
    // the pattern is built once.
    static const QRegularExpression stackLine(QStringLiteral("\\bat\\s"));
    // The words are compared with case: "Error: 5" is replaced, "error 5" passes through. One hit
    // is enough, and the whole text is then replaced, not just the part that matched.
    if (trimmed.contains(QLatin1String("Exception")) || trimmed.contains(QLatin1String("Error:")) ||
        trimmed.contains(QLatin1String("stack")) || stackLine.match(trimmed).hasMatch())
        return pick(localeName,
                    QStringLiteral("The operation could not be completed. Please try again."),
                    QStringLiteral("در انجام این عملیات مشکلی رخ داد. لطفاً دوباره تلاش کنید."),
                    QStringLiteral("عملیات بشپړ نه شول. بیا هڅه وکړئ."));
    return trimmed;
}

QString FriendlyMessage::okText(const QString &localeName)
{
    return pick(localeName, QStringLiteral("OK"), QStringLiteral("باشه"), QStringLiteral("سمه ده"));
}
