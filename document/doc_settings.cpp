/*
 * Reads and writes the document's display settings as numbers under one settings key. Reading
 * starts from the SDocSettings defaults and takes each number that reads back successfully. The
 * unit values are then forced back into their sets. Writing gathers every value into one list for
 * a single WriteValues call.
 */
#include "document/doc_settings.h"

#include <string>
#include <utility>
#include <vector>

#include "platform/registry/settings_hive.h"

namespace {

// Any result other than kOk returns the fallback, so the zero that `value` starts with is never
// returned for a missing name.
std::uint32_t ReadOr(const settings::Key& key, const char* name, std::uint32_t fallback) {
    std::uint32_t value = 0;
    return key.ReadNumber(name, value) == settings::Result::kOk ? value : fallback;
}

// The int fallback goes through uint32 and back, so a default survives unchanged when nothing is
// stored.
int ReadIntOr(const settings::Key& key, const char* name, int fallback) {
    return static_cast<int>(ReadOr(key, name, static_cast<std::uint32_t>(fallback)));
}

std::string CompareColorName(std::size_t i) {
    return "CompareColor" + std::to_string(i + 1);
}

}  // namespace

SDocSettings ReadDocSettings(const settings::Key& key) {
    SDocSettings values;
    values.m_nRegulation = ReadIntOr(key, "Regulation", values.m_nRegulation);
    const int dist = ReadIntOr(key, "DistUnit", values.m_nDistUnit);
    // A stored value outside the set, such as 3, becomes 1, not the value read before.
    values.m_nDistUnit = (dist == 1 || dist == 2 || dist == 4 || dist == 5) ? dist : 1;
    const int vel = ReadIntOr(key, "VelUnit", values.m_nVelUnit);
    // A stored 14 or 10 becomes 11.
    values.m_nVelUnit = (vel < 11 || vel > 13) ? 11 : vel;
    // kg and lb are the only weight units: any other stored value reads as kg, as the Settings dialog
    // shows it, rather than as lb in the pages.
    values.m_nWeightUnit = ReadIntOr(key, "WeightUnit", values.m_nWeightUnit) == 1 ? 1 : 0;
    // Only a stored 1 means filled; a stored 2 reads as false, while a missing value falls back to
    // 1 and so to true.
    values.m_bCompareFilled = ReadOr(key, "CompareFilled", 1) == 1;
    for (std::size_t i = 0; i < values.m_crCompare.size(); ++i) {
        // Index 0 reads "CompareColor1", so the names count from 1.
        values.m_crCompare[i] = ReadOr(key, CompareColorName(i).c_str(), values.m_crCompare[i]);
    }
    values.m_crFill = ReadOr(key, "FillColor", values.m_crFill);
    values.m_crAirplane = ReadOr(key, "AirplaneColor", values.m_crAirplane);
    return values;
}

settings::Result WriteDocSettings(settings::Key& key, const SDocSettings& values) {
    auto number = [](std::uint32_t n) { return settings::Value{n}; };
    std::vector<std::pair<std::string, settings::Value>> stored = {
        {"Regulation", number(static_cast<std::uint32_t>(values.m_nRegulation))},
        {"DistUnit", number(static_cast<std::uint32_t>(values.m_nDistUnit))},
        {"VelUnit", number(static_cast<std::uint32_t>(values.m_nVelUnit))},
        {"WeightUnit", number(static_cast<std::uint32_t>(values.m_nWeightUnit))},
        {"CompareFilled", number(values.m_bCompareFilled ? 1u : 0u)},
    };
    for (std::size_t i = 0; i < values.m_crCompare.size(); ++i) {
        stored.emplace_back(CompareColorName(i), number(values.m_crCompare[i]));
    }
    stored.emplace_back("FillColor", number(values.m_crFill));
    stored.emplace_back("AirplaneColor", number(values.m_crAirplane));
    // All values go to the key in one call; a partial list would break the all-or-nothing write.
    return key.WriteValues(stored);
}
