// Test support: a view of the system's files of the test's own, for a child process only. A test that
// needs the system to hold what it does not (a group whose member only the group shadow names, a
// program at a system path, /usr/local as a distribution installs it) lays files over the system's in
// a mount namespace of the child (a forked test child, or a program started from QProcess's
// child-process modifier); the system and the test process itself see nothing of it, and nothing is
// left when the child ends. Needs root, as acting as another user does (test_users::WhyNoOtherUser).
//
//   test_mounts::CPrivateMounts mounts;
//   mounts.AddGroup("zgsh", gid, /*members=*/"", /*shadowMembers=*/her.name);
//   mounts.AddProgram("/usr/bin/dbus-launch", "#!/bin/sh\ntouch /tmp/ran\n");
//   mounts.AddStockLocalFolder();  // /usr/local as Debian installs it
//   ASSERT_EQ(mounts.Error(), "");
//   process.setChildProcessModifier([&mounts] { if (!mounts.Enter()) ::_exit(127); });
//   ... or, in a forked child: test_users::RunAs(user, work, [&mounts] { return mounts.Enter(); })
// Shared by the tests of every module.
#pragma once

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "testing/temp_folder.h"

namespace test_mounts {

class CPrivateMounts {
public:
    CPrivateMounts() = default;
    CPrivateMounts(const CPrivateMounts&) = delete;
    CPrivateMounts& operator=(const CPrivateMounts&) = delete;

    // The group `name` with `gid`, `members` in the group database and `shadowMembers`, its
    // `administrators` and its `password` ("!" for none) in its shadow; each list separated by ",".
    void AddGroup(const std::string& name, gid_t gid, const std::string& members,
                  const std::string& shadowMembers, const std::string& password = "!",
                  const std::string& administrators = "") {
        AddLine("/etc/group", name + ":x:" + std::to_string(gid) + ":" + members);
        AddLine("/etc/gshadow", name + ":" + password + ":" + administrators + ":" + shadowMembers);
    }

    // A program with the script `text` at `path`: where the system has one, it is laid over it; where it
    // has none, the folder is laid over with one that holds the script beside the system's programs.
    void AddProgram(const std::filesystem::path& path, const std::string& text) {
        const std::filesystem::path folder = Folder() / ("program-" + std::to_string(m_mounts.size()));
        std::filesystem::create_directories(folder);
        const std::filesystem::path script = folder / path.filename();
        std::ofstream(script) << text;
        std::filesystem::permissions(script, std::filesystem::perms(0755));
        std::error_code error;
        if (std::filesystem::exists(path, error)) {
            m_mounts.emplace_back(script.string(), path.string());
            return;
        }
        // An overlay of the folder: the script over the system's folder.
        m_overlays.emplace_back("lowerdir=" + folder.string() + ":" + path.parent_path().string(),
                                path.parent_path().string());
    }

    // /usr/local as Debian installs it, its folders the super-user's and the group staff's, mode 2775
    // (its members may install programs the super-user runs), and `more` folders below it made so too.
    // False where the group database has no staff.
    bool AddStockLocalFolder(std::initializer_list<const char*> more = {}) {
        const struct group* staff = ::getgrnam("staff");
        if (staff == nullptr) {
            return false;
        }
        const std::filesystem::path local = Folder() / ("local-" + std::to_string(m_mounts.size()));
        std::vector<std::string> folders = {"",
                                            "bin",
                                            "etc",
                                            "games",
                                            "include",
                                            "lib",
                                            "sbin",
                                            "share",
                                            "share/man",
                                            "src",
                                            "share/ca-certificates",
                                            "share/fonts",
                                            "share/sgml",
                                            "share/xml"};
        folders.insert(folders.end(), more.begin(), more.end());
        for (const std::string& folder : folders) {
            const std::filesystem::path made = local / folder;
            std::filesystem::create_directories(made);
            if (::chown(made.c_str(), 0, staff->gr_gid) != 0 || ::chmod(made.c_str(), 02775) != 0) {
                return false;
            }
        }
        std::error_code ignored;
        std::filesystem::create_directory_symlink("share/man", local / "man", ignored);
        m_mounts.emplace_back(local.string(), "/usr/local");
        return true;
    }

    // "" when every file to lay over could be made; else what went wrong.
    std::string Error() const { return m_folder && !m_folder->Ok() ? "no folder for the mounts" : ""; }

    // In the calling process (a child of the test): a mount namespace of its own with the files laid
    // over the system's. System calls only, so that it may run between fork and exec. False when a
    // step failed.
    bool Enter() const noexcept {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            return false;
        }
        for (const auto& [from, to] : m_mounts) {
            if (::mount(from.c_str(), to.c_str(), nullptr, MS_BIND, nullptr) != 0) {
                return false;
            }
        }
        for (const auto& [options, to] : m_overlays) {
            if (::mount("overlay", to.c_str(), "overlay", MS_RDONLY, options.c_str()) != 0) {
                return false;
            }
        }
        return true;
    }

private:
    const std::filesystem::path& Folder() {
        if (!m_folder) {
            m_folder.emplace();
        }
        return m_folder->Path();
    }
    // The system's file with the line added, laid over it.
    void AddLine(const std::string& system, const std::string& line) {
        const std::filesystem::path copy = Folder() / std::filesystem::path(system).filename();
        bool known = false;
        for (const auto& [from, to] : m_mounts) {
            known = known || to == system;
        }
        if (!known) {
            std::ifstream in(system);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (!text.empty() && text.back() != '\n') {
                text += '\n';
            }
            std::ofstream(copy) << text;
            std::filesystem::permissions(copy,
                                         std::filesystem::perms(system == "/etc/gshadow" ? 0640 : 0644));
            m_mounts.emplace_back(copy.string(), system);
        }
        std::ofstream(copy, std::ios::app) << line << "\n";
    }

    std::optional<CTempFolder> m_folder;
    std::vector<std::pair<std::string, std::string>> m_mounts;    // file laid over, system's file
    std::vector<std::pair<std::string, std::string>> m_overlays;  // overlay's options, system's folder
};

// A group id the group database does not know, for a group a test adds.
inline gid_t UnknownGroupId() {
    gid_t gid = 61000;
    while (::getgrgid(gid) != nullptr) {
        ++gid;
    }
    return gid;
}

}  // namespace test_mounts
