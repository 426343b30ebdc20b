#include "vehicles/library/attr_gadget_list.h"

#include <algorithm>
#include <array>
#include <utility>

#include "geometry/archive.h"
#include "vehicles/library/attr_conventions.h"
#include "vehicles/library/attr_entries.h"
#include "vehicles/library/service_arrangement.h"

namespace {

constexpr unsigned kGadgetListTag = 20;
constexpr unsigned kGadgetListVersion = 6;
constexpr std::size_t kMaxStoredGadgets = 0xFF;              // the entry count is one byte
constexpr std::uint32_t kStoredGadgetIdMarker = 0x10000000;  // bit 28 marks a full id (version 6)
constexpr std::uint32_t kStoredIdMask = 0x0FFFFFFF;
constexpr std::uint8_t kLegacyListMarker = 2;  // versions 1 to 4: sets the list flag

// Bits of an entry's flags byte.
constexpr std::uint8_t kHasVehicleBit = 0x01;
constexpr std::uint8_t kHasLabelLocationBit = 0x02;
constexpr std::uint8_t kHiddenBit = 0x04;
constexpr std::uint8_t kShowUnsetBit = 0x08;

std::uint8_t EntryFlags(const SSODefGadgetEntry& e) {
    std::uint8_t flags = 0;
    if (!e.vehicle.IsNone()) {
        flags |= kHasVehicleBit;
    }
    if (e.labelLocation.x != 0.0 || e.labelLocation.y != 0.0 || e.labelLocation.heading != 0.0) {
        flags |= kHasLabelLocationBit;
    }
    if (e.showFlag == SSODefGadgetEntry::kHidden) {
        flags |= kHiddenBit;
    }
    if (e.showFlag == SSODefGadgetEntry::kShowUnset) {
        flags |= kShowUnsetBit;
    }
    return flags;
}

}  // namespace

// --- SSODefGadgetEntry ---------------------------------------------------------------------------

bool SSODefGadgetEntry::IsSet() const {
    return showFlag != kShowUnset || !label.empty() || !subItemStyles.empty();
}

void SSODefGadgetEntry::Merge(const SSODefGadgetEntry& other) {
    if (showFlag == kShowUnset) {
        showFlag = transient != 0 ? kHidden : other.showFlag;
    }
    if (label.empty()) {
        label = other.label;
    }
    if (&other != this) {
        subItemStyles.insert(other.subItemStyles.begin(), other.subItemStyles.end());
    }
}

void SSODefGadgetEntry::Remove(const SSODefGadgetEntry& other) {
    if (&other == this) {
        const SSODefGadgetEntry copy = other;
        Remove(copy);
        return;
    }
    if (showFlag == other.showFlag) {
        showFlag = kShowUnset;
    }
    if (label == other.label) {
        label.clear();
    }
    for (const auto& [subId, style] : other.subItemStyles) {
        const auto it = subItemStyles.find(subId);
        if (it != subItemStyles.end() && it->second == style) {
            subItemStyles.erase(it);
        }
    }
}

void SSODefGadgetEntry::Intersect(const SSODefGadgetEntry& other) {
    if (&other == this) {
        return;
    }
    if (other.showFlag != kShowUnset && showFlag != other.showFlag) {
        showFlag = kShowUnset;
    }
    if (transient != other.transient) {
        transient = 0;
    }
    if (!other.label.empty() && label != other.label) {
        label.clear();
    }
    for (const auto& [subId, style] : other.subItemStyles) {
        const auto it = subItemStyles.find(subId);
        if (it != subItemStyles.end() && !(it->second == style)) {
            subItemStyles.erase(it);
        }
    }
}

// --- CSODefAttrGadgetList ------------------------------------------------------------------------

void CSODefAttrGadgetList::Touch(std::int32_t id) {
    for (SSODefGadgetEntry& e : m_entries) {
        if (e.id == id) {
            e.showFlag = SSODefGadgetEntry::kHidden;
            return;
        }
    }
    SSODefGadgetEntry entry;
    entry.id = id;
    entry.showFlag = SSODefGadgetEntry::kHidden;
    m_entries.push_back(std::move(entry));
}

