// The airplane's attribute presets and the attribute list: which layers, dimension entries,
// service-point items, gadget entries and jet-blast settings an airplane's attribute object holds,
// and in which colours.
#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "geometry/list_walk.h"
#include "geometry/style_map.h"
#include "geometry/unit_client.h"
#include "vehicles/calc/calc_airplane.h"
#include "vehicles/calc/param_list.h"
#include "vehicles/library/attr_entries.h"
#include "vehicles/library/drawing_numbers.h"
#include "vehicles/library/vehicle_dimensions.h"

namespace {

// The fill styles pass kFillLevel as code2; the line styles leave it 0.
SCadStyle Style(std::uint32_t colour, std::int32_t index, std::int8_t mode, std::uint16_t code2 = 0) {
    SCadStyle style;
    style.colour = colour;
    style.index = index;
    style.mode = mode;
    style.code2 = code2;
    return style;
}

constexpr std::uint16_t kFillLevel = 150;
constexpr std::int16_t kEntityCode = -2;  // 0xFFFE
// Written to entry.state: kShown for code 108, kListed for every other row.
constexpr int kShown = 2;
constexpr int kListed = 1;
// Metres per foot; the imperial sizes are whole or fractional feet given in metres.
constexpr double kFoot = 0.3048;

// One row of the default dimension entries; a negative field or an unset style leaves the entry's
// field as it is.
struct SEntryDefault {
    int code;
    // When set, the row is skipped on an airplane that offers no record for the code.
    bool needsRecord;
    bool resetShortList;
    SCadStyle pen;
    bool setPen;
    double size;  // < 0: unchanged; the imperial sizes are chosen in code
    bool setCode;
    CStyleMap subStyles;
    float fourth;    // FLT_MAX: unchanged
    int variant;     // < 0: unchanged
    float distance;  // FLT_MAX: unchanged
    // When set, the entry's label text is cleared.
    bool clearSecondText;
    int state;
};

// The wing-tip and gear-edge rows give variant 4, both sides, and set distance -1. Rows 111 to 113
// leave pen, size, code and text as they are and only set their sub-style, fourth value and
// variant.
std::vector<SEntryDefault> MakeDimensionDefaults(bool imperial) {
    const float unchanged = FLT_MAX;
    const SCadStyle red = Style(0x0000FF, 0, 1);
    const SCadStyle redFill = Style(0x0000FF, 0, 0, kFillLevel);
    const SCadStyle green = Style(0x00FF00, 0, 1);
    const SCadStyle blue = Style(0xFF0000, 0, 1);
    const SCadStyle blueFill = Style(0xFF0000, 0, 0, kFillLevel);
    const SCadStyle darkRed = Style(0x0000CC, 0, 1);
    std::vector<SEntryDefault> rows = {
        {49, true, true, red, true, 0.0, true, {{3, redFill}}, 0.03f, 4, -1.0f, true, kListed},
        {48, true, true, red, true, 0.0, true, {{3, redFill}}, 0.03f, 4, -1.0f, true, kListed},
        {47, true, true, red, true, 0.0, true, {{3, redFill}}, 0.03f, 4, -1.0f, true, kListed},
        {42,
         true,
         false,
         green,
         true,
         0.0,
         true,
         {{3, Style(0x00FF00, 0, 0, kFillLevel)}},
         0.03f,
         1,
         unchanged,
         true,
         kListed},
        {46, true, false, blue, true, 0.0, true, {{3, blueFill}}, 0.03f, 4, 0.0f, true, kListed},
        {50, true, false, blue, true, 0.0, true, {{3, blueFill}}, 0.03f, 4, 0.0f, true, kListed},
        {102, true, false, blue, true, 0.0, true, {}, 0.01f, -1, unchanged, true, kListed},
        {105, true, false, blue, true, 0.0, true, {}, 0.01f, -1, unchanged, true, kListed},
        {103, true, false, blue, true, 0.0, true, {}, 0.01f, -1, unchanged, true, kListed},
        {104, true, false, blue, true, 0.0, true, {}, 0.01f, -1, unchanged, true, kListed},
        {108,
         true,
         false,
         darkRed,
         true,
         imperial ? 0.3 * kFoot : 0.1,
         true,
         {},
         0.01f,
         -1,
         unchanged,
         true,
         kShown},
        {110, true, false, darkRed, true, 0.0, true, {}, 0.01f, -1, unchanged, true, kListed},
        {43, true, false, red, true, 0.0, true, {{3, redFill}}, 0.03f, 4, -1.0f, true, kListed},
        {45, true, false, Style(0x00CC00, 0, 1), true, 0.0, true, {}, 0.03f, 4, unchanged, true, kListed},
        {44, true, false, red, true, 0.0, true, {{3, redFill}}, 0.03f, 4, -1.0f, true, kListed},
        {130,
         true,
         false,
         red,
         true,
         0.0,
         true,
         {{3, redFill}, {4, Style(0x808080, 0, 1)}},
         unchanged,
         -1,
         unchanged,
         true,
         kListed},
        {109,
         true,
         false,
         Style(0x00FFFF, 0, 1),
         true,
         imperial ? kFoot : 0.3,
         true,
         {{1, Style(0xFFFFFF, 0, 1)}},
         0.01f,
         5,
         0.1f,
         true,
         kListed},
        {111, true, false, {}, false, -1.0, false, {{1, red}}, 0.01f, 7, unchanged, false, kListed},
        {113, true, false, {}, false, -1.0, false, {{1, red}}, 0.01f, 0, unchanged, false, kListed},
        {112, true, false, {}, false, -1.0, false, {{1, red}}, 0.01f, 14, unchanged, false, kListed},
    };
    // Codes 114 to 118 need no record, so their entries are written even where FindParamRecord
    // finds none.
    for (int code = 114; code <= 118; ++code) {
        rows.push_back({code,
                        false,
                        false,
                        Style(0x002DCC, 0, 1),
                        true,
                        0.0,
                        true,
                        {},
                        0.01f,
                        -1,
                        unchanged,
                        true,
                        kListed});
    }
    return rows;
}

// The rows in the order they are written, for metric or imperial display units.
const std::vector<SEntryDefault>& DimensionDefaults(bool imperial) {
    // Each table is built once, on its first use.
    static const std::vector<SEntryDefault> metric = MakeDimensionDefaults(false);
    static const std::vector<SEntryDefault> feet = MakeDimensionDefaults(true);
    return imperial ? feet : metric;
}

// Gives a display group state 1, a pen and a fill style, and clears both texts.
void SetItemRecord(SSODefDisplayGroup& group) {
    group.state = 1;
    group.display.style = Style(0x0000FF, 0, 1);
    group.display.text.clear();
    group.display.code = kEntityCode;
    group.display.size = 0.0f;
    group.secondStyle = Style(0x0000FF, 0, 0, kFillLevel);
    group.secondText.clear();
}

// Whether the jet-blast settings still hold their reset values.
bool IsJetBlastReset(const CSODefStyleSet& set) {
    // A nonzero state or code, any pair, a set value or any set style means the settings were
    // changed since the reset.
    if (set.m_state != 0 || set.m_code != 0 || !set.m_pairs.empty() ||
        set.m_value != CSODefStyleSet::kValueUnset) {
        return false;
    }
    return std::all_of(set.m_styles.begin(), set.m_styles.end(),
                       [](const SCadStyle& style) { return !style.IsSet(); });
}

// The defaults of a service-point item; the unit system is asked once by the caller.
void SetServicePointItemDefaults(SSODefAttrItem& item, bool imperial) {
    // One metre, or three feet (0.9144 m) in imperial units.
    item.value = imperial ? 3 * kFoot : 1.0;
    static const CStyleMap kNewItemStyles = {{1, Style(0xFF00FF, 0, 1)},
                                             {2, Style(0x0000FF, 0, 0)},
                                             {3, Style(0xFF00FF, 0, 1)},
                                             {4, Style(0x00FFFF, 0, 0, kFillLevel)}};
    if (item.subItemStyles.empty()) {
        item.subItemStyles = kNewItemStyles;  // a new item: these styles are the whole map
    } else {
        // An existing item keeps its other sub-styles and gets only these four overwritten.
        for (const auto& [subId, style] : kNewItemStyles) {
            item.SetStyle(subId, style);
        }
    }
    item.state = 1;
}

}  // namespace

