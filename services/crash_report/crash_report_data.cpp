#include "services/crash_report/crash_report_data.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <system_error>

#include "services/app_environment.h"
#include "services/fault_codes.h"
#include "services/profile_text.h"

namespace {

// The first `maxBytes` bytes of the crash record `name` in `folder`, up to the line that starts its
// memory map. Only a regular file is read, never through a link and never waiting on a pipe or device.
std::string RecordHead(const std::string& folder, const std::string& name, std::size_t maxBytes) {
    const int parent = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int fd = parent < 0 ? -1
                              : ::openat(parent, name.c_str(),
                                         O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    if (parent >= 0) {
        ::close(parent);
    }
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (fd >= 0) {
            ::close(fd);
        }
        return "(cannot be read)\n";
    }
    std::string text(maxBytes, '\0');
    std::size_t length = 0;
    while (length < maxBytes) {
        const ssize_t got = ::read(fd, text.data() + length, maxBytes - length);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        length += static_cast<std::size_t>(got);
    }
    ::close(fd);
    text.resize(length);
    const std::size_t map = text.find("\nMemory map:\n");
    if (map != std::string::npos) {
        text.resize(map + 1);
    }
    return text;
}

// The head of a file the report lists, when it is the crash record the crash handler writes beside
// the report; any other file is named as not shown. A report names what it likes: read as it names
// them, the files would show (and copy to the clipboard) whatever the one who runs this can read.
std::string ListedFileHead(const std::filesystem::path& reportFolder, const std::string& file) {
    const std::filesystem::path listed = std::filesystem::path(file).lexically_normal();
    if (listed.parent_path() != reportFolder || listed.filename() != GetCrashDumpFileName()) {
        return "(not shown: only the crash record beside the report is shown)\n";
    }
    return RecordHead(reportFolder.string(), listed.filename().string(), kMaxRecordHeadBytes);
}

}  // namespace

std::string SignalNameOfNumber(const std::string& number) {
    int signal = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), signal);
    if (error != std::errc() || end != number.data() + number.size()) {
        return {};
    }
    const std::string name = FaultSignalName(signal);
    return name == "signal" ? std::string() : name;
}

bool LoadCrashReport(const std::string& path, SCrashReport& report, std::string& error) {
    report = SCrashReport();
    report.reportPath = path;
    CProfileText profile;
    if (!ReadProfileFile(path, kMaxReportFileBytes, profile)) {
        error = "The crash report " + path + " cannot be read or is too large.";
        return false;
    }
    bool hasFault = false;
    for (const auto& section : profile.Sections()) {
        hasFault = hasFault || section.name == "FaultSender";
    }
    if (!hasFault) {
        error = "The file " + path + " holds no crash report.";
        return false;
    }
    report.productName = profile.Get("Product", "Name", "Zephra");
    report.version = profile.Get("Product", "Version");
    report.contact = profile.Get("Contact", "Email");
    report.info = profile.Get("FaultSender", "Info");
    report.signal = profile.Get("FaultSender", "Signal");
    unsigned total = 0;
    const std::string totalText = profile.Get("FaultSender", "TotalFiles", "0");
    std::from_chars(totalText.data(), totalText.data() + totalText.size(), total);
    for (unsigned i = 1; i <= total && i <= kMaxListedFiles; ++i) {
        const std::string file = profile.Get("FaultSender", "File" + std::to_string(i));
        if (!file.empty()) {
            report.files.push_back(file);
        }
    }
    report.details = profile.Format();
    std::error_code failed;
    const std::filesystem::path reportFolder =
        std::filesystem::absolute(path, failed).lexically_normal().parent_path();
    for (const std::string& file : report.files) {
        report.details += "\n--- " + file + "\n" + ListedFileHead(reportFolder, file);
    }
    return true;
}
