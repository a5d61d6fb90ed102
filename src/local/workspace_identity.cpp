/*
 * Turns the JSON text in the preference "accountant" into an identity. The text must be non-blank,
 * parse, be a map and hold a usable identifier, in that order, and each failed step throws with
 * its own message. The record is kept beside the identifier, and name and phone are read from it
 * on every call.
 */
#include "local/workspace_identity.h"

#include "platform/preference_store.h"
#include "utils/json_codec.h"
#include "utils/value_readers.h"

// m_what is built through toString(), which reads m_message, so m_message must stay declared
// first. The text is stored because what() hands out a pointer into it.
WorkspaceIdentityException::WorkspaceIdentityException(QString message)
    : m_message(std::move(message)), m_what(toString().toStdString())
{
}

QString WorkspaceIdentityException::toString() const
{
    return QStringLiteral("WorkspaceIdentityException: ") + m_message;
}

WorkspaceIdentity::WorkspaceIdentity(QString wsId, QVariantMap record)
    : m_wsId(std::move(wsId)), m_record(std::move(record))
{
}

QCoro::Task<WorkspaceIdentity> WorkspaceIdentity::requireFromPreferences()
{
    co_return readFromPreferences();
}

WorkspaceIdentity WorkspaceIdentity::readFromPreferences()
{
    const QString raw = PreferenceStore::instance().string(QStringLiteral("accountant"));
    if (raw.trimmed().isEmpty())
        throw WorkspaceIdentityException(
            QStringLiteral("The authenticated accountant workspace is not available on this device."));
    bool ok = false;
    const QVariant decoded = JsonCodec::tryDecode(raw.toUtf8(), &ok);
    if (!ok)
        throw WorkspaceIdentityException(
            QStringLiteral("The saved accountant workspace is malformed."));
    if (decoded.typeId() != QMetaType::QVariantMap)
        throw WorkspaceIdentityException(
            QStringLiteral("The saved accountant workspace has an invalid shape."));
    QVariantMap record = decoded.toMap();
    // Must come before the next line, which moves the record away.
    QString wsId = extractWorkspaceId(record);
    return WorkspaceIdentity(std::move(wsId), std::move(record));
}

QString WorkspaceIdentity::extractWorkspaceId(const QVariantMap &record)
{
    for (const char *key : {"id", "accountant_id", "ws_id"}) {
        const QString k = QLatin1String(key);
        // A blank or "null" value passes the turn to the next key: {"id": "NULL", "accountant_id":
        // " 42 "} yields "42".
        const std::optional<QString> value = ValueReaders::textOrNothing(record.value(k));
        if (!value)
            continue;
        const QString text = value->trimmed();
        if (!text.isEmpty() && text.toLower() != QLatin1String("null"))
            return text;
    }
    throw WorkspaceIdentityException(
        QStringLiteral("The saved accountant does not contain a workspace identifier."));
}

QString WorkspaceIdentity::displayName() const
{
    std::optional<QString> name =
        ValueReaders::textOrNothing(m_record.value(QStringLiteral("full_name")));
    // Only a missing "full_name" falls back to "display_name"; an empty one is kept and gives an
    // empty name.
    if (!name)
        name = ValueReaders::textOrNothing(m_record.value(QStringLiteral("display_name")));
    // Empty, not null: the workspace row stores an empty name.
    return name ? name->trimmed() : QString(QLatin1String(""));
}

std::optional<QString> WorkspaceIdentity::phone() const
{
    std::optional<QString> stored =
        ValueReaders::textOrNothing(m_record.value(QStringLiteral("phone_number")));
    // The same rule as for the name: a blank "phone_number" means no phone, even when "phone" is
    // filled.
    if (!stored)
        stored = ValueReaders::textOrNothing(m_record.value(QStringLiteral("phone")));
    const QString value = stored.value_or(QString()).trimmed();
    if (value.isEmpty())
        return std::nullopt;
    return value;
}
