#include "vehicles/library/attr_entries.h"

#include <algorithm>
#include <array>
#include <climits>
#include <utility>

#include "geometry/archive.h"
#include "vehicles/library/attr_conventions.h"

namespace {

constexpr unsigned kEntryListTag = 19;
constexpr unsigned kEntryListVersion = 3;
constexpr std::size_t kMaxStoredEntries = 0xFF;  // the count is one byte

void WriteEntry(CSODefArchive& ar, const CSODefSxeUserData& e) {
    ar << static_cast<std::uint16_t>(e.code);
    if (!e.IsSet()) {
        ar << static_cast<std::uint8_t>(0);
        return;
    }
    ar << static_cast<std::uint8_t>(1);
    WriteByte(ar, e.state);
    ar << e.text << e.values[0];
    ar.WriteStyleMap(e.subItemStyles);
    ar << e.values[3] << e.values[1] << e.values[2] << e.secondText;
    WriteByte(ar, e.displayVariant);
    ar.WriteCompactCount(static_cast<std::uint32_t>(e.positionValues.size()));
    for (const std::int16_t v : e.positionValues) {
        WriteInt16(ar, v);
    }
    if (!e.label.IsSet()) {
        ar << static_cast<std::uint8_t>(0);
        return;
    }
    ar << static_cast<std::uint8_t>(1) << e.label.text << e.label.size << e.label.style;
    WriteInt16(ar, e.label.code);
}

// Fills an entry made with all defaults and its code; false only on a count the data cannot hold.
bool ReadEntryContent(CSODefArchive& ar, unsigned version, CSODefSxeUserData& e) {
    e.state = ar.ReadByteOr(100);
    ar >> e.text >> e.values[0];
    if (!ar.ReadStyleMap(e.subItemStyles)) {
        return false;
    }
    ar >> e.values[3];
    if (version >= 2) {
        ar >> e.values[1];
    }
    if (version >= 3) {
        ar >> e.values[2];
    }
    if (version >= 2) {
        ar >> e.secondText;
    }
    e.displayVariant = ar.ReadByteOr(0);
    std::size_t positions = 0;
    if (!ar.ReadContainerCount(sizeof(std::int16_t), positions)) {
        return false;
    }
    e.positionValues.assign(positions, CSODefSxeUserData::kPositionUnset);
    for (std::int16_t& v : e.positionValues) {
        ReadInt16(ar, v);
    }
    if (ar.ReadByteOr(0) == 1) {
        ar >> e.label.text >> e.label.size >> e.label.style;
        ReadInt16(ar, e.label.code);
    }
    return true;
}

}  // namespace

// --- CSODefSxeUserData ---------------------------------------------------------------------------

void CSODefSxeUserData::Reset() {
    code = 0;
    displayVariant = 0;
    text.clear();
    secondText.clear();
    subItemStyles.clear();
    positionValues.clear();
    label.Unset();
    values.fill(kAttrValueUnset);
}

bool CSODefSxeUserData::IsSet() const {
    if (state != 0 || !subItemStyles.empty() || label.IsSet() || !text.empty()) {
        return true;
    }
    return displayVariant != 0 || !positionValues.empty() ||
           std::any_of(values.begin(), values.end(), IsValueSet) || !secondText.empty();
}

void CSODefSxeUserData::Merge(const CSODefSxeUserData& other) {
    if (&other == this) {
        return;  // filling from itself changes nothing
    }
    if (state == 0) {
        state = other.state;
    }
    if (text.empty()) {
        text = other.text;
    }
    subItemStyles.insert(other.subItemStyles.begin(), other.subItemStyles.end());  // keeps own ids
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i] == kAttrValueUnset) {
            values[i] = other.values[i];
        }
    }
    if (secondText.empty()) {
        secondText = other.secondText;
    }
    label.Merge(other.label);
    if (displayVariant == 0) {
        displayVariant = other.displayVariant;
    }
    if (positionValues.size() < other.positionValues.size()) {
        positionValues.resize(other.positionValues.size(), kPositionUnset);
    }
    for (std::size_t i = 0; i < other.positionValues.size(); ++i) {
        if (!IsPositionSet(i)) {
            positionValues[i] = other.positionValues[i];
        }
    }
}

