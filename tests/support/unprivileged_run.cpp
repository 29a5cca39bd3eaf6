/*
 * Runs a test body in a forked child that has given up root, while the parent waits and cleans up.
 * The constructor makes the scratch folder as the starting user; handOver() and handOverFolder()
 * fill it, and run() then gives the whole tree to the test user before it forks. After the child's
 * end, leftovers are killed and kept files copied, and the destructor unmounts and deletes the
 * folder. An empty scratch_ marks a failed constructor, which the other steps check.
 */
#include "tests/support/unprivileged_run.h"

#include "tests/support/subreaper.h"

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A FUSE daemon that was killed leaves its mount behind, dead; removing
// the scratch folder through a live one would reach into what it serves.
void unmountBelow(const std::string& root)
{
    for (const auto& point : mountsBelow(root)) {
        // MNT_DETACH takes the mount out of the tree even while it is in use. Where umount2 is
        // refused, as it is without privileges, fusermount gets its turn.
        if (::umount2(point.c_str(), MNT_DETACH) == 0)
            continue;
        const std::string command = "fusermount -u -z '" + point + "' 2>/dev/null";
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "cannot unmount %s\n", point.c_str());
    }
}

bool chownTree(const fs::path& root, unsigned uid, unsigned gid)
{
    // lchown changes a link itself, not the file it leads to, which may lie outside the tree.
    bool done = ::lchown(root.c_str(), uid, gid) == 0;
    std::error_code error;
    // `done` stands last in the condition, so that the remaining entries are still changed after
    // one has failed.
    for (const auto& entry : fs::recursive_directory_iterator(root, error))
        done = ::lchown(entry.path().c_str(), uid, gid) == 0 && done;
    return done && !error;
}

}  // namespace

UnprivilegedRun::UnprivilegedRun() : testUid_(::geteuid()), testGid_(::getegid())
{
    // Without a user nobody the ids stay 0, which becomeTestUser() refuses later.
    if (::geteuid() == 0) {
        if (const passwd* nobody = ::getpwnam("nobody")) {
            testUid_ = nobody->pw_uid;
            testGid_ = nobody->pw_gid;
        }
    }
    std::string pattern = fs::temp_directory_path() / "quillmark-e2e-XXXXXX";
    // mkdtemp fills in the name within `pattern` itself; scratch_ is set only once the folder
    // exists.
    if (!::mkdtemp(pattern.data()))
        return;
    scratch_ = pattern;
    std::error_code error;
    fs::create_directories(keepFolder(), error);
    fs::create_directories(scratch_ + "/home", error);
    fs::create_directories(scratch_ + "/tmp", error);
    fs::create_directories(scratch_ + "/bin", error);
}

UnprivilegedRun::~UnprivilegedRun()
{
    if (!scratch_.empty()) {
        unmountBelow(scratch_);
        std::error_code ignored;
        fs::remove_all(scratch_, ignored);
    }
}

std::string UnprivilegedRun::handOver(const std::string& path)
{
    if (scratch_.empty())
        return {};
    // Only the last part of the path is kept: /build/app/tool becomes bin/tool in the scratch
    // folder, and a second file of that name replaces the first.
    const fs::path copy = fs::path(scratch_) / "bin" / fs::path(path).filename();
    std::error_code error;
    fs::copy_file(path, copy, fs::copy_options::overwrite_existing, error);
    if (error)
        return {};
    ::chmod(copy.c_str(), 0755);
    return copy;
}

std::string UnprivilegedRun::handOverFolder(const std::string& path)
{
    if (scratch_.empty())
        return {};
    const fs::path copy = fs::path(scratch_) / fs::path(path).filename();
    std::error_code error;
    fs::copy(path, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (error)
        return {};
    return copy;
}

int UnprivilegedRun::run(const std::function<int()>& body)
{
    if (scratch_.empty()) {
        std::fprintf(stderr, "cannot make a scratch folder in %s\n", fs::temp_directory_path().c_str());
        return 1;
    }
    // Must come after the hand-overs, whose copies belong to the starting user, and before the
    // fork, since the child gives up the right to change owners.
    if (!chownTree(scratch_, testUid_, testGid_) || ::chmod(scratch_.c_str(), 0700) != 0) {
        std::fprintf(stderr, "cannot hand the scratch folder %s to the test user\n", scratch_.c_str());
        return 1;
    }
    // Text still in the stdio buffers would be copied by the fork and could be printed twice.
    std::fflush(nullptr);
    // Whatever the body starts and leaves behind becomes ours to end.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    const pid_t child = ::fork();
    if (child < 0)
        return 1;
    // _Exit ends the child without the exit handlers and static destructors it inherited, which
    // are the parent's to run.
    if (child == 0)
        std::_Exit(runChild(body));
    // The order matters: leftovers are ended before the copying, so that they no longer write to
    // the kept files, and the scratch folder is still there.
    const int status = waitForChild(child);
    endLeftovers();
    copyKeptFiles();
    return status;
}

int UnprivilegedRun::runChild(const std::function<int()>& body)
{
    if (!becomeTestUser()) {
        std::perror("cannot become the test user");
        return 1;
    }
    // Set after the change of user, which clears it: a killed parent must
    // not leave the test running.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The working folder, in the build tree, may be closed to the test user.
    if (::chdir(scratch_.c_str()) != 0)
        return 1;
    ::setenv("HOME", (scratch_ + "/home").c_str(), 1);
    ::setenv("TMPDIR", (scratch_ + "/tmp").c_str(), 1);
    // Nothing of the session that started the test is the body's.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "DBUS_SESSION_BUS_ADDRESS",
                             "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                             "XDG_STATE_HOME", "SWAYSOCK", "XAUTHORITY", "SESSION_MANAGER"})
        ::unsetenv(name);
    return body();
}

bool UnprivilegedRun::becomeTestUser()
{
    if (::geteuid() != 0)
        return true;
    if (testUid_ == 0) {
        std::fprintf(stderr, "started as root, and there is no user nobody to run as\n");
        return false;
    }
    // Groups go first and the user last, because after setuid the process may no longer change its
    // groups.
    return ::setgroups(0, nullptr) == 0 && ::setgid(testGid_) == 0 && ::setuid(testUid_) == 0 &&
           ::geteuid() == testUid_;
}

void UnprivilegedRun::copyKeptFiles()
{
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(keepFolder(), error)) {
        // The child's chdir did not touch the parent, so this is still the folder the test was
        // started in.
        const fs::path target = fs::current_path(error) / entry.path().filename();
        fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing, error);
        // Entries that cannot be copied, such as folders, are passed over and do not change the
        // test's status.
        if (!error)
            std::fprintf(stderr, "kept %s\n", target.c_str());
    }
}
