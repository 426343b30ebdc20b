// CFileReplacement: one file of the program's own replaced whole. What is written goes into a temporary
// file beside the target (paths::TemporaryName, made exclusively, never through a link), which Commit
// flushes to disk and renames over the target, so that an end of the process at any moment leaves
// either the file before or the file after. From the temporary's making until the object ends the write
// counts as under way (writes_under_way.h): a quit waits for it, and the temporary is recorded for a
// later start to remove should this run end first. What the caller checks about the target (whose file
// and folder it is) it checks before.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/paths/writes_under_way.h"

namespace paths {

class CFileReplacement {
public:
    // Makes the temporary beside `target` with `mode` (the umask and a default ACL of the folder apply).
    // Descriptor() is -1 when it could not be made; Error() then holds errno.
    CFileReplacement(const std::string& target, mode_t mode);
    // Removes the temporary unless Commit placed it.
    ~CFileReplacement();
    CFileReplacement(const CFileReplacement&) = delete;
    CFileReplacement& operator=(const CFileReplacement&) = delete;

    // The temporary's descriptor to write into; -1 once committed or when it could not be made.
    int Descriptor() const { return m_fd; }
    const std::string& TemporaryPath() const { return m_temporary; }
    int Error() const { return m_error; }

    // Writes all of `bytes`; false with Error() set when that failed.
    bool Write(std::string_view bytes);
    // The steps of Commit, for the caller's error text.
    enum class EStep { kNone, kFlush, kClose, kReplace };
    // Flushes the temporary to disk, closes it and renames it over the target, then flushes the
    // folder's entry. kNone when the target now holds what was written; else the step that failed
    // (Error() holds errno; the temporary is removed and the target is as it was).
    EStep Commit();

private:
    void Discard();

    CWriteUnderWay m_underWay;  // first made, last ended: the whole write counts
    std::string m_target;
    std::string m_temporary;
    std::string m_record;
    int m_fd = -1;
    int m_error = 0;
};

}  // namespace paths
