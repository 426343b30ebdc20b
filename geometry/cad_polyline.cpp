#include "geometry/cad_polyline.h"

#include <cstring>

#include "geometry/block_arc.h"

namespace {

constexpr double kAffineBottomRow[4] = {0.0, 0.0, 0.0, 1.0};

}  // namespace

const CCadPolyLine& CCadPolyLine::Empty() {
    static const CCadPolyLine empty;
    return empty;
}

void CCadPolyLine::Append(double endX, double endY, double endZ, double throughX, double throughY,
                          double throughZ) {
    m_segments.push_back(SCadSegment{endX, endY, endZ, throughX, throughY, throughZ});
}

void CCadPolyLine::LineTo(double x, double y) {
    Append(x, y, 0.0, x, y, 0.0);
}

void CCadPolyLine::LineToPoint(const CQM2DPoint& point) {
    LineTo(point.x, point.y);
}

void CCadPolyLine::ArcTo(double throughX, double throughY, double endX, double endY) {
    Append(endX, endY, 0.0, throughX, throughY, 0.0);
}

void CCadPolyLine::ArcToPoints(const CQM2DPoint& through, const CQM2DPoint& end) {
    ArcTo(through.x, through.y, end.x, end.y);
}

void CCadPolyLine::ArcToRadius(const CQMAngle& heading, double signedRadius, double endX, double endY) {
    const CQM2DPoint current = m_segments.empty()
                                   ? CQM2DPoint(0.0, 0.0)
                                   : CQM2DPoint(m_segments.back().endX, m_segments.back().endY);
    CQM2DLocation start(current, heading.GetValue());
    start.NormalizeHeading();
    const CQM2DPoint end(endX, endY);
    const CQM2DPoint through = CBlockDescriptorArc_S_E_R(signedRadius, start, end).GetMidPoint();
    ArcTo(through.x, through.y, endX, endY);
}

void CCadPolyLine::ArcToRadiusPoint(const CQMAngle& heading, double signedRadius, const CQM2DPoint& end) {
    ArcToRadius(heading, signedRadius, end.x, end.y);
}

void CCadPolyLine::LineToAbsolute(double x, double y) {
    LineTo(x - (*this)(0, 3), y - (*this)(1, 3));
}

void CCadPolyLine::LineToAbsoluteFlagged(double x, double y, bool flag) {
    m_flagBits.push_back(flag);
    LineToAbsolute(x, y);
}

void CCadPolyLine::LineTo3D(double x, double y, double z) {
    const double px = x - (*this)(0, 3);
    const double py = y - (*this)(1, 3);
    const double pz = z - (*this)(2, 3);
    Append(px, py, pz, px, py, pz);
    m_is3D = true;
}

void CCadPolyLine::SetCircle(double radius, const CQM2DPoint& centre) {
    ResetToTranslation(centre.x - radius, centre.y);
    m_flagBits.clear();
    m_segments.clear();
    Append(2.0 * radius, 0.0, 0.0, radius, -radius, 0.0);  // through the lowest to the rightmost point
    Append(0.0, 0.0, 0.0, radius, radius, 0.0);            // through the highest back to the start
    m_is3D = false;
}

