// Where a running sync with the service is: the push lot on its way, how much of the pull
// answer has come, how many pulled operations are in the ledger.
#pragma once

#include <QtGlobal>

#include <optional>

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

    // How much of the step is done, from 0 to 1: the lots before the one on its way, the bytes
    // of the answer, the operations written. Nothing while idle or when the whole is unknown
    // (an answer that names no length).
    std::optional<double> fraction() const
    {
        const auto part = [](qint64 done, qint64 whole) -> std::optional<double> {
            if (whole <= 0)
                return std::nullopt;
            return qBound(0.0, double(done) / double(whole), 1.0);
        };
        switch (step) {
        case Step::idle:
            return std::nullopt;
        case Step::pushing:
            return part(lot - 1, lots);
        case Step::receiving:
            return part(received, length);
        case Step::applying:
            return part(applied, total);
        }
        return std::nullopt;
    }
};
