// Aerodrome reference codes of the three regulations: ICAO and EASA class aircraft by a code letter
// (A to F, VLA), the FAA by an airplane design group (I to VI, VLA) and a taxiway design group.
// Tables of the wing-tip clearances each class requires, main-gear-to-pavement-edge rules and the
// band texts of the outer main gear wheel span. All distances are metres; thresholds are strict
// less-than tests.
//
// Regulation codes: 0 ICAO, 1 FAA, 4 EASA, 3 the current regulation (always ICAO); others none.
#pragma once

#include <string>
#include <vector>

class CSODefDataAirplane;

namespace regulation {
constexpr int kIcao = 0;
constexpr int kFaa = 1;
constexpr int kCurrent = 3;
constexpr int kEasa = 4;
}  // namespace regulation

// The user's Regulation setting numbers the regulations differently from the classification codes.
namespace regulation_setting {
constexpr int kFaa = 0;
constexpr int kIcao = 1;
constexpr int kEasa = 2;
}  // namespace regulation_setting

struct SAerodromeCodeRow {
    int key;          // class index as stored in the airplane data; -1 ends a table
    double taxiway;   // wing-tip clearance on a taxiway (dimension code 47), m
    double taxilane;  // wing-tip clearance on a taxilane (dimension code 48), m
    double apron;     // wing-tip clearance on an apron (dimension code 49), m
    const char* label;
};

// The process-wide current-regulation selector that regulation code 3 stands for: ICAO from start-up,
// and nothing changes it.
inline constexpr int CurrentRegulation = regulation::kIcao;

// The value of CurrentRegulation.
int GetCurrentRegulation();
// The Regulation setting the program works with: the stored one when it is 0 FAA, 1 ICAO or 2 EASA,
// ICAO for any other value. Every reader of the setting goes through here (or the functions below),
// so a stored value out of range falls back to ICAO alike in the tree, the pages, the status bar and
// the Settings dialog.
int RegulationSettingInUse(int setting);
// The regulation code (0 ICAO, 1 FAA, 4 EASA) of the user's Regulation setting, which numbers them
// 0 FAA, 1 ICAO, 2 EASA; any other setting reads as ICAO.
int RegulationFromSetting(int setting);
// The classification code the tree labels follow for a Regulation setting: FAA 1, EASA 4, else 0.
int ClassificationFromSetting(int setting);
// "FAA", "ICAO" or "EASA" for a Regulation setting; "ICAO" for any other value.
std::string GetRegulationSettingName(int setting);
// The one writer of ClassificationCode: sets it from the user's Regulation setting.
void ApplyRegulationSetting(int setting);
std::string GetRegulationName(int regulation);
// "Code letter" for ICAO and EASA, "Group" for FAA; empty for an unknown regulation.
std::string GetCodeColumnTitle(int regulation);
std::vector<int> GetCodeKeys(int regulation);
std::string GetCodeRowText(int key, int regulation);
double GetCodeRowValue(int regulation, int key, int column);

double GetWingTipClearance(const CSODefDataAirplane& data, int dimensionCode, int regulation);
double GetWheelToEdgeClearance(const CSODefDataAirplane& data, int regulation);
double GetIcaoEdgeClearance(int icaoKey, double wheelbase);
double GetFaaTdgEdgeClearance(int tdgKey);
double GetEasaEdgeClearance(double wheelSpan, double wheelbase);
int GetOmgwsBand(double wheelSpan);
std::string GetOmgwsBandText(int band);
std::string GetTaxiwayDesignGroupText(int tdgKey);

// The outer main gear wheel span: twice the stored half span, doubled in single precision.
double GetOuterMainGearWheelSpan(const CSODefDataAirplane& data);
