#include "testing/launcher/creation_calls.h"

#include <linux/audit.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstddef>

namespace run_test {
namespace {

#if defined(__x86_64__)
constexpr std::uint32_t kArchitecture = AUDIT_ARCH_X86_64;
// x32 programs run on the same architecture, their calls' numbers marked with a bit of their own.
constexpr std::uint32_t kNumberBits = ~static_cast<std::uint32_t>(__X32_SYSCALL_BIT);
constexpr std::uint32_t kForeignArchitecture = AUDIT_ARCH_I386;
// The 32-bit calls that make entries, but the opens: creat, link, mknod, rename, mkdir, symlink,
// mkdirat, mknodat, renameat, linkat, symlinkat, renameat2, bind, io_uring_setup, openat2.
constexpr std::uint32_t kForeignMaking[] = {8,   9,   14,  38,  39,  83,  296, 297,
                                            302, 303, 304, 353, 361, 425, 437};
// socketcall, whose first argument names the socket call (2: bind).
constexpr std::uint32_t kForeignSocketCall = 102;
#elif defined(__aarch64__)
constexpr std::uint32_t kArchitecture = AUDIT_ARCH_AARCH64;
constexpr std::uint32_t kNumberBits = ~0U;
constexpr std::uint32_t kForeignArchitecture = AUDIT_ARCH_ARM;
// The 32-bit (EABI) calls that make entries, but the opens: creat, link, mknod, rename, mkdir,
// symlink, bind, mkdirat, mknodat, renameat, linkat, symlinkat, renameat2, io_uring_setup, openat2.
constexpr std::uint32_t kForeignMaking[] = {8,   9,   14,  38,  39,  83,  282, 323,
                                            324, 329, 330, 331, 382, 425, 437};
constexpr std::uint32_t kForeignSocketCall = 0;  // none
#else
#error "the calls that make entries are listed for x86-64 and AArch64"
#endif

// An open that makes an entry only with O_CREAT in its flags: its number and the argument of its flags.
struct SOpening {
    std::uint32_t number;
    std::uint32_t flags;
};

#if defined(__x86_64__)
constexpr SOpening kForeignOpens[] = {{5, 1}, {295, 2}};  // open, openat
#else
constexpr SOpening kForeignOpens[] = {{5, 1}, {322, 2}};
#endif

constexpr SOpening kOpens[] = {
#ifdef __NR_open
    {__NR_open, 1},
#endif
    {__NR_openat, 2},
};

// The other calls that make entries, handed over whatever their arguments.
constexpr std::uint32_t kMaking[] = {
#ifdef __NR_creat
    __NR_creat,
#endif
#ifdef __NR_mkdir
    __NR_mkdir,
#endif
#ifdef __NR_mknod
    __NR_mknod,
#endif
#ifdef __NR_symlink
    __NR_symlink,
#endif
#ifdef __NR_link
    __NR_link,
#endif
#ifdef __NR_rename
    __NR_rename,
#endif
#ifdef __NR_renameat
    __NR_renameat,
#endif
    __NR_mkdirat,  __NR_mknodat, __NR_symlinkat, __NR_linkat, __NR_renameat2, __NR_openat2, __NR_bind,
};

// A classic BPF program written front to back, its jumps to the returns at its end and to the
// foreign architecture's part resolved once it is whole.
class CFilterWriter {
public:
    enum ETarget { kAllow, kNotify, kRefuse, kForeign, kTargets };

