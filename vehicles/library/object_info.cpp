#include "vehicles/library/object_info.h"

#include <algorithm>

#include "geometry/archive.h"

namespace {

constexpr unsigned kHeaderTag = 17323;
constexpr unsigned kInfoHeaderVersion = 11;
constexpr unsigned kOldestHeaderVersion = 10;
constexpr unsigned kRevisionsTag = 241;
constexpr unsigned kRevisionsVersion = 5;

// Smallest stored sizes, used to refuse counts the data cannot hold before allocating.
constexpr std::size_t kSmallestRevision = 4 + 8 + 4 + 2;  // version, date, text length, item count
constexpr std::size_t kSmallestRevisionItem = 3 * 4;      // three text lengths
constexpr std::size_t kSmallestNamePair = 2 * 4;          // two text lengths

const COleDateValue kZeroDate{};

template <class T>
std::uint16_t Count16(const std::vector<T>& values) {
    return static_cast<std::uint16_t>(values.size());
}

// The stored counts are 16-bit (8-bit for the name pairs): longer lists cannot be written.
// Whether the revisions fit their 16-bit counts; the writer's refusal on the archive otherwise.
bool RevisionsFit(CSODefArchive& ar, const std::vector<SSODefRevision>& revisions) {
    if (!FitsStoredCount(ar, revisions.size(), 0xFFFF, "revisions")) {
        return false;
    }
    for (std::size_t i = 0; i < revisions.size(); ++i) {
        if (!FitsStoredCount(ar, revisions[i].Items.size(), 0xFFFF,
                             "revision " + std::to_string(i) + ": items")) {
            return false;
        }
    }
    return true;
}

bool ListCountFits(CSODefArchive& ar, std::size_t count, std::size_t smallestElement, const char* what) {
    if (count * smallestElement <= ar.GetRemaining() + CSODefArchive::kShortDataSlack) {
        return true;
    }
    ar.SetError(kArchiveDataCorrupt, std::string(what) + ": " + std::to_string(count) + " elements with " +
                                         std::to_string(ar.GetRemaining()) + " bytes left");
    return false;
}

void WriteU32List16(CSODefArchive& ar, const std::vector<std::uint32_t>& values) {
    const std::uint16_t count = Count16(values);
    ar << count;
    for (std::uint16_t i = 0; i < count; ++i) {
        ar << values[i];
    }
}

bool ReadU32List16(CSODefArchive& ar, std::vector<std::uint32_t>& values, const char* what) {
    const std::uint16_t count = ar.ReadUShortOr0();
    if (!ListCountFits(ar, count, 4, what)) {
        return false;
    }
    values.resize(count);
    for (std::uint32_t& v : values) {
        v = ar.ReadULongOr0();
    }
    return true;
}

}  // namespace

bool WriteRevisions(CSODefArchive& ar, const std::vector<SSODefRevision>& revisions) {
    if (!RevisionsFit(ar, revisions)) {
        return false;
    }
    ar.WriteChunkHeader(kRevisionsTag, kRevisionsVersion);
    const std::uint16_t count = Count16(revisions);
    ar << count;
    for (std::uint16_t i = 0; i < count; ++i) {
        const SSODefRevision& r = revisions[i];
        ar << r.Version << r.Date << r.Text << r.Kind << r.Date2;
        const std::uint16_t itemCount = Count16(r.Items);
        ar << itemCount;
        for (std::uint16_t k = 0; k < itemCount; ++k) {
            const SSODefRevisionItem& item = r.Items[k];
            ar << item.Code1 << item.Code2 << item.Text1 << item.Text2 << item.Text3 << item.Value;
        }
    }
    return true;
}

ERevisionRead ReadRevisionList(CSODefArchive& ar, std::vector<SSODefRevision>& revisions) {
    revisions.clear();
    const unsigned version = ar.ReadChunkHeader(kRevisionsTag, kRevisionsVersion);
    if (version == 0) {
        return ERevisionRead::kRejected;
    }
    if (version == 1) {
        std::string discarded;
        ar >> discarded;
        return ERevisionRead::kOk;
    }
    const std::uint16_t count = ar.ReadUShortOr0();
    if (!ListCountFits(ar, count, kSmallestRevision, "revision list")) {
        return ERevisionRead::kCorrupt;
    }
    revisions.resize(count);
    for (SSODefRevision& r : revisions) {
        ar >> r.Version >> r.Date >> r.Text;
        if (version >= 4) {
            r.Kind = ar.ReadByteOr(0);
        }
        if (version >= 5) {
            r.Date2 = ar.ReadDateOr(kZeroDate);
        }
        const std::uint16_t itemCount = ar.ReadUShortOr0();
        if (!ListCountFits(ar, itemCount, kSmallestRevisionItem, "revision items")) {
            revisions.clear();
            return ERevisionRead::kCorrupt;
        }
        r.Items.resize(itemCount);
        for (SSODefRevisionItem& item : r.Items) {
            item.Code1 = ar.ReadByteOr(0);
            item.Code2 = ar.ReadByteOr(0);
            ar >> item.Text1 >> item.Text2 >> item.Text3;
            if (version >= 3) {
                item.Value = ar.ReadUShortOr0();
            }
        }
    }
    return ERevisionRead::kOk;
}

