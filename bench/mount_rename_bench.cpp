// renameAll on FUSE mounts against plain rename() calls through the same
// mount: the fastest a run could be, though rename() may replace a file.
// 1,000 files on sshfs; 100 on each of the other mounts (20 on fusefat,
// which slows down steeply as a folder grows), to tell which step each
// file system takes. Runs as root, for the loop devices.

#include "core/file_list.h"
#include "core/file_system.h"
#include "core/sequence_rename.h"
#include "tests/mounts/exfat_image.h"
#include "tests/mounts/fat_image.h"
#include "tests/mounts/mount_guard.h"
#include "tests/mounts/ntfs_image.h"
#include "tests/mounts/rclone_folder.h"
#include "tests/mounts/sshfs_folder.h"
#include "tests/support/temp_dir.h"
#include "bench/paired_passes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace quillmark;

namespace {

std::string photoName(int i) { return "IMG_" + std::to_string(100000 + i) + ".JPG"; }

// Two disjoint sets of n files, one for the run and one for the bare loop,
// so that both sides rename as many files in one folder of one mount; each
// pass renames every file to a fresh name, so no rename fails. Which side
// goes first changes from pass to pass; the median of the passes' ratios
// is the steadier figure on a shared machine.
void renameAllVsRename(benchmark::State& state, const std::function<std::unique_ptr<MountedFolder>()>& make)
{
    const int n = static_cast<int>(state.range(0));
    TempDir scratch;
    auto folder = make();
    // In a folder of the root, as a camera keeps them: FAT16's root folder
    // has room for 512 entries only, and fusefat does not take back the
    // entries of names that went.
    Files files{{"DCIM/", ""}};
    for (int i = 0; i < 2 * n; ++i)
        files.emplace("DCIM/" + photoName(i), "x");
    if (const auto error = folder->mount(scratch.path().substr(0, scratch.path().size() - 1), files);
        !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::string dir = folder->path() + "DCIM/";
    FileList list;
    std::vector<std::string> runFiles, current;
    for (int i = 0; i < n; ++i) {
        runFiles.push_back(dir + photoName(i));
        current.push_back(dir + photoName(n + i));
    }
    list.addDropped(runFiles);

    PosixFileSystem fs;
    std::string failed;
    const auto timeRun = [&](int pass) {
        const auto t0 = Clock::now();
        const auto failures = renameAll(list, pass % 2 ? "y" : "x", ".jpeg", fs);
        const double seconds = secondsOf(Clock::now() - t0);
        if (!failures.empty() && failed.empty())
            failed = "renameAll: " + failures[0].to + ": " + failures[0].error.message();
        return seconds;
    };
    const auto timeBare = [&](int pass) {
        std::vector<std::string> target;
        for (int i = 0; i < n; ++i)
            target.push_back(dir + seqName(pass % 2 ? "b" : "a", i + 1, n, ".jpeg"));
        const auto t0 = Clock::now();
        for (int i = 0; i < n; ++i)
            if (::rename(current[i].c_str(), target[i].c_str()) != 0 && failed.empty())
                failed = "rename(): " + target[i] + ": " + std::strerror(errno);
        const double seconds = secondsOf(Clock::now() - t0);
        current = target;
        return seconds;
    };
    const PairedPasses passes = timePairedPasses(state, timeRun, timeBare);
    folder->settle();
    const auto unmounted = folder->unmount();
    if (!failed.empty())
        state.SkipWithError(failed.c_str());
    else if (!unmounted.empty())
        state.SkipWithError(unmounted.c_str());

    passes.setCounters(state, n, "rename");
    state.SetLabel(std::string(folder->kind()) + " takes " +
                   (fs.lastStep() ? renameStepName(*fs.lastStep()) : "no step"));
}

template <class Folder>
void BM_RenameAllVsRename(benchmark::State& state)
{
    renameAllVsRename(state, [] { return std::make_unique<Folder>(); });
}

BENCHMARK(BM_RenameAllVsRename<SshfsFolder>)->Name("BM_SshfsRenameAllVsRename")->Arg(1000)
    ->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenameAllVsRename<RcloneFolder>)->Name("BM_RcloneRenameAllVsRename")->Arg(100)
    ->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenameAllVsRename<ExfatImage>)->Name("BM_ExfatFuseRenameAllVsRename")->Arg(100)
    ->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenameAllVsRename<FatImage>)->Name("BM_FusefatRenameAllVsRename")->Arg(20)
    ->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenameAllVsRename<NtfsImage>)->Name("BM_Ntfs3gRenameAllVsRename")->Arg(100)
    ->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (::geteuid() != 0) {
        std::fprintf(stderr, "this benchmark mounts file systems and must run as root\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    MountGuard guard;
    return guard.run([] {
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    });
}
