// The airplane data table of the general page (one airplane) and of the compare page (up to five):
// classification under the chosen regulation, designators, main dimensions, turning figures,
// weights and seats, one value column per airplane. Rows no airplane can fill are left out.
#include "document/airplane_data_table.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <vector>

#include "document/data_sheet_format.h"
#include "document/vpe_table.h"
#include "document/zephra_doc.h"
#include "geometry/unit_client.h"
#include "geometry/unit_server.h"
#include "vehicles/library/aerodrome_codes.h"
#include "vehicles/library/data_airplane.h"

namespace {

constexpr int kValuePart = 16;
constexpr unsigned kNoUnitSuffix = 0x1000;
constexpr COLORREF kSectionBackground = 0xE6E6E6;
constexpr COLORREF kCompareHeaderBackground = 0xC0C0C0;

// The utf-8 characters of a text, one string each.
std::vector<std::string> Characters(const std::string& text) {
    std::vector<std::string> characters;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = 1;
        const auto lead = static_cast<unsigned char>(text[at]);
        if (lead >= 0xF0) {
            length = 4;
        } else if (lead >= 0xE0) {
            length = 3;
        } else if (lead >= 0xC0) {
            length = 2;
        }
        length = std::min(length, text.size() - at);
        characters.push_back(text.substr(at, length));
        at += length;
    }
    return characters;
}

std::string Join(const std::vector<std::string>& characters, std::size_t from, std::size_t to) {
    std::string text;
    for (std::size_t i = from; i < to && i < characters.size(); ++i) {
        text += characters[i];
    }
    return text;
}

double MainValue(const CSODefDataAirplane& data, std::size_t offset) {
    return data.m_mainBlock.GetFloat(offset);
}

double SymmetricThrustAngle(const CSODefDataAirplane& data) {
    return UsableSteeringAngle(MainValue(data, airplane_main::kSymmetricThrustSteering));
}

bool HasNoseGear(const CSODefDataAirplane& data) {
    return data.GetValue(11, kValuePart) > 0.0;
}

std::string LengthUnitName() {
    return GetLengthUnitAbbreviation();
}

// One row of the table: its label and unit cells, and how each airplane's value cell is filled.
struct SRow {
    enum EKind { kValue, kSection, kGroup, kFootnote };  // kGroup: a group of rows within a section
    EKind kind = kValue;
    std::string label;
    std::string unit;  // empty: the column's default text
    std::function<std::string(const CSODefDataAirplane&)> value;
    int alignment = 0;         // kAlignCentre; 0 the column's
    bool valueWritten = true;  // false: the header rows whose value cell stays empty
};

SRow Section(const std::string& label, bool valueWritten) {
    SRow row;
    row.kind = SRow::kSection;
    row.label = label;
    row.valueWritten = valueWritten;
    row.value = [](const CSODefDataAirplane&) { return std::string(" "); };
    return row;
}

// The heading of a group of rows within a section: no unit and no values.
SRow Group(const std::string& label) {
    SRow row;
    row.kind = SRow::kGroup;
    row.label = label;
    row.unit = " ";
    row.value = [](const CSODefDataAirplane&) { return std::string(" "); };
    return row;
}

SRow Centred(const std::string& label, std::function<std::string(const CSODefDataAirplane&)> value) {
    SRow row;
    row.label = label;
    row.unit = " ";
    row.value = std::move(value);
    row.alignment = kAlignCentre;
    return row;
}

SRow Length(const std::string& label, std::function<std::string(const CSODefDataAirplane&)> value) {
    SRow row;
    row.label = label;
    row.value = std::move(value);
    return row;
}

SRow Plain(const std::string& label, const std::string& unit,
           std::function<std::string(const CSODefDataAirplane&)> value) {
    SRow row;
    row.label = label;
    row.unit = unit;
    row.value = std::move(value);
    return row;
}

std::string OmgwsText(const CSODefDataAirplane& data) {
    const double span = 2.0 * MainValue(data, airplane_main::kHalfMainGearSpan);
    return span > 0.0 ? GetOmgwsBandText(GetOmgwsBand(span)) : std::string("-");
}

// The text of a classification the airplane's library entry gives; "-" when it gives none (an
// absent property would otherwise read as key 0, the smallest class).
std::string CodeText(const CSODefDataAirplane& d, std::uint16_t property,
                     const std::function<std::string(int key)>& text) {
    return d.HasIntProperty(property) ? text(d.GetIntProperty(property, 0)) : std::string("-");
}

