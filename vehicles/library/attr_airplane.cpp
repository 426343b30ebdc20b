/*
 * Implements the airplane attribute object's own part: storing and loading record 52216, and the
 * merge, remove and intersect operations that combine two attribute objects, which the display
 * groups also have. WriteKind always writes version 10, and ReadKind must consume fields in
 * exactly that order. ReadKind also accepts older versions, skipping or defaulting what they lack.
 * While reading a record older than version 7, it rewrites the legacy wing-tip entry in m_entries.
 * Merge fills only unset values, Remove clears values equal to the other's, and Intersect clears
 * values that disagree with a set value of the other.
 */
#include "vehicles/library/attr_airplane.h"

#include <algorithm>
#include <array>
#include <utility>

#include "geometry/archive.h"
#include "vehicles/library/factory_registry.h"

namespace {

// WriteKind writes this tag and version in the chunk header. ReadKind passes both to
// ReadChunkHeader and branches on the version that comes back.
constexpr unsigned kAirplaneTag = 52216;
constexpr unsigned kAirplaneVersion = 10;
// The count is written as a uint8_t, so a larger map must be refused before writing, or the cast
// would wrap.
constexpr std::size_t kMaxStoredGroups = 0xFF;  // the clearance group count is one byte
constexpr std::uint8_t kStateMissing = 100;     // a state byte missing at the end of the data

// Wing-tip clearance entries: the legacy one and the three it was split into.
constexpr std::int32_t kLegacyWingTipEntry = 41;
// These match the aerodrome dimension codes: 47 is taxiway, 48 is taxilane and 49 is apron
// wing-tip clearance.
constexpr std::int32_t kWingTipEntryA = 47;
constexpr std::int32_t kWingTipEntryB = 48;
constexpr std::int32_t kWingTipEntryC = 49;
constexpr float kRegulationClearance = -1.0f;  // first value: take the regulation's clearance

TCSODefAttribFactoryInstance<CSODefAttrAirplane> s_airplaneAttribFactory(CSODefAttrAirplane::kClassId);

// The field order must stay identical to ReadDisplayGroup: state byte, text, size, style, 16-bit
// code, second style, second text.
void WriteDisplayGroup(CSODefArchive& ar, const SSODefDisplayGroup& group) {
    WriteByte(ar, group.state);
    ar << group.display.text << group.display.size << group.display.style;
    WriteInt16(ar, group.display.code);
    ar << group.secondStyle << group.secondText;
}

void ReadDisplayGroup(CSODefArchive& ar, SSODefDisplayGroup& group) {
    // A record that ends before the state byte gives state 100 instead of failing.
    group.state = ar.ReadByteOr(kStateMissing);
    ar >> group.display.text >> group.display.size >> group.display.style;
    ReadInt16(ar, group.display.code);
    ar >> group.secondStyle >> group.secondText;
}

// Records before version 7 kept one wing-tip clearance entry (41) whose first value was either a
// distance or a negative legacy code; it becomes the three entries 47, 48 and 49.
void SplitLegacyWingTipEntry(CSODefSxeUserDataList& entries) {
    const auto& all = entries.GetEntries();
    const auto found = std::find_if(all.begin(), all.end(), [](const CSODefSxeUserDataList::EntryPtr& e) {
        return e->code == kLegacyWingTipEntry;
    });
    // Only the first entry with code 41 is considered. An entry that is absent or not set leaves
    // the list untouched.
    if (found == all.end() || !(*found)->IsSet()) {
        return;
    }
    // The entry stays where it is; GetOrAdd below may move the pointers, never the entry.
    const CSODefSxeUserDataList::EntryPtr legacyEntry = *found;
    CSODefSxeUserData& legacy = *legacyEntry;
    // Legacy codes 1, 2 and 3 meant the regulation clearance on one surface, and any other value
    // is a distance. For example, code 2 turns the entry into 47 with value -1, then adds 49 and
    // 48, also with -1.
    const int legacyCode = legacy.GetLegacyCode();
    std::array<std::int32_t, 2> added{};
    switch (legacyCode) {
        case 1:
            legacy.code = kWingTipEntryB;
            legacy.values[0] = kRegulationClearance;
            added = {kWingTipEntryC, kWingTipEntryA};
            break;
        case 2:
            legacy.code = kWingTipEntryA;
            legacy.values[0] = kRegulationClearance;
            added = {kWingTipEntryC, kWingTipEntryB};
            break;
        case 3:
            legacy.code = kWingTipEntryC;
            legacy.values[0] = kRegulationClearance;
            added = {kWingTipEntryB, kWingTipEntryA};
            break;
        default:  // a distance: the entry keeps it
            legacy.code = kWingTipEntryC;
            added = {kWingTipEntryB, kWingTipEntryA};
            break;
    }
    // The copy is taken after the rewrite, so the added entries inherit its remaining fields. Only
    // code, state and first value are then replaced. In the distance case, only 49 keeps the
    // distance.
    const CSODefSxeUserData model = legacy;
    for (const std::int32_t code : added) {
        // If an entry with this code already exists, it is overwritten completely by the model.
        CSODefSxeUserData& entry = entries.GetOrAdd(code);
        entry = model;
        entry.code = code;
        entry.state = 1;
        entry.values[0] = kRegulationClearance;
    }
}

}  // namespace

