// The page cipher alone: key derivation, per-page secrets and the two page-1 schemes, pinned by the
// known answers of the page format (password "secret", 4096-byte pages).
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/paths/ascii_text.h"
#include "platform/sqlite_codec/page_cipher.h"

using sqlite_codec::CipherKey;
using sqlite_codec::DeriveCipherKey;
using sqlite_codec::PageCipher;
using sqlite_codec::PageOneScheme;
using sqlite_codec::PageSecretCache;

namespace {

std::string ToHex(const std::uint8_t* bytes, std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) {
            text += ' ';
        }
        paths::AppendHexByte(text, bytes[i], paths::EHexLetters::kLower);
    }
    return text;
}

std::shared_ptr<const PageSecretCache> SecretsOf(std::string_view password) {
    const std::optional<CipherKey> key = DeriveCipherKey(password);
    EXPECT_TRUE(key.has_value());
    return std::make_shared<const PageSecretCache>(key.value_or(CipherKey{}));
}

// A plain page 1 as SQLite writes it: magic text, page size, format versions 1/1, no reserved bytes,
// payload fractions 64/32/32, then arbitrary content.
std::vector<std::uint8_t> PlainPageOne(std::uint32_t pageSize) {
    std::vector<std::uint8_t> page(pageSize);
    std::mt19937 random(7);
    for (auto& byte : page) {
        byte = static_cast<std::uint8_t>(random());
    }
    std::memcpy(page.data(), "SQLite format 3", 16);
    page[16] = static_cast<std::uint8_t>(pageSize >> 8);
    page[17] = static_cast<std::uint8_t>(pageSize >> 16);
    page[18] = 1;
    page[19] = 1;
    page[20] = 0;
    page[21] = 0x40;
    page[22] = 0x20;
    page[23] = 0x20;
    return page;
}

}  // namespace

TEST(SQLiteCodecKeys, DerivedKeyOfSecretIsStable) {
    // Follows from the known answers below; kept so that a change of the derivation shows first here.
    const std::optional<CipherKey> key = DeriveCipherKey("secret");
    ASSERT_TRUE(key);
    EXPECT_EQ(ToHex(key->data(), key->size()), "b2 7f 71 65 96 e0 61 54 c7 9b 6e 9b ff 6c 69 95");
}

TEST(SQLiteCodecKeys, OnlyTheFirst32PasswordBytesCount) {
    const std::string longPassword(32, 'k');
    EXPECT_EQ(DeriveCipherKey(longPassword), DeriveCipherKey(longPassword + "ignored"));
    EXPECT_NE(DeriveCipherKey("secret"), DeriveCipherKey("Secret"));
    EXPECT_NE(DeriveCipherKey(""), DeriveCipherKey("secret"));
}

TEST(SQLiteCodecKeys, PageSecretsDifferPerPageAndComeBackFromTheCache) {
    const std::optional<CipherKey> key = DeriveCipherKey("secret");
    ASSERT_TRUE(key);
    PageSecretCache cache(*key);
    sqlite_codec::PageSecrets first, second, again;
    ASSERT_TRUE(cache.Get(1, first));
    ASSERT_TRUE(cache.Get(2, second));
    ASSERT_TRUE(cache.Get(1, again));
    EXPECT_NE(first.key, second.key);
    EXPECT_NE(first.iv, second.iv);
    EXPECT_EQ(first.key, again.key);
    EXPECT_EQ(first.iv, again.iv);
    // Beyond the cached range the same values are computed on each use.
    sqlite_codec::PageSecrets far;
    ASSERT_TRUE(cache.Get(PageSecretCache::kCachedPages + 5, far));
    EXPECT_EQ(far.key, sqlite_codec::ComputePageSecrets(*key, PageSecretCache::kCachedPages + 5)->key);
}

TEST(SQLiteCodecKeys, KnownAnswerCurrentScheme) {
    PageCipher cipher(SecretsOf("secret"));
    std::vector<std::uint8_t> page = PlainPageOne(4096);
    ASSERT_TRUE(cipher.EncryptPage(1, page.data(), page.size(), PageOneScheme::kCurrent));
    EXPECT_EQ(ToHex(page.data(), 8), "b7 76 73 ec 5c 10 a8 2b");
    EXPECT_EQ(ToHex(page.data() + 16, 8), "10 00 01 01 00 40 20 20");
    EXPECT_EQ(PageCipher::SchemeOf(page.data()), PageOneScheme::kCurrent);
}

TEST(SQLiteCodecKeys, KnownAnswerLegacyScheme) {
    PageCipher cipher(SecretsOf("secret"));
    std::vector<std::uint8_t> page = PlainPageOne(4096);
    ASSERT_TRUE(cipher.EncryptPage(1, page.data(), page.size(), PageOneScheme::kLegacy));
    EXPECT_EQ(ToHex(page.data(), 16), "b7 76 73 ec 5c 10 a8 2b 14 1a 29 88 6a 45 0c 9b");
    EXPECT_NE(ToHex(page.data() + 16, 8), "10 00 01 01 00 40 20 20");
    EXPECT_EQ(PageCipher::SchemeOf(page.data()), PageOneScheme::kLegacy);
}

