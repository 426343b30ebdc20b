// Helpers of the jet-blast page that tests reach directly.
#pragma once

#include <set>

class CSODefJetBlastTable;

// Blast speeds of the velocity sub-types 0 to 7, m/s.
inline constexpr double kJetBlastSpeeds[] = {15.6, 22.2, 44.5, 66.7, 88.9, 111.1, 134.2, 178.9};
inline constexpr int kJetBlastSpeedCount = 8;

// The distinct velocity sub-types (bits 4-7 of the keys) of all entries, ascending.
std::set<int> CollectJetBlastSubTypes(const CSODefJetBlastTable& entries);
