#include "platform/paths/writes_under_way.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace paths {

namespace {

constexpr std::string_view kRecordPrefix = "write-";
constexpr std::size_t kSuffixDigits = 8;
// A file name's longest length: a temporary beside a file of a long name shortens what it repeats.
constexpr std::size_t kMaxNameBytes = NAME_MAX;

std::mutex g_mutex;
std::condition_variable g_changed;
int g_underWay = 0;     // writes under way
bool g_held = false;    // the process ends: no write begins
std::string g_records;  // the record folder, "" for none
std::atomic<unsigned> g_recordCount{0};

}  // namespace

CWriteUnderWay::CWriteUnderWay() {
    std::unique_lock lock(g_mutex);
    g_changed.wait(lock, [] { return !g_held; });
    ++g_underWay;
}

CWriteUnderWay::~CWriteUnderWay() {
    {
        const std::lock_guard lock(g_mutex);
        --g_underWay;
    }
    g_changed.notify_all();
}

bool HoldWritesForTheEnd() {
    const std::lock_guard lock(g_mutex);
    g_held = g_underWay == 0;
    return g_held;
}

void WaitUntilNoWriteIsUnderWay() {
    std::unique_lock lock(g_mutex);
    g_changed.wait(lock, [] { return g_underWay == 0; });
}

void SetRecordFolder(const std::string& folder) {
    const std::lock_guard lock(g_mutex);
    g_records = folder;
}

std::string TemporaryName(std::string_view target, unsigned suffix) {
    char digits[kSuffixDigits + 1];
    std::snprintf(digits, sizeof digits, "%08x", suffix);
    const std::size_t room = kMaxNameBytes - 2 - kSuffixDigits;
    return "." + std::string(target.substr(0, room)) + "." + digits;
}

bool IsTemporaryName(std::string_view name) {
    if (name.size() < 3 + kSuffixDigits || name.size() > kMaxNameBytes || name.front() != '.' ||
        name[name.size() - kSuffixDigits - 1] != '.') {
        return false;
    }
    for (const char c : name.substr(name.size() - kSuffixDigits)) {
        if ((c < '0' || c > '9') && (c < 'a' || c > 'f')) {
            return false;
        }
    }
    return true;
}

std::string RecordTemporary(const std::string& temporary) {
    std::string folder;
    {
        const std::lock_guard lock(g_mutex);
        folder = g_records;
    }
    std::error_code failed;
    const std::filesystem::path named = std::filesystem::absolute(temporary, failed);
    if (folder.empty() || failed) {
        return {};
    }
    const std::string record = folder + "/" + std::string(kRecordPrefix) + std::to_string(++g_recordCount);
    return ::symlink(named.c_str(), record.c_str()) == 0 ? record : std::string();
}

void DropRecord(const std::string& record) {
    if (!record.empty()) {
        ::unlink(record.c_str());
    }
}

void RemoveRecordedTemporaries(const std::string& folder) {
    std::error_code failed;
    for (std::filesystem::directory_iterator it(folder, failed), end; !failed && it != end;
         it.increment(failed)) {
        const std::filesystem::path record = it->path();
        if (record.filename().string().rfind(kRecordPrefix, 0) != 0) {
            continue;
        }
        std::error_code unread;
        const std::filesystem::path temporary = std::filesystem::read_symlink(record, unread);
        const std::string name = temporary.filename().string();
        if (!unread && temporary.is_absolute() && IsTemporaryName(name)) {
            // Judged and removed by its name in the one folder opened for both, the file itself never
            // followed when it is a link.
            const int parent = ::open(temporary.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            struct stat info {};
            if (parent >= 0 && ::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(info.st_mode) && info.st_uid == ::geteuid()) {
                ::unlinkat(parent, name.c_str(), 0);
            }
            if (parent >= 0) {
                ::close(parent);
            }
        }
        ::unlink(record.c_str());
    }
}

}  // namespace paths
