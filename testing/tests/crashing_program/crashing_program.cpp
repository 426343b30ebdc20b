// A program that faults as a test program may: it says which test it runs, as a test program does,
// and writes through a null pointer on a thread of its own while its first thread waits for that one.
// The test of what a test program tells when a fault ends it runs it (testing/crash_stack.cpp).
#include <cstdio>
#include <thread>

namespace {

// Not inlined, so that the stack names it.
[[gnu::noinline]] void WriteThroughANullPointer() {
    volatile int* volatile address = nullptr;
    *address = 1;
}

}  // namespace

int main() {
    std::printf("[ RUN      ] Crash.OnAThreadOfItsOwn\n");
    std::fflush(stdout);
    std::thread faulting(WriteThroughANullPointer);
    faulting.join();
    return 0;
}
