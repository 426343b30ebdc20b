// A small file of the program's own written in one go where no file stood: the run's own copies in its
// runtime folder (the X authority, the font configuration) and the library installer's journal and
// notes. Made exclusively and never through a link, so that nothing someone else put at the path is
// written into or followed. A file that others read while it is written goes through CFileReplacement
// (file_replacement.h) instead.
#pragma once

#include <string>
#include <string_view>

namespace paths {

// Whether the file reaches the disk before WriteNewFile returns: a journal that a crash is recovered
// from must; a file the next start makes again need not wait for it.
enum class ENewFileFlush { kNone, kToDisk };

// Writes all of `bytes` to the descriptor, again where a signal cut a write short; false with errno set
// when a write failed (EIO when it wrote nothing).
bool WriteAll(int fd, std::string_view bytes);

// Makes `path` afresh (O_EXCL, O_NOFOLLOW, mode 0600 under the umask) holding `text`, flushed as
// `flush` asks. False with errno set when a step failed; a file made before the failing step stays for
// the caller to remove.
bool WriteNewFile(const std::string& path, std::string_view text, ENewFileFlush flush);

}  // namespace paths
