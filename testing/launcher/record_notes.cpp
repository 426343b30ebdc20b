/*
 * Keeps the record of what the test made in the shared temporary folders as a log of tab-separated
 * lines in one file. Each note is applied to the in-memory lists and then appended as one line.
 * The constructor replays the file, so a new holder goes on from the notes already kept. A made
 * note carries the entry's device, inode and birth time, and moved and unmade notes keep its path
 * current. At the end, Settle removes only entries that are still the same entries, deepest first,
 * and reports the rest in lines for a message.
 */
#include "testing/launcher/record_notes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <sstream>

#include "testing/launcher/process_tree.h"
#include "testing/process_file.h"

namespace fs = std::filesystem;

namespace run_test {
namespace {

// A note is a line of fields separated by tabs; a field's backslashes, tabs and line ends are escaped.
std::string Escaped(const std::string& field) {
    std::string escaped;
    for (const char c : field) {
        switch (c) {
            case '\\':
                // The backslash itself is escaped, so a name holding a real backslash followed by
                // t reads back as itself rather than as a tab.
                escaped += "\\\\";
                break;
            case '\t':
                escaped += "\\t";
                break;
            case '\n':
                escaped += "\\n";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

std::vector<std::string> Fields(const std::string& line) {
    // Starts with one empty field: an empty line gives one empty field, and "a\tb" gives two
    // fields.
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\t') {
            fields.emplace_back();
        } else if (line[i] == '\\' && i + 1 < line.size()) {
            const char next = line[++i];
            fields.back() += next == 't' ? '\t' : next == 'n' ? '\n' : next;
        } else {
            fields.back() += line[i];
        }
    }
    return fields;
}

bool Inside(const std::string& path, const std::string& folder) {
    // A '/' must follow the prefix, so "/tmp/ab" is not inside "/tmp/a"; the folder itself is not
    // inside itself either.
    return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

}  // namespace

std::optional<SIdentity> IdentityOf(int folder, const std::string& name) {
    struct statx info {};
    // The identity of a link is its own, not its target's. With an empty name, AT_EMPTY_PATH
    // describes the descriptor `folder` itself.
    const int flags = AT_SYMLINK_NOFOLLOW | (name.empty() ? AT_EMPTY_PATH : 0);
    if (::statx(folder, name.c_str(), flags, STATX_INO | STATX_BTIME, &info) != 0) {
        return std::nullopt;
    }
    SIdentity identity;
    identity.device = ::makedev(info.stx_dev_major, info.stx_dev_minor);
    identity.inode = info.stx_ino;
    // born is set only where the file system reports a birth time; Settle reads a tv_sec of 0 as
    // unknown.
    if ((info.stx_mask & STATX_BTIME) != 0) {
        identity.born = {static_cast<time_t>(info.stx_btime.tv_sec),
                         static_cast<long>(info.stx_btime.tv_nsec)};
    }
    return identity;
}

CRecordNotes::CRecordNotes(fs::path file) : m_file(std::move(file)) {
    std::istringstream lines(test_process::ReadProcessFile(m_file.string()));
    for (std::string line; std::getline(lines, line);) {
        // Lines that do not match a known kind with its field count are ignored by Apply.
        Apply(Fields(line));
    }
}

CRecordNotes::~CRecordNotes() {
    if (m_writer >= 0) {
        ::close(m_writer);
    }
}

void CRecordNotes::Append(const std::vector<std::string>& fields) {
    Apply(fields);
    if (m_writer < 0) {
        // Opened on the first Append. O_APPEND puts each note at the end of the file, and
        // O_NOFOLLOW refuses a link at the file's name.
        m_writer = ::open(m_file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    }
    std::string line;
    for (const std::string& field : fields) {
        line += (line.empty() ? "" : "\t") + Escaped(field);
    }
    line += '\n';
    // One write: a note is whole in the file, or not there.
    if (m_writer >= 0 && ::write(m_writer, line.data(), line.size()) < 0) {
        ::close(m_writer);
        // The note stays in memory, since Apply ran first; the next Append tries to open the file
        // again.
        m_writer = -1;
    }
}

void CRecordNotes::Apply(const std::vector<std::string>& fields) {
    // fields[0] always exists, because Fields returns at least one field.
    const std::string& kind = fields[0];
    if (kind == "made" && fields.size() == 6) {
        SMade made;
        made.path = fields[5];
        made.identity.device = static_cast<dev_t>(std::stoull(fields[1]));
        made.identity.inode = static_cast<ino_t>(std::stoull(fields[2]));
        made.identity.born = {static_cast<time_t>(std::stoll(fields[3])), std::stol(fields[4])};
        // A later made note for the same path replaces the earlier one.
        std::erase_if(m_made, [&made](const SMade& other) { return other.path == made.path; });
        m_made.push_back(made);
    } else if (kind == "unmade" && fields.size() == 2) {
        // Removes the path and everything noted below it.
        std::erase_if(m_made, [&fields](const SMade& made) {
            return made.path == fields[1] || Inside(made.path, fields[1]);
        });
    } else if (kind == "moved" && fields.size() == 3) {
        Move(fields[1], fields[2]);
    } else if (kind == "changed" && fields.size() == 2) {
        m_changed.push_back(fields[1]);
    } else if (kind == "unfollowed" && fields.size() == 5) {
        m_unfollowed.push_back(
            {fields[1], fields[2], {static_cast<time_t>(std::stoll(fields[3])), std::stol(fields[4])}});
    }
}

void CRecordNotes::Move(const std::string& from, const std::string& to) {
    // What was at `to` is gone: replaced by what moves there.
    std::erase_if(m_made, [&to](const SMade& made) { return made.path == to || Inside(made.path, to); });
    // The erase has to come first. Otherwise the entries just moved to `to` would be erased along
    // with what was there before. Moving "/tmp/a" to "/tmp/b" turns "/tmp/a/x" into "/tmp/b/x".
    for (SMade& made : m_made) {
        if (made.path == from || Inside(made.path, from)) {
            made.path = to + made.path.substr(from.size());
        }
    }
}

void CRecordNotes::Made(const std::string& path, const SIdentity& identity) {
    Append({"made", std::to_string(identity.device), std::to_string(identity.inode),
            std::to_string(identity.born.tv_sec), std::to_string(identity.born.tv_nsec), path});
}

void CRecordNotes::Unmade(const std::string& path) {
    Append({"unmade", path});
}

void CRecordNotes::Moved(const std::string& from, const std::string& to) {
    Append({"moved", from, to});
}

bool CRecordNotes::IsMade(const std::string& path, const SIdentity& identity) const {
    // Both must match, so a different entry now under a noted name is not counted as the test's.
    return std::any_of(m_made.begin(), m_made.end(),
                       [&](const SMade& made) { return made.path == path && made.identity == identity; });
}

void CRecordNotes::Changed(const std::string& what) {
    Append({"changed", what});
}

void CRecordNotes::Unfollowed(const std::string& path, const std::string& call) {
    // The real-time clock, because Settle compares this time with birth times.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    Append({"unfollowed", path, call, std::to_string(now.tv_sec), std::to_string(now.tv_nsec)});
}

std::vector<std::string> CRecordNotes::Settle() {
    std::vector<std::string> present;  // what is there as the test made it
    for (const SMade& made : m_made) {
        // Only entries with the same device, inode and birth time as when noted are touched; one
        // replaced meanwhile is left alone.
        if (const auto now = IdentityOf(AT_FDCWD, made.path); now && *now == made.identity) {
            present.push_back(made.path);
        }
    }
    // Deepest first: what a folder holds goes before the folder.
    std::sort(present.begin(), present.end(), [](const std::string& a, const std::string& b) {
        const auto depth = [](const std::string& path) { return std::count(path.begin(), path.end(), '/'); };
        // Depth counts '/', so "/tmp/a/b" (three) comes before "/tmp/a" (two). Names break ties,
        // which keeps the order fixed.
        return depth(a) != depth(b) ? depth(a) > depth(b) : a < b;
    });
    const std::set<std::string> ours(present.begin(), present.end());
    std::set<std::string> removed;
    std::vector<std::string> kept;
    for (const std::string& path : present) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) {
            continue;
        }
        if (!S_ISDIR(info.st_mode)) {
            if (::unlink(path.c_str()) == 0) {
                removed.insert(path);
            }
        } else if (::rmdir(path.c_str()) == 0) {
            removed.insert(path);
        } else {
            std::vector<std::string> others;
            std::error_code failed;
            for (fs::directory_iterator it(path, failed), end; !failed && it != end; it.increment(failed)) {
                // Entries of ours that could not be removed are not counted as others, so a folder
                // holding only those is not reported.
                if (!ours.contains(it->path().string())) {
                    others.push_back(it->path().filename().string());
                }
            }
            if (!others.empty()) {
                kept.push_back(path + " (it holds " + Listed(others) + ")");
            }
        }
    }
    std::vector<std::string> left;
    // Lists only the topmost entries removed: removing "/tmp/a" and "/tmp/a/x" reports just
    // "/tmp/a".
    for (const std::string& path : removed) {
        if (!removed.contains(fs::path(path).parent_path().string())) {
            left.push_back(path);
        }
    }
    std::vector<std::string> unfollowed;
    for (const SUnfollowed& call : m_unfollowed) {
        const auto now = IdentityOf(AT_FDCWD, call.path);
        struct stat info {};
        // With no path known, only the call is reported.
        if (call.path.empty()) {
            unfollowed.push_back(call.call);
        } else if (now && ::lstat(call.path.c_str(), &info) == 0 && info.st_uid == ::geteuid() &&
                   (now->born.tv_sec == 0 || now->born.tv_sec > call.noted.tv_sec ||
                    (now->born.tv_sec == call.noted.tv_sec && now->born.tv_nsec >= call.noted.tv_nsec))) {
            unfollowed.push_back(call.path + " (" + call.call + ")");
        }
    }
    std::vector<std::string> lines;
    if (!left.empty()) {
        lines.push_back("left in the shared temporary folders (removed now): " + Listed(left));
    }
    if (!kept.empty()) {
        lines.push_back(
            "left in the shared temporary folders and kept, as they hold what the test did not make: " +
            Listed(kept));
    }
    if (!m_changed.empty()) {
        lines.push_back(
            "changed in the shared temporary folders what the test did not make (left as it is): " +
            Listed(m_changed));
    }
    if (!unfollowed.empty()) {
        lines.push_back(
            "made in the shared temporary folders by calls the launcher could not follow (left as they "
            "are): " +
            Listed(unfollowed));
    }
    return lines;
}

}  // namespace run_test
