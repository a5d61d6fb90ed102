// The screens of the encrypted client access, switched off in this build.
#pragma once

#include "widgets/page.h"

#include <QWidget>

class QVBoxLayout;
class SyncV2Provider;

// A title bar and, once its start-up step has run, the "disabled in this build" notice.
class E2eeNoticeScreen : public Page
{
    Q_OBJECT
public:
    enum class Kind { clientAccess, trustedDevices };
    // holder: the trusted-devices screen follows it (and shows nothing from it).
    explicit E2eeNoticeScreen(Kind kind, SyncV2Provider *holder = nullptr,
                              QWidget *parent = nullptr);
    bool isReady() const { return m_ready; }

private:
    void build();
    Kind m_kind;
    bool m_ready = false;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_body = nullptr;
};
