// Small formatting helpers the data-sheet page builders share: texts of missing values, weights
// with rounding and thousands separators, the angle unit's short name, the ICAO designator, and
// finding a table cell by a running number.
#pragma once

#include <cstdint>
#include <string>

class CSODefDataBase;
class CVpeTable;
struct SVpeTableCell;

// The text itself, or "No data" when it is empty (a blank is a text).
std::string TextOrNoData(const std::string& text);

// The conversion of a weight in kg to the shown unit and the step it is rounded down to.
struct SWeightFormat {
    double factor = 1.0;  // shown unit per kg
    int step = 1;         // the shown value is a multiple of this

    // kg (weight unit setting 0) or pounds (any other setting), rounded to 100 lb.
    static SWeightFormat ForWeightUnit(int weightUnit);
};

// "-" for 0; otherwise step * trunc(weight * factor / step) with "," between groups of three digits.
std::string FormatWeight(std::int32_t weightKg, const SWeightFormat& format);

// The short name of the current angle unit ("deg" with the document's units).
std::string GetAngleUnitAbbreviation();
// The short name of the current length unit ("m", "ft", ...).
std::string GetLengthUnitAbbreviation();

// The data object's ICAO type designator; empty when it has none.
std::string IcaoDesignatorText(const CSODefDataBase& data);

// The cell whose key is n in decimal, or the table's default cell.
SVpeTableCell& FindCellByNumber(CVpeTable& table, unsigned n);
// Fills the cell at (row, column) with the text and border code; bold sets style flag 1, and an
// alignment other than 0 replaces the cell's own.
SVpeTableCell& SetCell(CVpeTable& table, int row, int column, const std::string& text, int border,
                       bool bold = false, int alignment = 0);
