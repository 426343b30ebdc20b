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
// could not (3: no method available for the target), which may take seconds; some desktops' openers
// run the viewer in the foreground and end only with it. Open therefore never waits: it starts the
// opener and returns, and the opener's end is watched beside the program. When the opener ends
// having failed, the failure is told then, on the program's main loop (SetPoster), however long it
// took; an opener that never ends has opened its target.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

inline constexpr std::size_t kMaxUrlBytes = 2048;

enum class OpenResult {
    kOpened,        // handed to the launcher, which started it
    kBadUrl,        // a web or file: address that is malformed, too long or carries user info
    kBadScheme,     // an address of a scheme other than http, https and file
    kBadPath,       // not a clean absolute path, or no regular file there
    kNotAllowed,    // a file outside every registered folder and not registered itself
    kLaunchFailed,  // the launcher could not start the program
    kOpenerFailed,  // the program reported at once that it could not open the target
};

// A short English text for the result; never null.
const char* OpenResultText(OpenResult result);

// How one start of the opening program went.
struct SLaunch {
    enum class EOutcome {
        kOpened,      // started (its end is still to come), or ended with status 0
        kNotStarted,  // it could not be started
        kFailed,      // it ended with another status, or by a signal
    };
    EOutcome outcome = EOutcome::kOpened;
    std::string cause;  // for kNotStarted and kFailed: why, as a sentence
};

// Told once a started program has ended: kOpened for status 0, else kFailed with the cause. Called
// on a thread of the launcher's, never on the one that started the program.
using EndHandler = std::function<void(const SLaunch& end)>;

// Starts a program by argv without waiting for it. Tests replace it.
class ILauncher {
public:
    virtual ~ILauncher() = default;
    // argv[0] is the program name (FindProgram). Returns how the start went; for a program
    // that was started (kOpened), calls `onEnd` once when it ends. A launcher that knows the
    // outcome at once returns it and never calls `onEnd`.
    virtual SLaunch Launch(const std::vector<std::string>& argv, EndHandler onEnd) = 0;
};

// The environment ("NAME=value" each) every program SpawnLauncher starts gets: the one start-up
// settled (CStartEnvironment). Without one, a program gets the process's environment as it is then.
void SetLaunchEnvironment(std::optional<std::vector<std::string>> variables);

// The program's absolute path: `program` itself when it holds a "/", else the first regular,
// executable file of that name in a folder of the PATH of `environment` (the launch environment), where
// that file and every folder on the way to it belong to the running user or the super-user (a PATH
// entry of another user is passed over). "" when there is none; `why` then says so.
std::string FindProgram(const std::string& program, const std::vector<std::string>& environment,
                        std::string& why);

// Starts programs with posix_spawn, by their absolute path (FindProgram) and in the launch environment.
// A thread of its own waits for each started program and reaps it when it ends, however long it runs,
// so that no child is left a zombie and nobody waits on the caller's thread.
class SpawnLauncher : public ILauncher {
public:
    SLaunch Launch(const std::vector<std::string>& argv, EndHandler onEnd) override;
};

// Why a program that ended with this wait status (waitpid's) did not do its work; "" for status 0.
// xdg-open's own codes are named (1 its command line, 2 no such file, 3 no method available, 4 the
// action failed).
std::string DescribeOpenerStatus(const std::string& program, int waitStatus);

// True for an http or https address that Open accepts.
bool IsAcceptableWebUrl(std::string_view url);

// The path a local file: address names ("file:///p" or "file://localhost/p"), percent-decoded; ""
// for any other address and for one with a query, a fragment, a malformed escape or an escaped NUL
// (which would end the path early wherever it is handed on).
std::string FileUrlPath(std::string_view url);

class ShellOpener {
public:
    using LogSink = std::function<void(const std::string& line)>;
    using Teller = std::function<void(const std::string& text)>;
    // Runs `work` later on the program's main loop.
    using Poster = std::function<void(std::function<void()> work)>;
    // Told on the main loop when an opener that Open started has ended without opening the
    // target: why, as a sentence.
    using LateFailure = std::function<void(const std::string& why)>;

    // Uses a SpawnLauncher and logs to standard error until told otherwise; tells the user through
    // the log until a teller is set; without a poster the end of an opener is only logged.
    ShellOpener();

    void SetLauncher(std::shared_ptr<ILauncher> launcher);
    // How a failure to open is told to the user: the program's message box (null: the log).
    void SetTeller(Teller teller);
    // How the end of an opener reaches the program's main loop. Null (as the program sets it when
    // it ends): every end from then on is only logged, and no handler given to Open is called.
    // Once this returns, `post` is not called any more.
    void SetPoster(Poster post);

    // Files inside `folder` (any depth) may be opened. Ignored unless it is a clean absolute path;
    // registering a folder twice keeps one entry.
    void AllowFolder(const std::string& folder);
    // The file at `path`, which the caller has just written, may be opened.
    void AllowFile(const std::string& path);

    // Opens a web address, a file: address or an absolute file path, without waiting for the
    // opener. Anything but kOpened gives `why` (when given) a sentence for the user on the cause.
    // kOpened means the opener was started; when it ends having failed, `onLateFailure` (when
    // given) is called with why, on the main loop.
    OpenResult Open(std::string_view target, std::string* why = nullptr, LateFailure onLateFailure = {});
    // Opens as Open does; a failure, at once or when the opener ends, is told to the user: `what`
    // (a line naming what was to be opened), the target whole and why.
    OpenResult OpenOrTell(std::string_view target, const std::string& what);
    // Tells the user the text through the teller (the log without one).
    void Tell(const std::string& text);

private:
    friend struct SShellOpenerPeer;  // the tests' log (platform/shell/testing/opener_peer.h)

    // Log, teller and poster, shared with the watches of started openers, which may outlive the
    // opener. Log lines come from the main loop and, without a poster, from the watching threads.
    struct SRoutes {
        std::mutex mutex;  // guards the members below; held while a watch posts an end
        LogSink log;       // never empty
        Teller teller;     // may be empty: the log tells
        Poster post;       // may be empty: ends are only logged

        LogSink Log() {
            std::lock_guard lock(mutex);
            return log;
        }
        // The text through the teller, or the log without one.
        void Tell(const std::string& text);
    };

    // The argument xdg-open is to get, or the refusal (logged).
    OpenResult Accept(std::string_view target, std::string& argument);
    OpenResult AcceptFile(const std::string& path, std::string& argument);
    OpenResult Refuse(OpenResult result, std::string_view target);

    std::mutex m_mutex;                     // guards the members below but m_routes
    std::shared_ptr<ILauncher> m_launcher;  // never null
    std::vector<std::string> m_folders;     // registered folders, as given
    std::vector<std::string> m_files;       // registered files, as given
    // Log, teller and poster, shared with the watches of started openers, which may outlive this.
    std::shared_ptr<SRoutes> m_routes;
};

// The process's opener, created on first use.
ShellOpener& GetShellOpener();

}  // namespace shell
