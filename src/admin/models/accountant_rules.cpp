/*
 * Builds the Persian texts, form checks and request fields behind the accountant management pages,
 * as free functions that depend only on their arguments. A notice goes from change codes to
 * labels, from labels to a default sentence, and then into the ordered fields that are sent. A
 * registration takes two separate checks, registrationErrors for each field and passwordMismatch
 * for the pair, before registrationBody turns the form into fields, because that last step checks
 * nothing itself. The password reset has a check of its own, which stops at the first problem it
 * finds.
 */
#include "admin/models/accountant_rules.h"

#include "admin/models/admin_readers.h"
#include "l10n/app_localizations.h"
#include "utils/phone_utils.h"
#include "utils/single_line_text.h"

namespace admin {
namespace AccountantRules {

// Days are elapsed spans of 24 hours, not calendar dates: an account made at 23:00 still reads
// "امروز" at 01:00 the next night and becomes "دیروز" only at 23:00.
QString creationText(const QDateTime &createdAt, const QDateTime &now)
{
    // Both times become milliseconds since the epoch, so they may be in different time zones. The
    // factor 1000 brings the span to the microseconds that the divisor below is in.
    const qint64 micro = (now.toMSecsSinceEpoch() - createdAt.toMSecsSinceEpoch()) * 1000;
    // One day is 86400000000 microseconds, so 47 hours give 1 and 48 hours give 2. A creation time
    // 30 hours ahead gives -1, which the next test takes together with 0.
    const qint64 days = micro / 86400000000LL; // truncated toward zero
    if (days <= 0)
        return QStringLiteral("امروز");
    if (days == 1)
        return QStringLiteral("دیروز");
    // Only 2 to 6 reach this line. QString::number writes Latin digits whatever the locale.
    if (days < 7)
        return QString::number(days) + QStringLiteral(" روز پیش");
    return formatDate(createdAt, DatePattern::Date);
}

QString noticeStatusLabel(const QString &value)
{
    // Built on the first call and only read afterwards.
    static const QMap<QString, QString> labels{
        {QStringLiteral("active"), QStringLiteral("فعال")},
        {QStringLiteral("inactive"), QStringLiteral("غیرفعال")},
        {QStringLiteral("pending"), QStringLiteral("در انتظار")},
        {QStringLiteral("suspended"), QStringLiteral("تعلیق شده")},
        {QStringLiteral("restricted"), QStringLiteral("محدود شده")}};
    // The second argument is the fallback, so a status missing from the table shows its own code
    // instead of an empty text.
    return labels.value(value, value);
}

QString noticeAccessLabel(const QString &value)
{
    // "pending" has no entry here and comes back as the code, although
    // Accountant::accessLevelDisplay has a text for it.
    static const QMap<QString, QString> labels{
        {QStringLiteral("full"), QStringLiteral("دسترسی کامل")},
        {QStringLiteral("view_only"), QStringLiteral("فقط مشاهده")},
        {QStringLiteral("limited"), QStringLiteral("محدود")},
        {QStringLiteral("restricted"), QStringLiteral("محدود شده")}};
    return labels.value(value, value);
}

// The kind is compared exactly, case included: "Status" would be looked up among the access
// levels.
QString noticeLabel(const QString &restrictionType, const QString &value)
{
    return restrictionType == QLatin1String("status") ? noticeStatusLabel(value)
                                                       : noticeAccessLabel(value);
}

// Joins the two labels into one sentence: "status" with "active" and "suspended" gives "وضعیت حساب
// شما از فعال به تعلیق شده تغییر یافت."
QString defaultNoticeMessage(const QString &restrictionType, const QString &previousValue,
                             const QString &newValue)
{
    const bool status = restrictionType == QLatin1String("status");
    return (status ? QStringLiteral("وضعیت حساب شما از ") : QStringLiteral("سطح دسترسی شما از ")) +
           noticeLabel(restrictionType, previousValue) + QStringLiteral(" به ") +
           noticeLabel(restrictionType, newValue) + QStringLiteral(" تغییر یافت.");
}

// A list of pairs keeps the fields in the order written, which a QMap would sort by key. The
// previous and new values go out as codes, not as labels, and the message is taken as given, even
// when empty.
QList<QPair<QString, QString>> noticeBody(const QString &accountantId,
                                          const QString &restrictionType,
                                          const QString &message, const QString &previousValue,
                                          const QString &newValue, const QString &reason)
{
    const bool status = restrictionType == QLatin1String("status");
    return {{QStringLiteral("accountant_id"), accountantId},
            {QStringLiteral("title"), status ? QStringLiteral("تغییر وضعیت حساب")
                                             : QStringLiteral("تغییر سطح دسترسی")},
            {QStringLiteral("message"), message},
            {QStringLiteral("restriction_type"), restrictionType},
            {QStringLiteral("previous_value"), previousValue},
            {QStringLiteral("new_value"), newValue},
            {QStringLiteral("reason"), reason.isEmpty() ? QStringLiteral("بدون دلیل مشخص") : reason}};
}

// Runs every field's check instead of stopping at the first, so the form can mark all faulty
// fields together. Each key holds one message, and an empty map means that no field was refused.
QMap<QString, QString> registrationErrors(const Registration &form)
{
    QMap<QString, QString> errors;
    // Blanks alone count as empty: the text is sent trimmed.
    auto required = [&errors](const QString &key, const QString &value, const QString &message) {
        if (value.trimmed().isEmpty())
            errors.insert(key, message);
    };
    // The two names are checked for emptiness before their length: the loop below skips a key that
    // already has a message, since a second insert would replace the first.
    required(QStringLiteral("full_name"), form.fullName, QStringLiteral("لطفا نام کامل را وارد کنید"));
    required(QStringLiteral("father_name"), form.fatherName, QStringLiteral("لطفا نام پدر را وارد کنید"));
    // Names keep the application's one bound, refused with it named instead of cut.
    for (const auto &[key, value] : {std::pair{QStringLiteral("full_name"), form.fullName},
                                     std::pair{QStringLiteral("father_name"), form.fatherName}})
        if (!errors.contains(key) && !SingleLineText::nameFits(value))
            errors.insert(key, AppLocalizations::forLocaleName(QStringLiteral("fa")).nameTooLong());
    required(QStringLiteral("national_id"), form.nationalId, QStringLiteral("لطفا کد ملی را وارد کنید"));
    required(QStringLiteral("shop_name"), form.shopName, QStringLiteral("لطفا نام صرافی را وارد کنید"));
    required(QStringLiteral("address"), form.address, QStringLiteral("لطفا آدرس را وارد کنید"));
    // The province is tested without trimming, just as registrationBody sends it.
    if (form.province.isEmpty())
        errors.insert(QStringLiteral("province"), QStringLiteral("لطفا ولایت را انتخاب کنید"));
    // An empty number gets a message of its own, and the format is judged only when something was
    // entered.
    if (form.phoneNumber.trimmed().isEmpty())
        errors.insert(QStringLiteral("phone_number"), QStringLiteral("لطفا شماره تماس را وارد کنید"));
    else if (!PhoneUtils::isValidPhone(form.phoneNumber))
        errors.insert(QStringLiteral("phone_number"),
                      QStringLiteral("شماره باید افغانستانی ۱۰ رقمی با 07 یا ایرانی ۱۱ رقمی با 09 باشد"));
    // Passwords are taken as typed: a blank is a character of them.
    if (form.password.isEmpty())
        errors.insert(QStringLiteral("password"), QStringLiteral("لطفا رمز عبور را وارد کنید"));
    else if (form.password.size() < 6)
        errors.insert(QStringLiteral("password"), QStringLiteral("رمز عبور باید حداقل ۶ کاراکتر باشد"));
    // Only the presence of the repeat is checked here. Whether it equals the password is left to
    // passwordMismatch, so an empty map alone does not clear the form for sending.
    if (form.passwordRepeat.isEmpty())
        errors.insert(QStringLiteral("password_repeat"),
                      QStringLiteral("لطفا تکرار رمز عبور را وارد کنید"));
    return errors;
}

// Case and blanks count in the comparison. Two empty passwords match, so this check relies on
// registrationErrors to refuse them.
QString passwordMismatch(const Registration &form)
{
    return form.password == form.passwordRepeat
               ? QString()
               : QStringLiteral("رمز عبور و تکرار آن مطابقت ندارند");
}

// The fields trimmed here are the ones whose emptiness is tested after trimming, so a text that
// passed cannot turn empty on the way out. The repeated password is not sent.
QList<QPair<QString, QString>> registrationBody(const Registration &form)
{
    return {{QStringLiteral("full_name"), form.fullName.trimmed()},
            {QStringLiteral("father_name"), form.fatherName.trimmed()},
            {QStringLiteral("national_id"), form.nationalId.trimmed()},
            {QStringLiteral("shop_name"), form.shopName.trimmed()},
            {QStringLiteral("address"), form.address.trimmed()},
            {QStringLiteral("phone_number"), form.phoneNumber.trimmed()},
            {QStringLiteral("province"), form.province},
            {QStringLiteral("password"), form.password}};
}

QStringList provinces()
{
    return {QStringLiteral("کابل"),   QStringLiteral("قندهار"),  QStringLiteral("هرات"),
            QStringLiteral("بلخ"),    QStringLiteral("ننگرهار"), QStringLiteral("هلمند"),
            QStringLiteral("قندوز"),  QStringLiteral("بدخشان"),  QStringLiteral("غزنی"),
            QStringLiteral("فاریاب"), QStringLiteral("پکتیا"),   QStringLiteral("فراه"),
            QStringLiteral("سمنگان"), QStringLiteral("غور"),     QStringLiteral("دایکندی"),
            QStringLiteral("زابل"),   QStringLiteral("بغلان"),   QStringLiteral("کاپیسا"),
            QStringLiteral("تخار"),   QStringLiteral("پکتیکا"),  QStringLiteral("ارزگان"),
            QStringLiteral("نیمروز"), QStringLiteral("بادغیس"),  QStringLiteral("پروان"),
            QStringLiteral("خوست"),   QStringLiteral("کنر"),     QStringLiteral("لوگر"),
            QStringLiteral("وردک"),   QStringLiteral("بامیان"),  QStringLiteral("جوزجان"),
            QStringLiteral("سرپل"),   QStringLiteral("لغمان")};
}

// The mismatch is reported before the length: "abc" with "abd" gives the mismatch message, "abc"
// twice gives the length message, and so do two empty fields.
std::optional<QString> resetPasswordProblem(const QString &password, const QString &repeat)
{
    if (password != repeat)
        return QStringLiteral("رمز عبور و تکرار آن مطابقت ندارند");
    if (password.size() < 6)
        return QStringLiteral("رمز عبور باید حداقل ۶ کاراکتر باشد");
    return std::nullopt;
}

} // namespace AccountantRules
} // namespace admin
