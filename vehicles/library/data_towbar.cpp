#include "vehicles/library/data_towbar.h"

#include <charconv>
#include <numbers>

#include "geometry/unit_client.h"

namespace {

constexpr std::uint64_t kTowbarFlags = object_flags::kAlternateDisplay | object_flags::kTowbarMarker;
constexpr int kFrontCouplingCode = 2;
constexpr int kRearCouplingCode = 3;
constexpr double kMetresPerFoot = 0.3048;

// value with `decimals` digits after ".", whatever the locale.
std::string FixedText(double value, int decimals) {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string();
}

void SetCouplingCode(SSODefCoupling& coupling, int code) {
    coupling.codeBits =
        static_cast<std::uint16_t>((coupling.codeBits & ~0x1Fu) | static_cast<unsigned>(code));
}

}  // namespace

CSODefDataTowbar::CSODefDataTowbar(CVehHandle handle) {
    const int code = handle.GetTowbarCode();  // 0 outside the tow-bar range
    m_length = (code >> 2) / 1000.0;
    m_widthValue = ((code & 3) + 1) * 0.05;

    m_objectInfo.Handle = handle;
    m_objectInfo.Name = GetTypeName();
    m_objectInfo.Flags |= kTowbarFlags;

    SSODefAxleGroup group;
    group.frontCoupling.x = static_cast<float>(m_length);
    SetCouplingCode(group.frontCoupling, kFrontCouplingCode);
    group.rearCoupling.steeringLimit = static_cast<float>(std::numbers::pi / 2);
    SetCouplingCode(group.rearCoupling, kRearCouplingCode);
    m_axleGroups.push_back(group);

    m_drawings.AddElement(kUnitLengthElement, CPoint3D(0, 0, 0), CPoint3D(1, 0, 0));
    m_drawings.AddElement(kShortElement, CPoint3D(0, 0, 0), CPoint3D(0.275, 0, 0));

    for (std::size_t i = 0; i < m_generatedItems.size(); ++i) {
        SSODefPartItem& item = m_generatedItems[i];
        item.x = i == SSODefPartItem::kRearAttachment ? 0.0f : static_cast<float>(m_length);
        item.codeBits = static_cast<std::uint16_t>(i);
    }
}

std::string CSODefDataTowbar::GetTypeName() const {
    if (IsImperialLengthUnit()) {
        return "Tow-bar" + FixedText(m_length / kMetresPerFoot, 1) + "ft";
    }
    return "Tow-bar" + FixedText(m_length, 2) + "m";
}

const SSODefPartItem& CSODefDataTowbar::FindPartItem(int code, int& part) const {
    (void)part;
    return m_generatedItems[static_cast<std::size_t>(code & 0x1F)];
}
