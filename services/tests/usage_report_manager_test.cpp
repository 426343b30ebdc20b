/*
 * Tests the usage report manager end to end against a local TLS server that records each posted
 * body. The tests cover consent handling, the report file written at exit, delivery timing, and
 * what a slow, cancelled or withdrawn delivery leaves in the file. TestManager fixes the folder,
 * the consent answer and the clock. Each StartRun is one start of the program on the fixture's
 * shared temporary folder and settings store. The server handler can be held through m_slow until
 * a test or TearDown releases it, so a delivery can be caught in flight. Tests then read the file
 * back with CHvUsageReport and compare its LastSend, entries and workstation id.
 */
#include "services/usage_report_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "platform/registry/testing/key_peer.h"
#include "services/http_client_manager.h"
#include "services/testing/peers.h"
#include "services/testing/settings_fixture.h"
#include "services/usage_report_file.h"
#include "testing/temp_folder.h"
#include "testing/test_waits.h"
#include "testing/tls_test_server.h"
#include "vehicles/library/object_info.h"

namespace {

using Hv::CHvUsageReport;
using Hv::UsageCounterEntry;

// Clock value of the first run; later runs add multiples of kDay to it.
constexpr int kStart = 1700000000;
// Seconds in a day, the unit in which the delivery waits below are counted.
constexpr int kDay = 86400;

// A manager over a temporary report folder, a fake consent answer and a clock the test sets.
class TestManager : public CHvsUsageReportManagerBase {
public:
    std::string folder;
    // Answer the fake dialog returns; the default is Later, so nothing is stored unless a test
    // picks another answer.
    int answer = kConsentAnswerLater;
    // Value CurrentTime returns; tests move it between calls to shift the session and save times.
    int now = kStart;
    // Counts dialog calls, which shows whether CheckConsent asked at all.
    int dialogs = 0;
    // Value GetVersionValues adds as the LibVer custom entry; one test changes it mid-run to model
    // a library update.
    std::string libraryVersion = "012/4";

