#include "vehicles/library/attr_airplane_lists.h"

#include <algorithm>

#include "geometry/archive.h"
#include "vehicles/library/attr_base.h"

namespace {

constexpr unsigned kServicePointsTag = 40885;
constexpr unsigned kServicePointsVersion = 1;
constexpr std::size_t kMaxStoredItems = 0xFFFF;  // the item count is 16 bits
// The smallest stored item: state, type, an empty text's length, the value, an empty style map.
constexpr std::size_t kSmallestStoredItem = 1 + 1 + 4 + 8 + 1;

constexpr unsigned kStyleSetTag = 49101;
constexpr unsigned kStyleSetVersion = 2;
constexpr std::size_t kMaxStoredPairs = 0xFF;  // the pair count is one byte

// Erases from mine every sub-id that theirs also holds, when the two styles are equal (eraseEqual)
// or when they differ (!eraseEqual).
void EraseSubStyles(CStyleMap& mine, const CStyleMap& theirs, bool eraseEqual) {
    for (const auto& [subId, style] : theirs) {
        const auto it = mine.find(subId);
        if (it != mine.end() && (it->second == style) == eraseEqual) {
            mine.erase(it);
        }
    }
}

}  // namespace

// --- SSODefAttrItem ------------------------------------------------------------------------------

void SSODefAttrItem::SetStyle(int subId, const SCadStyle& style) {
    subItemStyles[subId] = style;
}

const SCadStyle& SSODefAttrItem::GetStyle(int subId) const {
    const auto it = subItemStyles.find(subId);
    if (it != subItemStyles.end()) {
        return it->second;
    }
    static const SCadStyle kDefault;
    return kDefault;
}

bool SSODefAttrItem::IsSet() const {
    return state != 0 || !text.empty() || value != 0.0 || !subItemStyles.empty();
}

void SSODefAttrItem::Merge(const SSODefAttrItem& other) {
    if (&other == this) {
        return;
    }
    if (state == 0) {
        state = other.state;
    }
    if (text.empty()) {
        text = other.text;
    }
    if (value == 0.0) {
        value = other.value;
    }
    subItemStyles.insert(other.subItemStyles.begin(), other.subItemStyles.end());
}

void SSODefAttrItem::Remove(const SSODefAttrItem& other) {
    if (&other == this) {
        const SSODefAttrItem copy = other;
        Remove(copy);
        return;
    }
    if (state == other.state) {
        state = 0;
    }
    if (text == other.text) {
        text.clear();
    }
    if (value == other.value) {
        value = 0.0;
    }
    EraseSubStyles(subItemStyles, other.subItemStyles, true);
}

void SSODefAttrItem::Intersect(const SSODefAttrItem& other) {
    if (&other == this) {
        return;
    }
    if (ItemStatesConflict(state, other.state)) {
        state = 0;
    }
    if (!other.text.empty() && text != other.text) {
        text.clear();
    }
    if (other.value != 0.0 && value != other.value) {
        value = 0.0;
    }
    EraseSubStyles(subItemStyles, other.subItemStyles, false);
}

bool SSODefAttrItem::TextCommand(int command) {
    if (command == 1) {
        text.clear();
        return true;
    }
    return command == 10 && !text.empty();
}

// --- CSODefAttrItemList --------------------------------------------------------------------------

const SSODefAttrItem& CSODefAttrItemList::Find(std::int32_t type) const {
    for (const SSODefAttrItem& item : m_items) {
        if (item.type == type) {
            return item;
        }
    }
    static const SSODefAttrItem kDefault;
    return kDefault;
}

SSODefAttrItem& CSODefAttrItemList::GetOrAdd(std::int32_t type) {
    const auto it = std::find_if(m_items.begin(), m_items.end(),
                                 [type](const SSODefAttrItem& i) { return i.type == type; });
    if (it != m_items.end()) {
        return *it;
    }
    SSODefAttrItem item;
    item.type = type;
    m_items.push_back(std::move(item));
    return m_items.back();
}

bool CSODefAttrItemList::Remove(std::int32_t type) {
    const auto it = std::find_if(m_items.begin(), m_items.end(),
                                 [type](const SSODefAttrItem& i) { return i.type == type; });
    if (it == m_items.end()) {
        return false;
    }
    m_items.erase(it);
    return true;
}

bool CSODefAttrItemList::Contains(std::int32_t type) const {
    return std::any_of(m_items.begin(), m_items.end(),
                       [type](const SSODefAttrItem& i) { return i.type == type; });
}

