/*
 * Answers each permission question by comparing the access level with fixed, case-sensitive names,
 * without state or lookups. The functions do not call one another, so a new level has to be added
 * to each list it belongs in. An unknown or empty level matches nothing and is refused.
 */
#include "ledger/permission_service.h"

#include <QStringList>

namespace PermissionService {

bool canCreateTransaction(const QString &accessLevel)
{
    return accessLevel == QLatin1String("full") || accessLevel == QLatin1String("limited");
}

bool canDeleteTransaction(const QString &accessLevel)
{
    return accessLevel == QLatin1String("full");
}

bool canViewReports(const QString &accessLevel)
{
    return accessLevel == QLatin1String("full") || accessLevel == QLatin1String("view_only") ||
           accessLevel == QLatin1String("limited") || accessLevel == QLatin1String("restricted");
}

// Only "full" and "limited" open an editing screen, and "limited" may add a transaction but not
// edit one. An unknown screen name is refused even for "full".
bool canUseScreen(const QString &accessLevel, const QString &screen)
{
    if (accessLevel == QLatin1String("full")) {
        static const QStringList all{
            QStringLiteral("add_client_screen"), QStringLiteral("edit_client_screen"),
            QStringLiteral("add_transaction_screen"), QStringLiteral("edit_transaction_screen")};
        return all.contains(screen);
    }
    if (accessLevel == QLatin1String("limited"))
        return screen == QLatin1String("add_transaction_screen");
    return false;
}

// A known level asking for an unlisted service gets false, so a new service stays closed until it
// is named here.
bool canUseService(const QString &accessLevel, const QString &service)
{
    if (accessLevel == QLatin1String("full"))
        return service == QLatin1String("accountant_pdf_export_service") ||
               service == QLatin1String("pdf_export_service");
    if (accessLevel == QLatin1String("view_only") || accessLevel == QLatin1String("limited") ||
        accessLevel == QLatin1String("restricted"))
        return service == QLatin1String("pdf_export_service");
    return false;
}

QString restrictedScreenText(TextLanguage language)
{
    static const QString en = QStringLiteral("Access to this page is restricted.");
    static const QString fa = QStringLiteral("دسترسی شما به این صفحه محدود شده است.");
    static const QString ps = QStringLiteral("دې پاڼې ته ستاسو لاسرسی محدود دی.");
    return pickText(language, en, fa, ps);
}

} // namespace PermissionService