// --- SSODefDisplayGroup --------------------------------------------------------------------------

bool SSODefDisplayGroup::IsSet() const {
    // Any nonzero state counts as set, including the state 1 that ResetKind gives.
    return state != 0 || !secondText.empty() || secondStyle.IsSet() || display.IsSet();
}

// Fill-in merge: own set parts win, and only unset parts take the other's values.
void SSODefDisplayGroup::Merge(const SSODefDisplayGroup& other) {
    if (state == 0) {
        state = other.state;
    }
    display.Merge(other.display);
    if (!secondStyle.IsSet()) {
        secondStyle = other.secondStyle;
    }
    if (secondText.empty()) {
        secondText = other.secondText;
    }
}

// Clears each part equal to the other's, leaving the parts that differ.
void SSODefDisplayGroup::Remove(const SSODefDisplayGroup& other) {
    if (state == other.state) {
        state = 0;
    }
    if (secondText == other.secondText) {
        secondText.clear();
    }
    if (secondStyle == other.secondStyle) {
        UnsetStyle(secondStyle);
    }
    display.Remove(other.display);
}

// An empty text or unset style in the other keeps ours. Only a set, different value clears it.
void SSODefDisplayGroup::Intersect(const SSODefDisplayGroup& other) {
    if (ItemStatesConflict(state, other.state)) {
        state = 0;
    }
    if (!other.secondText.empty() && secondText != other.secondText) {
        secondText.clear();
    }
    if (other.secondStyle.IsSet() && !(secondStyle == other.secondStyle)) {
        UnsetStyle(secondStyle);
    }
    display.Intersect(other.display);
}

// --- CSODefAttrAirplane --------------------------------------------------------------------------

std::unique_ptr<CSODefAttrBase> CSODefAttrAirplane::Clone() const {
    return std::make_unique<CSODefAttrAirplane>(*this);
}

bool CSODefAttrAirplane::Assign(const CSODefAttrBase& other) {
    // Both the dynamic type and the class id must match. Self-assignment is skipped because it
    // would change nothing.
    const auto* airplane = dynamic_cast<const CSODefAttrAirplane*>(&other);
    if (airplane == nullptr || other.GetClassID() != kClassId) {
        return false;
    }
    if (airplane != this) {
        *this = *airplane;
    }
    return true;
}

