// One backup of the backup page as a card: status, file name, creation time, type and size, a
// running bar while it is being made, the error of a failed one (with a link to the whole
// error when it is cut), and its download, restore and delete buttons ("downloadButton",
// "restoreButton", "deleteButton", "fullErrorLink").
#pragma once

#include "admin/models/system_models.h"
#include "admin/widgets/card_list.h"

#include <qcoro/qcorotask.h>

namespace admin {

using BackupCardModel = cardlist::RecordCardModel<BackupRecord>;

cardlist::Card backupCard(const BackupRecord &record, bool compact);
BackupCardModel *makeBackupCardModel(QObject *parent);

// The whole error of a failed backup in a dialog over the owner's window.
QCoro::Task<void> showFullBackupError(QWidget *owner, QString message);

} // namespace admin
