// The signed-in accountant's rights: status and access level (trimmed, lower-cased), the
// restricted flag the dashboard's warning card follows, and the rule answers the screens ask.
// Every right also needs the status "active". Empty while nobody or a client is signed in.
#pragma once

#include "models/accountant_profile.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <optional>

class AuthProvider;

class PermissionProvider : public QObject
{
    Q_OBJECT
public:
    explicit PermissionProvider(QObject *parent = nullptr);

    const std::optional<QString> &accessLevel() const { return m_accessLevel; }
    const std::optional<QString> &status() const { return m_status; }
    bool isRestricted() const { return m_isRestricted; }
    bool isActive() const;

    // Notifies only when level, status or the restricted flag changed.
    void updatePermissions(const AccountantProfile &profile);
    // The same from a profile as the service sends it, read as the record.
    void updatePermissions(const QVariantMap &profile);
    void clearPermissions();

    bool canViewReports() const;
    bool canUseScreen(const QString &screen) const;
    bool canUseService(const QString &service) const;
    // The dashboard's explanation of the current rights (Persian in every language); empty
    // for an active accountant with full access.
    QString restrictionMessage() const;

    // Keeps this holder in step with the sign-in state: an accountant's profile updates it,
    // anything else clears it. Applies the current state at once.
    void follow(const AuthProvider *auth);

Q_SIGNALS:
    void changed();

private:
    void syncWith(const AuthProvider &auth);

    std::optional<QString> m_accessLevel;
    std::optional<QString> m_status;
    bool m_isRestricted = false;
};