void CSODefAttrAirplane::ResetKind() {
    SetDisplayMode(kDisplayModePlan);
    m_viewOptions = 0;
    m_servicePoints.m_items.clear();
    m_styleSet.Reset();
    UnsetStyle(m_outlineStyle);
    for (SSODefDisplayGroup* group : {&m_displayGroupA, &m_displayGroupB}) {
        group->state = 1;
        group->display.Unset();
        UnsetStyle(group->secondStyle);
        group->secondText.clear();
    }
    // A negative value means not set. HasKindValues and the set operations test for below zero.
    m_clearanceOutline = -1.0;
    m_configChanged = false;
}

bool CSODefAttrAirplane::HasKindValues() const {
    return (m_viewOptions & kViewOptionMask) != 0 || m_outlineState != 0 || m_outlineStyle.IsSet() ||
           !m_servicePoints.m_items.empty() || m_styleSet.IsSet() || m_gadgets.IsSet() ||
           std::any_of(m_clearanceGroups.begin(), m_clearanceGroups.end(),
                       [](const auto& group) { return group.second.IsSet(); }) ||
           m_configChanged || m_displayGroupA.IsSet() || m_displayGroupB.IsSet() ||
           !(m_clearanceOutline < 0.0);
}

bool CSODefAttrAirplane::WriteKind(CSODefArchive& ar) const {
    // The count check runs before WriteAllOrNothing, so too many groups fail with nothing written.
    if (!FitsStoredCount(ar, m_clearanceGroups.size(), kMaxStoredGroups, "clearance groups")) {
        return false;
    }
    return WriteAllOrNothing(ar, [this](CSODefArchive& out) {
        out.WriteChunkHeader(kAirplaneTag, kAirplaneVersion);
        out << m_viewOptions;
        WriteByte(out, m_outlineState);
        out << m_outlineStyle;
        // Each optional list is preceded by a presence byte of 0 or 1, which ReadKind tests for
        // exactly 1.
        const bool hasServicePoints = !m_servicePoints.m_items.empty();
        out << static_cast<std::uint8_t>(hasServicePoints ? 1 : 0);
        if (hasServicePoints && !m_servicePoints.Write(out)) {
            return false;
        }
        const bool hasStyleSet = m_styleSet.IsSet();
        out << static_cast<std::uint8_t>(hasStyleSet ? 1 : 0);
        if (hasStyleSet && !m_styleSet.Write(out)) {
            return false;
        }
        const bool hasGadgets = m_gadgets.IsSet();
        out << static_cast<std::uint8_t>(hasGadgets ? 1 : 0);
        if (hasGadgets && !m_gadgets.Write(out)) {
            return false;
        }
        out << static_cast<std::uint8_t>(m_clearanceGroups.size());
        for (const auto& [groupIndex, group] : m_clearanceGroups) {
            // The index is read back as a single byte, so only indices that fit one byte come back
            // the same.
            WriteByte(out, groupIndex);
            group.Write(out);
        }
        WriteDisplayGroup(out, m_displayGroupA);
        WriteDisplayGroup(out, m_displayGroupB);
        out << m_clearanceOutline;
        // Presence depends on the arrangement having entries. The changed flag is written only
        // together with a configuration.
        const bool hasConfig = !m_currentConfig.arrangement.entries.empty();
        out << static_cast<std::uint8_t>(hasConfig ? 1 : 0);
        if (hasConfig) {
            if (!m_currentConfig.Write(out)) {
                return false;
            }
            out << m_configChanged;
        }
        return true;
    });
}

