/*
 * Caps Qt's global thread pool at one thread, process-wide.
 */
#include "utils/toolkit_threads.h"

#include <QThreadPool>

namespace ToolkitThreads {

void keepFillsOnOneHelper()
{
    QThreadPool::globalInstance()->setMaxThreadCount(1);
}

} // namespace ToolkitThreads
