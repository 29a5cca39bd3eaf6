// Costs of the list operations at up to 100,000 entries, and of a rename
// run against the bare system calls it is made of.

#include "core/file_list.h"
#include "core/file_system.h"
#include "core/rename_undo.h"
#include "core/sequence_rename.h"
#include "bench/paired_passes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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

// Times the run's folder syncs on their own; the renames pass untouched.
class SyncTimingFileSystem : public PosixFileSystem {
public:
    std::error_code syncFolder(const std::string& folder) override
    {
        const auto t0 = Clock::now();
        const auto error = PosixFileSystem::syncFolder(folder);
        syncTimes.push_back(Clock::now() - t0);
        return error;
    }

    std::vector<Clock::duration> syncTimes;
};

// What the window's progress does between two files before its box is
// due: one read of the clock, and an update every 50 ms. The run is timed
// through it, so that its cost is part of the figure.
class ClockedProgress : public RenameProgress {
public:
    bool fileDone(int) override
    {
        const auto now = Clock::now();
        if (now >= nextUpdate_) {
            ++updates;
            nextUpdate_ = now + std::chrono::milliseconds(50);
        }
        return true;
    }

    int updates = 0;

private:
    Clock::time_point nextUpdate_ = Clock::now() + std::chrono::milliseconds(50);
};

// Writes out what came before, so that the side timed next starts from a
// clean folder and a run's sync writes only the run's own renames.
void syncUntimed(const std::string& dir)
{
    PosixFileSystem fs;
    if (fs.syncFolder(dir))
        std::fprintf(stderr, "cannot sync %s\n", dir.c_str());
}

// The bare side of a pair: a renameat2 loop over files of the same folder,
// to names as long as the run's, so that both sides search and fill the
// folder alike; each pass renames them all to the other set of names.
class BareRenames {
public:
    BareRenames(const PhotoFolder& folder, int n)
        : dir_(folder.dir()), current_(folder.paths().begin() + n, folder.paths().end())
    {
        for (int side = 0; side < 2; ++side)
            for (int i = 0; i < n; ++i)
                names_[side].push_back(dir_ + seqName(side ? "b" : "a", i + 1, n, ".jpeg"));
    }

    // The seconds that pass `pass` took; `failed` is set when a rename failed.
    double timePass(int pass, bool& failed)
    {
        syncUntimed(dir_);
        const auto& target = names_[pass % 2];
        const auto t0 = Clock::now();
        for (std::size_t i = 0; i < target.size(); ++i)
            failed |= ::renameat2(AT_FDCWD, current_[i].c_str(), AT_FDCWD, target[i].c_str(),
                                  RENAME_NOREPLACE) != 0;
        const double seconds = secondsOf(Clock::now() - t0);
        current_ = target;
        return seconds;
    }

private:
    std::string dir_;
    std::vector<std::string> current_;
    std::vector<std::string> names_[2];
};

