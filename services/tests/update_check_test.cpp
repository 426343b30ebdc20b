#include "services/update_check.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "services/testing/peers.h"
#include "services/testing/update_server_fixture.h"
#include "testing/silent_listener.h"
#include "testing/test_waits.h"

namespace {

using Hv::Http::GetUpdateManager;

// What one notification was filled with.
struct SShown {
    bool update = false;
    std::string updateName;
    bool upgrade = false;
    std::string upgradeName;
    bool startupCheck = false;
    bool manual = false;
    int product = 0;
};

class FakeUi;

class FakeView : public ICheckForUpdateView {
public:
    explicit FakeView(FakeUi& ui) : m_ui(ui) {}
    void SetPresenter(Hv::Http::CHvCheckForUpdatePresenter* presenter) override { m_presenter = presenter; }
    void FillData(bool update, const std::string& updateName, bool upgrade, const std::string& upgradeName,
                  bool startupCheck, bool manual) override {
        m_shown = {update, updateName, upgrade, upgradeName, startupCheck, manual, 0};
    }
    bool RunModal() override;
    bool GetStartupCheck() override;

private:
    FakeUi& m_ui;
    Hv::Http::CHvCheckForUpdatePresenter* m_presenter = nullptr;
    SShown m_shown;
};

class FakeUi : public ICheckForUpdateUi {
public:
    std::unique_ptr<ICheckForUpdateView> CreateView() override { return std::make_unique<FakeView>(*this); }
    void ShowNoUpdatesFound() override { ++noUpdatesMessages; }
    void ShowNoUpdateAddress() override { ++noAddressMessages; }
    void ShowCheckFailed(const std::string& reason) override { failures.push_back(reason); }
    std::unique_ptr<Hv::Http::CUpdateCheckWait> CreateWait(std::chrono::milliseconds timeLimit,
                                                           bool manual) override;

    std::vector<SShown> shown;
    int noUpdatesMessages = 0;
    int noAddressMessages = 0;
    std::vector<std::string> failures;  // the reasons told
    bool startupBox = true;             // the box state the user leaves
    bool openLinks = false;             // the user presses both View buttons
    bool quit = false;                  // the program's quit ends the notification
    std::function<bool()> cancelOnce;   // the user cancels the waiting check once this holds
};

// A wait whose user presses Cancel while a query runs: once `when` holds (looked at every 10 ms, up
// to a minute).
class CancelledWait : public Hv::Http::CUpdateCheckWait {
public:
    CancelledWait(std::chrono::milliseconds timeLimit, std::function<bool()> when)
        : CUpdateCheckWait(timeLimit), m_when(std::move(when)) {}
    void Run(const std::function<void()>& request) override {
        std::thread user([this] {
            test_waits::PollUntil(m_when);
            Cancel();
        });
        request();
        user.join();
    }

private:
    std::function<bool()> m_when;
};

std::unique_ptr<Hv::Http::CUpdateCheckWait> FakeUi::CreateWait(std::chrono::milliseconds timeLimit,
                                                               bool manual) {
    if (cancelOnce) {
        return std::make_unique<CancelledWait>(timeLimit, cancelOnce);
    }
    return ICheckForUpdateUi::CreateWait(timeLimit, manual);
}

bool FakeView::RunModal() {
    m_shown.product = m_presenter->GetProductCode();
    m_ui.shown.push_back(m_shown);
    if (m_ui.openLinks) {
        m_presenter->OpenUpdate();
        m_presenter->OpenUpgrade();
    }
    return !m_ui.quit;
}

bool FakeView::GetStartupCheck() {
    return m_ui.startupBox;
}

// A loopback port that nothing listens on: bound once by the system's choice, then closed again.
int ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    EXPECT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ::close(fd);
    return ntohs(address.sin_port);
}

class UpdateCheckTest : public UpdateServerTest {
protected:
    bool Check(bool manual) { return CheckForUpdates(manual, "3.2.0.8", "3.012.4", m_ui); }
    FakeUi m_ui;
};

