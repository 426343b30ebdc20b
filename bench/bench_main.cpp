// The main of the benchmark programs that need no set-up of their own: Google Benchmark's, with a
// status that tells a benchmark that reported an error (bench_errors.h).
#include "bench/bench_errors.h"

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    const int status = RunBenchmarksTellingErrors();
    benchmark::Shutdown();
    return status;
}
