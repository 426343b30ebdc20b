// How every benchmark program runs its benchmarks: as Google Benchmark runs them, in the format the
// command line asks for, with a status that tells whether any of them reported an error
// (State::SkipWithError: what it measures could not start, or failed). Such a run measured nothing:
// its status is 1, so that the suite's run of the program fails ("ERROR OCCURRED" in its output fails
// it too, bench/CMakeLists.txt), and so does a script that measures with it.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

// Passes every report on to the display the command line chose, counting the runs that reported an
// error.
class CErrorCountingReporter : public benchmark::BenchmarkReporter {
public:
    explicit CErrorCountingReporter(benchmark::BenchmarkReporter& display) : m_display(display) {}

    bool ReportContext(const Context& context) override { return m_display.ReportContext(context); }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            m_errors += run.error_occurred ? 1 : 0;
        }
        m_display.ReportRuns(runs);
    }
    void Finalize() override { m_display.Finalize(); }

    int Errors() const { return m_errors; }

private:
    benchmark::BenchmarkReporter& m_display;
    int m_errors = 0;
};

// Runs the benchmarks the command line names (after benchmark::Initialize): 0, or 1 when any of them
// reported an error.
inline int RunBenchmarksTellingErrors() {
    CErrorCountingReporter reporter(*benchmark::CreateDefaultDisplayReporter());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.Errors() > 0) {
        std::fprintf(stderr, "%d benchmark run(s) reported an error: nothing was measured there\n",
                     reporter.Errors());
        return 1;
    }
    return 0;
}
