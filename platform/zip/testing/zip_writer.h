// ZipWriter: builds zip archives for the tests and benchmarks (packages, and archives with entries a
// package must not hold). The program itself only reads archives (platform/zip/zip_archive.h).
#pragma once

#include <string>

struct zip;

namespace ziparchive {

class ZipWriter {
public:
    ZipWriter() = default;
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Creates (or truncates) the archive at path; written on Close.
    bool Create(const std::string& path);
    // Adds a file entry with the bytes; deflated unless `store`.
    bool AddFile(const std::string& name, std::string data, bool store = false);
    bool AddDirectory(const std::string& name);
    // Adds an entry whose Unix mode marks it a symbolic link to target.
    bool AddSymlink(const std::string& name, const std::string& target);
    // Writes the archive. False with ErrorText() when it cannot be written.
    bool Close();

    const std::string& ErrorText() const { return m_errorText; }

private:
    bool Fail(const char* operation);

    ::zip* m_archive = nullptr;
    std::string m_errorText;
};

}  // namespace ziparchive
