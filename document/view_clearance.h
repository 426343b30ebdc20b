// Whether the views of a page drawing stand clear of one another: each view (the entities of a
// range of a block, its annotations included) is taken as its strokes (lines, arcs and outlines as
// chords) and its filled shapes, and two views are clear when no stroke of one comes nearer than
// the gap to a stroke of the other and neither lies inside the other's filled shapes. Texts are left
// out: the painter sizes them in points, and the page walk reads them on the page.
#pragma once

#include <cstddef>
#include <vector>

#include "geometry/block_descriptor.h"
#include "geometry/point2d.h"

class CViewShape {
public:
    // The entities of the block from `first` to `last` (exclusive); arcs, circles, ellipses and paths
    // as chords within the tolerance (drawing units).
    CViewShape(const CBlockDescriptor& block, std::size_t first, std::size_t last, double tolerance);

    // The shape moved by (dx, dy).
    void Move(double dx, double dy);
    // True when no stroke comes nearer than `gap` to one of the other shape and no point of either
    // lies inside the other's filled shapes.
    bool IsClearOf(const CViewShape& other, double gap) const;

private:
    struct SStroke {
        CPoint2D from;
        CPoint2D to;
    };
    // The chords CBlockDescriptor::Linearize makes of an arc, a circle or an ellipse.
    void AddChords(const CCadEntity& curve, double tolerance);
    void AddPath(const std::vector<CPoint2D>& points, bool closed);

    std::vector<SStroke> m_strokes;
    std::vector<std::vector<CPoint2D>> m_fills;
    CPoint2D m_low;
    CPoint2D m_high;
};
