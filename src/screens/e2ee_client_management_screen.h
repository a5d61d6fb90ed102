#pragma once

#include "screens/e2ee_notice_screen.h"

// "/encrypted-client-access": nothing in the system opens it.
class E2eeClientManagementScreen : public E2eeNoticeScreen
{
    Q_OBJECT
public:
    explicit E2eeClientManagementScreen(QWidget *parent = nullptr);
};
