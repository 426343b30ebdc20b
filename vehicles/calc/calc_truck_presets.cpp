#include "vehicles/calc/calc_truck_presets.h"

#include <string>

#include "geometry/list_walk.h"
#include "vehicles/calc/calc_trailer.h"
#include "vehicles/calc/calc_truck.h"

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kYellow = 0x00FFFF;
constexpr std::uint32_t kBlue = 0xFF0000;
constexpr std::uint32_t kDarkGreen = 0x008000;
constexpr std::uint32_t kGreen = 0x00FF00;
constexpr std::uint32_t kRed = 0x0000CC;
constexpr std::int16_t kNoEntityCode = static_cast<std::int16_t>(0xFFFE);
constexpr int kSideElevation = 3;

constexpr int kShownState = 2;
constexpr int kListedState = 1;

constexpr int kLengthCode = 326;
constexpr int kWidthCode = 302;
constexpr int kOverallCode = 301;
constexpr int kElevationCode = 303;

SCadStyle TruckStyle(std::uint32_t colour, std::int8_t mode, std::uint16_t code2 = 0) {
    SCadStyle style;
    style.colour = colour;
    style.index = 0;
    style.mode = mode;
    style.code1 = SCadStyle::kDefaultCode1;
    style.code2 = code2;
    return style;
}

struct SStyleKey {
    int key;
    SCadStyle style;
};

// The listed dimension entries (302, 301, 303): green, listed, with their arrow style.
void FillListedEntry(CSODefSxeUserData& entry, bool withLegacyValue) {
    if (withLegacyValue) {
        entry.values[0] = 0.0f;
    }
    entry.label.style = TruckStyle(kGreen, 1);
    entry.secondText.clear();
    entry.label.code = kNoEntityCode;
    entry.label.size = 0.0f;
    entry.subItemStyles[3] = TruckStyle(kGreen, 0, 150);
    entry.displayVariant = 1;
    entry.values[3] = 0.01f;
    entry.state = kListedState;
}

bool HasRecord(CSODefCalcVehicle& calc, int code) {
    return calc.FindParamRecordByCode(code) != calc.GetParamRecords().end();
}

}  // namespace

bool FillTruckTrailerPreset(CSODefAttrTruckAndTrailer& attr, int preset, int displayMode) {
    attr.Reset();
    if (preset < 1 || preset > 3) {
        return false;
    }
    attr.m_showState = 2;
    attr.SetDisplayMode(displayMode);
    attr.m_labelText.clear();
    attr.m_display.style = TruckStyle(preset == 3 ? kBlue : kWhite, 1);
    attr.m_display.text.clear();
    attr.m_display.code = kNoEntityCode;
    attr.m_display.size = 0.0f;
    std::vector<SStyleKey> styles;
    switch (preset) {
        case 1:
            styles = {{2, TruckStyle(kWhite, 1)},
                      {3, TruckStyle(kYellow, 0)},
                      {4, TruckStyle(kWhite, 1)},
                      {7, TruckStyle(kWhite, 1)},
                      {8, TruckStyle(kWhite, 1)}};
            break;
        case 2:
            styles = {{7, TruckStyle(kWhite, 1)}, {8, TruckStyle(kWhite, 1)}, {4, TruckStyle(kWhite, 0)}};
            break;
        default:
            styles = {{7, TruckStyle(kDarkGreen, 1)}, {2, TruckStyle(kBlue, 1)}, {8, TruckStyle(kWhite, 1)}};
            break;
    }
    for (const SStyleKey& item : styles) {
        attr.SetItemStyle(item.key, item.style);
    }
    return true;
}

void RemoveEntriesWithoutRecords(CSODefAttrTruckAndTrailer& attr, CSODefCalcVehicle& calc) {
    std::vector<int> orphans;
    const CSODefSxeUserData* entry = nullptr;
    std::size_t cursor = 0;
    CListWalk walk("RemoveEntriesWithoutRecords", "the dimension entries of a vehicle's attributes");
    for (bool restart = true;
         walk.Step(attr.m_entries.GetEntries().size()) && attr.m_entries.Next(restart, entry, cursor);
         restart = false) {
        if (!HasRecord(calc, entry->code)) {
            orphans.push_back(entry->code);
        }
    }
    for (int code : orphans) {
        attr.m_entries.RemoveEntry(code);
    }
}

// --- Trailer and tow-bar -----------------------------------------------------------------------------

void CSODefCalcTrailer::ApplyPreset(int preset) {
    if (m_pAttrMod != nullptr) {
        FillTruckTrailerPreset(*m_pAttrMod, preset, CSODefAttrVehicle::kDisplayModePlan);
    }
}

