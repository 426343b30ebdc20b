#include "platform/printengine/page_setup.h"

#include <json/json.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <system_error>

namespace printengine {

namespace {

struct PaperEntry {
    const char* name;
    PaperSize size;
};

constexpr PaperEntry kPapers[] = {
    {"A0", {8410, 11890}},    {"A1", {5940, 8410}},    {"A2", {4200, 5940}},      {"A3", {2970, 4200}},
    {"A4", {2100, 2970}},     {"A5", {1480, 2100}},    {"B0", {10000, 14140}},    {"B1", {7070, 10000}},
    {"B2", {5000, 7070}},     {"B3", {3530, 5000}},    {"B4", {2500, 3530}},      {"B5", {1760, 2500}},
    {"Letter", {2159, 2794}}, {"Legal", {2159, 3556}}, {"Tabloid", {2794, 4318}},
};

// A whole number of 0.1 mm from a JSON member; nullopt when it is none.
std::optional<std::int32_t> TenthsOf(const Json::Value& value) {
    if (!value.isInt() || value.asInt() <= 0 || value.asInt() > kLongestPaperSide) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value.asInt());
}

constexpr std::string_view kCustomPrefix = "Custom.";

// A side as the user gave it: at most `decimals` decimals, no trailing zeros, in the C locale.
std::string SideText(double value, int decimals) {
    char text[32];
    const std::to_chars_result written =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    std::string side(text, written.ptr);
    if (side.find('.') != std::string::npos) {
        side.erase(side.find_last_not_of('0') + 1);
        if (side.back() == '.') {
            side.pop_back();
        }
    }
    return side;
}

int DecimalsOf(LengthUnit unit) {
    return unit == LengthUnit::kInch ? 2 : 1;
}

const char* UnitText(LengthUnit unit) {
    return unit == LengthUnit::kInch ? "in" : "mm";
}

// A side of a custom paper's name: a positive number of at most a few digits.
std::optional<double> SideOf(std::string_view text) {
    double value = 0;
    const std::from_chars_result read = std::from_chars(text.data(), text.data() + text.size(), value);
    if (read.ec != std::errc() || read.ptr != text.data() + text.size() || !(value > 0) || value > 1e6) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::string CustomPaperName(const CustomPaper& paper) {
    const int decimals = DecimalsOf(paper.unit);
    return std::string(kCustomPrefix) + SideText(paper.width, decimals) + "x" +
           SideText(paper.height, decimals) + UnitText(paper.unit);
}

std::optional<CustomPaper> CustomPaperOf(std::string_view paperName) {
    if (paperName.substr(0, kCustomPrefix.size()) != kCustomPrefix ||
        paperName.size() < kCustomPrefix.size() + 2) {
        return std::nullopt;
    }
    std::string_view sides = paperName.substr(kCustomPrefix.size());
    CustomPaper paper;
    const std::string_view unit = sides.substr(sides.size() - 2);
    if (unit == "mm") {
        paper.unit = LengthUnit::kMillimetre;
    } else if (unit == "in") {
        paper.unit = LengthUnit::kInch;
    } else {
        return std::nullopt;
    }
    sides.remove_suffix(2);
    const std::size_t by = sides.find('x');
    if (by == std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<double> width = SideOf(sides.substr(0, by));
    const std::optional<double> height = SideOf(sides.substr(by + 1));
    if (!width || !height) {
        return std::nullopt;
    }
    paper.width = *width;
    paper.height = *height;
    return paper;
}

PaperSize SizeOf(const CustomPaper& paper) {
    const double tenthsPerUnit = paper.unit == LengthUnit::kInch ? 254.0 : 10.0;
    return PaperSize{static_cast<std::int32_t>(std::lround(paper.width * tenthsPerUnit)),
                     static_cast<std::int32_t>(std::lround(paper.height * tenthsPerUnit))};
}

std::string MillimetreText(std::int32_t tenths) {
    return std::to_string(tenths / 10) + (tenths % 10 != 0 ? "." + std::to_string(tenths % 10) : "");
}

std::string LengthText(std::int32_t tenths, LengthUnit unit) {
    return unit == LengthUnit::kInch ? SideText(tenths / 254.0, DecimalsOf(unit)) : MillimetreText(tenths);
}

std::string PaperText(const PageSetup& setup) {
    if (const std::optional<CustomPaper> custom = CustomPaperOf(setup.paper)) {
        const int decimals = DecimalsOf(custom->unit);
        return "\"Custom\" (" + SideText(custom->width, decimals) + " x " +
               SideText(custom->height, decimals) + " " + UnitText(custom->unit) + ")";
    }
    const PaperSize size = PortraitSize(setup.paperSize);
    return "\"" + setup.paper + "\" (" + MillimetreText(size.width) + " x " + MillimetreText(size.height) +
           " mm)";
}

std::optional<PaperSize> PaperSizeOf(std::string_view paperName) {
    for (const PaperEntry& entry : kPapers) {
        if (paperName == entry.name) {
            return entry.size;
        }
    }
    return std::nullopt;
}

std::vector<std::string> CommonPaperNames() {
    std::vector<std::string> names;
    for (const PaperEntry& entry : kPapers) {
        names.emplace_back(entry.name);
    }
    return names;
}

PaperSize PortraitSize(PaperSize size) {
    if (size.width > size.height) {
        std::swap(size.width, size.height);
    }
    return size;
}

bool PaperTakesPages(PaperSize size) {
    size = PortraitSize(size);
    return size.width >= kSmallestPaper.width && size.height >= kSmallestPaper.height &&
           size.height <= kLongestPaperSide;
}

PageSetup PaperSetup(std::string_view paperName, Orientation orientation) {
    PageSetup setup;
    if (const std::optional<PaperSize> size = PaperSizeOf(paperName)) {
        setup.paper = std::string(paperName);
        setup.paperSize = *size;
    }
    setup.orientation = orientation;
    return setup;
}

PaperSize PageSizeOf(const PageSetup& setup) {
    PaperSize size = PortraitSize(setup.paperSize);
    if (setup.orientation == Orientation::kLandscape) {
        std::swap(size.width, size.height);
    }
    return size;
}

std::string SetupToBytes(const PageSetup& setup) {
    Json::Value root(Json::objectValue);
    root["printer"] = setup.printer;
    root["paper"] = setup.paper;
    root["width"] = setup.paperSize.width;
    root["height"] = setup.paperSize.height;
    root["orientation"] = setup.orientation == Orientation::kLandscape ? "landscape" : "portrait";
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, root);
}

std::optional<PageSetup> SetupFromBytes(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > kMaxSetupBytes) {
        return std::nullopt;
    }
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    try {
        if (!reader->parse(bytes.data(), bytes.data() + bytes.size(), &root, &errors) || !root.isObject()) {
            return std::nullopt;
        }
    } catch (const Json::Exception&) {
        return std::nullopt;  // the reader throws when the nesting passes its stack limit
    }
    const Json::Value& printer = root["printer"];
    const Json::Value& paper = root["paper"];
    const Json::Value& orientation = root["orientation"];
    if (!printer.isString() || !paper.isString() || !orientation.isString()) {
        return std::nullopt;
    }
    PageSetup setup;
    setup.printer = printer.asString();
    setup.paper = paper.asString();
    if (root.isMember("width") || root.isMember("height")) {
        const std::optional<std::int32_t> width = TenthsOf(root["width"]);
        const std::optional<std::int32_t> height = TenthsOf(root["height"]);
        if (!width || !height) {
            return std::nullopt;
        }
        setup.paperSize = PortraitSize(PaperSize{*width, *height});
    } else if (const std::optional<PaperSize> known = PaperSizeOf(setup.paper)) {
        setup.paperSize = *known;  // stored before papers were kept with their size
    } else {
        return std::nullopt;
    }
    if (!PaperTakesPages(setup.paperSize)) {
        return std::nullopt;
    }
    const std::string orientationText = orientation.asString();
    if (orientationText == "landscape") {
        setup.orientation = Orientation::kLandscape;
    } else if (orientationText == "portrait") {
        setup.orientation = Orientation::kPortrait;
    } else {
        return std::nullopt;
    }
    return setup;
}

}  // namespace printengine
