#include "platform/sqlite_codec/page_cipher.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <numeric>

namespace sqlite_codec {
namespace {

constexpr std::uint8_t kPasswordPad[32] = {
    0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E, 0x56, 0xFF, 0xFA, 0x01, 0x08,
    0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68, 0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A,
};
constexpr std::uint8_t kPageSalt[4] = {0x73, 0x41, 0x6C, 0x54};
constexpr char kSqliteMagic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                   'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
constexpr int kDigestRounds = 50;
constexpr int kRc4Rounds = 20;

// The algorithms come from a library context of the codec's own, with OpenSSL's built-in providers
// only: the default context reads the configuration OPENSSL_CONF names, which may load provider
// modules from anywhere, and the codec needs none of that. Made once and kept for the whole run, as
// are the algorithms (never freed: OpenSSL's own clean-up at exit must not race a late free).
OSSL_LIB_CTX* OwnLibraryContext() {
    static OSSL_LIB_CTX* context = OSSL_LIB_CTX_new();
    return context;
}

const EVP_MD* Md5Algorithm() {
    static const EVP_MD* md =
        OwnLibraryContext() != nullptr ? EVP_MD_fetch(OwnLibraryContext(), "MD5", nullptr) : nullptr;
    return md;
}

const EVP_CIPHER* AesAlgorithm() {
    static const EVP_CIPHER* cipher = OwnLibraryContext() != nullptr
                                          ? EVP_CIPHER_fetch(OwnLibraryContext(), "AES-128-CBC", nullptr)
                                          : nullptr;
    return cipher;
}

using Digest = std::array<std::uint8_t, 16>;

// MD5 of the concatenated parts.
bool Md5(std::initializer_list<std::pair<const std::uint8_t*, std::size_t>> parts, Digest& out) {
    const EVP_MD* md = Md5Algorithm();
    if (md == nullptr) {
        return false;
    }
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    if (context == nullptr) {
        return false;
    }
    bool ok = EVP_DigestInit_ex2(context, md, nullptr) == 1;
    for (const auto& [bytes, size] : parts) {
        ok = ok && EVP_DigestUpdate(context, bytes, size) == 1;
    }
    unsigned int length = 0;
    ok = ok && EVP_DigestFinal_ex(context, out.data(), &length) == 1 && length == out.size();
    EVP_MD_CTX_free(context);
    return ok;
}

// RC4 in place. OpenSSL 3 keeps RC4 in the legacy provider; the key derivation needs only this.
void Rc4(const std::uint8_t* key, std::size_t keySize, std::uint8_t* data, std::size_t size) {
    std::array<std::uint8_t, 256> s;
    std::iota(s.begin(), s.end(), std::uint8_t{0});
    std::uint8_t j = 0;
    for (std::size_t i = 0; i < 256; ++i) {
        j = static_cast<std::uint8_t>(j + s[i] + key[i % keySize]);
        std::swap(s[i], s[j]);
    }
    std::uint8_t a = 0;
    std::uint8_t b = 0;
    for (std::size_t n = 0; n < size; ++n) {
        a = static_cast<std::uint8_t>(a + 1);
        b = static_cast<std::uint8_t>(b + s[a]);
        std::swap(s[a], s[b]);
        data[n] ^= s[static_cast<std::uint8_t>(s[a] + s[b])];
    }
}

std::array<std::uint8_t, 32> PadPassword(std::string_view password) {
    std::array<std::uint8_t, 32> pad{};
    const std::size_t used = std::min<std::size_t>(password.size(), pad.size());
    if (used > 0) {  // an empty view may have no data pointer at all
        std::memcpy(pad.data(), password.data(), used);
    }
    std::memcpy(pad.data() + used, kPasswordPad, pad.size() - used);
    return pad;
}

// digest = MD5(digest), rounds times.
bool RehashDigest(Digest& digest, int rounds) {
    for (int k = 0; k < rounds; ++k) {
        Digest next{};
        if (!Md5({{digest.data(), digest.size()}}, next)) {
            return false;
        }
        digest = next;
    }
    return true;
}

void StoreLittleEndian(std::uint32_t value, std::uint8_t* out) {
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

std::uint32_t PageSizeOfHeader(const std::uint8_t* bytes16to23) {
    return (static_cast<std::uint32_t>(bytes16to23[0]) << 8) |
           (static_cast<std::uint32_t>(bytes16to23[1]) << 16);
}

}  // namespace

bool IsValidPageSize(std::uint64_t size) {
    return size >= kMinPageSize && size <= kMaxPageSize && (size & (size - 1)) == 0;
}

std::optional<CipherKey> DeriveCipherKey(std::string_view password) {
    const std::array<std::uint8_t, 32> userPad = PadPassword(password);
    const std::array<std::uint8_t, 32> ownerPad = PadPassword({});

    Digest digest{};
    if (!Md5({{ownerPad.data(), ownerPad.size()}}, digest) || !RehashDigest(digest, kDigestRounds)) {
        return std::nullopt;
    }
    std::array<std::uint8_t, 32> ownerKey = userPad;
    for (int i = 0; i < kRc4Rounds; ++i) {
        Digest roundKey{};
        for (std::size_t j = 0; j < roundKey.size(); ++j) {
            roundKey[j] = static_cast<std::uint8_t>(digest[j] ^ i);
        }
        Rc4(roundKey.data(), roundKey.size(), ownerKey.data(), ownerKey.size());
    }
    CipherKey key{};
    if (!Md5({{userPad.data(), userPad.size()}, {ownerKey.data(), ownerKey.size()}}, key) ||
        !RehashDigest(key, kDigestRounds)) {
        return std::nullopt;
    }
    return key;
}

std::optional<PageSecrets> ComputePageSecrets(const CipherKey& key, std::uint32_t pageNumber) {
    PageSecrets secrets;
    std::uint8_t number[4];
    StoreLittleEndian(pageNumber, number);
    if (!Md5({{key.data(), key.size()}, {number, sizeof number}, {kPageSalt, sizeof kPageSalt}},
             secrets.key)) {
        return std::nullopt;
    }
    // Park-Miller style generator (Schrage's method), four rounds from the seed pageNumber + 1.
    std::uint8_t seed[16];
    std::int64_t z = static_cast<std::int64_t>(pageNumber) + 1;
    for (int j = 0; j < 4; ++j) {
        z = 40692 * (z % 52774) - 3791 * (z / 52774);
        if (z < 0) {
            z += 2147483399;
        }
        StoreLittleEndian(static_cast<std::uint32_t>(z), seed + 4 * j);
    }
    if (!Md5({{seed, sizeof seed}}, secrets.iv)) {
        return std::nullopt;
    }
    return secrets;
}

bool PageSecretCache::Get(std::uint32_t pageNumber, PageSecrets& secrets) const {
    if (pageNumber == 0 || pageNumber > kCachedPages) {
        const std::optional<PageSecrets> computed = ComputePageSecrets(m_key, pageNumber);
        if (computed) {
            secrets = *computed;
        }
        return computed.has_value();
    }
    const std::size_t index = pageNumber - 1;
    {
        std::lock_guard lock(m_mutex);
        if (index < m_entries.size() && m_entries[index].filled) {
            secrets = m_entries[index].secrets;
            return true;
        }
    }
    const std::optional<PageSecrets> computed = ComputePageSecrets(m_key, pageNumber);
    if (!computed) {
        return false;
    }
    secrets = *computed;
    std::lock_guard lock(m_mutex);
    if (index >= m_entries.size()) {
        // Grow geometrically, but never beyond the cap.
        const std::size_t wanted =
            std::max<std::size_t>(index + 1, std::min<std::size_t>(2 * m_entries.size(), kCachedPages));
        m_entries.resize(std::max<std::size_t>(wanted, 64));
    }
    m_entries[index] = Entry{*computed, true};
    return true;
}

PageCipher::PageCipher(std::shared_ptr<const PageSecretCache> secrets) : m_secrets(std::move(secrets)) {}

PageCipher::~PageCipher() {
    EVP_CIPHER_CTX_free(m_decrypt);
    EVP_CIPHER_CTX_free(m_encrypt);
}

bool PageCipher::Run(evp_cipher_ctx_st*& context, bool encrypt, const PageSecrets& secrets,
                     std::uint8_t* data, std::size_t size) {
    if (size % 16 != 0 || size > static_cast<std::size_t>(kMaxPageSize)) {
        return false;
    }
    if (size == 0) {
        return true;
    }
    if (context == nullptr) {
        const EVP_CIPHER* aes = AesAlgorithm();
        if (aes == nullptr) {
            return false;
        }
        context = EVP_CIPHER_CTX_new();
        if (context == nullptr) {
            return false;
        }
        if (EVP_CipherInit_ex2(context, aes, nullptr, nullptr, encrypt ? 1 : 0, nullptr) != 1 ||
            EVP_CIPHER_CTX_set_padding(context, 0) != 1) {
            EVP_CIPHER_CTX_free(context);
            context = nullptr;
            return false;
        }
    }
    // Re-keying keeps the algorithm, the direction and the padding setting of the context.
    int written = 0;
    if (EVP_CipherInit_ex2(context, nullptr, secrets.key.data(), secrets.iv.data(), -1, nullptr) != 1 ||
        EVP_CipherUpdate(context, data, &written, data, static_cast<int>(size)) != 1 ||
        written != static_cast<int>(size)) {
        return false;
    }
    return true;
}

bool PageCipher::DecryptRun(const PageSecrets& secrets, std::uint8_t* data, std::size_t size) {
    return Run(m_decrypt, false, secrets, data, size);
}

bool PageCipher::EncryptRun(const PageSecrets& secrets, std::uint8_t* data, std::size_t size) {
    return Run(m_encrypt, true, secrets, data, size);
}

PageOneScheme PageCipher::SchemeOf(const std::uint8_t* pageOne) {
    const std::uint8_t* clear = pageOne + 16;
    const bool current =
        IsValidPageSize(PageSizeOfHeader(clear)) && clear[5] == 0x40 && clear[6] == 0x20 && clear[7] == 0x20;
    return current ? PageOneScheme::kCurrent : PageOneScheme::kLegacy;
}

bool PageCipher::DecryptPage(std::uint32_t pageNumber, std::uint8_t* data, std::size_t size) {
    PageSecrets secrets;
    if (pageNumber == 0 || size % 16 != 0 || size > kMaxPageSize || !m_secrets->Get(pageNumber, secrets)) {
        std::memset(data, 0, size);
        return false;
    }
    if (pageNumber != 1) {
        if (!DecryptRun(secrets, data, size)) {
            std::memset(data, 0, size);
            return false;
        }
        return true;
    }
    if (size < 32) {
        std::memset(data, 0, size);
        return false;
    }
    bool valid = false;
    if (SchemeOf(data) == PageOneScheme::kCurrent) {
        std::uint8_t clear[8];
        std::memcpy(clear, data + 16, 8);
        std::memcpy(data + 16, data + 8, 8);  // the ciphertext of bytes 16..23 back in place
        valid = DecryptRun(secrets, data + 16, size - 16) && std::memcmp(data + 16, clear, 8) == 0;
        // Bytes 0..15 were a run of their own whose second half is gone; when the rest verifies they
        // can only have been the magic text.
        if (valid) {
            std::memcpy(data, kSqliteMagic, 16);
        }
    } else {
        valid = DecryptRun(secrets, data, size) && std::memcmp(data, kSqliteMagic, 16) == 0;
    }
    if (!valid) {
        std::memset(data, 0, 16);
    }
    return valid;
}

bool PageCipher::EncryptPage(std::uint32_t pageNumber, std::uint8_t* data, std::size_t size,
                             PageOneScheme scheme) {
    PageSecrets secrets;
    if (pageNumber == 0 || size % 16 != 0 || size > kMaxPageSize || (pageNumber == 1 && size < 32) ||
        !m_secrets->Get(pageNumber, secrets)) {
        return false;
    }
    if (pageNumber != 1 || scheme == PageOneScheme::kLegacy) {
        return EncryptRun(secrets, data, size);
    }
    std::uint8_t clear[8];
    std::memcpy(clear, data + 16, 8);
    if (!EncryptRun(secrets, data, 16) || !EncryptRun(secrets, data + 16, size - 16)) {
        return false;
    }
    std::memcpy(data + 8, data + 16, 8);
    std::memcpy(data + 16, clear, 8);
    return true;
}

std::uint32_t PageCipher::DetectPageSize(const std::uint8_t (&first32)[32]) {
    if (SchemeOf(first32) == PageOneScheme::kCurrent) {
        return PageSizeOfHeader(first32 + 16);
    }
    // Legacy: CBC decrypts block by block, so the first two blocks give the magic text and the page size.
    std::uint8_t head[32];
    std::memcpy(head, first32, sizeof head);
    PageSecrets secrets;
    if (!m_secrets->Get(1, secrets) || !DecryptRun(secrets, head, sizeof head) ||
        std::memcmp(head, kSqliteMagic, 16) != 0) {
        return 0;
    }
    const std::uint32_t pageSize = PageSizeOfHeader(head + 16);
    return IsValidPageSize(pageSize) ? pageSize : 0;
}

}  // namespace sqlite_codec
