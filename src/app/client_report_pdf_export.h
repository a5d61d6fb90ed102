// The statement screens export through ClientReportPdf; the application root points it at the
// document service with the holders of the signed-in user (the right to export is checked
// against them).
#pragma once

class AppState;

namespace ClientReportPdfExport {

// The holders are taken from the state when an export starts; after the state is gone an
// export is refused.
void install(AppState &state);

} // namespace ClientReportPdfExport
