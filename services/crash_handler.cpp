#include "services/crash_handler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/paths/known_folders.h"
#include "services/fault_codes.h"
#include "services/product_version.h"
#include "services/profile_text.h"
#include "services/signal_safe_text.h"

extern char** environ;

namespace HV {

namespace {

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t kMaxBacktrace = 64;
// The report file is read before SetProductInfo rewrites it; a larger one is replaced.
constexpr std::size_t kMaxReportBytes = 64 * 1024;

// Everything the fault path touches, prepared before any fault. Plain statics: never freed.
char g_dumpPath[PATH_MAX];
char g_dumpTempPath[PATH_MAX];
char g_reportPath[PATH_MAX];
char g_reportTempPath[PATH_MAX];
char g_reporterPath[PATH_MAX];
char g_versionText[64];
char* g_reporterArgv[] = {g_reporterPath, g_reportPath, nullptr};
char g_startupRows[4 * PATH_MAX];   // the report file without its [FaultSender] section
char g_faultSection[2 * PATH_MAX];  // the [FaultSender] section of the fault being handled
char g_lineBuffer[2 * PATH_MAX];    // one record line or a copy block of /proc/self/maps
CSignalSafeText g_faultText(g_faultSection, sizeof g_faultSection);
unsigned g_totalFiles = 0;
bool g_pathsSet = false;
std::atomic<pid_t> g_reporterPid{0};
std::atomic<pid_t> g_handlingThread{0};
void (*g_programCallback)(bool, std::uint32_t, int) = nullptr;
alignas(16) char g_alternateStack[64 * 1024];
std::string* g_moduleFolder = nullptr;
long g_descriptorLimit = 1024;  // highest descriptor number + 1, read at start-up

bool CopyToBuffer(char* buffer, std::size_t capacity, const std::string& text) {
    if (text.empty() || text.size() >= capacity || text.find('\0') != std::string::npos) {
        return false;
    }
    text.copy(buffer, text.size());
    buffer[text.size()] = '\0';
    return true;
}

// False when the system took less than all of it (a full disk, the file-size limit).
bool WriteAll(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written <= 0) {
            return false;
        }
        data += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

void WriteText(int fd, const CSignalSafeText& text) {
    WriteAll(fd, text.Data(), text.Length());
}

// Creates the handler's temporary file `tempPath` afresh: whatever an earlier run left at that name
// goes first (a link itself, never what it leads to), and the file is made new, never through a link.
// The descriptor, or -1. Signal-safe.
int CreateTempFile(const char* tempPath) {
    ::unlink(tempPath);
    return ::open(tempPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
}

// Closes the temporary file and renames it over `path`, which is replaced as a name (a link there is
// replaced, not followed); the temporary file is removed when a step fails. Signal-safe.
bool PlaceTempFile(int fd, bool complete, const char* tempPath, const char* path) {
    const bool placed = ::close(fd) == 0 && complete && ::rename(tempPath, path) == 0;
    if (!placed) {
        ::unlink(tempPath);
    }
    return placed;
}

std::string WithoutControlCharacters(std::string text) {
    for (char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            c = '?';
        }
    }
    return text;
}

// Closes every descriptor from `first` on. Signal-safe: close_range, or close on each descriptor up
// to the limit read at start-up where the kernel lacks close_range.
void CloseDescriptorsFrom(int first) {
    if (::syscall(SYS_close_range, static_cast<unsigned>(first), ~0U, 0U) == 0) {
        return;
    }
    for (long fd = first; fd < g_descriptorLimit; ++fd) {
        ::close(static_cast<int>(fd));
    }
}

}  // namespace

void CFaultSenderHandler::UnhandledExceptionFilter(int signal, siginfo_t* info, void*) {
    const auto self = static_cast<pid_t>(::syscall(SYS_gettid));
    pid_t expected = 0;
    if (!g_handlingThread.compare_exchange_strong(expected, self)) {
        if (expected == self) {
            ::_exit(1);  // a fault inside the handler: end now
        }
        for (;;) {
            ::pause();  // another thread is reporting; its _exit ends this one too
        }
    }
    HandleFault(signal, info);
}

bool CFaultSenderHandler::SetPaths(const std::string& dumpPath, const std::string& reportPath,
                                   const std::string& reporterProgram) {
    const std::string reporter =
        reporterProgram.empty() ? GetModuleFolder() + "zephra-crash-report" : reporterProgram;
    g_pathsSet = CopyToBuffer(g_dumpPath, sizeof g_dumpPath, dumpPath) &&
                 CopyToBuffer(g_dumpTempPath, sizeof g_dumpTempPath, dumpPath + ".tmp") &&
                 CopyToBuffer(g_reportPath, sizeof g_reportPath, reportPath) &&
                 CopyToBuffer(g_reportTempPath, sizeof g_reportTempPath, reportPath + ".tmp") &&
                 CopyToBuffer(g_reporterPath, sizeof g_reporterPath, reporter) &&
                 CopyToBuffer(g_versionText, sizeof g_versionText, CModuleVersion().GetVersionText());
    if (!g_pathsSet && (dumpPath.empty() || reportPath.empty())) {
        std::fprintf(stderr,
                     "crash handler: not armed; there is no folder for crash files in this session\n");
    } else if (!g_pathsSet) {
        std::fprintf(stderr, "crash handler: not armed; a crash file path is longer than %d bytes\n",
                     PATH_MAX - 1);
    }
    return g_pathsSet;
}

bool CFaultSenderHandler::Install() {
    if (!g_pathsSet) {
        return false;
    }
    g_programCallback = &OnCrash;
    struct rlimit descriptors {};
    if (::getrlimit(RLIMIT_NOFILE, &descriptors) == 0 && descriptors.rlim_cur != RLIM_INFINITY) {
        g_descriptorLimit = static_cast<long>(std::min<rlim_t>(descriptors.rlim_cur, 1 << 20));
    }
    // backtrace() loads its unwinder on first use; do that now, outside any handler.
    void* warmUp[1];
    ::backtrace(warmUp, 1);

    stack_t stack{};
    stack.ss_sp = g_alternateStack;
    stack.ss_size = sizeof g_alternateStack;
    ::sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = &UnhandledExceptionFilter;
    action.sa_flags = static_cast<int>(SA_SIGINFO | SA_ONSTACK | SA_RESETHAND);
    sigemptyset(&action.sa_mask);
    bool installed = true;
    for (const int signal : kFaultSignals) {
        installed = ::sigaction(signal, &action, nullptr) == 0 && installed;
    }
    return installed;
}

bool CFaultSenderHandler::SetProductInfo(int productCode, const std::string& productName,
                                         const std::string& version, const std::string& userDataFolder,
                                         const std::string& contact) {
    CProfileText report;
    if (g_pathsSet) {
        ReadProfileFile(g_reportPath, kMaxReportBytes, report);
    }
    report.Set("Product", "Code", std::to_string(productCode));
    report.Set("Product", "Name", WithoutControlCharacters(productName));
    report.Set("Product", "Version", WithoutControlCharacters(version));
    report.Set("Contact", "Email", WithoutControlCharacters(contact));
    report.Set("Directories", "CommonDataFolder", WithoutControlCharacters(userDataFolder));
    report.Set("Product", "CadRelated", "0");
    const std::string fullText = report.Format();
    report.DeleteSection("FaultSender");
    const std::string startupRows = report.Format();
    GetModuleFolder();
    if (!g_pathsSet || !CopyToBuffer(g_startupRows, sizeof g_startupRows, startupRows)) {
        g_startupRows[0] = '\0';
        return false;
    }
    // The report file itself, with an earlier fault's section kept for a reporter still reading it.
    const int fd = CreateTempFile(g_reportTempPath);
    if (fd < 0) {
        return false;
    }
    // A cut report never replaces the one there.
    const bool complete = WriteAll(fd, fullText.data(), fullText.size());
    return PlaceTempFile(fd, complete, g_reportTempPath, g_reportPath);
}

std::string CFaultSenderHandler::GetModuleFolder() {
    if (g_moduleFolder == nullptr) {
        g_moduleFolder = new std::string(paths::ExecutableFolder());  // kept for the run
    }
    return *g_moduleFolder;
}

void CFaultSenderHandler::HandleFault(int signal, const siginfo_t* info) {
    const bool dumpWritten = WriteMiniDump(signal, info);
    if (g_programCallback != nullptr) {
        g_programCallback(dumpWritten, FaultCodeOfSignal(signal, info != nullptr ? info->si_code : 0),
                          signal);
    }
    ::_exit(1);
}

bool CFaultSenderHandler::WriteMiniDump(int signal, const siginfo_t* info) {
    if (!g_pathsSet) {
        return false;
    }
    const int fd = CreateTempFile(g_dumpTempPath);
    if (fd < 0) {
        return false;
    }
    CSignalSafeText line(g_lineBuffer, sizeof g_lineBuffer);
    line.Append("Zephra crash record\nVersion: ");
    line.Append(g_versionText);
    line.Append("\nSignal: ");
    line.AppendUnsigned(static_cast<std::uint64_t>(signal));
    line.Append(" (");
    line.Append(FaultSignalName(signal));
    line.Append(")\nCode: ");
    line.AppendSigned(info != nullptr ? info->si_code : 0);
    line.Append("\nAddress: 0x");
    line.AppendUnsigned(info != nullptr ? reinterpret_cast<std::uintptr_t>(info->si_addr) : 0, 16);
    line.Append("\nProcess: ");
    line.AppendUnsigned(static_cast<std::uint64_t>(::getpid()));
    line.Append("\nThread: ");
    line.AppendSigned(::syscall(SYS_gettid));
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    line.Append("\nTime: ");
    AppendUtcTime(line, now.tv_sec);
    line.Append(" UTC\nBacktrace:\n");
    WriteText(fd, line);

    void* frames[kMaxBacktrace];
    const int count = ::backtrace(frames, static_cast<int>(kMaxBacktrace));
    for (int i = 0; i < count; ++i) {
        line.Clear();
        line.Append("  0x");
        line.AppendUnsigned(reinterpret_cast<std::uintptr_t>(frames[i]), 16);
        line.Append("\n");
        WriteText(fd, line);
    }

    line.Clear();
    line.Append("Memory map:\n");
    WriteText(fd, line);
    const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps >= 0) {
        for (;;) {
            const ssize_t got = ::read(maps, g_lineBuffer, sizeof g_lineBuffer);
            if (got <= 0) {
                break;
            }
            WriteAll(fd, g_lineBuffer, static_cast<std::size_t>(got));
        }
        ::close(maps);
    }
    return PlaceTempFile(fd, true, g_dumpTempPath, g_dumpPath);
}

