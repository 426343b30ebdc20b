// What the launcher's record of what a test makes in the shared temporary folders (CCreationRecord, a
// run without root) costs a test's processes: 20,000 files made and removed, by a process alone and by
// one whose calls go to the record, in a folder of the run's own (where nearly every file of a test is:
// the record lets such calls go on at once) and in a shared folder (where the record makes each file for
// the process). The time is the process's own work, from its first call to its last.
//
// BM_SignalledCreates: 5,000 files made and removed while a timer signals the process every 200 us
// under a handler without SA_RESTART: `interrupted` counts the calls that gave EINTR, which a process
// alone never gets from an open of a file; under the record, a signal that comes before the launcher
// has taken the call interrupts it (the kernel's wait is interruptible until then).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>

#include "bench/bench_once.h"
#include "testing/launcher/creation_record.h"
#include "testing/temp_folder.h"

namespace {

constexpr int kFiles = 20000;
constexpr int kSignalledFiles = 5000;

struct SWork {
    double seconds = 0;
    long interrupted = 0;  // calls that gave EINTR
    bool failed = true;
};

void Count(int) {}

// `files` files made and removed in `folder` by a process of its own, under the record when `record`
// is given, every 200 us signalled when `signalled`.
SWork MakeAndRemove(const std::string& folder, int files, run_test::CCreationRecord* record, bool signalled) {
    int results[2];
    int listener[2];
    if (::pipe2(results, O_CLOEXEC) != 0 ||
        ::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, listener) != 0) {
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        if (record != nullptr) {
            run_test::CCreationRecord::Install(listener[1]);
        }
        if (signalled) {
            struct sigaction counted {};
            counted.sa_handler = Count;  // no SA_RESTART
            ::sigaction(SIGALRM, &counted, nullptr);
            const itimerval every{{0, 200}, {0, 200}};
            ::setitimer(ITIMER_REAL, &every, nullptr);
        }
        SWork work;
        work.failed = false;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < files; ++i) {
            const std::string path = folder + "/file-" + std::to_string(i % 16);
            const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
            if (fd < 0) {
                work.interrupted += errno == EINTR ? 1 : 0;
                work.failed = work.failed || errno != EINTR;
                continue;
            }
            ::close(fd);
            work.failed = work.failed || ::unlink(path.c_str()) != 0;
        }
        work.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ::write(results[1], &work, sizeof work);
        ::_exit(0);
    }
    ::close(results[1]);
    ::close(listener[1]);
    std::string why;
    SWork work;
    if (child > 0 && (record == nullptr || record->Receive(listener[0], why))) {
        if (::read(results[0], &work, sizeof work) != static_cast<ssize_t>(sizeof work)) {
            work.failed = true;
        }
    }
    ::close(results[0]);
    ::close(listener[0]);
    if (child > 0) {
        ::waitpid(child, nullptr, 0);
    }
    if (record != nullptr) {
        record->Stop();
    }
    return work;
}

// Runs `files` files' work in the folder a run of its own or a shared folder gives it (range 0: 0 its
// own, 1 a shared one; range 1: 1 under the record), each iteration in a process of its own.
void Measure(benchmark::State& state, int files, bool signalled) {
    const CTempFolder own;
    const CTempFolder shared(CTempFolder::TmpFolder());  // in /tmp: a shared folder to the record
    const bool inShared = state.range(0) == 1;
    const bool recorded = state.range(1) == 1;
    long interrupted = 0;
    for (auto _ : state) {
        std::optional<run_test::CCreationRecord> record;
        if (recorded) {
            record.emplace(run_test::CCreationRecord::SharedFolders(std::filesystem::temp_directory_path()),
                           std::vector<std::filesystem::path>{own.Path()},
                           std::vector<std::filesystem::path>{}, own.File("notes"));
        }
        const SWork work = MakeAndRemove((inShared ? shared : own).Path().string(), files,
                                         record ? &*record : nullptr, signalled);
        if (work.failed) {
            state.SkipWithError("the files could not be made and removed");
            return;
        }
        state.SetIterationTime(work.seconds);
        interrupted += work.interrupted;
        if (record) {
            record.reset();
            std::filesystem::remove(own.File("notes"));
        }
    }
    state.counters["interrupted"] =
        static_cast<double>(interrupted) / static_cast<double>(state.iterations());
}

void BM_MakeAndRemoveFiles(benchmark::State& state) {
    Measure(state, kFiles, false);
}
BENCHMARK(BM_MakeAndRemoveFiles)
    ->ArgNames({"shared", "recorded"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->UseManualTime()
    ->Iterations(IterationsOrOnce(5))
    ->Unit(benchmark::kMillisecond);

void BM_SignalledCreates(benchmark::State& state) {
    Measure(state, kSignalledFiles, true);
}
BENCHMARK(BM_SignalledCreates)
    ->ArgNames({"shared", "recorded"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->UseManualTime()
    ->Iterations(IterationsOrOnce(5))
    ->Unit(benchmark::kMillisecond);

}  // namespace