    std::string GetAppKey() override { return kTestAppKey; }
    std::string GetReportFolder() override { return folder; }
    std::string GetPlatformName() override { return "Linux"; }
    // Added with the dupes flag false, so the same version twice stays one value while a different
    // version is appended.
    void GetVersionValues() override { GetCurrentReport()->AddCustomValue("LibVer", libraryVersion, false); }
    int ShowUsageDialog() override {
        ++dialogs;
        return answer;
    }

protected:
    int CurrentTime() override { return now; }
};

// Window passed to CheckConsent; calls records each Hide and Show in order, so tests can check
// that the manager hid it around the dialog and left it alone when nothing was asked.
class FakeWindow : public IHideableWindow {
public:
    bool shown = true;
    std::vector<std::string> calls;
    bool IsShown() const override { return shown; }
    void Hide() override {
        shown = false;
        calls.push_back("hide");
    }
    void Show() override {
        shown = true;
        calls.push_back("show");
    }
};

class UsageManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Proxy variables are cleared so that no proxy from the environment sits between the
        // client and the local server.
        for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
            ::unsetenv(name);
        }
        ASSERT_TRUE(m_server.Ok());
        // Each posted body is stored and announced on m_arrived before the handler waits. While
        // m_slow is set, the reply is held for up to test_waits::kWait, which keeps a delivery in
        // flight for the tests that need one.
        m_server.Server().Post("/usage", [this](const httplib::Request& req, httplib::Response& res) {
            std::unique_lock lock(m_mutex);
            m_bodies.push_back(req.body);
            m_arrived.notify_all();
            m_release.wait_for(lock, test_waits::kWait, [this] { return !m_slow; });
            res.set_content("ok", "text/plain");
        });
        ASSERT_TRUE(m_server.Start());
        http::SRequestOptions options;
        options.caFile = m_server.CertificateFile();
        // The client must trust the server's own certificate, or every delivery fails its TLS
        // handshake.
        SHttpClientPeer::SetRequestOptions(Hv::Http::GetHttpClientManager(), options);
        // Deliveries go to this address; one test clears it to check that nothing is posted.
        m_settings.SetMachineText("UsageReportUrl", m_server.Url("/usage"));
    }
    void TearDown() override {
        {
            // Released before the manager is dropped: a handler still held by m_slow would
            // otherwise keep the request, and with it the manager's sending task, waiting for up
            // to kWait.
            std::lock_guard lock(m_mutex);
            m_slow = false;
        }
        m_release.notify_all();
        // Drops any manager a test installed in the global slot.
        SetUsageReportManager(nullptr);
        // The client as every test of this suite leaves it: taking requests, with the usual limits.
        Hv::Http::GetHttpClientManager().Resume();
        // Only caFile is set, as in SetUp, so the long total timeout that one test installs does
        // not carry over.
        http::SRequestOptions options;
        options.caFile = m_server.CertificateFile();
        SHttpClientPeer::SetRequestOptions(Hv::Http::GetHttpClientManager(), options);
    }

    // One run of the program: consent, session, events, exit.
    std::unique_ptr<TestManager> StartRun(int answer, int now) {
        // Every run shares the fixture's folder and settings, so a run sees the file and consent
        // the previous run left.
        auto manager = std::make_unique<TestManager>();
        manager->folder = m_folder.Path().string();
        manager->answer = answer;
        manager->now = now;
        // CheckConsent returns true for every answer except StartupFails, so each caller here
        // expects it to pass.
        EXPECT_TRUE(manager->CheckConsent(&m_window));
        manager->StartSession();
        return manager;
    }
    std::string ReportPath() const { return GetUsageReportFilePath(m_folder.Path().string()); }
    // Reads the file as it is on disk, apart from any manager's in-memory report.
    bool LoadFile(CHvUsageReport& report) const {
        report.SetFilePath(ReportPath());
        return report.Load();
    }
    std::vector<std::string> Bodies() {
        // Copy taken under the lock, since the server thread appends to m_bodies.
        std::lock_guard lock(m_mutex);
        return m_bodies;
    }

    InMemorySettings m_settings;
    CTempFolder m_folder;
    FakeWindow m_window;
    CTlsTestServer m_server;
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::condition_variable m_release;
    // Set by tests to hold the server's replies; guarded by m_mutex.
    bool m_slow = false;
    std::vector<std::string> m_bodies;
};

TEST_F(UsageManagerTest, ConsentOnFirstStartCollectsAndWritesTheFileAtExit) {
    // With no stored consent, the dialog runs once and Yes is stored as 1.
    auto run = StartRun(kConsentAnswerYes, kStart);
    EXPECT_EQ(run->dialogs, 1);
    EXPECT_EQ(m_window.calls, (std::vector<std::string>{"hide", "show"}));
    EXPECT_EQ(m_settings.UserNumber("HVCOLLECTUSAGE"), 1u);
    ASSERT_TRUE(SUsageManagerPeer::IsCollecting(*run));
    run->GetCurrentReport()->AddCounter("Print", 1);
    // The save time, one hour after the start, is the time the file's LastSend is counted from.
    run->now = kStart + 3600;
    run->SaveReport();

    CHvUsageReport file;
    ASSERT_TRUE(LoadFile(file));
    // Only the file name is compared, since the folder is temporary.
    EXPECT_EQ(ReportPath().substr(ReportPath().rfind('/') + 1), "UsageReport_99999_29.rpt");
    // First save with no earlier file: LastSend is set 13 days before the save time, kStart + 3600
    // here, so with the default 14-day wait the file falls due one day later.
    EXPECT_EQ(file.GetLastSend(), kStart + 3600 - 13 * kDay);
    EXPECT_EQ(file.Counters(), (std::vector<UsageCounterEntry>{{"Print", 1}}));
    EXPECT_EQ(file.GetWorkstationId(), m_settings.UserText("HVID"));
    ASSERT_EQ(file.Logins().size(), 1u);
    // Login entries are named by platform, then a part without colons, then a number.
    EXPECT_TRUE(std::regex_match(file.Logins()[0].name, std::regex("Linux::[^:]+::[0-9]+")))
        << file.Logins()[0].name;
    EXPECT_EQ(file.Logins()[0].times, std::vector<int>{kStart});
    // The last custom value the session writes is expected to be No.
    EXPECT_EQ(file.Custom().back().name, "WinXP");
    EXPECT_EQ(file.Custom().back().values, std::vector<std::string>{"No"});
    EXPECT_TRUE(Bodies().empty()) << "no file at start: no delivery";
}