void CFaultSenderHandler::ClearSection() {
    g_faultText.Clear();
    g_faultText.Append("[FaultSender]\n");
    g_totalFiles = 0;
}

void CFaultSenderHandler::SetInfo(std::uint32_t code) {
    g_faultText.Append("Info=");
    g_faultText.AppendUnsigned(code);
    g_faultText.Append("\n");
}

void CFaultSenderHandler::AddFile(const char* path) {
    ++g_totalFiles;
    g_faultText.Append("File");
    g_faultText.AppendUnsigned(g_totalFiles);
    g_faultText.Append("=");
    g_faultText.Append(path);
    g_faultText.Append("\n");
}

bool CFaultSenderHandler::WriteReportFile() {
    if (!g_pathsSet) {
        return false;
    }
    const int fd = CreateTempFile(g_reportTempPath);
    if (fd < 0) {
        return false;
    }
    WriteAll(fd, g_startupRows, std::strlen(g_startupRows));
    WriteText(fd, g_faultText);
    if (g_totalFiles > 0) {
        char buffer[32];
        CSignalSafeText total(buffer, sizeof buffer);
        total.Append("TotalFiles=");
        total.AppendUnsigned(g_totalFiles);
        total.Append("\n");
        WriteText(fd, total);
    }
    return PlaceTempFile(fd, true, g_reportTempPath, g_reportPath);
}

