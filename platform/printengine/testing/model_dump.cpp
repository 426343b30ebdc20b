/*
 * Writes a print document's model out as plain text. The first line gives the page size and page
 * count. Then comes one line per object, page by page in order: its origin, kind, box, pen and
 * fill, then detail that depends on the kind. Point lists are cut down to a count and a checksum,
 * so a line stays short but still changes when any coordinate changes. Outline entries and
 * warnings come after all pages.
 */
#include "platform/printengine/testing/model_dump.h"

#include <cinttypes>
#include <cstdio>
#include <span>

namespace printengine {

namespace {

// A value outside the five named kinds is written as "?".
const char* KindName(ObjectKind kind) {
    switch (kind) {
        case ObjectKind::kLine:
            return "line";
        case ObjectKind::kPolyline:
            return "polyline";
        case ObjectKind::kPolygon:
            return "polygon";
        case ObjectKind::kText:
            return "text";
        case ObjectKind::kPicture:
            return "picture";
    }
    return "?";
}

const char* AlignName(TextAlign align) {
    switch (align) {
        case TextAlign::kLeft:
            return "L";
        case TextAlign::kCentre:
            return "CE";
        case TextAlign::kRight:
            return "R";
    }
    return "?";
}

// Six lowercase hex digits, two each for r, g and b, plus the terminator fill the 8-char buffer;
// r=255, g=0, b=16 gives "ff0010".
std::string Hex(Rgb c) {
    char text[8];
    std::snprintf(text, sizeof text, "%02x%02x%02x", c.r, c.g, c.b);
    return text;
}

// 32-bit FNV-1a: each coordinate's four bytes, lowest first and x before y, are XORed in and then
// multiplied by the FNV prime, so reordering points also changes the sum.
std::uint32_t PointChecksum(std::span<const PagePoint> points) {
    std::uint32_t hash = 2166136261u;
    auto mix = [&hash](std::int32_t value) {
        // The unsigned copy makes the shifts bring in zeros, not copies of a negative value's sign
        // bit.
        const auto bits = static_cast<std::uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8) {
            hash ^= (bits >> shift) & 0xFFu;
            hash *= 16777619u;
        }
    };
    for (const PagePoint& p : points) {
        mix(p.x);
        mix(p.y);
    }
    return hash;
}

}  // namespace

std::string DumpModel(const PrintDocument& document) {
    std::string out;
    char line[256];
    std::snprintf(line, sizeof line, "document %d x %d, %d pages\n", document.PageWidth(),
                  document.PageHeight(), document.PageCount());
    out += line;
    // Pages run from 1 to PageCount inclusive, the same number that starts each object line.
    for (int n = 1; n <= document.PageCount(); ++n) {
        for (const PageObject& object : document.GetPage(n).objects) {
            std::snprintf(
                line, sizeof line, "%d %s %s [%d %d %d %d] pen %d %d %s fill %s %s", n, object.origin,
                KindName(object.kind), object.box.left, object.box.top, object.box.right, object.box.bottom,
                object.pen.width, object.pen.style, Hex(object.pen.colour).c_str(),
                object.fill.mode == FillMode::kSolid ? "solid" : "none", Hex(object.fill.colour).c_str());
            out += line;
            // A click id of zero is left off the line.
            if (object.clickId != 0) {
                out += " id " + std::to_string(object.clickId);
            }
            // A text-kind object without placed text falls through to the points branch below.
            if (object.kind == ObjectKind::kText && object.text) {
                const PlacedText& text = *object.text;
                std::snprintf(line, sizeof line, " S%d %s %s lines %zu colour %s", text.layout->points,
                              text.layout->style == FontStyle::kBold ? "bold" : "regular",
                              AlignName(text.align), text.layout->lines.size(), Hex(text.colour).c_str());
                out += line;
                if (text.framed) {
                    out += " framed";
                }
                if (text.hasBackground) {
                    out += " background " + Hex(text.background);
                }
                if (text.rotation != 0) {
                    out += " rotation " + std::to_string(text.rotation) + " about " +
                           std::to_string(text.pivot.x) + " " + std::to_string(text.pivot.y);
                }
                out += " \"" + text.shown + "\"";
            } else if (object.kind == ObjectKind::kPicture) {
                out += " picture " + std::to_string(object.pictureId);
            } else {
                // The checksum is printed as eight hex digits, e.g. "sum 0000abcd".
                std::snprintf(line, sizeof line, " points %zu sum %08" PRIx32, object.points.size(),
                              PointChecksum(object.points));
                out += line;
            }
            out += '\n';
        }
    }
    for (const OutlineEntry& entry : document.Outline()) {
        out += "outline " + std::to_string(entry.page) + " \"" + entry.title + "\"\n";
    }
    for (const std::string& warning : document.Warnings()) {
        out += "warning " + warning + '\n';
    }
    return out;
}

}  // namespace printengine
