#include "vehicles/library/attr_base.h"

#include <iterator>

#include "geometry/archive.h"

namespace {

constexpr unsigned kAttrObjectTag = 16760;
constexpr unsigned kAttrObjectVersion = 3;
constexpr std::uint8_t kShowStateMissing = 100;  // show state of a record that ends before it

}  // namespace

void CSODefAttrBase::Reset() {
    m_itemStyles.clear();
    m_labelText.clear();
    m_alternateView = -1;
    m_display.Unset();
    ResetVehiclePart();
}

bool CSODefAttrBase::IsModified() const {
    if (m_showState != 0 || !m_itemStyles.empty() || !m_labelText.empty() || m_display.IsSet()) {
        return true;
    }
    return m_alternateView < 0 ? HasVehicleValues() : true;
}

void CSODefAttrBase::Merge(const CSODefAttrBase& other) {
    if (&other == this) {
        return;  // filling from itself changes nothing
    }
    if (m_showState == 0) {
        m_showState = other.m_showState;
    }
    m_itemStyles.insert(other.m_itemStyles.begin(), other.m_itemStyles.end());  // own ids win
    if (m_labelText.empty()) {
        m_labelText = other.m_labelText;
    }
    m_display.Merge(other.m_display);
    MergeVehiclePart(other);
}

void CSODefAttrBase::Remove(const CSODefAttrBase& other) {
    if (&other == this) {
        // Subtracting an object from itself: compare against an unchanging copy.
        const std::unique_ptr<CSODefAttrBase> copy = Clone();
        if (copy) {
            Remove(*copy);
            return;
        }
    }
    const CStyleMap otherStyles = other.m_itemStyles;  // the other may be this object
    if (m_showState == other.m_showState) {
        m_showState = 0;
    }
    for (const auto& [itemId, style] : otherStyles) {
        const auto it = m_itemStyles.find(itemId);
        if (it != m_itemStyles.end() && it->second == style) {
            m_itemStyles.erase(it);
        }
    }
    if (m_labelText == other.m_labelText) {
        m_labelText.clear();
    }
    m_display.Remove(other.m_display);
    RemoveVehiclePart(other);
}

bool CSODefAttrBase::TextCommand(int command) {
    if (command == kTextCommandClear) {
        m_labelText.clear();
    } else if (command == kTextCommandQuery && !m_labelText.empty()) {
        return true;
    }
    return VehicleTextCommand(command);
}

void CSODefAttrBase::SetDefaultText(const SSODefAttrDefaults& defaults) {
    if (m_labelText.empty()) {
        m_labelText = defaults.text;
    }
    if (m_alternateView < 0) {
        m_alternateView = defaults.viewCode == SSODefAttrDefaults::kViewCodeAlternate ? 1 : 0;
    }
    SetDefaultTextVehiclePart(defaults);
}

void CSODefAttrBase::SetItemStyle(std::int32_t itemId, const SCadStyle& style) {
    if (itemId == kDisplayStyleItem) {
        if (&style != &m_display.style) {
            m_display.style = style;
        }
    } else if (!style.IsSet()) {
        m_itemStyles.erase(itemId);
    } else {
        m_itemStyles[itemId] = style;
    }
}

void CSODefAttrBase::ClearItemMode(std::int32_t itemId) {
    const auto it = m_itemStyles.find(itemId);
    if (it != m_itemStyles.end()) {
        it->second.mode = 0;
    }
}

const SCadStyle& CSODefAttrBase::GetItemStyle(std::int32_t itemId) const {
    if (itemId == kDisplayStyleItem) {
        return m_display.style;
    }
    const auto it = m_itemStyles.find(itemId);
    return it != m_itemStyles.end() ? it->second : GetDefaultItemStyle();
}

bool CSODefAttrBase::Write(CSODefArchive& ar) const {
    return WriteAllOrNothing(ar, [this](CSODefArchive& out) {
        out.WriteChunkHeader(kAttrObjectTag, kAttrObjectVersion);
        out << static_cast<std::uint16_t>(GetClassID());
        WriteByte(out, m_showState);
        out.WriteStyleMap(m_itemStyles);
        out << m_labelText << m_display.text << m_display.size << m_display.style;
        WriteInt16(out, m_display.code);
        if (!WriteVehiclePart(out)) {
            return false;
        }
        out << m_noPreset << static_cast<std::uint8_t>(m_alternateView);
        return true;
    });
}

bool CSODefAttrBase::Read(CSODefArchive& ar) {
    const unsigned version = ar.ReadChunkHeader(kAttrObjectTag, kAttrObjectVersion);
    if (version == 0) {
        return false;
    }
    const int storedClassId = ar.ReadUShortOr0();
    if (storedClassId != GetClassID()) {
        ar.SetError(kArchiveWrongClass, {});
        return false;
    }
    m_showState = ar.ReadByteOr(kShowStateMissing);
    if (!ar.ReadStyleMap(m_itemStyles)) {
        return false;
    }
    ar >> m_labelText >> m_display.text >> m_display.size >> m_display.style;
    ReadInt16(ar, m_display.code);
    if (!ReadVehiclePart(ar)) {
        return false;
    }
    m_noPreset = false;
    if (version >= 2) {
        ar >> m_noPreset;
    }
    auto alternateView = static_cast<std::uint8_t>(-1);  // stays -1 at the end of the data
    if (version >= 3) {
        ar >> alternateView;
    }
    m_alternateView = static_cast<std::int8_t>(alternateView);
    return true;
}
