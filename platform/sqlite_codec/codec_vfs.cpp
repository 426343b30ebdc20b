// The keyed VFS: a shim over SQLite's default VFS whose database files decrypt on read and encrypt on
// write. In read-only mode every database file (encrypted or not) is wrapped too, so that it can
// declare itself immutable. Every other file is the default VFS's own file, opened in place.
#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "platform/sqlite_codec/sqlite_codec.h"

namespace sqlite_codec {
namespace {

// The read stop of this thread (SetReadStop); empty: reads never stop.
thread_local std::function<bool()> t_readStop;

bool ReadStopped() {
    return t_readStop && t_readStop();
}

struct CodecVfs {
    sqlite3_vfs vfs{};  // the registered record; vfs.pAppData points back here
    std::string name;
    sqlite3_vfs* base = nullptr;
    std::shared_ptr<const PageSecretCache> secrets;  // none: no cipher (read-only enforcement only)
    VfsOptions options;
};

// Per-file state of an encrypted database file, allocated at open.
struct FileState {
    explicit FileState(std::shared_ptr<const PageSecretCache> secrets) : cipher(std::move(secrets)) {}

    PageCipher cipher;
    std::uint32_t pageSize = 0;         // 0 while unknown (empty file, or undecryptable page 1)
    std::vector<std::uint8_t> scratch;  // one page, for partial reads and for writes
    PageOneScheme writeScheme = PageOneScheme::kCurrent;
};

// The file record SQLite allocates (szOsFile bytes): this header, then the default VFS's file.
struct CodecFile {
    sqlite3_file base;  // must be first: SQLite sees this
    sqlite3_file* real;
    FileState* state;  // null for an unencrypted file of a read-only VFS
    bool immutable;    // opened by a read-only VFS: declared unchangeable to SQLite
};

constexpr int kHeaderSize = static_cast<int>((sizeof(CodecFile) + 15) & ~std::size_t{15});

CodecVfs* Owner(sqlite3_vfs* vfs) {
    return static_cast<CodecVfs*>(vfs->pAppData);
}
sqlite3_vfs* Base(sqlite3_vfs* vfs) {
    return Owner(vfs)->base;
}
CodecFile* AsCodec(sqlite3_file* file) {
    return reinterpret_cast<CodecFile*>(file);
}
sqlite3_file* Real(sqlite3_file* file) {
    return AsCodec(file)->real;
}

// --- Methods of an encrypted database file ---------------------------------------------------------

int CodecClose(sqlite3_file* file) {
    CodecFile* codec = AsCodec(file);
    int rc = SQLITE_OK;
    if (codec->real->pMethods != nullptr) {
        rc = codec->real->pMethods->xClose(codec->real);
        codec->real->pMethods = nullptr;
    }
    delete codec->state;
    codec->state = nullptr;
    return rc;
}

// Learns the page size from the file's first 32 bytes; leaves 0 when they do not decrypt to a header.
int DetectPageSize(CodecFile* codec) {
    std::uint8_t head[32];
    const int rc = codec->real->pMethods->xRead(codec->real, head, sizeof head, 0);
    if (rc == SQLITE_IOERR_SHORT_READ) {
        codec->state->pageSize = 0;  // shorter than 32 bytes: empty, or not a database
        return SQLITE_OK;
    }
    if (rc != SQLITE_OK) {
        return rc;
    }
    codec->state->pageSize = codec->state->cipher.DetectPageSize(head);
    return SQLITE_OK;
}

int CodecRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    if (ReadStopped()) {
        return SQLITE_IOERR_READ;
    }
    CodecFile* codec = AsCodec(file);
    FileState& state = *codec->state;
    sqlite3_file* real = codec->real;
    if (amount <= 0 || offset < 0) {
        return SQLITE_IOERR_READ;
    }
    // Reads that touch page 1 look at the file's head again: another connection may have written it.
    if (state.pageSize == 0 || offset < state.pageSize) {
        const int rc = DetectPageSize(codec);
        if (rc != SQLITE_OK) {
            return rc;
        }
    }
    auto* out = static_cast<std::uint8_t*>(buffer);
    if (state.pageSize == 0) {
        // Nothing to decrypt with: empty file, wrong key, or not a database. Zero bytes make SQLite
        // see an empty file or a page 1 without its magic text ("file is not a database").
        const int rc = real->pMethods->xRead(real, buffer, amount, offset);
        std::memset(buffer, 0, static_cast<std::size_t>(amount));
        return rc;
    }