// The three classifications, the one of the user's Regulation setting first.
void AddClassificationRows(std::vector<SRow>& rows, int regulationSetting, bool newIcao) {
    const auto codeRow = [](std::uint16_t property, int regulationCode) {
        return [=](const CSODefDataAirplane& d) {
            return CodeText(d, property, [=](int key) { return GetCodeRowText(key, regulationCode); });
        };
    };
    const auto faa = [&] {
        rows.push_back(Centred("FAA ADG", codeRow(data_property::kFaaAdg, regulation::kFaa)));
        rows.push_back(Centred("FAA TDG", [](const CSODefDataAirplane& d) {
            return CodeText(d, data_property::kFaaTdg, GetTaxiwayDesignGroupText);
        }));
    };
    const auto icao = [&] {
        rows.push_back(
            Centred("ICAO Code letter", codeRow(data_property::kIcaoCodeLetter, regulation::kIcao)));
        if (newIcao) {
            rows.push_back(Centred("ICAO OMGWS", OmgwsText));
        }
    };
    const auto easa = [&] {
        rows.push_back(
            Centred("EASA Code letter", codeRow(data_property::kEasaCodeLetter, regulation::kEasa)));
        rows.push_back(Centred("EASA OMGWS", OmgwsText));
    };
    switch (RegulationFromSetting(regulationSetting)) {
        case regulation::kFaa:
            faa(), icao(), easa();
            break;
        case regulation::kEasa:
            easa(), icao(), faa();
            break;
        default:
            icao(), easa(), faa();
            break;
    }
}

std::string AngleText(double angle) {
    return FormatAngle(kNoUnitSuffix, angle);
}

// The three turning rows at one angle; airplanes without `present` show "-" in all three, and with
// `angleNeedsNoseGear` an airplane without a nose gear shows "-" for the angle itself. An angle the
// library lacks shows "-", and so do the radii that would follow from it.
void AddTurningRows(std::vector<SRow>& rows, const std::string& indent,
                    const std::function<bool(const CSODefDataAirplane&)>& present,
                    const std::function<double(const CSODefDataAirplane&)>& angleOf,
                    bool angleNeedsNoseGear) {
    const std::string angleUnit = "(" + GetAngleUnitAbbreviation() + ")";
    const std::string lengthUnit = "(" + LengthUnitName() + ")";
    rows.push_back(Plain(indent + "Nose gear angle, max", angleUnit, [=](const CSODefDataAirplane& d) {
        // An angle the library lacks is stored as 0.
        if (!present(d) || (angleNeedsNoseGear && !HasNoseGear(d)) || !(angleOf(d) > 0.0)) {
            return std::string("-");
        }
        return AngleText(angleOf(d));
    }));
    rows.push_back(
        Plain(indent + "Nose gear turning radius, min", lengthUnit, [=](const CSODefDataAirplane& d) {
            if (!present(d)) {
                return std::string("-");
            }
            const double angle = angleOf(d);
            return TurningRadiusText(angle, NoseGearTurningRadius(d, angle));
        }));
    rows.push_back(
        Plain(indent + "Outer wing turning radius, min", lengthUnit, [=](const CSODefDataAirplane& d) {
            if (!present(d)) {
                return std::string("-");
            }
            const double angle = angleOf(d);
            return TurningRadiusText(angle, OuterWingTurningRadius(d, angle));
        }));
}

double MaxAngle(const CSODefDataAirplane& d) {
    return d.GetValue(6, kValuePart);
}

// What the selected airplanes have between them: rows no airplane can fill are left out.
struct STableContent {
    bool iata = false;
    bool icao = false;
    bool wake = false;
    bool weights = false;
    bool seats = false;
    bool asymmetric = false;  // a figure for the turn with asymmetric thrust

    static STableContent Of(const std::vector<const CSODefDataAirplane*>& airplanes) {
        STableContent content;
        for (const CSODefDataAirplane* d : airplanes) {
            content.iata = content.iata || !d->m_iataTypeCode.empty();
            content.icao = content.icao || !d->m_icaoDesignator.empty();
            content.wake = content.wake || !d->m_wakeCategory.empty();
            content.weights = content.weights || d->HasIntProperty(data_property::kMaxTakeOffWeight) ||
                              d->HasIntProperty(data_property::kMaxTaxiWeight) ||
                              d->HasIntProperty(data_property::kMaxLandingWeight);
            content.seats = content.seats || d->GetIntProperty(data_property::kMaxSeats, 0) != 0;
            content.asymmetric = content.asymmetric || SymmetricThrustAngle(*d) > 0.0;
        }
        return content;
    }
};

