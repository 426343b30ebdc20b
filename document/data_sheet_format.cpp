#include "document/data_sheet_format.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "document/vpe_table.h"
#include "geometry/unit_server.h"
#include "vehicles/library/data_base.h"

namespace {

constexpr double kPoundsPerKilogram = 2.2046226218487757;

// Groups of three digits from the right, the sign kept in front.
std::string WithThousandsSeparators(std::int64_t value) {
    const std::string digits = std::to_string(value < 0 ? -value : value);
    std::string grouped;
    const std::size_t first = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    grouped = digits.substr(0, first);
    for (std::size_t at = first; at < digits.size(); at += 3) {
        grouped += "," + digits.substr(at, 3);
    }
    return value < 0 ? "-" + grouped : grouped;
}

}  // namespace

std::string TextOrNoData(const std::string& text) {
    return text.empty() ? std::string("No data") : text;
}

SWeightFormat SWeightFormat::ForWeightUnit(int weightUnit) {
    return weightUnit == 0 ? SWeightFormat{1.0, 1} : SWeightFormat{kPoundsPerKilogram, 100};
}

std::string FormatWeight(std::int32_t weightKg, const SWeightFormat& format) {
    if (weightKg == 0) {
        return "-";
    }
    const double step = format.step > 0 ? format.step : 1;
    const double shown = step * std::trunc(static_cast<double>(weightKg) * format.factor / step);
    // Held inside 64 bits: a huge factor must not overflow the conversion.
    constexpr double kLimit = 9.0e18;
    const double held = std::isfinite(shown) ? std::clamp(shown, -kLimit, kLimit) : 0.0;
    return WithThousandsSeparators(static_cast<std::int64_t>(held));
}

std::string GetAngleUnitAbbreviation() {
    SUnitRequest request;
    request.request = kUnitRequestShortName + kUnitCategoryAngle;
    request.unit = kUnitCurrent;
    return GetUnitServer().Request(request).text;
}

std::string GetLengthUnitAbbreviation() {
    SUnitRequest request;
    request.request = kUnitRequestShortName + kUnitCategoryLength;
    request.unit = kUnitCurrent;
    return GetUnitServer().Request(request).text;
}

std::string IcaoDesignatorText(const CSODefDataBase& data) {
    return data.GetIcaoDesignator(std::string());
}

SVpeTableCell& FindCellByNumber(CVpeTable& table, unsigned n) {
    return table.FindCell(std::to_string(n));
}

SVpeTableCell& SetCell(CVpeTable& table, int row, int column, const std::string& text, int border, bool bold,
                       int alignment) {
    SVpeTableCell& cell = table.Cell(row, column);
    cell.text = text;
    cell.border = border;
    if (bold) {
        cell.styleFlags |= 1;
    }
    if (alignment != 0) {
        cell.alignment = alignment;
    }
    return cell;
}
