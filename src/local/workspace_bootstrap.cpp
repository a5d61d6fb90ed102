/*
 * Keeps the row of a workspace in step with its identity by inserting it if absent and then
 * updating it, and tells by a read alone whether that write is needed. Both paths take the name
 * through storedName and the phone from the identity, so the comparison uses the very values that
 * are written. An absent phone is held as NULL, an absent name as an empty text.
 */
#include "local/workspace_bootstrap.h"

#include "local/db.h"
#include "local/workspace_identity.h"
#include "utils/iso_date_time.h"

namespace {

// A missing name is stored as an empty text, not as NULL.
QString storedName(const WorkspaceIdentity &identity)
{
    QString displayName = identity.displayName();
    if (displayName.isNull())
        displayName = QString(QLatin1String(""));
    return displayName;
}

} // namespace

void WorkspaceBootstrap::ensure(Db &transaction, const WorkspaceIdentity &identity,
                                const QString &timestamp)
{
    const QString at = timestamp.isEmpty() ? IsoDateTime::nowStamp() : timestamp;
    const QString displayName = storedName(identity);
    const std::optional<QString> phone = identity.phone();
    const QVariant phoneValue = phone ? QVariant(*phone) : QVariant();
    // OR IGNORE leaves a row that already exists untouched, which keeps its created_at. The UPDATE
    // that follows brings name, phone and updated_at up to date in either case.
    transaction.execute(QStringLiteral("INSERT OR IGNORE INTO workspace (ws_id, display_name, "
                                       "phone, created_at, updated_at) VALUES (?, ?, ?, ?, ?);"),
                        QVariantList{identity.wsId(), displayName, phoneValue, at, at});
    transaction.execute(QStringLiteral("UPDATE workspace SET display_name = ?, phone = ?, "
                                       "updated_at = ? WHERE ws_id = ?;"),
                        QVariantList{displayName, phoneValue, at, identity.wsId()});
}

bool WorkspaceBootstrap::isCurrent(Db &db, const WorkspaceIdentity &identity)
{
    const std::optional<QVariantMap> row = db.queryOne(
        QStringLiteral("SELECT display_name, phone FROM workspace WHERE ws_id = ? LIMIT 1;"),
        QVariantList{identity.wsId()});
    if (!row)
        return false;
    // Compared as stored: a NULL name, or a phone of another type, is not what ensure() writes.
    const QVariant name = row->value(QStringLiteral("display_name"));
    if (name.typeId() != QMetaType::QString || name.toString() != storedName(identity))
        return false;
    const QVariant phone = row->value(QStringLiteral("phone"));
    const std::optional<QString> wanted = identity.phone();
    // No phone in the identity matches only a NULL column; an empty text stored there counts as a
    // difference.
    if (!wanted)
        return !phone.isValid() || phone.isNull();
    return phone.typeId() == QMetaType::QString && phone.toString() == *wanted;
}