    const std::int64_t pageSize = state.pageSize;
    bool shortRead = false;
    std::int64_t position = offset;
    std::int64_t remaining = amount;
    while (remaining > 0) {
        const std::int64_t pageIndex = position / pageSize;
        if (pageIndex >= 0xFFFFFFFFLL) {
            return SQLITE_IOERR_READ;
        }
        const auto pageNumber = static_cast<std::uint32_t>(pageIndex + 1);
        const std::int64_t pageStart = pageIndex * pageSize;
        const std::int64_t inPage = position - pageStart;
        const std::int64_t count = std::min(remaining, pageSize - inPage);
        const bool whole = inPage == 0 && count == pageSize;
        std::uint8_t* page = whole ? out : state.scratch.data();

        std::int64_t available = pageSize;
        int rc = real->pMethods->xRead(real, page, static_cast<int>(pageSize), pageStart);
        if (rc == SQLITE_IOERR_SHORT_READ) {
            shortRead = true;
            sqlite3_int64 fileSize = 0;
            rc = real->pMethods->xFileSize(real, &fileSize);
            if (rc != SQLITE_OK) {
                return rc;
            }
            available = std::clamp<std::int64_t>(fileSize - pageStart, 0, pageSize);
        } else if (rc != SQLITE_OK) {
            return rc;
        }
        // A truncated page decrypts the whole blocks it has; the rest reads as zero.
        const std::int64_t usable = available & ~std::int64_t{15};
        state.cipher.DecryptPage(pageNumber, page, static_cast<std::size_t>(usable));
        std::memset(page + usable, 0, static_cast<std::size_t>(pageSize - usable));
        if (!whole) {
            std::memcpy(out, page + inPage, static_cast<std::size_t>(count));
        }
        out += count;
        position += count;
        remaining -= count;
    }
    return shortRead ? SQLITE_IOERR_SHORT_READ : SQLITE_OK;
}

int CodecWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    CodecFile* codec = AsCodec(file);
    FileState& state = *codec->state;
    // SQLite's pager writes whole pages at page boundaries; page 1 (re)sets the page size.
    if (IsValidPageSize(static_cast<std::uint64_t>(amount)) &&
        (offset == 0 || (state.pageSize == 0 && offset % amount == 0))) {
        state.pageSize = static_cast<std::uint32_t>(amount);
    }
    if (state.pageSize == 0 || amount != static_cast<int>(state.pageSize) || offset < 0 ||
        offset % state.pageSize != 0 || offset / state.pageSize >= 0xFFFFFFFFLL) {
        return SQLITE_IOERR_WRITE;
    }
    const auto pageNumber = static_cast<std::uint32_t>(offset / state.pageSize + 1);
    std::memcpy(state.scratch.data(), buffer, static_cast<std::size_t>(amount));
    if (!state.cipher.EncryptPage(pageNumber, state.scratch.data(), static_cast<std::size_t>(amount),
                                  state.writeScheme)) {
        return SQLITE_IOERR_WRITE;
    }
    return codec->real->pMethods->xWrite(codec->real, state.scratch.data(), amount, offset);
}

int CodecTruncate(sqlite3_file* file, sqlite3_int64 size) {
    return Real(file)->pMethods->xTruncate(Real(file), size);
}
int CodecSync(sqlite3_file* file, int flags) {
    return Real(file)->pMethods->xSync(Real(file), flags);
}
int CodecFileSize(sqlite3_file* file, sqlite3_int64* size) {
    return Real(file)->pMethods->xFileSize(Real(file), size);
}
int CodecLock(sqlite3_file* file, int lock) {
    return Real(file)->pMethods->xLock(Real(file), lock);
}
int CodecUnlock(sqlite3_file* file, int lock) {
    return Real(file)->pMethods->xUnlock(Real(file), lock);
}
int CodecCheckReservedLock(sqlite3_file* file, int* out) {
    return Real(file)->pMethods->xCheckReservedLock(Real(file), out);
}
int CodecFileControl(sqlite3_file* file, int op, void* arg) {
    return Real(file)->pMethods->xFileControl(Real(file), op, arg);
}
int CodecSectorSize(sqlite3_file* file) {
    return Real(file)->pMethods->xSectorSize(Real(file));
}
// A read-only database file tells SQLite it never changes. SQLite then takes no locks and looks for
// no journal, WAL or shared-memory file beside it, so opening a library never creates, reads or
// deletes anything next to it (a WAL-mode library is read from its main file alone). The program's
// libraries are replaced by renaming a new file into place, never changed where they lie.
int CodecDeviceCharacteristics(sqlite3_file* file) {
    const int characteristics = Real(file)->pMethods->xDeviceCharacteristics(Real(file));
    return AsCodec(file)->immutable ? characteristics | SQLITE_IOCAP_IMMUTABLE : characteristics;
}