bool CSODefObjectInfo::Write(CSODefArchive& ar) const {
    if (!FitsStoredCount(ar, LinkIds.size(), 0xFFFF, "link ids") ||
        !FitsStoredCount(ar, GroupIds.size(), 0xFFFF, "group ids") ||
        !FitsStoredCount(ar, NamePairs.size(), 0xFF, "name pairs") || !RevisionsFit(ar, Revisions)) {
        return false;
    }
    ar.WriteChunkHeader(kHeaderTag, kInfoHeaderVersion);
    Handle.Write(ar);
    ar << Value1 << Title << Value2;
    ar.WriteUInts(IdList);
    ar << GroupId << static_cast<std::uint32_t>(Flags) << static_cast<std::uint32_t>(Flags >> 32);
    ar << Name << Date1 << Date2 << Flag;
    WriteU32List16(ar, LinkIds);
    WriteU32List16(ar, GroupIds);
    ar << Value3 << Text1;
    Guid.Write(ar);
    if (!WriteRevisions(ar, Revisions)) {
        return false;  // checked above; kept in step with the writer's own limits
    }
    ar << Byte1 << Byte2 << Byte3 << Value4;
    const auto pairCount = static_cast<std::uint8_t>(NamePairs.size());
    ar << pairCount;
    for (std::uint8_t i = 0; i < pairCount; ++i) {
        ar << NamePairs[i].first << NamePairs[i].second;
    }
    ar << Status << Text2;
    return true;
}

bool CSODefObjectInfo::ReadNames(CSODefArchive& ar) {
    unsigned version = 0;
    return ReadLeadingFields(ar, version);
}

bool CSODefObjectInfo::ReadLeadingFields(CSODefArchive& ar, unsigned& version) {
    Clear();
    version = ar.ReadChunkHeader(kHeaderTag, kInfoHeaderVersion);
    if (version < kOldestHeaderVersion) {
        return false;
    }
    // The handle and the GUID are optional in a header: one that does not read keeps its cleared
    // value and the header still reads (older libraries store headers cut short).
    static_cast<void>(Handle.Read(ar));
    Value1 = ar.ReadULongOr0();
    Title = ar.ReadStringOr({});
    Value2 = ar.ReadULongOr0();
    if (!ar.ReadUInts(IdList)) {
        return false;
    }
    GroupId = ar.ReadULongOr0();
    Flags = ar.ReadUInt64Or0();
    ar >> Name;
    return true;
}

bool CSODefObjectInfo::Read(CSODefArchive& ar) {
    unsigned version = 0;
    if (!ReadLeadingFields(ar, version)) {
        return false;
    }
    Date1 = ar.ReadDateOr(kZeroDate);
    Date2 = ar.ReadDateOr(kZeroDate);
    ar >> Flag;
    if (!ReadU32List16(ar, LinkIds, "link ids") || !ReadU32List16(ar, GroupIds, "group ids")) {
        return false;
    }
    ar >> Value3 >> Text1;
    static_cast<void>(Guid.Read(ar));
    // A revision list with another tag is left empty; one whose counts the data cannot hold
    // means the header is damaged.
    if (ReadRevisionList(ar, Revisions) == ERevisionRead::kCorrupt) {
        return false;
    }
    Byte1 = ar.ReadByteOr(0);
    Byte2 = ar.ReadByteOr(0);
    Byte3 = ar.ReadByteOr(0);
    ar >> Value4;
    const std::uint8_t pairCount = ar.ReadByteOr(0);
    if (!ListCountFits(ar, pairCount, kSmallestNamePair, "name pairs")) {
        return false;
    }
    NamePairs.resize(pairCount);
    for (auto& [first, second] : NamePairs) {
        ar >> first >> second;
    }
    Status = ar.ReadUShortOr0();
    if (version >= 11) {
        ar >> Text2;
    }
    return true;
}