    // A = the 32-bit word of seccomp_data at `offset`.
    void Load(std::size_t offset) {
        m_program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<std::uint32_t>(offset)));
    }
    // A &= `mask`.
    void And(std::uint32_t mask) { m_program.push_back(BPF_STMT(BPF_ALU | BPF_AND | BPF_K, mask)); }
    // To `target` when A == `value`.
    void JumpIfEqual(std::uint32_t value, ETarget target) {
        m_jumps.push_back({m_program.size(), EJump::kTrue, target});
        m_program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, value, 0, 0));
    }
    // Past the next `count` instructions unless A == `value`.
    void SkipUnlessEqual(std::uint32_t value, std::uint8_t count) {
        m_program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, value, 0, count));
    }
    // To `ifSet` when A has any of `bits`, else to `otherwise`.
    void JumpIfSet(std::uint32_t bits, ETarget ifSet, ETarget otherwise) {
        m_jumps.push_back({m_program.size(), EJump::kTrue, ifSet});
        m_jumps.push_back({m_program.size(), EJump::kFalse, otherwise});
        m_program.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, bits, 0, 0));
    }
    void Goto(ETarget target) {
        m_jumps.push_back({m_program.size(), EJump::kAlways, target});
        m_program.push_back(BPF_JUMP(BPF_JMP | BPF_JA, 0, 0, 0));
    }
    // The instructions that follow are those `target` jumps to.
    void Place(ETarget target) { m_places[target] = m_program.size(); }

    std::vector<sock_filter> Finish() {
        Place(kAllow);
        m_program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
        Place(kNotify);
        m_program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF));
        Place(kRefuse);
        m_program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA)));
        for (const SJump& jump : m_jumps) {
            const std::size_t offset = m_places[jump.target] - jump.at - 1;
            sock_filter& instruction = m_program[jump.at];
            if (jump.kind == EJump::kAlways) {
                instruction.k = static_cast<std::uint32_t>(offset);
            } else {
                (jump.kind == EJump::kTrue ? instruction.jt : instruction.jf) =
                    static_cast<std::uint8_t>(offset);
            }
        }
        return m_program;
    }

private:
    enum class EJump { kTrue, kFalse, kAlways };
    struct SJump {
        std::size_t at;
        EJump kind;
        ETarget target;
    };
    std::vector<sock_filter> m_program;
    std::vector<SJump> m_jumps;
    std::size_t m_places[kTargets] = {};
};

constexpr std::size_t ArgumentOffset(std::uint32_t argument) {
    // The low half of the argument: both architectures are little-endian.
    return offsetof(seccomp_data, args) + 8 * argument;
}

// An open's arguments: where its path starts, its path, flags and mode.
SCall Open(std::uint64_t folder, std::uint64_t path, std::uint64_t flags, std::uint64_t mode) {
    SCall call;
    call.making = EMaking::kOpen;
    call.made = {static_cast<int>(folder), path};
    call.flags = flags;
    call.mode = mode;
    return call;
}

SCall Making(EMaking making, std::uint64_t folder, std::uint64_t path) {
    SCall call;
    call.making = making;
    call.made = {static_cast<int>(folder), path};
    return call;
}

// A link's or a rename's arguments: the entry, its new name and the flags.
SCall Naming(EMaking making, std::uint64_t existingFolder, std::uint64_t existing, std::uint64_t folder,
             std::uint64_t path, std::uint64_t flags) {
    SCall call = Making(making, folder, path);
    call.existing = {static_cast<int>(existingFolder), existing};
    call.flags = flags;
    return call;
}

}  // namespace

