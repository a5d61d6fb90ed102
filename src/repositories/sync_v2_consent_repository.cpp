/*
 * Keeps the status as JSON text in the preference store. read and write both take their key from
 * keyFor, so an id with spaces around it reaches the same record as the trimmed one, and a blank
 * id throws before any record is read or written.
 */
#include "repositories/sync_v2_consent_repository.h"

#include "platform/preference_store.h"
#include "security/e2ee_v2/e2ee_encoding.h"
#include "utils/json_codec.h"

#include <stdexcept>

namespace {

QString trimmedId(const QString &workspaceId)
{
    const QString id = workspaceId.trimmed();
    if (id.isEmpty())
        throw std::invalid_argument("Invalid argument (workspaceId): must not be empty");
    return id;
}

} // namespace

QString SharedPreferencesSyncV2ConsentRepository::keyFor(const QString &workspaceId)
{
    return QStringLiteral("device_local.e2ee_sync_v2.status.") +
           E2eeEncoding::sha256Hex(trimmedId(workspaceId).toUtf8());
}

SyncV2Status SharedPreferencesSyncV2ConsentRepository::read(const QString &workspaceId)
{
    const QString text = PreferenceStore::instance().string(keyFor(workspaceId));
    if (text.isEmpty())
        return SyncV2Status();
    bool ok = false;
    const QVariant decoded = JsonCodec::tryDecode(text.toUtf8(), &ok);
    // Text that parses but is not a JSON object, such as a list, counts as damaged too, so
    // fromJson is given nothing but a map.
    if (!ok || decoded.typeId() != QMetaType::QVariantMap)
        return SyncV2Status();
    return SyncV2Status::fromJson(decoded.toMap());
}

void SharedPreferencesSyncV2ConsentRepository::write(const QString &workspaceId,
                                                     const SyncV2Status &status)
{
    PreferenceStore::instance().setValue(keyFor(workspaceId),
                                         QString::fromUtf8(JsonCodec::encode(status.toJson().toVariant())));
}
