// What main does once the toolkit is bound to the platform: the process's names and fonts,
// the service settings of the environment, the stored sign-in, the root window shown and the
// native services started after its first frame. The journey test starts the application
// through this same path.
#pragma once

#include <QString>

#include <memory>

class MyApp;

namespace AppLaunch {

// The shown root, or nullptr with the reason in error when the environment names a service
// that cannot be used (the application must not talk to an address nobody meant).
std::unique_ptr<MyApp> start(QString *error);

} // namespace AppLaunch
