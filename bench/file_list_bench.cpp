// Costs of the list operations at up to 100,000 entries, and of a rename
// run against the bare system calls it is made of.

#include "core/file_list.h"
#include "core/file_system.h"
#include "core/sequence_rename.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace quillmark;

namespace {

std::vector<std::string> photoPaths(int n)
{
    std::vector<std::string> paths;
    paths.reserve(n);
    for (int i = 0; i < n; ++i)
        paths.push_back("/home/ann/Pictures/2026/card/IMG_" + std::to_string(100000 + i) + ".JPG");
    return paths;
}

FileList listWithEveryOtherSelected(int n, int firstMark)
{
    FileList list;
    list.addDropped(photoPaths(n));
    for (int i = firstMark; i < n; i += 2)
        list.setSelected(i, true);
    return list;
}

void BM_AddDropped(benchmark::State& state)
{
    const auto n = static_cast<int>(state.range(0));
    const auto paths = photoPaths(n);
    for (auto _ : state) {
        FileList list;
        list.addDropped(paths);
        benchmark::DoNotOptimize(list.count());
    }
    state.SetComplexityN(n);
}

// Times `operation` on a fresh copy of a list with every other entry
// marked, starting at `firstMark`; the copy is not timed.
template <class Operation>
void timeOnMarkedList(benchmark::State& state, int firstMark, Operation operation)
{
    const auto n = static_cast<int>(state.range(0));
    const auto prepared = listWithEveryOtherSelected(n, firstMark);
    for (auto _ : state) {
        state.PauseTiming();
        FileList list = prepared;
        state.ResumeTiming();
        operation(list);
        benchmark::DoNotOptimize(list.count());
    }
    state.SetComplexityN(n);
}

// Marks on every odd entry, so the first entry does not block the move.
void BM_UpSelected(benchmark::State& state)
{
    timeOnMarkedList(state, 1, [](FileList& list) { list.upSelected(); });
}

// Marks on every even entry; n is even, so the last entry is free.
void BM_DownSelected(benchmark::State& state)
{
    timeOnMarkedList(state, 0, [](FileList& list) { list.downSelected(); });
}

void BM_RmSelectedHalf(benchmark::State& state)
{
    timeOnMarkedList(state, 0, [](FileList& list) { list.rmSelected(); });
}

BENCHMARK(BM_AddDropped)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN);
BENCHMARK(BM_UpSelected)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN);
BENCHMARK(BM_DownSelected)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN);
BENCHMARK(BM_RmSelectedHalf)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN);

// A folder of empty files on the machine's disk (not tmpfs).
class PhotoFolder {
public:
    explicit PhotoFolder(int n)
    {
        char pattern[] = "/var/tmp/quillmark-bench-XXXXXX";
        dir_ = std::string(::mkdtemp(pattern)) + "/";
        for (int i = 0; i < n; ++i) {
            const auto path = dir_ + "IMG_" + std::to_string(100000 + i) + ".JPG";
            ::close(::open(path.c_str(), O_CREAT | O_WRONLY, 0644));
            paths_.push_back(path);
        }
    }
    ~PhotoFolder() { std::filesystem::remove_all(dir_); }
    const std::string& dir() const { return dir_; }
    const std::vector<std::string>& paths() const { return paths_; }

private:
    std::string dir_;
    std::vector<std::string> paths_;
};

using Clock = std::chrono::steady_clock;

double secondsOf(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// renameAll and a bare renameat2 loop over the same folder, interleaved in
// every iteration so that both see the same disk and load. Each pass renames
// all files to fresh names, so no rename fails.
void BM_RenameAllVsRenameat2(benchmark::State& state)
{
    const auto n = static_cast<int>(state.range(0));
    // One folder, two disjoint sets of files: the first n for the run, the
    // others for the bare loop.
    PhotoFolder folder(2 * n);
    const std::vector<std::string> runFiles(folder.paths().begin(), folder.paths().begin() + n);
    std::vector<std::string> current(folder.paths().begin() + n, folder.paths().end());
    PosixFileSystem fs;
    FileList list;
    list.addDropped(runFiles);

    std::vector<std::string> bareNames[2];
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < n; ++i)
            bareNames[side].push_back(folder.dir() + (side ? "b" : "a") + std::to_string(i));

    Clock::duration runTime{}, bareTime{};
    int pass = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const auto failures = renameAll(list, pass % 2 ? "y" : "x", ".jpeg", fs);
        const auto t1 = Clock::now();
        const auto& target = bareNames[pass % 2];
        int bareFailures = 0;
        for (int i = 0; i < n; ++i)
            bareFailures += ::renameat2(AT_FDCWD, current[i].c_str(), AT_FDCWD, target[i].c_str(),
                                        RENAME_NOREPLACE) != 0;
        const auto t2 = Clock::now();
        current = target;  // outside the timed part: both sides start equal
        runTime += t1 - t0;
        bareTime += t2 - t1;
        if (!failures.empty() || bareFailures != 0)
            state.SkipWithError("a rename failed");
        ++pass;
    }
    state.counters["renameAll_us_per_file"] = secondsOf(runTime) * 1e6 / (double(pass) * n);
    state.counters["renameat2_us_per_file"] = secondsOf(bareTime) * 1e6 / (double(pass) * n);
    state.counters["ratio_vs_renameat2"] = secondsOf(runTime) / secondsOf(bareTime);
}

BENCHMARK(BM_RenameAllVsRenameat2)->Arg(10000)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
