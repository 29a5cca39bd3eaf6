#pragma once

// Runs a piece of a test in a forked child, so that a hang or a runaway
// allocation fails the test instead of stopping the suite or the machine.

#include <cstddef>
#include <functional>
#include <string>

struct ChildLimits {
    unsigned seconds = 10;              // killed by SIGALRM after this
    std::size_t addressSpaceBytes = 0;  // RLIMIT_AS on top of what the child starts with; 0: none
};

struct ChildOutcome {
    bool exited = false;
    int status = -1;  // the body's return value, when exited
    int signal = 0;   // the signal that ended the child, if any
    std::string describe() const;
};

// `body`'s return value becomes the child's exit status (0 to 255).
ChildOutcome runInChild(const std::function<int()>& body, ChildLimits limits = {});

// AddressSanitizer reserves terabytes of address space, so no address-space
// limit can be set under it.
constexpr bool addressSpaceLimitsWork()
{
#if defined(__SANITIZE_ADDRESS__)
    return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return false;
#else
    return true;
#endif
#else
    return true;
#endif
}
