// One audit-log entry as a tappable card: the action and table chips with the start of the
// record id, for an update the first three changed fields, the address and browser, and the
// administrator with the time.
#pragma once

#include "admin/models/security_models.h"
#include "admin/widgets/security_ui.h"

#include <functional>

namespace admin {

class AuditLogItem : public securityui::Panel
{
    Q_OBJECT
public:
    AuditLogItem(AuditLog log, std::function<void()> onTap, QWidget *parent = nullptr);

    const AuditLog &log() const { return m_log; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    AuditLog m_log;
    std::function<void()> m_onTap;
};

} // namespace admin
