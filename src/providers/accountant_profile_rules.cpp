/*
 * Turns loose service values into typed ones and typed edits into a request body, holding no
 * record of its own between calls. Edits go through checkField(), then travel as a map under the
 * six update keys, which updateBody() lays over a held record and applyChanges() writes back into
 * one. Answers pass through the read functions, which give either a value or a refusal. The
 * private detail() is the single place that ties a key to a member of the record, so reading,
 * sending and applying agree.
 */
#include "providers/accountant_profile_rules.h"

#include "models/service_answer.h"
#include "providers/device_list_reader.h"
#include "utils/accounting_time_service.h"
#include "utils/display_dates.h"
#include "utils/single_line_text.h"
#include "utils/value_readers.h"

#include <QRegularExpression>

namespace AccountantProfileRules {

namespace {

// A null becomes an empty text here, before the general reader can give it a text form of its own.
QString text(const QVariant &value)
{
    return ValueReaders::isNull(value) ? QString() : ValueReaders::textForm(value);
}

std::optional<QDate> dateOf(const std::optional<QDateTime> &stamp)
{
    if (!stamp)
        return std::nullopt;
    return AccountingTimeService::calendarDate(*stamp);
}

// The profile writes its dates in Latin digits in every language, as an English page does.
QString latinDate(const QDate &d, DisplayDates::Calendar calendar)
{
    return DisplayDates::date(d, TextLanguage::English, calendar);
}

// A decimal whole number written as text ("1000000"), nothing otherwise.
std::optional<qlonglong> wholeNumber(const QString &t)
{
    static const QRegularExpression digits(QStringLiteral("\\A(?:[+-]?[0-9]+)\\z"));
    if (!digits.match(t.trimmed()).hasMatch())
        return std::nullopt;
    // The pattern settles only the shape. A text such as "99999999999999999999" matches it but
    // does not fit in 64 bits, so the conversion's own flag decides and the result is nothing.
    bool ok = false;
    const qlonglong n = t.trimmed().toLongLong(&ok);
    return ok ? std::optional<qlonglong>(n) : std::nullopt;
}

} // namespace

// The comparison is exact: "Active" or an empty text gives unknown, which statusColour() paints in
// the same grey as inactive.
Status status(const QString &s)
{
    if (s == QLatin1String("active"))
        return Status::active;
    if (s == QLatin1String("pending"))
        return Status::pending;
    if (s == QLatin1String("suspended"))
        return Status::suspended;
    if (s == QLatin1String("inactive"))
        return Status::inactive;
    return Status::unknown;
}

QColor statusColour(Status status)
{
    switch (status) {
    case Status::active:
        return QColor(0xFF4CAF50);
    case Status::pending:
        return QColor(0xFFFF9800);
    case Status::suspended:
        return QColor(0xFFF44336);
    case Status::inactive:
    case Status::unknown:
        break;
    }
    return QColor(0xFF9E9E9E);
}

AccessLevel accessLevel(const QString &s)
{
    if (s == QLatin1String("full"))
        return AccessLevel::full;
    if (s == QLatin1String("view_only"))
        return AccessLevel::viewOnly;
    if (s == QLatin1String("limited"))
        return AccessLevel::limited;
    if (s == QLatin1String("restricted"))
        return AccessLevel::restricted;
    return AccessLevel::unknown;
}

std::optional<QString> formatDate(const std::optional<QDateTime> &stamp)
{
    const auto d = dateOf(stamp);
    return d ? std::optional<QString>(latinDate(*d, DisplayDates::Calendar::Gregorian))
             : std::nullopt;
}

std::optional<QString> formatCreationDate(const std::optional<QDateTime> &stamp)
{
    const auto d = dateOf(stamp);
    if (!d)
        return std::nullopt;
    return latinDate(*d, DisplayDates::Calendar::Gregorian) + QStringLiteral(" - ") +
           latinDate(*d, DisplayDates::Calendar::Solar);
}

std::optional<FieldProblem> checkField(Field field, const QString &typed)
{
    // Checked as it is sent: one line, ends trimmed.
    const QString t = SingleLineText::clean(typed);
    // Emptiness is tested before the field's own rules, so a blank name is reported as empty and
    // not as tooShort.
    if (t.isEmpty())
        return FieldProblem::empty;
    switch (field) {
    case Field::fullName:
    case Field::fatherName:
        if (t.size() < 3)
            return FieldProblem::tooShort;
        if (!SingleLineText::nameFits(t))
            return FieldProblem::tooLong;
        break;
    case Field::shopName:
        if (t.size() < 2)
            return FieldProblem::tooShort;
        break;
    case Field::address:
        if (t.size() < 10)
            return FieldProblem::tooShort;
        break;
    case Field::nationalId: {
        // Length comes before content: nine digits give wrongLength, while ten characters with a
        // letter among them give notDigits. The class [0-9] also turns down digits of other
        // scripts, which \d could let through under Unicode matching.
        if (t.size() != 10)
            return FieldProblem::wrongLength;
        static const QRegularExpression latinDigits(QStringLiteral("\\A(?:[0-9]+)\\z"));
        if (!latinDigits.match(t).hasMatch())
            return FieldProblem::notDigits;
        break;
    }
    }
    return std::nullopt;
}

QString fieldKey(Field field)
{
    switch (field) {
    case Field::fullName:
        return QStringLiteral("full_name");
    case Field::fatherName:
        return QStringLiteral("father_name");
    case Field::nationalId:
        return QStringLiteral("national_id");
    case Field::shopName:
        return QStringLiteral("shop_name");
    case Field::address:
        break;
    }
    return QStringLiteral("address");
}

namespace {

// The held value of one of the six keys.
QString *detail(AccountantProfile *p, const QString &key)
{
    if (key == QLatin1String("full_name"))
        return &p->fullName;
    if (key == QLatin1String("father_name"))
        return &p->fatherName;
    if (key == QLatin1String("national_id"))
        return &p->nationalId;
    if (key == QLatin1String("shop_name"))
        return &p->shopName;
    if (key == QLatin1String("address"))
        return &p->address;
    if (key == QLatin1String("province"))
        return &p->province;
    return nullptr;
}

} // namespace

QString fieldValue(const AccountantProfile &profile, Field field)
{
    // The copy exists because detail() hands out a pointer to a mutable member and the profile is
    // const here. The pointer is never null, as detail() knows each key fieldKey() can return; a
    // new Field needs its key in both.
    AccountantProfile held = profile;
    return *detail(&held, fieldKey(field));
}

QStringList updateKeys()
{
    return {QStringLiteral("full_name"), QStringLiteral("father_name"),
            QStringLiteral("national_id"), QStringLiteral("shop_name"),
            QStringLiteral("address"),   QStringLiteral("province")};
}

JsonCodec::OrderedObject updateBody(const AccountantProfile &profile, const QVariantMap &changes)
{
    AccountantProfile held = profile;
    JsonCodec::OrderedObject body;
    // Walking the fixed keys and not the changes keeps the order and drops a change under an
    // unknown key. Presence is what counts, not content: with changes {shop_name: ""} the body
    // carries "" for shop_name and the held values for the other five.
    for (const QString &key : updateKeys()) {
        const QString value =
            changes.contains(key) ? text(changes.value(key)) : *detail(&held, key);
        body.entries.append({key, value});
    }
    return body;
}

void applyChanges(AccountantProfile *profile, const QVariantMap &changes)
{
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        // A key detail() does not know gives a null pointer and is passed over, so the record is
        // touched only under the six keys.
        if (QString *field = detail(profile, it.key()))
            *field = text(it.value());
    }
}