bool CFaultSenderHandler::StartReporter() {
    if (!g_pathsSet || IsReporterRunning()) {
        return false;
    }
    const pid_t child = ::_Fork();
    if (child == 0) {
        // The reporter gets standard input, output and error only: whatever else the faulting
        // program held open (its quit pipe, its lock file, sockets, descriptors it inherited itself)
        // is none of the reporter's business and must not be kept alive by it.
        CloseDescriptorsFrom(3);
        // And the signals as a program started from a shell has them: none blocked (the faulting
        // thread blocks the quit signals, which only the program's signal thread takes, and the fault's
        // own) and none ignored (the program ignores SIGXFSZ).
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        struct sigaction byDefault {};
        byDefault.sa_handler = SIG_DFL;
        ::sigaction(SIGXFSZ, &byDefault, nullptr);
        ::execve(g_reporterPath, g_reporterArgv, environ);
        ::_exit(127);
    }
    if (child < 0) {
        return false;
    }
    g_reporterPid = child;
    return true;
}

bool CFaultSenderHandler::IsReporterRunning() {
    const pid_t pid = g_reporterPid;
    if (pid <= 0) {
        return false;
    }
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == 0) {
        return true;
    }
    g_reporterPid = 0;  // ended (and reaped now), or not our child any more
    return false;
}

void OnCrash(bool dumpWritten, std::uint32_t code, int signal) {
    CFaultSenderHandler::ClearSection();
    CFaultSenderHandler::SetInfo(code);
    g_faultText.Append("Signal=");
    g_faultText.AppendUnsigned(static_cast<std::uint64_t>(signal));
    g_faultText.Append("\n");
    if (dumpWritten) {
        CFaultSenderHandler::AddFile(g_dumpPath);
    }
    CFaultSenderHandler::WriteReportFile();
    CFaultSenderHandler::StartReporter();
}

}  // namespace HV
