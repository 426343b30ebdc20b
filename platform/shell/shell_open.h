// Opening a web address or a file in the desktop's program for it.
//
// Only what the program has reason to open is opened:
//   - http and https addresses: at most kMaxUrlBytes bytes of printable ASCII, a host, no user
//     name or password in the address;
//   - regular files, named by absolute path or by a file: address, that lie inside a folder the
//     program registered (help, library) or that the caller registered as just written (a PDF).
//     Links are resolved first, so a link cannot lead out of a registered folder.
// Everything else is refused and logged. An accepted target goes to the launcher as one argument
// of "xdg-open"; no shell ever sees it.
//
// xdg-open hands the target to the desktop's program and ends, with a non-zero status when it
// could not (3: no method available for the target). Open waits for that status up to
// kOpenerWait, turning the program's event loop meanwhile through the wait pump (SetWaitPump), so
// that a failure is told rather than taken for success. An opener still running by then (one that
// runs the viewer in the foreground) counts as having opened the target; it is reaped when it ends.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

inline constexpr std::size_t kMaxUrlBytes = 2048;
// How long Open waits for the opening program to tell how it went.
inline constexpr std::chrono::milliseconds kOpenerWait{2000};

enum class OpenResult {
    kOpened,        // handed to the launcher, which started it
    kBadUrl,        // a web or file: address that is malformed, too long or carries user info
    kBadScheme,     // an address of a scheme other than http, https and file
    kBadPath,       // not a clean absolute path, or no regular file there
    kNotAllowed,    // a file outside every registered folder and not registered itself
    kLaunchFailed,  // the launcher could not start the program
    kOpenerFailed,  // the program ended within the wait and reported that it could not open the target
};

// A short English text for the result; never null.
const char* OpenResultText(OpenResult result);

// How one start of the opening program went.
struct SLaunch {
    enum class EOutcome {
        kOpened,      // it ended with status 0, or still ran at the end of the wait
        kNotStarted,  // it could not be started
        kFailed,      // it ended within the wait with another status, or by a signal
    };
    EOutcome outcome = EOutcome::kOpened;
    std::string cause;  // for kNotStarted and kFailed: why, as a sentence
};

// Called again and again while a launcher waits for its program (about every 10 ms): the program
// turns its event loop there, so that its windows keep painting.
using WaitPump = std::function<void()>;

// Starts a program by argv and waits for how it went. Tests replace it.
class ILauncher {
public:
    virtual ~ILauncher() = default;
    // argv[0] is the program name, looked up in PATH. Waits up to kOpenerWait for the program to
    // end, calling `pump` (when set) meanwhile.
    virtual SLaunch Launch(const std::vector<std::string>& argv, const WaitPump& pump) = 0;
};

// Starts programs with posix_spawnp and waits for them by polling their status. A program that
// ends within the wait is reaped there; one that runs on is reaped by a detached thread when it
// ends, so that no child is left a zombie.
class SpawnLauncher : public ILauncher {
public:
    // How long to wait for the program: kOpenerWait unless a test says otherwise.
    explicit SpawnLauncher(std::chrono::milliseconds wait = kOpenerWait) : m_wait(wait) {}
    SLaunch Launch(const std::vector<std::string>& argv, const WaitPump& pump) override;

private:
    std::chrono::milliseconds m_wait;
};

// Why a program that ended with this wait status (waitpid's) did not do its work; "" for status 0.
// xdg-open's own codes are named (1 its command line, 2 no such file, 3 no method available, 4 the
// action failed).
std::string DescribeOpenerStatus(const std::string& program, int waitStatus);

// True for an http or https address that Open accepts.
bool IsAcceptableWebUrl(std::string_view url);

class ShellOpener {
public:
    using LogSink = std::function<void(const std::string& line)>;
    using Teller = std::function<void(const std::string& text)>;

    // Uses a SpawnLauncher, no wait pump, and logs to standard error until told otherwise; tells
    // the user through the log until a teller is set.
    ShellOpener();

    void SetLauncher(std::shared_ptr<ILauncher> launcher);
    void SetLogSink(LogSink sink);
    // What the launcher calls while it waits (null: it just waits).
    void SetWaitPump(WaitPump pump);
    // How a failure to open is told to the user: the program's message box (null: the log).
    void SetTeller(Teller teller);

    // Files inside `folder` (any depth) may be opened. Ignored unless it is a clean absolute path;
    // registering a folder twice keeps one entry.
    void AllowFolder(const std::string& folder);
    // The file at `path`, which the caller has just written, may be opened.
    void AllowFile(const std::string& path);

    // Opens a web address, a file: address or an absolute file path. Anything but kOpened gives
    // `why` (when given) a sentence for the user on the cause. The wait for the opener runs without
    // the opener's lock: the wait pump may open something else meanwhile.
    OpenResult Open(std::string_view target, std::string* why = nullptr);
    // Opens as Open does; when that fails, tells the user `what` (a line naming what was to be
    // opened), the target and why.
    OpenResult OpenOrTell(std::string_view target, const std::string& what);

private:
    // The argument xdg-open is to get, or the refusal (logged).
    OpenResult Accept(std::string_view target, std::string& argument);
    OpenResult AcceptFile(const std::string& path, std::string& argument);
    OpenResult Refuse(OpenResult result, std::string_view target);

    std::mutex m_mutex;                     // guards every member below
    std::shared_ptr<ILauncher> m_launcher;  // never null
    LogSink m_log;                          // never empty
    WaitPump m_pump;                        // may be empty
    Teller m_teller;                        // may be empty: the log tells
    std::vector<std::string> m_folders;     // registered folders, as given
    std::vector<std::string> m_files;       // registered files, as given
};

// The process's opener, created on first use.
ShellOpener& GetShellOpener();

}  // namespace shell
