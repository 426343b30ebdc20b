// What the record of a run (CCreationRecord) notes of the entries the test makes in the shared temporary
// folders, written to a file in the run's own folder as it is noted, so that it outlives the process
// that noted it: killed, its notes are settled by the process of the launcher that watched it, or by a
// later run in the same temporary folder. Noted: each entry the test made there, by its file system,
// inode and birth, so that only that same entry is ever removed, and where the test moved it; what the
// test changed there that it did not make (a rename over another's entry, or of one), which is named and
// left as it is; and the calls the launcher could not follow, whose entries are named and left.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace run_test {

// Which entry a path holds: the same file as long as these are the same.
struct SIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    timespec born{};  // {0, 0} where the file system does not tell
    bool operator==(const SIdentity& other) const {
        return device == other.device && inode == other.inode && born.tv_sec == other.born.tv_sec &&
               born.tv_nsec == other.born.tv_nsec;
    }
};

// The identity of the entry `name` in `folder` (a descriptor; "" names the descriptor's own file), not
// through a link it is; nullopt where there is none.
std::optional<SIdentity> IdentityOf(int folder, const std::string& name);

class CRecordNotes {
public:
    // The notes kept in `file`: those noted there already, and those noted from now on.
    explicit CRecordNotes(std::filesystem::path file);
    CRecordNotes(const CRecordNotes&) = delete;
    CRecordNotes& operator=(const CRecordNotes&) = delete;
    ~CRecordNotes();

    // The test made the entry `path`, which is `identity`.
    void Made(const std::string& path, const SIdentity& identity);
    // What the test made at `path`, with what it holds, is gone again (a call it was made for was given
    // up).
    void Unmade(const std::string& path);
    // The test moved the entry at `from`, one it made, with what it holds, to `to`.
    void Moved(const std::string& from, const std::string& to);
    // Whether `path` holds, as `identity`, an entry the test made.
    bool IsMade(const std::string& path, const SIdentity& identity) const;
    // The test changed `what` there, which it did not make (a rename over another's entry).
    void Changed(const std::string& what);
    // A call of the test's to make the entry `path` (empty where it could not be read) that the
    // launcher could not follow: `call` names it.
    void Unfollowed(const std::string& path, const std::string& call);

    // Removes what the test made that is there as it made it, deepest first (a folder once empty of
    // all but what the test made), and says what was left: lines for the launcher's report, none when
    // nothing was.
    std::vector<std::string> Settle();

private:
    struct SMade {
        std::string path;
        SIdentity identity;
    };
    struct SUnfollowed {
        std::string path;
        std::string call;
        timespec noted{};
    };

    void Append(const std::vector<std::string>& fields);
    void Apply(const std::vector<std::string>& fields);
    void Move(const std::string& from, const std::string& to);

    std::filesystem::path m_file;
    int m_writer = -1;  // opened at the first note
    std::vector<SMade> m_made;
    std::vector<std::string> m_changed;
    std::vector<SUnfollowed> m_unfollowed;
};

}  // namespace run_test