TEST_F(UpdateCheckTest, StartupFlagZeroSendsNothingButAManualCheckDoes) {
    Answer(29, OfferAnswer(true, true, 100, false, false, 0));
    m_settings.SetUserNumber("CheckUpdatesOnStartUp", 0);
    EXPECT_TRUE(Check(false));
    EXPECT_TRUE(Requests().empty());
    EXPECT_TRUE(m_ui.shown.empty());
    Check(true);
    ASSERT_EQ(Requests().size(), 1u);
    ASSERT_EQ(m_ui.shown.size(), 1u);
    EXPECT_FALSE(m_ui.shown[0].startupCheck);
    EXPECT_TRUE(m_ui.shown[0].manual);
}

TEST_F(UpdateCheckTest, DevKeyStopsStartupChecksOnly) {
    Answer(29, OfferAnswer(true, true, 100, false, false, 0));
    m_settings.SetNumber(m_settings.Machine(), "Software\\Harvane\\DEV", "DisableAutomaticUpdates", 1);
    Check(false);
    EXPECT_TRUE(Requests().empty());
    Check(true);
    EXPECT_EQ(m_ui.shown.size(), 1u);
}

TEST_F(UpdateCheckTest, InactiveOffersShowOnlyWhenAskedFor) {
    Answer(29, OfferAnswer(true, false, 100, false, false, 0));
    Check(false);
    EXPECT_TRUE(m_ui.shown.empty());
    EXPECT_EQ(Requests().size(), 2u) << "the library is asked after the program found nothing";
    m_settings.SetMachineNumber("ShowInactiveUpdates", 1);
    Check(false);
    ASSERT_EQ(m_ui.shown.size(), 1u);
    EXPECT_TRUE(m_ui.shown[0].update);
    EXPECT_EQ(m_ui.shown[0].updateName, "Zephra 3.2.1");
}

TEST_F(UpdateCheckTest, DismissedOffersStayHiddenAtStartupOnly) {
    const int dismissed = 1700000000;
    m_settings.SetUserNumber("DismissedUpdates", dismissed);
    Answer(29, OfferAnswer(true, true, dismissed - 1, true, true, dismissed));
    Check(false);
    ASSERT_EQ(m_ui.shown.size(), 1u);
    EXPECT_FALSE(m_ui.shown[0].update) << "dated before the dismissal";
    EXPECT_TRUE(m_ui.shown[0].upgrade) << "dated at the dismissal";
    Check(true);
    ASSERT_EQ(m_ui.shown.size(), 2u);
    EXPECT_TRUE(m_ui.shown[1].update && m_ui.shown[1].upgrade);

    Answer(29, OfferAnswer(true, true, dismissed - 1, false, false, 0));
    ClearRequests();
    Check(false);
    EXPECT_EQ(m_ui.shown.size(), 2u) << "all dismissed: nothing shows";
    EXPECT_EQ(Requests().size(), 2u);
}

TEST_F(UpdateCheckTest, LibraryUpdateAloneGivesOneNotificationAndNoMessage) {
    Answer(75002, R"({"CheckForUpdatesResult":{"UpdateResult":{"UpdateAvailable":true,"UpdateActive":true,
        "UpdateName":"Library 013","UpdateUrl":"https://example.org/lib","UpdateDate":5}}})");
    Check(true);
    ASSERT_EQ(m_ui.shown.size(), 1u);
    EXPECT_EQ(m_ui.shown[0].product, 75002);
    EXPECT_EQ(m_ui.shown[0].updateName, "Library 013");
    EXPECT_EQ(m_ui.noUpdatesMessages, 0);
}

TEST_F(UpdateCheckTest, NothingFoundManuallySaysSoExactlyOnce) {
    Check(true);
    EXPECT_EQ(m_ui.noUpdatesMessages, 1);
    EXPECT_TRUE(m_ui.shown.empty());
    Check(false);
    EXPECT_EQ(m_ui.noUpdatesMessages, 1) << "a start-up check that finds nothing is silent";
}