bool CSODefAttrAirplane::ReadKind(CSODefArchive& ar) {
    const unsigned version = ar.ReadChunkHeader(kAirplaneTag, kAirplaneVersion);
    // A zero version from ReadChunkHeader ends reading with false before anything else is read.
    if (version == 0 || !ar.ReadRaw<sizeof m_viewOptions>(&m_viewOptions)) {
        return false;
    }
    // Outline state, outline style and the version-1 bytes.
    if (version >= 4) {
        m_outlineState = ar.ReadByteOr(kStateMissing);
    }
    if (version >= 3) {
        ar >> m_outlineStyle;
    }
    if (version == 1) {
        // Version 1 has 16 extra bytes here, which are skipped so the following fields line up.
        ar.Reader().Read(16, nullptr);  // bytes only version 1 carries
    }
    // The three lists, each behind its presence byte.
    if (ar.ReadByteOr(0) == 1) {
        if (!m_servicePoints.Read(ar)) {
            return false;
        }
    } else {
        m_servicePoints.m_items.clear();
    }
    if (ar.ReadByteOr(0) == 1) {
        if (!m_styleSet.Read(ar)) {
            return false;
        }
    } else {
        m_styleSet.Reset();
    }
    if (ar.ReadByteOr(0) == 1) {
        if (!m_gadgets.Read(ar)) {
            return false;
        }
    } else {
        m_gadgets.m_entries.clear();
    }
    // Clearance groups: one dropped group record in versions 2 to 4, keyed groups from version 5.
    m_clearanceGroups.clear();
    if (version >= 2 && version <= 4) {
        SSODefValueGroup dropped;
        if (!dropped.Read(ar)) {
            return false;
        }
    } else if (version >= 5) {
        const unsigned count = ar.ReadByteOr(0);
        for (unsigned i = 0; i < count; ++i) {
            // operator[] creates the group on first use. A repeated index reads into the same
            // group again.
            const std::int32_t groupIndex = ar.ReadByteOr(0);
            if (!m_clearanceGroups[groupIndex].Read(ar)) {
                return false;
            }
        }
    }
    if (version >= 6) {
        ReadDisplayGroup(ar, m_displayGroupA);
    }
    if (version < 7) {
        // This works on m_entries, not on the archive, so its place between the two display-group
        // reads consumes no data.
        SplitLegacyWingTipEntry(m_entries);
    }
    if (version >= 8) {
        ReadDisplayGroup(ar, m_displayGroupB);
    }
    if (version >= 9) {
        ar >> m_clearanceOutline;
    } else {
        // Records before version 9 get the unset value -1.
        m_clearanceOutline = -1.0;
    }
    if (version >= 10) {
        // For versions below 10, the current configuration and the changed flag are left as they
        // were before reading.
        m_configChanged = false;
        if (ar.ReadByteOr(0) == 1) {
            if (!m_currentConfig.Read(ar)) {
                return false;
            }
            ar >> m_configChanged;
        }
    }
    return true;
}

bool CSODefAttrAirplane::MergeKind(const CSODefAttrBase& other) {
    const auto* theirs = dynamic_cast<const CSODefAttrAirplane*>(&other);
    if (theirs == nullptr) {
        return false;
    }
    if (theirs == this) {
        return true;  // filling from itself changes nothing
    }
    // View bits are taken only when our masked value is zero. Other bits stay on both sides; for
    // example, 0x41 merged with 0x06 gives 0x47.
    if ((m_viewOptions & kViewOptionMask) == 0) {
        m_viewOptions = static_cast<std::uint16_t>(m_viewOptions | (theirs->m_viewOptions & kViewOptionMask));
    }
    if (m_outlineState == 0) {
        m_outlineState = theirs->m_outlineState;
    }
    if (!m_outlineStyle.IsSet()) {
        m_outlineStyle = theirs->m_outlineStyle;
    }
    for (const auto& [groupIndex, group] : theirs->m_clearanceGroups) {
        m_clearanceGroups[groupIndex].Merge(group);  // a new group takes every value
    }
    // The configuration is taken only when the other's was changed and ours was not.
    // AssignServiceConfig then keeps our non-default current configuration as the previous one.
    if (!m_configChanged && theirs->m_configChanged) {
        AssignServiceConfig(theirs->m_currentConfig);
    }
    m_servicePoints.Merge(theirs->m_servicePoints);
    m_styleSet.Merge(theirs->m_styleSet);
    m_gadgets.Merge(theirs->m_gadgets);
    m_displayGroupA.Merge(theirs->m_displayGroupA);
    m_displayGroupB.Merge(theirs->m_displayGroupB);
    if (m_clearanceOutline < 0.0) {
        m_clearanceOutline = theirs->m_clearanceOutline;
    }
    return true;
}

