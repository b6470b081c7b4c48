#pragma once

// A probe's peak resident memory as the kernel counts it for the program itself (VmHWM), printed
// on its standard output for the benchmark: a parent's wait4() would count the benchmark's own
// memory in a child's peak.

#include <cstdio>
#include <fstream>
#include <string>

inline void printPeakMemory()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0)
            std::printf("%s\n", line.c_str());
    }
}
