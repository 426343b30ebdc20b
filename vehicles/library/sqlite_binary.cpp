#include "vehicles/library/sqlite_binary.h"

#include <climits>
#include <cstring>
#include <new>

void CQMSQLiteBinary::SetEncoded(std::string_view text) {
    m_buffer.reset();
    m_binaryLength = 0;
    m_bufferLength = 0;
    const std::size_t end = text.find('\0');
    if (end != std::string_view::npos) {
        text = text.substr(0, end);
    }
    m_encoded = true;
    if (text.size() > static_cast<std::size_t>(INT_MAX) - 2) {
        m_encodedLength = -1;  // too long to hold: decoding fails
        return;
    }
    m_encodedLength = static_cast<int>(text.size());
    m_bufferLength = m_encodedLength + 2;
    m_buffer.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(m_bufferLength)]());
    if (!m_buffer) {
        m_bufferLength = 0;
        m_encodedLength = -1;
        return;
    }
    if (!text.empty()) {
        std::memcpy(m_buffer.get(), text.data(), text.size());
    }
}

int CQMSQLiteBinary::Decode(const std::uint8_t* in, std::uint8_t* out) {
    const std::uint8_t offset = *in++;
    int count = 0;
    for (std::uint8_t c = *in++; c != 0; c = *in++) {
        if (c == 1) {
            switch (*in++) {
                case 1:
                    c = 0;
                    break;
                case 2:
                    c = 1;
                    break;
                case 3:
                    c = 39;
                    break;
                default:
                    return -1;
            }
        }
        out[count++] = static_cast<std::uint8_t>(c + offset);
    }
    return count;
}

bool CQMSQLiteBinary::DecodeInPlace() {
    if (!m_encoded) {
        return true;
    }
    if (!m_buffer || m_encodedLength < 0) {
        m_binaryLength = -1;
        return false;
    }
    // The buffer ends in two zero bytes, so the decoder stops inside it (also after a final escape).
    const int length = Decode(m_buffer.get(), m_buffer.get());
    m_binaryLength = length;
    if (length < 0) {
        return false;
    }
    m_encoded = false;
    return true;
}

int CQMSQLiteBinary::GetBinaryLength() {
    DecodeInPlace();
    return m_binaryLength;
}

const std::uint8_t* CQMSQLiteBinary::GetBinary() {
    if (!DecodeInPlace()) {
        return nullptr;
    }
    return m_buffer.get();
}
