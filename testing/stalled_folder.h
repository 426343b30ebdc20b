// Test support: a folder whose file system stops answering, as a network share that went away
// (testing/stalled_folder/, over FUSE): an empty folder that never answers a lookup of a name that
// begins with the prefix it is given. A process that looks such a name up sleeps in the kernel, deaf
// to every signal, until the folder is let go (Release: the server unmounts it and ends, which answers
// the lookup with an error); the object lets it go as it ends, and removes the mount point.
//
// The folder is a FUSE mount of the test's own: as root, in the mount namespace the test launcher
// gives each test; without root the launcher's record of what a test makes lets no process gain a
// privilege, so fusermount3 cannot mount it (Error() says so).
#pragma once

#include <unistd.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <filesystem>
#include <string>
#include <utility>

#include "testing/test_waits.h"

namespace test_folders {

class CStalledFolder {
public:
    // `server` is the zephra_stalled_folder program; the folder is made at `mountPoint`, which must not
    // exist yet.
    CStalledFolder(const std::string& server, std::filesystem::path mountPoint, const std::string& prefix)
        : m_mountPoint(std::move(mountPoint)) {
        if (server.empty()) {
            m_error =
                "the folder that stops answering was not built: FUSE's development files (libfuse3-dev, "
                "which scripts/install-deps installs) were missing when the build was configured";
            return;
        }
        if (::geteuid() != 0) {
            m_error =
                "a folder that stops answering is a FUSE mount, which needs root here: without it the "
                "test launcher lets no process gain the privilege fusermount3 needs";
            return;
        }
        std::filesystem::create_directories(m_mountPoint);
        m_server.setProgram(QString::fromStdString(server));
        m_server.setArguments(
            {QString::fromStdString(m_mountPoint.string()), QString::fromStdString(prefix)});
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.start();
        if (!m_server.waitForStarted(test_waits::kWaitMs) || !WaitForLine("mounted")) {
            m_error = "the stalled folder was not mounted: " + m_said;
        }
    }
    ~CStalledFolder() {
        Release();
        std::error_code ignored;
        std::filesystem::remove(m_mountPoint, ignored);
    }
    CStalledFolder(const CStalledFolder&) = delete;
    CStalledFolder& operator=(const CStalledFolder&) = delete;

    const std::string& Error() const { return m_error; }
    const std::filesystem::path& Path() const { return m_mountPoint; }
    // Waits until a lookup has been left without an answer; the name it looked up.
    std::string WaitUntilStalled() { return WaitForLine("stalled ") ? m_lastLine.substr(8) : std::string(); }
    // Answers what stalls with an error and unmounts the folder.
    void Release() {
        if (m_server.state() == QProcess::NotRunning) {
            return;
        }
        m_server.closeWriteChannel();
        if (!m_server.waitForFinished(test_waits::kWaitMs)) {
            m_server.kill();
            m_server.waitForFinished(test_waits::kWaitMs);
        }
    }

private:
    bool WaitForLine(const std::string& begins) {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            while (m_server.canReadLine()) {
                m_lastLine = m_server.readLine().trimmed().toStdString();
                m_said += m_lastLine + "\n";
                if (m_lastLine.rfind(begins, 0) == 0) {
                    return true;
                }
            }
            const qint64 left = test_waits::kWaitMs - waited.elapsed();
            if (left <= 0 || m_server.state() == QProcess::NotRunning) {
                return false;
            }
            m_server.waitForReadyRead(static_cast<int>(left));
        }
    }

    std::filesystem::path m_mountPoint;
    QProcess m_server;
    std::string m_error;
    std::string m_said;
    std::string m_lastLine;
};

}  // namespace test_folders
