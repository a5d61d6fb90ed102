/*
 * Selects the trusted-devices notice and passes on the holder given.
 */
#include "screens/e2ee_device_management_screen.h"

E2eeDeviceManagementScreen::E2eeDeviceManagementScreen(SyncV2Provider *holder, QWidget *parent)
    : E2eeNoticeScreen(Kind::trustedDevices, holder, parent)
{
}
