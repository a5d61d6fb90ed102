/*
 * Selects the client-access notice and passes no holder to follow.
 */
#include "screens/e2ee_client_management_screen.h"

E2eeClientManagementScreen::E2eeClientManagementScreen(QWidget *parent)
    : E2eeNoticeScreen(Kind::clientAccess, nullptr, parent)
{
}
