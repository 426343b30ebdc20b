// The application environment: the one settings key of the program under the machine and the user
// roots of the settings store, the values stored there by id, and the folders and files derived
// from them.
//
// Value ids up to 1000 name values of the machine key (read only), ids from 1001 on values of the user
// key. Every function returns 0 on success, -1 on failure and -2 for a folder value that cannot be
// read; none shows a message. Folder values are absolute POSIX paths; folder texts carry no trailing
// "/" unless they are the root. Everything here is process-wide state kept for the whole run; a
// mutex guards it, though the program calls it from the user-interface thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace settings {
class Key;
class Store;
}  // namespace settings

// Value types of SRegValueBuffer, numbered as the registry numbers them.
enum ERegValueType : std::uint32_t {
    kRegNone = 0,
    kRegSz = 1,      // text, stored with its terminating zero
    kRegBinary = 3,  // bytes
    kRegDword = 4,   // 32-bit number, little-endian
};

// Value ids of the two tables.
enum ERegValueId : int {
    kRegIdMachineDefault = 0,
    kRegIdProgramPath = 1,
    kRegIdLanguage = 2,
    kRegIdDataPath = 3,    // the common data folder
    kRegIdSharedPath = 4,  // the shared network folder
    kRegIdUserDataPath = 1002,
    kRegIdUserDefinedPath = 1003,
    kRegIdPropObjSourceDir = 1004,
    kRegIdUserDefault1 = 1005,
    kRegIdUserDefault2 = 1006,
    kRegIdTutorials = 1007,
};

// A value holds at most this many bytes, a text's terminating zero included: room for the longest
// path the program accepts. Longer values cannot be read, and writes of longer texts are refused.
inline constexpr std::uint32_t kRegValueMaxBytes = 4095;

// The transfer record of one value. Value-initialise it (SRegValueBuffer buffer{};) before use.
struct SRegValueBuffer {
    struct SHalf {
        std::uint32_t type;                // ERegValueType
        char data[kRegValueMaxBytes + 1];  // the value's bytes; a text ends in a zero
        std::uint32_t size;                // bytes used in data, a text's zero included
    };
    SHalf read;   // filled by ReadRegValue
    SHalf write;  // read by WriteRegValue
};

// Replaces the settings store the environment works on (start-up, tests) and forgets the kept key
// path, the open keys and the folder cache. Without a call the store of the process's environment
// (settings::Store::OpenFromEnvironment) is loaded on first use.
void SetAppSettingsStore(std::unique_ptr<settings::Store> store);

// The store the environment works on (loaded on first use). Services that read or write values of
// their own under other keys or by name open them here. Valid until the next SetAppSettingsStore.
settings::Store& GetAppSettingsStore();

// "Software\Harvane\Zephra\3.2\CAD", built on first request and kept.
std::string GetAppRegistryKey();

// Opens the machine key for reading and creates (or opens) the user key; each at most once. A newly
// created user key receives the settings of version 3.0 ("Software\Harvane\Zephra\3.0"), which are
// deleted after a good copy. The user key is made even when the machine key is missing, so user
// settings are never lost; the result is then still -1. 0 when both keys are open.
int OpenAppRegistryKeys();

// Reads the value of the id into buffer.read: 0, or -1 (unknown id, missing value, value longer than
// kRegValueMaxBytes).
int ReadRegValue(SRegValueBuffer& buffer, int id);
// Writes buffer.write (type, data, size) under the name of the id: 0, or -1 (unknown or machine id,
// size beyond kRegValueMaxBytes, a number whose size is not 4, a failed store write).
int WriteRegValue(SRegValueBuffer& buffer, int id);
// The value name of the id ("" for an unnamed default value) and the open key that holds it; null
// when the id is in neither table or its key is not open.
const char* GetRegValueKey(int id, settings::Key*& key);

// Reads a folder value: 0 with folder filled (and kept for later reads of the id); -2 when the value
// cannot be read; -1, not kept, when it is no text or no clean absolute path (relative, a ".."
// component, a control character).
int ReadRegFolder(SRegValueBuffer& buffer, std::string& folder, int id);
// Writes the text as the user value "DataPath" (id 1002): 0 or -1 as WriteRegValue.
int WriteUserDataPath(SRegValueBuffer& buffer, const std::string& text);

// Builds the user data folder "<user data home>/Harvane/Zephra 3", stores it as the user value
// "DataPath" and creates it (mode 0700), and keeps it as the user data folder of the run, also when
// the user settings cannot store it. Run at every start-up, so the stored value follows the current
// user's folder. A folder that is not this user's (WhyNotOwnFolder: another user's home) is neither
// stored nor made, and the run has no user data folder; nor has it when the folder cannot be made.
// Does nothing when the user has no data home.
void InitUserDataFolder();
// Why the run has no user data folder although the user has a data home (the folder is another
// user's, or it cannot be made), as a clause naming the folder in the way; "" otherwise.
std::string DescribeUserDataFolderProblem();

// The machine "DataPath"; "" when it cannot be read.
std::string GetCommonDataFolder();
// Why there is no common data folder, for the message that ends start-up: the machine settings file
// could not be read (its path and the reason), or its "DataPath" is missing, empty, no clean absolute
// folder or names no folder that is there (naming the file and the key it is read from). "" when the
// folder is there.
std::string DescribeCommonDataFolderProblem();
// Common data folder + "/SOD/"; "" when there is no common data folder.
std::string GetLibraryFolder();
// Common data folder + "/Help"; "" when there is no common data folder.
std::string GetHelpFolder();
// Shared network folder + "/Library Upgrades/"; "" when "SharedPath" cannot be read.
std::string GetLibraryUpgradeFolder();
// The user data folder of this run (InitUserDataFolder), followed by "/" when asked; before
// InitUserDataFolder has run, the user value "DataPath"; "" when there is none.
std::string GetUserDataFolder(bool withTrailingSlash);
// User data folder + "ZPHFaultSender.dmp" / "ZPHFaultSender.ini"; "" without a user data folder, so
// that no crash file lands anywhere else.
std::string GetCrashDumpPath();
// The name of the crash record file beside the report ("ZPHFaultSender.dmp").
std::string GetCrashDumpFileName();
std::string GetCrashIniPath();
// The machine value "SupportAddress"; "" when it is not set.
std::string GetSupportAddress();