void AddDesignatorRows(std::vector<SRow>& rows, const STableContent& content) {
    if (content.iata) {
        rows.push_back(Centred("IATA Type code",
                               [](const CSODefDataAirplane& d) { return TextOrNoData(d.m_iataTypeCode); }));
    }
    if (content.icao) {
        rows.push_back(Centred("ICAO Designator",
                               [](const CSODefDataAirplane& d) { return TextOrNoData(d.m_icaoDesignator); }));
    }
    if (content.wake) {
        rows.push_back(Centred("ICAO Wake Turbulence Category",
                               [](const CSODefDataAirplane& d) { return TextOrNoData(d.m_wakeCategory); }));
    }
}

void AddMainDimensionRows(std::vector<SRow>& rows) {
    rows.push_back(Section("Main dimensions", false));
    const auto value = [](int code, double factor = 1.0) {
        return [code, factor](const CSODefDataAirplane& d) {
            return TableLengthText(factor * d.GetValue(code, kValuePart));
        };
    };
    const auto tailFull = [](const CSODefDataAirplane& d) {
        return d.m_secondBlock.GetFloat(airplane_second::kTailHeightFull);
    };
    rows.push_back(Length("Overall length", value(10)));
    rows.push_back(Length("Wingspan", value(18, 2.0)));
    rows.push_back(Length("Tail height, full", [=](const CSODefDataAirplane& d) {
        return tailFull(d) == 0.0f ? std::string("-") : TableLengthText(tailFull(d));
    }));
    rows.push_back(Length("Tail height, empty", [=](const CSODefDataAirplane& d) {
        return tailFull(d) == 0.0f
                   ? std::string("-")
                   : TableLengthText(d.m_secondBlock.GetFloat(airplane_second::kTailHeightEmpty));
    }));
    rows.push_back(Length("Wheelbase", [](const CSODefDataAirplane& d) {
        return TableLengthText(d.GetValue(11, kValuePart) - d.GetValue(12, kValuePart));
    }));
    rows.push_back(Length("Nose to nose gear", [](const CSODefDataAirplane& d) {
        return HasNoseGear(d) ? TableLengthText(d.GetValue(17, kValuePart) - d.GetValue(11, kValuePart))
                              : std::string("-");
    }));
    rows.push_back(Length("Nose to main gear center", value(17)));
    rows.push_back(Length("Cockpit to main gear center", value(13)));
    rows.push_back(Length("Main gear span", [](const CSODefDataAirplane& d) {
        return TableLengthText(2.0 * MainValue(d, airplane_main::kHalfMainGearSpan));
    }));
    rows.push_back(Length("Engine span, outer", [](const CSODefDataAirplane& d) {
        const double half = MainValue(d, airplane_main::kRefPointY);
        return half > 0.0 ? TableLengthText(2.0 * half) : std::string("-");
    }));
}

// The turning rows: one set at the maximum angle, or, when an airplane has a figure for the turn
// with asymmetric thrust, a set for each way of turning.
void AddTurningSection(std::vector<SRow>& rows, bool asymmetric) {
    rows.push_back(Section("Turning characteristics", false));
    const auto always = [](const CSODefDataAirplane&) { return true; };
    if (!asymmetric) {
        AddTurningRows(rows, "", always, MaxAngle, true);
        return;
    }
    const auto hasSymmetric = [](const CSODefDataAirplane& d) { return SymmetricThrustAngle(d) > 0.0; };
    rows.push_back(Group("With symmetric thrust/no diff. braking"));
    // Airplanes without a figure for symmetric thrust show their short-form values here.
    const auto symmetricAngle = [=](const CSODefDataAirplane& d) {
        return hasSymmetric(d) ? SymmetricThrustAngle(d) : MaxAngle(d);
    };
    AddTurningRows(rows, "     ", always, symmetricAngle, true);
    rows.push_back(Group("With asymmetric thrust/diff. braking"));
    AddTurningRows(rows, "     ", hasSymmetric, MaxAngle, false);
}

