#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QPixmap>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "services/crash_report/crash_report_data.h"
#include "services/crash_report/crash_report_dialog.h"
#include "testing/qt_runtime_folder.h"
#include "testing/temp_folder.h"

namespace {

class CrashReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_temp.Ok());
        std::ofstream(m_record)
            << "Zephra crash record\nVersion: 3.2.0.8\nSignal: 11 (SIGSEGV)\nCode: 1\n"
               "Address: 0x0\nBacktrace:\n  0x401000\nMemory map:\n00400000-00401000 r-xp\n";
        std::ofstream(m_report) << "[Product]\nCode=29\nName=Zephra\nVersion=3.2.0.8\nCadRelated=0\n"
                                   "[Contact]\nEmail=support@example.org\n"
                                   "[Directories]\nCommonDataFolder=/home/u/.local/share/Harvane/Zephra 3/\n"
                                   "[FaultSender]\nInfo=3221225477\nSignal=11\nFile1="
                                << m_record << "\nTotalFiles=1\n";
    }

    CTempFolder m_temp;
    std::string m_record = m_temp.File("ZPHFaultSender.dmp");
    std::string m_report = m_temp.File("ZPHFaultSender.ini");
};

TEST_F(CrashReportTest, ReadsTheReportAndTheRecordHead) {
    SCrashReport report;
    std::string error;
    ASSERT_TRUE(LoadCrashReport(m_report, report, error)) << error;
    EXPECT_EQ(report.productName, "Zephra");
    EXPECT_EQ(report.version, "3.2.0.8");
    EXPECT_EQ(report.contact, "support@example.org");
    EXPECT_EQ(report.info, "3221225477");
    EXPECT_EQ(SignalNameOfNumber(report.signal), "SIGSEGV");
    ASSERT_EQ(report.files, std::vector<std::string>{m_record});
    EXPECT_NE(report.details.find("Backtrace:\n  0x401000\n"), std::string::npos);
    EXPECT_EQ(report.details.find("00400000-00401000"), std::string::npos) << "the memory map stays out";
}

TEST_F(CrashReportTest, RefusesWhatIsNoReport) {
    SCrashReport report;
    std::string error;
    EXPECT_FALSE(LoadCrashReport(m_temp.File("none.ini"), report, error));
    std::ofstream(m_temp.File("plain.ini")) << "[Product]\nCode=29\n";
    EXPECT_FALSE(LoadCrashReport(m_temp.File("plain.ini"), report, error));
    EXPECT_NE(error.find("holds no crash report"), std::string::npos);
    std::ofstream(m_temp.File("huge.ini")) << "[FaultSender]\n" << std::string(kMaxReportFileBytes, ';');
    EXPECT_FALSE(LoadCrashReport(m_temp.File("huge.ini"), report, error));
}

