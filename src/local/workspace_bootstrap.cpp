#include "local/workspace_bootstrap.h"

#include "local/db.h"
#include "local/workspace_identity.h"
#include "utils/iso_date_time.h"

void WorkspaceBootstrap::ensure(Db &transaction, const WorkspaceIdentity &identity,
                                const QString &timestamp)
{
    const QString at = timestamp.isEmpty() ? IsoDateTime::nowStamp() : timestamp;
    // A missing name is stored as an empty text, not as NULL.
    QString displayName = identity.displayName();
    if (displayName.isNull())
        displayName = QString(QLatin1String(""));
    const std::optional<QString> phone = identity.phone();
    const QVariant phoneValue = phone ? QVariant(*phone) : QVariant();
    transaction.execute(QStringLiteral("INSERT OR IGNORE INTO workspace (ws_id, display_name, "
                                       "phone, created_at, updated_at) VALUES (?, ?, ?, ?, ?);"),
                        QVariantList{identity.wsId(), displayName, phoneValue, at, at});
    transaction.execute(QStringLiteral("UPDATE workspace SET display_name = ?, phone = ?, "
                                       "updated_at = ? WHERE ws_id = ?;"),
                        QVariantList{displayName, phoneValue, at, identity.wsId()});
}
