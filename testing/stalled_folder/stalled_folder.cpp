// A folder whose file system stops answering, as a network share that went away: an empty folder
// served over FUSE that never answers a lookup of a name that begins with the prefix it is given.
// A program that looks such a name up (to stat it, or to create it) sleeps in the kernel until the
// server answers or ends; signals do not wake it.
//   zephra_stalled_folder <mount point> <prefix>
// Says "mounted" once the folder is there, and "stalled <name>" for each lookup it leaves without an
// answer. When its standard input closes (the test ended, however), it unmounts the folder and ends,
// which answers the stalled lookups with an error.
#define FUSE_USE_VERSION 34
#include <fuse_lowlevel.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

std::string g_prefix;

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void GetAttributes(fuse_req_t request, fuse_ino_t inode, fuse_file_info*) {
    if (inode != FUSE_ROOT_ID) {
        fuse_reply_err(request, ENOENT);
        return;
    }
    struct stat attributes {};
    attributes.st_ino = FUSE_ROOT_ID;
    attributes.st_mode = S_IFDIR | 0700;
    attributes.st_nlink = 2;
    attributes.st_uid = ::getuid();
    attributes.st_gid = ::getgid();
    fuse_reply_attr(request, &attributes, 0);
}

void LookUp(fuse_req_t request, fuse_ino_t, const char* name) {
    if (std::strncmp(name, g_prefix.c_str(), g_prefix.size()) == 0) {
        Say(std::string("stalled ") + name);
        return;  // never answered
    }
    fuse_reply_err(request, ENOENT);
}

void OpenFolder(fuse_req_t request, fuse_ino_t, fuse_file_info* file) {
    fuse_reply_open(request, file);
}

// The folder is empty: the kernel adds "." and "..".
void ReadFolder(fuse_req_t request, fuse_ino_t, size_t, off_t, fuse_file_info*) {
    fuse_reply_buf(request, nullptr, 0);
}

void StatFileSystem(fuse_req_t request, fuse_ino_t) {
    struct statvfs space {};
    space.f_bsize = 4096;
    space.f_namemax = 255;
    fuse_reply_statfs(request, &space);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: zephra_stalled_folder <mount point> <prefix>\n");
        return 64;
    }
    g_prefix = argv[2];
    fuse_lowlevel_ops operations{};
    operations.getattr = GetAttributes;
    operations.lookup = LookUp;
    operations.opendir = OpenFolder;
    operations.readdir = ReadFolder;
    operations.statfs = StatFileSystem;
    char* arguments[] = {argv[0], nullptr};
    fuse_args options = FUSE_ARGS_INIT(1, arguments);
    fuse_session* session = fuse_session_new(&options, &operations, sizeof operations, nullptr);
    if (session == nullptr || fuse_session_mount(session, argv[1]) != 0) {
        std::fprintf(stderr, "zephra_stalled_folder: cannot mount %s\n", argv[1]);
        return 1;
    }
    Say("mounted");
    std::thread([session] {
        char byte = 0;
        while (::read(STDIN_FILENO, &byte, 1) > 0) {
        }
        // Unmounted lazily, since a stalled lookup keeps the folder busy; the server's end answers it.
        fuse_session_unmount(session);
        ::_exit(0);
    }).detach();
    // One request at a time is enough: a stalled lookup returns without an answer.
    const int result = fuse_session_loop(session);
    fuse_session_unmount(session);
    fuse_session_destroy(session);
    return result == 0 ? 0 : 1;
}
