/*
 * Keeps one process-wide record, guarded by a mutex, of the settings store, the program's key
 * path, the opened machine and user keys, a cache of checked folder values and the run's user data
 * folder. Each public function takes the lock and calls a ...Locked helper, so helpers can call
 * one another without locking again. Values pass through SRegValueBuffer: reads turn the store's
 * typed value into raw bytes with a type tag, and writes turn them back. Folder values are checked
 * and cached per id, and a successful write of an id drops its cache entry. SetAppSettingsStore
 * resets all of it, and InitUserDataFolder fixes the user data folder for the run.
 */
#include "services/app_environment.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>
#include <type_traits>
#include <variant>

#include "platform/paths/known_folders.h"
#include "platform/paths/own_folder.h"
#include "platform/paths/user_variables.h"
#include "platform/registry/settings_store.h"
#include "services/product_version.h"

namespace {

// Names of the values by id: the machine table (ids up to 1000), then the user table.
struct SValueName {
    int id;
    const char* name;
};
// FindName returns the first match. The unnamed default has the name "", which is not the null
// that means an unknown id.
constexpr SValueName kMachineValues[] = {
    {kRegIdMachineDefault, ""},   {kRegIdProgramPath, "ProgramPath"}, {kRegIdLanguage, "Language"},
    {kRegIdDataPath, "DataPath"}, {kRegIdSharedPath, "SharedPath"},
};
// The user "DataPath" shares its name with the machine one. The id range picks the key, so the two
// are different values.
constexpr SValueName kUserValues[] = {
    {kRegIdUserDataPath, "DataPath"},
    {kRegIdUserDefinedPath, "UserDefinedPath"},
    {kRegIdPropObjSourceDir, "PropObjSourceDir"},
    {kRegIdUserDefault1, ""},
    {kRegIdUserDefault2, ""},
    {kRegIdTutorials, "Tutorials"},
};
// Ids at or below this search the machine table and read the machine key. Higher ids use the user
// table and the user key.
constexpr int kLastMachineId = 1000;

// Scans linearly and returns null when no entry has the id.
template <std::size_t N>
const char* FindName(const SValueName (&table)[N], int id) {
    for (const SValueName& entry : table) {
        if (entry.id == id) {
            return entry.name;
        }
    }
    return nullptr;
}

// Everything the environment keeps for the run.
struct SEnvironment {
    std::mutex mutex;
    std::unique_ptr<settings::Store> store;  // loaded on first use unless set
    std::string keyPath;                     // the application key path, once built
    settings::Key machineKey;                // open when machineOpen
    settings::Key userKey;                   // open when userOpen
    bool machineOpen = false;
    bool userOpen = false;
    // Holds only values that passed ReadFolderLocked's checks. A successful write erases that id's
    // entry, and SetAppSettingsStore clears them all.
    std::map<int, std::string> folderCache;  // folder values read so far, by id
    // The user data folder of this run, as InitUserDataFolder made it: the crash files and reports go
    // there whether or not the user settings could store it.
    bool userDataFolderInitialised = false;
    std::string userDataFolder;
    std::string userDataFolderProblem;  // why there is none: the folder is not this user's or cannot be made
};

// Allocated on first call and never destroyed, so a call made while static objects are destroyed
// at exit still finds a live mutex.
SEnvironment& Environment() {
    static SEnvironment* environment = new SEnvironment;  // never freed: used until the process ends
    return *environment;
}

// Caller holds the mutex. Loads the store from the process environment only when
// SetAppSettingsStore has set none.
settings::Store& StoreLocked(SEnvironment& env) {
    if (!env.store) {
        env.store = std::make_unique<settings::Store>(settings::Store::OpenFromEnvironment());
    }
    return *env.store;
}

// Built once and kept until SetAppSettingsStore clears it. One trailing separator is dropped
// before the version part, so a product name "Pro/" gives "...\Pro\3.2\CAD" with no doubled
// separator.
std::string AppKeyPathLocked(SEnvironment& env) {
    if (env.keyPath.empty()) {
        std::string path = "Software\\Harvane\\" + GetProductName();
        if (!path.empty() && (path.back() == '\\' || path.back() == '/')) {
            path.pop_back();
        }
        env.keyPath = path + "\\3.2\\CAD";
    }
    return env.keyPath;
}

// Carries the settings of version 3.0 into the newly created user key's parent.
void MigrateOldUserSettings(settings::Hive& user) {
    const std::string product = "Software\\Harvane\\" + GetProductName();
    const std::string oldKey = product + "\\3.0";
    const std::string newKey = product + "\\3.2";
    settings::Key old;
    // Without an old key there is nothing to carry over. The old tree is deleted only after a good
    // copy, so a failed copy leaves the old settings in place.
    if (user.OpenKey(oldKey, old) != settings::Result::kOk) {
        return;
    }
    if (user.CopyKeyTree(oldKey, newKey) == settings::Result::kOk) {
        user.DeleteKeyTree(oldKey);
    }
}

// Each key is opened at most once per store, and a missing machine key is tried again on the next
// call. A machine failure only sets -1, so the user key is still created; a user failure returns
// -1 at once. Migration runs only when CreateKey reports that it made the key.
int OpenKeysLocked(SEnvironment& env) {
    settings::Store& store = StoreLocked(env);
    const std::string path = AppKeyPathLocked(env);
    int result = 0;
    if (!env.machineOpen) {
        if (store.Machine().OpenKey(path, env.machineKey) == settings::Result::kOk) {
            env.machineOpen = true;
        } else {
            result = -1;
        }
    }
    if (!env.userOpen) {
        bool created = false;
        if (store.User().CreateKey(path, env.userKey, &created) != settings::Result::kOk) {
            return -1;
        }
        env.userOpen = true;
        if (created) {
            MigrateOldUserSettings(store.User());
        }
    }
    return result;
}

// The result of opening the keys is not checked; the open flags decide instead. Returns the value
// name and sets key, or returns null with key null when the id is in neither table or its key is
// not open. The unnamed default gives "", not null.
const char* ValueKeyLocked(SEnvironment& env, int id, settings::Key*& key) {
    OpenKeysLocked(env);
    key = nullptr;
    const char* name = id <= kLastMachineId ? FindName(kMachineValues, id) : FindName(kUserValues, id);
    if (name == nullptr) {
        return nullptr;
    }
    if (id <= kLastMachineId ? env.machineOpen : env.userOpen) {
        key = id <= kLastMachineId ? &env.machineKey : &env.userKey;
    }
    return key != nullptr ? name : nullptr;
}

// Caller holds the mutex. On any -1, buffer.read may be partly filled or left as it was.
int ReadValueLocked(SEnvironment& env, SRegValueBuffer& buffer, int id) {
    settings::Key* key = nullptr;
    const char* name = ValueKeyLocked(env, id, key);
    if (name == nullptr) {
        return -1;
    }
    settings::Value value;
    if (key->ReadValue(name, value) != settings::Result::kOk) {
        return -1;
    }
    SRegValueBuffer::SHalf& half = buffer.read;
    return std::visit(
        [&half](const auto& held) -> int {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, settings::UnknownValue>) {
                return -1;  // a form the settings do not read, such as a boolean or a negative number
            } else if constexpr (std::is_same_v<T, std::uint32_t>) {
                // The number is stored little-endian: 0x12345678 gives the bytes 78 56 34 12.
                half.type = kRegDword;
                for (std::size_t i = 0; i < 4; ++i) {
                    half.data[i] = static_cast<char>((held >> (8 * i)) & 0xFFu);
                }
                half.size = 4;
            } else {
                // Text and bytes share this path. Text counts its terminating zero in size and
                // bytes do not: "abc" gives size 4, while three binary bytes give size 3. A zero
                // follows either; it fits because data has one byte more than kRegValueMaxBytes.
                const bool text = std::is_same_v<T, std::string>;
                const std::size_t size = held.size() + (text ? 1 : 0);
                // Refuses rather than truncating. A 4095-character text needs 4096 bytes and is
                // refused, so the longest readable text has 4094 characters.
                if (size > kRegValueMaxBytes) {
                    return -1;
                }
                half.type = text ? kRegSz : kRegBinary;
                if (!held.empty()) {
                    std::memcpy(half.data, held.data(), held.size());
                }
                half.data[held.size()] = '\0';
                half.size = static_cast<std::uint32_t>(size);
            }
            return 0;
        },
        value);
}

