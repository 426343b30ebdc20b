// The recorded content of a page: objects in the order they were drawn, each with everything a
// renderer needs (resolved coordinates in 0.1 mm, pen, fill, laid-out text). Renderers only read
// these records; they never resolve positions or measure text themselves.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/printengine/chunked_list.h"
#include "platform/printengine/coord.h"
#include "platform/printengine/flag_group.h"
#include "platform/printengine/inline_vector.h"
#include "platform/printengine/point_pool.h"
#include "platform/printengine/text_layout.h"

namespace printengine {

enum class ObjectKind : std::uint8_t { kLine, kPolyline, kPolygon, kText, kPicture };

// Pen style codes as callers pass them; unknown codes draw solid.
enum class PenStyle : int { kSolid = 0, kDash = 1, kDot = 2, kDashDot = 3, kDashDotDot = 4 };

// Fill mode codes as callers pass them.
enum class FillMode : int { kSolid = 0, kNone = 1 };

struct Pen {
    std::int32_t width = 1;  // 0.1 mm; renderers draw anything thinner than a device pixel one pixel wide
    int style = 0;           // PenStyle code
    Rgb colour{0, 0, 0};
};

struct Fill {
    FillMode mode = FillMode::kNone;
    Rgb colour{255, 255, 255};
};

struct PlacedLine {
    double x = 0.0;         // origin of the line's first glyph, 0.1 mm
    double baseline = 0.0;  // 0.1 mm from the page top
};

struct PlacedText {
    std::shared_ptr<const TextLayout> layout;
    InlineVector<PlacedLine, 1> lines;  // one per layout line
    std::string shown;                  // the text without its flag group
    Rgb colour{0, 0, 0};
    bool framed = false;         // the box's edges are drawn with the pen
    bool hasBackground = false;  // the box is filled with `background` before the text
    Rgb background{255, 255, 255};
    TextAlign align = TextAlign::kLeft;
    int rotation = 0;  // tenths of a degree, counter-clockwise about `pivot`
    PagePoint pivot;   // the point the text turns about: the box's top-left unless the caller named one
};

struct PageObject {
    // User-provided so that a new object is not zero-filled as a whole before its members are set
    // (every member has its own initialiser): pages record thousands of objects.
    PageObject() {}  // NOLINT(modernize-use-equals-default)
    // An object as recorded: what it is, where it came from and covers, with the attributes in force.
    PageObject(ObjectKind objectKind, const char* callOrigin, const PageBox& covered, const Pen& objectPen,
               const Fill& objectFill, int objectClickId)
        : origin(callOrigin),
          box(covered),
          pen(objectPen),
          fill(objectFill),
          clickId(objectClickId),
          kind(objectKind) {}

    // Members ordered so that the object has no padding to speak of (96 bytes).
    const char* origin = "";  // the call that made the object, for dumps and warnings
    PageBox box;              // what the object covers; the last-object box after the call
    Pen pen;
    Fill fill;
    int clickId = 0;  // 0 none; reported when the object is clicked in a preview
    int pictureId = 0;
    ObjectKind kind = ObjectKind::kLine;
    ObjectPoints points;               // line ends, polyline or polygon corners
    const PlacedText* text = nullptr;  // a text object's text, held in its page's list of texts
};

// Nothing to release per object: a page of thousands of objects is given back in a few blocks.
static_assert(std::is_trivially_destructible_v<PageObject>);

struct Page {
    // Grows without moving what was recorded; one allocation per 64 objects.
    ChunkedList<PageObject, 64> objects;
    PointPool pointPool;                // holds the points of the objects
    ChunkedList<PlacedText, 32> texts;  // holds the texts of the objects
};

struct OutlineEntry {
    std::string title;
    int page = 1;  // 1-based page the entry leads to
};

// A picture callers register once and place by id; pixels are straight (not premultiplied) RGBA.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, rows top-down
};

}  // namespace printengine