TEST_F(UpdateCheckTest, ConfiguredHostGetsPathAndEncodedQuery) {
    CheckForUpdates(true, "3.2.0.8 x", "3.012.4&a=b", m_ui);
    const std::vector<SUpdateRequest> requests = Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/AutomaticUpdateServiceLibrary/CheckForUpdates");
    EXPECT_EQ(requests[0].target,
              "/AutomaticUpdateServiceLibrary/CheckForUpdates?product=29&version=3.2.0.8%20x&language=ENG");
    EXPECT_EQ(requests[0].version, "3.2.0.8 x");
    EXPECT_EQ(requests[1].product, "75002");
    EXPECT_EQ(requests[1].version, "3.012.4&a=b") << "a value cannot add parameters";
    EXPECT_EQ(requests[1].language, "ENG");
}

TEST_F(UpdateCheckTest, HostsThatAreNotPlainNamesSendNothingAndAreLoggedAsRefused) {
    const std::string port = std::to_string(m_server.Port());
    for (const std::string& host : std::vector<std::string>{
             std::string("h/p?"), std::string("a b"), std::string("u@h"), "127.0.0.1:" + port + "/p?",
             "u@127.0.0.1:" + port, "127.0.0.1:" + port + "#", "127.0.0.1 :" + port,
             "127.0.0.1:" + port + "\r\nX: y", std::string("127.0.0.1:0"), "127.0.0.1:" + port + ":1",
             "-a.b:" + port}) {
        GetUpdateManager() = Hv::Http::CHvAutomaticUpdateManager();
        m_settings.SetMachineText("CheckUpdateUrl", host);
        testing::internal::CaptureStderr();
        Check(true);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(Requests().empty()) << host;
        EXPECT_NE(log.find("is refused: not a plain host name with an optional port"), std::string::npos)
            << host << ": " << log;
        EXPECT_EQ(log.find_first_of("\r\n"), log.size() - 1) << "one line, control characters shown as ?";
        ASSERT_FALSE(m_ui.failures.empty());
        EXPECT_NE(m_ui.failures.back().find("is refused: not a plain host name"), std::string::npos)
            << m_ui.failures.back();
    }
    EXPECT_EQ(m_ui.failures.size(), 11u) << "the user learns that the address set is refused";
    EXPECT_EQ(m_ui.noAddressMessages, 0) << "an address is configured: it is refused";
    EXPECT_EQ(m_ui.noUpdatesMessages, 0) << "nobody was asked, so nothing was found either";
}

TEST_F(UpdateCheckTest, WithoutAnUpdateAddressAManualCheckSaysSoAndStartUpIsSilent) {
    m_settings.SetMachineText("CheckUpdateUrl", "");
    testing::internal::CaptureStderr();
    Check(false);
    EXPECT_EQ(m_ui.noAddressMessages, 0) << "start-up tells nobody";
    Check(true);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a missing address is no fault";
    EXPECT_EQ(m_ui.noAddressMessages, 1);
    EXPECT_EQ(m_ui.noUpdatesMessages, 0);
    EXPECT_TRUE(Requests().empty());
}