CStyleMap& CSODefAttrGadgetList::Get(std::int32_t id) {
    for (SSODefGadgetEntry& e : m_entries) {
        if (e.id == id) {
            return e.subItemStyles;
        }
    }
    SSODefGadgetEntry entry;
    entry.id = id;
    m_entries.push_back(std::move(entry));
    return m_entries.back().subItemStyles;
}

bool CSODefAttrGadgetList::Remove(std::int32_t id) {
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [id](const SSODefGadgetEntry& e) { return e.id == id; });
    if (it == m_entries.end()) {
        return false;
    }
    m_entries.erase(it);
    return true;
}

bool CSODefAttrGadgetList::AddVehicle(CVehHandle handle) {
    const auto id = static_cast<std::int32_t>(handle.GetId());
    if (HasEntry(id)) {
        return true;
    }
    SSODefGadgetEntry entry;
    entry.id = id;
    entry.showFlag = SSODefGadgetEntry::kHidden;
    CSODefSxeUserData::SetDefaultStyles(entry.subItemStyles);
    m_entries.push_back(std::move(entry));
    return true;
}

bool CSODefAttrGadgetList::IsSet() const {
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [](const SSODefGadgetEntry& e) { return e.IsSet(); });
}

void CSODefAttrGadgetList::Merge(const CSODefAttrGadgetList& other) {
    if (&other == this) {
        const CSODefAttrGadgetList copy = other;
        Merge(copy);
        return;
    }
    for (const SSODefGadgetEntry& theirs : other.m_entries) {
        if (IsHundredGroupId(theirs.id)) {
            const bool hasExact = HasEntry(theirs.id);
            for (SSODefGadgetEntry& mine : m_entries) {
                if (GetHundredGroup(mine.id) == GetHundredGroup(theirs.id)) {
                    mine.Merge(theirs);
                }
            }
            if (!hasExact) {
                m_entries.push_back(theirs);
            }
            continue;
        }
        const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                     [&theirs](const SSODefGadgetEntry& e) { return e.id == theirs.id; });
        if (it != m_entries.end()) {
            it->Merge(theirs);
        } else {
            m_entries.push_back(theirs);
        }
    }
}

void CSODefAttrGadgetList::Remove(const CSODefAttrGadgetList& other) {
    if (&other == this) {
        const CSODefAttrGadgetList copy = other;
        Remove(copy);
        return;
    }
    for (const SSODefGadgetEntry& theirs : other.m_entries) {
        if (IsHundredGroupId(theirs.id)) {
            for (SSODefGadgetEntry& mine : m_entries) {
                if (GetHundredGroup(mine.id) == GetHundredGroup(theirs.id)) {
                    mine.Remove(theirs);
                }
            }
            continue;
        }
        const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                     [&theirs](const SSODefGadgetEntry& e) { return e.id == theirs.id; });
        if (it != m_entries.end()) {
            it->Remove(theirs);
        }
    }
}

void CSODefAttrGadgetList::Intersect(const CSODefAttrGadgetList& other) {
    if (&other == this) {
        const CSODefAttrGadgetList copy = other;
        Intersect(copy);
        return;
    }
    for (SSODefGadgetEntry& mine : m_entries) {
        if (IsHundredGroupId(mine.id)) {
            for (const SSODefGadgetEntry& theirs : other.m_entries) {
                if (GetHundredGroup(theirs.id) == GetHundredGroup(mine.id)) {
                    mine.Intersect(theirs);
                }
            }
            continue;
        }
        const auto it = std::find_if(other.m_entries.begin(), other.m_entries.end(),
                                     [&mine](const SSODefGadgetEntry& e) { return e.id == mine.id; });
        if (it != other.m_entries.end()) {
            mine.Intersect(*it);
        }
    }
}

void CSODefAttrGadgetList::SetDefaultText(const std::string& text) {
    for (SSODefGadgetEntry& e : m_entries) {
        if (e.label.empty()) {
            e.label = text;
        }
    }
}

