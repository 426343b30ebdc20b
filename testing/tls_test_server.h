// Test support: an HTTPS server on 127.0.0.1 with a throwaway self-signed certificate, made by the
// openssl program in a temporary folder. Tests register handlers on Server() before Start().
// Needs cpp-httplib built with OpenSSL support (its pkg-config flags).
#pragma once

#include <fcntl.h>
#include <httplib.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "testing/temp_folder.h"
#include "testing/test_waits.h"

extern char** environ;

// Makes a self-signed certificate for 127.0.0.1 as <folder>/<name>.pem with its key <name>.key.
// True when openssl succeeded.
inline bool MakeThrowawayCertificate(const CTempFolder& folder, const std::string& name) {
    const std::vector<std::string> argv = {"openssl",
                                           "req",
                                           "-x509",
                                           "-newkey",
                                           "ec",
                                           "-pkeyopt",
                                           "ec_paramgen_curve:prime256v1",
                                           "-nodes",
                                           "-days",
                                           "1",
                                           "-subj",
                                           "/CN=127.0.0.1",
                                           "-addext",
                                           "subjectAltName=IP:127.0.0.1",
                                           "-keyout",
                                           folder.File(name + ".key"),
                                           "-out",
                                           folder.File(name + ".pem")};
    std::vector<char*> pointers;
    for (const std::string& argument : argv) {
        pointers.push_back(const_cast<char*>(argument.c_str()));
    }
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "openssl", &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return false;
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Answers with a body that never ends: one byte a second until the client goes away or `stop` is
// raised (then the body ends). Each byte written counts in `sent` when one is given.
inline void AnswerOneByteASecond(httplib::Response& res, const std::atomic<bool>& stop,
                                 std::atomic<int>* sent = nullptr) {
    res.set_chunked_content_provider("application/json", [&stop, sent](size_t, httplib::DataSink& sink) {
        for (int waited = 0; waited < 1000; waited += 20) {
            if (stop) {
                sink.done();
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!sink.write(" ", 1)) {
            return false;  // the client has gone: the answer ends
        }
        if (sent != nullptr) {
            ++*sent;
        }
        return true;
    });
}

class CTlsTestServer {
public:
    CTlsTestServer() {
        if (m_folder.Ok() && MakeThrowawayCertificate(m_folder, "server")) {
            m_server = std::make_unique<httplib::SSLServer>(CertificateFile().c_str(),
                                                            m_folder.File("server.key").c_str());
        }
    }
    ~CTlsTestServer() { Stop(); }
    CTlsTestServer(const CTlsTestServer&) = delete;
    CTlsTestServer& operator=(const CTlsTestServer&) = delete;

    // False when the certificate or the server could not be made.
    bool Ok() const { return m_server && m_server->is_valid(); }
    httplib::SSLServer& Server() { return *m_server; }
    // The certificate a client must trust (PEM).
    std::string CertificateFile() const { return m_folder.File("server.pem"); }
    const CTempFolder& Folder() const { return m_folder; }

    // Binds a free port on 127.0.0.1 (listening from then on) and serves on a thread. False when
    // binding failed or the server's loop ended at once.
    bool Start() {
        m_port = m_server->bind_to_any_port("127.0.0.1");
        if (m_port <= 0) {
            return false;
        }
        m_thread = std::thread([this] {
            m_server->listen_after_bind();
            m_listenEnded = true;
        });
        // stop() only ends a loop that runs: wait for it, or a quick Stop() would hang. A thread that
        // neither runs the loop nor ends within a minute cannot be stopped: the test program ends,
        // saying so, rather than hang.
        const auto deadline = std::chrono::steady_clock::now() + test_waits::kWait;
        while (!m_server->is_running() && !m_listenEnded) {
            if (std::chrono::steady_clock::now() > deadline) {
                std::fprintf(stderr, "CTlsTestServer: the server's loop did not start within a minute\n");
                std::abort();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (m_listenEnded) {
            m_thread.join();
            return false;
        }
        return true;
    }
    void Stop() {
        if (m_thread.joinable()) {
            m_server->stop();
            m_thread.join();
        }
    }
    std::string Url(const std::string& path) const {
        return "https://127.0.0.1:" + std::to_string(m_port) + path;
    }
    int Port() const { return m_port; }

private:
    CTempFolder m_folder;
    std::unique_ptr<httplib::SSLServer> m_server;
    std::thread m_thread;
    std::atomic<bool> m_listenEnded{false};
    int m_port = 0;
};