int WriteValueLocked(SEnvironment& env, SRegValueBuffer& buffer, int id) {
    if (id <= kLastMachineId) {
        return -1;  // the machine key is only read
    }
    settings::Key* key = nullptr;
    const char* name = ValueKeyLocked(env, id, key);
    const SRegValueBuffer::SHalf& half = buffer.write;
    // Both the id and the size must pass before anything is written.
    if (name == nullptr || half.size > kRegValueMaxBytes) {
        return -1;
    }
    settings::Result result = settings::Result::kBadArgument;
    switch (half.type) {
        case kRegSz: {
            std::size_t length = half.size;
            // Only one trailing zero is dropped, and any earlier zeros stay in the text. "abc\0"
            // (size 4) and "abc" (size 3) both store "abc", and size 0 stores an empty text.
            if (length > 0 && half.data[length - 1] == '\0') {
                --length;  // the terminating zero is not part of the text
            }
            result = key->WriteString(name, std::string_view(half.data, length));
            break;
        }
        case kRegDword: {
            if (half.size != 4) {
                return -1;
            }
            std::uint32_t number = 0;
            for (std::size_t i = 0; i < 4; ++i) {
                // Each byte is made unsigned before the shift, so a byte such as 0x80 does not
                // sign-extend into the higher bits.
                number |= static_cast<std::uint32_t>(static_cast<unsigned char>(half.data[i])) << (8 * i);
            }
            result = key->WriteNumber(name, number);
            break;
        }
        case kRegBinary:
            result = key->WriteBytes(name, settings::Bytes(half.data, half.data + half.size));
            break;
        default:
            return -1;
    }
    if (result != settings::Result::kOk) {
        return -1;
    }
    env.folderCache.erase(id);  // a later folder read sees the new value
    return 0;
}

