// The journal of a library install, and the stamps by which it knows each folder and file it makes or
// moves.
//
// Journal (Saved/upgrade.journal, written whole to a new name and renamed into place):
//   zephra-library-swap 4
//   staging .upgrade-XXXXXX <device>:<inode>
//   replace <stamp of the file moved in> <stamp of the live file moved to Saved/> <name>
//   add <stamp of the file moved in> <name>
//   committed                      (only once the new library is in place and opened)
//   end
// The staging line comes first, before the folder is made (then without its "<device>:<inode>"), and
// is stamped once the folder is made; the file lines come when the staged files are about to move.
// A file stamp is "<size> <CRC-32 as 8 hex digits> <device>:<inode>". A file is the one a stamp names
// only when all four agree: a rename keeps the device and inode, and the size and CRC tell a file that
// was written anew in the same place. Journals of earlier programs ("zephra-library-swap 3": no stamp
// of the staging folder; "zephra-library-swap 2": one stamp per line and no commit mark;
// "zephra-library-swap 1": names only) are read with the stamps they lack unknown, and nothing without
// a stamp is ever moved or removed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr const char* kBackupFolderName = "Saved";
inline constexpr const char* kJournalFileName = "upgrade.journal";
inline constexpr const char* kJournalTempName = "upgrade.journal.new";
inline constexpr const char* kStagingFolderPrefix = ".upgrade-";

struct SFileStamp {
    bool known = false;        // false: a journal of an earlier program gave none
    std::uint64_t size = 0;    // bytes (of the link's text for a symbolic link)
    std::uint32_t crc = 0;     // CRC-32 of those bytes
    std::uint64_t device = 0;  // st_dev
    std::uint64_t inode = 0;   // st_ino
    bool operator==(const SFileStamp&) const = default;
};

// The stamp of the regular file or symbolic link at `path` (a link is never followed); none for
// anything else, or when it cannot be read.
std::optional<SFileStamp> StampOf(const std::string& path);

// True when a regular file or link is at `path` and it is the one `stamp` names.
bool IsStampedFile(const std::string& path, const SFileStamp& stamp);

// The identity of a folder, by which recovery knows the staging folder the installer made from one
// that has taken its name since.
struct SFolderStamp {
    bool known = false;        // false: not made yet, or a journal of an earlier program gave none
    std::uint64_t device = 0;  // st_dev
    std::uint64_t inode = 0;   // st_ino
    bool operator==(const SFolderStamp&) const = default;
};

// The stamp of the folder at `path` (a link is never followed); none for anything else.
std::optional<SFolderStamp> FolderStampOf(const std::string& path);

struct SSwappedFile {
    std::string name;    // bare name in the library folder
    SFileStamp movedIn;  // the staged file the swap moved into the library folder
    SFileStamp saved;    // the live file the swap moved to Saved/ ("replace" entries only)
};

// The format of the journals this program writes, and the first that stamps the staging folder.
inline constexpr int kJournalFormat = 4;

struct SSwapJournal {
    int format = kJournalFormat;  // of the journal read: earlier ones lack stamps
    std::string stagingName;
    SFolderStamp staging;                // not known: the folder is not made yet (or an earlier journal's)
    std::vector<SSwappedFile> replaced;  // a live file of the name was moved to Saved/
    std::vector<SSwappedFile> added;     // no live file of the name existed
    bool committed = false;              // the new library is in place: only the clean-up is left
};

// True for ".upgrade-" followed by at least one character and no "/".
bool IsStagingName(const std::string& name);

std::string FormatJournal(const SSwapJournal& journal);
// False unless the text is a whole journal (up to "end") whose every name is bare.
bool ParseJournal(const std::string& text, SSwapJournal& journal);