// Without a modifiable attribute object nothing happens. Every preset starts from Reset, so an
// unknown preset leaves only the reset values.
void CSODefCalcAirplane::ApplyPreset(int preset) {
    CSODefAttrAirplane* attr = m_pAttrMod;
    if (!attr) {
        return;
    }
    attr->Reset();
    switch (preset) {
        case 1: {
            attr->m_showState = 2;
            attr->SetDisplayMode(CSODefAttrVehicle::kDisplayModePlan);
            attr->m_display.style = Style(0xFFFFFF, 0, 1);
            attr->m_display.text.clear();
            attr->m_display.size = 0.0f;
            attr->m_display.code = kEntityCode;
            const SCadStyle white = Style(0xFFFFFF, 0, 1);
            attr->SetItemStyle(style_key::kDetail, white);
            attr->SetItemStyle(style_key::kFill, Style(0x00FFFF, 0, 0));
            attr->SetItemStyle(style_key::kExtra, Style(0x0000FF, 0, 0));
            // Every key from kSecondExtra to kBlockSet is set; the loop treats the keys as
            // consecutive integers.
            for (int key = style_key::kSecondExtra; key <= style_key::kBlockSet; ++key) {
                attr->SetItemStyle(key, white);
            }
            attr->m_outlineStyle = Style(0x0000FF, 0, 0);
            attr->m_outlineState = 1;
            attr->m_servicePoints.m_items.reserve(attr->m_servicePoints.m_items.size() +
                                                  m_pData->m_servicePoints.points.size());
            // The unit system is asked once for all points rather than once per item.
            const bool imperial = IsImperialLengthUnit();
            for (const SSODefServicePoint& point : m_pData->m_servicePoints.points) {
                SetServicePointItemDefaults(attr->m_servicePoints.GetOrAdd(point.type), imperial);
            }
            // Written with onlyMissing false, so every applicable row is written, whether held or
            // not.
            AddDimensionEntries(false);
            if (!m_pData->m_jetBlast.entries.empty()) {
                SetJetBlastDefaults();
            }
            if (!m_pData->m_serviceArr.entries.empty()) {
                SetServiceVehicleDefaults(false);
            }
            // Display group A is set only when the airplane has an engine zone, and B only when it
            // has engines.
            if (GetEngineZoneRadius(*m_pData) > 0.0) {
                SetItemRecord(attr->m_displayGroupA);
            }
            if (GetEngineCount(*m_pData) > 0) {
                SetItemRecord(attr->m_displayGroupB);
            }
            attr->m_clearanceOutline = 0.0;
            break;
        }
        case 2: {
            attr->m_showState = 2;
            attr->SetDisplayMode(CSODefAttrVehicle::kDisplayModePlan);
            attr->m_display.style = Style(0xFFFFFF, 0, 1);
            attr->SetItemStyle(style_key::kWheels, Style(0xFFFFFF, 0, 1));
            attr->SetItemStyle(style_key::kSecondExtra, Style(0xFFFFFF, 0, 0));
            const std::vector<SSODefServicePoint>& points = m_pData->m_servicePoints.points;
            // Only types the airplane has get an item, visited in the order 4, 5, 1, 2, 3. Their
            // other sub-styles are kept.
            for (const int type : {4, 5, 1, 2, 3}) {
                const bool present =
                    std::any_of(points.begin(), points.end(),
                                [type](const SSODefServicePoint& p) { return p.type == type; });
                if (present) {
                    SSODefAttrItem& item = attr->m_servicePoints.GetOrAdd(type);
                    item.value = 1.0;
                    item.SetStyle(1, Style(0xFF00FF, 0, 1));
                    item.SetStyle(3, Style(0xFF00FF, 0, 1));
                    item.state = 1;
                }
            }
            break;
        }
        case 3:
            attr->m_showState = 2;
            attr->SetDisplayMode(CSODefAttrVehicle::kDisplayModePlan);
            attr->m_display.style = Style(0xFF0000, 0, 1);
            attr->SetItemStyle(style_key::kDetail, Style(0xFF0000, 0, 1));
            attr->SetItemStyle(6, Style(0xFF0000, 0, 1));  // a key no drawing of the program reads
            attr->SetItemStyle(style_key::kWheels, Style(0x008000, 0, 1));
            break;
        default:
            break;
    }
}