// Returns -2 when the value cannot be read and -1 when it is not text or fails the path check.
// Only values that pass are cached, so a bad value is checked again on every call.
int ReadFolderLocked(SEnvironment& env, SRegValueBuffer& buffer, std::string& folder, int id) {
    if (const auto cached = env.folderCache.find(id); cached != env.folderCache.end()) {
        folder = cached->second;
        return 0;
    }
    if (ReadValueLocked(env, buffer, id) != 0) {
        return -2;
    }
    if (buffer.read.type != kRegSz) {
        return -1;
    }
    // A text read always has a size of at least 1 because size counts the zero, so size - 1 is the
    // text length.
    std::string text(buffer.read.data, buffer.read.size - 1);
    // An embedded zero counts as a control character: the folder must be the whole value.
    if (text.find('\0') != std::string::npos || !paths::IsCleanAbsolutePath(text)) {
        return -1;
    }
    // Trailing slashes go but the root stays: "/opt/x//" becomes "/opt/x", and "/" stays "/".
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    env.folderCache[id] = text;
    folder = text;
    return 0;
}

// Why a folder text is not taken as a folder, as the end of a sentence about the setting: it is named
// for what it is. The text is shown with its control characters as "?".
std::string WhyNotAFolder(std::string_view text) {
    std::string shown;
    bool control = false;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        control = control || byte < 0x20 || byte == 0x7F;
        shown += byte < 0x20 || byte == 0x7F ? '?' : c;
    }
    // The checks run in order (not absolute, control character, too long, otherwise ".."), and the
    // first that applies gives the reason. For example, "data" followed by a tab gives "(data?) is
    // not an absolute folder".
    if (text.empty() || text[0] != '/') {
        return "(" + shown + ") is not an absolute folder";
    }
    if (control) {
        return "(" + shown + ") holds a control character";
    }
    if (text.size() > paths::kMaxPathBytes) {
        return "is longer than " + std::to_string(paths::kMaxPathBytes) + " bytes";
    }
    // Absolute, but through ".." the folder it names depends on the links on the way: it is not taken.
    return "(" + shown + ") names its folder through \"..\"; write the folder without \"..\"";
}

// Why nothing usable as a folder is at `folder`, as the end of a sentence about the setting that names
// it; "" when a folder (or a link to one) is there.
std::string WhyNoFolderThere(const std::string& folder) {
    struct stat info {};
    // stat follows links, so a link to a folder counts as a folder. ENOENT and ENOTDIR get their
    // own clauses; any other error adds the system's text.
    if (::stat(folder.c_str(), &info) != 0) {
        const int error = errno;
        return error == ENOENT ? "names a folder that does not exist"
               : error == ENOTDIR
                   ? "names a folder inside a file"
                   : "names a folder that cannot be reached: " + std::string(std::strerror(error));
    }
    if (S_ISDIR(info.st_mode)) {
        return {};
    }
    return S_ISREG(info.st_mode)    ? "names a file, not a folder"
           : S_ISFIFO(info.st_mode) ? "names a named pipe (FIFO), not a folder"
                                    : "names something that is not a folder";
}

