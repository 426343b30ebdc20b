// The clearance shapes of a helicopter: the rotor discs (code 200), the wheels with the steered
// wheel's sweep (201) and the skid footprint (202), each in the body frame with the points where
// dimensions and labels attach.
#include <cfloat>
#include <cmath>

#include "vehicles/cad/cad_helicopter.h"
#include "vehicles/library/drawing_numbers.h"
#include "vehicles/library/vehicle_dimensions.h"

namespace {

constexpr int kRotorCode = 200;
constexpr int kWheelCode = 201;
constexpr int kSkidCode = 202;

bool IsShapeCode(int code) {
    return (code >= 10 && code <= 99) || (code >= 200 && code <= 249) || (code >= 300 && code <= 324);
}

// The entry is shown, styled and named.
bool IsDrawableEntry(const CSODefSxeUserData& entry) {
    const SCadStyle& pen = entry.label.style;
    const bool styled = !entry.subItemStyles.empty() || pen.IsSet();
    return entry.state != 0 && styled && !entry.text.empty();
}

bool IsMarginSet(float margin) {
    return margin != FLT_MAX && std::isfinite(margin);
}

const SCadStyle kHelicopterPlain;

void AddFullCircle(CBlockDescriptor& block, double x0, double y0, double r, bool leftFirst) {
    // Two half arcs between the bottom and top points; the first half runs round the named side.
    const CQM2DPoint bottom(x0, y0 - r);
    const CQM2DPoint top(x0, y0 + r);
    const double firstX = leftFirst ? x0 - r : x0 + r;
    const double secondX = leftFirst ? x0 + r : x0 - r;
    block.AddArc(bottom, top, CQM2DPoint(firstX, y0), kHelicopterPlain, std::string());
    block.AddArc(top, bottom, CQM2DPoint(secondX, y0), kHelicopterPlain, std::string());
}

void AddLine(CBlockDescriptor& block, double x1, double y1, double x2, double y2) {
    block.AddLine(CQM2DPoint(x1, y1), CQM2DPoint(x2, y2), kHelicopterPlain, std::string());
}

}  // namespace

bool CSODefCadHelicopter::GetPartShape(const int& /*part*/, const CSODefSxeUserData& entry,
                                       const CSim5Envelope* /*context*/, SPartShape& out) {
    if (!IsShapeCode(entry.code) || !IsDrawableEntry(entry)) {
        return false;
    }
    out.value = entry.values[3];
    const float margin = entry.values[0];
    const double m = IsMarginSet(margin) ? double{margin} : 0.0;
    switch (entry.code) {
        case kRotorCode:
            return GetRotorShape(entry, out);
        case kWheelCode:
            return GetWheelShape(std::fmax(m, 0.0), out);
        case kSkidCode:
            return GetSkidShape(std::fmax(m, 0.0), out);
        default:
            return false;
    }
}

bool CSODefCadHelicopter::GetRotorShape(const CSODefSxeUserData& entry, SPartShape& out) const {
    out.shape = Data().GetDrawing(drawing_element::kGearPlan, drawing_view::kOutline);
    if (out.shape.IsEmpty()) {
        return false;
    }
    for (CCadEntity circle = out.shape.TakeCircleByStyle(SCadStyle()); circle.GetKind() == eCircle;
         circle = out.shape.TakeCircleByStyle(SCadStyle())) {
        const SCadCircle& c = circle.GetGeometry().circle;
        out.labelPoints.emplace_back(c.centreX, c.centreY);
    }
    const float margin = entry.values[0];
    if (IsMarginSet(margin) && margin >= 0.0f) {
        const double rd = Data().m_block.GetFloat(helicopter_block::kRotorDiameter);
        const double r = rd / 2.0 + margin;
        const double rotors[2] = {GetRotorX(Data()), GetSecondRotorX(Data())};
        for (int i = 0; i < 2; ++i) {
            const double x0 = rotors[i];
            if (i == 1 && x0 == 0.0) {
                break;  // a single main rotor
            }
            AddFullCircle(out.shape, x0, 0.0, r, false);
            out.labelPoints.emplace_back(x0, -r);
            out.labelPoints.emplace_back(x0, r);
        }
    }
    out.scale = 1.0;
    out.closed = 1;
    return true;
}

