/*
 * Tests the fault handler across processes. In gtest death-test children, start-up sets the paths,
 * installs the handler and writes the product rows, and then a fault is caused. The parent then
 * checks that the handler exited with code 1 and started the reporter script with the report path.
 * It also reads the report's rows and the crash record. Further tests write the start-up rows
 * alone and check three things: an earlier fault's rows are kept; links, a pipe or a file-size
 * limit at the file names never write through or leave a temporary file behind; and a reporter
 * that is still running is not started again. Overlong or empty paths leave the handler unarmed.
 */
#include "services/crash_handler.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include "services/profile_text.h"
#include "testing/scoped_environment.h"
#include "testing/temp_folder.h"
#include "testing/test_waits.h"

namespace {

// A file that cannot be opened gives an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Waits up to a minute for the file to hold at least `lines` lines; what it holds then.
std::string WaitForLines(const std::string& path, std::size_t lines) {
    std::string text;
    // The file is reread on each poll because the reporter the child started may still be writing
    // after the child's exit is seen. On timeout, whatever the file holds is returned and the
    // caller's checks fail.
    test_waits::PollUntil([&] {
        text = ReadFile(path);
        return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) >= lines;
    });
    return text;
}

enum class EFault { kNullWrite, kAbort, kDivideByZero, kNullWriteOnThread };

// The faults run outside the sanitizers, which would otherwise report them first.
__attribute__((no_sanitize("address", "undefined"))) void Fault(EFault fault) {
    // The volatile pointer and operands stop the compiler from removing or folding the faulting
    // operations.
    volatile int* volatile nowhere = nullptr;
    volatile int zero = 0;
    volatile int result = 0;
    switch (fault) {
        case EFault::kNullWrite:
            *nowhere = 1;
            break;
        case EFault::kAbort:
            // std::abort does not return, so this case needs no break.
            std::abort();
        case EFault::kDivideByZero:
            result = 7 / zero;
            break;
        case EFault::kNullWriteOnThread:
            // The fault happens on a new thread, so the handler must act for faults outside the
            // main thread too.
            std::thread([nowhere] { *nowhere = 1; }).join();
            break;
    }
    (void)result;
}

class CrashHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_temp.Ok());
        // The stand-in reporter logs its argv as one line and lingers a moment.
        std::ofstream(m_reporter) << "#!/bin/sh\n"
                                     "printf '%s|' \"$0\" \"$@\" >>\"$(dirname \"$0\")/reporter.log\"\n"
                                     "echo >>\"$(dirname \"$0\")/reporter.log\"\n"
                                     "sleep \"${ZEPHRA_TEST_REPORTER_SLEEP:-0}\"\n";
        // The script appends $0 and each argument, each followed by '|', then a newline, to
        // reporter.log next to itself. It then sleeps ZEPHRA_TEST_REPORTER_SLEEP seconds, 0 by
        // default.
        ASSERT_EQ(::chmod(m_reporter.c_str(), 0700), 0);
    }

    // What start-up does, then the fault.
    void ArmAndFault(EFault fault) {
        // This runs in the death-test child. Exit code 3 means arming failed, and 4 means the
        // fault returned. The tests expect 1, the code the handler exits with after a fault.
        if (!HV::CFaultSenderHandler::SetPaths(m_dump, m_report, m_reporter) ||
            !HV::CFaultSenderHandler::Install() ||
            !HV::CFaultSenderHandler::SetProductInfo(29, "Zephra", "3.2.0.8", m_temp.Path().string() + "/",
                                                     "support@example.org")) {
            std::_Exit(3);
        }
        Fault(fault);
        std::_Exit(4);  // not reached when the handler works
    }

    CTempFolder m_temp;
    // Members are built in declaration order, so m_temp exists before these paths are formed from
    // it.
    std::string m_dump = m_temp.File("ZPHFaultSender.dmp");
    std::string m_report = m_temp.File("ZPHFaultSender.ini");
    std::string m_reporter = m_temp.File("stand-in reporter");
    std::string m_log = m_temp.File("reporter.log");
};

