#include "vehicles/cad/gadget_service_point.h"

#include <cmath>

#include "geometry/qm_angles.h"
#include "vehicles/cad/tyre_drawing.h"
#include "vehicles/library/object_info.h"

namespace {

constexpr double kTextRotation = 3.0 * kQMPi / 2.0;  // -pi/2 normalised

CQM2DPoint Rotated(double x, double y, double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return CQM2DPoint(x * c - y * s, x * s + y * c);
}

// A filled disc: two half circles from the bottom point, as the symbol's fills are built.
void AddDisc(CBlockDescriptor& block, double radius, const CQM2DPoint& centre, const SCadStyle& fill) {
    CCadPolyLine path;
    path.ResetToTranslation(centre.x, centre.y - radius);
    path.ArcToRadius(CQMAngle(0.0), radius, 0.0, 2.0 * radius);
    path.ArcToRadius(CQMAngle(kQMPi), radius, 0.0, 0.0);
    path.Close();
    block.AddPolygonArea(fill, std::string(), -1).SetOuter(std::move(path));
}

double AbbreviationFactor(const std::string& abbreviation) {
    if (abbreviation.size() == 2) {
        return 0.95;
    }
    return abbreviation.size() > 2 ? 0.85 : 1.0;
}

}  // namespace

bool IsOptionalServicePoint(int type) {
    switch (type) {
        case 2:
        case 5:
        case 9:
        case 11:
        case 13:
        case 15:
        case 17:
            return true;
        default:
            return false;
    }
}

bool FindKindStyle(const std::vector<SKindStyle>& styles, int kind, int subKind, SCadStyle& style) {
    for (const SKindStyle& record : styles) {
        if (record.kind == kind && record.subKind == subKind) {
            style = record.style;
            return true;
        }
    }
    return false;
}

CSODefGadgetCadServicePoint::CSODefGadgetCadServicePoint(const CSODefServicePointList& points,
                                                         const CSODefGadgetCadCallb& owner, double scale)
    : CSODefGadgetCadBase(owner), m_points(&points), m_scale(scale) {}

bool CSODefGadgetCadServicePoint::Draw(CBlockDescriptor& target, const CSODefAttrItemList& items) const {
    for (const SSODefServicePoint& point : m_points->points) {
        const SSODefAttrItem& item = items.Find(point.type);
        if (item.state == 2) {
            // The record's float at offset 20 is the direction of its label (negative: none).
            DrawSymbol(target, point, static_cast<double>(point.height), item);
        }
    }
    return true;
}

void CSODefGadgetCadServicePoint::DrawSymbol(CBlockDescriptor& target, const SSODefServicePoint& point,
                                             double calloutAngle, const SSODefAttrItem& item) const {
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) {
        return;
    }
    const SCadStyle& s1 = item.GetStyle(1);
    const SCadStyle& s2 = item.GetStyle(2);
    const SCadStyle& s3 = item.GetStyle(3);
    const SCadStyle& s4 = item.GetStyle(4);
    const double r = item.value > 0.0 && std::isfinite(item.value) ? item.value / 2.0 : 0.2;
    const double rs = r * m_scale;
    const double ls = 2.5 * r * m_scale;
    const std::string abbreviation = GetServicePointAbbrev(point);
    const std::string& layer = item.text;
    const CQM2DPoint origin(0.0, 0.0);
    CBlockDescriptor symbol;

    if (!s2.HasFill()) {
        if (s4.HasFill()) {
            AddDisc(symbol, rs, origin, s4);
        }
        if (IsOptionalServicePoint(point.type)) {
            for (double a = 0.0; a < 1.9 * kQMPi; a += kQMPi / 2.0) {
                symbol.AddArc(Rotated(rs, 0.0, a + kQMPi / 7.0),
                              Rotated(rs, 0.0, a + kQMPi / 2.0 - kQMPi / 7.0),
                              Rotated(rs, 0.0, a + kQMPi / 4.0), s1, layer);
            }
        } else {
            symbol.AddCircle(rs, origin, s1, layer);
        }
        symbol.AddText(rs * AbbreviationFactor(abbreviation), origin, kTextRotation, abbreviation, s3, layer);
    } else {
        CBlockDescriptor callout;
        CQM2DPoint bubble(0.0, 0.0);
        if (calloutAngle >= 0.0) {
            const double a = calloutAngle;
            callout.AddCircle(rs, origin, s2, layer);
            callout.AddCircle(0.5 * rs, origin, s2, layer);
            callout.AddLine(Rotated(rs, 0.0, a), Rotated(rs + ls, 0.0, a), s2, layer);
            const CSODefObjectInfo* info = GetOwner().GetObjectHandle();
            callout.AddTextBox(ls, rs, Rotated(0.5 * ls + rs, 0.5 * rs, a), WrapToZeroTwoPi(a),
                               info ? info->Name : std::string(), s3, layer);
            bubble = Rotated(2.0 * ls + rs, 0.0, a);
        }
        if (s4.HasFill()) {
            AddDisc(symbol, ls, bubble, s4);
            AddDisc(symbol, rs, origin, s4);
        }
        symbol.AppendMoved(std::move(callout));
        symbol.AddCircle(ls, bubble, s1, layer);
        symbol.AddTextBox(ls, ls, bubble, kTextRotation, abbreviation, s3, layer);
    }

    symbol.SetLayerText(layer);
    for (int i = 0; i < static_cast<int>(symbol.GetCount()); ++i) {
        symbol.GetEntity(i).GetGeometry().groupId = -1;
    }
    CMatrix3D move;
    move.ResetToTranslation(point.x, point.y);
    symbol.Transform(move);
    target.AppendMoved(std::move(symbol));
}
