// The shape of one dimension or clearance item of the airplane, in the airplane's own frame, with
// the points its dimensions and labels are placed at: the jet-blast contours (codes 11 and 12), the
// clearance contours around the half outline (42 to 50) and stored drawings for the other codes.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "geometry/block_arc.h"
#include "geometry/list_walk.h"
#include "vehicles/cad/cad_airplane.h"
#include "vehicles/cad/entry_attributes.h"
#include "vehicles/cad/offset_contour.h"
#include "vehicles/library/drawing_numbers.h"

namespace {

constexpr std::size_t kImpactXOffset = 4;  // head f32: x of the contour's far end
constexpr double kJetBlastScale = 1.5;
// The lake cell size of the other shapes: a sweep with holes wanted, and every sweep of a
// clearance contour (its strip of cross-sections), takes the lake pass.
constexpr double kShapeScale = 1.0;
// m; the sweep's cell size for an item that gives none: fine enough for a swept area within a few
// tenths of a per cent of the exact one, coarse enough for a long path of a large airplane.
constexpr double kDefaultCellSize = 0.05;

bool IsAcceptedCode(int code) {
    return (code >= 10 && code <= 99) || (code >= 200 && code <= 249) || (code >= 300 && code <= 324);
}

bool IsClearanceCode(int code) {
    return code == 42 || code == 43 || code == 44 || code == 46 || (code >= 47 && code <= 50);
}

// Arcs replaced by chords within the tolerance; everything else copied.
CBlockDescriptor ArcsAsChords(const CBlockDescriptor& source, double tolerance) {
    CBlockDescriptor out;
    for (const CCadEntity& entity : source.GetEntities()) {
        if (entity.GetKind() != eArc) {
            out.AddEntity(entity);
            continue;
        }
        std::vector<CQM2DPoint> points;
        CBlockDescriptorArc(entity.GetGeometry().arc).StrikeToPoints(points, tolerance);
        for (std::size_t i = 1; i < points.size(); ++i) {
            out.AddLine(points[i - 1], points[i], SCadStyle(), std::string());
        }
    }
    return out;
}

const SSODefJetBlastEntry* FindJetBlastOfType(const CSODefJetBlastTable& table, int type) {
    for (const SSODefJetBlastEntry& entry : table.entries) {
        if (entry.GetSetting() == type) {
            return &entry;
        }
    }
    return nullptr;
}

}  // namespace