// Takes the lock itself and turns both -1 and -2 into "", so callers cannot tell a missing value
// from a bad one.
std::string FolderOrEmpty(int id) {
    SEnvironment& env = Environment();
    std::lock_guard lock(env.mutex);
    SRegValueBuffer buffer{};
    std::string folder;
    return ReadFolderLocked(env, buffer, folder, id) == 0 ? folder : std::string();
}

// GetUserDataFolder(true) ends in "/" unless it is empty, so the prefix and suffix form a file
// name inside that folder.
std::string CrashFilePath(const char* suffix) {
    const std::string folder = GetUserDataFolder(true);
    return folder.empty() ? std::string() : folder + GetProductPrefix() + suffix;
}

}  // namespace

void SetAppSettingsStore(std::unique_ptr<settings::Store> store) {
    SEnvironment& env = Environment();
    std::lock_guard lock(env.mutex);
    // The keys are reset before the store is replaced, so no key from the old store stays marked
    // open. Clearing userDataFolderInitialised makes GetUserDataFolder read the stored value again
    // until InitUserDataFolder runs.
    env.machineKey = settings::Key();
    env.userKey = settings::Key();
    env.machineOpen = false;
    env.userOpen = false;
    env.keyPath.clear();
    env.folderCache.clear();
    env.userDataFolderInitialised = false;
    env.userDataFolder.clear();
    env.userDataFolderProblem.clear();
    env.store = std::move(store);
}

settings::Store& GetAppSettingsStore() {
    SEnvironment& env = Environment();
    std::lock_guard lock(env.mutex);
    return StoreLocked(env);
}

std::string GetAppRegistryKey() {
    SEnvironment& env = Environment();
    std::lock_guard lock(env.mutex);
    return AppKeyPathLocked(env);
}

int OpenAppRegistryKeys() {
    SEnvironment& env = Environment();
    std::lock_guard lock(env.mutex);
    return OpenKeysLocked(env);
}

int ReadRegValue(SRegValueBuffer& buffer, int id) {
    SEnvironment& env = Environment();
    std::lock_guard lock(env.mutex);
    return ReadValueLocked(env, buffer, id);
}

int WriteRegValue(SRegValueBuffer& buffer, int id) {
    SEnvironment& env = Environment();
    std::lock_guard lock(env.mutex);
    return WriteValueLocked(env, buffer, id);
}

const char* GetRegValueKey(int id, settings::Key*& key) {
    SEnvironment& env = Environment();
    std::lock_guard lock(env.mutex);
    return ValueKeyLocked(env, id, key);
}

int ReadRegFolder(SRegValueBuffer& buffer, std::string& folder, int id) {
    SEnvironment& env = Environment();
    std::lock_guard lock(env.mutex);
    return ReadFolderLocked(env, buffer, folder, id);
}

int WriteUserDataPath(SRegValueBuffer& buffer, const std::string& text) {
    // Texts of at most 4094 bytes fit. The zero is copied and counted, as kRegSz values carry it.
    if (text.size() + 1 > kRegValueMaxBytes) {
        return -1;
    }
    buffer.write.type = kRegSz;
    std::memcpy(buffer.write.data, text.c_str(), text.size() + 1);
    buffer.write.size = static_cast<std::uint32_t>(text.size() + 1);
    return WriteRegValue(buffer, kRegIdUserDataPath);
}

void InitUserDataFolder() {
    const std::string home = paths::UserDataHome(false);
    if (home.empty()) {
        return;
    }
    const std::string folder = paths::JoinPath(paths::JoinPath(home, "Harvane"), GetProductName() + " 3");
    // Ownership is checked first, and WhyNothingIsSaved is asked only when that passes, so problem
    // holds the first reason found.
    std::string problem = paths::WhyNotOwnFolder(folder);
    if (problem.empty()) {
        problem = paths::WhyNothingIsSaved();
    }
    if (problem.empty()) {
        // This runs before the lock below is taken, because WriteRegValue locks the same mutex and
        // std::mutex is not recursive. A failed CreateFolderTree fills problem, which then drops
        // the folder for the run.
        SRegValueBuffer buffer{};
        WriteUserDataPath(buffer, folder);  // a settings file that cannot be written keeps an older value
        // A folder that cannot be made is the run's one reason for keeping no reports: told once at
        // start-up, not again by every report that would go there.
        paths::CreateFolderTree(folder, 0700, &problem);
    }
    SEnvironment& env = Environment();
    std::lock_guard lock(env.mutex);
    // Recorded even when problem is set, so GetUserDataFolder returns "" for the run rather than
    // an older stored value.
    env.userDataFolderInitialised = true;
    env.userDataFolder = problem.empty() ? folder : std::string();
    env.userDataFolderProblem = std::move(problem);
}

