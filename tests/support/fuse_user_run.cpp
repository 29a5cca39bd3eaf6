/*
 * Gathers what the test needs while still privileged, then runs the body through UnprivilegedRun.
 * The constructor opens the FUSE device first and records the display; any failure there clears
 * ready_, and run() then returns 1 without calling the body.
 */
#include "tests/support/fuse_user_run.h"

#include "tests/support/fuse_device.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

FuseUserRun::FuseUserRun(Display display)
{
    QString error;
    if (::geteuid() == 0 && !openFuseDeviceToAllUsers(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        ready_ = false;
        return;
    }
    if (display == Display::None)
        return;
    const char* name = std::getenv("DISPLAY");
    if (!name) {
        std::fprintf(stderr, "no DISPLAY: run under xvfb-run\n");
        ready_ = false;
        return;
    }
    displayName_ = name;
    // Without XAUTHORITY the key stays empty and run() leaves that variable alone.
    if (const char* xauthority = std::getenv("XAUTHORITY"))
        displayKey_ = run_.handOver(xauthority);
}

int FuseUserRun::run(const std::function<int()>& body)
{
    if (!ready_)
        return 1;
    return run_.run([&] {
        if (!displayName_.empty())
            ::setenv("DISPLAY", displayName_.c_str(), 1);
        if (!displayKey_.empty())
            ::setenv("XAUTHORITY", displayKey_.c_str(), 1);
        return body();
    });
}
