#include "testing/launcher/run_folders.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <system_error>

#include "testing/launcher/process_tree.h"
#include "testing/launcher/record_notes.h"
#include "testing/launcher/run_cgroup.h"
#include "testing/temp_folder.h"

namespace fs = std::filesystem;

namespace run_test {
namespace {

constexpr std::size_t kLongPath = 230;  // bytes of a long temporary folder's path, at least
constexpr const char* kBasePrefix = "zephra-run-";
constexpr const char* kTmpPrefix = "zephra-run-tmp-";
// Unlocked and unchanged for this long, a run's folder is one a killed launcher left: the launcher
// locks the folder a moment after making it.
constexpr auto kAbandoned = std::chrono::seconds(60);
// How long a later run goes on ending the processes a killed run left (they may start others).
constexpr auto kEndingWithin = std::chrono::seconds(10);
constexpr const char* kNotes = "record";  // in the run's folder (SFolders::notes)

// A fresh folder in `parent` named `prefix` and six random characters, locked for as long as this
// process or one it forks without exec lives; empty when it cannot be made.
fs::path MakeLocked(const fs::path& parent, const std::string& prefix, SFolders& folders,
                    std::string& error) {
    std::string path = (parent / (prefix + "XXXXXX")).string();
    if (::mkdtemp(path.data()) == nullptr) {
        error = "cannot make a folder in " + parent.string() + ": " + std::strerror(errno);
        return {};
    }
    // Another run's look for abandoned folders (ForEachUnheld) may hold this one for a moment before it
    // is locked here; the lock waits for that look to end. Only looks take a folder of a fresh name.
    const int lock = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    int locked = -1;
    while (lock >= 0 && (locked = ::flock(lock, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (lock < 0 || locked != 0) {
        error = "cannot lock the folder " + path + ": " + std::strerror(errno);
        if (lock >= 0) {
            ::close(lock);
        }
        ::rmdir(path.c_str());
        return {};
    }
    folders.locks.push_back(lock);
    return path;
}

// The folders in `parent` named `prefix`... of this user's that no launcher holds: `unheld` is told of
// each while it is held, with whether nothing changed in it for a while.
void ForEachUnheld(const fs::path& parent, const std::string& prefix,
                   const std::function<void(const fs::path&, bool)>& unheld) {
    std::error_code failed;
    const auto now = std::chrono::system_clock::now();
    for (fs::directory_iterator it(parent, failed), end; !failed && it != end; it.increment(failed)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(prefix) || name.size() != prefix.size() + 6) {
            continue;
        }
        struct stat info {};
        if (::lstat(it->path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
            continue;
        }
        const int lock = ::open(it->path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (lock < 0) {
            continue;
        }
        if (::flock(lock, LOCK_EX | LOCK_NB) == 0) {
            unheld(it->path(),
                   now - std::chrono::system_clock::from_time_t(info.st_mtim.tv_sec) >= kAbandoned);
        }
        ::close(lock);
    }
}

// Ends the processes of a run whose folder in /tmp is `inTmp`: those in its cgroup, and those whose
// environment names that folder, looking again while any is found (one may start another).
void EndProcessesOf(const fs::path& inTmp, std::vector<std::string>& ended) {
    for (const std::string& process : EndLeftRunCgroups(inTmp.filename().string())) {
        ended.push_back(process);
    }
    const std::string marked = std::string(CTempFolder::kTmpFolderVariable) + "=" + inTmp.string();
    const auto until = std::chrono::steady_clock::now() + kEndingWithin;
    for (;;) {
        const std::map<pid_t, SProcess> found = ProcessesWithVariable(marked);
        if (found.empty() || std::chrono::steady_clock::now() >= until) {
            break;
        }
        for (const auto& [pid, process] : found) {
            ::kill(pid, SIGKILL);
            ended.push_back(std::to_string(pid) + " " + process.command);
        }
        ::usleep(10000);
    }
}

}  // namespace

std::optional<SFolders> MakeFolders(bool longTempFolder, std::string& error) {
    SFolders folders;
    std::error_code failed;
    folders.given = fs::temp_directory_path(failed);
    struct stat info {};
    if (failed || ::stat(folders.given.c_str(), &info) != 0) {
        // A folder that cannot be used comes back as no path: it is named as the environment names it,
        // by the first of the variables the library looks at that is set (an empty one too), else /tmp.
        std::string named = "/tmp";
        for (const char* variable : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
            if (const char* value = ::getenv(variable); value != nullptr) {
                named = std::string(variable) + " names \"" + value + "\"";
                break;
            }
        }
        error = "no temporary folder: " + named + " (" +
                (failed ? failed.message() : std::string(std::strerror(errno))) + ")";
        return std::nullopt;
    }
    const mode_t mode = info.st_mode & 07777;
    folders.base = MakeLocked(folders.given, kBasePrefix, folders, error);
    if (folders.base.empty()) {
        return std::nullopt;
    }
    folders.home = folders.base / "home";
    folders.notes = folders.base / kNotes;
    folders.view = folders.base / "view";
    if (longTempFolder) {
        ::chmod(folders.base.c_str(), 0755);
        folders.temporary = folders.base / "a-temporary-folder-with-a-long-name";
        while (folders.temporary.string().size() < kLongPath) {
            folders.temporary /= "and-longer";
        }
        fs::create_directories(folders.temporary, failed);
    } else {
        // Others may pass through to the temporary folder when they may pass through the one given.
        ::chmod(folders.base.c_str(), 0700 | (mode & 0055));
        folders.temporary = folders.base / "tmp";
        fs::create_directory(folders.temporary, failed);
        ::chmod(folders.temporary.c_str(), mode);
    }
    if (failed || ::mkdir(folders.home.c_str(), 0700) != 0) {
        error = "cannot make the test's folders in " + folders.base.string();
        Remove(folders.base);
        return std::nullopt;
    }
    // In the folder that stands for /tmp, so that a run inside a test keeps within that test's.
    folders.inTmp = MakeLocked(CTempFolder::TmpFolder(), kTmpPrefix, folders, error);
    if (folders.inTmp.empty()) {
        Remove(folders.base);
        return std::nullopt;
    }
    ::chmod(folders.inTmp.c_str(), 0711);
    folders.cgroup = MakeRunCgroup(folders.inTmp.filename().string());
    return folders;
}

std::vector<std::string> LeftInBase(const SFolders& folders) {
    std::vector<std::string> left;
    std::error_code failed;
    for (fs::directory_iterator it(folders.base, failed), end; !failed && it != end; it.increment(failed)) {
        const fs::path& path = it->path();
        const bool own = path == folders.home || path == folders.view || path == folders.temporary ||
                         path == folders.notes || folders.temporary.string().starts_with(path.string() + "/");
        if (!own) {
            left.push_back(path.filename().string());
        }
    }
    return left;
}

void Remove(const fs::path& folder) {
    std::error_code failed;
    fs::remove_all(folder, failed);
    if (failed) {
        for (fs::recursive_directory_iterator
                 it(folder, fs::directory_options::skip_permission_denied, failed),
             end;
             !failed && it != end; it.increment(failed)) {
            if (it->is_directory(failed)) {
                ::chmod(it->path().c_str(), 0700);
            }
        }
        ::chmod(folder.c_str(), 0700);
        fs::remove_all(folder, failed);
    }
}

void RemoveRun(const SFolders& folders) {
    EndRunCgroup(folders.cgroup);
    Remove(folders.base);
    Remove(folders.inTmp);
}

SAbandoned EndAbandoned() {
    SAbandoned ended;
    ForEachUnheld(CTempFolder::TmpFolder(), kTmpPrefix, [&ended](const fs::path& inTmp, bool old) {
        EndProcessesOf(inTmp, ended.processes);
        if (old) {
            Remove(inTmp);
            ended.removed.push_back(inTmp.string());
        }
    });
    std::error_code failed;
    if (const fs::path given = fs::temp_directory_path(failed); !failed) {
        ForEachUnheld(given, kBasePrefix, [&ended](const fs::path& base, bool old) {
            if (old) {
                for (const std::string& line : CRecordNotes(base / kNotes).Settle()) {
                    ended.left.push_back(line);
                }
                Remove(base);
                ended.removed.push_back(base.string());
            }
        });
    }
    return ended;
}

}  // namespace run_test