// --- CSODefGadgetUserDataServicePointList --------------------------------------------------------

bool CSODefGadgetUserDataServicePointList::Write(CSODefArchive& ar) const {
    if (!FitsStoredCount(ar, m_items.size(), kMaxStoredItems, "service-point settings")) {
        return false;
    }
    ar.WriteChunkHeader(kServicePointsTag, kServicePointsVersion);
    ar << static_cast<std::uint16_t>(m_items.size());
    for (const SSODefAttrItem& item : m_items) {
        WriteByte(ar, item.state);
        WriteByte(ar, item.type);
        ar << item.text << item.value;
        ar.WriteStyleMap(item.subItemStyles);
    }
    return true;
}

bool CSODefGadgetUserDataServicePointList::Read(CSODefArchive& ar) {
    if (ar.ReadChunkHeader(kServicePointsTag, kServicePointsVersion) == 0) {
        return false;
    }
    const std::size_t count = ar.ReadUShortOr0();
    if (count * kSmallestStoredItem > ar.GetRemaining() + CSODefArchive::kShortDataSlack) {
        ar.SetError(kArchiveDataCorrupt, "service-point settings: " + std::to_string(count) + " items with " +
                                             std::to_string(ar.GetRemaining()) + " bytes left");
        m_items.clear();
        return false;
    }
    m_items.assign(count, SSODefAttrItem{});
    for (SSODefAttrItem& item : m_items) {
        item.state = ar.ReadByteOr(100);
        item.type = ar.ReadByteOr(0);
        ar >> item.text >> item.value;
        if (!ar.ReadStyleMap(item.subItemStyles)) {
            return false;
        }
    }
    return true;
}

bool CSODefGadgetUserDataServicePointList::NextInTypeOrder(bool restart, SSODefAttrItem*& item) {
    if (restart) {
        m_typeOrder.clear();
        for (std::int32_t type = kFirstType; type <= kLastType; ++type) {
            const auto it = std::find_if(m_items.begin(), m_items.end(),
                                         [type](const SSODefAttrItem& i) { return i.type == type; });
            if (it != m_items.end()) {
                m_typeOrder.push_back(static_cast<std::size_t>(it - m_items.begin()));
            }
        }
        m_typeCursor = 0;
    }
    // A position left over from before the items changed is treated as the end of the walk.
    if (m_typeCursor >= m_typeOrder.size() || m_typeOrder[m_typeCursor] >= m_items.size()) {
        return false;
    }
    item = &m_items[m_typeOrder[m_typeCursor++]];
    return true;
}

void CSODefGadgetUserDataServicePointList::Merge(const CSODefGadgetUserDataServicePointList& other) {
    if (&other == this) {
        return;
    }
    for (const SSODefAttrItem& theirs : other.m_items) {
        const auto it = std::find_if(m_items.begin(), m_items.end(),
                                     [&theirs](const SSODefAttrItem& i) { return i.type == theirs.type; });
        if (it != m_items.end()) {
            it->Merge(theirs);
        } else {
            m_items.push_back(theirs);
        }
    }
}

template <class TCombine>
void CSODefGadgetUserDataServicePointList::CombineAndPrune(const CSODefGadgetUserDataServicePointList& other,
                                                           TCombine combine) {
    if (&other == this) {
        const CSODefGadgetUserDataServicePointList copy = other;
        CombineAndPrune(copy, combine);
        return;
    }
    for (const SSODefAttrItem& theirs : other.m_items) {
        const auto it = std::find_if(m_items.begin(), m_items.end(),
                                     [&theirs](const SSODefAttrItem& i) { return i.type == theirs.type; });
        if (it == m_items.end()) {
            continue;
        }
        combine(*it, theirs);
        if (!it->IsSet()) {
            m_items.erase(it);
        }
    }
}

void CSODefGadgetUserDataServicePointList::Remove(const CSODefGadgetUserDataServicePointList& other) {
    CombineAndPrune(other, [](SSODefAttrItem& mine, const SSODefAttrItem& theirs) { mine.Remove(theirs); });
}

void CSODefGadgetUserDataServicePointList::Intersect(const CSODefGadgetUserDataServicePointList& other) {
    CombineAndPrune(other,
                    [](SSODefAttrItem& mine, const SSODefAttrItem& theirs) { mine.Intersect(theirs); });
}