TEST_F(CrashHandlerTest, FaultLeavesRecordReportAndStartsTheReporter) {
    // The "fast" style forks the child without re-running the test binary, so the child goes
    // straight into ArmAndFault.
    GTEST_FLAG_SET(death_test_style, "fast");
    struct Case {
        const char* name;
        EFault fault;
        const char* info;
        const char* signal;
        const char* signalLine;
    };
    // Each fault has its own Info value, and the two null-write rows share one. Signal is the
    // POSIX signal number, also named in the record.
    const Case cases[] = {
        {"null write", EFault::kNullWrite, "3221225477", "11", "Signal: 11 (SIGSEGV)"},
        {"abort", EFault::kAbort, "1073741845", "6", "Signal: 6 (SIGABRT)"},
        {"division by zero", EFault::kDivideByZero, "3221225620", "8", "Signal: 8 (SIGFPE)"},
        {"null write on another thread", EFault::kNullWriteOnThread, "3221225477", "11",
         "Signal: 11 (SIGSEGV)"},
    };
    std::size_t faults = 0;
    for (const Case& c : cases) {
        // Each row is a later run in the same folder: the record is replaced, the count stays 1.
        EXPECT_EXIT(ArmAndFault(c.fault), ::testing::ExitedWithCode(1), "") << c.name;
        // Each row's reporter appends one line. After row n the log holds n lines, and line n
        // belongs to this row.
        ++faults;
        const std::string log = WaitForLines(m_log, faults);
        std::istringstream lines(log);
        std::string line;
        for (std::size_t i = 0; i < faults; ++i) {
            std::getline(lines, line);
        }
        // The reporter got the report path as its only argument.
        EXPECT_EQ(line, m_reporter + "|" + m_report + "|") << c.name;

        CProfileText report;
        // The report is read with a cap of 1 << 20 bytes.
        ASSERT_TRUE(ReadProfileFile(m_report, 1 << 20, report)) << c.name;
        EXPECT_EQ(report.Get("Product", "Code"), "29") << c.name;
        EXPECT_EQ(report.Get("Product", "Name"), "Zephra") << c.name;
        EXPECT_EQ(report.Get("Product", "Version"), "3.2.0.8") << c.name;
        EXPECT_EQ(report.Get("Product", "CadRelated"), "0") << c.name;
        EXPECT_EQ(report.Get("Contact", "Email"), "support@example.org") << c.name;
        EXPECT_EQ(report.Get("Directories", "CommonDataFolder"), m_temp.Path().string() + "/") << c.name;
        EXPECT_EQ(report.Get("FaultSender", "Info"), c.info) << c.name;
        EXPECT_EQ(report.Get("FaultSender", "Signal"), c.signal) << c.name;
        // Only the crash record is listed: TotalFiles is 1 and there is no File2.
        EXPECT_EQ(report.Get("FaultSender", "TotalFiles"), "1") << c.name;
        EXPECT_EQ(report.Get("FaultSender", "File1"), m_dump) << c.name;
        EXPECT_EQ(report.Get("FaultSender", "File2"), "") << c.name;

        const std::string record = ReadFile(m_dump);
        // rfind with position 0 checks for a prefix: the record starts with its fixed header and
        // version line.
        EXPECT_EQ(record.rfind("Zephra crash record\nVersion: 3.2.0.8\n", 0), 0u) << c.name;
        EXPECT_NE(record.find(c.signalLine), std::string::npos) << c.name;
        EXPECT_NE(record.find("\nBacktrace:\n  0x"), std::string::npos) << c.name;
        EXPECT_NE(record.find("\nMemory map:\n"), std::string::npos) << c.name;
        EXPECT_NE(record.find("zephra_services_tests"), std::string::npos)
            << c.name << ": the map names the program";
    }
}

TEST_F(CrashHandlerTest, UnwritableRecordStillReports) {
    GTEST_FLAG_SET(death_test_style, "fast");
    // A folder where the record should be: it cannot be created, so only Info and Signal are left.
    ASSERT_EQ(::mkdir(m_dump.c_str(), 0700), 0);
    EXPECT_EXIT(ArmAndFault(EFault::kNullWrite), ::testing::ExitedWithCode(1), "");
    WaitForLines(m_log, 1);
    CProfileText report;
    ASSERT_TRUE(ReadProfileFile(m_report, 1 << 20, report));
    EXPECT_EQ(report.Get("FaultSender", "Info"), "3221225477");
    // The third argument is Get's default for a missing key, so "none" shows TotalFiles was never
    // written.
    EXPECT_EQ(report.Get("FaultSender", "TotalFiles", "none"), "none");
    EXPECT_EQ(report.Get("Product", "Code"), "29");
}