TEST_F(UpdateCheckTest, HostNameRules) {
    struct Case {
        const char* host;
        bool ok;
    };
    const Case cases[] = {{"updates.example.org", true},
                          {"updates.example.org:8443", true},
                          {"127.0.0.1", true},
                          {"a-b.c", true},
                          {"a..b", false},
                          {"a.", false},
                          {"-a", false},
                          {"a-", false},
                          {"a:65536", false},
                          {"a:", false},
                          {"a:+1", false},
                          {"a_b", false},
                          {"[::1]:443", false},
                          {"h%2f", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(Hv::Http::IsAcceptableUpdateHost(c.host), c.ok) << c.host;
    }
    EXPECT_FALSE(Hv::Http::IsAcceptableUpdateHost(std::string(64, 'a') + ".org"));
    EXPECT_TRUE(Hv::Http::IsAcceptableUpdateHost(std::string(63, 'a') + ".org"));
}

// Answers that are not the service's form fail the check and say so; members of another type than
// the form names are read as missing, and the check then simply found nothing.
TEST_F(UpdateCheckTest, AnswersOfTheWrongShapeShowNothing) {
    const std::string bigAnswer =
        R"({"CheckForUpdatesResult":{"UpdateResult":{"UpdateAvailable":true,"UpdateActive":true,"UpdateName":")" +
        std::string(2 * 1024 * 1024, 'x') + R"("}}})";
    const std::string deep = std::string(200, '[') + std::string(200, ']');
    struct Case {
        const char* name;
        std::string json;
        const char* failure;  // what the user is told; null: "No updates were found."
    };
    const Case cases[] = {
        {"wrong types",
         R"({"CheckForUpdatesResult":{"UpdateResult":{"UpdateAvailable":"yes","UpdateActive":1},
            "UpgradeResult":[true]}})",
         nullptr},
        {"number types",
         R"({"CheckForUpdatesResult":{"UpdateResult":{"UpdateAvailable":1,"UpdateActive":1}}})", nullptr},
        {"no result", "{}", nullptr},
        {"result not an object", R"({"CheckForUpdatesResult":"x"})", "is not in the form of an update check"},
        {"root array", R"([{"CheckForUpdatesResult":{}}])", "is not in the form of an update check"},
        {"broken text", R"({"CheckForUpdatesResult":{"UpdateResult":{"UpdateAvailable":true,)",
         "is not valid JSON"},
        {"2 MiB", bigAnswer, "is larger than 1 MiB"},
        {"nested too deeply", deep, "is not valid JSON"},
        {"empty", "", "is not valid JSON"},
    };
    for (const Case& c : cases) {
        Answer(29, c.json);
        Answer(75002, c.json);
        const int before = m_ui.noUpdatesMessages;
        m_ui.failures.clear();
        EXPECT_NO_THROW(Check(true)) << c.name;
        EXPECT_TRUE(m_ui.shown.empty()) << c.name;
        if (c.failure == nullptr) {
            EXPECT_EQ(m_ui.noUpdatesMessages, before + 1) << c.name;
            EXPECT_TRUE(m_ui.failures.empty()) << c.name;
            continue;
        }
        EXPECT_EQ(m_ui.noUpdatesMessages, before) << c.name << ": the service's answer could not be read";
        ASSERT_EQ(m_ui.failures.size(), 1u) << c.name;
        EXPECT_NE(m_ui.failures[0].find("update service at " + Host()), std::string::npos)
            << m_ui.failures[0];
        EXPECT_NE(m_ui.failures[0].find(c.failure), std::string::npos) << m_ui.failures[0];
    }
    // A date out of range or of another type leaves 0, which a dismissal then hides at start-up.
    m_settings.SetUserNumber("DismissedUpdates", 10);
    Answer(29, R"({"CheckForUpdatesResult":{"UpdateResult":{"UpdateAvailable":true,"UpdateActive":true,
        "UpdateName":"n","UpdateDate":1e300}}})");
    Check(false);
    EXPECT_TRUE(m_ui.shown.empty());
    Hv::Http::CHvAutomaticUpdateResult result;
    Json::Value value;
    value["CheckForUpdatesResult"]["UpgradeResult"]["UpgradeDate"] = "x";
    value["CheckForUpdatesResult"]["UpgradeResult"]["UpgradeName"] = 3000000000u;
    EXPECT_NO_THROW(result.FromJson(value));
    EXPECT_EQ(result.upgrade.date, 0);
    EXPECT_EQ(result.upgrade.name, "");
}

TEST_F(UpdateCheckTest, StartupBoxOfTheNotificationIsStored) {
    Answer(29, OfferAnswer(true, true, 100, false, false, 0));
    m_ui.startupBox = false;
    Check(false);
    ASSERT_EQ(m_ui.shown.size(), 1u);
    EXPECT_TRUE(m_ui.shown[0].startupCheck);
    EXPECT_EQ(m_settings.UserNumber("CheckUpdatesOnStartUp"), 0u);
    GetUpdateManager() = Hv::Http::CHvAutomaticUpdateManager();  // the next start
    ClearRequests();
    Check(false);
    EXPECT_TRUE(Requests().empty());

    SetStartupCheck(true);
    EXPECT_EQ(m_settings.UserNumber("CheckUpdatesOnStartUp"), 1u);

    Hv::Http::CHvCheckForUpdatePresenter withoutView(nullptr);
    EXPECT_FALSE(withoutView.GetStartupCheck());
}