// Version 1: no shared memory (so no WAL with plain frames beside an encrypted file) and no memory
// mapping (which would hand SQLite the encrypted bytes directly).
const sqlite3_io_methods kCodecMethods = {
    1,
    CodecClose,
    CodecRead,
    CodecWrite,
    CodecTruncate,
    CodecSync,
    CodecFileSize,
    CodecLock,
    CodecUnlock,
    CodecCheckReservedLock,
    CodecFileControl,
    CodecSectorSize,
    CodecDeviceCharacteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// --- Methods of an unencrypted database file of a read-only VFS --------------------------------------

int PlainRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    if (ReadStopped()) {
        return SQLITE_IOERR_READ;
    }
    return Real(file)->pMethods->xRead(Real(file), buffer, amount, offset);
}
int PlainWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    return Real(file)->pMethods->xWrite(Real(file), buffer, amount, offset);
}

// Version 1 as above: an immutable file needs no shared memory, and reads go through xRead.
const sqlite3_io_methods kPlainReadOnlyMethods = {
    1,
    CodecClose,
    PlainRead,
    PlainWrite,
    CodecTruncate,
    CodecSync,
    CodecFileSize,
    CodecLock,
    CodecUnlock,
    CodecCheckReservedLock,
    CodecFileControl,
    CodecSectorSize,
    CodecDeviceCharacteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// --- The VFS ---------------------------------------------------------------------------------------

int VfsOpen(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    CodecVfs* owner = Owner(vfs);
    const bool database = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    if (database && owner->options.readOnly) {
        flags &= ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE);
        flags |= SQLITE_OPEN_READONLY;
    }
    file->pMethods = nullptr;
    if (!database || (!owner->secrets && !owner->options.readOnly)) {
        // Neither encrypted nor to be marked immutable: the default VFS's file itself, in place
        // (szOsFile covers it).
        return owner->base->xOpen(owner->base, name, file, flags, outFlags);
    }

    CodecFile* codec = AsCodec(file);
    codec->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kHeaderSize);
    codec->real->pMethods = nullptr;
    codec->state = nullptr;
    codec->immutable = owner->options.readOnly;
    if (owner->secrets) {
        try {
            codec->state = new FileState(owner->secrets);
            codec->state->scratch.resize(kMaxPageSize);
            codec->state->writeScheme = owner->options.writeScheme;
        } catch (const std::bad_alloc&) {
            delete codec->state;
            codec->state = nullptr;
            return SQLITE_NOMEM;
        }
    }
    const int rc = owner->base->xOpen(owner->base, name, codec->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        if (codec->real->pMethods != nullptr) {
            codec->real->pMethods->xClose(codec->real);
            codec->real->pMethods = nullptr;
        }
        delete codec->state;
        codec->state = nullptr;
        return rc;
    }
    file->pMethods = owner->secrets ? &kCodecMethods : &kPlainReadOnlyMethods;
    return SQLITE_OK;
}

int VfsDelete(sqlite3_vfs* vfs, const char* name, int syncDir) {
    return Base(vfs)->xDelete(Base(vfs), name, syncDir);
}
int VfsAccess(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
    return Base(vfs)->xAccess(Base(vfs), name, flags, out);
}
int VfsFullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
    return Base(vfs)->xFullPathname(Base(vfs), name, size, out);
}
void* VfsDlOpen(sqlite3_vfs* vfs, const char* name) {
    return Base(vfs)->xDlOpen(Base(vfs), name);
}
void VfsDlError(sqlite3_vfs* vfs, int size, char* out) {
    Base(vfs)->xDlError(Base(vfs), size, out);
}
void (*VfsDlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void) {
    return Base(vfs)->xDlSym(Base(vfs), handle, symbol);
}
void VfsDlClose(sqlite3_vfs* vfs, void* handle) {
    Base(vfs)->xDlClose(Base(vfs), handle);
}
int VfsRandomness(sqlite3_vfs* vfs, int size, char* out) {
    return Base(vfs)->xRandomness(Base(vfs), size, out);
}
int VfsSleep(sqlite3_vfs* vfs, int microseconds) {
    return Base(vfs)->xSleep(Base(vfs), microseconds);
}
int VfsCurrentTime(sqlite3_vfs* vfs, double* out) {
    return Base(vfs)->xCurrentTime(Base(vfs), out);
}
int VfsGetLastError(sqlite3_vfs* vfs, int size, char* out) {
    return Base(vfs)->xGetLastError ? Base(vfs)->xGetLastError(Base(vfs), size, out) : 0;
}
int VfsCurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
    return Base(vfs)->xCurrentTimeInt64(Base(vfs), out);
}
int VfsSetSystemCall(sqlite3_vfs* vfs, const char* name, sqlite3_syscall_ptr call) {
    return Base(vfs)->xSetSystemCall(Base(vfs), name, call);
}
sqlite3_syscall_ptr VfsGetSystemCall(sqlite3_vfs* vfs, const char* name) {
    return Base(vfs)->xGetSystemCall(Base(vfs), name);
}
const char* VfsNextSystemCall(sqlite3_vfs* vfs, const char* name) {
    return Base(vfs)->xNextSystemCall(Base(vfs), name);
}

