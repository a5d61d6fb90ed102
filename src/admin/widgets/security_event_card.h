// One security event: its type, severity, description, affected user and address, date and
// whether it is resolved; an unresolved event offers a resolve button. Drawn from its inputs
// only, so the page shows a resolved event by building the card again.
#pragma once

#include "admin/models/security_models.h"
#include "admin/widgets/security_ui.h"

#include <functional>

namespace admin {

class SecurityEventCard : public securityui::Panel
{
    Q_OBJECT
public:
    SecurityEventCard(SecurityEvent event, std::function<void()> onResolve,
                      QWidget *parent = nullptr);

    const SecurityEvent &event() const { return m_event; }
    // The colour of the dot, the severity chip and the frame.
    QColor severityColour() const;

private:
    SecurityEvent m_event;
    std::function<void()> m_onResolve;
};

} // namespace admin
