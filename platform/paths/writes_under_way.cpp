#include "platform/paths/writes_under_way.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace paths {

namespace {

constexpr std::string_view kRecordPrefix = "write-";
// A record taken over from a run that ended.
constexpr std::string_view kAdoptedPrefix = "adopted-";
constexpr std::size_t kSuffixDigits = 8;
// A file name's longest length: a temporary beside a file of a long name shortens what it repeats.
constexpr std::size_t kMaxNameBytes = NAME_MAX;

// How often a wait for the writes looks whether they moved.
constexpr std::chrono::milliseconds kLookInterval{100};

struct SWrite {
    unsigned long id;
    pid_t thread;      // the thread that makes it
    std::string what;  // its name in the log
};

std::mutex g_mutex;
std::condition_variable g_changed;
std::vector<SWrite> g_underWay;  // writes under way, oldest first
unsigned long g_nextId = 0;
bool g_held = false;    // the process ends: no write begins
std::string g_records;  // the record folder, "" for none
std::atomic<unsigned> g_recordCount{0};
std::atomic<unsigned long> g_steps{0};  // steps of writes ended
std::atomic<int> g_adoptedLeft{0};      // records taken over whose temporaries are not removed yet

// The processor time a thread of this process has used, in clock ticks, from its line in /proc; 0 for
// one that ended.
unsigned long long ProcessorTicksOf(pid_t thread) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", static_cast<int>(thread));
    std::FILE* file = std::fopen(path, "re");
    if (file == nullptr) {
        return 0;
    }
    char line[1024] = {};
    const std::size_t length = std::fread(line, 1, sizeof line - 1, file);
    std::fclose(file);
    // The fields after the command's name, whose brackets may hold anything: the user and system time
    // are the 12th and 13th.
    const char* rest = std::strrchr(line, ')');
    unsigned long long user = 0;
    unsigned long long system = 0;
    if (rest == nullptr || length == 0 ||
        std::sscanf(rest + 1, " %*c %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %llu %llu", &user, &system) !=
            2) {
        return 0;
    }
    return user + system;
}

// Whether the writes under way moved since `before`, which it updates: a step ended, or a thread that
// makes one used the processor (drawing a PDF's pages, say).
bool Moved(const std::vector<pid_t>& threads, unsigned long long& before) {
    unsigned long long now = g_steps;
    for (const pid_t thread : threads) {
        now += ProcessorTicksOf(thread);
    }
    const bool moved = now != before;
    before = now;
    return moved;
}

std::string Describe(const std::vector<SWrite>& writes) {
    std::vector<std::string> names;
    for (const SWrite& write : writes) {
        if (std::find(names.begin(), names.end(), write.what) == names.end()) {
            names.push_back(write.what);
        }
    }
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : ", ") + name;
    }
    return text;
}

// Removes `temporary` when it is a regular file of this user's, judged and removed by its name in the one
// folder opened for both: the file itself is never followed when it is a link.
void RemoveTemporary(const std::filesystem::path& temporary) {
    const std::string name = temporary.filename().string();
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

}  // namespace

CWriteUnderWay::CWriteUnderWay(std::string what) {
    std::unique_lock lock(g_mutex);
    g_changed.wait(lock, [] { return !g_held; });
    m_id = ++g_nextId;
    g_underWay.push_back({m_id, ::gettid(), std::move(what)});
    ++g_steps;
}

CWriteUnderWay::~CWriteUnderWay() {
    {
        const std::lock_guard lock(g_mutex);
        g_underWay.erase(std::find_if(g_underWay.begin(), g_underWay.end(),
                                      [this](const SWrite& write) { return write.id == m_id; }));
        ++g_steps;
    }
    g_changed.notify_all();
}

void NoteWriteProgress() {
    ++g_steps;
}

bool HoldWritesForTheEnd() {
    const std::lock_guard lock(g_mutex);
    g_held = g_underWay.empty();
    return g_held;
}

std::string DescribeWritesUnderWay() {
    const std::lock_guard lock(g_mutex);
    return Describe(g_underWay);
}

bool WaitUntilNoWriteIsUnderWay(std::chrono::milliseconds stallBound, std::string& stalled) {
    using Clock = std::chrono::steady_clock;
    std::unique_lock lock(g_mutex);
    unsigned long long progress = 0;
    Clock::time_point lastMove = Clock::now();
    bool first = true;
    while (!g_underWay.empty()) {
        std::vector<pid_t> threads;
        for (const SWrite& write : g_underWay) {
            threads.push_back(write.thread);
        }
        lock.unlock();
        // The first look only takes where the writes stand.
        if (Moved(threads, progress) && !first) {
            lastMove = Clock::now();
        }
        first = false;
        lock.lock();
        if (g_underWay.empty()) {
            break;
        }
        if (Clock::now() - lastMove >= stallBound) {
            stalled = Describe(g_underWay);
            return false;
        }
        g_changed.wait_for(lock, kLookInterval);
    }
    return true;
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

bool AdoptRecordedTemporaries(const std::string& folder) {
    std::string records;
    {
        const std::lock_guard lock(g_mutex);
        records = g_records;
    }
    std::vector<std::pair<std::filesystem::path, std::string>> adopted;  // what a record names, its record
    bool left = false;
    std::error_code failed;
    for (std::filesystem::directory_iterator it(folder, failed), end; !failed && it != end;
         it.increment(failed)) {
        const std::filesystem::path record = it->path();
        const std::string name = record.filename().string();
        if (name.rfind(kRecordPrefix, 0) != 0 && name.rfind(kAdoptedPrefix, 0) != 0) {
            continue;
        }
        std::error_code unread;
        const std::filesystem::path temporary = std::filesystem::read_symlink(record, unread);
        if (unread || !temporary.is_absolute() || !IsTemporaryName(temporary.filename().string())) {
            ::unlink(record.c_str());  // names nothing of the program's
            continue;
        }
        const std::string own =
            records.empty() ? std::string()
                            : records + "/" + std::string(kAdoptedPrefix) + std::to_string(++g_recordCount);
        if (own.empty() || ::symlink(temporary.c_str(), own.c_str()) != 0) {
            left = true;  // a later run takes it over
            continue;
        }
        ::unlink(record.c_str());
        adopted.emplace_back(temporary, own);
    }
    if (!adopted.empty()) {
        g_adoptedLeft += static_cast<int>(adopted.size());
        try {
            std::thread([adopted] {
                for (const auto& [temporary, record] : adopted) {
                    RemoveTemporary(temporary);
                    ::unlink(record.c_str());
                    --g_adoptedLeft;
                }
            }).detach();
        } catch (const std::system_error&) {
            // No thread: the records stay for a later run.
        }
    }
    return !left;
}

bool AdoptedRecordsRemain() {
    return g_adoptedLeft > 0;
}

}  // namespace paths