void CSODefSxeUserData::Remove(const CSODefSxeUserData& other) {
    if (&other == this) {
        const CSODefSxeUserData copy = other;
        Remove(copy);
        return;
    }
    if (state == other.state) {
        state = 0;
    }
    if (text == other.text) {
        text.clear();
    }
    for (const auto& [subId, style] : other.subItemStyles) {
        const auto it = subItemStyles.find(subId);
        if (it != subItemStyles.end() && it->second == style) {
            subItemStyles.erase(it);
        }
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i] == other.values[i]) {
            values[i] = kAttrValueUnset;
        }
    }
    if (secondText == other.secondText) {
        secondText.clear();
    }
    label.Remove(other.label);
    if (displayVariant == other.displayVariant) {
        displayVariant = 0;
    }
    const std::size_t common = std::min(positionValues.size(), other.positionValues.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (positionValues[i] == other.positionValues[i]) {
            SetPositionUnset(i);
        }
    }
}

void CSODefSxeUserData::Intersect(const CSODefSxeUserData& other) {
    if (&other == this) {
        return;  // every value equals itself
    }
    if (ItemStatesConflict(state, other.state)) {
        state = 0;
    }
    if (!other.text.empty() && text != other.text) {
        text.clear();
    }
    for (const auto& [subId, style] : other.subItemStyles) {
        const auto it = subItemStyles.find(subId);
        if (it != subItemStyles.end() && !(it->second == style)) {
            subItemStyles.erase(it);
        }
    }
    // A negative first value on the other side is a legacy code, not a distance: it never unsets.
    const float otherFirst = other.values[0];
    if (!(otherFirst < 0.0f) && IsValueSet(otherFirst) && values[0] != otherFirst) {
        values[0] = kAttrValueUnset;
    }
    for (std::size_t i = 1; i <= 2; ++i) {
        if (IsValueSet(other.values[i]) && values[i] != other.values[i]) {
            values[i] = kAttrValueUnset;
        }
    }
    if (!other.secondText.empty() && secondText != other.secondText) {
        secondText.clear();
    }
    const float otherFourth = other.values[3];
    if (otherFourth > 0.0f && otherFourth < kAttrValueUnset && values[3] != otherFourth) {
        values[3] = kAttrValueUnset;
    }
    label.Intersect(other.label);
    if (other.displayVariant != 0 && displayVariant != other.displayVariant) {
        displayVariant = 0;
    }
    const std::size_t common = std::min(positionValues.size(), other.positionValues.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (other.IsPositionSet(i) && positionValues[i] != other.positionValues[i]) {
            SetPositionUnset(i);
        }
    }
}

void CSODefSxeUserData::ResetShortList() {
    if (positionValues.empty()) {
        positionValues.push_back(kPositionUnset);
    }
    positionValues.front() = 0;
}

void CSODefSxeUserData::SetPositionUnset(std::size_t index) {
    if (index < positionValues.size()) {
        positionValues[index] = kPositionUnset;
    }
}

bool CSODefSxeUserData::IsPositionSet(std::size_t index) const {
    return index < positionValues.size() && positionValues[index] != kPositionUnset;
}

int CSODefSxeUserData::GetLegacyCode() const {
    const float first = values[0];
    if (!(first < 0.0f)) {
        return 0;  // a distance, FLT_MAX or NaN
    }
    const double legacy = -std::trunc(static_cast<double>(first));
    return legacy >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(legacy);
}

// --- CSODefSxeUserDataList -----------------------------------------------------------------------

CSODefSxeUserDataList::CSODefSxeUserDataList(const CSODefSxeUserDataList& other) {
    Assign(other);
}

CSODefSxeUserDataList& CSODefSxeUserDataList::operator=(const CSODefSxeUserDataList& other) {
    Assign(other);
    return *this;
}

const CSODefSxeUserData& CSODefSxeUserDataList::GetEmptyEntry() {
    static const CSODefSxeUserData empty;
    return empty;
}

CSODefSxeUserData* CSODefSxeUserDataList::FindMutable(std::int32_t code) {
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [code](const EntryPtr& e) { return e->code == code; });
    return it != m_entries.end() ? it->get() : nullptr;
}

CSODefSxeUserData* CSODefSxeUserDataList::FindOrPlace(std::int32_t code,
                                                      std::vector<EntryPtr>::iterator& before) {
    // One pass finds the entry or, failing that, the first entry with a greater code.
    before = m_entries.end();
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        const std::int32_t entryCode = (*it)->code;
        if (entryCode == code) {
            return it->get();
        }
        if (entryCode > code && before == m_entries.end()) {
            before = it;
        }
    }
    return nullptr;
}