void AddWeightRows(std::vector<SRow>& rows, int weightUnit) {
    const std::string unit = weightUnit == 0 ? "(kg)" : "(lb*)";
    const SWeightFormat format = SWeightFormat::ForWeightUnit(weightUnit);
    rows.push_back(Section("Weights", true));
    const auto weight = [=](std::uint16_t key) {
        return [=](const CSODefDataAirplane& d) { return FormatWeight(d.GetIntProperty(key, 0), format); };
    };
    rows.push_back(Plain("Maximum Taxi Weight (MTW)", unit, weight(data_property::kMaxTaxiWeight)));
    rows.push_back(Plain("Maximum Take-Off Weight (MTOW)", unit, weight(data_property::kMaxTakeOffWeight)));
    rows.push_back(Plain("Maximum Landing Weight (MLW)", unit, weight(data_property::kMaxLandingWeight)));
}

void AddSeatRows(std::vector<SRow>& rows) {
    rows.push_back(Section("Other", true));
    rows.push_back(Plain("Seating capacity, max", " ", [](const CSODefDataAirplane& d) {
        const int seats = d.GetIntProperty(data_property::kMaxSeats, 0);
        return seats != 0 ? std::to_string(seats) : std::string("-");
    }));
}

// The rows of the table, in order.
std::vector<SRow> TableRows(const STableContent& content, const SDocSettings& settings, bool newIcao) {
    std::vector<SRow> rows;
    rows.push_back(Section("Classification", false));
    AddClassificationRows(rows, settings.m_nRegulation, newIcao);
    AddDesignatorRows(rows, content);
    AddMainDimensionRows(rows);
    AddTurningSection(rows, content.asymmetric);
    if (content.weights) {
        AddWeightRows(rows, settings.m_nWeightUnit);
    }
    if (content.seats) {
        AddSeatRows(rows);
    }
    if (content.weights && settings.m_nWeightUnit == 1) {
        SRow row;
        row.kind = SRow::kFootnote;
        row.label = "*Converted from kg value published by manufacturer.";
        row.valueWritten = false;
        rows.push_back(row);
    }
    return rows;
}

// The label and unit columns, and the compare form's empty corner above them.
void SetUpColumns(CVpeTable& table, bool compare) {
    // A part of the table continued elsewhere repeats the labels, the units and the airplanes' names.
    table.SetHeadings(compare ? 1 : 0, 2);
    table.Column(0).border = kBorderOpenRight;
    table.Column(1).border = kBorderOpenLeft;
    table.Column(1).alignment = kAlignRight;
    table.Column(1).defaultText = "(" + LengthUnitName() + ")";
    if (compare) {
        SVpeTableCell& corner = table.Cell(0, 0);
        corner.text = " ";
        corner.border = kBorderBottom;
        SVpeTableCell& unitHead = table.Cell(0, 1);
        unitHead.text = " ";
        unitHead.border = kBorderRightBottom;
    }
}

// Labels and units from `firstRow` on; sections are boxed on grey and numbered by their key, the
// footnote carries the number after the last section. Sections and the groups within them are
// marked as the headings of their rows. Returns the number of sections.
unsigned WriteLabels(CVpeTable& table, const std::vector<SRow>& rows, int firstRow) {
    unsigned section = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const SRow& row = rows[i];
        const int r = firstRow + static_cast<int>(i);
        SVpeTableCell& label = table.Cell(r, 0);
        label.text = row.label;
        if (row.kind == SRow::kSection) {
            label.styleFlags |= kStyleBold;
            label.background = kSectionBackground;
            label.backgroundSet = 1;
            label.border = kBorderBox;
            label.key = std::to_string(section++);
            table.SetGroupHeading(static_cast<std::size_t>(r), 1);
        } else if (row.kind == SRow::kFootnote) {
            label.border = kBorderTop;
            label.key = std::to_string(section);
            table.SetUnitNote(static_cast<std::size_t>(r));
        } else {
            table.Cell(r, 1).text = row.unit;
            if (row.kind == SRow::kGroup) {
                table.SetGroupHeading(static_cast<std::size_t>(r), 2);
            }
        }
    }
    return section;
}

// The compare form's header cell of an airplane: its name on one or two lines, bold, centred, in
// its compare colour on grey, and the click id that picks it.
void WriteCompareHeader(CVpeTable& table, const CSODefDataAirplane& airplane, int column, COLORREF colour) {
    SVpeTableCell& head = table.Cell(0, column);
    head.text = SplitHeaderName(airplane.m_objectInfo.Name);
    head.styleFlags |= kStyleBold;
    head.clickId = column - 1;
    head.background = kCompareHeaderBackground;
    head.backgroundSet = 1;
    head.alignment = kAlignCentre;
    head.red = static_cast<std::uint8_t>(colour & 0xFF);
    head.green = static_cast<std::uint8_t>((colour >> 8) & 0xFF);
    head.blue = static_cast<std::uint8_t>((colour >> 16) & 0xFF);
}

