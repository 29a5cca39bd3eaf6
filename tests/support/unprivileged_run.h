#pragma once

#include <functional>
#include <string>

// Runs a test's body in a child process of its own, as an unprivileged user
// when started as root (as CI does): sway refuses to run as root, and a file
// manager run as root behaves otherwise than a user's. The child gets a
// scratch folder for everything it makes, its HOME and TMPDIR among them.
//
// The parent stays behind to clean up: every process the body leaves behind,
// however deep, is ended (the parent is their subreaper), the files the body
// kept are copied to the working folder, and the scratch folder goes.
class UnprivilegedRun {
public:
    UnprivilegedRun();
    ~UnprivilegedRun();

    UnprivilegedRun(const UnprivilegedRun&) = delete;
    UnprivilegedRun& operator=(const UnprivilegedRun&) = delete;

    // Before run(): copies a file that the body must read or run into the
    // scratch folder, where the unprivileged user can (the build tree may
    // not let it), and returns the copy's path; empty on failure.
    std::string handOver(const std::string& path);
    // The same for a folder and everything below it, links kept as links
    // (an installed tree); empty on failure.
    std::string handOverFolder(const std::string& path);

    // The body's exit status, or 1 when the child cannot be had.
    int run(const std::function<int()>& body);

    // The body's own folder; files it writes to keepFolder() outlive it.
    const std::string& scratch() const { return scratch_; }
    std::string keepFolder() const { return scratch_ + "/keep"; }

private:
    int runChild(const std::function<int()>& body);
    bool becomeTestUser();
    void copyKeptFiles();

    std::string scratch_;
    unsigned testUid_;
    unsigned testGid_;
};
