// The test suite runs every benchmark program once to see that it ends cleanly (label "bench",
// ZEPHRA_BENCH_ONCE set). Benchmarks with a fixed iteration count or a large fixture take the
// smaller figure then.
#pragma once

#include <cstddef>
#include <cstdlib>

inline bool BenchRunsOnce() {
    return std::getenv("ZEPHRA_BENCH_ONCE") != nullptr;
}

inline int IterationsOrOnce(int iterations) {
    return BenchRunsOnce() ? 1 : iterations;
}
