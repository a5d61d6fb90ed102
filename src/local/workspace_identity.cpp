#include "local/workspace_identity.h"

#include "platform/preference_store.h"
#include "utils/json_codec.h"

namespace {

bool present(const QVariantMap &record, const QString &key)
{
    const auto it = record.constFind(key);
    return it != record.cend() && it->isValid() && !it->isNull();
}

// Numbers are used in their text form: 42 -> "42", 4.5 -> "4.5".
QString textOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        if (d == static_cast<double>(static_cast<qlonglong>(d)))
            return QString::number(static_cast<qlonglong>(d)) + QStringLiteral(".0");
        return QString::number(d, 'g', 17);
    }
    return v.toString();
}

} // namespace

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
    QString wsId = extractWorkspaceId(record);
    return WorkspaceIdentity(std::move(wsId), std::move(record));
}

QString WorkspaceIdentity::extractWorkspaceId(const QVariantMap &record)
{
    for (const char *key : {"id", "accountant_id", "ws_id"}) {
        const QString k = QLatin1String(key);
        if (!present(record, k))
            continue;
        const QString text = textOf(record.value(k)).trimmed();
        if (!text.isEmpty() && text.toLower() != QLatin1String("null"))
            return text;
    }
    throw WorkspaceIdentityException(
        QStringLiteral("The saved accountant does not contain a workspace identifier."));
}

QString WorkspaceIdentity::displayName() const
{
    if (present(m_record, QStringLiteral("full_name")))
        return textOf(m_record.value(QStringLiteral("full_name"))).trimmed();
    if (present(m_record, QStringLiteral("display_name")))
        return textOf(m_record.value(QStringLiteral("display_name"))).trimmed();
    return QString(QLatin1String(""));
}

std::optional<QString> WorkspaceIdentity::phone() const
{
    QString value;
    if (present(m_record, QStringLiteral("phone_number")))
        value = textOf(m_record.value(QStringLiteral("phone_number"))).trimmed();
    else if (present(m_record, QStringLiteral("phone")))
        value = textOf(m_record.value(QStringLiteral("phone"))).trimmed();
    if (value.isEmpty())
        return std::nullopt;
    return value;
}