// Links at the names of the crash files, left there or put there by anyone who may write the folder,
// are replaced as names; what they lead to (here the user's shell start-up files) stays as it was.
TEST_F(CrashHandlerTest, LinksAtTheFileNamesAreReplacedNeverWrittenThrough) {
    GTEST_FLAG_SET(death_test_style, "fast");
    const std::string bashrc = m_temp.File(".bashrc");
    const std::string profile = m_temp.File(".profile");
    std::ofstream(bashrc) << "alias ll='ls -l'\n";
    std::ofstream(profile) << "PATH=$HOME/bin:$PATH\n";
    // Both final names and both ".tmp" names are links to the two start-up files. This covers
    // every name the handler writes.
    for (const auto& [name, target] : {std::pair{m_report + ".tmp", bashrc}, std::pair{m_dump, bashrc},
                                       std::pair{m_dump + ".tmp", profile}, std::pair{m_report, profile}}) {
        ASSERT_EQ(::symlink(target.c_str(), name.c_str()), 0) << name;
    }
    EXPECT_EXIT(ArmAndFault(EFault::kNullWrite), ::testing::ExitedWithCode(1), "");
    WaitForLines(m_log, 1);

    EXPECT_EQ(ReadFile(bashrc), "alias ll='ls -l'\n");
    EXPECT_EQ(ReadFile(profile), "PATH=$HOME/bin:$PATH\n");
    struct stat info {};
    // lstat does not follow links, so this shows each name is now a regular file of its own.
    ASSERT_EQ(::lstat(m_report.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    ASSERT_EQ(::lstat(m_dump.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(ReadFile(m_dump).rfind("Zephra crash record\n", 0), 0u);
    CProfileText report;
    ASSERT_TRUE(ReadProfileFile(m_report, 1 << 20, report));
    EXPECT_EQ(report.Get("FaultSender", "Info"), "3221225477");
    EXPECT_EQ(report.Get("FaultSender", "File1"), m_dump);
    EXPECT_EQ(report.Get("Product", "Code"), "29");
    EXPECT_NE(::lstat((m_report + ".tmp").c_str(), &info), 0) << "no temporary file is left";
    EXPECT_NE(::lstat((m_dump + ".tmp").c_str(), &info), 0) << "no temporary file is left";
}

// A pipe in place of the report file (nobody writing to it) does not hold the start-up rows: it is no
// report to keep, and a file replaces it.
TEST_F(CrashHandlerTest, APipeInPlaceOfTheReportDoesNotHoldStartUp) {
    GTEST_FLAG_SET(death_test_style, "fast");
    ASSERT_EQ(::mkfifo(m_report.c_str(), 0600), 0);
    // The child has 5 seconds: SIGALRM's default action kills it, so a read blocked on the pipe
    // fails ExitedWithCode(0) instead of hanging the test.
    EXPECT_EXIT(
        {
            ::alarm(5);  // ends a read that waits on the pipe
            std::_Exit(HV::CFaultSenderHandler::SetPaths(m_dump, m_report, m_reporter) &&
                               HV::CFaultSenderHandler::SetProductInfo(29, "Zephra", "3.2.0.8", "/home/u/x/",
                                                                       "support@example.org")
                           ? 0
                           : 1);
        },
        ::testing::ExitedWithCode(0), "");
    struct stat info {};
    ASSERT_EQ(::lstat(m_report.c_str(), &info), 0);
    // The pipe has been replaced by a regular file holding the start-up rows.
    ASSERT_TRUE(S_ISREG(info.st_mode)) << "still the pipe";
    CProfileText report;
    ASSERT_TRUE(ReadProfileFile(m_report, 1 << 20, report));
    EXPECT_EQ(report.Get("Product", "Code"), "29");
}

TEST_F(CrashHandlerTest, RunningReporterIsNotStartedAgain) {
    // std::optional lets the variable be removed partway through. While it is set, each reporter
    // run sleeps 1 second.
    std::optional<CScopedEnvironment> sleeping(std::in_place, "ZEPHRA_TEST_REPORTER_SLEEP", std::string("1"));
    ASSERT_TRUE(HV::CFaultSenderHandler::SetPaths(m_dump, m_report, m_reporter));
    EXPECT_TRUE(HV::CFaultSenderHandler::StartReporter());
    EXPECT_TRUE(HV::CFaultSenderHandler::IsReporterRunning());
    // A reporter is still running, so this start is refused.
    EXPECT_FALSE(HV::CFaultSenderHandler::StartReporter());
    test_waits::PollUntil([] { return !HV::CFaultSenderHandler::IsReporterRunning(); });
    // From here on the reporter sleeps 0 seconds.
    sleeping.reset();
    ASSERT_FALSE(HV::CFaultSenderHandler::IsReporterRunning());
    EXPECT_TRUE(HV::CFaultSenderHandler::StartReporter()) << "the earlier one has ended";
    const std::string log = WaitForLines(m_log, 2);
    // Exactly two lines: the refused start launched nothing.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2);
    // Waits for the second reporter to end as well before the test ends.
    EXPECT_TRUE(test_waits::PollUntil([] { return !HV::CFaultSenderHandler::IsReporterRunning(); }));
}

TEST_F(CrashHandlerTest, StartupRowsKeepAnEarlierFault) {
    // A report left by an earlier fault, with a Product key the handler does not write.
    std::ofstream(m_report) << "[FaultSender]\nInfo=3221225477\nTotalFiles=1\nFile1=" << m_dump
                            << "\n[Product]\nCode=12\nExtra=kept\n";
    ASSERT_TRUE(HV::CFaultSenderHandler::SetPaths(m_dump, m_report, m_reporter));
    ASSERT_TRUE(
        HV::CFaultSenderHandler::SetProductInfo(29, "Zephra", "3.2.0.8", "/home/u/x/", "a\nb@example.org"));
    CProfileText report;
    ASSERT_TRUE(ReadProfileFile(m_report, 1 << 20, report));
    // The start-up rows replace the Product values but keep the FaultSender rows and any unknown
    // keys.
    EXPECT_EQ(report.Get("FaultSender", "Info"), "3221225477");
    EXPECT_EQ(report.Get("Product", "Code"), "29");
    EXPECT_EQ(report.Get("Product", "Extra"), "kept");
    EXPECT_EQ(report.Get("Contact", "Email"), "a?b@example.org") << "no line break reaches the file";
}

// The start-up rows written under a file-size limit smaller than the report, with SIGXFSZ ignored as
// the program does: 0 when the write failed, the report there stayed as it was and no temporary file
// is left; else which of these did not hold.
int StartupRowsUnderAFileSizeLimit(const std::string& report, const std::string& before) {
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
    // process.
    std::signal(SIGXFSZ, SIG_IGN);
    // A 64-byte limit. The rows with a folder name of over 100 characters cannot fit.
    const rlimit limit{64, 64};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // Codes 1 to 3 name which condition failed, so the death test's exit code shows it.
    if (HV::CFaultSenderHandler::SetProductInfo(
            29, "Zephra", "3.2.0.8", "/home/u/" + std::string(100, 'x') + "/", "support@example.org")) {
        return 1;
    }
    if (ReadFile(report) != before) {
        return 2;
    }
    return ::access((report + ".tmp").c_str(), F_OK) == 0 ? 3 : 0;
}

TEST_F(CrashHandlerTest, StartupRowsCutByTheFileSizeLimitReplaceNothing) {
    GTEST_FLAG_SET(death_test_style, "fast");
    const std::string before = "[Product]\nCode=12\n";
    std::ofstream(m_report) << before;
    ASSERT_TRUE(HV::CFaultSenderHandler::SetPaths(m_dump, m_report, m_reporter));
    // This runs in a child so the limit and the ignored signal stay out of the test process.
    EXPECT_EXIT(std::_Exit(StartupRowsUnderAFileSizeLimit(m_report, before)), ::testing::ExitedWithCode(0),
                "");
}

TEST(CrashHandlerPaths, TooLongOrEmptyPathsLeaveTheHandlerUnarmed) {
    // PATH_MAX characters plus the leading slash: one over PATH_MAX.
    const std::string tooLong = "/" + std::string(PATH_MAX, 'a');
    EXPECT_FALSE(HV::CFaultSenderHandler::SetPaths(tooLong, "/tmp/x.ini", "/bin/true"));
    // After a refused SetPaths, Install refuses as well.
    EXPECT_FALSE(HV::CFaultSenderHandler::Install());
    // Empty paths are what a run with no user data folder passes.
    EXPECT_FALSE(HV::CFaultSenderHandler::SetPaths("", "", "/bin/true")) << "no user data folder";
    // With no paths set, no reporter can be started.
    EXPECT_FALSE(HV::CFaultSenderHandler::StartReporter());
    // GetModuleFolder ends with '/'.
    EXPECT_EQ(HV::CFaultSenderHandler::GetModuleFolder().back(), '/');
}

}  // namespace
