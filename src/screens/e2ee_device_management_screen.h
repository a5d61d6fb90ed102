/*
 * Declares a notice page whose only input is the sync holder that triggers its redraws.
 */
#pragma once

#include "screens/e2ee_notice_screen.h"

class SyncV2Provider;

// "/encrypted-devices": follows the encrypted-sync holder.
class E2eeDeviceManagementScreen : public E2eeNoticeScreen
{
    Q_OBJECT
public:
    explicit E2eeDeviceManagementScreen(SyncV2Provider *holder, QWidget *parent = nullptr);
};
