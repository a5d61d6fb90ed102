// The full-window branded loading view: the logo badge, the application's name and a white
// busy ring on the lock backdrop. The home route shows it while the stored sign-in is read,
// the app-lock gate while an accountant's lock record is read. It takes no input.
#pragma once

#include "widgets/app_lock_branding.h"

class QLabel;

class VandrimelBrandedLoadingView : public AppLockBackdrop
{
public:
    explicit VandrimelBrandedLoadingView(QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    QLabel *m_name = nullptr;
};