TEST_F(UsageManagerTest, LaterStoresNothingAndAsksAgain) {
    auto first = StartRun(kConsentAnswerLater, kStart);
    EXPECT_FALSE(SUsageManagerPeer::IsCollecting(*first));
    // Without consent there is no report, so SaveReport has nothing to write, and Later leaves the
    // setting unset.
    EXPECT_EQ(first->GetCurrentReport(), nullptr);
    first->SaveReport();
    EXPECT_FALSE(m_settings.UserNumber("HVCOLLECTUSAGE").has_value());
    EXPECT_FALSE(std::filesystem::exists(ReportPath()));
    // Nothing was stored, so the next day's run asks again.
    auto second = StartRun(kConsentAnswerLater, kStart + kDay);
    EXPECT_EQ(second->dialogs, 1);
}

TEST_F(UsageManagerTest, NoIsStoredAndNeverAskedAgain) {
    auto first = StartRun(kConsentAnswerNo, kStart);
    first->SaveReport();
    // No is stored as 0.
    EXPECT_EQ(m_settings.UserNumber("HVCOLLECTUSAGE"), 0u);
    EXPECT_FALSE(std::filesystem::exists(ReportPath()));
    m_window.calls.clear();
    // Although the dialog would answer Yes, the stored 0 decides: the second run neither asks nor
    // collects.
    auto second = StartRun(kConsentAnswerYes, kStart + kDay);
    EXPECT_EQ(second->dialogs, 0);
    EXPECT_TRUE(m_window.calls.empty()) << "nothing to ask: the window stays";
    EXPECT_FALSE(SUsageManagerPeer::IsCollecting(*second));
}

TEST_F(UsageManagerTest, AnswersOfTheDialog) {
    struct Case {
        int answer;
        bool result;
        bool collecting;
        std::optional<std::uint32_t> stored;
    };
    // Only StartupFails makes CheckConsent return false; an unknown answer such as 7 is treated
    // like Later, with nothing stored and no collecting.
    const Case cases[] = {{kConsentAnswerStartupFails, false, false, std::nullopt},
                          {kConsentAnswerLater, true, false, std::nullopt},
                          {kConsentAnswerYes, true, true, 1u},
                          {kConsentAnswerNo, true, false, 0u},
                          {7, true, false, std::nullopt}};
    for (const Case& c : cases) {
        // Each case gets a settings store of its own, which it expects to receive the stored
        // answer, so earlier cases leave nothing behind.
        InMemorySettings settings;
        TestManager manager;
        manager.answer = c.answer;
        EXPECT_EQ(manager.CheckConsent(nullptr), c.result) << c.answer;
        EXPECT_EQ(SUsageManagerPeer::IsCollecting(manager), c.collecting) << c.answer;
        EXPECT_EQ(settings.UserNumber("HVCOLLECTUSAGE"), c.stored) << c.answer;
        // Once answered, no case is left in the asking state.
        EXPECT_FALSE(SUsageManagerPeer::IsAsking(manager));
    }
}

