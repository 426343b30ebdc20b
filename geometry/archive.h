// CSODefArchive: the serialization stream of every stored record.
//
// Byte forms (little-endian, no alignment gaps):
//   bool 1 (any non-zero reads true) | char, unsigned char 1 | unsigned short 2 | int 4 |
//   unsigned int 4 | float 4 | double 8 | OLE date 8 (its double) | text: int L, then L bytes.
// A written text is L = n + 1, the marker byte 0x00 and n UTF-8 bytes; a stored text whose first
// byte is not 0 is the legacy 8-bit form, read as Windows-1252.
//
// Primitive reads never fail: a short read copies what is there into the low-order bytes of the
// destination and leaves the rest of it unchanged. The record layer (chunk headers, compact numbers,
// containers, nested archives, guarded reads) reports failures through results and the archive's
// error code and text.
//
// Outside input is untrusted: no reader allocates more than the data can hold, beyond the small
// zero-filled tail of kShortDataSlack bytes that truncated records are allowed to yield.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "geometry/archive_stream.h"
#include "geometry/ole_date.h"

static_assert(std::endian::native == std::endian::little, "the stream form is the host's byte order");

class CStyleMap;

// Error codes left on an archive by a failing record reader.
enum ESODefArchiveError : int {
    kArchiveOk = 0,
    kArchiveWrongTag = 1,     // the stored tag differs from the expected one
    kArchiveBadVersion = 2,   // version 0, or newer than the reader knows
    kArchiveWrongClass = 3,   // the class id of a definition differs from the object's class
    kArchiveMissingPart = 4,  // a named part of a definition failed; the text names it
    kArchiveDataCorrupt = 5,  // a stored size or count exceeds what the data can hold
    kArchiveNotWritable = 6,  // a writer refused a value its stored form cannot hold; the text says which
    kArchiveStopped = 7,      // a stop asked for (a quit) ended the read; nothing is wrong with the data
};

// What a failing record reader leaves on its archive: the code, for a record header the tag (or
// version) it expected and the one it found, the read offset where the fault lies and a text.
struct SSODefArchiveError {
    int code = kArchiveOk;
    unsigned expected = 0;   // kArchiveWrongTag: the tag; kArchiveBadVersion: the highest version known
    unsigned found = 0;      // the tag or version stored
    std::size_t offset = 0;  // bytes of the archive read before the faulty field
    std::string text;        // what failed, in words (may be empty)
};

// One line for a user: "wrong record tag at offset 12: expected 17323, found 9148".
std::string ArchiveErrorToString(const SSODefArchiveError& error);

// Compact number in memory: value = magnitude / 10^exponent, negated when the sign bit is set.
struct SCompactNumber {
    std::uint8_t flags = 0;       // bit 7: negative; bits 4-6: decimal exponent; bits 0-3: 0
    std::uint64_t magnitude = 0;  // unsigned magnitude

    static constexpr std::uint8_t kNegative = 0x80;
    static constexpr std::uint8_t kExponentMask = 0x70;
};

// Text read from or written to a stream. In memory a text is UTF-8.
class CSODefArchiveStream;

CSODefArchiveStream& operator<<(CSODefArchiveStream& s, bool v);
CSODefArchiveStream& operator<<(CSODefArchiveStream& s, unsigned char v);
CSODefArchiveStream& operator<<(CSODefArchiveStream& s, std::uint16_t v);
CSODefArchiveStream& operator<<(CSODefArchiveStream& s, std::int32_t v);
CSODefArchiveStream& operator<<(CSODefArchiveStream& s, std::uint32_t v);
CSODefArchiveStream& operator<<(CSODefArchiveStream& s, float v);
CSODefArchiveStream& operator<<(CSODefArchiveStream& s, double v);
CSODefArchiveStream& operator<<(CSODefArchiveStream& s, const COleDateValue& v);
CSODefArchiveStream& operator<<(CSODefArchiveStream& s, const std::string& v);
// A plain char would be promoted to a 4-byte int and a literal text turned into a bool: write
// unsigned char or std::string. long is 8 bytes here but 4 in the stream form: use std::int32_t /
// std::uint32_t explicitly.
CSODefArchiveStream& operator<<(CSODefArchiveStream& s, char v) = delete;
CSODefArchiveStream& operator<<(CSODefArchiveStream& s, const char* v) = delete;
CSODefArchiveStream& operator<<(CSODefArchiveStream& s, long v) = delete;
CSODefArchiveStream& operator<<(CSODefArchiveStream& s, unsigned long v) = delete;