bool CSODefCadHelicopter::GetWheelShape(double m, SPartShape& out) const {
    if (!IsWheeled()) {
        return false;
    }
    const auto& sets = Data().m_wheelSets.sets;
    CPoint2D minA;
    CPoint2D maxA;
    CPoint2D minB;
    CPoint2D maxB;
    if (!sets[1].GetWheelExtent(true, minA, maxA) || !sets[0].GetWheelExtent(true, minB, maxB)) {
        return false;
    }
    const double s = maxB.y + m;
    const double xs = GetSteeredWheelX(Data());
    const double ylo = minA.y - m;
    const double yhi = maxA.y + m;
    out.shape.AddRectangle(CQM2DPoint(maxA.x, ylo), CQM2DPoint(minA.x, yhi), kHelicopterPlain, std::string());
    if (xs > 0.0) {
        if (m > 0.0) {  // rounded rear end
            out.shape.AddArc(CQM2DPoint(minA.x, yhi), CQM2DPoint(minA.x, maxA.y - m),
                             CQM2DPoint(minA.x - m, maxA.y), kHelicopterPlain, std::string());
            out.shape.AddArc(CQM2DPoint(minA.x, minA.y + m), CQM2DPoint(minA.x, ylo),
                             CQM2DPoint(minA.x - m, minA.y), kHelicopterPlain, std::string());
            AddLine(out.shape, minA.x - m, maxA.y, minA.x - m, minA.y);
        }
        AddLine(out.shape, maxA.x, ylo, xs, -s);
        AddLine(out.shape, maxA.x, yhi, xs, s);
    } else {
        if (m > 0.0) {  // rounded front end
            out.shape.AddArc(CQM2DPoint(maxA.x, maxA.y - m), CQM2DPoint(maxA.x, yhi),
                             CQM2DPoint(maxA.x + m, maxA.y), kHelicopterPlain, std::string());
            out.shape.AddArc(CQM2DPoint(maxA.x, ylo), CQM2DPoint(maxA.x, minA.y + m),
                             CQM2DPoint(maxA.x + m, minA.y), kHelicopterPlain, std::string());
            AddLine(out.shape, maxA.x + m, maxA.y, maxA.x + m, minA.y);
        }
        AddLine(out.shape, minA.x, ylo, xs, -s);
        AddLine(out.shape, minA.x, yhi, xs, s);
    }
    AddFullCircle(out.shape, xs, 0.0, s, true);
    for (const CQM2DPoint& p : {CQM2DPoint(xs, -s), CQM2DPoint(xs, s), CQM2DPoint(minA.x, yhi),
                                CQM2DPoint(maxA.x, yhi), CQM2DPoint(minA.x, ylo), CQM2DPoint(maxA.x, ylo)}) {
        out.labelPoints.push_back(p);
    }
    out.scale = 1.0;
    out.closed = 1;
    return true;
}

bool CSODefCadHelicopter::GetSkidShape(double m, SPartShape& out) const {
    if (IsWheeled()) {
        return false;
    }
    const CQM2DPoint extent = Data().GetGearExtent();
    const double halfL = extent.x / 2.0;
    const double halfW = extent.y / 2.0;
    const double c = GetSkidCentreX(Data());
    out.shape.AddRectangle(CQM2DPoint(c - halfL, halfW + m), CQM2DPoint(c + halfL, -halfW - m),
                           kHelicopterPlain, std::string());
    for (const CQM2DPoint& p : {CQM2DPoint(c - halfL, -halfW - m), CQM2DPoint(c - halfL, halfW + m),
                                CQM2DPoint(c + halfL, -halfW - m), CQM2DPoint(c + halfL, halfW + m)}) {
        out.labelPoints.push_back(p);
    }
    out.scale = 1.0;
    out.closed = 1;
    return true;
}
