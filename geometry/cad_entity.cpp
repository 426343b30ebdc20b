#include "geometry/cad_entity.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

#include "geometry/arc_strike.h"
#include "geometry/block_arc.h"
#include "geometry/nearest_point.h"

namespace {

constexpr double kEllipseExtentTolerance = 0.01;

void ScalePoint(double& x, double& y, double sx, double sy) {
    x *= sx;
    y *= sy;
}

CMatrix3D ScalingMatrix(double sx, double sy) {
    CMatrix3D scaling;
    scaling.SetScaleAbout(sx, sy, 1.0, CPoint3D());
    return scaling;
}

}  // namespace

// --- Insert matrices and ellipse points ----------------------------------------------------------

CMatrix3D GetInsertMatrix(const SCadInsert& insert) {
    CMatrix3D matrix;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            matrix.Set(row, col, insert.matrix[row * 4 + col]);
        }
    }
    return matrix;
}

void SetInsertMatrix(SCadInsert& insert, const CMatrix3D& matrix) {
    for (int i = 0; i < 16; ++i) {
        insert.matrix[i] = matrix.Data()[i];
    }
}

CQM2DPoint GetEllipsePoint(const SCadEllipse& ellipse, double angle) {
    const double a = ellipse.majorRadius;
    const double b = ellipse.minorRadius;
    const double s = std::sin(angle);
    const double c = std::cos(angle);
    const double r = a * b / std::sqrt(a * a * s * s + b * b * c * c);
    double x = r * c;
    double y = r * s;
    RotateVector(ellipse.axisAngle, x, y);
    return CQM2DPoint(ellipse.centreX + x, ellipse.centreY + y);
}

// --- Construction --------------------------------------------------------------------------------

CCadEntity::CCadEntity() = default;

CCadEntity::CCadEntity(const SCadGeometry& geometry, const SCadStyle& penStyle, const std::string& layerText)
    : m_geometry(geometry), m_layerText(layerText), m_penStyle(penStyle) {
    TakeCharacters(geometry);
}

CCadEntity::CCadEntity(const SCadGeometry& geometry, const SCadStyle& penStyle, std::string&& layerText)
    : m_geometry(geometry), m_layerText(std::move(layerText)), m_penStyle(penStyle) {
    TakeCharacters(geometry);
}

void CCadEntity::TakeCharacters(const SCadGeometry& geometry) {
    if (m_geometry.kind == eText) {
        if (geometry.text.chars != nullptr) {
            m_text = geometry.text.chars;
        }
    } else if (m_geometry.kind == eInsert && geometry.insert.name != nullptr &&
               *geometry.insert.name != '\0') {
        RareTexts().insertName = geometry.insert.name;
    }
    PointTextToOwnCopy();
}

CCadEntity::CCadEntity(const CCadEntity& other)
    : m_geometry(other.m_geometry),
      m_text(other.m_text),
      m_layerText(other.m_layerText),
      m_rareTexts(other.m_rareTexts ? std::make_unique<SRareTexts>(*other.m_rareTexts) : nullptr),
      m_polyLine(other.m_polyLine ? std::make_unique<CCadPolyLine>(*other.m_polyLine) : nullptr),
      m_area(other.m_area ? std::make_unique<CCadArea>(*other.m_area) : nullptr),
      m_penStyle(other.m_penStyle),
      m_fillStyle(other.m_fillStyle),
      m_flags(other.m_flags) {
    PointTextToOwnCopy();
}

// An empty string is left in place: moving one still copies its terminating NUL.
CCadEntity::CCadEntity(CCadEntity&& other) noexcept
    : m_geometry(other.m_geometry),
      m_rareTexts(std::move(other.m_rareTexts)),
      m_polyLine(std::move(other.m_polyLine)),
      m_area(std::move(other.m_area)),
      m_penStyle(other.m_penStyle),
      m_fillStyle(other.m_fillStyle),
      m_flags(other.m_flags) {
    if (!other.m_text.empty()) {
        m_text = std::move(other.m_text);
    }
    if (!other.m_layerText.empty()) {
        m_layerText = std::move(other.m_layerText);
    }
    PointTextToOwnCopy();
    other.PointTextToOwnCopy();
}

CCadEntity& CCadEntity::operator=(const CCadEntity& other) {
    if (this != &other) {
        *this = CCadEntity(other);
    }
    return *this;
}

CCadEntity& CCadEntity::operator=(CCadEntity&& other) noexcept {
    if (this != &other) {
        m_geometry = other.m_geometry;
        m_text = std::move(other.m_text);
        m_layerText = std::move(other.m_layerText);
        m_rareTexts = std::move(other.m_rareTexts);
        m_polyLine = std::move(other.m_polyLine);
        m_area = std::move(other.m_area);
        m_penStyle = other.m_penStyle;
        m_fillStyle = other.m_fillStyle;
        m_flags = other.m_flags;
        PointTextToOwnCopy();
        other.PointTextToOwnCopy();
    }
    return *this;
}