CSODefArchiveStream& operator>>(CSODefArchiveStream& s, bool& v);
CSODefArchiveStream& operator>>(CSODefArchiveStream& s, unsigned char& v);
CSODefArchiveStream& operator>>(CSODefArchiveStream& s, std::uint16_t& v);
CSODefArchiveStream& operator>>(CSODefArchiveStream& s, std::int32_t& v);
CSODefArchiveStream& operator>>(CSODefArchiveStream& s, std::uint32_t& v);
CSODefArchiveStream& operator>>(CSODefArchiveStream& s, float& v);
CSODefArchiveStream& operator>>(CSODefArchiveStream& s, double& v);
CSODefArchiveStream& operator>>(CSODefArchiveStream& s, COleDateValue& v);
CSODefArchiveStream& operator>>(CSODefArchiveStream& s, std::string& v);
CSODefArchiveStream& operator>>(CSODefArchiveStream& s, char& v) = delete;
CSODefArchiveStream& operator>>(CSODefArchiveStream& s, long& v) = delete;
CSODefArchiveStream& operator>>(CSODefArchiveStream& s, unsigned long& v) = delete;

class CSODefArchive {
public:
    // A truncated record may yield at most this many zero-filled bytes in place of missing data
    // (stored blocks, nested archives, containers); anything larger fails the read.
    static constexpr std::size_t kShortDataSlack = 4096;

    CSODefArchive();
    CSODefArchive(const void* bytes, std::size_t n);
    virtual ~CSODefArchive();

    CSODefArchive(const CSODefArchive&) = delete;
    CSODefArchive& operator=(const CSODefArchive&) = delete;

    // Every archive reads and writes one stream.
    CSODefArchiveStream& Reader() { return *m_stream; }
    CSODefArchiveStream& Writer() { return *m_stream; }
    const CSODefArchiveStream& Stream() const { return *m_stream; }

    void SetBuffer(const void* bytes, std::size_t n) { m_stream->SetBuffer(bytes, n); }
    void AdoptBuffer(std::vector<std::uint8_t> bytes) { m_stream->Adopt(std::move(bytes)); }
    std::uint8_t* Reset(std::size_t n) { return m_stream->Reset(n); }
    void AppendRaw(const void* bytes, std::size_t n) { m_stream->Append(bytes, n); }
    std::size_t GetRemaining() const { return m_stream->GetRemaining(); }
    const std::vector<std::uint8_t>& GetBuffer() const { return m_stream->GetBuffer(); }

    int GetClassId() const { return m_classId; }
    void SetClassId(int classId) { m_classId = classId; }

    int GetErrorCode() const { return m_error.code; }
    const std::string& GetErrorText() const { return m_error.text; }
    const SSODefArchiveError& GetError() const { return m_error; }
    // Records the failure at the current read offset, or at the given offset.
    void SetError(int code, std::string text);
    void SetErrorAt(int code, std::string text, std::size_t offset);
    // A record header that differs: tag or version expected and found, at the header's offset.
    void SetHeaderError(int code, unsigned expected, unsigned found, std::size_t offset);
    // A writer's refusal (kArchiveNotWritable): the text names the field and the cause ("units: 300
    // in all, a stored combination holds at most 255"). Always false, for `return ar.RefuseWrite(..)`.
    bool RefuseWrite(std::string text);
    // The refusal recorded on a part written apart, handed on with the part's name before it
    // ("axle group 2: "); always false.
    bool PassRefusal(const CSODefArchive& part, const std::string& prefix = {});
    // Bytes read so far (0 before the first read).
    std::size_t GetReadOffset() const { return m_stream->GetSize() - m_stream->GetRemaining(); }

