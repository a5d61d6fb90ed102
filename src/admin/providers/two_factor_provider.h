// The administrator's two-factor holder: the shared holder (providers/two_factor_provider.h)
// over the console's endpoints ("/api/admin/auth/..." with "user_type" "admin"), whose status
// request and sign-in check the accountant's lacks. A type of its own only so that the run
// keeps one holder for each kind of user; it adds no state.
#pragma once

#include "providers/two_factor_provider.h"
#include "providers/two_factor_verification_state.h"

namespace admin {

class TwoFactorProvider : public ::TwoFactorProvider
{
    Q_OBJECT
public:
    explicit TwoFactorProvider(QObject *parent = nullptr);

    // The console's requests. The sign-in check stores the token through the admin token store
    // and the record, as read, in the preference "admin_data" before it answers.
    static Sources consoleSources();

    // The second sign-in step of an administrator, checked through the holder, which stores
    // the session; leaves for "/admin-dashboard" 300 ms later.
    static TwoFactorVerificationState::Sources signInSources(TwoFactorProvider *holder);
};

} // namespace admin