TEST_F(UpdateCheckTest, TheWholeCheckEndsWithinOneTimeLimitHoweverSlowlyTheServiceAnswers) {
    AnswerSlowly();
    // The program's limit, shortened so that the test need not wait it out.
    const std::chrono::milliseconds limit(500);
    testing::internal::CaptureStderr();
    CheckForUpdates(true, "3.2.0.8", "3.012.4", m_ui, limit);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_LE(Hv::Http::kUpdateCheckTimeLimit, std::chrono::seconds(10));
    EXPECT_EQ(Requests().size(), 1u) << "the library query is not sent after the program query failed";
    EXPECT_TRUE(m_ui.shown.empty());
    EXPECT_EQ(m_ui.noUpdatesMessages, 0) << "a service that did not answer found nothing";
    ASSERT_EQ(m_ui.failures.size(), 1u);
    EXPECT_NE(m_ui.failures[0].find("did not answer within the check's time limit of 0.5 seconds."),
              std::string::npos)
        << "the limit that ended it: " << m_ui.failures[0];
    EXPECT_NE(log.find("update check could not be completed: " + m_ui.failures[0]), std::string::npos) << log;
}

// A service that takes the connection and never says a word: the check ends at its own time limit,
// not at the client's shorter limit for a connection, and names the limit that ended it.
TEST_F(UpdateCheckTest, AConnectionTakenButNeverAnsweredEndsAtTheChecksTimeLimit) {
    const CSilentListener listener;
    ASSERT_NE(listener.Port(), 0);
    m_settings.SetMachineText("CheckUpdateUrl", "127.0.0.1:" + std::to_string(listener.Port()));
    http::SRequestOptions options;
    options.caFile = m_server.CertificateFile();
    options.connectTimeoutMs = 200;
    SHttpClientPeer::SetRequestOptions(Hv::Http::GetHttpClientManager(), options);

    const std::chrono::milliseconds limit(1000);
    testing::internal::CaptureStderr();
    CheckForUpdates(true, "3.2.0.8", "3.012.4", m_ui, limit);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_EQ(m_ui.failures.size(), 1u);
    EXPECT_EQ(m_ui.failures[0], "The update service at 127.0.0.1:" + std::to_string(listener.Port()) +
                                    " did not answer within the check's time limit of 1 second.");
    EXPECT_NE(log.find(m_ui.failures[0]), std::string::npos) << log;
    EXPECT_EQ(m_ui.noUpdatesMessages, 0);
}

// The user's Cancel ends the query that waits for a slow service at once; the check asks nothing
// more and tells nothing, not even that it found nothing.
TEST_F(UpdateCheckTest, CancelEndsTheWaitingCheckAndTellsNothing) {
    AnswerSlowly();
    m_ui.cancelOnce = [this] { return !Requests().empty(); };  // the service has the query
    testing::internal::CaptureStderr();
    Check(true);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Requests().size(), 1u);
    EXPECT_TRUE(m_ui.failures.empty()) << m_ui.failures[0];
    EXPECT_EQ(m_ui.noUpdatesMessages, 0);
    EXPECT_EQ(log, "");
}