// Asks the unit system on each call. ApplyPreset's loop calls SetServicePointItemDefaults itself
// to ask once.
void CSODefCalcAirplane::SetServicePointDefaults(SSODefAttrItem& item) {
    SetServicePointItemDefaults(item, IsImperialLengthUnit());
}

// With onlyMissing false, every row that applies is written over whatever the entry held. With
// onlyMissing true, codes already held are left alone.
void CSODefCalcAirplane::AddDimensionEntries(bool onlyMissing) {
    CSODefAttrAirplane* attr = m_pAttrMod;
    if (!attr) {
        return;
    }
    const std::vector<SEntryDefault>& rows = DimensionDefaults(IsImperialLengthUnit());
    if (attr->m_entries.GetEntries().empty()) {
        // The two extra slots are for SetJetBlastDefaults' codes 11 and 12.
        attr->m_entries.Reserve(rows.size() + 2);  // and the two jet-blast entries
    }
    // The codes held already, for the rows' codes (all below 256), in one walk of the list.
    std::bitset<256> held;
    if (onlyMissing) {
        for (const CSODefSxeUserDataList::EntryPtr& entry : attr->m_entries.GetEntries()) {
            if (entry->code >= 0 && entry->code < static_cast<int>(held.size())) {
                held.set(static_cast<std::size_t>(entry->code));
            }
        }
    }
    // Codes outside 0 to 255 fall back to a search of the list.
    auto isHeld = [&](int code) {
        return code >= 0 && code < static_cast<int>(held.size()) ? held.test(static_cast<std::size_t>(code))
                                                                 : attr->m_entries.Contains(code);
    };
    // The rows that apply are gathered first, so that their new entries are made in one piece.
    constexpr std::size_t kBatch = 32;
    std::array<const SEntryDefault*, kBatch> chosen{};
    std::array<std::int32_t, kBatch> codes{};
    std::array<CSODefSxeUserData*, kBatch> entries{};
    auto it = rows.begin();
    while (it != rows.end()) {
        std::size_t count = 0;
        for (; it != rows.end() && count < kBatch; ++it) {
            const SEntryDefault& row = *it;
            if (row.needsRecord && FindParamRecord(row.code).code == 0) {
                continue;
            }
            if (onlyMissing && isHeld(row.code)) {
                continue;
            }
            chosen[count] = &row;
            codes[count] = row.code;
            ++count;
        }
        // entries receives one entry per code, in the order of codes, whether it was found or
        // added.
        attr->m_entries.GetOrAddAll(std::span<const std::int32_t>(codes.data(), count),
                                    std::span<CSODefSxeUserData*>(entries.data(), count));
        for (std::size_t i = 0; i < count; ++i) {
            const SEntryDefault& row = *chosen[i];
            CSODefSxeUserData& entry = *entries[i];
            if (row.resetShortList) {
                entry.ResetShortList();
            }
            if (row.setPen) {
                entry.label.style = row.pen;
            }
            if (row.size >= 0.0) {
                entry.label.size = static_cast<float>(row.size);
            }
            if (row.setCode) {
                entry.label.code = kEntityCode;
            }
            // An entry with no sub-styles takes the row's map whole. Otherwise only the row's sub
            // ids are overwritten.
            if (entry.subItemStyles.empty()) {
                entry.subItemStyles = row.subStyles;
            } else {
                for (const auto& [subId, style] : row.subStyles) {
                    entry.subItemStyles[subId] = style;
                }
            }
            if (row.fourth != FLT_MAX) {
                entry.values[3] = row.fourth;
            }
            if (row.variant >= 0) {
                entry.displayVariant = row.variant;
            }
            if (row.distance != FLT_MAX) {
                entry.values[0] = row.distance;
            }
            if (row.clearSecondText) {
                entry.label.text.clear();
            }
            // These are the two offsets GetDimensionPoints reads for codes 114 to 118, so a
            // written row starts at the x of Value(17) with y 0.
            if (row.code >= 114) {
                entry.values[1] = 0.0f;
                entry.values[2] = 0.0f;
            }
            // The state is written on every row, with no "unchanged" value.
            entry.state = row.state;
        }
    }
}

