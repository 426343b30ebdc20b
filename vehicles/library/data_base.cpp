#include "vehicles/library/data_base.h"

#include <algorithm>

#include "geometry/archive.h"

namespace {

constexpr unsigned kCommonTag = 10015;
constexpr unsigned kCommonVersion = 3;

template <class TValue>
void WriteTable(CSODefArchive& ar, const CSODefDataBase::PropertyTable<TValue>& table) {
    ar << static_cast<std::uint16_t>(table.size());
    for (const auto& [key, value] : table) {
        ar << key << value;
    }
}

template <class TValue>
void ReadTable(CSODefArchive& ar, CSODefDataBase::PropertyTable<TValue>& table) {
    // At most 65535 entries: the allocation stays small whatever the stream says.
    const std::uint16_t count = ar.ReadUShortOr0();
    table.reserve(count);
    for (std::uint16_t i = 0; i < count; ++i) {
        std::uint16_t key = 0;
        TValue value{};
        ar >> key >> value;
        table.emplace_back(key, std::move(value));
    }
}

template <class TValue>
const TValue* FindProperty(const CSODefDataBase::PropertyTable<TValue>& table, std::uint16_t key) {
    const auto it =
        std::find_if(table.begin(), table.end(), [key](const auto& entry) { return entry.first == key; });
    return it != table.end() ? &it->second : nullptr;
}

}  // namespace

bool CSODefDataBase::ReadCommonSection(CSODefArchive& ar, int classId, CSODefObjectInfo& info,
                                       CSODefDrawingStore* drawings, PropertyTable<std::int32_t>& ints,
                                       PropertyTable<float>& floats, PropertyTable<std::string>& texts) {
    const unsigned version = ar.ReadChunkHeader(kCommonTag, kCommonVersion);
    if (version == 0) {
        return false;
    }
    if (ar.ReadUShortOr0() != classId) {
        ar.SetError(kArchiveWrongClass, {});
        return false;
    }
    if (!info.Read(ar)) {
        ar.SetError(kArchiveMissingPart, "ObjInfo");
        return false;
    }
    if (version == 1) {
        std::string legacy;
        ar >> legacy;
    }
    if (!(drawings != nullptr ? drawings->Read(ar) : CSODefDrawingStore::PassOver(ar))) {
        ar.SetError(kArchiveMissingPart, "Drawings");
        return false;
    }
    ints.clear();
    floats.clear();
    texts.clear();
    if (version >= 3 && ar.ReadByteOr(0) == 1) {
        ReadTable(ar, ints);
        ReadTable(ar, floats);
        ReadTable(ar, texts);
    }
    return true;
}

bool CSODefDataBase::Read(CSODefArchive& ar) {
    return ReadCommonSection(ar, GetClassID(), m_objectInfo, &m_drawings, m_intProperties, m_floatProperties,
                             m_textProperties) &&
           ReadVehicle(ar);
}

bool CSODefDataBase::ReadIntProperties(CSODefArchive& ar, int classId, PropertyTable<std::int32_t>& ints) {
    CSODefObjectInfo info;
    PropertyTable<float> floats;
    PropertyTable<std::string> texts;
    return ReadCommonSection(ar, classId, info, nullptr, ints, floats, texts);
}

bool CSODefDataBase::Write(CSODefArchive& ar) const {
    if (!FitsStoredCount(ar, m_intProperties.size(), 0xFFFF, "int properties") ||
        !FitsStoredCount(ar, m_floatProperties.size(), 0xFFFF, "float properties") ||
        !FitsStoredCount(ar, m_textProperties.size(), 0xFFFF, "text properties")) {
        return false;
    }
    // Built apart so that a refused part leaves the target as it was.
    CSODefArchive section;
    section.WriteChunkHeader(kCommonTag, kCommonVersion);
    section << static_cast<std::uint16_t>(GetClassID());
    if (!m_objectInfo.Write(section)) {
        return ar.PassRefusal(section, "header: ");
    }
    if (!m_drawings.Write(section)) {
        return ar.PassRefusal(section, "drawings: ");
    }
    const bool hasProperties =
        !m_intProperties.empty() || !m_floatProperties.empty() || !m_textProperties.empty();
    section << static_cast<std::uint8_t>(hasProperties ? 1 : 0);
    if (hasProperties) {
        WriteTable(section, m_intProperties);
        WriteTable(section, m_floatProperties);
        WriteTable(section, m_textProperties);
    }
    if (!WriteVehicle(section)) {
        return ar.PassRefusal(section);
    }
    ar.SetClassId(GetClassID());
    ar.AppendRaw(section.GetBuffer().data(), section.GetBuffer().size());
    return true;
}

std::uint16_t CSODefDataBase::PeekClassId(CSODefArchive& ar) {
    CSODefArchiveStream& stream = ar.Reader();
    stream.SaveBookmark("");
    if (ar.ReadChunkHeader(kCommonTag, kCommonVersion) == 0) {
        stream.RestoreBookmark("");
        return 0;
    }
    const std::uint16_t classId = ar.ReadUShortOr0();
    stream.RestoreBookmark("");
    return classId;
}

std::string CSODefDataBase::GetIcaoDesignator(const std::string& defaultText) const {
    const std::string* text = FindProperty(m_textProperties, data_property::kIcaoDesignatorText);
    return text ? *text : defaultText;
}

int CSODefDataBase::FindIntProperty(const PropertyTable<std::int32_t>& ints, std::uint16_t key,
                                    int defaultValue) {
    const std::int32_t* value = FindProperty(ints, key);
    return value ? *value : defaultValue;
}

bool CSODefDataBase::HasIntProperty(std::uint16_t key) const {
    return FindProperty(m_intProperties, key) != nullptr;
}