void CSODefGadgetUserDataServicePointList::SetDefaultText(const std::string& text) {
    for (SSODefAttrItem& item : m_items) {
        if (item.text.empty()) {
            item.text = text;
        }
    }
}

bool CSODefGadgetUserDataServicePointList::TextCommand(int command) {
    for (SSODefAttrItem& item : m_items) {
        if (item.TextCommand(command) && command == 10) {
            return true;
        }
    }
    return false;
}

// --- CSODefStyleSet ------------------------------------------------------------------------------

void CSODefStyleSet::Reset() {
    m_state = 0;
    m_code = 0;
    m_pairs.clear();
    m_value = kValueUnset;
    for (SCadStyle& style : m_styles) {
        UnsetStyle(style);
    }
}

bool CSODefStyleSet::HasSetStyle() const {
    return std::any_of(m_styles.begin(), m_styles.end(), [](const SCadStyle& s) { return s.IsSet(); });
}

bool CSODefStyleSet::IsSet() const {
    return m_code != 0 || !m_pairs.empty() || m_state != 0 || m_value != kValueUnset || HasSetStyle();
}

bool CSODefStyleSet::FindPair(std::int32_t key, std::int32_t& value) const {
    for (const SPair& pair : m_pairs) {
        if (pair.key == key) {
            value = pair.value;
            return true;
        }
    }
    return false;
}

std::int32_t CSODefStyleSet::GetOverride(std::int32_t key) const {
    std::int32_t value = 0;
    FindPair(key, value);
    return value;
}

const SCadStyle& CSODefStyleSet::GetStyle(int index) const {
    static const SCadStyle kDefault;
    return index >= 0 && static_cast<std::size_t>(index) < m_styles.size()
               ? m_styles[static_cast<std::size_t>(index)]
               : kDefault;
}

void CSODefStyleSet::Merge(const CSODefStyleSet& other) {
    if (&other == this) {
        return;
    }
    if (m_state == 0) {
        m_state = other.m_state;
    }
    for (const SPair& theirs : other.m_pairs) {
        std::int32_t ignored = 0;
        if (!FindPair(theirs.key, ignored)) {
            m_pairs.push_back(theirs);
        }
    }
    if (m_code == 0) {
        m_code = other.m_code;
    }
    if (m_value == kValueUnset) {
        m_value = other.m_value;
    }
    if (m_text.empty()) {
        m_text = other.m_text;
    }
    for (std::size_t i = 0; i < kStyleCount; ++i) {
        if (!m_styles[i].IsSet()) {
            m_styles[i] = other.m_styles[i];
        }
    }
}

void CSODefStyleSet::Remove(const CSODefStyleSet& other) {
    if (&other == this) {
        const CSODefStyleSet copy = other;
        Remove(copy);
        return;
    }
    if (m_state == other.m_state) {
        m_state = 0;
    }
    for (const SPair& theirs : other.m_pairs) {
        const auto it = std::find_if(m_pairs.begin(), m_pairs.end(), [&theirs](const SPair& p) {
            return p.key == theirs.key && p.value == theirs.value;
        });
        if (it != m_pairs.end()) {
            m_pairs.erase(it);
        }
    }
    if (m_code == other.m_code) {
        m_code = 0;
    }
    if (m_value == other.m_value) {
        m_value = kValueUnset;
    }
    if (m_text == other.m_text) {
        m_text.clear();
    }
    for (std::size_t i = 0; i < kStyleCount; ++i) {
        if (m_styles[i] == other.m_styles[i]) {
            UnsetStyle(m_styles[i]);
        }
    }
}

void CSODefStyleSet::Intersect(const CSODefStyleSet& other) {
    if (&other == this) {
        return;
    }
    if (ItemStatesConflict(m_state, other.m_state)) {
        m_state = 0;
    }
    for (const SPair& theirs : other.m_pairs) {
        const auto it = std::find_if(m_pairs.begin(), m_pairs.end(), [&theirs](const SPair& p) {
            return p.key == theirs.key && p.value != theirs.value;
        });
        if (it != m_pairs.end()) {
            m_pairs.erase(it);
        }
    }
    if (other.m_code != 0 && m_code != other.m_code) {
        m_code = 0;
    }
    if (other.m_value != kValueUnset && m_value != other.m_value) {
        m_value = kValueUnset;
    }
    if (!other.m_text.empty() && m_text != other.m_text) {
        m_text.clear();
    }
    for (std::size_t i = 0; i < kStyleCount; ++i) {
        if (other.m_styles[i].IsSet() && !(m_styles[i] == other.m_styles[i])) {
            UnsetStyle(m_styles[i]);
        }
    }
}

