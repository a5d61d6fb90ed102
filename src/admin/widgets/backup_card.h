// One backup of the backup page: status, file name, creation time, type and size, a running
// bar while it is being made, the error of a failed one, and its download, restore and delete
// buttons. Each button hands the record's id to the page's action.
#pragma once

#include "admin/models/system_models.h"
#include "admin/widgets/security_ui.h"

#include <qcoro/qcorotask.h>

#include <functional>

namespace admin {

class BackupCard : public securityui::Panel
{
    Q_OBJECT
public:
    using Action = std::function<void(QString id)>;

    BackupCard(const BackupRecord &record, Action onRestore, Action onDelete, Action onDownload,
               QWidget *parent = nullptr);

    const BackupRecord &record() const { return m_record; }
    QCoro::Task<void> showFullErrorDialog();

private:
    BackupRecord m_record;
    Action m_onRestore;
    Action m_onDelete;
    Action m_onDownload;
};

} // namespace admin