void CSODefCalcAirplane::SetJetBlastDefaults() {
    CSODefAttrAirplane* attr = m_pAttrMod;
    if (!attr) {
        return;
    }
    const std::vector<SSODefJetBlastEntry>& entries = m_pData->m_jetBlast.entries;
    auto hasType = [&entries](int type) {
        return std::any_of(entries.begin(), entries.end(),
                           [type](const SSODefJetBlastEntry& entry) { return entry.GetSetting() == type; });
    };
    CSODefStyleSet& request = attr->m_styleSet;
    // Setting type 2 wins over type 1; with neither, 3 is used.
    request.m_code = hasType(2) ? 2 : hasType(1) ? 1 : 3;
    request.m_state = 1;
    request.m_value = 255;

    const std::pair<int, std::uint32_t> rows[] = {{12, 0x007FFF}, {11, 0xFF00FF}};
    for (const auto& [code, colour] : rows) {
        // The record exists only when a jet-blast entry of the matching sub index does, so an
        // airplane lacking one style gets no entry for it.
        if (FindParamRecord(code).code == 0) {
            continue;
        }
        CSODefSxeUserData& entry = attr->m_entries.GetOrAdd(code);
        entry.displayVariant = 1;
        entry.label.style = Style(colour, 0, 1);
        entry.label.text.clear();
        entry.label.code = kEntityCode;
        entry.label.size = 0.0f;
        entry.subItemStyles[3] = Style(0, -1, 0);
        entry.values[3] = 0.05f;
        entry.state = kListed;
    }
}

