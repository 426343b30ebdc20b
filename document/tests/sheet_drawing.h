// Test support: the body of a recorded sheet as a reader sees it, split into the page's drawing and
// the parts that follow it (the object title line, the table and the notes).
//
// The painter draws the whole drawing before anything else of the body is written, so the drawing
// is what the body holds before its first table cell or line of text at a point (the title line and
// the notes are printed at a point; a drawing's texts are written in boxes).
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/printengine/page_objects.h"

namespace page_testing {

struct SBox {
    double left = 1e18, top = 1e18, right = -1e18, bottom = -1e18;
    void Add(const printengine::PageBox& box) {
        left = std::min(left, static_cast<double>(box.left));
        top = std::min(top, static_cast<double>(box.top));
        right = std::max(right, static_cast<double>(box.right));
        bottom = std::max(bottom, static_cast<double>(box.bottom));
    }
    void AddPoint(double x, double y) {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
    }
    bool Empty() const { return right < left; }
    double Width() const { return right - left; }
    double Height() const { return bottom - top; }
    // Whether the two boxes share more than `tolerance` on both axes.
    bool Overlaps(const SBox& other, double tolerance) const {
        return !Empty() && !other.Empty() && left < other.right - tolerance &&
               other.left < right - tolerance && top < other.bottom - tolerance &&
               other.top < bottom - tolerance;
    }
};

// The objects of a sheet's body: those drawn after the title rule (the sheet's first line) and the
// blank line printed under it, and before the footer's rule (its last line).
struct SSheetBody {
    double rule = 0.0;
    double footerRule = 0.0;
    std::vector<const printengine::PageObject*> objects;
};

inline SSheetBody BodyOf(const printengine::Page& page) {
    using printengine::ObjectKind;
    using printengine::PageObject;
    std::vector<const PageObject*> all;
    for (const PageObject& object : page.objects) {
        all.push_back(&object);
    }
    SSheetBody body;
    const auto first = std::find_if(all.begin(), all.end(),
                                    [](const PageObject* o) { return o->kind == ObjectKind::kLine; });
    const auto last = std::find_if(all.rbegin(), all.rend(),
                                   [](const PageObject* o) { return o->kind == ObjectKind::kLine; });
    if (first == all.end() || last == all.rend()) {
        return body;
    }
    body.rule = (*first)->box.top;
    body.footerRule = (*last)->box.top;
    for (auto it = first + 1; it < last.base() - 1; ++it) {
        if (!((*it)->text != nullptr && !(*it)->text->framed && (*it)->text->shown == " ")) {
            body.objects.push_back(*it);
        }
    }
    return body;
}

struct SSheetDrawing {
    SBox lines;  // the drawing's lines, polylines and polygons: its vector extents
    SBox all;    // the drawing with its texts
    SBox parts;  // the title line, the table and the notes
    // Each of their boxes: they may stand under and beside the drawing.
    std::vector<SBox> partBoxes;
    double lowestCell = 0.0;
    double tallestCell = 0.0;
};

inline SSheetDrawing DrawingOf(const SSheetBody& body) {
    using printengine::ObjectKind;
    SSheetDrawing drawing;
    bool inParts = false;
    for (const printengine::PageObject* object : body.objects) {
        const bool cell = object->text != nullptr && object->text->framed;
        inParts = inParts || cell || (object->text != nullptr && std::strcmp(object->origin, "Print") == 0);
        if (inParts) {
            drawing.parts.Add(object->box);
            drawing.partBoxes.emplace_back();
            drawing.partBoxes.back().Add(object->box);
            if (cell) {
                drawing.lowestCell = std::max(drawing.lowestCell, static_cast<double>(object->box.bottom));
                drawing.tallestCell =
                    std::max(drawing.tallestCell, static_cast<double>(object->box.bottom - object->box.top));
            }
            continue;
        }
        drawing.all.Add(object->box);
        if (object->kind != ObjectKind::kText && object->kind != ObjectKind::kPicture) {
            drawing.lines.Add(object->box);
        }
    }
    return drawing;
}

}  // namespace page_testing
