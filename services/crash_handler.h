// Crash handler: when the program faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) it writes a
// crash record and the report file into the user data folder, starts the crash-report program
// "zephra-crash-report" with the report file, and ends the process with exit code 1.
//
// The crash record keeps the name "ZPHFaultSender.dmp" and holds text: program version, signal,
// si_code, fault address, thread, time, the backtrace's return addresses and /proc/self/maps.
//
// Report file (profile text), written at start-up by SetProductInfo and completed on a fault:
//   [Product]      Code=29, Name=Zephra, Version=3.2.0.8, CadRelated=0
//   [Contact]      Email=<support address>
//   [Directories]  CommonDataFolder=<user data folder with a trailing "/">
//   [FaultSender]  Info=<exception code, unsigned decimal>, Signal=<signal number>,
//                  File1..Filen=<attached files: the crash record>, TotalFiles=<n> (when n > 0)
// Every fault replaces the whole [FaultSender] section; other sections are kept.
//
// Inside the signal handler only async-signal-safe calls run: every text is prepared at start-up in
// fixed buffers (paths up to PATH_MAX bytes; a longer path leaves the handler unarmed, which is
// logged), integers are formatted by hand, the record and the report are each written to a
// temporary file of their own name + ".tmp" and renamed over their name, and the reporter is started
// by _Fork and execve with no descriptor open but standard input, output and error. The files are
// made as the settings store makes its own: each temporary file is created new (whatever was left at
// its name is removed first), never through a link, and a link or pipe at a file's name is replaced,
// never written through; the report file is read without following a link or waiting on a pipe.
// The handler is process-wide, so a fault on any thread is caught; it runs on an alternate signal
// stack on the thread that installed it.
#pragma once

#include <csignal>
#include <cstdint>
#include <string>

namespace HV {

class CFaultSenderHandler {
public:
    virtual ~CFaultSenderHandler() = default;

    // Prepares the crash record path, the report path and the reporter's argv in their fixed
    // buffers. The reporter is `reporterProgram`, or "zephra-crash-report" in the module folder when
    // that is empty. False (and logged) when a path is empty or too long: the handler then stays
    // unarmed and a fault ends the process as the signal's default does.
    static bool SetPaths(const std::string& dumpPath, const std::string& reportPath,
                         const std::string& reporterProgram = "");
    // Sets OnCrash as the program callback and installs UnhandledExceptionFilter as the action of every
    // fault signal, with an alternate stack for the calling thread. False when SetPaths has not
    // succeeded.
    static bool Install();
    // Writes the start-up rows of the report file (keeping any [FaultSender] section already in it)
    // and keeps them for the fault path, then fills the module folder. Control characters in the
    // values are replaced by "?". False when the rows do not fit the fixed buffer or the file
    // cannot be written.
    static bool SetProductInfo(int productCode, const std::string& productName, const std::string& version,
                               const std::string& userDataFolder, const std::string& contact);
    // The folder of the program file with a trailing "/".
    static std::string GetModuleFolder();

    // The process's action for a fault signal on any thread: the first fault goes to HandleFault; a
    // fault inside the handler ends the process at once, and another thread's fault waits for that end.
    static void UnhandledExceptionFilter(int signal, siginfo_t* info, void* context);
    // The fault path: writes the crash record, calls the program callback, ends with exit code 1.
    [[noreturn]] static void HandleFault(int signal, const siginfo_t* info);
    // Writes the crash record for the fault. True when it was written. Signal-safe.
    static bool WriteMiniDump(int signal, const siginfo_t* info);
    // Appends a file to the [FaultSender] list being built; WriteReportFile adds "TotalFiles".
    // Signal-safe.
    static void AddFile(const char* path);
    // Sets "Info" of the [FaultSender] section being built. Signal-safe.
    static void SetInfo(std::uint32_t code);
    // Starts the [FaultSender] section afresh. Signal-safe.
    static void ClearSection();
    // Writes the kept start-up rows and the [FaultSender] section to a temporary file and renames it
    // over the report file. Signal-safe.
    static bool WriteReportFile();
    // Starts the reporter with argv [reporter, report path] and only descriptors 0 to 2 open, unless
    // the one started before is still running. True when a reporter was started. Signal-safe.
    static bool StartReporter();
    // True while the last started reporter has not ended (waitpid with WNOHANG).
    static bool IsReporterRunning();
};

// The program callback: clears the [FaultSender] section, sets "Info" and "Signal", attaches the
// crash record when it was written, writes the report file and starts the reporter. Signal-safe.
void OnCrash(bool dumpWritten, std::uint32_t code, int signal);

}  // namespace HV
