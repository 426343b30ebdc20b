#include "platform/paths/file_replacement.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <random>

#include "platform/paths/new_file.h"

namespace paths {

namespace {

// Names tried for one temporary before giving up: each is taken only by another writer's.
constexpr int kMaxNameAttempts = 100;

// Flushes the folder entry of a rename to disk. Some file systems refuse fsync on a folder; the
// rename itself has happened by then, so a failure here is not reported.
void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

CFileReplacement::CFileReplacement(const std::string& target, mode_t mode)
    : m_underWay(target), m_target(target) {
    const std::filesystem::path named(target);
    const std::filesystem::path folder = named.parent_path().empty() ? "." : named.parent_path();
    std::random_device random;
    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
        const std::string temporary =
            (folder / TemporaryName(named.filename().string(), static_cast<unsigned>(random()))).string();
        // Recorded before it exists, so that no moment leaves a temporary unrecorded.
        m_record = RecordTemporary(temporary);
        // O_EXCL and O_NOFOLLOW: never a file or link that someone else put there.
        m_fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (m_fd >= 0) {
            NoteWriteProgress();
            m_temporary = temporary;
            return;
        }
        m_error = errno;
        DropRecord(m_record);
        m_record.clear();
        if (m_error != EEXIST) {
            return;
        }
    }
}

CFileReplacement::~CFileReplacement() {
    Discard();
}

bool CFileReplacement::Write(std::string_view bytes) {
    if (!WriteAll(m_fd, bytes)) {
        m_error = errno;
        return false;
    }
    NoteWriteProgress();
    return true;
}

CFileReplacement::EStep CFileReplacement::Commit() {
    if (m_fd < 0) {
        return EStep::kFlush;
    }
    if (::fsync(m_fd) != 0) {
        m_error = errno;
        Discard();
        return EStep::kFlush;
    }
    NoteWriteProgress();
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        m_error = errno;
        Discard();
        return EStep::kClose;
    }
    if (::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        m_error = errno;
        Discard();
        return EStep::kReplace;
    }
    NoteWriteProgress();
    m_temporary.clear();
    DropRecord(m_record);
    m_record.clear();
    const std::filesystem::path folder = std::filesystem::path(m_target).parent_path();
    SyncFolder(folder.empty() ? "." : folder.string());
    return EStep::kNone;
}

void CFileReplacement::Discard() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.empty()) {
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
    }
    DropRecord(m_record);
    m_record.clear();
}

}  // namespace paths
