/*
 * Builds the store's update map from a correction: three texts always present, the address as text
 * or null, the phone optional.
 */
#include "models/client_correction.h"

QVariantMap ClientCorrection::toMap() const
{
    QVariantMap map{
        {QStringLiteral("full_name"), fullName},
        {QStringLiteral("father_name"), fatherName},
        {QStringLiteral("national_id"), nationalId},
        {QStringLiteral("address"), address ? QVariant(*address) : QVariant()},
    };
    if (phoneNumber)
        map.insert(QStringLiteral("phone_number"), *phoneNumber);
    return map;
}