// renameAll, told of each file as the window's run is, and a bare
// renameat2 loop over the same folder, interleaved in
// every iteration so that both see the same disk and load; which side goes
// first changes from pass to pass. Each pass renames all files to fresh
// names, so no rename fails. renameAll's time holds its folder sync; the
// bare loop syncs nothing. On a shared machine the load shifts between
// passes: the median of the passes' ratios is the steadier figure, the
// ratio of the sums is given beside it.
void BM_RenameAllVsRenameat2(benchmark::State& state)
{
    const auto n = static_cast<int>(state.range(0));
    // One folder, two disjoint sets of files: the first n for the run, the
    // others for the bare loop.
    PhotoFolder folder(2 * n);
    const std::vector<std::string> runFiles(folder.paths().begin(), folder.paths().begin() + n);
    BareRenames bare(folder, n);
    SyncTimingFileSystem fs;
    ClockedProgress progress;
    FileList list;
    list.addDropped(runFiles);

    bool failed = false;
    const auto timeRun = [&](int pass) {
        syncUntimed(folder.dir());
        const auto t0 = Clock::now();
        failed |= !renameAll(list, pass % 2 ? "y" : "x", ".jpeg", fs, &progress).empty();
        return secondsOf(Clock::now() - t0);
    };
    const auto timeBare = [&](int pass) { return bare.timePass(pass, failed); };
    const PairedPasses passes = timePairedPasses(state, timeRun, timeBare);
    const int pass = passes.count();
    if (failed)
        state.SkipWithError("a rename failed");
    if (static_cast<int>(fs.syncTimes.size()) != pass)
        state.SkipWithError("the run did not sync its folder once");

    std::vector<double> syncMs;
    for (int k = 0; k < pass; ++k)
        syncMs.push_back(secondsOf(fs.syncTimes[k]) * 1e3);
    double syncSum = 0;
    for (const double ms : syncMs)
        syncSum += ms / 1e3;
    const double runSum = passes.runSum();
    const double bareSum = passes.bareSum();
    passes.setCounters(state, n, "renameat2");
    state.counters["ratio_of_sums_without_sync"] = (runSum - syncSum) / bareSum;
    state.counters["sync_ms_median"] = median(syncMs);
    state.counters["sync_ms_max"] = *std::max_element(syncMs.begin(), syncMs.end());
    state.counters["sync_share_of_run"] = syncSum / runSum;
    state.SetLabel(std::string("local disk takes ") +
                   (fs.lastStep() ? renameStepName(*fs.lastStep()) : "no step"));
}

BENCHMARK(BM_RenameAllVsRenameat2)->Arg(10000)->Iterations(30)->Unit(benchmark::kMillisecond);

// The undo of a run of n files, told of each file as the window's undo is,
// against the same bare renameat2 loop: each pass first renames the undo's
// files with its record, as the window's run does, then times the undo that
// gives them their names back and puts them into the list. The run is
// timed too, apart from the pair, as the figure the undo is to match. The
// undo looks each file up before its rename and syncs its folder; the bare
// loop does neither.
void BM_UndoVsRenameat2(benchmark::State& state)
{
    const auto n = static_cast<int>(state.range(0));
    PhotoFolder folder(2 * n);
    const std::vector<std::string> undoFiles(folder.paths().begin(), folder.paths().begin() + n);
    BareRenames bare(folder, n);
    SyncTimingFileSystem fs;
    ClockedProgress progress;
    FileList list;
    list.addDropped(undoFiles);

    bool failed = false;
    std::size_t restored = 0;
    std::vector<double> runSeconds;
    const auto timeUndo = [&](int pass) {
        RenameHistory history;
        RenameRecord record;
        syncUntimed(folder.dir());
        const auto run0 = Clock::now();
        failed |= !renameAll(list, pass % 2 ? "y" : "x", ".jpeg", fs, &progress, &record).empty();
        runSeconds.push_back(secondsOf(Clock::now() - run0));
        history.add(std::move(record));
        fs.syncTimes.clear();
        syncUntimed(folder.dir());
        const auto t0 = Clock::now();
        const UndoOutcome outcome = history.undoLast(fs, &progress);
        restoreEntries(list, outcome);
        const double seconds = secondsOf(Clock::now() - t0);
        failed |= !outcome.failures.empty();
        restored += outcome.restored.size();
        return seconds;
    };
    const auto timeBare = [&](int pass) { return bare.timePass(pass, failed); };
    const PairedPasses passes = timePairedPasses(state, timeUndo, timeBare);
    if (failed)
        state.SkipWithError("a rename or its undo failed");
    if (restored != static_cast<std::size_t>(passes.count()) * static_cast<std::size_t>(n))
        state.SkipWithError("the undo did not restore every file");
    passes.setCounters(state, n, "renameat2", "undo");
    // The run that each undo took back, timed before it with its record:
    // what the undo is to cost.
    double runSum = 0;
    for (const double seconds : runSeconds)
        runSum += seconds;
    state.counters["run_with_record_us_per_file"] = runSum * 1e6 / (double(passes.count()) * n);
    state.counters["undo_over_run"] = passes.runSum() / runSum;
}

BENCHMARK(BM_UndoVsRenameat2)->Arg(10000)->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
