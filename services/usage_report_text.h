// The compact JSON text of a usage report, written straight from the report: the same bytes as
// JsonCpp's FastWriter gives for the report's JSON form (CHvUsageReport::WriteJson), members in the
// order the JSON library sorts them (by bytes), texts quoted by the library's own quoting. Packing a
// report this way skips building the JSON value, which costs more than the compression itself.
#pragma once

#include <string>

namespace Hv {
class CHvUsageReport;
}

// The text of the report's JSON form, or of {"UsageReport": form} when `wrapped`, ending in a line
// feed. False (text empty) when a text of the report holds a zero byte, which only the JSON value
// route writes faithfully.
bool WriteUsageReportText(const Hv::CHvUsageReport& report, bool wrapped, std::string& text);
