#pragma once

#include "tests/support/unprivileged_run.h"

#include <functional>
#include <string>

// The start of a test that mounts through FUSE as a desktop does: such a
// mount is made through fusermount3 by an ordinary user only, and root
// mounts FUSE file systems itself. So as root the test runs as nobody
// (UnprivilegedRun), with a /dev/fuse that every user may open. A test on
// the X server takes the display's name and a copy of its key along.
class FuseUserRun {
public:
    enum class Display { None, X11 };

    explicit FuseUserRun(Display display = Display::None);

    // Whether the run can start; if not, why is on stderr.
    bool ready() const { return ready_; }

    // For copies of what the body must read (UnprivilegedRun::handOver).
    UnprivilegedRun& unprivileged() { return run_; }
    std::string keepFolder() const { return run_.keepFolder(); }

    // The body's exit status, 1 when the run is not ready.
    int run(const std::function<int()>& body);

private:
    UnprivilegedRun run_;
    bool ready_ = true;
    std::string displayName_;
    std::string displayKey_;
};
