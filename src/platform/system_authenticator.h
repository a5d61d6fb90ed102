// The operating system's user authentication (fingerprint, Windows Hello, the device PIN), as
// the app lock asks for it. This desktop build has no such service: the platform
// authenticator reports itself unavailable and refuses every prompt. Tests use a fake.
#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>

class SystemAuthenticator
{
public:
    struct Options
    {
        bool useErrorDialogs = true; // the system's own error dialogs are shown
        bool stickyAuth = true;      // the prompt survives the application going away
        bool sensitiveTransaction = true;
        bool biometricOnly = false; // false: the device PIN or password also passes
    };

    virtual ~SystemAuthenticator() = default;

    // Whether this device offers user authentication at all.
    virtual QCoro::Task<bool> isDeviceSupported() = 0;
    // Whether at least one biometric kind is enrolled.
    virtual QCoro::Task<bool> hasEnrolledBiometrics() = 0;
    // Shows the prompt; true when the user passed it. May throw on a platform error.
    virtual QCoro::Task<bool> authenticate(QString reason, Options options) = 0;

    // The authenticator of this platform.
    static std::unique_ptr<SystemAuthenticator> createPlatform();
};

// This platform's: nothing is supported and nothing passes.
class UnavailableSystemAuthenticator final : public SystemAuthenticator
{
public:
    QCoro::Task<bool> isDeviceSupported() override;
    QCoro::Task<bool> hasEnrolledBiometrics() override;
    QCoro::Task<bool> authenticate(QString reason, Options options) override;
};
