/*
 * Converts the admin side's JSON records to value types and back, and derives the texts and
 * colours shown for them. Admins, accountants and dashboard counters are read through the Strict
 * readers, clients and their counters through the Tolerant ones. Writing yields ordered objects,
 * so the key order in each toJson is part of the result. Labels and colours are worked out from
 * the fields on each call, so nothing has to be refreshed after a field changes. Login results are
 * made by named factories that set only the members their outcome needs.
 */
#include "admin/models/admin_models.h"

#include "admin/models/admin_readers.h"
#include "utils/iso_date_time.h"
#include "utils/json_codec.h"

#include <cmath>

namespace admin {

namespace {

// Keeps the key in the written object with a null value when there is no text. An empty string is
// a value and is written as one, so the two cases stay apart.
QVariant nullable(const std::optional<QString> &v)
{
    return v ? QVariant(*v) : QVariant::fromValue(nullptr);
}

// A local time is written as its wall clock with milliseconds and no zone mark, such as
// "2024-03-05T14:07:09.250", so whoever reads it must take it as local. Times of any other kind go
// through the UTC stamp.
QString stamp(const QDateTime &t)
{
    return t.timeSpec() == Qt::LocalTime ? t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
                                         : IsoDateTime::toUtcStamp(t);
}

} // namespace

// --- Admin ---------------------------------------------------------------------------------

Admin Admin::fromJson(const QVariantMap &json)
{
    // The e-mail and the two-factor flag stay optional in the record, so toJson can tell a value
    // that was not given from an empty or false one.
    Admin a;
    a.id = Strict::text(json, QStringLiteral("id"));
    a.username = Strict::text(json, QStringLiteral("username"));
    a.fullName = Strict::text(json, QStringLiteral("full_name"));
    a.email = Strict::optionalText(json, QStringLiteral("email"));
    a.twoFactorEnabled = Strict::optionalFlag(json, QStringLiteral("two_factor_enabled"));
    return a;
}

JsonCodec::OrderedObject Admin::toJson() const
{
    // The last entry tests whether the flag is present, not whether it is set: false is written as
    // false, and only a missing flag becomes null.
    return {{QStringLiteral("id"), id},
            {QStringLiteral("username"), username},
            {QStringLiteral("full_name"), fullName},
            {QStringLiteral("email"), nullable(email)},
            {QStringLiteral("two_factor_enabled"),
             twoFactorEnabled ? QVariant(*twoFactorEnabled) : QVariant::fromValue(nullptr)}};
}

// Encodes what toJson yields, so a key added there also appears in the stored text.
QByteArray Admin::toJsonText() const
{
    // The stored record ("admin_data") keeps the record's own key order.
    return JsonCodec::encode(toJson().toVariant());
}

// --- Accountant ----------------------------------------------------------------------------

Accountant Accountant::fromJson(const QVariantMap &json)
{
    // All twelve fields are read strictly, none as optional, so a new field that a server may
    // leave out needs an optional reader instead.
    Accountant a;
    a.id = Strict::text(json, QStringLiteral("id"));
    a.fullName = Strict::text(json, QStringLiteral("full_name"));
    a.fatherName = Strict::text(json, QStringLiteral("father_name"));
    a.nationalId = Strict::text(json, QStringLiteral("national_id"));
    a.shopName = Strict::text(json, QStringLiteral("shop_name"));
    a.phoneNumber = Strict::text(json, QStringLiteral("phone_number"));
    a.province = Strict::text(json, QStringLiteral("province"));
    a.address = Strict::text(json, QStringLiteral("address"));
    a.status = Strict::text(json, QStringLiteral("status"));
    a.accessLevel = Strict::text(json, QStringLiteral("access_level"));
    a.createdAt = Strict::dateTime(json, QStringLiteral("created_at"));
    a.clientCount = Strict::integer(json, QStringLiteral("client_count"));
    return a;
}

JsonCodec::OrderedObject Accountant::toJson() const
{
    // Writes the same twelve keys that fromJson reads; renaming one means changing both. Only the
    // creation time needs converting, which stamp does.
    return {{QStringLiteral("id"), id},
            {QStringLiteral("full_name"), fullName},
            {QStringLiteral("father_name"), fatherName},
            {QStringLiteral("national_id"), nationalId},
            {QStringLiteral("shop_name"), shopName},
            {QStringLiteral("phone_number"), phoneNumber},
            {QStringLiteral("province"), province},
            {QStringLiteral("address"), address},
            {QStringLiteral("status"), status},
            {QStringLiteral("access_level"), accessLevel},
            {QStringLiteral("created_at"), stamp(createdAt)},
            {QStringLiteral("client_count"), clientCount}};
}

// Yields a changed copy and leaves this record as it was. An argument without a value keeps the
// field, while an empty string replaces it. The access level comes first and the status second;
// both have the same type, so the compiler does not notice them swapped.
Accountant Accountant::copyWith(std::optional<QString> newAccessLevel,
                                std::optional<QString> newStatus) const
{
    Accountant copy = *this;
    if (newAccessLevel)
        copy.accessLevel = *newAccessLevel;
    if (newStatus)
        copy.status = *newStatus;
    return copy;
}

// Codes are matched exactly, case included.
QString Accountant::statusDisplay() const
{
    if (status == QLatin1String("active"))
        return QStringLiteral("فعال");
    if (status == QLatin1String("inactive"))
        return QStringLiteral("غیرفعال");
    if (status == QLatin1String("pending"))
        return QStringLiteral("در انتظار");
    if (status == QLatin1String("suspended"))
        return QStringLiteral("تعلیق شده");
    // An unknown status is shown as its code, so a new one is visible before it has a label.
    return status;
}

QRgb Accountant::statusColor() const
{
    if (status == QLatin1String("active"))
        return Colors::green;
    if (status == QLatin1String("pending"))
        return Colors::amber;
    if (status == QLatin1String("suspended"))
        return Colors::red;
    // "inactive" has a label but no colour of its own: it shares grey with the unknown codes.
    return Colors::grey;
}

QString Accountant::accessLevelDisplay() const
{
    if (accessLevel == QLatin1String("full"))
        return QStringLiteral("دسترسی کامل");
    if (accessLevel == QLatin1String("view_only"))
        return QStringLiteral("فقط مشاهده");
    // "restricted" is the milder of the two here and "limited" the stronger, as their colours in
    // accessLevelColor also say. A change to one pairing has to be made in the other method as
    // well.
    if (accessLevel == QLatin1String("restricted"))
        return QStringLiteral("محدود");
    if (accessLevel == QLatin1String("limited"))
        return QStringLiteral("محدود شده");
    if (accessLevel == QLatin1String("pending"))
        return QStringLiteral("در انتظار");
    // As with the status, an unknown level is shown as its code.
    return accessLevel;
}

QRgb Accountant::accessLevelColor() const
{
    if (accessLevel == QLatin1String("full"))
        return Colors::green;
    if (accessLevel == QLatin1String("view_only"))
        return Colors::blue;
    // Amber for "restricted" and red for "limited" follow the texts of accessLevelDisplay, not
    // those of noticeAccessLabel.
    if (accessLevel == QLatin1String("restricted"))
        return Colors::amber;
    if (accessLevel == QLatin1String("limited"))
        return Colors::red;
    // "pending" ends here along with the unknown levels, although it has a text of its own.
    return Colors::grey;
}

// --- Client --------------------------------------------------------------------------------

Client Client::fromJson(const QVariantMap &json)
{
    // The address and the accountant's shop name are the only two fields kept as optional; toJson
    // writes them as null when they are missing.
    Client c;
    c.id = Tolerant::text(json, QStringLiteral("id"));
    c.fullName = Tolerant::text(json, QStringLiteral("full_name"));
    c.fatherName = Tolerant::text(json, QStringLiteral("father_name"));
    c.nationalId = Tolerant::text(json, QStringLiteral("national_id"));
    c.phoneNumber = Tolerant::text(json, QStringLiteral("phone_number"));
    c.address = Tolerant::optionalText(json, QStringLiteral("address"));
    // The accountant's id is read from "created_by", whereas toJson writes it as "accountant_id".
    // The written object is therefore not in the shape this method reads.
    c.accountantId = Tolerant::text(json, QStringLiteral("created_by"));
    c.accountantName = Tolerant::text(json, QStringLiteral("accountant_name"));
    c.accountantShopName = Tolerant::optionalText(json, QStringLiteral("accountant_shop_name"));
    // From here on the readers take the value itself instead of the record and key. A missing key
    // reaches them as an invalid QVariant.
    c.createdAt = Tolerant::dateTime(json.value(QStringLiteral("created_at")));
    c.transactionCount = Tolerant::integer(json.value(QStringLiteral("transaction_count")));
    c.totalSent = Tolerant::number(json.value(QStringLiteral("total_sent")));
    c.totalReceived = Tolerant::number(json.value(QStringLiteral("total_received")));
    return c;
}

JsonCodec::OrderedObject Client::toJson() const
{
    // The totals are written as plain numbers, without the rounding that netBalanceDisplay
    // applies.
    return {{QStringLiteral("id"), id},
            {QStringLiteral("full_name"), fullName},
            {QStringLiteral("father_name"), fatherName},
            {QStringLiteral("national_id"), nationalId},
            {QStringLiteral("phone_number"), phoneNumber},
            {QStringLiteral("address"), nullable(address)},
            {QStringLiteral("accountant_id"), accountantId},
            {QStringLiteral("accountant_name"), accountantName},
            {QStringLiteral("accountant_shop_name"), nullable(accountantShopName)},
            {QStringLiteral("created_at"), stamp(createdAt)},
            {QStringLiteral("transaction_count"), transactionCount},
            {QStringLiteral("total_sent"), totalSent},
            {QStringLiteral("total_received"), totalReceived}};
}

QRgb Client::netBalanceColor() const
{
    const double net = netBalance();
    // Exactly zero is grey, and so is a balance that is not a number, since both comparisons fail
    // for it.
    return net > 0 ? Colors::green : net < 0 ? Colors::red : Colors::grey;
}

QString Client::netBalanceDisplay() const
{
    // Signed by what is shown (three decimals), so a remainder too small to show reads "۰".
    const double net = std::round(netBalance() * 1000) / 1000;
    // The sign is added below, so the amount is formatted without it: -12.3456 is rounded to
    // -12.346 and formatted as 12.346. A balance of -0.0004 rounds to negative zero, which equals
    // 0 and is replaced by a plain 0.0 so that no minus can reach the formatter.
    const QString amount = formatFaDecimal(net == 0 ? 0.0 : std::fabs(net));
    // Both signs shown: a debt must not read like a credit once the colour is lost (print,
    // colour blindness, a screen reader).
    if (net > 0)
        return QStringLiteral("+") + amount;
    // Zero gets neither sign.
    return net < 0 ? QStringLiteral("-") + amount : amount;
}

QString Client::formattedCreatedDate() const
{
    // Uses the same date pattern that AccountantRules::creationText falls back to for accounts a
    // week old or more.
    return formatDate(createdAt, DatePattern::Date);
}

// --- Counters ------------------------------------------------------------------------------

ClientStats ClientStats::fromJson(const QVariantMap &json)
{
    // These counters go through the Tolerant readers, unlike those of DashboardStats, so the two
    // differ in how they treat a malformed answer.
    ClientStats s;
    s.totalClients = Tolerant::integer(json.value(QStringLiteral("total_clients")));
    s.activeClients = Tolerant::integer(json.value(QStringLiteral("active_clients")));
    s.newClientsToday = Tolerant::integer(json.value(QStringLiteral("new_clients_today")));
    s.totalBalance = Tolerant::number(json.value(QStringLiteral("total_balance")));
    return s;
}

DashboardStats DashboardStats::fromJson(const QVariantMap &json)
{
    DashboardStats s;
    s.totalAccountants = Strict::integer(json, QStringLiteral("total_accountants"));
    s.activeAccountants = Strict::integer(json, QStringLiteral("active_accountants"));
    s.pendingAccountants = Strict::integer(json, QStringLiteral("pending_accountants"));
    s.totalClients = Strict::integer(json, QStringLiteral("total_clients"));
    s.pendingTransactions = Strict::integer(json, QStringLiteral("pending_transactions"));
    s.pendingAlerts = Strict::integer(json, QStringLiteral("pending_alerts"));
    s.totalDeposits = Strict::number(json, QStringLiteral("total_deposits"));
    s.totalWithdrawals = Strict::number(json, QStringLiteral("total_withdrawals"));
    // This counter may be absent or null, and then the member keeps its initial value. Once there
    // is a value it is read as strictly as the others, so the test has to come before the read.
    const QVariant suspended = json.value(QStringLiteral("suspended_accountants"));
    if (suspended.isValid() && !suspended.isNull())
        s.suspendedAccountants = Strict::integer(json, QStringLiteral("suspended_accountants"));
    return s;
}

// Writes the eight counters that fromJson requires. The suspended count is not among them, so a
// record read back from this object has that member at its initial value.
JsonCodec::OrderedObject DashboardStats::toJson() const
{
    return {{QStringLiteral("total_accountants"), totalAccountants},
            {QStringLiteral("active_accountants"), activeAccountants},
            {QStringLiteral("pending_accountants"), pendingAccountants},
            {QStringLiteral("total_clients"), totalClients},
            {QStringLiteral("pending_transactions"), pendingTransactions},
            {QStringLiteral("pending_alerts"), pendingAlerts},
            {QStringLiteral("total_deposits"), totalDeposits},
            {QStringLiteral("total_withdrawals"), totalWithdrawals}};
}

// --- LoginResult ---------------------------------------------------------------------------

LoginResult LoginResult::succeeded()
{
    LoginResult r;
    r.success = true;
    r.message = QStringLiteral("ورود موفقیت آمیز");
    return r;
}

// Sets the message alone; the other members keep their initial values.
LoginResult LoginResult::failure(const QString &message)
{
    LoginResult r;
    r.message = message;
    return r;
}

// The password step succeeded but the login is not finished: success and requires2FA are both
// true. A caller has to look at requires2FA before it treats success as a completed login. The
// user id and the token are carried along for the step that follows.
LoginResult LoginResult::twoFactorRequired(const QString &userId, const QString &twoFaToken,
                                           const std::optional<QString> &message)
{
    LoginResult r;
    r.success = true;
    r.requires2FA = true;
    r.userId = userId;
    r.twoFaToken = twoFaToken;
    r.message = message.value_or(QStringLiteral("لطفا کد احراز هویت دو مرحله\u200Cای را وارد کنید"));
    return r;
}

} // namespace admin