CSODefSxeUserData& CSODefSxeUserDataList::InsertNew(std::int32_t code, std::vector<EntryPtr>::iterator before,
                                                    EntryPtr entry) {
    entry->code = code;
    entry->label.size = 0.0f;
    entry->label.code = kDisplayCodePreset;
    return **m_entries.insert(before, std::move(entry));
}

SCadStyle CSODefSxeUserData::GetSubStyle(int n) const {
    const auto it = subItemStyles.find(n);
    return it != subItemStyles.end() ? it->second : SCadStyle();
}

std::uint16_t CSODefSxeUserData::GetFirstCode() const {
    return positionValues.empty() ? std::uint16_t{0xFFFF}
                                  : static_cast<std::uint16_t>(positionValues.front());
}

namespace {

// The new-vehicle styles by ascending sub-id.
std::array<std::pair<int, SCadStyle>, 5> NewVehicleStyles() {
    const SCadStyle white = MakeItemStyle(0xFFFFFF, 1);
    return {{{1, white}, {2, white}, {3, MakeItemStyle(0xFFFF, 0)}, {4, MakeItemStyle(0xFF, 0)}, {8, white}}};
}

}  // namespace

void CSODefSxeUserData::SetDefaultStyles(CStyleMap& styles) {
    if (styles.empty()) {
        // A new vehicle's map is these styles alone: one copy of a map built once.
        static const CStyleMap kNewVehicleStyles = [] {
            CStyleMap map;
            for (const auto& [subId, style] : NewVehicleStyles()) {
                map[subId] = style;
            }
            return map;
        }();
        styles = kNewVehicleStyles;
        return;
    }
    // One walk along the sorted map: each sub-id is replaced where it is, or inserted there.
    auto it = styles.begin();
    for (const auto& [subId, style] : NewVehicleStyles()) {
        while (it != styles.end() && it->first < subId) {
            ++it;
        }
        if (it != styles.end() && it->first == subId) {
            it->second = style;
        } else {
            it = styles.insert({subId, style}).first;
        }
        ++it;
    }
}

bool CSODefSxeUserDataList::Next(bool restart, const CSODefSxeUserData*& entry, std::size_t& cursor) const {
    if (restart) {
        cursor = 0;
    }
    if (cursor >= m_entries.size()) {
        return false;
    }
    entry = m_entries[cursor++].get();
    return true;
}

CSODefSxeUserData& CSODefSxeUserDataList::GetOrAdd(std::int32_t code) {
    auto before = m_entries.end();
    if (CSODefSxeUserData* found = FindOrPlace(code, before)) {
        return *found;
    }
    return InsertNew(code, before, std::make_shared<CSODefSxeUserData>());
}

void CSODefSxeUserDataList::GetOrAddAll(std::span<const std::int32_t> codes,
                                        std::span<CSODefSxeUserData*> entries) {
    // A list in code order (as GetOrAdd keeps it) stays in order under GetOrAdd, so its entries are
    // found by halving; a list read or merged out of order is walked as GetOrAdd walks it.
    const bool ordered =
        std::is_sorted(m_entries.begin(), m_entries.end(),
                       [](const EntryPtr& a, const EntryPtr& b) { return a->code < b->code; });
    auto firstNotBelow = [this](std::int32_t code) {
        return std::lower_bound(m_entries.begin(), m_entries.end(), code,
                                [](const EntryPtr& e, std::int32_t c) { return e->code < c; });
    };
    auto held = [&](std::int32_t code) {
        if (!ordered) {
            return Contains(code);
        }
        const auto it = firstNotBelow(code);
        return it != m_entries.end() && (*it)->code == code;
    };
    std::size_t missing = 0;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (held(codes[i])) {
            continue;
        }
        const auto asked = codes.begin() + static_cast<std::ptrdiff_t>(i);
        if (std::find(codes.begin(), asked, codes[i]) == asked) {
            ++missing;
        }
    }
    std::shared_ptr<CSODefSxeUserData[]> block;
    if (missing > 0) {
        block = std::make_shared<CSODefSxeUserData[]>(missing);
        m_entries.reserve(m_entries.size() + missing);
    }
    std::size_t used = 0;
    for (std::size_t i = 0; i < codes.size() && i < entries.size(); ++i) {
        auto before = m_entries.end();
        if (ordered) {
            // The first entry not below the code is the first with the code or, failing that, the
            // first with a greater one: where GetOrAdd inserts, which keeps the order.
            before = firstNotBelow(codes[i]);
            entries[i] = before != m_entries.end() && (*before)->code == codes[i] ? before->get() : nullptr;
        } else {
            entries[i] = FindOrPlace(codes[i], before);
        }
        if (entries[i] == nullptr) {
            // Each new entry shares the block's ownership but is an object of its own.
            entries[i] = &InsertNew(codes[i], before, EntryPtr(block, block.get() + used++));
        }
    }
}