    template <class T>
    CSODefArchive& operator<<(const T& v) {
        Writer() << v;
        return *this;
    }
    template <class T>
    CSODefArchive& operator>>(T& v) {
        Reader() >> v;
        return *this;
    }

    // --- Chunk headers and version bytes -------------------------------------------------------
    // Tag 0..255: one byte tag, one byte version. Above 255: u16 tag, u16 version.
    void WriteChunkHeader(unsigned tag, unsigned version);
    // Returns the stored version (1..highestVersion), or 0 with error code 1 or 2.
    [[nodiscard]] unsigned ReadChunkHeader(unsigned tag, unsigned highestVersion);
    [[nodiscard]] unsigned ReadVersion3();
    void WriteVersion3();

    // --- Compact numbers -----------------------------------------------------------------------
    void WriteCompact(const SCompactNumber& number);
    void WriteCompactInt(std::int32_t value);
    void WriteCompactCount(std::uint32_t count);
    // Exponent 0, magnitude rounded half away from zero and capped at the largest magnitude
    // ReadDecimal gives back (2^63 - 1).
    void WriteDecimal(double value);
    std::uint64_t ReadCompactPayload(unsigned byteCount);
    // A header byte with more than 8 payload bytes gives 0 and sets kArchiveDataCorrupt.
    std::int64_t ReadCompact();
    double ReadDecimal(double defaultValue);

    // --- Nested archives -----------------------------------------------------------------------
    void WriteArchive(const CSODefArchive& nested);
    [[nodiscard]] bool ReadArchive(CSODefArchive& target);

    // --- Guarded reads: the whole value, or the default and nothing consumed ------------------
    unsigned char ReadByteOr(unsigned char defaultValue);
    [[nodiscard]] int ReadByteAsInt();
    std::uint16_t ReadUShortOr0();
    std::int32_t ReadIntOr0();
    std::uint32_t ReadULongOr0();
    float ReadFloatOr(float defaultValue);
    double ReadDoubleOr(double defaultValue);
    COleDateValue ReadDateOr(const COleDateValue& defaultValue);
    std::uint64_t ReadUInt64Or0();
    std::string ReadStringOr(const std::string& defaultText);
    // Reads the first byte of a record that changed form; true when it is not the marker 100
    // (the record continues in its older layout). No byte left: stores 100 and returns false.
    [[nodiscard]] bool ReadFormatMarker(std::uint8_t& firstField);

    // Copies exactly N bytes when at least N remain; otherwise reads nothing and returns false.
    template <std::size_t N>
    [[nodiscard]] bool ReadRaw(void* destination) {
        if (GetRemaining() < N) {
            return false;
        }
        Reader().Read(N, destination);
        return true;
    }

    // --- Counted containers: a compact count, then the elements --------------------------------
    // Readers fill elements the data cannot supply with defaults; a negative count, or one whose
    // elements would exceed the remaining data by more than kShortDataSlack bytes, fails the read.
    void WriteBytes(const std::vector<std::uint8_t>& values);
    [[nodiscard]] bool ReadBytes(std::vector<std::uint8_t>& values);
    void WriteFloats(const std::vector<float>& values);
    [[nodiscard]] bool ReadFloats(std::vector<float>& values);
    void WriteUInts(const std::vector<std::uint32_t>& values);
    [[nodiscard]] bool ReadUInts(std::vector<std::uint32_t>& values);
    [[nodiscard]] bool ReadUShorts(std::vector<std::uint16_t>& values);

    // Points: x then y, each a double. Any point type with double members x and y.
    template <class TPoint>
    void WritePoints(const std::vector<TPoint>& points) {
        WriteCompact(SCompactNumber{0, points.size()});
        for (const TPoint& p : points) {
            Writer() << p.x << p.y;
        }
    }
    template <class TPoint>
    [[nodiscard]] bool ReadPoints(std::vector<TPoint>& points) {
        std::size_t count = 0;
        if (!ReadContainerCount(2 * sizeof(double), count)) {
            points.clear();
            return false;
        }
        points.assign(count, TPoint{});
        for (TPoint& p : points) {
            Reader() >> p.x >> p.y;
        }
        return true;
    }