TEST_F(UsageManagerTest, DeliveryEmptiesTheFileAndSendsItsReport) {
    m_settings.SetUserNumber("HVCOLLECTUSAGE", 1);
    // Asks for the uncompressed form, so the first save below is text.
    m_settings.SetMachineNumber("DataCollectionUncompressed", 1);
    auto first = StartRun(kConsentAnswerYes, kStart);
    first->GetCurrentReport()->AddCounter("PDF", 3);
    first->SaveReport();  // text form, LastSend 13 days back
    CHvUsageReport before;
    ASSERT_TRUE(LoadFile(before));

    const int deliveryTime = kStart + kDay;  // 14 days after the stored LastSend
    // The second run finds the file due at start and posts it in the background; WaitForSending
    // blocks until that ends.
    auto second = StartRun(kConsentAnswerYes, deliveryTime);
    SUsageManagerPeer::WaitForSending(*second);
    EXPECT_FALSE(SUsageManagerPeer::IsSending(*second));
    const std::vector<std::string> bodies = Bodies();
    ASSERT_EQ(bodies.size(), 1u);
    CHvUsageReport sent;
    // The body is the packed form, read back with Unpack.
    ASSERT_TRUE(sent.Unpack(reinterpret_cast<const std::uint8_t*>(bodies[0].data()), bodies[0].size()));
    EXPECT_EQ(sent.Counters(), before.Counters());
    EXPECT_EQ(sent.Logins(), before.Logins());
    // The sent copy carries the delivery time as its LastSend, not the stored one.
    EXPECT_EQ(sent.GetLastSend(), deliveryTime);

    // Raw bytes of the file, to tell which form it was rewritten in.
    const std::string bytes = [&] {
        std::ifstream in(ReportPath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_NE(bytes[0], '{') << "written packed although the setting asks for text";
    CHvUsageReport after;
    ASSERT_TRUE(LoadFile(after));
    // After delivery the file keeps LastSend, now the delivery time, and the workstation id; all
    // its entries are cleared.
    EXPECT_EQ(after.GetLastSend(), deliveryTime);
    EXPECT_TRUE(after.Logins().empty() && after.ToolUses().empty() && after.Custom().empty() &&
                after.Counters().empty());
    EXPECT_EQ(after.GetWorkstationId(), before.GetWorkstationId());
}

TEST_F(UsageManagerTest, IntervalSettingCanOnlyShortenTheWait) {
    m_settings.SetUserNumber("HVCOLLECTUSAGE", 1);
    // The LastSend a first save at kStart would write; each case rewrites the file with it.
    const int lastSend = kStart - 13 * kDay;
    struct Case {
        std::optional<std::uint32_t> interval;  // days; none: not set
        int age;                                // seconds since LastSend at the start
        bool sends;
    };
    // With no setting, or with 30 days, the wait stays 14 days, so an age one second short of that
    // sends nothing. A setting of 2 shortens the wait to 2 days, and 0 sends at once. The largest
    // 32-bit value still sends, even with a clock a day before LastSend.
    const Case cases[] = {{std::nullopt, 14 * kDay - 1, false},
                          {std::nullopt, 14 * kDay, true},
                          {30u, 14 * kDay - 1, false},
                          {30u, 14 * kDay, true},
                          {2u, 2 * kDay - 1, false},
                          {2u, 2 * kDay, true},
                          {0u, 0, true},
                          {0xFFFFFFFFu, -kDay, true}};
    for (const Case& c : cases) {
        CHvUsageReport file;
        file.SetFilePath(ReportPath());
        file.SetLastSend(lastSend);
        file.AddCounter("Print", 1);
        // Saved directly, without a manager, so each case starts from the same file whatever the
        // previous case delivered.
        ASSERT_TRUE(file.Save(true));
        settings::Key key;
        ASSERT_EQ(m_settings.Machine().CreateKey(kTestAppKey, key), settings::Result::kOk);
        // The interval value is deleted first, so a case without one does not inherit the previous
        // case's value.
        settings::SKeyPeer::DeleteValue(key, "DataCollectionInterval");
        if (c.interval) {
            m_settings.SetMachineNumber("DataCollectionInterval", *c.interval);
        }
        // Bodies accumulate across cases, so only the growth is counted.
        const std::size_t before = Bodies().size();
        auto run = StartRun(kConsentAnswerYes, lastSend + c.age);
        SUsageManagerPeer::WaitForSending(*run);
        EXPECT_EQ(Bodies().size() - before, c.sends ? 1u : 0u)
            << "interval " << (c.interval ? std::to_string(*c.interval) : "-") << ", age " << c.age;
    }
}

TEST_F(UsageManagerTest, DueDeliveryStartsEveryTimeWithIntervalZero) {
    m_settings.SetUserNumber("HVCOLLECTUSAGE", 1);
    m_settings.SetMachineNumber("DataCollectionInterval", 0);
    // The first run finds no file and only creates it.
    StartRun(kConsentAnswerYes, kStart)->SaveReport();
    for (int i = 1; i <= 3; ++i) {
        auto run = StartRun(kConsentAnswerYes, kStart + i);
        SUsageManagerPeer::WaitForSending(*run);
        // Each run saves, so the next run finds a file to send; with interval 0, each of the three
        // runs posts one body.
        run->SaveReport();
    }
    EXPECT_EQ(Bodies().size(), 3u);
}

TEST_F(UsageManagerTest, NothingLeavesWithoutAnAddress) {
    m_settings.SetUserNumber("HVCOLLECTUSAGE", 1);
    m_settings.SetMachineText("UsageReportUrl", "");
    StartRun(kConsentAnswerYes, kStart)->SaveReport();
    // Thirty days puts the file well past due, so only the empty address holds the delivery back.
    auto run = StartRun(kConsentAnswerYes, kStart + 30 * kDay);
    SUsageManagerPeer::WaitForSending(*run);
    EXPECT_TRUE(Bodies().empty());
    CHvUsageReport file;
    ASSERT_TRUE(LoadFile(file));
    EXPECT_EQ(file.GetLastSend(), kStart - 13 * kDay) << "not delivered: the file is not touched";
    EXPECT_FALSE(file.Logins().empty());
}

TEST_F(UsageManagerTest, ExitDuringASlowDeliveryWaitsAndLosesNoCount) {
    m_settings.SetUserNumber("HVCOLLECTUSAGE", 1);
    auto first = StartRun(kConsentAnswerYes, kStart);
    first->GetCurrentReport()->AddCounter("Print", 2);
    first->SaveReport();
    {
        std::lock_guard lock(m_mutex);
        m_slow = true;
    }
    // Twenty days after the first run the file is due, and the held server keeps this delivery
    // open.
    auto second = StartRun(kConsentAnswerYes, kStart + 20 * kDay);
    {
        std::unique_lock lock(m_mutex);
        // Waits until the body has reached the server, so the delivery is in flight before the run
        // exits.
        ASSERT_TRUE(m_arrived.wait_for(lock, test_waits::kWait, [this] { return !m_bodies.empty(); }));
    }
    EXPECT_TRUE(SUsageManagerPeer::IsSending(*second));
    second->GetCurrentReport()->AddCounter("Print", 1);
    // SaveReport during a delivery waits for the sending task to end before merging this run into
    // the file.
    second->SaveReport();
    EXPECT_FALSE(SUsageManagerPeer::IsSending(*second));
    CHvUsageReport file;
    ASSERT_TRUE(LoadFile(file));
    // The first run's 2 and this run's 1 add to 3, so nothing counted during the delivery is lost.
    EXPECT_EQ(file.Counters(), (std::vector<UsageCounterEntry>{{"Print", 3}}));
    EXPECT_EQ(file.Logins().at(0).times, (std::vector<int>{kStart, kStart + 20 * kDay}));
    EXPECT_EQ(file.GetLastSend(), kStart - 13 * kDay) << "the cancelled delivery counts as not delivered";
}

// A quit cancels the program's HTTP client; a delivery waiting on the service ends then, before the
// exit, and counts as not delivered.
TEST_F(UsageManagerTest, AQuitEndsADeliveryThatWaitsOnTheService) {
    // The request's own limit lies beyond the service's wait, so only the quit can end it early.
    http::SRequestOptions options;
    options.caFile = m_server.CertificateFile();
    options.totalTimeoutMs = 10 * 60 * 1000;
    SHttpClientPeer::SetRequestOptions(Hv::Http::GetHttpClientManager(), options);
    m_settings.SetUserNumber("HVCOLLECTUSAGE", 1);
    StartRun(kConsentAnswerYes, kStart)->SaveReport();
    {
        std::lock_guard lock(m_mutex);
        m_slow = true;
    }
    auto second = StartRun(kConsentAnswerYes, kStart + 20 * kDay);
    {
        std::unique_lock lock(m_mutex);
        ASSERT_TRUE(m_arrived.wait_for(lock, test_waits::kWait, [this] { return !m_bodies.empty(); }));
    }
    Hv::Http::GetHttpClientManager().Cancel();
    // Polled, since the sending task ends on its own thread after the cancel.
    EXPECT_TRUE(test_waits::PollUntil([&] { return !SUsageManagerPeer::IsSending(*second); }))
        << "the delivery went on after the quit";
    CHvUsageReport file;
    ASSERT_TRUE(LoadFile(file));
    // LastSend is unchanged: the file is as the first run saved it.
    EXPECT_EQ(file.GetLastSend(), kStart - 13 * kDay);
    EXPECT_FALSE(file.Logins().empty());
}

TEST_F(UsageManagerTest, ExitAfterWithdrawnConsentStillEndsTheSendingTask) {
    m_settings.SetUserNumber("HVCOLLECTUSAGE", 1);
    StartRun(kConsentAnswerYes, kStart)->SaveReport();
    {
        std::lock_guard lock(m_mutex);
        m_slow = true;
    }
    auto run = StartRun(kConsentAnswerYes, kStart + 20 * kDay);
    {
        std::unique_lock lock(m_mutex);
        ASSERT_TRUE(m_arrived.wait_for(lock, test_waits::kWait, [this] { return !m_bodies.empty(); }));
    }
    // Consent is withdrawn while the delivery is held on the server.
    run->SetCollecting(false);
    run->SaveReport();
    // The save still ends the sending task, although nothing is collected.
    EXPECT_FALSE(SUsageManagerPeer::IsSending(*run));
    CHvUsageReport file;
    ASSERT_TRUE(LoadFile(file));
    EXPECT_EQ(file.GetLastSend(), kStart - 13 * kDay);
    EXPECT_EQ(file.Logins().at(0).times, std::vector<int>{kStart}) << "this run's events are dropped";
}

TEST_F(UsageManagerTest, LibraryUpdateBetweenRunsKeepsBothVersions) {
    m_settings.SetUserNumber("HVCOLLECTUSAGE", 1);
    StartRun(kConsentAnswerYes, kStart)->SaveReport();
    auto second = StartRun(kConsentAnswerYes, kStart + 60);
    second->libraryVersion = "013/1";
    // The current report then holds both versions, and merging with the file's 012/4 adds no
    // duplicate.
    second->GetVersionValues();
    second->SaveReport();
    CHvUsageReport file;
    ASSERT_TRUE(LoadFile(file));
    EXPECT_EQ(file.Custom().at(0).name, "LibVer");
    EXPECT_EQ(file.Custom().at(0).values, (std::vector<std::string>{"012/4", "013/1"}));
}

TEST_F(UsageManagerTest, WithdrawnConsentSavesNothing) {
    m_settings.SetUserNumber("HVCOLLECTUSAGE", 1);
    auto run = StartRun(kConsentAnswerYes, kStart);
    // The stored answer becomes 0, which ReadConsent then returns.
    run->WriteConsent(false);
    run->SetCollecting(false);
    run->SaveReport();
    EXPECT_FALSE(std::filesystem::exists(ReportPath()));
    EXPECT_EQ(run->ReadConsent(), 0);
}

TEST_F(UsageManagerTest, UnreadableFileIsReplacedAtExit) {
    m_settings.SetUserNumber("HVCOLLECTUSAGE", 1);
    {
        // A file that cannot be read as a report.
        std::ofstream out(ReportPath(), std::ios::binary);
        out << "\x01\x02garbage";
    }
    auto run = StartRun(kConsentAnswerYes, kStart);
    // An unreadable file counts as nothing to send.
    EXPECT_TRUE(Bodies().empty());
    run->SaveReport();
    CHvUsageReport file;
    ASSERT_TRUE(LoadFile(file));
    // The exit writes a new file whose LastSend is counted from this save, as for a first save.
    EXPECT_EQ(file.GetLastSend(), kStart - 13 * kDay);
}

TEST_F(UsageManagerTest, EventsCountIntoTheCurrentReport) {
    m_settings.SetUserNumber("HVCOLLECTUSAGE", 1);
    auto owned = StartRun(kConsentAnswerYes, kStart);
    // Raw pointer kept for checks after ownership moves to the global slot.
    TestManager* manager = owned.get();
    SetUsageReportManager(std::move(owned));
    CSODefObjectInfo header;
    header.Name = "Airbus A380";
    header.Title = "A380-800";
    // The counter name is built from Title, then Name; two uses add up to 2.
    RecordObjectUse(header);
    RecordObjectUse(header);
    RecordToolUse("Print");
    // Five tab values produce three counters, so two of them record nothing.
    for (int tab = -1; tab <= 3; ++tab) {
        RecordViewModeUse(tab);
    }
    EXPECT_EQ(
        manager->GetCurrentReport()->Counters(),
        (std::vector<UsageCounterEntry>{
            {"Obj::A380-800::Airbus A380", 2}, {"Print", 1}, {"File", 1}, {"Single", 1}, {"Compare", 1}}));

    // A manager that never ran CheckConsent and StartSession has no current report.
    SetUsageReportManager(std::make_unique<TestManager>());  // no current report: nothing happens
    RecordToolUse("PDF");
    EXPECT_EQ(GetUsageReportManager()->GetCurrentReport(), nullptr);

    // A fresh manager of the program's own kind replaces the test's one.
    CreateUsageReportManager();
    EXPECT_EQ(dynamic_cast<TestManager*>(GetUsageReportManager()), nullptr);
    EXPECT_NE(dynamic_cast<CHvsUsageReportManager*>(GetUsageReportManager()), nullptr);
}

TEST_F(UsageManagerTest, ProgramManagerAsksTheInstalledDialog) {
    CHvsUsageReportManager manager;
    EXPECT_EQ(manager.ShowUsageDialog(), kConsentAnswerLater) << "no dialog: nothing is decided";
    SetUsageConsentDialog([] { return kConsentAnswerNo; });
    EXPECT_EQ(manager.ShowUsageDialog(), kConsentAnswerNo);
    // Cleared, so no later test sees this dialog.
    SetUsageConsentDialog(nullptr);
    EXPECT_EQ(manager.GetPlatformName(), "Linux");
    EXPECT_EQ(manager.GetAppKey(), kTestAppKey);
    EXPECT_EQ(manager.GetReportFolder(), "") << "no user data folder: no report file";

    m_settings.SetUserNumber("HVCOLLECTUSAGE", 1);
    // With consent stored as 1, the program manager collects without a dialog.
    ASSERT_TRUE(manager.CheckConsent(nullptr));
    manager.StartSession();
    std::vector<std::string> names;
    for (const Hv::UsageCustomEntry& entry : manager.GetCurrentReport()->Custom()) {
        names.push_back(entry.name + "=" + entry.values.at(0));
    }
    // The session's custom values come in a fixed order; only the prefix of the library version is
    // checked.
    EXPECT_EQ(names[0], "ZPHDataVer=1");
    EXPECT_EQ(names[1], "ZPHVer=3.2.0");
    EXPECT_EQ(names[2].rfind("LibVer=", 0), 0u);
    EXPECT_EQ(names[3], "WinXP=No");
    manager.SaveReport();  // no folder: writes nowhere
}

}  // namespace
