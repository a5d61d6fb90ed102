// This installation's device identifier and the per-account identifiers. The identifier
// is a random, stable text the service recognises the device by; it travels with every
// request and outbox operation. The installation identifier is kept in the preferences and,
// when the key store works, also in SecureStore, whose copy wins. The identifier last handed
// out for an account becomes the active one that every later caller of the process gets.
#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

class DeviceIdentityService
{
public:
    // The current identifier: the active one, else the installation's; loaded once.
    static QCoro::Task<QString> getDeviceId();
    // The account's own identifier (made from the installation's on first use); becomes active.
    static QCoro::Task<QString> getDeviceIdForAccount(const QString &account);
    // A fresh identifier for the account, made active; the installation's stays as it was.
    static QCoro::Task<QString> rotateDeviceIdForAccount(const QString &account);
    // The installation's own identifier, whatever identifier is active: it never rotates, so
    // records kept per computer (the app lock) stay findable across rotations.
    static QCoro::Task<QString> getInstallationId();

    // Forgets the identifier held in memory (tests; stands in for a process restart).
    static void resetForTesting();

    // The name this installation gives itself in the device and session lists: the computer's
    // platform as a user reads it ("Windows computer" on Windows, "Linux computer" on Linux).
    static QString deviceName();

    // Whether a stored text counts as an identifier.
    static bool isValidIdentifier(const QString &value);
    // The preference key of one account's identifier.
    static QString accountKey(const QString &account);
};