void CCadEntity::PointTextToOwnCopy() {
    if (m_geometry.kind == eText) {
        m_geometry.text.chars = m_text.c_str();
    } else if (m_geometry.kind == eInsert) {
        m_geometry.insert.name = m_rareTexts ? m_rareTexts->insertName.c_str() : "";
    }
}

CCadEntity::SRareTexts& CCadEntity::RareTexts() {
    if (!m_rareTexts) {
        m_rareTexts = std::make_unique<SRareTexts>();
    }
    return *m_rareTexts;
}

const std::string& CCadEntity::GetSecondText() const {
    static const std::string none;
    return m_rareTexts ? m_rareTexts->secondText : none;
}

void CCadEntity::SetSecondText(std::string text) {
    if (m_rareTexts || !text.empty()) {
        RareTexts().secondText = std::move(text);
    }
}

const CCadPolyLine& CCadEntity::GetPolyLine() const {
    return m_polyLine ? *m_polyLine : CCadPolyLine::Empty();
}

CCadPolyLine& CCadEntity::GetPolyLine() {
    if (!m_polyLine) {
        m_polyLine = std::make_unique<CCadPolyLine>();
    }
    return *m_polyLine;
}

const CCadArea& CCadEntity::GetArea() const {
    static const CCadArea empty;
    return m_area ? *m_area : empty;
}

CCadArea& CCadEntity::GetArea() {
    if (!m_area) {
        m_area = std::make_unique<CCadArea>();
    }
    return *m_area;
}

// --- Geometry ------------------------------------------------------------------------------------

CQM2DPoint CCadEntity::GetStartPoint() const {
    const SCadGeometry& g = m_geometry;
    switch (g.kind) {
        case eLine:
            return CQM2DPoint(g.line.fromX, g.line.fromY);
        case eArc:
            return CQM2DPoint(g.arc.startX, g.arc.startY);
        case eEllipse:
            return GetEllipsePoint(g.ellipse, g.ellipse.startAngle);
        case ePolyLine:
            return GetTranslationPoint(GetPolyLine());
        default:
            return CQM2DPoint(0.0, 0.0);
    }
}

CQM2DPoint CCadEntity::GetEndPoint() const {
    const SCadGeometry& g = m_geometry;
    switch (g.kind) {
        case eLine:
            return CQM2DPoint(g.line.toX, g.line.toY);
        case eArc:
            return CQM2DPoint(g.arc.endX, g.arc.endY);
        case eEllipse:
            return GetEllipsePoint(g.ellipse, g.ellipse.endAngle);
        case ePolyLine:
            return GetPolyLine().GetLastPoint();
        default:
            return CQM2DPoint(0.0, 0.0);
    }
}

void CCadEntity::Scale(double sx, double sy) {
    SCadGeometry& g = m_geometry;
    const bool mirrored = sx * sy < 0.0;
    switch (g.kind) {
        case eLine:
            ScalePoint(g.line.fromX, g.line.fromY, sx, sy);
            ScalePoint(g.line.toX, g.line.toY, sx, sy);
            break;
        case eArc:
            ScalePoint(g.arc.startX, g.arc.startY, sx, sy);
            ScalePoint(g.arc.throughX, g.arc.throughY, sx, sy);
            ScalePoint(g.arc.endX, g.arc.endY, sx, sy);
            if (mirrored) {
                Reverse();  // keeps the arc's sense of travel on the page
            }
            break;
        case eEllipse: {
            SCadEllipse& e = g.ellipse;
            ScalePoint(e.centreX, e.centreY, sx, sy);
            if (mirrored) {
                const double start = e.startAngle;
                e.startAngle = -e.endAngle;
                e.endAngle = -start;
            }
            if (sy < 0.0) {
                e.axisAngle = WrapToZeroTwoPi(-e.axisAngle);
            }
            if (sx < 0.0) {
                e.axisAngle = WrapToZeroTwoPi(kQMPi - e.axisAngle);
            }
            break;
        }
        case eCircle:
            ScalePoint(g.circle.centreX, g.circle.centreY, sx, sy);
            break;
        case eText:
            ScalePoint(g.text.x, g.text.y, sx, sy);
            if (sy < 0.0) {
                g.text.rotation = WrapToZeroTwoPi(-g.text.rotation);
            }
            if (sx < 0.0) {
                if (g.text.width == kCadTextLeftAligned) {
                    g.text.width = kCadTextRightAligned;
                } else if (g.text.width == kCadTextRightAligned) {
                    g.text.width = kCadTextLeftAligned;
                }
            }
            break;
        case eInsert: {
            // The scaling acts in the insert's own frame.
            CMatrix3D placement = GetInsertMatrix(g.insert);
            placement.ScaleAbout(sx, sy, 1.0, CPoint3D());
            SetInsertMatrix(g.insert, placement);
            break;
        }
        case ePolyLine:
            GetPolyLine().Transform(ScalingMatrix(sx, sy));
            break;
        case eArea:
            GetArea().Transform(ScalingMatrix(sx, sy));
            break;
        case eNone:
            break;
    }
}

