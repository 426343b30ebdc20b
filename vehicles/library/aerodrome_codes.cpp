#include "vehicles/library/aerodrome_codes.h"

#include "vehicles/library/data_airplane.h"
#include "vehicles/library/object_tree.h"

namespace {

constexpr double kFoot = 0.3048;

// EASA uses the ICAO code letters with the same clearances, so both read this table.
constexpr SAerodromeCodeRow kIcaoTable[] = {
    {0, 8.0, 4.5, 3.0, "A"},  {1, 8.0, 4.5, 3.0, "B"},  {2, 8.0, 4.5, 4.5, "C"},    {3, 11.0, 7.5, 7.5, "D"},
    {4, 11.0, 7.5, 7.5, "E"}, {5, 11.0, 7.5, 7.5, "F"}, {6, 11.0, 7.5, 7.5, "VLA"}, {-1, 0, 0, 0, ""},
};

constexpr SAerodromeCodeRow kFaaTable[] = {
    {0, 20 * kFoot, 15 * kFoot, 15 * kFoot, "I"},   {1, 26 * kFoot, 18 * kFoot, 15 * kFoot, "II"},
    {2, 34 * kFoot, 22 * kFoot, 15 * kFoot, "III"}, {3, 44 * kFoot, 27 * kFoot, 25 * kFoot, "IV"},
    {4, 53 * kFoot, 31 * kFoot, 25 * kFoot, "V"},   {5, 62 * kFoot, 36 * kFoot, 25 * kFoot, "VI"},
    {6, 62 * kFoot, 36 * kFoot, 25 * kFoot, "VLA"}, {-1, 0, 0, 0, ""},
};

int Resolve(int reg) {
    return reg == regulation::kCurrent ? GetCurrentRegulation() : reg;
}

// FAA for 1, EASA for 4, ICAO for every other value.
const SAerodromeCodeRow* TableOf(int reg) {
    switch (Resolve(reg)) {
        case regulation::kFaa:
            return kFaaTable;
        default:
            return kIcaoTable;
    }
}

const SAerodromeCodeRow* FindRow(int reg, int key) {
    for (const SAerodromeCodeRow* row = TableOf(reg); row->key != -1; ++row) {
        if (row->key == key) {
            return row;
        }
    }
    return nullptr;
}

bool IsKnownRegulation(int reg) {
    return reg == regulation::kIcao || reg == regulation::kFaa || reg == regulation::kEasa;
}

}  // namespace

int RegulationSettingInUse(int setting) {
    switch (setting) {
        case regulation_setting::kFaa:
        case regulation_setting::kIcao:
        case regulation_setting::kEasa:
            return setting;
        default:
            return regulation_setting::kIcao;
    }
}

int RegulationFromSetting(int setting) {
    switch (RegulationSettingInUse(setting)) {
        case regulation_setting::kFaa:
            return regulation::kFaa;
        case regulation_setting::kEasa:
            return regulation::kEasa;
        default:
            return regulation::kIcao;
    }
}

int ClassificationFromSetting(int setting) {
    return RegulationFromSetting(setting);
}

std::string GetRegulationSettingName(int setting) {
    return GetRegulationName(RegulationFromSetting(setting));
}

void ApplyRegulationSetting(int setting) {
    ClassificationCode = ClassificationFromSetting(setting);
}

int GetCurrentRegulation() {
    return CurrentRegulation;
}

std::string GetRegulationName(int reg) {
    switch (Resolve(reg)) {
        case regulation::kIcao:
            return "ICAO";
        case regulation::kFaa:
            return "FAA";
        case regulation::kEasa:
            return "EASA";
        default:
            return {};
    }
}

std::string GetCodeColumnTitle(int reg) {
    switch (Resolve(reg)) {
        case regulation::kIcao:
        case regulation::kEasa:
            return "Code letter";
        case regulation::kFaa:
            return "Group";
        default:
            return {};
    }
}

