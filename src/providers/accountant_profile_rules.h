// The rules of the accountant's profile screen: the status and access-level kinds, the two
// date forms, the checks of the editable fields, the update body, the reading of the
// service's profile answers and why the device list of device-restricted sign-in failed.
#pragma once

#include "models/accountant_profile.h"
#include "models/device_list.h"
#include "models/reply.h"
#include "utils/json_ordered_object.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace AccountantProfileRules {

enum class Status { active, pending, suspended, inactive, unknown };
Status status(const QString &value);
QColor statusColour(Status status);

enum class AccessLevel { full, viewOnly, limited, restricted, unknown };
AccessLevel accessLevel(const QString &value);

// "2025/03/07": the calendar date of the stamp (a stamp with a zone gives its Kabul date),
// Gregorian, Latin digits; nothing without a stamp.
std::optional<QString> formatDate(const std::optional<QDateTime> &stamp);
// "2025/03/21 - 1404/01/01": the same date, then its solar date in Latin digits.
std::optional<QString> formatCreationDate(const std::optional<QDateTime> &stamp);

enum class Field { fullName, fatherName, nationalId, shopName, address };
enum class FieldProblem { empty, tooShort, wrongLength, notDigits, tooLong };
// The first rule the text breaks, measured on the trimmed text (what is saved). The two names
// keep the application's one bound of a name (tooLong), refused with it named, never cut.
std::optional<FieldProblem> checkField(Field field, const QString &text);
QString fieldKey(Field field);
QString fieldValue(const AccountantProfile &profile, Field field);

// The six keys in their order with the held values ("" where the profile has none), the
// changes written over them.
JsonCodec::OrderedObject updateBody(const AccountantProfile &profile, const QVariantMap &changes);
QStringList updateKeys();
// The changes (under the six keys) written into the record.
void applyChanges(AccountantProfile *profile, const QVariantMap &changes);

// --- The service's answers, read where they arrive ---------------------------------------

// The record of a profile answer ("data" → "accountant" of an answer whose "success" is the
// boolean true); else a refusal with the answer's message and code where given.
Reply<AccountantProfile> readProfile(const QVariant &answer);
// An act's answer: agreed only when "success" is the boolean true; a refusal keeps the text
// form of its message and code where given.
Reply<Done> readDone(const QVariant &answer);
// A receipt unit save: agreed with the unit it answered ("data" → "accountant" →
// "toman_receipt_scale" as a whole number), else with the chosen one.
Reply<qlonglong> readReceiptScale(const QVariant &answer, qlonglong chosen);

// --- Device-restricted sign-in ---------------------------------------------------------

struct DeviceAccess
{
    enum class Failure { none, notApproved, session, general };
    Failure failure = Failure::none;
    // "403-DEVICE_ACCESS_DENIED", "401", "" ...
    QString diagnosticCode;
};
// Why the device list was refused: this installation not approved (the service's code
// "DEVICE_ACCESS_DENIED", in any case), the session (HTTP 401), else a general failure; an
// answer that could not be read carries no code to show.
DeviceAccess deviceAccessFailure(const Reply<DeviceList> &refusal);

} // namespace AccountantProfileRules