void CCadPolyLine::Close() {
    if (m_segments.empty()) {
        return;
    }
    const SCadSegment& last = m_segments.back();
    if (last.endX == 0.0 && last.endY == 0.0) {
        return;
    }
    if (m_flagBits.size() == m_segments.size()) {
        m_flagBits.push_back(m_flagBits.back());
    }
    Append(0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
}

void CCadPolyLine::Transform(const CMatrix3D& transform) {
    CMatrix3D& placement = *this;
    placement = transform * placement;
}

void CCadPolyLine::AssignPlacement(const CCadPolyLine& other) {
    CMatrix3D& placement = *this;
    placement = static_cast<const CMatrix3D&>(other);
}

bool CCadPolyLine::GetSegment(std::size_t index, CPoint3D& end, CPoint3D& through) const {
    if (index > m_segments.size()) {
        return false;
    }
    if (index == 0) {
        end = GetTranslation();
        through = end;
        return true;
    }
    const SCadSegment& segment = m_segments[index - 1];
    end = ToWorld(segment.endX, segment.endY);
    through = ToWorld(segment.throughX, segment.throughY);
    return true;
}

CQM2DPoint CCadPolyLine::ToWorldAffine2D(double x, double y) const {
    // The sums of TransformPoint with z = 0, term for term: 0 * inf or 0 * NaN in the z column
    // and the sign of a zero come out as there.
    const double* m = Data();
    CQM2DPoint world;
    world.x = m[0] * x + m[1] * y + m[2] * 0.0 + m[3];
    world.y = m[4] * x + m[5] * y + m[6] * 0.0 + m[7];
    return world;
}

bool CCadPolyLine::GetSegment2D(std::size_t index, CQM2DPoint& end, CQM2DPoint& through) const {
    if (index > m_segments.size()) {
        return false;
    }
    if (index == 0) {
        end.x = (*this)(0, 3);
        end.y = (*this)(1, 3);
        through = end;
        return true;
    }
    const SCadSegment& segment = m_segments[index - 1];
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): bit for bit, as the 3-D transform
    if (std::memcmp(Data() + 12, kAffineBottomRow, sizeof kAffineBottomRow) != 0) {
        // A projective placement divides by w, which needs the full transform.
        const CPoint3D worldEnd = ToWorld(segment.endX, segment.endY);
        const CPoint3D worldThrough = ToWorld(segment.throughX, segment.throughY);
        end.x = worldEnd.x;
        end.y = worldEnd.y;
        through.x = worldThrough.x;
        through.y = worldThrough.y;
        return true;
    }
    end = ToWorldAffine2D(segment.endX, segment.endY);
    through = ToWorldAffine2D(segment.throughX, segment.throughY);
    return true;
}

bool CCadPolyLine::GetPoint(std::size_t index, CPoint2D& point) const {
    if (index > m_segments.size()) {
        return false;
    }
    if (index == 0) {
        point = CPoint2D((*this)(0, 3), (*this)(1, 3));
        return true;
    }
    point = ToWorld(m_segments[index - 1].endX, m_segments[index - 1].endY).ToPoint2D();
    return true;
}

bool CCadPolyLine::GetPointFromEnd(std::size_t index, CPoint2D& point) const {
    if (index > m_segments.size()) {
        return false;
    }
    return GetPoint(m_segments.size() - index, point);
}

CQM2DPoint CCadPolyLine::GetLastPoint() const {
    CPoint2D last;
    GetPointFromEnd(0, last);
    return CQM2DPoint(last);
}

void CCadPolyLine::AddToExtents(CQM2DPoint& minimum, CQM2DPoint& maximum) const {
    CQM2DPoint previous((*this)(0, 3), (*this)(1, 3));
    ExtendExtent(previous, minimum, maximum);
    for (const SCadSegment& segment : m_segments) {
        const CQM2DPoint end(ToWorld(segment.endX, segment.endY).ToPoint2D());
        if (segment.IsStraight()) {
            ExtendExtent(end, minimum, maximum);
        } else {
            const CQM2DPoint through(ToWorld(segment.throughX, segment.throughY).ToPoint2D());
            CBlockDescriptorArc_S_E_P(previous, end, through).AddToExtents(minimum, maximum);
        }
        previous = end;
    }
}

std::vector<CPoint2D> CCadPolyLine::Flatten(double tolerance) const {
    std::vector<CPoint2D> points;
    points.reserve(m_segments.size() + 1);
    CPoint2D previous((*this)(0, 3), (*this)(1, 3));
    points.push_back(previous);
    for (const SCadSegment& segment : m_segments) {
        const CPoint2D end = TransformPoint2D(CPoint2D(segment.endX, segment.endY)).ToPoint2D();
        if (segment.IsStraight()) {
            points.push_back(end);
        } else {
            const CPoint2D through =
                TransformPoint2D(CPoint2D(segment.throughX, segment.throughY)).ToPoint2D();
            // The arc's start is in the result already.
            CBlockDescriptorArc_S_E_P(previous, end, through)
                .Strike(
                    [&points](const CBlockDescriptorArc::SStrikeData& data) {
                        if (data.index > 0) {
                            points.emplace_back(data.x, data.y);
                        }
                    },
                    tolerance);
        }
        previous = end;
    }
    return points;
}
