// The debug text of a CAD entity.
#include <locale>
#include <sstream>

#include "geometry/cad_entity.h"

namespace {

// "[x:y]"
void WritePoint(std::ostream& out, double x, double y) {
    out << '[' << x << ':' << y << ']';
}

}  // namespace

void CCadEntity::Dump(std::ostream& out) const {
    const SCadGeometry& g = m_geometry;
    switch (g.kind) {
        case eLine:
            out << "Line: From";
            WritePoint(out, g.line.fromX, g.line.fromY);
            out << " To";
            WritePoint(out, g.line.toX, g.line.toY);
            break;
        case eArc:
            out << "Arc: Start";
            WritePoint(out, g.arc.startX, g.arc.startY);
            out << " End";
            WritePoint(out, g.arc.endX, g.arc.endY);
            out << " Pnt";
            WritePoint(out, g.arc.throughX, g.arc.throughY);
            break;
        case eEllipse: {
            const SCadEllipse& e = g.ellipse;
            out << "Ellipse: Center";
            WritePoint(out, e.centreX, e.centreY);
            out << " StartAng[" << e.startAngle << "] EndAng[" << e.endAngle << "] MajAng[" << e.axisAngle
                << "] MajRad[" << e.majorRadius << "] MinRad[" << e.minorRadius << "]\n";
            const CQM2DPoint start = GetStartPoint();
            const CQM2DPoint end = GetEndPoint();
            out << "       (Start";
            WritePoint(out, start.x, start.y);
            out << " End";
            WritePoint(out, end.x, end.y);
            out << ')';
            break;
        }
        case eCircle:
            out << "Circle: Center";
            WritePoint(out, g.circle.centreX, g.circle.centreY);
            out << " Radius[" << g.circle.radius << ']';
            break;
        case eText:
            out << "Text: Center";
            WritePoint(out, g.text.x, g.text.y);
            out << " Height[" << g.text.height << "] Width[" << g.text.width << "] Rot[" << g.text.rotation
                << "] Text[" << m_text << ']';
            break;
        case eInsert:
        case ePolyLine:
        case eArea:
        case eNone:
            break;
    }
    out << '\n';
}

std::string CCadEntity::DumpText() const {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    Dump(out);
    return out.str();
}