std::vector<int> GetCodeKeys(int reg) {
    if (!IsKnownRegulation(Resolve(reg))) {
        return {};
    }
    return {0, 1, 2, 3, 4, 5, 6};
}

std::string GetCodeRowText(int key, int reg) {
    const SAerodromeCodeRow* row = FindRow(reg, key);
    return row ? row->label : "";
}

double GetCodeRowValue(int reg, int key, int column) {
    const SAerodromeCodeRow* row = FindRow(reg, key);
    if (!row) {
        return 0.0;
    }
    switch (column) {
        case 0:
            return row->taxiway;
        case 1:
            return row->taxilane;
        case 2:
            return row->apron;
        default:
            return 0.0;
    }
}

double GetWingTipClearance(const CSODefDataAirplane& data, int dimensionCode, int reg) {
    if (dimensionCode < 47 || dimensionCode > 49) {
        return 0.0;
    }
    int key = data.GetIcaoCat();
    if (reg == regulation::kFaa) {
        key = data.GetFaaAdg();
    } else if (reg == regulation::kEasa) {
        key = data.GetEasaCat();
    }
    return GetCodeRowValue(reg, key, dimensionCode - 47);
}

double GetOuterMainGearWheelSpan(const CSODefDataAirplane& data) {
    const float half = data.m_mainBlock.GetFloat(airplane_main::kHalfMainGearSpan);
    return static_cast<double>(half * 2.0f);
}

double GetWheelToEdgeClearance(const CSODefDataAirplane& data, int reg) {
    const double wheelbase = data.GetValue(5, 16);
    switch (Resolve(reg)) {
        case regulation::kIcao:
            return GetIcaoEdgeClearance(data.GetIcaoCat(), wheelbase);
        case regulation::kFaa:
            return GetFaaTdgEdgeClearance(data.GetFaaTdg());
        case regulation::kEasa:
            return GetEasaEdgeClearance(GetOuterMainGearWheelSpan(data), wheelbase);
        default:
            return 0.0;
    }
}

double GetIcaoEdgeClearance(int icaoKey, double wheelbase) {
    switch (icaoKey) {
        case 0:
            return 1.5;
        case 1:
            return 2.25;
        case 2:
            return wheelbase < 18.0 ? 3.0 : 4.5;
        case 3:
        case 4:
        case 5:
        case 6:
            return 4.5;
        default:
            return 25.0;
    }
}

double GetFaaTdgEdgeClearance(int tdgKey) {
    switch (tdgKey) {
        case 0:
        case 1:
            return 5 * kFoot;
        case 2:
            return 7.5 * kFoot;
        case 3:
        case 4:
            return 10 * kFoot;
        default:
            return 15 * kFoot;
    }
}

double GetEasaEdgeClearance(double wheelSpan, double wheelbase) {
    if (wheelSpan < 4.5)
        return 1.5;
    if (wheelSpan < 6.0)
        return 2.25;
    if (wheelSpan < 9.0 && wheelbase < 18.0)
        return 3.0;
    return 4.0;
}

int GetOmgwsBand(double wheelSpan) {
    if (wheelSpan < 4.5)
        return 0;
    if (wheelSpan < 6.0)
        return 1;
    if (wheelSpan < 9.0)
        return 2;
    return 3;
}

std::string GetOmgwsBandText(int band) {
    switch (band) {
        case 0:
            return "0-4.49 m";
        case 1:
            return "4.5-5.99 m";
        case 2:
            return "6.0-8.99 m";
        case 3:
            return "9.0-14.99 m";
        default:
            return "-";
    }
}

std::string GetTaxiwayDesignGroupText(int tdgKey) {
    if (tdgKey == 0)
        return "1A";
    if (tdgKey == 1)
        return "1B";
    if (tdgKey >= 2 && tdgKey <= 7)
        return std::to_string(tdgKey);
    return {};
}