// Each way the service can fail to answer is told as the reason the check could not be completed,
// never as "No updates were found."; the start-up check tells nobody but logs the same reason.
TEST_F(UpdateCheckTest, FailedChecksSayWhyAndStartUpOnlyLogs) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string reason;  // how the reason starts
    };
    const Case cases[] = {
        {"refused connection",
         [this] { m_settings.SetMachineText("CheckUpdateUrl", "127.0.0.1:" + std::to_string(ClosedPort())); },
         "No connection to the update service at 127.0.0.1:"},
        {"untrusted certificate",
         [] {
             SHttpClientPeer::SetRequestOptions(Hv::Http::GetHttpClientManager(), http::SRequestOptions{});
         },
         "The connection to the update service at " + Host() + " is not trusted: "},
        {"server error", [this] { AnswerStatus(29, 503); },
         "The update service at " + Host() + " answered with the HTTP status 503."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_ui = FakeUi();
        m_settings.SetMachineText("CheckUpdateUrl", Host());
        TrustTheService();
        AnswerStatus(29, 200);
        c.arrange();
        testing::internal::CaptureStderr();
        Check(false);
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(m_ui.failures.empty()) << "start-up tells nobody";
        EXPECT_NE(log.find("zephra: update check could not be completed: " + c.reason), std::string::npos)
            << log;
        testing::internal::CaptureStderr();
        Check(true);
        log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(m_ui.noUpdatesMessages, 0);
        ASSERT_EQ(m_ui.failures.size(), 1u);
        EXPECT_EQ(m_ui.failures[0].rfind(c.reason, 0), 0u) << m_ui.failures[0];
        EXPECT_NE(log.find(m_ui.failures[0]), std::string::npos) << log;
    }
}

TEST_F(UpdateCheckTest, AQuitDuringTheNotificationStoresNothing) {
    Answer(29, OfferAnswer(true, true, 100, false, false, 0));
    m_ui.startupBox = false;
    m_ui.quit = true;
    Check(false);
    ASSERT_EQ(m_ui.shown.size(), 1u);
    EXPECT_FALSE(m_settings.UserNumber("CheckUpdatesOnStartUp").has_value());
    EXPECT_TRUE(GetUpdateManager().GetCheckAtStartup());
}

TEST_F(UpdateCheckTest, DismissStoresTheCurrentTime) {
    GetUpdateManager().ReadSettings(kTestAppKey);
    const auto before = static_cast<std::uint32_t>(std::time(nullptr));
    DismissUpdates();
    const std::optional<std::uint32_t> stored = m_settings.UserNumber("DismissedUpdates");
    ASSERT_TRUE(stored.has_value());
    EXPECT_GE(*stored, before);
    EXPECT_LE(*stored, before + 5);
    EXPECT_EQ(GetUpdateManager().GetDismissedTime(), static_cast<std::int64_t>(*stored));
}

TEST_F(UpdateCheckTest, OnlyWebLinksOpen) {
    m_ui.openLinks = true;
    Answer(29, R"({"CheckForUpdatesResult":{"UpdateResult":{"UpdateAvailable":true,"UpdateActive":true,
        "UpdateUrl":"https://example.org/u"},"UpgradeResult":{"UpgradeAvailable":true,"UpgradeActive":true,
        "UpgradeKestUrl":"javascript:x"}}})");
    Check(true);
    EXPECT_EQ(m_launcher->Launched(), std::vector<std::string>{"https://example.org/u"});
    for (const char* link : {"file:///etc/passwd", "/bin/sh", "-rf", "ftp://example.org/x"}) {
        Answer(29,
               std::string(
                   R"({"CheckForUpdatesResult":{"UpgradeResult":{"UpgradeAvailable":true,"UpgradeActive":true,
            "UpgradeKestUrl":")") +
                   link + "\"}}}");
        Check(true);
    }
    EXPECT_EQ(m_launcher->Launched().size(), 1u);
}

TEST_F(UpdateCheckTest, OverlongHostSettingIsNotReadAndIsLoggedAsRefused) {
    m_settings.SetMachineText("CheckUpdateUrl", std::string(256, 'a'));  // too long: not read, no host
    testing::internal::CaptureStderr();
    Check(true);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(Requests().empty());
    EXPECT_EQ(GetUpdateManager().GetUpdateHost(), "");
    EXPECT_NE(log.find("is refused: the setting is longer than 255 characters"), std::string::npos) << log;
    ASSERT_EQ(m_ui.failures.size(), 1u);
    EXPECT_NE(m_ui.failures[0].find("is refused: the setting is longer than 255 characters"),
              std::string::npos);
    EXPECT_EQ(m_ui.noAddressMessages, 0);
}

}  // namespace