void CSODefCalcAirplane::SetServiceVehicleDefaults(bool onlyMissing) {
    CSODefAttrAirplane* attr = m_pAttrMod;
    if (!attr) {
        return;
    }
    // The configuration is rebuilt unless only missing parts are wanted and the user has changed
    // it.
    if (!(onlyMissing && attr->m_configChanged)) {
        SSODefServiceConfig config;
        if (attr->m_currentConfig.IsDefaultConfig()) {
            // The assignment below drops the default configuration's arrangement: its lists lend
            // their storage to the copy instead of being freed right after it is allocated anew.
            config.arrangement.entries = std::move(attr->m_currentConfig.arrangement.entries);
            config.arrangement.embedded = std::move(attr->m_currentConfig.arrangement.embedded);
        }
        config.InitFrom(ReadCurrentArrangement());
        attr->AssignServiceConfig(std::move(config));
    }
    CSODefAttrGadgetList& gadgets = attr->m_gadgets;
    // Each vehicle of the current arrangement gets a gadget entry. Returning true goes on to the
    // next vehicle in every case.
    ReadCurrentArrangement().ForEachVehicle([&gadgets, onlyMissing](CVehHandle handle) {
        const std::int32_t key = static_cast<std::int32_t>(handle.GetId());
        // With onlyMissing an existing entry keeps its styles.
        if (onlyMissing && gadgets.HasEntry(key)) {
            return true;
        }
        gadgets.Touch(key);
        CSODefSxeUserData::SetDefaultStyles(gadgets.Get(key));
        return true;
    });
}

