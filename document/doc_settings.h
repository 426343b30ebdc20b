// SDocSettings: the twelve display settings of the document, kept as numbers under the user's
// application key. Reading takes the default of every value that is missing or holds another type
// and corrects unit values outside their sets; writing stores all twelve at once.
#pragma once

#include <array>
#include <cstdint>

#include "platform/registry/settings_result.h"

namespace settings {
class Key;
}

using COLORREF = std::uint32_t;  // 0x00BBGGRR

struct SDocSettings {
    int m_nRegulation = 1;         // 0 FAA, 1 ICAO, 2 EASA
    int m_nDistUnit = 1;           // length unit of the unit service: 1, 2, 4 or 5
    int m_nVelUnit = 11;           // speed unit of the unit service: 11 to 13
    int m_nWeightUnit = 0;         // 0 kg, 1 lb
    bool m_bCompareFilled = true;  // compared outlines drawn filled
    std::array<COLORREF, 5> m_crCompare{0x0000C0, 0x00C000, 0xFF0000, 0xFF00FF, 0x000000};
    COLORREF m_crFill = 0xC0C0C0;      // fill of the drawings
    COLORREF m_crAirplane = 0x000000;  // airplane outlines
};

// The settings stored under the key, with defaults and corrections.
SDocSettings ReadDocSettings(const settings::Key& key);
// Writes all twelve values in one change of the hive: a file holds either all of them or none.
settings::Result WriteDocSettings(settings::Key& key, const SDocSettings& values);