void CSODefStyleSet::SetDefaultText(const SSODefAttrDefaults& defaults) {
    if (m_text.empty()) {
        m_text = defaults.text;
    }
    for (std::size_t i = 0; i < kStyleCount; ++i) {
        if (!m_styles[i].IsSet()) {
            m_styles[i] = defaults.styles[i];
        }
    }
}

bool CSODefStyleSet::Write(CSODefArchive& ar) const {
    if (!FitsStoredCount(ar, m_pairs.size(), kMaxStoredPairs, "style pairs")) {
        return false;
    }
    ar.WriteChunkHeader(kStyleSetTag, kStyleSetVersion);
    if (!IsSet()) {
        ar << static_cast<std::uint8_t>(0);
        return true;
    }
    ar << static_cast<std::uint8_t>(1);
    WriteByte(ar, m_state);
    WriteInt16(ar, m_value);
    ar << m_text;
    if (HasSetStyle()) {
        ar << static_cast<std::uint8_t>(1);
        for (const SCadStyle& style : m_styles) {
            ar << style;
        }
    } else {
        ar << static_cast<std::uint8_t>(0);
    }
    WriteByte(ar, m_code);
    ar << static_cast<std::uint8_t>(m_pairs.size());
    for (const SPair& pair : m_pairs) {
        WriteByte(ar, pair.key);
        WriteByte(ar, pair.value);
    }
    return true;
}

bool CSODefStyleSet::Read(CSODefArchive& ar) {
    Reset();
    const unsigned version = ar.ReadChunkHeader(kStyleSetTag, kStyleSetVersion);
    if (version == 0) {
        return false;
    }
    if (ar.ReadByteOr(0) != 1) {
        return true;  // nothing but perhaps the text was set when it was written
    }
    m_state = ar.ReadByteOr(100);
    if (version == 1) {
        m_code = ar.ReadByteOr(0);
    }
    ReadInt16(ar, m_value);
    ar >> m_text;
    if (ar.ReadByteOr(0) == 1) {
        for (SCadStyle& style : m_styles) {
            ar >> style;
        }
    }
    if (version >= 2) {
        std::uint8_t code = 0;
        std::uint8_t pairCount = 0;
        ar >> code >> pairCount;
        m_code = code;
        m_pairs.assign(pairCount, SPair{});
        for (SPair& pair : m_pairs) {
            std::uint8_t key = 0;
            std::uint8_t value = 0;
            ar >> key >> value;
            pair = SPair{key, value};
        }
    }
    return true;
}

// --- SSODefValueGroup ----------------------------------------------------------------------------

bool SSODefValueGroup::IsSet() const {
    return std::any_of(values.begin(), values.end(), IsValueSet);
}

void SSODefValueGroup::Merge(const SSODefValueGroup& other) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i] == kAttrValueUnset) {
            values[i] = other.values[i];
        }
    }
}

void SSODefValueGroup::Remove(const SSODefValueGroup& other) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i] == other.values[i]) {
            values[i] = kAttrValueUnset;
        }
    }
}

void SSODefValueGroup::Intersect(const SSODefValueGroup& other) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (IsValueSet(other.values[i]) && values[i] != other.values[i]) {
            values[i] = kAttrValueUnset;
        }
    }
}

void SSODefValueGroup::Write(CSODefArchive& ar) const {
    ar << kVersion;
    if (!IsSet()) {
        ar << static_cast<std::uint8_t>(0);
        return;
    }
    ar << static_cast<std::uint8_t>(1);
    for (const float v : values) {
        ar << v;
    }
}

bool SSODefValueGroup::Read(CSODefArchive& ar) {
    const unsigned version = ar.ReadByteOr(0);
    if (version < 1 || version > kVersion) {
        ar.SetError(kArchiveBadVersion, {});
        return false;
    }
    values.fill(kAttrValueUnset);
    if (ar.ReadByteOr(0) == 0) {
        return true;
    }
    for (float& v : values) {
        ar >> v;
    }
    if (version == 2) {
        ar.ReadFloatOr(0.0f);  // a fifth value only version 2 carries
    }
    return true;
}

const SSODefValueGroup& SSODefValueGroup::GetEmpty() {
    static const SSODefValueGroup empty;
    return empty;
}
