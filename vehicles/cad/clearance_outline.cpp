// The clearance outline of an airplane (attribute item 130): a closed contour ahead of the nose,
// beside the fuselage, around the wing at the outline clearance and behind the tail, mirrored about
// the axis. Built from the stored half outline by an offset contour merged on the envelope grid.
#include <cfloat>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "HvsEnvelope/envelope.h"
#include "geometry/curve_approx.h"
#include "vehicles/cad/cad_airplane.h"
#include "vehicles/cad/drawing_cache.h"
#include "vehicles/cad/entry_attributes.h"
#include "vehicles/cad/offset_contour.h"
#include "vehicles/library/data_vehicle.h"
#include "vehicles/library/drawing_numbers.h"
#include "vehicles/library/vehicle_dimensions.h"

namespace {

constexpr int kClearanceItem = 130;
constexpr double kEnvelopeCell = 0.01;
constexpr double kMinPiece = 0.001;
constexpr std::int16_t kOutlinePolylineCode = static_cast<std::int16_t>(0xFFFE);
const CQM2DPoint kPlaceholder(1000.0, 1000.0);

double Distance(const CQM2DPoint& p, const CQM2DPoint& q) {
    return std::hypot(p.x - q.x, p.y - q.y);
}

void AddLineIfLong(CBlockDescriptor& block, const CQM2DPoint& from, const CQM2DPoint& to) {
    if (Distance(from, to) > kMinPiece) {
        block.AddLine(from, to, SCadStyle(), std::string());
    }
}

// An edge of the half outline. One that lies on the axis (a side clearance of 0 puts the front
// edge there) is its own mirror image: drawn on both halves it would run out and back along the
// axis and break the outline into pieces that no longer chain, so it is left out.
void AddEdgeOffAxis(CBlockDescriptor& block, const CQM2DPoint& from, const CQM2DPoint& to) {
    if (std::fabs(from.y) <= kMinPiece && std::fabs(to.y) <= kMinPiece) {
        return;
    }
    AddLineIfLong(block, from, to);
}

bool SamePoint(const CQM2DPoint& p, const CQM2DPoint& q) {
    return p.x == q.x && p.y == q.y;
}

// iTop: the first index from 1 on holding the greatest y. iCross: of the segments crossing the
// height h, the candidate with the greatest x.
void FindTopAndCrossing(const std::vector<CQM2DLocation>& r, double h, std::size_t& iTop,
                        std::size_t& iCross) {
    iTop = 0;
    iCross = 0;
    double top = -DBL_MAX;
    for (std::size_t i = 1; i < r.size(); ++i) {
        if (r[i].y > top) {
            top = r[i].y;
            iTop = i;
        }
        const double y0 = r[i - 1].y;
        const double y1 = r[i].y;
        if (std::fmin(y0, y1) <= h && h <= std::fmax(y0, y1)) {
            const std::size_t candidate = y1 > y0 ? i : i - 1;
            if (iCross == 0 || r[i].x > r[iCross].x) {
                iCross = candidate;
            }
        }
    }
}

// The points with every point dropped that lies on the line through its kept predecessor and its
// successor (the straight runs of the traced grid contour). The curve is the same, and the thinning
// after it has far fewer points to test.
std::vector<CQM2DLocation> WithoutCollinearPoints(const std::vector<CQM2DLocation>& points) {
    constexpr double kOnLine = 1e-9;  // metres off the line that still count as on it
    if (points.size() < 3) {
        return points;
    }
    std::vector<CQM2DLocation> kept;
    kept.reserve(points.size());
    kept.push_back(points.front());
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        const CQM2DLocation& p = kept.back();
        const CQM2DLocation& q = points[i];
        const CQM2DLocation& r = points[i + 1];
        const double cross = (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
        const double length = std::hypot(r.x - p.x, r.y - p.y);
        const bool between = (q.x - p.x) * (r.x - q.x) + (q.y - p.y) * (r.y - q.y) >= 0.0;
        if (!(between && std::fabs(cross) <= kOnLine * length)) {
            kept.push_back(q);
        }
    }
    kept.push_back(points.back());
    return kept;
}

SBlockCacheKey CacheKey(const CSODefObjectInfo& info, const std::array<float, 4>& set, double parameter) {
    SBlockCacheKey key;
    key.handleId = info.Handle.GetId();
    if (info.Handle.IsGuidHandle()) {
        key.guid = info.Guid.ToString();
    }
    key.clearances = set;
    key.parameter = parameter;
    return key;
}

}  // namespace

