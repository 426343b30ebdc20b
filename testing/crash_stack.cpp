// What a test program tells when a fault ends it (SIGSEGV, SIGBUS, SIGFPE, SIGILL): the stack of the
// thread that faulted, with functions, files and lines, on the test's output, so that a crash on a
// busy runner that does not come again alone names its place. Linked into every test program of the
// normal build (zephra_crash_stack); the sanitizers of the other build print the stack themselves.
//
// From the handler, gdb is attached to the program and prints that thread's stack while the thread
// waits for it; then the program ends by the same signal, as it would have without the handler. An
// abort is left alone: it comes with a message of its own (an internal fault, an assertion, an
// exception nothing caught), and the death tests that expect one need no debugger.
//
// Only what may be done in a signal handler is done there: the texts are written with write(), gdb
// is started with vfork() and execve() on arguments made when the program started, but for the
// thread's number, written into room kept for it.
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace {

constexpr int kFaults[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr const char* kDebugger = "/usr/bin/gdb";

// gdb's command that makes the thread with this number (its system-wide id) the one it looks at:
// attached, it looks at the program's first thread.
constexpr char kSelectThread[] =
    "python [t.switch() for t in gdb.selected_inferior().threads() if t.ptid[1] == ";
char g_select[sizeof kSelectThread + 24];
char g_process[24];  // the faulting process's id, as a text
const char* g_arguments[] = {kDebugger, "-nx",     "-batch", "-iex",   "set print thread-events off",
                             "-p",      g_process, "-ex",    g_select, "-ex",
                             "bt",      nullptr};

// `number` as decimal digits at `out`, followed by `after`; the end of what was written.
char* WriteNumber(char* out, long number, const char* after) {
    char digits[24];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number > 0);
    while (count > 0) {
        *out++ = digits[--count];
    }
    while (*after != '\0') {
        *out++ = *after++;
    }
    *out = '\0';
    return out;
}

void Say(const char* text) {
    for (std::size_t left = ::strlen(text); left > 0;) {
        const ssize_t written = ::write(STDOUT_FILENO, text, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        text += written;
        left -= static_cast<std::size_t>(written);
    }
}

void OnFault(int signal) {
    const int savedError = errno;
    const long thread = ::syscall(SYS_gettid);
    char line[160] = "\n*** ";
    char* end = line + ::strlen(line);
    const char* name = ::sigabbrev_np(signal);
    end = ::stpcpy(::stpcpy(end, "SIG"), name != nullptr ? name : "?");
    end = ::stpcpy(end, " in the thread ");
    WriteNumber(end, thread, " of the test program; its stack:\n");
    Say(line);
    WriteNumber(::stpcpy(g_select, kSelectThread), thread, "]");
    WriteNumber(g_process, ::getpid(), "");
    if (::access(kDebugger, X_OK) != 0) {
        Say("*** gdb is not installed (scripts/install-deps installs it): no stack\n");
    } else {
        // Where only a parent may trace its children, the program lets gdb, its child, trace it.
        ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
        const pid_t debugger = ::vfork();
        if (debugger == 0) {
            const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
            ::dup2(quiet, STDERR_FILENO);
            ::execve(kDebugger, const_cast<char* const*>(g_arguments), environ);
            ::_exit(127);
        }
        int status = 0;
        while (debugger > 0 && ::waitpid(debugger, &status, 0) < 0 && errno == EINTR) {
        }
    }
    Say("*** end of the stack\n");
    errno = savedError;
    // The handler was reset to the default one as it was entered: once it returns, the signal raised
    // here (or the fault, which comes again) ends the program as it would have without the handler.
    ::raise(signal);
}

// Installs the handler as the test program starts, before its tests run.
[[maybe_unused]] const bool g_installed = [] {
    struct sigaction action {};
    action.sa_handler = OnFault;
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    sigemptyset(&action.sa_mask);
    for (const int signal : kFaults) {
        ::sigaction(signal, &action, nullptr);
    }
    return true;
}();

}  // namespace
