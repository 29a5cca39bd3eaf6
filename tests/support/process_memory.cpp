/*
 * Reads /proc/self/status afresh on each call and returns the number after a field's name;
 * std::stol skips the blanks before it and stops at the unit.
 */
#include "tests/support/process_memory.h"

#include <fstream>
#include <string>

namespace {

long statusKilobytes(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(field))
            return std::stol(line.substr(field.size()));
    return -1;
}

}  // namespace

long residentKilobytes()
{
    return statusKilobytes("VmRSS:");
}

long peakResidentKilobytes()
{
    return statusKilobytes("VmHWM:");
}
