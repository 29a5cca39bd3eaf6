#pragma once

// A rename run timed against its baseline, both in every iteration so that
// both see the same disk and load, and which side goes first changes from
// pass to pass. On a shared machine the load shifts between passes: the
// median of the passes' ratios is the steadier figure, the ratio of the
// sums is given beside it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;

inline double secondsOf(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const auto mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

struct PairedPasses {
    std::vector<double> runSeconds, bareSeconds, ratios;

    int count() const { return static_cast<int>(ratios.size()); }
    double runSum() const { return sum(runSeconds); }
    double bareSum() const { return sum(bareSeconds); }

    // Per file, of `files` renamed in each pass, beside each other.
    void setCounters(benchmark::State& state, int files, const std::string& bareName,
                     const std::string& runName = "renameAll") const
    {
        state.counters[runName + "_us_per_file"] = runSum() * 1e6 / (double(count()) * files);
        state.counters[bareName + "_us_per_file"] = bareSum() * 1e6 / (double(count()) * files);
        state.counters["ratio_median"] = median(ratios);
        state.counters["ratio_of_sums"] = runSum() / bareSum();
    }

private:
    static double sum(const std::vector<double>& values)
    {
        double total = 0;
        for (const double v : values)
            total += v;
        return total;
    }
};

// `timeRun(pass)` and `timeBare(pass)` each return the seconds they took.
template <class Run, class Bare>
PairedPasses timePairedPasses(benchmark::State& state, Run timeRun, Bare timeBare)
{
    PairedPasses passes;
    int pass = 0;
    for (auto _ : state) {
        double run = 0, bare = 0;
        if (pass % 2) {
            bare = timeBare(pass);
            run = timeRun(pass);
        } else {
            run = timeRun(pass);
            bare = timeBare(pass);
        }
        passes.runSeconds.push_back(run);
        passes.bareSeconds.push_back(bare);
        passes.ratios.push_back(run / bare);
        ++pass;
    }
    return passes;
}
