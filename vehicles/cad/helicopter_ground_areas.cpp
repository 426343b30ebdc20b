#include "vehicles/cad/helicopter_ground_areas.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/block_descriptor.h"
#include "geometry/cad_polyline.h"
#include "vehicles/cad/cad_helicopter.h"
#include "vehicles/library/attr_helicopter.h"
#include "vehicles/library/data_helicopter.h"
#include "vehicles/library/vehicle_dimensions.h"

namespace {

constexpr double kLabelHeight = 0.5;
constexpr double kSafetyAreaExtraLength = 120.0;  // SA-IMC: overall length + 120 along x
constexpr double kSafetyAreaWidth = 90.0;
constexpr double kMinimumFaaMargin = 6.096;  // 20 ft

constexpr int kFirstIcaoArea = 2;
constexpr int kLastIcaoArea = 7;
constexpr int kFirstFaaArea = 21;
constexpr int kLastFaaArea = 25;

double FiniteOrZero(double value) {
    return std::isfinite(value) ? value : 0.0;
}

// The shape of one area: a square or rectangle (halfLength along x, halfWidth across), or a circle.
struct SHeliAreaShape {
    bool circle = false;
    double halfLength = 0.0;  // rectangles only
    double halfWidth = 0.0;   // rectangles: half the width; circles: the radius
    double centreX = 0.0;
};

SHeliAreaShape Rectangle(double centreX, double length, double width) {
    SHeliAreaShape shape;
    shape.centreX = centreX;
    shape.halfLength = length / 2.0;
    shape.halfWidth = width / 2.0;
    return shape;
}

SHeliAreaShape Circle(double centreX, double radius) {
    SHeliAreaShape shape;
    shape.circle = true;
    shape.centreX = centreX;
    shape.halfWidth = radius;
    return shape;
}

// The sizes every area is drawn from, worked out once for a helicopter.
struct SHeliAreaFigures {
    double d = 0.0;   // overall length
    double rd = 0.0;  // rotor diameter
    double w = 0.0;   // x of the centre of every area
    double r5 = 0.0;
    double t = 0.0;  // FAA TLOF side
    double f = 0.0;  // FAA FATO side
    double s = 0.0;  // FAA safety area side