// Prunes and, when add is nonzero, fills in three parts in turn: service-point items, dimension
// entries and gadget entries. The jet-blast settings are last. Always returns true when an
// attribute object exists.
bool CSODefCalcAirplane::BuildAttributeList(int add) {
    CSODefAttrAirplane* attr = m_pAttrMod;
    if (!attr) {
        return false;
    }
    // Service-point items of types the airplane no longer has.
    const std::vector<SSODefServicePoint>& points = m_pData->m_servicePoints.points;
    auto hasType = [&points](int type) {
        return std::any_of(points.begin(), points.end(),
                           [type](const SSODefServicePoint& p) { return p.type == type; });
    };
    std::vector<int> staleTypes;
    // The walk in type order visits each type once; items outside the walk's types stay.
    SSODefAttrItem* item = nullptr;
    CListWalk walk("CSODefCalcAirplane::BuildAttributeList",
                   "the service-point items of an airplane's attributes");
    // Removal waits until the walk has ended so that it does not disturb the walk's order.
    for (bool restart = true; walk.Step(attr->m_servicePoints.m_items.size()) &&
                              attr->m_servicePoints.NextInTypeOrder(restart, item);
         restart = false) {
        if (!hasType(item->type)) {
            staleTypes.push_back(item->type);
        }
    }
    for (const int type : staleTypes) {
        attr->m_servicePoints.Remove(type);
    }
    if (add != 0) {
        for (const SSODefServicePoint& point : points) {
            if (!attr->m_servicePoints.Contains(point.type)) {
                SetServicePointDefaults(attr->m_servicePoints.GetOrAdd(point.type));
            }
        }
    }

    // Entries of codes the airplane offers no record for.
    std::vector<int> staleCodes;
    const CSODefSxeUserData* entry = nullptr;
    std::size_t entryCursor = 0;
    CListWalk entryWalk("CSODefCalcAirplane::BuildAttributeList",
                        "the dimension entries of an airplane's attributes");
    for (bool restart = true; entryWalk.Step(attr->m_entries.GetEntries().size()) &&
                              attr->m_entries.Next(restart, entry, entryCursor);
         restart = false) {
        // Dimension entries are kept only for codes the current parameter records offer; for
        // example code 12 goes once the jet blast loses its sub index 0 entries.
        if (FindParamRecordByCode(entry->code) == GetParamRecords().end()) {
            staleCodes.push_back(entry->code);
        }
    }
    for (const int code : staleCodes) {
        attr->m_entries.RemoveEntry(code);
    }
    if (add != 0) {
        // Only rows whose codes are not held are added, so user settings on kept entries survive.
        AddDimensionEntries(true);
    }

    // The current arrangement follows the attribute object's configuration. While that is the
    // data's arrangement unchanged, the data's own stays current without a copy.
    const CSODefServiceArr& configured = attr->m_currentConfig.arrangement;
    const CSODefServiceArr& dataArrangement = m_pData->m_serviceArr;
    // The data's arrangement stays current only while it already was current and the configuration
    // matches it in id bytes and lists.
    const bool keepData = m_arrangementIsData &&
                          configured.configGuid.Bytes() == dataArrangement.configGuid.Bytes() &&
                          HaveSameLists(configured, dataArrangement);
    CSODefServiceArr* own = nullptr;
    if (!keepData) {
        m_arrangementIsData = false;  // overwritten whole below
        own = &GetCurrentArrangement();
        own->configGuid = configured.configGuid;
        own->entries = configured.entries;
        own->embedded = configured.embedded;
    }
    const CSODefServiceArr& current = keepData ? m_pData->m_serviceArr : *own;
    // An empty arrangement drops every gadget entry, and the own arrangement falls back to the
    // data's.
    if (current.entries.empty()) {
        attr->m_gadgets.m_entries.clear();
        if (own) {
            own->configGuid = m_pData->m_serviceArr.configGuid;
            own->entries = m_pData->m_serviceArr.entries;
            own->embedded = m_pData->m_serviceArr.embedded;
        }
    } else {
        // Gadget entries of vehicles the arrangement no longer holds; type-wide entries stay.
        std::vector<int> staleKeys;
        std::vector<std::int32_t> keys;
        std::size_t cursor = 0;
        std::int32_t key = 0;
        CListWalk keyWalk("CSODefCalcAirplane::BuildAttributeList",
                          "the gadget keys of an airplane's attributes");
        for (bool restart = true; keyWalk.Step(attr->m_gadgets.m_entries.size()) &&
                                  attr->m_gadgets.NextKey(restart, key, keys, cursor);
             restart = false) {
            // Keys ending in 99 are skipped; for example 399 stays whatever the arrangement holds.
            if (key % 100 == 99) {
                continue;
            }
            const bool inArrangement =
                std::any_of(current.entries.begin(), current.entries.end(),
                            [key](const SSODefServiceArrEntry& e) { return e.objectId == key; });
            if (!inArrangement) {
                staleKeys.push_back(key);
            }
        }
        for (const int stale : staleKeys) {
            attr->m_gadgets.Remove(stale);
        }
        if (add != 0) {
            SetServiceVehicleDefaults(true);
        }
    }

    // Jet-blast defaults are written only while the settings still hold their reset values, so
    // user changes are kept.
    if (add != 0 && !m_pData->m_jetBlast.entries.empty() && IsJetBlastReset(attr->m_styleSet)) {
        SetJetBlastDefaults();
    }
    return true;
}