bool CSODefCadAirplane::BuildClearanceOutline(const std::array<float, 4>& clearances,
                                              CBlockDescriptor& outline, CPoint2D& anchor) const {
    const double front = static_cast<double>(clearances[0]);
    const double offset = static_cast<double>(clearances[1]);
    const double side = static_cast<double>(clearances[2]);
    const double rear = static_cast<double>(clearances[3]);
    const CBlockDescriptor& half = Data().GetDrawing(drawing_element::kHalfOutline, drawing_view::kOutline);
    if (half.IsEmpty()) {
        return false;
    }
    CBlockDescriptor widened;
    if (!BuildOffsetContour(half, false, widened, offset) || widened.IsEmpty()) {
        return false;
    }
    const CQM2DPoint q = half.GetEntity(0).GetStartPoint();
    const CQM2DPoint last = widened.GetEntity(-1).GetEndPoint();
    const CQM2DPoint first = widened.GetEntity(0).GetStartPoint();
    const double b = std::fmin(0.0, last.y);
    widened.MoveTo(last, SCadStyle(), std::string());
    widened.LineTo(last.x, b);
    widened.LineTo(last.x - rear, b);
    widened.LineTo(first.x + front, b);
    widened.LineTo(first.x, b);
    widened.LineTo(first.x, first.y);

    const std::vector<CQM2DLocation> r = EnvelopeOfCadPath(widened, kEnvelopeCell);
    if (r.empty()) {
        return false;
    }
    const double h = q.y + side;
    std::size_t iTop = 0;
    std::size_t iCross = 0;
    if (r.size() >= 2) {
        FindTopAndCrossing(r, h, iTop, iCross);
    }
    std::vector<CQM2DLocation> s;
    if (iTop < iCross) {
        s.assign(r.begin() + static_cast<std::ptrdiff_t>(iTop),
                 r.begin() + static_cast<std::ptrdiff_t>(iCross) + 1);
    } else {
        for (std::size_t i = iTop + 1; i-- > iCross;) {
            s.push_back(r[i]);
        }
    }
    std::vector<CQM2DLocation> a;
    ApproxCurveLocations(WithoutCollinearPoints(s), a, kEnvelopeCell);
    if (a.empty()) {
        return false;
    }
    CBlockDescriptor g;
    for (std::size_t i = 1; i < a.size(); ++i) {
        AddLineIfLong(g, a[i - 1].GetPoint(), a[i].GetPoint());
    }
    const CQM2DPoint z = a.back().GetPoint();
    const CQM2DPoint f = a.front().GetPoint();
    const double noseTip = GetNoseTipX(Data());
    const double x1 = noseTip + front;
    const double x2 = noseTip - Data().GetValue(vehicle_value::kOverallLength, 16) - rear;
    AddEdgeOffAxis(g, z, CQM2DPoint(z.x, h));
    AddEdgeOffAxis(g, CQM2DPoint(z.x, h), CQM2DPoint(x1, h));
    AddEdgeOffAxis(g, CQM2DPoint(x1, h), CQM2DPoint(x1, 0.0));
    AddEdgeOffAxis(g, f, CQM2DPoint(x2, f.y));

    CBlockDescriptor mirrored;
    g.MirrorTo(CBlockDescriptor::eMirrorAtXAxis, mirrored);
    g.AppendMoved(std::move(mirrored));
    g.AddLine(CQM2DPoint(x2, f.y), kPlaceholder, SCadStyle(), std::string());
    CBlockDescriptor sorted;
    std::string report;
    const int result = g.SortChain(sorted, 0, report, kMinPiece);
    if (result < 0) {
        return false;
    }
    if (result == 0) {
        g = std::move(sorted);
    }
    const CQM2DPoint closing(x2, -f.y);
    if (SamePoint(g.GetEntity(0).GetStartPoint(), kPlaceholder)) {
        g.GetEntity(0).SetLineStart(closing);
    } else if (SamePoint(g.GetEntity(-1).GetEndPoint(), kPlaceholder)) {
        g.GetEntity(-1).SetLineEnd(closing);
    }
    outline = std::move(g);
    anchor = CPoint2D(x2 + 0.5, f.y - 0.9);
    return true;
}

bool CSODefCadAirplane::DrawClearanceOutline(CBlockDescriptor& target) const {
    const CSODefSxeUserData& item = Attr().m_entries.Find(kClearanceItem);
    if (item.state != 2) {
        return true;
    }
    const std::array<float, 4>& set = Attr().GetClearanceSet(Data().GetIcaoCat()).values;
    for (const float value : set) {
        if (value == FLT_MAX) {
            return false;
        }
    }
    const SCadStyle& pen = EntryPen(item);
    const SCadStyle fill = item.GetSubStyle(3);
    const SCadStyle labels = item.GetSubStyle(4);
    if (!pen.HasFill() && !fill.HasFill()) {
        return true;
    }
    const SBlockCacheKey key = CacheKey(Data().m_objectInfo, set, Attr().m_clearanceOutline);
    const SBlockCacheEntry* cached = LookupCachedBlock(key);
    SBlockCacheEntry built;
    if (cached == nullptr) {
        if (!BuildClearanceOutline(set, built.block, built.point) || !built.block.ToPolyLine(built.path)) {
            return false;
        }
    }
    const SBlockCacheEntry& outline = cached != nullptr ? *cached : built;
    const CCadPolyLine& path = outline.path;
    const CPoint2D& anchor = outline.point;
    if (fill.HasFill()) {
        target.AddPolygonArea(fill, std::string(), -1).SetOuter(path);
    } else {
        target.AddPolyLine(-1.0, SCadStyle(), std::string(), kOutlinePolylineCode, std::string()) = path;
    }
    if (pen.HasFill()) {
        target.SetPenStyle(pen);
    }
    target.SetSecondText(EntrySecondText(item));
    target.SetEntityCode(EntryCode(item));
    target.SetEntityDouble(EntrySize(item));
    if (labels.HasFill()) {
        const std::string& name = Data().m_objectInfo.Name;
        target.AddTextAligned(1.0, CQM2DPoint(anchor.x, anchor.y), std::numbers::pi, name, labels,
                              std::string());
        target.AddTextLeft(1.0, CQM2DPoint(anchor.x, -anchor.y), 0.0, name, labels, std::string());
    }
    target.SetLayerText(EntryLayerText(item));
    if (cached == nullptr && !built.block.IsEmpty()) {
        StoreCachedBlock(key, std::move(built));
    }
    return true;
}