bool CSODefAttrGadgetList::TextCommand(int command) {
    if (command == 1) {
        for (SSODefGadgetEntry& e : m_entries) {
            e.label.clear();
        }
        return true;
    }
    return command == 10 && std::any_of(m_entries.begin(), m_entries.end(),
                                        [](const SSODefGadgetEntry& e) { return !e.label.empty(); });
}

bool CSODefAttrGadgetList::Write(CSODefArchive& ar) const {
    if (!FitsStoredCount(ar, m_entries.size(), kMaxStoredGadgets, "service vehicle entries")) {
        return false;
    }
    ar.WriteChunkHeader(kGadgetListTag, kGadgetListVersion);
    ar << static_cast<std::uint8_t>(m_entries.size());
    for (const SSODefGadgetEntry& e : m_entries) {
        ar << (static_cast<std::uint32_t>(e.id) | kStoredGadgetIdMarker);
        ar.WriteStyleMap(e.subItemStyles);
        ar << e.label;
        const std::uint8_t flags = EntryFlags(e);
        ar << flags;
        if (flags & kHasVehicleBit) {
            e.vehicle.Write(ar);
        }
        if (flags & kHasLabelLocationBit) {
            e.labelLocation.Write(ar);
        }
    }
    return true;
}

bool CSODefAttrGadgetList::Read(CSODefArchive& ar) {
    const unsigned version = ar.ReadChunkHeader(kGadgetListTag, kGadgetListVersion);
    if (version == 0) {
        return false;
    }
    m_legacyFlag = 0;
    if (version <= 4) {
        m_legacyFlag = ar.ReadByteOr(100) == kLegacyListMarker ? 1 : 0;
        CStyleMap listStyles;  // carried by these versions only; dropped
        if (!ar.ReadStyleMap(listStyles)) {
            return false;
        }
        if (version >= 2) {
            std::string listText;  // dropped as well
            ar >> listText;
        }
    }
    m_entries.assign(ar.ReadByteOr(0), SSODefGadgetEntry{});
    for (SSODefGadgetEntry& e : m_entries) {
        if (version == 6) {
            e.id = static_cast<std::int32_t>(ar.ReadULongOr0() & kStoredIdMask);
        } else {
            e.id = MapOldServiceId(ar.ReadUShortOr0());
        }
        if (!ar.ReadStyleMap(e.subItemStyles)) {
            return false;
        }
        if (version >= 4) {
            ar >> e.label;
        }
        const std::uint8_t flags = ar.ReadByteOr(0);
        // The vehicle and the label place are optional extras of an entry: one that does not read
        // keeps its default and the entry stays.
        if (version >= 3 && (flags & kHasVehicleBit)) {
            static_cast<void>(e.vehicle.Read(ar));
        }
        if (version >= 3 && (flags & kHasLabelLocationBit)) {
            static_cast<void>(e.labelLocation.Read(ar));
        }
        e.showFlag = (flags & kHiddenBit)      ? SSODefGadgetEntry::kHidden
                     : (flags & kShowUnsetBit) ? SSODefGadgetEntry::kShowUnset
                                               : SSODefGadgetEntry::kShown;
    }
    if (m_entries.size() >= 2) {
        std::stable_sort(m_entries.begin(), m_entries.end(),
                         [](const SSODefGadgetEntry& a, const SSODefGadgetEntry& b) { return a.id < b.id; });
        m_entries.erase(
            std::unique(m_entries.begin(), m_entries.end(),
                        [](const SSODefGadgetEntry& a, const SSODefGadgetEntry& b) { return a.id == b.id; }),
            m_entries.end());
    }
    return true;
}

std::vector<std::int32_t> CSODefAttrGadgetList::GetSortedKeys() const {
    std::vector<std::int32_t> keys;
    keys.reserve(m_entries.size());
    for (const SSODefGadgetEntry& entry : m_entries) {
        keys.push_back(entry.id);
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

bool CSODefAttrGadgetList::NextKey(bool restart, std::int32_t& key, std::vector<std::int32_t>& keys,
                                   std::size_t& cursor) const {
    if (restart) {
        keys = GetSortedKeys();
        cursor = 0;
    }
    if (cursor >= keys.size()) {
        return false;
    }
    key = keys[cursor++];
    return true;
}