std::string DescribeUserDataFolderProblem() {
    SEnvironment& env = Environment();
    std::lock_guard lock(env.mutex);
    return env.userDataFolderProblem;
}

std::string GetCommonDataFolder() {
    return FolderOrEmpty(kRegIdDataPath);
}

std::string DescribeCommonDataFolderProblem() {
    SEnvironment& env = Environment();
    std::lock_guard lock(env.mutex);
    settings::Hive& machine = StoreLocked(env).Machine();
    // A machine settings load failure is reported ahead of any value check. Its first letter is
    // capitalised to start the sentence, so "no such file" becomes "No such file".
    if (machine.LoadResult() != settings::Result::kOk) {
        std::string reason = machine.LoadError();
        if (!reason.empty()) {
            reason[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(reason[0])));
        }
        return "The machine settings could not be read:\n" + reason + ".";
    }
    SRegValueBuffer buffer{};
    std::string folder;
    const int result = ReadFolderLocked(env, buffer, folder, kRegIdDataPath);
    const char* name = FindName(kMachineValues, kRegIdDataPath);
    const std::string setting = "The machine setting \"" + std::string(name) + "\"";
    const std::string where = "\nIt is read from the machine settings" +
                              (machine.FilePath().empty() ? std::string() : " file " + machine.FilePath()) +
                              ", key " + AppKeyPathLocked(env) + ".";
    // A value that passed the folder checks is judged by whether something is there; the result is
    // "" when a folder or a link to one exists.
    if (result == 0) {
        // A setting that names no folder is the setting's fault, not a missing library's.
        const std::string missing = WhyNoFolderThere(folder);
        return missing.empty() ? std::string() : setting + " (" + folder + ") " + missing + "." + where;
    }
    settings::Value value;
    // Otherwise the raw value is read again to tell why. It is missing or its key is not open, or
    // it is not a text, or it is empty, or it is a text that failed the path check.
    if (!env.machineOpen || env.machineKey.ReadValue(name, value) != settings::Result::kOk) {
        return setting + " is missing." + where;
    }
    const std::string* text = std::get_if<std::string>(&value);
    if (text == nullptr) {
        return setting + " is not a text." + where;
    }
    if (text->empty()) {
        return setting + " is empty." + where;
    }
    return setting + " " + WhyNotAFolder(*text) + "." + where;
}

std::string GetLibraryFolder() {
    const std::string common = GetCommonDataFolder();
    return common.empty() ? std::string() : paths::JoinPath(common, "SOD/");
}

std::string GetHelpFolder() {
    const std::string common = GetCommonDataFolder();
    return common.empty() ? std::string() : paths::JoinPath(common, "Help");
}

std::string GetLibraryUpgradeFolder() {
    const std::string shared = FolderOrEmpty(kRegIdSharedPath);
    return shared.empty() ? std::string() : paths::JoinPath(shared, "Library Upgrades/");
}

std::string GetUserDataFolder(bool withTrailingSlash) {
    std::string folder;
    {
        SEnvironment& env = Environment();
        std::lock_guard lock(env.mutex);
        // After InitUserDataFolder the kept folder is used, even when it is empty. Before it, the
        // stored user value is read, and any failure leaves folder empty.
        if (env.userDataFolderInitialised) {
            folder = env.userDataFolder;
        } else {
            SRegValueBuffer buffer{};
            ReadFolderLocked(env, buffer, folder, kRegIdUserDataPath);
        }
    }
    // A root "/" already ends in "/" and gets nothing added.
    if (withTrailingSlash && !folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

std::string GetCrashDumpPath() {
    const std::string folder = GetUserDataFolder(true);
    return folder.empty() ? std::string() : folder + GetCrashDumpFileName();
}
std::string GetCrashDumpFileName() {
    return GetProductPrefix() + "FaultSender.dmp";
}
std::string GetCrashIniPath() {
    return CrashFilePath("FaultSender.ini");
}

std::string GetSupportAddress() {
    SEnvironment& env = Environment();
    std::lock_guard lock(env.mutex);
    // Reads by literal name, outside the id tables. Returns "" when the machine key is not open or
    // the read fails.
    OpenKeysLocked(env);
    std::string address;
    if (!env.machineOpen || env.machineKey.ReadString("SupportAddress", address) != settings::Result::kOk) {
        return {};
    }
    return address;
}
