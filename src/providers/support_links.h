// Opening a support contact that may be reached several ways: each link in turn until the
// system takes one.
#pragma once

#include <QList>
#include <QUrl>

namespace SupportLinks {

// True at the first link the launcher opens; a link it refuses or that throws moves on to the
// next. False when none opened.
bool openFirst(const QList<QUrl> &links);

} // namespace SupportLinks
