// Resident memory of the bench process, read from /proc: now (VmRSS) or its peak since the
// last reset (VmHWM), in MB.
#pragma once

#include <fstream>
#include <string>

inline double residentMb(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0)
            return std::stod(line.substr(key.size())) / 1024.0; // kB
    }
    return 0;
}

// Starts a new peak at the present resident size.
inline void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}
