#include "services/http_client_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "services/testing/peers.h"
#include "testing/tls_test_server.h"

namespace {

using Hv::Http::CHvHttpClientManager;

class HttpClientManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
            ::unsetenv(name);
        }
        ASSERT_TRUE(m_server.Ok()) << "openssl could not make a certificate";
        httplib::SSLServer& server = m_server.Server();
        server.Get("/CheckForUpdates", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"updates":[]})", "application/json");
        });
        server.Get("/empty", [](const httplib::Request&, httplib::Response& res) {
            res.status = 204;
            res.set_header("X-Note", "no body");
        });
        server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("a text with the failure", "text/plain");
        });
        server.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(2 * 1024 * 1024, 'x'), "text/plain");
        });
        server.Post("/usage", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("Content-Type") + " " + req.body, "text/plain");
        });
        ASSERT_TRUE(m_server.Start());
        http::SRequestOptions options;
        options.caFile = m_server.CertificateFile();
        SHttpClientPeer::SetRequestOptions(m_client, options);
    }

    CTlsTestServer m_server;
    CHvHttpClientManager m_client;
};

TEST_F(HttpClientManagerTest, UnboundClientSendsNothing) {
    std::string answer = "unchanged";
    EXPECT_FALSE(m_client.IsBound());
    EXPECT_FALSE(m_client.Get(m_server.Url("/CheckForUpdates"), answer));
    EXPECT_FALSE(m_client.PostJson(m_server.Url("/usage"), "{}", answer));
    EXPECT_EQ(answer, "unchanged");
    EXPECT_EQ(m_client.GetDefaultHost(), "");
}

TEST_F(HttpClientManagerTest, OnlyStatus200GivesTheAnswer) {
    EXPECT_TRUE(m_client.Bind("/nowhere"));
    struct Case {
        const char* path;
        bool ok;
    };
    const Case cases[] = {
        {"/CheckForUpdates", true}, {"/empty", false}, {"/missing", false}, {"/big", false}};
    for (const Case& c : cases) {
        std::string answer = "unchanged";
        EXPECT_EQ(m_client.Get(m_server.Url(c.path), answer), c.ok) << c.path;
        EXPECT_EQ(answer, c.ok ? R"({"updates":[]})" : "unchanged") << c.path;
    }
    std::string answer;
    EXPECT_FALSE(
        m_client.Get("http://127.0.0.1:" + std::to_string(m_server.Port()) + "/CheckForUpdates", answer));
    const std::atomic<bool> cancel{false};
    EXPECT_TRUE(m_client.PostBytes(m_server.Url("/usage"), "packed", answer, cancel));
    EXPECT_EQ(answer, "application/octet-stream packed");
    // JSON goes out with its own content type; the server echoes type and body.
    EXPECT_TRUE(m_client.PostJson(m_server.Url("/usage"), R"({"n":1})", answer));
    EXPECT_EQ(answer, R"(application/json {"n":1})");
    answer = "unchanged";
    EXPECT_FALSE(m_client.PostJson(m_server.Url("/missing"), "{}", answer));
    EXPECT_EQ(answer, "unchanged");
}

TEST_F(HttpClientManagerTest, CancelRefusesLaterRequests) {
    m_client.Bind("");
    m_client.Cancel();
    std::string answer;
    EXPECT_FALSE(m_client.Get(m_server.Url("/CheckForUpdates"), answer));
    EXPECT_FALSE(m_client.PostJson(m_server.Url("/usage"), "{}", answer));
}

TEST_F(HttpClientManagerTest, SystemTrustStoreRefusesTheThrowawayCertificate) {
    m_client.Bind("");
    SHttpClientPeer::SetRequestOptions(m_client, http::SRequestOptions{});
    std::string answer;
    EXPECT_FALSE(m_client.Get(m_server.Url("/CheckForUpdates"), answer));
}

}  // namespace