const CSODefSxeUserData& CSODefSxeUserDataList::Find(std::int32_t code) const {
    for (const EntryPtr& e : m_entries) {
        if (e->code == code) {
            return *e;
        }
    }
    return GetEmptyEntry();
}

bool CSODefSxeUserDataList::Contains(std::int32_t code) const {
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [code](const EntryPtr& e) { return e->code == code; });
}

bool CSODefSxeUserDataList::HasSetEntry() const {
    return std::any_of(m_entries.begin(), m_entries.end(), [](const EntryPtr& e) { return e->IsSet(); });
}

void CSODefSxeUserDataList::SetDefaultText(const std::string& text) {
    for (const EntryPtr& e : m_entries) {
        if (e->text.empty()) {
            e->text = text;
        }
    }
}

bool CSODefSxeUserDataList::TextCommand(int command) {
    for (const EntryPtr& e : m_entries) {
        if (command == 1) {
            e->text.clear();
        } else if (command == 10 && !e->text.empty()) {
            return true;
        }
    }
    return false;
}

bool CSODefSxeUserDataList::RemoveEntry(std::int32_t code) {
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [code](const EntryPtr& entry) { return entry->code == code; });
    if (it == m_entries.end()) {
        return false;
    }
    m_entries.erase(it);
    return true;
}

void CSODefSxeUserDataList::Clear() {
    m_entries.clear();
}

void CSODefSxeUserDataList::Assign(const CSODefSxeUserDataList& other) {
    if (&other == this) {
        return;
    }
    m_entries.clear();
    m_entries.reserve(other.m_entries.size());
    for (const EntryPtr& e : other.m_entries) {
        m_entries.push_back(std::make_shared<CSODefSxeUserData>(*e));
    }
}

void CSODefSxeUserDataList::Merge(const CSODefSxeUserDataList& other) {
    if (&other == this) {
        return;  // every entry finds itself: nothing to fill
    }
    for (const EntryPtr& theirs : other.m_entries) {
        if (CSODefSxeUserData* mine = FindMutable(theirs->code)) {
            mine->Merge(*theirs);
        } else {
            m_entries.push_back(std::make_shared<CSODefSxeUserData>(*theirs));
        }
    }
}

void CSODefSxeUserDataList::Remove(const CSODefSxeUserDataList& other) {
    if (&other == this) {
        const CSODefSxeUserDataList copy = other;
        Remove(copy);
        return;
    }
    for (const EntryPtr& theirs : other.m_entries) {
        if (CSODefSxeUserData* mine = FindMutable(theirs->code)) {
            mine->Remove(*theirs);
        }
    }
}

void CSODefSxeUserDataList::Intersect(const CSODefSxeUserDataList& other) {
    if (&other == this) {
        return;
    }
    for (const EntryPtr& theirs : other.m_entries) {
        if (CSODefSxeUserData* mine = FindMutable(theirs->code)) {
            mine->Intersect(*theirs);
        }
    }
}

bool CSODefSxeUserDataList::Write(CSODefArchive& ar) const {
    if (!FitsStoredCount(ar, m_entries.size(), kMaxStoredEntries, "entries")) {
        return false;
    }
    ar.WriteChunkHeader(kEntryListTag, kEntryListVersion);
    ar << static_cast<std::uint8_t>(m_entries.size());
    for (const EntryPtr& e : m_entries) {
        WriteEntry(ar, *e);
    }
    return true;
}

bool CSODefSxeUserDataList::Read(CSODefArchive& ar) {
    const unsigned version = ar.ReadChunkHeader(kEntryListTag, kEntryListVersion);
    if (version == 0) {
        return false;
    }
    m_entries.clear();
    const unsigned count = ar.ReadByteOr(0);
    bool ok = true;
    for (unsigned i = 0; i < count && ok; ++i) {
        auto entry = std::make_shared<CSODefSxeUserData>();
        entry->code = ar.ReadUShortOr0();
        if (ar.ReadByteOr(0) == 1) {
            ok = ReadEntryContent(ar, version, *entry);
        }
        m_entries.push_back(std::move(entry));
    }
    return ok;
}
