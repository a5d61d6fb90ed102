/*
 * Supplies a new authenticator per call that answers each query and prompt with false at once,
 * without waiting, looking at the options or showing anything.
 */
#include "platform/system_authenticator.h"

std::unique_ptr<SystemAuthenticator> SystemAuthenticator::createPlatform()
{
    return std::make_unique<UnavailableSystemAuthenticator>();
}

QCoro::Task<bool> UnavailableSystemAuthenticator::isDeviceSupported()
{
    co_return false;
}

QCoro::Task<bool> UnavailableSystemAuthenticator::hasEnrolledBiometrics()
{
    co_return false;
}

QCoro::Task<bool> UnavailableSystemAuthenticator::authenticate(QString, Options)
{
    co_return false;
}