Reply<AccountantProfile> readProfile(const QVariant &answer)
{
    const QVariantMap map = answer.toMap();
    const QVariant record =
        map.value(QStringLiteral("data")).toMap().value(QStringLiteral("accountant"));
    // toMap() on something that is not a map gives an empty map, so the lookups above cannot fail
    // but also cannot tell a missing record from an empty one. The type checks do that: an
    // "accountant" that is text or absent makes a refusal even when "success" is true.
    if (answer.typeId() != QMetaType::QVariantMap || !ServiceReply::isTrue(map.value(QStringLiteral("success"))) ||
        record.typeId() != QMetaType::QVariantMap)
        return ServiceAnswer::refusal<AccountantProfile>(answer.toMap());
    return Reply<AccountantProfile>::agreed(AccountantProfile::fromJson(record.toMap()));
}

Reply<Done> readDone(const QVariant &answer)
{
    return ServiceAnswer::read<Done>(answer.toMap(), [](const QVariantMap &) { return Done{}; });
}

Reply<qlonglong> readReceiptScale(const QVariant &answer, qlonglong chosen)
{
    // An agreement that does not say which unit it stored keeps the one chosen.
    return ServiceAnswer::read<qlonglong>(answer.toMap(), [chosen](const QVariantMap &agreed) {
        const QVariant data = agreed.value(QStringLiteral("data"));
        const QVariant accountant = data.toMap().value(QStringLiteral("accountant"));
        const QVariant unit = accountant.toMap().value(QStringLiteral("toman_receipt_scale"));
        // These cases are still a success, because the service has agreed to the save; only the
        // figure is missing, and the chosen one stands in.
        if (data.typeId() != QMetaType::QVariantMap ||
            accountant.typeId() != QMetaType::QVariantMap || ValueReaders::isNull(unit))
            return chosen;
        // An answered "1000" gives 1000, while "1000.5" or "ten" is no whole number and leaves the
        // chosen unit.
        return wholeNumber(text(unit)).value_or(chosen);
    });
}

DeviceAccess deviceAccessFailure(const Reply<DeviceList> &refusal)
{
    DeviceAccess out;
    out.failure = DeviceAccess::Failure::general;
    // This returns before the status is looked at, so an unreadable answer stays general with an
    // empty diagnostic code even if a status came with it.
    if (refusal.code == DeviceListReader::kMalformed)
        return out;
    const QString code = refusal.code.value_or(QString()).trimmed().toUpper();
    // The code outranks the status: a 401 that carries DEVICE_ACCESS_DENIED is notApproved, not
    // session, and shows as "401-DEVICE_ACCESS_DENIED".
    if (code == QLatin1String("DEVICE_ACCESS_DENIED"))
        out.failure = DeviceAccess::Failure::notApproved;
    else if (refusal.status == 401)
        out.failure = DeviceAccess::Failure::session;
    // Either part may be missing, and joining a list puts the dash only between two: status 500
    // without a code shows "500", a code without a status shows alone.
    QStringList parts;
    if (refusal.status)
        parts.append(QString::number(*refusal.status));
    if (!code.isEmpty())
        parts.append(code);
    out.diagnosticCode = parts.join(QLatin1Char('-'));
    return out;
}

} // namespace AccountantProfileRules