TEST(SQLiteCodecKeys, PageOneRoundTripsInBothSchemesAtEveryPageSize) {
    for (const PageOneScheme scheme : {PageOneScheme::kCurrent, PageOneScheme::kLegacy}) {
        for (std::uint32_t pageSize = 512; pageSize <= 65536; pageSize *= 2) {
            SCOPED_TRACE(pageSize);
            PageCipher cipher(SecretsOf("round trip"));
            const std::vector<std::uint8_t> plain = PlainPageOne(pageSize);
            std::vector<std::uint8_t> page = plain;
            ASSERT_TRUE(cipher.EncryptPage(1, page.data(), page.size(), scheme));
            EXPECT_NE(page, plain);

            std::uint8_t head[32];
            std::memcpy(head, page.data(), sizeof head);
            EXPECT_EQ(cipher.DetectPageSize(head), pageSize);

            ASSERT_TRUE(cipher.DecryptPage(1, page.data(), page.size()));
            EXPECT_EQ(page, plain);
        }
    }
}

TEST(SQLiteCodecKeys, OtherPagesRoundTripAndDependOnThePageNumber) {
    PageCipher cipher(SecretsOf("secret"));
    std::vector<std::uint8_t> plain(4096);
    for (std::size_t i = 0; i < plain.size(); ++i) {
        plain[i] = static_cast<std::uint8_t>(i * 31);
    }
    std::vector<std::uint8_t> two = plain;
    std::vector<std::uint8_t> three = plain;
    ASSERT_TRUE(cipher.EncryptPage(2, two.data(), two.size(), PageOneScheme::kCurrent));
    ASSERT_TRUE(cipher.EncryptPage(3, three.data(), three.size(), PageOneScheme::kCurrent));
    EXPECT_NE(two, three);
    ASSERT_TRUE(cipher.DecryptPage(2, two.data(), two.size()));
    EXPECT_EQ(two, plain);
    ASSERT_TRUE(cipher.DecryptPage(3, three.data(), three.size()));
    EXPECT_EQ(three, plain);
}

TEST(SQLiteCodecKeys, WrongKeyLeavesPageOneWithoutItsMagicText) {
    for (const PageOneScheme scheme : {PageOneScheme::kCurrent, PageOneScheme::kLegacy}) {
        PageCipher writer(SecretsOf("secret"));
        PageCipher reader(SecretsOf("guess"));
        std::vector<std::uint8_t> page = PlainPageOne(4096);
        ASSERT_TRUE(writer.EncryptPage(1, page.data(), page.size(), scheme));
        std::uint8_t head[32];
        std::memcpy(head, page.data(), sizeof head);
        if (scheme == PageOneScheme::kLegacy) {
            EXPECT_EQ(reader.DetectPageSize(head), 0u);
        }
        EXPECT_FALSE(reader.DecryptPage(1, page.data(), page.size()));
        EXPECT_EQ(ToHex(page.data(), 16), "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    }
}

TEST(SQLiteCodecKeys, UnencryptedPageOneIsRejectedWithAKey) {
    PageCipher cipher(SecretsOf("secret"));
    std::vector<std::uint8_t> page = PlainPageOne(4096);
    // A plain header looks like the current scheme by its bytes 16..23, but does not verify.
    EXPECT_EQ(PageCipher::SchemeOf(page.data()), PageOneScheme::kCurrent);
    EXPECT_FALSE(cipher.DecryptPage(1, page.data(), page.size()));
    EXPECT_EQ(page[0], 0);
}

TEST(SQLiteCodecKeys, BadSizesFailWithoutTouchingMemoryBeyondThem) {
    PageCipher cipher(SecretsOf("secret"));
    std::vector<std::uint8_t> page(64, 0xAB);
    EXPECT_FALSE(cipher.EncryptPage(2, page.data(), 15, PageOneScheme::kCurrent));
    EXPECT_FALSE(cipher.EncryptPage(1, page.data(), 16, PageOneScheme::kCurrent));
    EXPECT_FALSE(cipher.EncryptPage(0, page.data(), 64, PageOneScheme::kCurrent));
    EXPECT_FALSE(cipher.DecryptPage(1, page.data(), 16));  // too short to hold a header
    EXPECT_EQ(page[16], 0xAB);
    EXPECT_TRUE(cipher.DecryptPage(2, page.data(), 0));
    EXPECT_FALSE(sqlite_codec::IsValidPageSize(0));
    EXPECT_FALSE(sqlite_codec::IsValidPageSize(256));
    EXPECT_FALSE(sqlite_codec::IsValidPageSize(4097));
    EXPECT_TRUE(sqlite_codec::IsValidPageSize(65536));
    EXPECT_FALSE(sqlite_codec::IsValidPageSize(131072));
}
