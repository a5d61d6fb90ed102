// What an accountant's access level allows, as fixed tables. The level alone decides here;
// the account status ("active" or not) is added by PermissionProvider and the offline gate.
#pragma once

#include "utils/text_language.h"

#include <QString>

namespace PermissionService {

// "full" and "limited".
bool canCreateTransaction(const QString &accessLevel);
// "full" only; the same rule guards creating and editing clients.
bool canDeleteTransaction(const QString &accessLevel);
// "full", "view_only", "limited" and "restricted".
bool canViewReports(const QString &accessLevel);
// The editing screens a level may open ("add_client_screen", "edit_client_screen",
// "add_transaction_screen", "edit_transaction_screen").
bool canUseScreen(const QString &accessLevel, const QString &screen);
// "accountant_pdf_export_service" (full only) and "pdf_export_service".
bool canUseService(const QString &accessLevel, const QString &service);

// The notice a guarded screen shows in its place.
QString restrictedScreenText(TextLanguage language);

} // namespace PermissionService
