// Test support for the start-up tests that meet the update service: a loopback HTTPS service that
// offers a free update to every query, or answers one byte a second; the values of machine settings
// that name it; and the trust of its certificate, in this process or (ZEPHRA_TEST_CA_FILE) in the
// state driver.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "services/http_client_manager.h"
#include "services/testing/peers.h"
#include "testing/tls_test_server.h"

namespace startup_test {

inline constexpr const char* kUpdateLink = "https://example.org/update";

class CUpdateService {
public:
    CUpdateService() {
        for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
            ::unsetenv(name);
        }
        if (!m_server.Ok()) {
            return;
        }
        m_server.Server().Get(".*", [this](const httplib::Request&, httplib::Response& res) {
            ++m_requests;
            if (m_slow) {
                AnswerOneByteASecond(res, m_stopping, &m_bytesSent);
                return;
            }
            std::lock_guard lock(m_mutex);
            res.set_content(
                std::string(R"({"CheckForUpdatesResult":{"UpdateResult":{"UpdateAvailable":true,)") +
                    R"("UpdateActive":true,"UpdateName":")" + m_updateName + R"(","UpdateUrl":")" +
                    kUpdateLink + R"(","UpdateDate":1}}})",
                "application/json");
        });
        m_started = m_server.Start();
    }
    ~CUpdateService() {
        m_stopping = true;
        m_server.Stop();
    }
    CUpdateService(const CUpdateService&) = delete;
    CUpdateService& operator=(const CUpdateService&) = delete;

    // False when the certificate or the server could not be made.
    bool Ok() const { return m_started; }
    // The update offered from now on is named so (a name without quotes and backslashes).
    void OfferUpdateNamed(const std::string& name) {
        std::lock_guard lock(m_mutex);
        m_updateName = name;
    }
    // From now on every answer comes one byte a second and never ends.
    void AnswerSlowly() { m_slow = true; }
    int Requests() const { return m_requests; }
    // The bytes of slow answers sent so far.
    int BytesSent() const { return m_bytesSent; }
    std::string CertificateFile() const { return m_server.CertificateFile(); }

    // Machine values that name this service; `startupCheck` false switches the start-up check off.
    std::map<std::string, std::string> MachineValues(bool startupCheck) const {
        std::map<std::string, std::string> values = {
            {"CheckUpdateUrl", "\"127.0.0.1:" + std::to_string(m_server.Port()) + "\""}};
        if (!startupCheck) {
            values["DisableUpdateCheck"] = "1";
        }
        return values;
    }
    // The HTTP client of this process trusts the service.
    void TrustInThisProcess() const {
        http::SRequestOptions options;
        options.caFile = CertificateFile();
        SHttpClientPeer::SetRequestOptions(Hv::Http::GetHttpClientManager(), options);
    }

private:
    CTlsTestServer m_server;
    bool m_started = false;
    std::atomic<bool> m_slow{false};
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_requests{0};
    std::atomic<int> m_bytesSent{0};
    std::mutex m_mutex;  // guards m_updateName, which the server's thread reads
    std::string m_updateName = "Zephra 3.2.1";
};

}  // namespace startup_test
