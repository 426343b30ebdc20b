/*
 * Gives this process a mount namespace of its own in which each shared temporary folder is covered
 * by an overlay whose upper layer lives on a tmpfs under `holder`, so writes land in that layer
 * while the real folder stays as the lower one. Make gathers the shared folders, notes the path to
 * each of the run's own folders, unshares, makes every mount private, opens the own folders before
 * any layer covers them, lays the overlays, then bind-mounts the own folders back in. Left walks
 * each upper layer to list what was written there. Leave and the destructor close the layers'
 * descriptors; only Leave returns to the saved namespace.
 */
#include "testing/launcher/shared_view.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace fs = std::filesystem;

namespace run_test {
namespace {

// A folder on the way to one of the run's own folders, as it is in the real tree.
struct SStep {
    fs::path path;
    // Only the permission and special bits (st_mode & 07777), so mkdir and chmod can remake the
    // folder as it was.
    mode_t mode;
    uid_t owner;
    gid_t group;
};

// Strict descent by string prefix with a slash: /tmp/a is inside /tmp, while /tmpx and /tmp itself
// are not. Both paths must be canonical for this to hold.
bool Inside(const fs::path& path, const fs::path& folder) {
    return path.string().starts_with(folder.string() + "/");
}

// Names an open descriptor as a path, so mount options and bind sources can reach a folder that a
// later mount hides.
std::string FdPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// The system's folders for sockets in /tmp, which X servers and other desktop programs make when they
// are missing and leave.
bool IsSocketsFolder(const fs::path& shared, const fs::path& relative) {
    return shared == "/tmp" && (relative == ".X11-unix" || relative == ".ICE-unix");
}

}  // namespace

// Closes the descriptors but stays in the view's namespace; only Leave goes back.
CSharedView::~CSharedView() {
    for (const SLayer& layer : m_layers) {
        ::close(layer.lower);
        ::close(layer.upper);
    }
    if (m_original >= 0) {
        ::close(m_original);
    }
}

// Once m_original is -1 and m_layers is empty, a second call does nothing.
void CSharedView::Leave() {
    for (const SLayer& layer : m_layers) {
        ::close(layer.lower);
        ::close(layer.upper);
    }
    m_layers.clear();
    if (m_original >= 0) {
        ::setns(m_original, CLONE_NEWNS);
        ::close(m_original);
        m_original = -1;
    }
}

bool CSharedView::Make(const fs::path& given, const fs::path& holder, const std::vector<fs::path>& own,
                       std::string& why) {
    // The shared folders, each once and none inside another, whose layer covers it.
    std::vector<fs::path> shared;
    // canonical resolves links and `..`, so one folder spelled two ways is kept once; a folder
    // that is missing or is not a directory is skipped.
    for (const fs::path& folder : {given, fs::path("/tmp"), fs::path("/var/tmp"), fs::path("/dev/shm")}) {
        std::error_code failed;
        const fs::path real = fs::canonical(folder, failed);
        if (!failed && fs::is_directory(real, failed) &&
            std::find(shared.begin(), shared.end(), real) == shared.end()) {
            shared.push_back(real);
        }
    }
    const std::vector<fs::path> all = shared;
    // Drops each folder inside another, since the outer layer covers it: with /tmp/run given and
    // /tmp, only /tmp stays.
    std::erase_if(shared, [&all](const fs::path& folder) {
        return std::any_of(all.begin(), all.end(),
                           [&folder](const fs::path& other) { return Inside(folder, other); });
    });
    // The run's own folders, and the way to each inside the shared folder that holds it, as they are.
    std::vector<std::pair<int, std::vector<SStep>>> binds;
    const auto closeBinds = [&binds] {
        for (const auto& [fd, steps] : binds) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    };
    for (const fs::path& folder : own) {
        std::error_code failed;
        const fs::path real = fs::canonical(folder, failed);
        // An own folder that lies in no shared folder, or that equals one, needs no bind. It is
        // skipped and never enters m_own.
        const auto holding = std::find_if(shared.begin(), shared.end(),
                                          [&real](const fs::path& s) { return Inside(real, s); });
        if (failed || holding == shared.end()) {
            continue;
        }
        std::vector<SStep> steps;
        // Walks up from the own folder to the shared one, which is excluded, inserting each step
        // at the front. For /tmp/a/b under /tmp the steps are /tmp/a, then /tmp/a/b.
        for (fs::path step = real; step != *holding; step = step.parent_path()) {
            struct stat info {};
            if (::stat(step.c_str(), &info) != 0) {
                break;
            }
            steps.insert(steps.begin(), {step, info.st_mode & 07777, info.st_uid, info.st_gid});
        }
        // The descriptor stays -1 until it is opened in the new namespace, so closeBinds closes
        // only the ones that are open.
        binds.emplace_back(-1, std::move(steps));
        m_own.push_back(real);
    }
    // Opened before unshare, so it names the namespace the process had; setns uses it to come
    // back.
    const int original = ::open("/proc/self/ns/mnt", O_RDONLY | O_CLOEXEC);
    if (original < 0 || ::unshare(CLONE_NEWNS) != 0) {
        why = std::string("no mount namespace of its own: ") + std::strerror(errno);
        closeBinds();
        if (original >= 0) {
            ::close(original);
        }
        m_own.clear();
        return false;
    }
    // Any failure from here on takes this process back to the namespace it had.
    const auto fail = [&](const std::string& what) {
        why = what + ": " + std::strerror(errno);
        ::setns(original, CLONE_NEWNS);
        ::close(original);
        closeBinds();
        for (const SLayer& layer : m_layers) {
            ::close(layer.lower);
            ::close(layer.upper);
        }
        m_layers.clear();
        m_own.clear();
        return false;
    };
    // Private propagation keeps the overlays and binds made below from reaching the namespace left
    // behind.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return fail("cannot make the mounts private");
    }
    // The run's own folders as they are, taken before the layers cover them (in this namespace: a
    // mount of another cannot be shown here).
    for (auto& [fd, steps] : binds) {
        if (!steps.empty() &&
            (fd = ::open(steps.back().path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) < 0) {
            return fail("cannot open " + steps.back().path.string());
        }
    }
    // The layers live in memory of their own, which goes with the namespace.
    if (::mkdir(holder.c_str(), 0700) != 0 ||
        ::mount("zephra-test-view", holder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "mode=0700") != 0) {
        return fail("cannot make the layers' folder " + holder.string());
    }
    const int layers = ::open(holder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (layers < 0) {
        return fail("cannot open " + holder.string());
    }
    // Layer i gets upper<i> and work<i> in the tmpfs. The upper takes the real folder's owner and
    // mode, so the view's top folder looks like the real one.
    for (std::size_t i = 0; i < shared.size(); ++i) {
        SLayer layer{shared[i], ::open(shared[i].c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC), -1};
        const std::string upper = "upper" + std::to_string(i);
        const std::string work = "work" + std::to_string(i);
        struct stat info {};
        if (layer.lower >= 0 && ::fstat(layer.lower, &info) == 0 &&
            ::mkdirat(layers, upper.c_str(), 0700) == 0 && ::mkdirat(layers, work.c_str(), 0700) == 0) {
            layer.upper = ::openat(layers, upper.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        }
        // Pushed before the checks, so fail also closes this layer's descriptors.
        m_layers.push_back(layer);
        if (layer.upper < 0 || ::fchown(layer.upper, info.st_uid, info.st_gid) != 0 ||
            ::fchmod(layer.upper, info.st_mode & 07777) != 0) {
            ::close(layers);
            return fail("cannot make a layer for " + shared[i].string());
        }
        // For example,
        // lowerdir=/proc/self/fd/7,upperdir=/proc/self/fd/5/upper0,workdir=/proc/self/fd/5/work0.
        const std::string options = "lowerdir=" + FdPath(layer.lower) + ",upperdir=" + FdPath(layers) + "/" +
                                    upper + ",workdir=" + FdPath(layers) + "/" + work;
        if (::mount("zephra-test-view", shared[i].c_str(), "overlay", 0, options.c_str()) != 0) {
            ::close(layers);
            return fail("cannot lay a layer over " + shared[i].string());
        }
    }
    ::close(layers);
    // The run's own folders are the real ones, not copies in a layer.
    for (const auto& [fd, steps] : binds) {
        // A step missing in the view is made again, outermost first, with the noted mode and
        // owner, so the bind target exists. chmod after mkdir undoes the umask.
        for (const SStep& step : steps) {
            struct stat info {};
            if (::lstat(step.path.c_str(), &info) != 0 &&
                (::mkdir(step.path.c_str(), step.mode) != 0 ||
                 ::chown(step.path.c_str(), step.owner, step.group) != 0 ||
                 ::chmod(step.path.c_str(), step.mode) != 0)) {
                return fail("cannot make " + step.path.string());
            }
        }
        // Binding the descriptor opened earlier puts the real folder back over its place in the
        // overlay, so writes there reach the real tree.
        if (!steps.empty() &&
            ::mount(FdPath(fd).c_str(), steps.back().path.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            return fail("cannot show " + steps.back().path.string());
        }
    }
    // The binds hold their folders now; only the original namespace's descriptor is kept, for
    // Leave.
    closeBinds();
    m_original = original;
    return true;
}

std::vector<std::string> CSharedView::Left() const {
    std::vector<std::string> left;
    for (const SLayer& layer : m_layers) {
        LeftIn(layer, layer.upper, {}, left);
    }
    return left;
}

void CSharedView::LeftIn(const SLayer& layer, int upper, const fs::path& relative,
                         std::vector<std::string>& left) const {
    // dup is needed because closedir closes the descriptor it holds, and the caller still owns
    // `upper`.
    DIR* entries = ::fdopendir(::dup(upper));
    if (entries == nullptr) {
        return;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(entries)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    ::closedir(entries);
    // Sorted, so entries are reported in a stable order.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const fs::path inside = relative / name;
        const fs::path full = layer.folder / inside;
        struct stat info {};
        if (::fstatat(upper, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        // A character device with device number 0 is how overlayfs marks an entry removed in the
        // view.
        if (S_ISCHR(info.st_mode) && info.st_rdev == 0) {
            continue;  // what was removed in the view: the real entry stays
        }
        if (std::find(m_own.begin(), m_own.end(), full) != m_own.end()) {
            continue;
        }
        struct stat real {};
        // A folder in the upper layer is looked into when the real folder had it, when an own
        // folder lies below it, or when it is a sockets folder. Any other entry is reported whole,
        // once, by its full path.
        const bool wasThere =
            ::fstatat(layer.lower, inside.c_str(), &real, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(real.st_mode);
        const bool onTheWay = std::any_of(m_own.begin(), m_own.end(),
                                          [&full](const fs::path& own) { return Inside(own, full); });
        if (S_ISDIR(info.st_mode) && (wasThere || onTheWay || IsSocketsFolder(layer.folder, inside))) {
            const int folder = ::openat(upper, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (folder >= 0) {
                LeftIn(layer, folder, inside, left);
                ::close(folder);
            }
        } else {
            left.push_back(full.string());
        }
    }
}

// Tries the same kind of tmpfs and overlay mounts in a forked child, so its namespace goes when it
// exits. The result is true only if the child exits with 0; a failed fork gives false.
bool CSharedView::Possible() {
    const pid_t child = ::fork();
    if (child == 0) {
        // A layer over a folder of memory of its own, as Make lays them.
        const bool made = ::unshare(CLONE_NEWNS) == 0 &&
                          ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                          ::mount("zephra-test-view", "/tmp", "tmpfs", 0, "mode=0700") == 0 &&
                          ::mkdir("/tmp/lower", 0700) == 0 && ::mkdir("/tmp/upper", 0700) == 0 &&
                          ::mkdir("/tmp/work", 0700) == 0 &&
                          ::mount("zephra-test-view", "/tmp/lower", "overlay", 0,
                                  "lowerdir=/tmp/lower,upperdir=/tmp/upper,workdir=/tmp/work") == 0;
        ::_exit(made ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

}  // namespace run_test
