// The calls by which a process makes an entry in a folder (a file, a folder, a link, a node, a socket or
// a new name for an entry): the seccomp filter that hands them to the launcher, and what a call asks,
// as its arguments give it.
//
// Of the calls of the machine's own instruction set, those that make entries are handed over; io_uring,
// which would make entries past the filter (its opens, links and renames), is refused as a kernel
// without it refuses it (ENOSYS), and so are the calls that make entries of 32-bit programs (no
// program of the project is one).
#pragma once

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>

#include <cstdint>
#include <vector>

namespace run_test {

// What a call makes.
enum class EMaking {
    kOpen,     // open, openat, openat2, creat with O_CREAT: a file, or none where one is there
    kFolder,   // mkdir, mkdirat
    kNode,     // mknod, mknodat: a file, pipe or socket file
    kSymlink,  // symlink, symlinkat
    kLink,     // link, linkat: a new name for an entry
    kRename,   // rename, renameat, renameat2: an entry under a new name
    kBind,     // bind: a socket file, for a socket with a path
};

// A path a call names: its address in the caller's memory and the folder a relative one starts from
// (AT_FDCWD: the working folder; else a descriptor of the caller's).
struct SCallPath {
    int folder = AT_FDCWD;
    std::uint64_t address = 0;
};

// A call of those the filter hands over, as its arguments give it.
struct SCall {
    EMaking making = EMaking::kOpen;
    SCallPath made;            // the entry it makes (a link's and a rename's new name)
    SCallPath existing;        // a link's and a rename's entry
    std::uint64_t flags = 0;   // an open's flags (openat2: read from `how`), linkat's or renameat2's
    std::uint64_t mode = 0;    // an open's, mkdir's or mknod's mode
    std::uint64_t device = 0;  // mknod's
    std::uint64_t target = 0;  // a symlink's text, in the caller's memory
    std::uint64_t how = 0;     // openat2's open_how, and its size
    std::uint64_t howSize = 0;
    int socket = -1;  // bind's socket, and its address with the address's size
    std::uint64_t address = 0;
    std::uint64_t addressSize = 0;
};

// The call of the machine's own instruction set that `data` names; false for any other.
bool DecodeCall(const seccomp_data& data, SCall& call);

// The filter: the calls that make entries handed to the listener (SECCOMP_RET_USER_NOTIF), io_uring
// and the calls of 32-bit programs that make entries refused, every other call let run.
std::vector<sock_filter> CreationFilter();

}  // namespace run_test
