/*
 * Holds the signed-in accountant's normalized level and status and answers rights questions from
 * them. A change of the followed AuthProvider runs syncWith(), which either stores the profile or
 * clears the holder, and changed() goes out only when a held value differs. The right queries
 * first require an active status and then pass the level to PermissionService. Level and status
 * are set and reset together, so one is never held without the other.
 */
#include "providers/permission_provider.h"

#include "ledger/permission_service.h"
#include "providers/auth_provider.h"

namespace {

// An absent value was read as the empty text and is held as such.
QString normalized(const QString &text)
{
    // The comparisons in this file use lower-case words, so " Active " must become "active" before
    // it is stored.
    return text.trimmed().toLower();
}

} // namespace

PermissionProvider::PermissionProvider(QObject *parent) : QObject(parent) {}

bool PermissionProvider::isActive() const
{
    // An unset status compares unequal to any text, so no separate check for a cleared holder is
    // needed.
    return m_status == QLatin1String("active");
}

void PermissionProvider::updatePermissions(const QVariantMap &profile)
{
    updatePermissions(AccountantProfile::fromJson(profile));
}

void PermissionProvider::updatePermissions(const AccountantProfile &profile)
{
    const QString level = normalized(profile.accessLevel);
    const QString status = normalized(profile.status);
    // The flag depends on the status first: "pending" with "full" is restricted, and so is
    // "active" with "view_only", but "active" with "limited" is not, although restrictionMessage()
    // has a text for it.
    const bool restricted = status != QLatin1String("active") ||
                            level == QLatin1String("restricted") ||
                            level == QLatin1String("view_only");
    // An unset optional never equals a text, so the first profile after a clear is always stored
    // and announced, even one with empty fields.
    if (m_accessLevel == level && m_status == status && m_isRestricted == restricted)
        return;
    m_accessLevel = level;
    m_status = status;
    m_isRestricted = restricted;
    Q_EMIT changed();
}

void PermissionProvider::clearPermissions()
{
    if (!m_accessLevel && !m_status && !m_isRestricted)
        return;
    m_accessLevel.reset();
    m_status.reset();
    m_isRestricted = false;
    Q_EMIT changed();
}

bool PermissionProvider::canViewReports() const
{
    return isActive() && PermissionService::canViewReports(m_accessLevel.value_or(QString()));
}

bool PermissionProvider::canUseScreen(const QString &screen) const
{
    return isActive() && PermissionService::canUseScreen(m_accessLevel.value_or(QString()), screen);
}

bool PermissionProvider::canUseService(const QString &service) const
{
    return isActive() &&
           PermissionService::canUseService(m_accessLevel.value_or(QString()), service);
}

QString PermissionProvider::restrictionMessage() const
{
    // Only a cleared holder ends here. A profile with an empty status holds an empty text instead
    // and falls through to the last message.
    if (!m_status || !m_accessLevel)
        return QStringLiteral("اطلاعات حساب ناقص است.");
    const QString &status = *m_status;
    const QString &level = *m_accessLevel;
    if (status == QLatin1String("active")) {
        if (level == QLatin1String("full"))
            return QString("");
        if (level == QLatin1String("view_only"))
            return QStringLiteral("سطح دسترسی شما: فقط مشاهده - شما فقط می\u200Cتوانید اطلاعات را "
                                  "مشاهده کنید.");
        if (level == QLatin1String("limited"))
            return QStringLiteral("سطح دسترسی شما: محدود - برخی امکانات در دسترس نیستند.");
        if (level == QLatin1String("restricted"))
            return QStringLiteral("سطح دسترسی شما: محدود شده - دسترسی شما محدود شده است.");
        // A level without its own text is shown in its normalized, lower-case form.
        return QStringLiteral("سطح دسترسی شما: ") + level +
               QStringLiteral(" - برخی امکانات محدود شده\u200Cاند.");
    }
    if (status == QLatin1String("pending"))
        return QStringLiteral("حساب شما در انتظار تأیید است. پشتیبانی طی ۲۴ ساعت با شما تماس "
                              "خواهد گرفت.");
    if (status == QLatin1String("suspended"))
        return QStringLiteral("حساب شما تعلیق شده است. لطفاً با پشتیبانی تماس بگیرید.");
    if (status == QLatin1String("inactive"))
        return QStringLiteral("حساب شما غیرفعال است. لطفاً با پشتیبانی تماس بگیرید.");
    if (status == QLatin1String("restricted"))
        return QStringLiteral("حساب شما محدود شده است. لطفاً با پشتیبانی تماس بگیرید.");
    return QStringLiteral("حساب شما قابل دسترسی نیست. لطفاً با پشتیبانی تماس بگیرید.");
}

// Requires a non-null auth, which is read at once. With this object as the connection's context,
// the lambda stops being called when either side is destroyed.
void PermissionProvider::follow(const AuthProvider *auth)
{
    connect(auth, &AuthProvider::changed, this, [this, auth] { syncWith(*auth); });
    syncWith(*auth);
}

void PermissionProvider::syncWith(const AuthProvider &auth)
{
    if (auth.accountant())
        updatePermissions(*auth.accountant());
    else
        clearPermissions();
}
