#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPixmap>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/testing/qt_runtime_folder.h"
#include "platform/testing/temp_folder.h"
#include "services/crash_report/crash_report_data.h"
#include "services/crash_report/crash_report_dialog.h"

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