// Registered VFSs, kept for the whole run (deliberately never freed: SQLite may still hold them).
std::mutex& RegistryMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}
std::vector<CodecVfs*>& Registry() {
    static auto* registry = new std::vector<CodecVfs*>;
    return *registry;
}

std::string Register(const std::optional<CipherKey>& key, const VfsOptions& options) {
    if (sqlite3_initialize() != SQLITE_OK) {
        return {};
    }
    std::lock_guard lock(RegistryMutex());
    sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
    if (base == nullptr) {
        return {};
    }
    for (const CodecVfs* existing : Registry()) {
        const bool sameKey = key ? existing->secrets && existing->secrets->Key() == *key : !existing->secrets;
        if (sameKey && existing->options == options && existing->base == base) {
            return existing->name;
        }
    }

    auto codec = std::make_unique<CodecVfs>();
    codec->base = base;
    codec->options = options;
    if (key) {
        codec->secrets = std::make_shared<const PageSecretCache>(*key);
    }
    // The name only counts registrations: it says nothing about the key.
    for (std::size_t serial = Registry().size() + 1;; ++serial) {
        codec->name = "zephra-codec-" + std::to_string(serial);
        if (sqlite3_vfs_find(codec->name.c_str()) == nullptr) {
            break;
        }
    }
    sqlite3_vfs& vfs = codec->vfs;
    vfs.iVersion = std::min(base->iVersion, 3);
    vfs.szOsFile = kHeaderSize + base->szOsFile;
    // A read-only VFS opens no journal, WAL or other file named after the database, so a database
    // may lie as deep as the system allows (the default VFS stops at 512 bytes, an installation may
    // go deeper); a writer keeps the default VFS's limit, on which the names of its journals rely.
    vfs.mxPathname = options.readOnly ? std::max(base->mxPathname, PATH_MAX) : base->mxPathname;
    vfs.zName = codec->name.c_str();
    vfs.pAppData = codec.get();
    vfs.xOpen = VfsOpen;
    vfs.xDelete = VfsDelete;
    vfs.xAccess = VfsAccess;
    vfs.xFullPathname = VfsFullPathname;
    vfs.xDlOpen = base->xDlOpen ? VfsDlOpen : nullptr;
    vfs.xDlError = base->xDlError ? VfsDlError : nullptr;
    vfs.xDlSym = base->xDlSym ? VfsDlSym : nullptr;
    vfs.xDlClose = base->xDlClose ? VfsDlClose : nullptr;
    vfs.xRandomness = VfsRandomness;
    vfs.xSleep = VfsSleep;
    vfs.xCurrentTime = VfsCurrentTime;
    vfs.xGetLastError = VfsGetLastError;
    if (vfs.iVersion >= 2) {
        vfs.xCurrentTimeInt64 = base->xCurrentTimeInt64 ? VfsCurrentTimeInt64 : nullptr;
    }
    if (vfs.iVersion >= 3) {
        vfs.xSetSystemCall = base->xSetSystemCall ? VfsSetSystemCall : nullptr;
        vfs.xGetSystemCall = base->xGetSystemCall ? VfsGetSystemCall : nullptr;
        vfs.xNextSystemCall = base->xNextSystemCall ? VfsNextSystemCall : nullptr;
    }
    if (sqlite3_vfs_register(&vfs, 0) != SQLITE_OK) {
        return {};
    }
    Registry().push_back(codec.release());
    return Registry().back()->name;
}

}  // namespace

std::string RegisterKeyedVfs(std::string_view key, const VfsOptions& options) {
    if (key.empty()) {
        return {};
    }
    const std::optional<CipherKey> cipherKey = DeriveCipherKey(key);
    if (!cipherKey) {
        return {};
    }
    return Register(cipherKey, options);
}

std::string RegisterPlainVfs(const VfsOptions& options) {
    return Register(std::nullopt, options);
}

void SetReadStop(std::function<bool()> stop) {
    t_readStop = std::move(stop);
}

}  // namespace sqlite_codec
