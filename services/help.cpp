#include "services/help.h"

#include <sys/stat.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <utility>

#include "platform/paths/known_folders.h"
#include "platform/registry/settings_file.h"
#include "platform/shell/shell_open.h"
#include "services/app_environment.h"
#include "services/product_version.h"

namespace {

// A topic map larger than this is not read; the contents open instead.
constexpr std::size_t kMaxTopicMapBytes = 64 * 1024;

// When the program started: the help's clock counts from here. Set while the program loads.
const std::chrono::steady_clock::time_point g_programStart = std::chrono::steady_clock::now();

// The requests to open help, on the window's thread: the clock they are counted by (the program's
// when empty) and when the last one was taken.
struct SHelpRequests {
    std::function<std::chrono::milliseconds()> clock;
    std::chrono::milliseconds lastTaken{0};
};

SHelpRequests& HelpRequests() {
    static SHelpRequests requests;
    return requests;
}

class StderrPrompt : public IMessagePrompt {
public:
    void ShowWarning(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
};

IMessagePrompt*& HelpPrompt() {
    static IMessagePrompt* prompt = nullptr;
    return prompt;
}

void Warn(const std::string& text) {
    static StderrPrompt fallback;
    IMessagePrompt* prompt = HelpPrompt();
    (prompt != nullptr ? *prompt : static_cast<IMessagePrompt&>(fallback)).ShowWarning(text);
}

bool IsDirectory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsBarePageName(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        return false;
    }
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            return false;
        }
    }
    return true;
}

// The page the topic map of `folder` names for the topic; "" when none.
std::string FindTopicPage(const std::string& folder, int topicId) {
    // Never waits on a pipe or device in the map's place.
    std::string text;
    std::string readError;
    if (settings::ReadSettingsFile(paths::JoinPath(folder, "topics.map"), kMaxTopicMapBytes, text,
                                   readError) != settings::Result::kOk) {
        return {};
    }
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        int id = 0;
        const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), id);
        if (error != std::errc() || id != topicId || end == line.data() + line.size() || *end != ' ') {
            continue;
        }
        const std::string page = line.substr(static_cast<std::size_t>(end - line.data()) + 1);
        return IsBarePageName(page) ? page : std::string();
    }
    return {};
}

}  // namespace

std::chrono::milliseconds ProgramClock() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 g_programStart);
}

bool TakeHelpRequest() {
    SHelpRequests& requests = HelpRequests();
    const std::chrono::milliseconds now = requests.clock ? requests.clock() : ProgramClock();
    if (now - requests.lastTaken < kHelpRepeatGuard) {
        return false;
    }
    requests.lastTaken = now;
    return true;
}

void SetHelpClock(std::function<std::chrono::milliseconds()> clock) {
    HelpRequests() = {std::move(clock), std::chrono::milliseconds(0)};
}

void SetHelpPrompt(IMessagePrompt* prompt) {
    HelpPrompt() = prompt;
}

std::string GetHelpFolderNameForTopic(int topicId) {
    if (topicId >= 1 && topicId <= 14) {
        return "installation";
    }
    std::string name = GetHelpFileName();
    const std::string suffix = ".chm";
    if (name.size() > suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        name.resize(name.size() - suffix.size());
    }
    return name;
}

std::string GetInstalledHelpTopicPage(int topicId) {
    const std::string helpFolder = GetHelpFolder();
    if (helpFolder.empty() || topicId <= 0) {
        return {};
    }
    const std::string folder = paths::JoinPath(helpFolder, GetHelpFolderNameForTopic(topicId));
    const std::string page = FindTopicPage(folder, topicId);
    struct stat info {};
    const std::string path = page.empty() ? std::string() : paths::JoinPath(folder, page);
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? path : std::string();
}

void ShowHelpTopic(int topicId) {
    const std::string helpFolder = GetHelpFolder();
    const std::string name = GetHelpFolderNameForTopic(topicId);
    // Without a help folder the help file's folder is its name alone.
    const std::string path = helpFolder.empty() ? name : paths::JoinPath(helpFolder, name);
    const std::string contents = paths::JoinPath(path, "index.html");
    // The message names the page that was tried, whole.
    const auto tellFor = [](const std::string& page) {
        return [page](const std::string& why) {
            Warn("Can not open help file:\n" + page + (why.empty() ? std::string() : "\n\n" + why));
        };
    };
    if (helpFolder.empty() || !IsDirectory(path)) {
        tellFor(contents)({});
        return;
    }
    shell::ShellOpener& opener = shell::GetShellOpener();
    opener.AllowFolder(helpFolder);
    // A page that is refused gives way to the contents; a desktop that cannot open the page cannot
    // open the contents either, and its failure, at once or seconds later, is told. The message names
    // the first page tried: the topic's, else the contents.
    std::string tried;
    std::string why;
    if (topicId > 0) {
        if (const std::string page = FindTopicPage(path, topicId); !page.empty()) {
            tried = paths::JoinPath(path, page);
            const auto tell = tellFor(tried);
            const shell::OpenResult opened = opener.Open(tried, &why, tell);
            if (opened == shell::OpenResult::kOpened) {
                return;
            }
            if (opened == shell::OpenResult::kLaunchFailed || opened == shell::OpenResult::kOpenerFailed) {
                tell(why);
                return;
            }
        }
    }
    std::string whyContents;
    if (opener.Open(contents, &whyContents, tellFor(contents)) == shell::OpenResult::kOpened) {
        return;
    }
    if (tried.empty() || why.empty()) {
        tried = contents;
        why = whyContents;
    }
    tellFor(tried)(why);
}
