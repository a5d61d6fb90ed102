// The preference file as the start finds it. A file that cannot be read as a whole (garbage
// written over it, a disk fault) leaves the store with whatever could be read; the start then
// keeps a copy of the damaged file beside it, because the store's next write replaces the file,
// and tells the user what happened.
#pragma once

#include <QString>

namespace PreferenceFileCheck {

// The file the application's preference store uses.
QString defaultPath();

struct Result
{
    bool damaged = false;
    // Where the copy of the damaged file was kept; empty when it is sound or the copy failed.
    QString copyPath;
};

// Looks at the file at path (a missing file is sound) and, when it is damaged, copies it to
// path + ".damaged-" + the UTC time.
Result keepCopyIfDamaged(const QString &path);

} // namespace PreferenceFileCheck
