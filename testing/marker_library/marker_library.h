// Marker libraries: code that tells, when a process loads it, that it was loaded, for the tests of
// what the program must never load (another user's plugins and modules). Each library's constructor
// appends "uid <real uid>\n" to the file "loaded" beside the library, where that file already is:
// a test makes it (writable by every user, since the loading user may be anyone) and reads it
// afterwards; nothing else is made. The constructor runs as the library is mapped, before whoever
// loads it looks at what it holds, so a load is told even when the loader then refuses the library.
//
//   libzephra_marker_module.so     any loader's module (an OpenSSL provider module)
//   libzephra_marker_style.so      a Qt style plugin, style "zstyle" (QT_STYLE_OVERRIDE=zstyle, in a
//                                  "styles" folder of a plugin path); with the widgets only
//   libzephra_marker_platform.so   stands as Qt's platform plugin "zplat" (-platform zplat, in a
//                                  "platforms" folder); Qt cannot use it, but loads it first; with the
//                                  widgets only
#pragma once

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace marker_library {

// Appends the line to "loaded" beside the library that holds `symbol`.
inline void TellLoaded(const void* symbol) {
    Dl_info info{};
    if (::dladdr(symbol, &info) == 0 || info.dli_fname == nullptr) {
        return;
    }
    std::string path = info.dli_fname;
    path = path.substr(0, path.rfind('/') + 1) + "loaded";
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    const std::string line = "uid " + std::to_string(::getuid()) + "\n";
    static_cast<void>(::write(fd, line.data(), line.size()));
    ::close(fd);
}

}  // namespace marker_library