bool CSODefCalcTrailer::BuildAttributeList(int option) {
    (void)option;
    if (m_pAttrMod == nullptr) {
        return false;
    }
    RemoveEntriesWithoutRecords(*m_pAttrMod, *this);
    return true;
}

bool CSODefCalcTrailer::GetParamRecords(std::vector<SParamRecord>& out) {
    CSODefParamList::Append(out, kWidthCode, 1);
    CSODefParamList::Append(out, kOverallCode, 1);
    return true;
}

bool CSODefCalcTrailer::GetParamValues(std::vector<SParamRecord>& out) {
    const int unit = m_coupling.unitCode;
    CSODefParamList::AppendWide(out, kGuideCode, unit, -0.05, 0.0);
    CSODefParamList::AppendWide(out, kReferenceCode, unit, -0.05, 0.0);
    int part = 0;
    const SSODefPartItem& item = m_data->FindPartItem(SSODefPartItem::kTrailerPoint, part);
    if (item.GetCode() != 0) {
        CSODefParamList::AppendWide(out, 112, unit, static_cast<double>(item.x), static_cast<double>(item.y));
    }
    return true;
}

// --- Truck -------------------------------------------------------------------------------------------

void CSODefCalcTruck::ApplyPreset(int preset) {
    if (m_pAttrMod == nullptr) {
        return;
    }
    if (preset == 4) {
        FillTruckTrailerPreset(*m_pAttrMod, 1, kSideElevation);
        if (HasRecord(*this, kElevationCode)) {
            CSODefSxeUserData& entry = m_pAttrMod->m_entries.GetOrAdd(kElevationCode);
            FillListedEntry(entry, false);
        }
        return;
    }
    if (FillTruckTrailerPreset(*m_pAttrMod, preset, CSODefAttrVehicle::kDisplayModePlan) && preset == 1) {
        AddDimensionEntries(false);
    }
}

void CSODefCalcTruck::AddDimensionEntries(bool onlyMissing) {
    if (m_pAttrMod == nullptr) {
        return;
    }
    CSODefSxeUserDataList& entries = m_pAttrMod->m_entries;
    for (int code : {kLengthCode, kWidthCode, kOverallCode}) {
        if (!HasRecord(*this, code) || (onlyMissing && entries.Contains(code))) {
            continue;
        }
        CSODefSxeUserData& entry = entries.GetOrAdd(code);
        if (code == kLengthCode) {
            entry.label.style = TruckStyle(kRed, 1);
            entry.secondText.clear();
            entry.label.code = kNoEntityCode;
            entry.label.size = 0.02f;
            entry.values[3] = 0.01f;
            entry.state = kShownState;
        } else {
            FillListedEntry(entry, true);
        }
    }
}

bool CSODefCalcTruck::BuildAttributeList(int option) {
    if (m_pAttrMod == nullptr) {
        return false;
    }
    RemoveEntriesWithoutRecords(*m_pAttrMod, *this);
    if (option != 0) {
        AddDimensionEntries(true);
    }
    return true;
}

bool CSODefCalcTruck::GetParamRecords(std::vector<SParamRecord>& out) {
    const double wheelbase = GetWheelbase();
    CSODefParamList::Append(out, kLengthCode, 0, m_pData->m_wheelsA.sets.empty() ? -wheelbase : wheelbase,
                            0.0);
    CSODefParamList::Append(out, kWidthCode, 1);
    CSODefParamList::Append(out, kOverallCode, 1);
    CSODefParamList::Append(out, kElevationCode, 1);
    return true;
}

bool CSODefCalcTruck::GetParamValues(std::vector<SParamRecord>& out) {
    auto d = [this](std::size_t i) {
        return static_cast<double>(m_pData->m_dimensions.GetFloat(4 * (i - 1)));
    };
    const int unit = m_coupling.unitCode;
    auto add = [&out, unit](int code, double x, double y) {
        CSODefParamList::AppendWide(out, code, unit, x, y);
    };
    add(kGuideCode, d(1), 0.0);
    add(61, 0.05, 0.0);
    if (unit == 0) {
        CSODefParamList::AppendWide(out, 62, 0, -0.05, 0.0);
    }
    add(kReferenceCode, d(1), 0.0);
    add(81, 0.05, 0.0);
    add(80, d(7), 0.0);
    add(72, d(6), d(8) / 2.0);
    add(73, d(6), -d(8) / 2.0);
    add(74, d(1), d(4));
    add(75, d(1), -d(4));
    add(76, 0.05, d(8) / 2.0);
    add(77, 0.05, -d(8) / 2.0);
    return true;
}
