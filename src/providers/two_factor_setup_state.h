// What the two-step set-up page reads and asks of a two-factor holder, the same for the
// accountant's and the administrator's: the set-up data, the first code's check and the
// backup codes it yields, their busy flags and error texts, and one change notification.
// Each kind of user has its holder (its own endpoints); the page is one.
#pragma once

#include "models/two_factor_models.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <optional>

class TwoFactorSetupState : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual const std::optional<TwoFactorSetup> &setupData() const = 0;
    virtual bool isSettingUp() const = 0;
    virtual const std::optional<QString> &setupError() const = 0;
    virtual bool isVerifying() const = 0;
    virtual const std::optional<QString> &verificationError() const = 0;
    // The service's code of the last refused confirmation, when it sent one as text.
    virtual std::optional<QString> verificationErrorCode() const { return std::nullopt; }
    virtual const std::optional<QStringList> &backupCodes() const = 0;

    // True when the set-up data arrived. email: the contact sent as "email".
    virtual QCoro::Task<bool> setupTwoFactor(QString userId, QString email) = 0;
    virtual QCoro::Task<TwoFactorVerificationResult> verifyTwoFactorSetup(QString userId,
                                                                          QString code) = 0;
    virtual void clearSetupError() = 0;

Q_SIGNALS:
    void changed();
};
