// CQMSQLiteBinary: a blob stored as text in the SQLite-2 binary encoding, decoded on first use
//. The library history (header value 7) is stored this way.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

class CQMSQLiteBinary {
public:
    CQMSQLiteBinary() = default;
    virtual ~CQMSQLiteBinary() = default;

    CQMSQLiteBinary(const CQMSQLiteBinary&) = delete;
    CQMSQLiteBinary& operator=(const CQMSQLiteBinary&) = delete;

    // Replaces the content with the encoded text (up to its first zero byte, as stored text ends).
    void SetEncoded(std::string_view text);

    // Decodes on first use. The decoded length, or -1 when the encoded text is malformed (the binary
    // then stays marked encoded).
    int GetBinaryLength();
    // The decoded bytes (GetBinaryLength of them); nullptr when the encoded text is malformed.
    const std::uint8_t* GetBinary();

    // Decodes the zero-terminated encoded bytes in into out (which may be in itself): the first byte is
    // the offset e; then each byte c other than 1 gives (c + e) mod 256, and the escapes 1 1, 1 2 and
    // 1 3 give 0 + e, 1 + e and 39 + e. Returns the number of bytes written, or -1 for any other
    // escape. out needs room for the encoded length - 1 bytes.
    static int Decode(const std::uint8_t* in, std::uint8_t* out);

private:
    friend struct SSQLiteBinaryPeer;  // the tests' view (vehicles/library/testing/peers.h)
    bool DecodeInPlace();

    bool m_encoded = false;
    std::unique_ptr<std::uint8_t[]> m_buffer;  // encoded text + 2 zero bytes, then decoded in place
    int m_binaryLength = 0;
    int m_bufferLength = 0;
    int m_encodedLength = 0;
};
