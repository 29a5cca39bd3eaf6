#pragma once

#include <functional>
#include <string>

// Runs tests that mount file systems in a child process, and stays behind
// as their parent to clean up whatever they leave, however they end: every
// mount below its folder is taken down, every loop device over an image in
// it is detached, every process they started is ended (the parent is their
// subreaper), and the folder goes.
class MountGuard {
public:
    MountGuard();
    ~MountGuard();
    MountGuard(const MountGuard&) = delete;
    MountGuard& operator=(const MountGuard&) = delete;

    // The body's exit status, or 1 when it could not be run. The body gets
    // the folder as its TMPDIR.
    int run(const std::function<int()>& body);

private:
    void cleanUp();

    std::string root_;
};
