// Test support for the update check: a loopback HTTPS update service whose answers a test sets per
// product code, the process's HTTP client trusting it, fresh in-memory settings naming it as the
// update host, and a link launcher that records instead of starting a browser.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/shell/shell_open.h"
#include "platform/shell/testing/opener_peer.h"
#include "services/http_client_manager.h"
#include "services/testing/peers.h"
#include "services/testing/settings_fixture.h"
#include "services/update_service.h"
#include "testing/tls_test_server.h"

class RecordingLauncher : public shell::ILauncher {
public:
    shell::SLaunch Launch(const std::vector<std::string>& argv, shell::EndHandler) override {
        std::lock_guard lock(mutex);
        launched.push_back(argv.back());
        if (!failure.empty()) {
            return {shell::SLaunch::EOutcome::kFailed, failure};
        }
        return {};
    }
    std::vector<std::string> Launched() {
        std::lock_guard lock(mutex);
        return launched;
    }
    // From now on the desktop cannot open anything, for this reason.
    void FailWith(const std::string& cause) {
        std::lock_guard lock(mutex);
        failure = cause;
    }

private:
    std::mutex mutex;
    std::vector<std::string> launched;
    std::string failure;
};

struct SUpdateRequest {
    std::string path;
    std::string target;  // path and query as sent
    std::string product;
    std::string version;
    std::string language;
};

class UpdateServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
            ::unsetenv(name);
        }
        ASSERT_TRUE(m_server.Ok()) << "openssl could not make a certificate";
        m_server.Server().Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(m_mutex);
            m_requests.push_back({req.path, req.target, req.get_param_value("product"),
                                  req.get_param_value("version"), req.get_param_value("language")});
            if (m_slow) {
                AnswerOneByteASecond(res, m_stopping);
                return;
            }
            auto answer = m_answers.find(req.get_param_value("product"));
            res.set_content(answer == m_answers.end() ? std::string("{}") : answer->second,
                            "application/json");
            if (auto status = m_statuses.find(req.get_param_value("product")); status != m_statuses.end()) {
                res.status = status->second;
            }
        });
        ASSERT_TRUE(m_server.Start());
        Hv::Http::GetHttpClientManager().Bind("");
        TrustTheService();
        Hv::Http::GetUpdateManager() = Hv::Http::CHvAutomaticUpdateManager();
        m_settings.SetMachineText("CheckUpdateUrl", Host());
        shell::GetShellOpener().SetLauncher(m_launcher);
        shell::SShellOpenerPeer::SetLogSink(shell::GetShellOpener(), [](const std::string&) {});
    }
    void TearDown() override {
        m_stopping = true;
        m_server.Stop();
        shell::GetShellOpener().SetLauncher(std::make_shared<shell::SpawnLauncher>());
        shell::GetShellOpener().SetTeller(nullptr);
        Hv::Http::GetUpdateManager() = Hv::Http::CHvAutomaticUpdateManager();
    }

    std::string Host() const { return "127.0.0.1:" + std::to_string(m_server.Port()); }
    // The process's HTTP client trusts this service's certificate (and no other).
    void TrustTheService() {
        http::SRequestOptions options;
        options.caFile = m_server.CertificateFile();
        SHttpClientPeer::SetRequestOptions(Hv::Http::GetHttpClientManager(), options);
    }
    void Answer(int product, const std::string& json) {
        std::lock_guard lock(m_mutex);
        m_answers[std::to_string(product)] = json;
    }
    // The HTTP status of the answers to the product (200 unless set).
    void AnswerStatus(int product, int status) {
        std::lock_guard lock(m_mutex);
        m_statuses[std::to_string(product)] = status;
    }
    std::vector<SUpdateRequest> Requests() {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    void ClearRequests() {
        std::lock_guard lock(m_mutex);
        m_requests.clear();
    }
    // From now on the service sends its answers one byte a second, never ending them.
    void AnswerSlowly() { m_slow = true; }

    InMemorySettings m_settings;
    CTlsTestServer m_server;
    std::shared_ptr<RecordingLauncher> m_launcher = std::make_shared<RecordingLauncher>();

private:
    std::mutex m_mutex;
    std::atomic<bool> m_slow{false};
    std::atomic<bool> m_stopping{false};
    std::map<std::string, std::string> m_answers;  // by product code
    std::map<std::string, int> m_statuses;         // by product code
    std::vector<SUpdateRequest> m_requests;
};

// An answer with the two offers.
inline std::string OfferAnswer(bool update, bool updateActive, int updateDate, bool upgrade,
                               bool upgradeActive, int upgradeDate) {
    auto flag = [](bool b) { return b ? std::string("true") : std::string("false"); };
    return R"({"CheckForUpdatesResult":{"UpdateResult":{"UpdateAvailable":)" + flag(update) +
           R"(,"UpdateActive":)" + flag(updateActive) +
           R"(,"UpdateName":"Zephra 3.2.1","UpdateUrl":"https://example.org/update","UpdateDate":)" +
           std::to_string(updateDate) + R"(},"UpgradeResult":{"UpgradeAvailable":)" + flag(upgrade) +
           R"(,"UpgradeActive":)" + flag(upgradeActive) +
           R"(,"UpgradeName":"Zephra 4","UpgradeKestUrl":"https://example.org/upgrade","UpgradeDate":)" +
           std::to_string(upgradeDate) + "}}}";
}