void CSODefAttrAirplane::SetDefaultTextKind(const SSODefAttrDefaults& defaults) {
    m_servicePoints.SetDefaultText(defaults.text);
    m_styleSet.SetDefaultText(defaults);
    m_gadgets.SetDefaultText(defaults.text);
    // Each group takes the ICAO default of its index, or the one in force for the index before.
    SSODefValueGroup runningDefault;
    for (int groupIndex = kFirstDefaultGroup; groupIndex <= kLastDefaultGroup; ++groupIndex) {
        const auto found = std::find_if(defaults.clearanceDefaults.begin(), defaults.clearanceDefaults.end(),
                                        [groupIndex](const SSODefClearanceDefault& d) {
                                            return d.regulation == 0 && d.groupIndex == groupIndex;
                                        });
        if (found != defaults.clearanceDefaults.end()) {
            runningDefault.values = found->values;
        }
        m_clearanceGroups[groupIndex].Merge(runningDefault);
    }
    for (SSODefDisplayGroup* group : {&m_displayGroupA, &m_displayGroupB}) {
        if (group->secondText.empty()) {
            group->secondText = defaults.text;
        }
    }
}

void CSODefAttrAirplane::RemoveKind(const CSODefAttrBase& other) {
    const auto* theirs = dynamic_cast<const CSODefAttrAirplane*>(&other);
    if (theirs == nullptr) {
        return;
    }
    if (theirs == this) {
        // Removing from itself goes through a copy, so the compared values stay fixed while this
        // object's values are cleared.
        const CSODefAttrAirplane copy(*this);
        RemoveKind(copy);
        return;
    }
    // The view value is cleared only when the whole masked value matches. Bits outside the mask
    // always stay.
    if ((m_viewOptions & kViewOptionMask) == (theirs->m_viewOptions & kViewOptionMask)) {
        m_viewOptions = static_cast<std::uint16_t>(m_viewOptions & ~kViewOptionMask);
    }
    if (m_outlineState == theirs->m_outlineState) {
        m_outlineState = 0;
    }
    if (m_outlineStyle == theirs->m_outlineStyle) {
        UnsetStyle(m_outlineStyle);
    }
    // Matching GUID and vehicle only clear the changed flag; the configuration itself stays.
    if (m_currentConfig.arrangement.configGuid == theirs->m_currentConfig.arrangement.configGuid &&
        m_currentConfig.vehicle == theirs->m_currentConfig.vehicle) {
        m_configChanged = false;
    }
    m_servicePoints.Remove(theirs->m_servicePoints);
    m_styleSet.Remove(theirs->m_styleSet);
    m_gadgets.Remove(theirs->m_gadgets);
    for (const auto& [groupIndex, group] : theirs->m_clearanceGroups) {
        const auto mine = m_clearanceGroups.find(groupIndex);
        if (mine != m_clearanceGroups.end()) {
            mine->second.Remove(group);
        }
    }
    // Groups that the removal emptied are dropped, so GetClearanceSet and HasKindValues treat them
    // as absent.
    EraseUnsetClearanceGroups();
    m_displayGroupA.Remove(theirs->m_displayGroupA);
    m_displayGroupB.Remove(theirs->m_displayGroupB);
    if (m_clearanceOutline == theirs->m_clearanceOutline) {
        m_clearanceOutline = -1.0;
    }
}

