// The page cipher of the object library: AES-128-CBC with a key and an IV derived per page from one
// 16-byte cipher key, which is derived once from the password.
//
// Page 1 has two forms. The current scheme encrypts bytes 0..15 and 16..end as two CBC runs, moves the
// ciphertext of bytes 16..23 to offsets 8..15 and keeps the plain header bytes 16..23 in clear; the
// legacy scheme encrypts the whole page as one run. Readers tell them apart by the clear bytes 16..23.
//
// This is the low layer under the SQLite VFS of sqlite_codec.h; tests and benchmarks use it directly.
// Nothing here logs or reports key material.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

struct evp_cipher_ctx_st;

namespace sqlite_codec {

using CipherKey = std::array<std::uint8_t, 16>;

enum class PageOneScheme {
    kCurrent,  // bytes 16..23 in clear, ciphertext of 16..23 at 8..15
    kLegacy,   // the whole page is one CBC run
};

// Smallest and largest SQLite page size; pages are powers of two in between.
constexpr std::uint32_t kMinPageSize = 512;
constexpr std::uint32_t kMaxPageSize = 65536;

bool IsValidPageSize(std::uint64_t size);

// Derives the cipher key from a password (its bytes as given; only the first 32 count). Empty when
// OpenSSL offers no MD5 (a FIPS-only configuration).
std::optional<CipherKey> DeriveCipherKey(std::string_view password);

// The AES key and IV of one page.
struct PageSecrets {
    std::array<std::uint8_t, 16> key{};
    std::array<std::uint8_t, 16> iv{};
};

// Computes the secrets of page pageNumber (1-based). Empty when OpenSSL offers no MD5.
std::optional<PageSecrets> ComputePageSecrets(const CipherKey& key, std::uint32_t pageNumber);

// The per-page secrets of one cipher key, computed on first use and kept. Safe to share between
// threads and between the files of one VFS. Pages above kCachedPages are computed on every use.
class PageSecretCache {
public:
    static constexpr std::uint32_t kCachedPages = 1u << 18;  // 1 GB of 4 KB pages, 8.5 MB of secrets

    explicit PageSecretCache(const CipherKey& key) : m_key(key) {}

    PageSecretCache(const PageSecretCache&) = delete;
    PageSecretCache& operator=(const PageSecretCache&) = delete;

    // False only when OpenSSL offers no MD5.
    bool Get(std::uint32_t pageNumber, PageSecrets& secrets) const;

    const CipherKey& Key() const { return m_key; }

private:
    struct Entry {
        PageSecrets secrets;
        bool filled = false;
    };

    const CipherKey m_key;
    mutable std::mutex m_mutex;
    mutable std::vector<Entry> m_entries;  // index pageNumber - 1
};

// Encrypts and decrypts whole pages in place. One instance per thread at a time (it owns OpenSSL
// contexts); instances may share one PageSecretCache. Sizes are byte counts of whole 16-byte blocks.
class PageCipher {
public:
    explicit PageCipher(std::shared_ptr<const PageSecretCache> secrets);
    ~PageCipher();

    PageCipher(const PageCipher&) = delete;
    PageCipher& operator=(const PageCipher&) = delete;

    // Decrypts size bytes of page pageNumber in place (size a multiple of 16; a truncated page may
    // pass only the blocks it has). Page 1 is read in either scheme; when it does not decrypt to a
    // valid header (wrong key, unencrypted file, fewer than 32 bytes) its first 16 bytes are left
    // zero, so SQLite rejects it as "file is not a database", and the result is false. Other pages
    // give true once decrypted; false means bad arguments or an OpenSSL failure (data is then zero).
    bool DecryptPage(std::uint32_t pageNumber, std::uint8_t* data, std::size_t size);

    // Encrypts one whole page in place; page 1 in the given scheme. False for bad arguments (page 1
    // shorter than 32 bytes, a size not a multiple of 16) or an OpenSSL failure.
    bool EncryptPage(std::uint32_t pageNumber, std::uint8_t* data, std::size_t size, PageOneScheme scheme);

    // The page size of an encrypted file from its first 32 bytes: the clear bytes 16..23 in the
    // current scheme (no key check here: DecryptPage verifies page 1), the decrypted first two blocks
    // in the legacy scheme (0 unless they read as a valid header with this key).
    std::uint32_t DetectPageSize(const std::uint8_t (&first32)[32]);

    // The scheme a page 1 uses, judged by its clear bytes 16..23 (at least 24 bytes).
    static PageOneScheme SchemeOf(const std::uint8_t* pageOne);

    // Plain AES-128-CBC runs with the secrets of one page (no padding; size a multiple of 16).
    bool DecryptRun(const PageSecrets& secrets, std::uint8_t* data, std::size_t size);
    bool EncryptRun(const PageSecrets& secrets, std::uint8_t* data, std::size_t size);

private:
    bool Run(evp_cipher_ctx_st*& context, bool encrypt, const PageSecrets& secrets, std::uint8_t* data,
             std::size_t size);

    std::shared_ptr<const PageSecretCache> m_secrets;
    evp_cipher_ctx_st* m_decrypt = nullptr;  // owned, made on first use
    evp_cipher_ctx_st* m_encrypt = nullptr;  // owned, made on first use
};

}  // namespace sqlite_codec