    // Object ids: a compact count, then one handle record per id. The id type (the vehicle library's
    // handle) writes and reads its own record and states the fewest bytes one takes
    // (kSmallestStoredBytes); the archive knows no more of it. Reading takes every record, an id
    // that does not read keeping its default; a count the data cannot hold fails the read.
    template <class TObjectId>
    void WriteObjectIds(const std::vector<TObjectId>& ids) {
        WriteCompactCount(static_cast<std::uint32_t>(ids.size()));
        for (const TObjectId& id : ids) {
            id.Write(*this);
        }
    }
    template <class TObjectId>
    [[nodiscard]] bool ReadObjectIds(std::vector<TObjectId>& ids) {
        std::size_t count = 0;
        if (!ReadContainerCount(TObjectId::kSmallestStoredBytes, count)) {
            ids.clear();
            return false;
        }
        ids.assign(count, TObjectId{});
        for (TObjectId& id : ids) {
            // The count was checked against the data above, so a damaged list cannot make this
            // loop allocate or run long.
            static_cast<void>(id.Read(*this));
        }
        return true;
    }

    // Style map (style_map.cpp): a compact count, then per entry in ascending key order the key as one
    // byte (its low 8 bits) and the style. Reading clears the map first; a missing key byte reads as 0
    // and a repeated key replaces the earlier entry. A count that the data cannot hold fails the read
    // (error code 5) and leaves the map empty.
    void WriteStyleMap(const CStyleMap& styles);
    [[nodiscard]] bool ReadStyleMap(CStyleMap& styles);

    // Reads a container count and checks that count elements of elementSize bytes fit the data
    // (within kShortDataSlack); on failure sets error code 5 and returns false.
    [[nodiscard]] bool ReadContainerCount(std::size_t elementSize, std::size_t& count);

    // --- Compressed blocks (record 9148) -------------------------------------------------------
    // The most a packed block may expand to: far beyond any definition. A block that claims more is
    // refused before anything is allocated.
    static constexpr std::size_t kMaxExpandedBlockBytes = std::size_t{32} << 20;

    // Reads one block record from source and replaces this archive's content with the unpacked bytes.
    // Source and target are two archives. A stored or packed size beyond the data, or an expanded size
    // beyond kMaxExpandedBlockBytes, fails the read. A packed block is expanded into this archive's own
    // memory when it has room (an archive that reads block after block touches no new memory), and
    // memory is written only as the bytes come out, never for the size a block claims. `stop` (when
    // set) is asked after each mebibyte expanded; when it answers true the read fails with
    // kArchiveStopped on the source.
    [[nodiscard]] bool ReadBlock(CSODefArchive& source, const std::function<bool()>& stop = {});
    // How many bytes ReadBlock expands the block record of `recordBytes` bytes into, from the record's
    // first kBlockHeadBytes bytes `head` (fewer when the record is shorter): the size its header
    // states when ReadBlock takes it; 0 when ReadBlock refuses the record before expanding anything.
    // So a caller can bound what reading many blocks costs without reading them.
    static constexpr std::size_t kBlockHeadBytes = 13;
    static std::uint64_t ExpandedBlockSize(const std::uint8_t* head, std::size_t headBytes,
                                           std::uint64_t recordBytes);

private:
    // ReadCompact, false (error set) for a header byte with more than 8 payload bytes.
    bool ReadCompactChecked(std::int64_t& value);

    template <class T>
    void WriteCounted(const std::vector<T>& values);
    template <class T>
    [[nodiscard]] bool ReadCounted(std::vector<T>& values);

    std::unique_ptr<CSODefArchiveStream> m_stream;  // reader and writer stream, owned
    int m_classId = 0;                              // class id of the definition held
    SSODefArchiveError m_error;                     // last failure of a record reader or writer
};

using CSODefArchivePtr = std::shared_ptr<CSODefArchive>;

// True when a list of `count` elements fits a stored count whose largest value is `limit`;
// otherwise the writer's refusal on the archive, naming the list ("service points: 300, at most 255
// can be stored").
bool FitsStoredCount(CSODefArchive& ar, std::size_t count, std::size_t limit, const std::string& list);
