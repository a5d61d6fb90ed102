// What main does once the toolkit is bound to the platform: the process's names and fonts,
// the service settings of the environment, the one running copy per profile, the stored
// sign-in, the root window shown and the native services started after its first frame. The
// journey test starts the application through this same path.
#pragma once

#include <QString>

#include <memory>

class MyApp;

namespace AppLaunch {

// The shown root, or nullptr:
// - with the reason in error when the environment names a service that cannot be used (the
//   application must not talk to an address nobody meant);
// - with *anotherCopyRuns set when this profile is already open in another copy of the
//   application, which was asked to bring its window forward (or, when it did not answer,
//   the user was told that the application is already open). The process then just ends.
std::unique_ptr<MyApp> start(QString *error, bool *anotherCopyRuns = nullptr);

// The message shown when the copy that holds the profile does not answer, in the language the
// screens would show.
void tellAlreadyOpen();

} // namespace AppLaunch