void CCadEntity::Reverse() {
    SCadGeometry& g = m_geometry;
    if (g.kind == eLine) {
        std::swap(g.line.fromX, g.line.toX);
        std::swap(g.line.fromY, g.line.toY);
    } else if (g.kind == eArc) {
        std::swap(g.arc.startX, g.arc.endX);
        std::swap(g.arc.startY, g.arc.endY);
    }
}

int CCadEntity::MatchEnds(double tolerance, const CCadEntity& other, double& distance) const {
    if (GetKind() == eCircle || other.GetKind() == eCircle) {
        return eNoMatch;
    }
    const CQM2DPoint start = GetStartPoint();
    const CQM2DPoint end = GetEndPoint();
    const CQM2DPoint otherStart = other.GetStartPoint();
    const CQM2DPoint otherEnd = other.GetEndPoint();
    const std::pair<const CQM2DPoint*, const CQM2DPoint*> pairings[] = {
        {&start, &otherStart}, {&start, &otherEnd}, {&end, &otherStart}, {&end, &otherEnd}};
    int best = eNoMatch;
    double bestDistance = DBL_MAX;
    // A pairing apart by more than the reach in x or in y neither ends the search nor is returned,
    // whatever its distance: it is left out before the distance is taken.
    const double reach = std::max(tolerance, kExactEndsDistance);
    for (int i = 0; i < 4; ++i) {
        if (std::fabs(pairings[i].first->x - pairings[i].second->x) > reach ||
            std::fabs(pairings[i].first->y - pairings[i].second->y) > reach) {
            continue;
        }
        const double d = GetDistance(*pairings[i].first, *pairings[i].second);
        if (d < kExactEndsDistance) {
            distance = d;
            return i + 1;
        }
        if (best == eNoMatch || d < bestDistance) {
            best = i + 1;
            bestDistance = d;
        }
    }
    if (bestDistance <= tolerance) {
        distance = bestDistance;
        return best;
    }
    return eNoMatch;
}

void CCadEntity::AddToExtents(CQM2DPoint& minimum, CQM2DPoint& maximum) const {
    const SCadGeometry& g = m_geometry;
    switch (g.kind) {
        case eLine:
            ExtendExtent(GetStartPoint(), minimum, maximum);
            ExtendExtent(GetEndPoint(), minimum, maximum);
            break;
        case eArc:
            CBlockDescriptorArc(g.arc).AddToExtents(minimum, maximum);
            break;
        case eEllipse: {
            SEllipseStrike strike;
            strike.Init(g.ellipse.centreX, g.ellipse.centreY, g.ellipse.majorRadius, g.ellipse.minorRadius,
                        g.ellipse.axisAngle, g.ellipse.startAngle, g.ellipse.endAngle,
                        kEllipseExtentTolerance);
            strike.ExtendBox(minimum, maximum);
            break;
        }
        case eCircle: {
            const SCadCircle& c = g.circle;
            ExtendExtent(CQM2DPoint(c.centreX - c.radius, c.centreY - c.radius), minimum, maximum);
            ExtendExtent(CQM2DPoint(c.centreX + c.radius, c.centreY + c.radius), minimum, maximum);
            break;
        }
        case eText: {
            const double w = g.text.width / 2.0;
            const double h = g.text.height / 2.0;
            const CQM2DPoint origin(0.0, 0.0);
            const CQM2DPoint position(g.text.x, g.text.y);
            for (const CQM2DPoint& corner :
                 {CQM2DPoint(-w, h), CQM2DPoint(w, h), CQM2DPoint(-w, -h), CQM2DPoint(w, -h)}) {
                ExtendExtent(corner.GetRotated(g.text.rotation, origin) + position, minimum, maximum);
            }
            break;
        }
        case ePolyLine:
            GetPolyLine().AddToExtents(minimum, maximum);
            break;
        case eArea:
            GetArea().AddToExtents(minimum, maximum);
            break;
        case eInsert:
        case eNone:
            break;
    }
}

double CCadEntity::NearestPoint(const CQM2DPoint& point, CQM2DPoint& result) const {
    if (GetKind() == eArc) {
        return NearestPointOnArc(point, CBlockDescriptorArc(m_geometry.arc), result);
    }
    bool onSegment = false;
    return NearestPointOnSegment(point, GetStartPoint(), GetEndPoint(), result, onSegment);
}

double CCadEntity::FarthestPoint(const CQM2DPoint& point, CQM2DPoint& result) const {
    if (GetKind() == eArc) {
        return FarthestPointOnArc(point, CBlockDescriptorArc(m_geometry.arc), result);
    }
    return FarthestPointOnSegment(point, GetStartPoint(), GetEndPoint(), result);
}

bool CCadEntity::SetLineStart(const CQM2DPoint& point) {
    if (m_geometry.kind != eLine) {
        return false;
    }
    m_geometry.line.fromX = point.x;
    m_geometry.line.fromY = point.y;
    return true;
}

bool CCadEntity::SetLineEnd(const CQM2DPoint& point) {
    if (m_geometry.kind != eLine) {
        return false;
    }
    m_geometry.line.toX = point.x;
    m_geometry.line.toY = point.y;
    return true;
}