bool DecodeCall(const seccomp_data& data, SCall& call) {
    if (data.arch != kArchitecture) {
        return false;
    }
    const auto* a = data.args;
    constexpr std::uint64_t kHere = static_cast<std::uint64_t>(AT_FDCWD);
    switch (static_cast<std::uint32_t>(data.nr) & kNumberBits) {
#ifdef __NR_open
        case __NR_open:
            call = Open(kHere, a[0], a[1], a[2]);
            return true;
#endif
#ifdef __NR_creat
        case __NR_creat:
            call = Open(kHere, a[0], O_CREAT | O_WRONLY | O_TRUNC, a[1]);
            return true;
#endif
        case __NR_openat:
            call = Open(a[0], a[1], a[2], a[3]);
            return true;
        case __NR_openat2:
            call = Open(a[0], a[1], 0, 0);
            call.how = a[2];
            call.howSize = a[3];
            return true;
#ifdef __NR_mkdir
        case __NR_mkdir:
            call = Making(EMaking::kFolder, kHere, a[0]);
            call.mode = a[1];
            return true;
#endif
        case __NR_mkdirat:
            call = Making(EMaking::kFolder, a[0], a[1]);
            call.mode = a[2];
            return true;
#ifdef __NR_mknod
        case __NR_mknod:
            call = Making(EMaking::kNode, kHere, a[0]);
            call.mode = a[1];
            call.device = a[2];
            return true;
#endif
        case __NR_mknodat:
            call = Making(EMaking::kNode, a[0], a[1]);
            call.mode = a[2];
            call.device = a[3];
            return true;
#ifdef __NR_symlink
        case __NR_symlink:
            call = Making(EMaking::kSymlink, kHere, a[1]);
            call.target = a[0];
            return true;
#endif
        case __NR_symlinkat:
            call = Making(EMaking::kSymlink, a[1], a[2]);
            call.target = a[0];
            return true;
#ifdef __NR_link
        case __NR_link:
            call = Naming(EMaking::kLink, kHere, a[0], kHere, a[1], 0);
            return true;
#endif
        case __NR_linkat:
            call = Naming(EMaking::kLink, a[0], a[1], a[2], a[3], a[4]);
            return true;
#ifdef __NR_rename
        case __NR_rename:
            call = Naming(EMaking::kRename, kHere, a[0], kHere, a[1], 0);
            return true;
#endif
#ifdef __NR_renameat
        case __NR_renameat:
            call = Naming(EMaking::kRename, a[0], a[1], a[2], a[3], 0);
            return true;
#endif
        case __NR_renameat2:
            call = Naming(EMaking::kRename, a[0], a[1], a[2], a[3], a[4]);
            return true;
        case __NR_bind:
            call = SCall();
            call.making = EMaking::kBind;
            call.socket = static_cast<int>(a[0]);
            call.address = a[1];
            call.addressSize = a[2];
            return true;
        default:
            return false;
    }
}

std::vector<sock_filter> CreationFilter() {
    using W = CFilterWriter;
    W filter;
    filter.Load(offsetof(seccomp_data, arch));
    filter.JumpIfEqual(kForeignArchitecture, W::kForeign);
    filter.Load(offsetof(seccomp_data, nr));
    filter.And(kNumberBits);
    filter.JumpIfEqual(__NR_io_uring_setup, W::kRefuse);
    for (const std::uint32_t number : kMaking) {
        filter.JumpIfEqual(number, W::kNotify);
    }
    // An open is handed over with O_CREAT only; past its two instructions the number is still loaded.
    for (const SOpening& open : kOpens) {
        filter.SkipUnlessEqual(open.number, 2);
        filter.Load(ArgumentOffset(open.flags));
        filter.JumpIfSet(O_CREAT, W::kNotify, W::kAllow);
    }
    filter.Goto(W::kAllow);

    filter.Place(W::kForeign);
    filter.Load(offsetof(seccomp_data, nr));
    for (const std::uint32_t number : kForeignMaking) {
        filter.JumpIfEqual(number, W::kRefuse);
    }
    for (const SOpening& open : kForeignOpens) {
        filter.SkipUnlessEqual(open.number, 2);
        filter.Load(ArgumentOffset(open.flags));
        filter.JumpIfSet(O_CREAT, W::kRefuse, W::kAllow);
    }
    if (kForeignSocketCall != 0) {
        filter.SkipUnlessEqual(kForeignSocketCall, 2);
        filter.Load(ArgumentOffset(0));
        filter.JumpIfEqual(2, W::kRefuse);  // SYS_BIND; any other socket call goes on to the return
    }
    filter.Goto(W::kAllow);
    return filter.Finish();
}

}  // namespace run_test