void CSODefAttrAirplane::IntersectKind(const CSODefAttrBase& other) {
    const auto* theirs = dynamic_cast<const CSODefAttrAirplane*>(&other);
    if (theirs == nullptr || theirs == this) {
        // Unset values of the other object keep ours. For example, an outline of 2.0 intersected
        // with -1 stays 2.0, but intersected with 3.0 it becomes -1.
        return;  // intersecting with itself keeps every value
    }
    const std::uint16_t theirView = theirs->m_viewOptions & kViewOptionMask;
    if (theirView != 0 && (m_viewOptions & kViewOptionMask) != theirView) {
        m_viewOptions = static_cast<std::uint16_t>(m_viewOptions & ~kViewOptionMask);
    }
    if (ItemStatesConflict(m_outlineState, theirs->m_outlineState)) {
        m_outlineState = 0;
    }
    if (theirs->m_outlineStyle.IsSet() && !(m_outlineStyle == theirs->m_outlineStyle)) {
        UnsetStyle(m_outlineStyle);
    }
    // Differing configurations clear only the changed flag; m_currentConfig itself is kept.
    if (!(m_currentConfig.arrangement.configGuid == theirs->m_currentConfig.arrangement.configGuid) ||
        m_currentConfig.vehicle != theirs->m_currentConfig.vehicle) {
        m_configChanged = false;
    }
    m_servicePoints.Intersect(theirs->m_servicePoints);
    m_styleSet.Intersect(theirs->m_styleSet);
    m_gadgets.Intersect(theirs->m_gadgets);
    for (const auto& [groupIndex, group] : theirs->m_clearanceGroups) {
        const auto mine = m_clearanceGroups.find(groupIndex);
        if (mine != m_clearanceGroups.end()) {
            mine->second.Intersect(group);
        }
    }
    EraseUnsetClearanceGroups();
    m_displayGroupA.Intersect(theirs->m_displayGroupA);
    m_displayGroupB.Intersect(theirs->m_displayGroupB);
    if (!(theirs->m_clearanceOutline < 0.0) && m_clearanceOutline != theirs->m_clearanceOutline) {
        m_clearanceOutline = -1.0;
    }
}

bool CSODefAttrAirplane::KindTextCommand(int command) {
    // Clear empties every label text and reports true. Query reports whether any part still has
    // text and stops at the first that does. Other commands return false.
    if (command == kTextCommandClear) {
        m_servicePoints.TextCommand(command);
        m_styleSet.m_text.clear();
        m_gadgets.TextCommand(command);
        m_displayGroupA.secondText.clear();
        m_displayGroupB.secondText.clear();
        return true;
    }
    if (command == kTextCommandQuery) {
        return m_servicePoints.TextCommand(command) || !m_styleSet.m_text.empty() ||
               m_gadgets.TextCommand(command) || !m_displayGroupA.secondText.empty() ||
               !m_displayGroupB.secondText.empty();
    }
    return false;
}

std::int32_t CSODefAttrAirplane::GetKindValue(int valueId) const {
    // Value ids 11 and 12 read the style set's overrides for keys 1 and 0. Any other id gives 0.
    if (valueId == kValueIdKey1) {
        return m_styleSet.GetOverride(1);
    }
    return valueId == kValueIdKey0 ? m_styleSet.GetOverride(0) : 0;
}

void CSODefAttrAirplane::AssignServiceConfig(SSODefServiceConfig config) {
    // When the current configuration is the default one, only the previous arrangement is cleared.
    // The previous configuration's other fields stay.
    if (!m_currentConfig.IsDefaultConfig()) {
        m_previousConfig = std::move(m_currentConfig);  // overwritten just below
    } else {
        m_previousConfig.ClearArrangement();
    }
    m_currentConfig = std::move(config);
    m_configChanged = true;
}

const SSODefValueGroup& CSODefAttrAirplane::GetClearanceSet(std::int32_t groupIndex) const {
    const auto it = m_clearanceGroups.find(groupIndex);
    // A missing index returns the shared empty group rather than adding one. A returned map
    // element stays valid only until that group is erased or the map is cleared.
    return it != m_clearanceGroups.end() ? it->second : SSODefValueGroup::GetEmpty();
}

void CSODefAttrAirplane::EraseUnsetClearanceGroups() {
    std::erase_if(m_clearanceGroups, [](const auto& group) { return !group.second.IsSet(); });
}
