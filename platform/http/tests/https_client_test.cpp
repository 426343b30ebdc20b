#include "platform/http/https_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>

#include "testing/silent_listener.h"
#include "testing/test_waits.h"
#include "testing/tls_test_server.h"

namespace {

using http::EHttpError;

class HttpsClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A proxy from the environment would carry the loopback requests elsewhere.
        for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
            ::unsetenv(name);
        }
        http::InitializeHttp();
    }

    void SetUp() override {
        ASSERT_TRUE(m_server.Ok()) << "openssl could not make a certificate";
        httplib::SSLServer& server = m_server.Server();
        server.Get("/ok", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("answer text", "text/plain");
        });
        server.Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
        server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("not here", "text/plain");
        });
        server.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(2 * 1024 * 1024, 'x'), "text/plain");
        });
        server.Get("/big-chunked", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [](std::size_t offset, httplib::DataSink& sink) {
                if (offset >= 2 * 1024 * 1024) {
                    sink.done();
                    return true;
                }
                const std::string block(64 * 1024, 'y');
                return sink.write(block.data(), block.size());
            });
        });
        server.Get("/at-cap", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(1024 * 1024, 'z'), "text/plain");
        });
        server.Get("/to-http", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("http://127.0.0.1:" + std::to_string(m_server.Port()) + "/ok");
        });
        // /hop/N redirects N more times, then lands on /ok.
        server.Get(R"(/hop/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            const int left = std::atoi(req.matches[1].str().c_str());
            res.set_redirect(left <= 1 ? m_server.Url("/ok")
                                       : m_server.Url("/hop/" + std::to_string(left - 1)));
        });
        server.Get("/cookie", [this](const httplib::Request&, httplib::Response& res) {
            res.set_header("Set-Cookie", "session=1; Path=/");
            res.set_redirect(m_server.Url("/echo-cookie"));
        });
        server.Get("/echo-cookie", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("cookie=" + req.get_header_value("Cookie"), "text/plain");
        });
        server.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(m_mutex);
            m_release.wait_for(lock, test_waits::kWait, [this] { return m_released; });
            res.set_content("late", "text/plain");
        });
        server.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("Content-Type") + "|" + req.body, "text/plain");
        });
        ASSERT_TRUE(m_server.Start());
        m_options.caFile = m_server.CertificateFile();
    }

    void TearDown() override {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_release.notify_all();
        m_server.Stop();
    }

    CTlsTestServer m_server;
    http::SRequestOptions m_options;
    std::mutex m_mutex;
    std::condition_variable m_release;
    bool m_released = false;
};

TEST_F(HttpsClientTest, AnswersAndFailures) {
    struct Case {
        const char* name;
        const char* path;
        EHttpError error;
        long status;
        std::string body;
    };
    const Case cases[] = {
        {"200 with text", "/ok", EHttpError::kNone, 200, "answer text"},
        {"204", "/empty", EHttpError::kNone, 204, ""},
        {"404 with text", "/missing", EHttpError::kNone, 404, "not here"},
        {"2 MiB announced", "/big", EHttpError::kTooLarge, 0, ""},
        {"2 MiB chunked", "/big-chunked", EHttpError::kTooLarge, 0, ""},
        {"exactly the cap", "/at-cap", EHttpError::kNone, 200, std::string(1024 * 1024, 'z')},
        {"redirect to http", "/to-http", EHttpError::kRedirect, 0, ""},
        {"three https redirects", "/hop/3", EHttpError::kNone, 200, "answer text"},
        {"four https redirects", "/hop/4", EHttpError::kRedirect, 0, ""},
        {"no cookie kept", "/cookie", EHttpError::kNone, 200, "cookie="},
    };
    for (const Case& c : cases) {
        const http::SHttpResponse response = http::HttpsGet(m_server.Url(c.path), m_options);
        EXPECT_EQ(response.error, c.error) << c.name << ": " << response.detail;
        EXPECT_EQ(response.status, c.status) << c.name;
        EXPECT_EQ(response.body, c.body) << c.name;
    }
}

TEST_F(HttpsClientTest, UntrustedCertificateFails) {
    // Trust another throwaway certificate than the server's, then the system's store alone.
    ASSERT_TRUE(MakeThrowawayCertificate(m_server.Folder(), "stranger"));
    http::SRequestOptions options = m_options;
    options.caFile = m_server.Folder().File("stranger.pem");
    EXPECT_EQ(http::HttpsGet(m_server.Url("/ok"), options).error, EHttpError::kTls);
    options.caFile.clear();
    EXPECT_EQ(http::HttpsGet(m_server.Url("/ok"), options).error, EHttpError::kTls);
}

TEST_F(HttpsClientTest, TimeoutAndCancel) {
    http::SRequestOptions options = m_options;
    options.totalTimeoutMs = 300;
    const http::SHttpResponse slow = http::HttpsGet(m_server.Url("/slow"), options);
    EXPECT_EQ(slow.error, EHttpError::kTimeout);
    EXPECT_FALSE(slow.connectLimit) << "connected: the request's limit ended it";
    EXPECT_EQ(slow.limitMs, 300);

    const std::atomic<bool> cancelled{true};
    const std::atomic<bool> going{false};
    for (const bool second : {false, true}) {
        options = m_options;
        options.cancel = second ? &going : &cancelled;
        options.cancelToo = second ? &cancelled : nullptr;
        EXPECT_EQ(http::HttpsGet(m_server.Url("/ok"), options).error, EHttpError::kCancelled) << second;
    }
}

// A listener that takes the connection and never speaks: the connect limit, not the longer total
// limit, ends the request and is named as the limit that did.
TEST(HttpsClient, SilentListenerEndsAtTheConnectLimit) {
    const CSilentListener listener;
    ASSERT_NE(listener.Port(), 0);
    http::SRequestOptions options;
    options.connectTimeoutMs = 200;
    options.totalTimeoutMs = 5000;
    const http::SHttpResponse response =
        http::HttpsGet("https://127.0.0.1:" + std::to_string(listener.Port()) + "/", options);
    EXPECT_EQ(response.error, EHttpError::kTimeout);
    EXPECT_TRUE(response.connectLimit);
    EXPECT_EQ(response.limitMs, 200);
}

TEST_F(HttpsClientTest, OnlyHttpsAddressesAreRequested) {
    for (const char* url : {"http://127.0.0.1/ok", "ftp://127.0.0.1/", "127.0.0.1/ok", "https://"}) {
        EXPECT_EQ(http::HttpsGet(url, m_options).error, EHttpError::kBadUrl) << url;
    }
}

TEST_F(HttpsClientTest, PostSendsJson) {
    const http::SHttpResponse response =
        http::HttpsPost(m_server.Url("/echo"), "application/json", R"({"a":1})", m_options);
    EXPECT_EQ(response.error, EHttpError::kNone) << response.detail;
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, R"(application/json|{"a":1})");
}

TEST(HttpsClient, RefusedConnection) {
    // Port 1 on the loopback address has no listener.
    EXPECT_EQ(http::HttpsGet("https://127.0.0.1:1/", {}).error, EHttpError::kConnect);
}

}  // namespace