// One airplane's value column, right-aligned unless the row centres its value.
void WriteValues(CVpeTable& table, const std::vector<SRow>& rows, const CSODefDataAirplane& airplane,
                 int column, int firstRow) {
    table.Column(column).alignment = kAlignRight;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const SRow& row = rows[i];
        if (!row.valueWritten) {
            continue;
        }
        SVpeTableCell& cell = table.Cell(firstRow + static_cast<int>(i), column);
        cell.text = row.value(airplane);
        if (row.alignment != 0) {
            cell.alignment = row.alignment;
        }
    }
}

// Section headers and the footnote span the table.
void SpanSections(CVpeTable& table, unsigned sections) {
    for (unsigned s = 0; s <= sections; ++s) {
        SVpeTableCell& cell = FindCellByNumber(table, s);
        if (cell.owner == nullptr) {
            continue;
        }
        cell.joined = 1;
        table.MergeRun(cell, SVpeTableCell::kToLastColumn);
    }
}

}  // namespace

double OuterWingTurningRadius(const CSODefDataAirplane& data, double angle) {
    const double r = data.GetValue(5, kValuePart) / std::tan(angle);
    const double dx = data.GetValue(19, kValuePart);
    const double dy = data.GetValue(18, kValuePart) + r;
    if (dx == 0.0 && dy == 0.0) {
        return 0.0;
    }
    return std::sqrt(dx * dx + dy * dy);
}

double NoseGearTurningRadius(const CSODefDataAirplane& data, double angle) {
    return data.GetValue(5, kValuePart) / std::sin(angle);
}

std::string TableLengthText(double metres) {
    return metres == 0.0 ? std::string("-") : FormatLength(kNoUnitSuffix, metres);
}

std::string TurningRadiusText(double angle, double radius) {
    if (!(angle > 0.0) || !std::isfinite(radius)) {
        return "-";
    }
    return FormatLength(kNoUnitSuffix, radius);
}

std::string SplitHeaderName(const std::string& name) {
    const std::vector<std::string> chars = Characters(name);
    const std::size_t length = chars.size();
    if (length < 10) {
        return name;
    }
    std::size_t firstSpace = length;
    std::size_t lastSlash = length;
    for (std::size_t i = 0; i < length; ++i) {
        if (chars[i] == " " && firstSpace == length) {
            firstSpace = i;
        }
        if (chars[i] == "/") {
            lastSlash = i;
        }
    }
    const std::size_t middle = length / 2;
    if (firstSpace != length && firstSpace > 0) {
        std::size_t best = firstSpace;
        for (std::size_t i = firstSpace; i < length; ++i) {
            const auto distance = [&](std::size_t at) { return at > middle ? at - middle : middle - at; };
            if (chars[i] == " " && distance(i) < distance(best)) {
                best = i;
            }
        }
        return Join(chars, 0, best) + "\n" + Join(chars, best + 1, length);
    }
    if (lastSlash != length && lastSlash > middle) {
        return Join(chars, 0, lastSlash) + "\n" + Join(chars, lastSlash, length);
    }
    return name;
}

bool CZephraDoc::BuildAirplaneDataTable(CVpeTable& table, bool compare) {
    std::vector<const CSODefDataAirplane*> airplanes;
    for (const auto& data : m_airplanes) {
        if (const auto* airplane = dynamic_cast<const CSODefDataAirplane*>(data.get())) {
            airplanes.push_back(airplane);
        }
    }
    int newIcaoValue = 0;
    const std::string newIcaoText = GetLibraryProperty("ZPHNewICAO");
    std::from_chars(newIcaoText.data(), newIcaoText.data() + newIcaoText.size(), newIcaoValue);
    const std::vector<SRow> rows = TableRows(STableContent::Of(airplanes), m_settings, newIcaoValue != 0);

    const int firstRow = compare ? 1 : 0;
    SetUpColumns(table, compare);
    const unsigned sections = WriteLabels(table, rows, firstRow);
    for (std::size_t a = 0; a < airplanes.size(); ++a) {
        const int column = 2 + static_cast<int>(a);
        if (compare) {
            WriteCompareHeader(table, *airplanes[a], column,
                               m_settings.m_crCompare[std::min<std::size_t>(a, 4)]);
        }
        WriteValues(table, rows, *airplanes[a], column, firstRow);
    }
    SpanSections(table, sections);
    return true;
}