// The report and the files it names are read without waiting and never through a link: a pipe in
// their place (nobody writing) or a link to another file gives no text of theirs.
TEST_F(CrashReportTest, PipesAndLinksAreNotRead) {
    GTEST_FLAG_SET(death_test_style, "fast");
    const std::string pipe = m_temp.File("pipe");
    const std::string secret = m_temp.File("secret");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::ofstream(secret) << "[FaultSender]\nInfo=1\nthe user's secret\n";
    std::ofstream(m_report) << "[Product]\nName=Zephra\n[FaultSender]\nInfo=3221225477\nTotalFiles=3\nFile1="
                            << m_record << "\nFile2=" << pipe << "\nFile3=" << m_temp.File("link") << "\n";
    std::filesystem::create_symlink(secret, m_temp.File("link"));
    std::filesystem::create_symlink(secret, m_temp.File("report-link.ini"));
    EXPECT_EXIT(
        {
            ::alarm(5);  // ends a read that waits on the pipe
            SCrashReport report;
            std::string error;
            const bool pipeRefused = !LoadCrashReport(pipe, report, error);
            const bool linkRefused = !LoadCrashReport(m_temp.File("report-link.ini"), report, error);
            const bool loaded = LoadCrashReport(m_report, report, error);
            std::_Exit(pipeRefused && linkRefused && loaded && report.files.size() == 3 &&
                               report.details.find("Backtrace:") != std::string::npos &&
                               report.details.find("secret") == std::string::npos
                           ? 0
                           : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A report names what files it likes; only the crash record the crash handler writes beside the report
// is read. Any other file is named as not shown: one of another folder or name, however the user who
// shows the report could read it, and a link in the record's place.
TEST_F(CrashReportTest, OnlyTheCrashRecordBesideTheReportIsShown) {
    const std::filesystem::path other = m_temp.Path() / "other";
    std::filesystem::create_directory(other);
    const std::string secret = m_temp.File("notes.txt");
    std::ofstream(secret) << "the user's secret\n";
    std::ofstream(other / "ZPHFaultSender.dmp") << "the user's secret\n";
    const std::vector<std::string> listed = {
        (other / ".." / "ZPHFaultSender.dmp").string(),  // the record, by another way
        secret,
        (other / "ZPHFaultSender.dmp").string(),
        "ZPHFaultSender.dmp",
    };
    const auto write = [&](const std::string& report) {
        std::ofstream out(report);
        out << "[Product]\nName=Zephra\n[FaultSender]\nInfo=3221225477\nTotalFiles=" << listed.size() << "\n";
        for (std::size_t i = 0; i < listed.size(); ++i) {
            out << "File" << i + 1 << "=" << listed[i] << "\n";
        }
    };
    write(m_report);
    SCrashReport report;
    std::string error;
    ASSERT_TRUE(LoadCrashReport(m_report, report, error)) << error;
    EXPECT_EQ(report.files, listed);
    EXPECT_NE(report.details.find("Backtrace:"), std::string::npos) << report.details;
    EXPECT_EQ(report.details.find("secret"), std::string::npos) << report.details;
    std::size_t notShown = 0;
    for (std::size_t at = report.details.find("(not shown"); at != std::string::npos;
         at = report.details.find("(not shown", at + 1)) {
        ++notShown;
    }
    EXPECT_EQ(notShown, 3u) << report.details;

    // A report in the other folder whose record there is a link to the user's secret.
    std::filesystem::remove(other / "ZPHFaultSender.dmp");
    std::filesystem::create_symlink(secret, other / "ZPHFaultSender.dmp");
    const std::string linked = (other / "ZPHFaultSender.ini").string();
    std::ofstream(linked) << "[FaultSender]\nInfo=1\nTotalFiles=1\nFile1="
                          << (other / "ZPHFaultSender.dmp").string() << "\n";
    ASSERT_TRUE(LoadCrashReport(linked, report, error)) << error;
    EXPECT_EQ(report.details.find("secret"), std::string::npos) << report.details;
    EXPECT_NE(report.details.find("(cannot be read)"), std::string::npos) << report.details;
}

TEST_F(CrashReportTest, WindowShowsFaultFilesAndContact) {
    test_scope::ProvideRuntimeFolder();
    int argc = 1;
    char name[] = "zephra_crash_report_tests";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    SCrashReport report;
    std::string error;
    ASSERT_TRUE(LoadCrashReport(m_report, report, error));
    CCrashReportDialog dialog(report);
    dialog.resize(640, 420);
    const QLabel* summary = dialog.findChild<QLabel*>();
    ASSERT_NE(summary, nullptr);
    const QString text = summary->text();
    EXPECT_TRUE(text.contains("Zephra 3.2.0.8 stopped because of a fault."));
    EXPECT_TRUE(text.contains("signal 11 (SIGSEGV), code 3221225477"));
    EXPECT_TRUE(text.contains(QString::fromStdString(m_record)));
    EXPECT_TRUE(text.contains("Nothing has been sent."));
    EXPECT_TRUE(text.contains("support@example.org"));
    // A picture of the window for review.
    if (const char* build = std::getenv("ZEPHRA_BUILD_DIR")) {
        dialog.grab().save(QString(build) + "/crash-report-window.png");
    }
}

}  // namespace
