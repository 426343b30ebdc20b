// Test support: the kernel's lists of sockets refused, as a sandbox refuses them (one that allows only
// the local, IPv4 and IPv6 socket families, or a service whose address families are restricted): a
// seccomp filter makes every netlink socket fail with EAFNOSUPPORT, so that nobody can be asked who
// listens where. The filter holds for the calling thread and what it starts from then on, for good: a
// test installs it on a thread of its own, or in the child that starts a program (between fork and
// exec: system calls only). Shared by the tests of every module.
//
//   std::thread([&] { ASSERT_TRUE(test_sockets::RefuseSocketLists()); ... }).join();
//   process.setChildProcessModifier([] { if (!test_sockets::RefuseSocketLists()) ::_exit(127); });
#pragma once

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <iterator>

namespace test_sockets {

#if defined(__x86_64__)
inline constexpr unsigned kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
inline constexpr unsigned kAuditArch = AUDIT_ARCH_AARCH64;
#else
#error "test_sockets::RefuseSocketLists knows no seccomp architecture for this machine"
#endif

// Installs the filter on the calling thread: socket(AF_NETLINK, ...) fails with EAFNOSUPPORT, every
// other call passes. False when the filter could not be installed.
inline bool RefuseSocketLists() noexcept {
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_socket, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AF_NETLINK, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EAFNOSUPPORT & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) == 0;
}

}  // namespace test_sockets
