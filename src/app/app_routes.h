// The named routes of the application: path, and the builder that makes the path's page.
// The table itself is app/app_routes.cpp.
#pragma once

#include "documents/client_report_pdf.h"
#include "models/two_factor_route_arguments.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>

class AppState;
class QWidget;

// Route arguments are a map of text keys to text values; most pages take none.
using AppPageBuilder = std::function<QWidget *(const QVariantMap &arguments)>;

struct AppRoute
{
    QString path;
    AppPageBuilder build;
};
using AppRouteTable = QList<AppRoute>;

// The 39 routes in their order. Builders look the holders their pages need up in state,
// which must outlive the table.
AppRouteTable appRoutes(AppState &state);

// The admin console's page of one accountant (it has no route of its own), pushed on the
// navigator that holds from; answers the page, or nullptr when from is in no navigator.
QWidget *pushAccountantDetails(AppState &state, const QWidget *from, const QString &accountantId);

// Writes a client statement's PDF through the document service, with the holders of the user
// signed in (the right to export is checked against them); refused once state is gone.
ClientReportPdf::Exporter statementPdfExporter(AppState &state);
