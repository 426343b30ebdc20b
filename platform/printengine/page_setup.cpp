#include "platform/printengine/page_setup.h"

#include <json/json.h>

#include <algorithm>
#include <memory>

namespace printengine {

namespace {

struct PaperEntry {
    const char* name;
    PaperSize size;
};

constexpr PaperEntry kPapers[] = {
    {"A0", {8410, 11890}},    {"A1", {5940, 8410}},    {"A2", {4200, 5940}},
    {"A3", {2970, 4200}},     {"A4", {2100, 2970}},    {"A5", {1480, 2100}},
    {"Letter", {2159, 2794}}, {"Legal", {2159, 3556}}, {"Tabloid", {2794, 4318}},
};

// A whole number of 0.1 mm from a JSON member; nullopt when it is none.
std::optional<std::int32_t> TenthsOf(const Json::Value& value) {
    if (!value.isInt() || value.asInt() <= 0 || value.asInt() > kLongestPaperSide) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value.asInt());
}

}  // namespace

std::optional<PaperSize> PaperSizeOf(std::string_view paperName) {
    for (const PaperEntry& entry : kPapers) {
        if (paperName == entry.name) {
            return entry.size;
        }
    }
    return std::nullopt;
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
