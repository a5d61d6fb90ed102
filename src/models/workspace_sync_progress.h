// Where a running sync with the service is: the push lot on its way, how much of the pull
// answer has come, how many pulled operations are in the ledger.
#pragma once

#include <QtGlobal>

struct WorkspaceSyncProgress
{
    enum class Step { idle, pushing, receiving, applying };
    Step step = Step::idle;
    // pushing: lot of lots (lots is an estimate until the last one goes)
    int lot = 0;
    int lots = 0;
    // receiving: answer bytes taken of the answer's length (-1 when it names none)
    qint64 received = 0;
    qint64 length = -1;
    // applying: pulled operations written of those in the answer
    qint64 applied = 0;
    qint64 total = 0;
};