bool CSODefCadAirplane::GetPartShape(const int& part, const CSODefSxeUserData& entry,
                                     const CSim5Envelope* envelope, SPartShape& out) {
    if (!IsAcceptedCode(entry.code) || entry.state == 0 || !EntryPen(entry).IsSet() ||
        EntryLayerText(entry).empty()) {
        return false;
    }
    // The size is the sweep's cell size; an item without one (the reset value, -1) sweeps at the
    // default cell size rather than not at all.
    out.value = EntrySize(entry) > 0.0 ? EntrySize(entry) : kDefaultCellSize;
    if (entry.code == 11 || entry.code == 12) {
        const CSODefStyleSet& request = Attr().m_styleSet;
        int type = request.GetOverride(entry.code == 11 ? 1 : 0);
        if (type == 0) {
            type = request.m_code;
        }
        const SSODefJetBlastEntry* blast = type == 0 ? nullptr : FindJetBlastOfType(Data().m_jetBlast, type);
        if (blast == nullptr) {
            return false;
        }
        const int element = (type == 3 ? 30 : type == 2 ? 20 : 10) + (entry.code == 11 ? 1 : 0);
        bool found = false;
        const CBlockDescriptor& stored = GetStoredDrawing(element, drawing_view::kOutline, &found);
        if (!found) {
            return false;
        }
        out.shape = ArcsAsChords(stored, std::max(0.01, EntrySize(entry) / 3.0));
        const double impactX = static_cast<double>(blast->GetHeadFloat(kImpactXOffset));
        if (!blast->distances.empty()) {
            out.shape.AddLine(CQM2DPoint(impactX, static_cast<double>(blast->distances.front())),
                              CQM2DPoint(impactX, static_cast<double>(blast->distances.back())), SCadStyle(),
                              std::string());
        }
        for (const float station : blast->distances) {
            out.labelPoints.emplace_back(impactX, static_cast<double>(station));
        }
        for (const auto& [x, y] : blast->contour) {
            out.labelPoints.emplace_back(static_cast<double>(x), static_cast<double>(y));
        }
        out.scale = kJetBlastScale;
        out.closed = 1;
        return true;
    }
    if (!IsClearanceCode(entry.code)) {
        bool found = false;
        out.shape = GetStoredDrawing(entry.code, drawing_view::kOutline, &found);
        out.scale = kShapeScale;
        return found;
    }
    if (m_pModifiableCalc == nullptr) {
        return false;
    }
    // The engine items (46 and 50) stand at the request's own distance, as their points do; the
    // others at the airplane's clearance for the code.
    const double distance = entry.code == 46 || entry.code == 50
                                ? EntryDistance(entry)
                                : m_pModifiableCalc->GetClearance(entry.code);
    if (!(distance > 0.0) && entry.GetSubStyle(3).HasFill()) {
        return false;
    }
    const CBlockDescriptor& half = Data().GetDrawing(drawing_element::kHalfOutline, drawing_view::kOutline);
    if (entry.code != 42 && distance > 0.0) {
        if (!BuildOffsetContour(half, false, out.shape, distance)) {
            return false;
        }
    } else {
        if (half.IsEmpty()) {
            return false;
        }
        out.shape = half;
    }
    const CQM2DPoint start = out.shape.GetEntity(0).GetStartPoint();
    const CQM2DPoint end = out.shape.GetEntity(-1).GetEndPoint();
    out.anchorPoints = {start, end, CQM2DPoint((start.x + end.x) / 2.0, (start.y + end.y) / 2.0)};
    out.labelPoints = {start, end};
    out.scale = kShapeScale;
    // No pose threshold (labelHeight 0): a swept contour stands at every pose, since the outline
    // turned through a bend reaches beyond what its two ends sweep.
    if (envelope != nullptr) {
        // Swept: the contour's two ends placed at every recorded pose of the part, as the
        // cross-sections of a strip.
        SSim5Pose pose;
        const auto recorded = envelope->poses.find(part);
        const std::size_t poses = recorded != envelope->poses.end() ? recorded->second.size() : 0;
        CListWalk walk("CSODefCadAirplane::GetPartShape", "the recorded poses of a part");
        for (bool restart = true; walk.Step(poses) && envelope->NextPose(restart, part, pose);
             restart = false) {
            const CQM2DPoint origin(pose.location.x, pose.location.y);
            const CQM2DPoint a = start.GetGlobal(pose.location.heading, origin);
            const CQM2DPoint b = end.GetGlobal(pose.location.heading, origin);
            out.posePoints.push_back({a.x, a.y, b.x, b.y, SEnvSurfacePoints::kDrawCrossSection});
        }
    }
    if (entry.displayVariant == 1) {
        CBlockDescriptor mirrored;
        out.shape.MirrorTo(CBlockDescriptor::eMirrorAtXAxis, mirrored);
        out.shape.AppendMoved(std::move(mirrored));
        out.shape.AddLine(start, CQM2DPoint(start.x, -start.y), SCadStyle(), std::string());
        out.shape.AddLine(end, CQM2DPoint(end.x, -end.y), SCadStyle(), std::string());
        out.closed = 1;
        if (entry.GetFirstCode() != 0xFFFF) {
            CBlockDescriptor second;
            if (BuildOffsetContour(Data().GetDrawing(drawing_element::kSecondChain, drawing_view::kOutline),
                                   true, second, distance)) {
                out.shape.AppendMoved(std::move(second));
            }
        }
    } else if (entry.displayVariant == 2) {
        out.shape.CloseOutline();
    } else {
        out.shape.Mirror(CBlockDescriptor::eMirrorAtXAxis);
        out.shape.CloseOutline();
        out.swapEnds = 1;
    }
    if (envelope != nullptr) {
        // One side's contour is closed along the axis: its sweep is the whole swept region, not
        // the part of its edge between where its ends start and stop.
        out.closed = 1;
    }
    if (envelope != nullptr) {
        // Every corner is swept from pose to pose, so that no notch is left between the shapes.
        for (const CCadEntity& entity : out.shape.GetEntities()) {
            out.labelPoints.push_back(entity.GetStartPoint());
        }
    }
    return true;
}
