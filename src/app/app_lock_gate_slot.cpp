#include "app/app_lock_gate_slot.h"

#include <QVBoxLayout>
#include <QWidget>

QWidget *wrapInAppLockGate(AppState &, QWidget *content)
{
    auto *gate = new QWidget;
    gate->setObjectName(QStringLiteral("app-lock-gate"));
    auto *layout = new QVBoxLayout(gate);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    return gate;
}
