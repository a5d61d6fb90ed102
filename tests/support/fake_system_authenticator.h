// A system authenticator that tests steer: what the device offers, what the prompt answers,
// and how often it was shown.
#pragma once

#include "platform/system_authenticator.h"

#include <memory>
#include <stdexcept>

class FakeSystemAuthenticator final : public SystemAuthenticator
{
public:
    struct Control
    {
        bool supported = true;
        bool enrolled = true;
        bool passes = true;
        bool throws = false; // the prompt fails with a platform error
        int prompts = 0;
        QString lastReason;
        Options lastOptions;
    };

    explicit FakeSystemAuthenticator(std::shared_ptr<Control> control = std::make_shared<Control>())
        : m_control(std::move(control))
    {
    }

    std::shared_ptr<Control> control() const { return m_control; }

    QCoro::Task<bool> isDeviceSupported() override
    {
        if (m_control->throws)
            throw std::runtime_error("authenticator unavailable");
        co_return m_control->supported;
    }
    QCoro::Task<bool> hasEnrolledBiometrics() override { co_return m_control->enrolled; }
    QCoro::Task<bool> authenticate(QString reason, Options options) override
    {
        ++m_control->prompts;
        m_control->lastReason = reason;
        m_control->lastOptions = options;
        if (m_control->throws)
            throw std::runtime_error("prompt failed");
        co_return m_control->passes;
    }

private:
    std::shared_ptr<Control> m_control;
};