    // Values that are not finite count as 0, so a helicopter without them gets small or empty, but
    // finite, areas.
    static SHeliAreaFigures From(const CSODefDataHelicopter& data) {
        SHeliAreaFigures x;
        x.d = FiniteOrZero(data.m_block.GetFloat(helicopter_block::kOverallLength));
        x.rd = FiniteOrZero(data.m_block.GetFloat(helicopter_block::kRotorDiameter));
        const double rotorX = FiniteOrZero(GetRotorX(data));
        const double secondRotorX = FiniteOrZero(GetSecondRotorX(data));
        // The centre of every area: the rotor, or midway between tandem rotors.
        x.w = secondRotorX == 0.0 ? rotorX : (rotorX + secondRotorX) / 2.0;
        x.r5 = 0.5 * std::max(1.2 * x.d, x.d - 0.5 * x.rd);
        const double spacing = secondRotorX != 0.0 ? rotorX - secondRotorX : 0.0;
        x.t = x.rd + spacing;
        x.f = std::max(1.5 * x.d, x.t + 0.75 * x.d - 0.5 * x.rd);
        x.s = x.f + 2.0 * std::max(x.rd / 3.0, kMinimumFaaMargin);
        return x;
    }
};

// The area's shape; false for an id outside both sets.
bool ShapeOf(const SHeliAreaFigures& figures, int id, SHeliAreaShape& out) {
    const double d = figures.d;
    const double rd = figures.rd;
    const double w = figures.w;
    const double r5 = figures.r5;
    const double t = figures.t;
    const double f = figures.f;
    const double s = figures.s;
    switch (id) {
        case 2:
            out = Rectangle(w, d + kSafetyAreaExtraLength, kSafetyAreaWidth);
            return true;
        case 3:
            out = Circle(w, std::max(d, 0.5 * d + std::max(3.0, 0.25 * d)));
            return true;
        case 4:
            out = Circle(w, 0.4 * d + r5);
            return true;
        case 5:
            out = Circle(w, r5);
            return true;
        case 6:
            out = Circle(w, 0.5 * d);
            return true;
        case 7:
            out = Circle(w, 0.83 * d / 2.0);
            return true;
        case 21:
            out = Rectangle(w, s, s);
            return true;
        case 22:
            out = Rectangle(w, f, f);
            return true;
        case 23:
            out = Rectangle(w, t, t);
            return true;
        case 24:
            out = Circle(w, d - 0.5 * rd);
            return true;
        case 25:
            out = Circle(w, 0.5 * rd);
            return true;
        default:
            return false;
    }
}

// The closed path of the shape: circles start at their leftmost point on the centre line, rectangles
// at their lower left corner; the path is written into an empty path at the identity placement.
void BuildAreaPath(const SHeliAreaShape& shape, CCadPolyLine& path) {
    path.Reserve(shape.circle ? 2 : 4);
    if (shape.circle) {
        path.SetCircle(shape.halfWidth, CQM2DPoint(shape.centreX, 0.0));
        return;
    }
    const double a = 2.0 * shape.halfLength;
    const double b = 2.0 * shape.halfWidth;
    path.ResetToTranslation(shape.centreX - shape.halfLength, -shape.halfWidth);
    path.LineTo(a, 0.0);
    path.LineTo(a, b);
    path.LineTo(0.0, b);
    path.LineTo(0.0, 0.0);
}

void DrawAreaLabels(int id, const SHeliAreaShape& shape, const SCadStyle& style, const std::string& layer,
                    CBlockDescriptor& block) {
    const double e = shape.halfWidth;
    const CQM2DPoint upper(shape.centreX, e - kLabelHeight);
    const CQM2DPoint lower(shape.centreX, kLabelHeight - e);
    // The circles whose label would otherwise sit on a larger area's label start below.
    const bool lowerFirst = id == 4 || id == 5 || id == 24 || id == 25;
    const CQM2DPoint& first = lowerFirst ? lower : upper;
    const CQM2DPoint& second = lowerFirst ? upper : lower;
    block.AddText(kLabelHeight, first, lowerFirst ? std::numbers::pi : 0.0, GetHeliAreaName(id), style,
                  layer);
    // The second label differs only in place and turn: a copy of the first, moved.
    SCadText& text = block.AddEntity(block.GetEntity(-1)).GetGeometry().text;
    text.x = second.x;
    text.y = second.y;
    text.rotation = lowerFirst ? 0.0 : std::numbers::pi;
}

// One pass over the areas firstId to lastId in ascending order: the outline, the filled area or the
// labels of every area in state 2 whose style for the pass is set. Any other pass adds nothing.
void DrawAreaPass(const CSODefDataHelicopter& data, const CSODefAttrHelicopter& attr, int firstId, int lastId,
                  int pass, CBlockDescriptor& block) {
    if (pass != eHeliAreaOutlines && pass != eHeliAreaFills && pass != eHeliAreaLabels) {
        return;
    }
    const SHeliAreaFigures figures = SHeliAreaFigures::From(data);
    for (int id = firstId; id <= lastId; ++id) {
        SHeliAreaShape shape;
        if (!attr.IsAreaShown(id) || !ShapeOf(figures, id, shape)) {
            continue;
        }
        if (pass == eHeliAreaOutlines) {
            const SSODefDisplayAttr& outline = attr.FindAreaOutline(id);
            if (outline.style.HasFill()) {
                BuildAreaPath(shape, block.AddPolyLine(outline.size, outline.style, attr.FindAreaLayer(id),
                                                       outline.code, outline.text));
            }
        } else if (pass == eHeliAreaFills) {
            const SCadStyle& fill = attr.FindAreaFill(id);
            if (fill.HasFill()) {
                // The path is built in place; it already ends where it starts, so it is closed.
                CCadPolyLine& outer = block.AddPolygonArea(fill, attr.FindAreaLayer(id), -1).GetOuter();
                BuildAreaPath(shape, outer);
                outer.Close();
            }
        } else {
            const SCadStyle& style = attr.FindAreaLabelStyle(id);
            if (style.HasFill()) {
                DrawAreaLabels(id, shape, style, attr.FindAreaLayer(id), block);
            }
        }
    }
}

}  // namespace

std::string GetHeliAreaName(int id) {
    switch (id) {
        case 2:
            return "SA-IMC";
        case 3:
            return "SA-VMC";
        case 4:
            return "PZ";
        case 5:
        case 25:
            return "PA";
        case 6:
        case 22:
            return "FATO";
        case 7:
        case 23:
            return "TLOF";
        case 21:
            return "SA";
        case 24:
            return "PO";
        default:
            return std::string();
    }
}

bool CSODefCadHelicopter::DrawGroundAreas(int type, CBlockDescriptor& block) const {
    DrawAreaPass(Data(), Attr(), kFirstIcaoArea, kLastIcaoArea, type, block);
    return true;
}

bool CSODefCadHelicopter::DrawFaaGroundAreas(int type, CBlockDescriptor& block) const {
    DrawAreaPass(Data(), Attr(), kFirstFaaArea, kLastFaaArea, type, block);
    return true;
}
