// Test support: a fresh folder under the system's temporary folder, removed with everything in it
// when the object ends. Shared by the tests of every module.
#pragma once

#include <stdlib.h>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

class CTempFolder {
public:
    CTempFolder() : CTempFolder(std::filesystem::temp_directory_path()) {}
    // A fresh folder in `parent` instead.
    explicit CTempFolder(const std::filesystem::path& parent) {
        std::string pattern = (parent / kPattern).string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            m_path = pattern;
        }
    }
    ~CTempFolder() {
        std::error_code error;
        if (m_path.empty()) {
            return;
        }
        std::filesystem::remove_all(m_path, error);
        if (error) {
            // The launcher fails the test for what is left; this says why it was left.
            std::fprintf(stderr, "CTempFolder: %s could not be removed: %s\n", m_path.c_str(),
                         error.message().c_str());
        }
    }
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    // False when the folder could not be made.
    bool Ok() const { return !m_path.empty(); }
    const std::filesystem::path& Path() const { return m_path; }
    std::string File(const std::string& name) const { return (m_path / name).string(); }

    // Names the folder the launcher (zephra_run_test) made in /tmp for the test.
    static constexpr const char* kTmpFolderVariable = "ZEPHRA_TEST_TMP";

    // Where a test makes what it would make in /tmp (a short path, a folder other users reach): the
    // launcher's folder there, which it removes with everything in it however the test ends, also
    // when it stops the test at its time limit; /tmp itself for a test run without the launcher.
    static std::filesystem::path TmpFolder() {
        const char* folder = ::getenv(kTmpFolderVariable);
        return folder != nullptr && folder[0] == '/' ? std::filesystem::path(folder)
                                                     : std::filesystem::path("/tmp");
    }

    // Where a fresh folder for local sockets goes, `below` being the length of the longest path the
    // test makes inside it ("/zephra/instance.lock"): the temporary folder when such a path fits in
    // the 107 bytes a socket address holds, else the folder in /tmp (TmpFolder), so that a long TMPDIR
    // does not fail the test.
    static std::filesystem::path SocketParent(std::size_t below) {
        const std::filesystem::path temporary = std::filesystem::temp_directory_path();
        constexpr std::size_t kMaxSocketPath = 107;
        return (temporary / kPattern).string().size() + below <= kMaxSocketPath ? temporary : TmpFolder();
    }

    // The temporary folder as the test program found it when it started: the parent of what lives as
    // long as the program. A test may point TMPDIR at a folder of its own that goes with the test
    // (test_users::CReachableTempFolder); what is first made during that test must not go with it.
    static const std::filesystem::path& ProgramParent() { return s_programParent; }

private:
    static std::filesystem::path StartingTemporaryFolder() {
        std::error_code error;
        const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
        return error ? std::filesystem::path("/tmp") : std::filesystem::absolute(temporary, error);
    }

    static constexpr const char* kPattern = "zephra-test-XXXXXX";
    // Taken while the program starts, before any test runs.
    inline static const std::filesystem::path s_programParent = StartingTemporaryFolder();
    std::filesystem::path m_path;
};
