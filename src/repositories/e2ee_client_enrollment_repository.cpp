/*
 * Finds and erases an enrolment stored as two linked preference entries: the active scope, and a
 * state record whose key is the prefix plus that scope. Reading follows the first to the second
 * and removes entries that lead nowhere or cannot be decoded, so a later read returns early.
 */
#include "repositories/e2ee_client_enrollment_repository.h"

#include "platform/preference_store.h"
#include "utils/format_exception.h"
#include "utils/json_codec.h"

#include <QRegularExpression>

const QString SharedPreferencesE2eeClientEnrollmentRepository::kActiveScopeKey =
    QStringLiteral("e2ee_sync_v2.client.active_scope");
const QString SharedPreferencesE2eeClientEnrollmentRepository::kStateKeyPrefix =
    QStringLiteral("e2ee_sync_v2.client.state.");

std::optional<E2eeClientEnrollment> SharedPreferencesE2eeClientEnrollmentRepository::readActive() const
{
    PreferenceStore &prefs = PreferenceStore::instance();
    const QString scope = prefs.string(kActiveScopeKey);
    if (scope.isNull())
        return std::nullopt;
    // A scope of another shape is no enrolment of ours; it is left where it is.
    static const QRegularExpression hex64(QStringLiteral("\\A(?:[0-9a-f]{64})\\z"));
    // The anchors demand exactly 64 lowercase hex digits, so no other text becomes part of a state
    // key.
    if (!hex64.match(scope).hasMatch())
        return std::nullopt;
    const QString stateKey = kStateKeyPrefix + scope;
    const QString text = prefs.string(stateKey);
    if (text.isNull()) {
        prefs.remove(kActiveScopeKey);
        return std::nullopt;
    }
    try {
        bool ok = false;
        const QVariant decoded = JsonCodec::tryDecode(text.toUtf8(), &ok);
        // Valid JSON that is not an object, such as a list, is treated like broken text: both
        // entries go.
        if (!ok || decoded.typeId() != QMetaType::QVariantMap)
            throw FormatException(QStringLiteral("Invalid state JSON."));
        return E2eeClientEnrollment::fromJson(decoded.toMap());
    } catch (const std::exception &) {
        prefs.remove(kActiveScopeKey);
        prefs.remove(stateKey);
        return std::nullopt;
    }
}

void SharedPreferencesE2eeClientEnrollmentRepository::clear(
    const E2eeClientEnrollment &enrollment) const
{
    PreferenceStore &prefs = PreferenceStore::instance();
    const QString scope = enrollment.scope();
    prefs.remove(kStateKeyPrefix + scope);
    // Another scope may be active by now; its entry must survive the removal of this record.
    if (prefs.string(kActiveScopeKey) == scope)
        prefs.remove(kActiveScopeKey);
}
