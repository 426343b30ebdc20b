#include "tools/zph-lib/aircraft_drawings.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tools/zph-lib/airplane_planform.h"
#include "tools/zph-lib/gear_layout.h"
#include "tools/zph-lib/name_placement.h"
#include "tools/zph-lib/source_reader.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kEllipseSegments = 24;
constexpr double kLegMarkRadius = 0.15;       // of the tyre diameter: the leg's circle in the gear details
constexpr double kFinThickness = 0.08;        // of the fin's root chord, for the front view
constexpr double kTailThickness = 0.06;       // of the tailplane's root chord, for the front view
constexpr double kFanRadius = 0.4;            // of the engine diameter: the fan circle in front view
constexpr double kNameHeight = 0.4;           // of the fuselage width
constexpr double kSmallestNameHeight = 0.25;  // of the fuselage width, where gear leaves little room
constexpr double kServicePointMark = 0.01;    // of the overall length: the dot and a little room
constexpr double kContourStartMark = 0.05;    // m either side of the line where jet blast starts
constexpr double kSkidBarWidth = 0.1;
constexpr double kMastRadius = 0.25;
constexpr double kTailRotorGap = 0.3;  // between the tail boom and the tail rotor, in plan
constexpr int kNoseSteps = 6;          // points along a helicopter's rounded nose

std::vector<CPoint2D> Closed(std::vector<CPoint2D> points) {
    points.push_back(points.front());
    return points;
}

// The tyres of a gear group, each with what joins it to its leg (the axle and the leg's mark), as
// boxes; legs on the centre line span both sides.
void AddGearMarks(const SGearGroupSource& group, std::vector<SPlanMark>& marks) {
    for (const SPlacedWheel& w : PlaceWheels(group)) {
        const double leg = group.track > 0.0 ? std::copysign(group.track / 2, w.y) : 0.0;
        const double legMark = kLegMarkRadius * group.tyreDiameter;
        marks.push_back(SPlanMark{std::min(w.x - w.diameter / 2, group.x - legMark),
                                  std::max(w.x + w.diameter / 2, group.x + legMark),
                                  std::min(w.y - w.width / 2, leg - legMark),
                                  std::max(w.y + w.width / 2, leg + legMark)});
    }
}

void AddBoxMark(const CPoint2D& corner1, const CPoint2D& corner2, std::vector<SPlanMark>& marks) {
    marks.push_back(SPlanMark{std::min(corner1.x, corner2.x), std::max(corner1.x, corner2.x),
                              std::min(corner1.y, corner2.y), std::max(corner1.y, corner2.y)});
}

// The type name along the fuselage, where no gear, engine, service point or jet-blast start line
// reaches into it.
SSODefDrawingPrim AirplaneName(const CAirplanePlanform& plan) {
    const SAirplaneSource& a = plan.Airplane();
    const SAirplaneLayout& layout = a.layout;
    std::vector<SPlanMark> marks;
    for (const SGearGroupSource& group : a.gear) {
        AddGearMarks(group, marks);
    }
    for (const SEngineLayout& engine : layout.engines) {
        for (const double side : {1.0, -1.0}) {
            AddBoxMark({plan.EngineFrontX(engine), side * (engine.y - engine.diameter / 2)},
                       {plan.EngineRearX(engine), side * (engine.y + engine.diameter / 2)}, marks);
        }
    }
    const double pointMark = kServicePointMark * a.overallLength;
    for (const SServicePointSource& point : a.servicePoints) {
        const double x = plan.FrameX(point.x);
        AddBoxMark({x - pointMark, point.y - pointMark}, {x + pointMark, point.y + pointMark}, marks);
    }
    if (!a.jetBlast.empty()) {
        const double x = JetBlastStartX(a);
        const double half = JetBlastStartHalfWidth(a);
        AddBoxMark({x - kContourStartMark, -half}, {x + kContourStartMark, half}, marks);
    }
    const SFuselageLayout& f = layout.fuselage;
    SNameRoom room;
    room.from = plan.FrameX(a.overallLength - f.tailConeLength);
    room.to = plan.FrameX(f.noseLength);
    room.halfWidth = f.width / 2;
    room.preferredX = plan.FrameX(a.overallLength / 2);
    room.height = kNameHeight * f.width;
    room.smallestHeight = kSmallestNameHeight * f.width;
    const SNamePlace place = PlaceName(a.name, room, marks);
    return TextPrim({place.x, 0.0}, 0.0, place.height, a.name);
}

void AddPlanView(const CAirplanePlanform& plan, std::vector<SDrawingElement>& elements) {
    const SAirplaneSource& a = plan.Airplane();
    const SAirplaneLayout& layout = a.layout;
    const std::vector<CPoint2D> outline = plan.Outline();

    SDrawingElement outlineElement{drawing_element::kPlan, drawing_view::kOutline, {}};
    AddPolyline(outlineElement.prims, outline);
    SDrawingElement fill{drawing_element::kPlan, drawing_view::kFill, outlineElement.prims};

    SDrawingElement details{drawing_element::kPlan, drawing_view::kDetails, {}};
    for (const SEngineLayout& engine : layout.engines) {
        for (const double side : {1.0, -1.0}) {
            AddRectangle(details.prims, {plan.EngineFrontX(engine), side * (engine.y - engine.diameter / 2)},
                         {plan.EngineRearX(engine), side * (engine.y + engine.diameter / 2)});
        }
    }
    // The fuselage sides across the wing and tailplane roots, which the outline leaves open.
    for (const SSurfaceLayout* surface : {&layout.wing, &layout.horizontalTail}) {
        const double front = surface->rootLeadingEdge;
        const double back = front + surface->rootChord;
        for (const double side : {1.0, -1.0}) {
            details.prims.push_back(LinePrim({plan.FrameX(front), side * plan.FuselageHalfWidth(front)},
                                             {plan.FrameX(back), side * plan.FuselageHalfWidth(back)}));
        }
    }
    details.prims.push_back(AirplaneName(plan));

    SDrawingElement half{drawing_element::kHalfOutline, drawing_view::kOutline, {}};
    AddPolyline(half.prims, plan.HalfOutline());

    elements.push_back(std::move(outlineElement));
    elements.push_back(std::move(fill));
    elements.push_back(std::move(details));
    elements.push_back(std::move(half));
}

void AddGearDetails(const SAirplaneSource& a, std::vector<SDrawingElement>& elements) {
    SDrawingElement gear{drawing_element::kGearPlan, drawing_view::kDetails, {}};
    for (const SGearGroupSource& group : a.gear) {
        const std::vector<SPlacedWheel> wheels = PlaceWheels(group);
        const std::vector<double> legs = group.track > 0.0
                                             ? std::vector<double>{group.track / 2, -group.track / 2}
                                             : std::vector<double>{0.0};
        for (const double leg : legs) {
            double front = -1e9;
            double back = 1e9;
            for (const SPlacedWheel& w : wheels) {
                if (std::abs(w.y - leg) <= group.wheelsAcross * group.wheelSpacing / 2 + 1e-6) {
                    front = std::max(front, w.x);
                    back = std::min(back, w.x);
                    if (std::abs(w.y - leg) > 1e-6) {
                        gear.prims.push_back(LinePrim({w.x, leg}, {w.x, w.y}));  // the axle out to the wheel
                    }
                }
            }
            if (front > back) {
                gear.prims.push_back(LinePrim({front, leg}, {back, leg}));  // the bogie beam
            }
            gear.prims.push_back(CirclePrim({group.x, leg}, kLegMarkRadius * group.tyreDiameter));
        }
    }
    elements.push_back(std::move(gear));
}

// The side elevation is kept as seen from the left: the nose toward -x, so the x of a point is its
// frame x negated. The program's drawing mirrors it into the airplane frame (nose forward) when it
// places it, as it does with every library's side elevations.
void AddSideView(const CAirplanePlanform& plan, std::vector<SDrawingElement>& elements) {
    const SAirplaneSource& a = plan.Airplane();
    const SAirplaneLayout& layout = a.layout;
    const auto sideX = [&](double aftOfNose) { return -plan.FrameX(aftOfNose); };

    SDrawingElement outline{drawing_element::kSideElevation, drawing_view::kOutline, {}};
    AddPolyline(outline.prims, MirroredInX(Closed(plan.SideProfile())));
    SDrawingElement fill{drawing_element::kSideElevation, drawing_view::kFill, outline.prims};

    SDrawingElement details{drawing_element::kSideElevation, drawing_view::kDetails, {}};
    const SSurfaceLayout& wing = layout.wing;
    details.prims.push_back(LinePrim({sideX(wing.rootLeadingEdge), wing.rootHeight},
                                     {sideX(wing.rootLeadingEdge + wing.rootChord), wing.rootHeight}));
    const SSurfaceLayout& tail = layout.horizontalTail;
    details.prims.push_back(LinePrim({sideX(tail.rootLeadingEdge), tail.rootHeight},
                                     {sideX(tail.rootLeadingEdge + tail.rootChord), tail.rootHeight}));
    for (const SEngineLayout& engine : layout.engines) {
        AddRectangle(details.prims, {sideX(engine.inletX), engine.centreHeight - engine.diameter / 2},
                     {sideX(engine.inletX + engine.length), engine.centreHeight + engine.diameter / 2});
    }
    for (const SGearGroupSource& group : a.gear) {
        for (const SPlacedWheel& w : PlaceWheels(group)) {
            if (w.y < 0.0) {
                continue;  // the right side hides behind the left
            }
            const CPoint2D hub(-w.x, w.diameter / 2);
            details.prims.push_back(CirclePrim(hub, w.diameter / 2));
            details.prims.push_back(LinePrim(hub, {-w.x, plan.FuselageBottom(plan.NoseX() - w.x)}));
        }
    }
    for (const SDoorSource& door : a.doors) {
        if (door.y >= 0.0) {
            AddRectangle(details.prims, {sideX(door.x - door.width / 2), door.sillMin},
                         {sideX(door.x + door.width / 2), door.sillMin + door.height});
        }
    }

    elements.push_back(std::move(outline));
    elements.push_back(std::move(fill));
    elements.push_back(std::move(details));
}

void AddFrontView(const CAirplanePlanform& plan, std::vector<SDrawingElement>& elements) {
    const SAirplaneSource& a = plan.Airplane();
    const SAirplaneLayout& layout = a.layout;
    const SFuselageLayout& f = layout.fuselage;
    const CPoint2D centre(0.0, f.bottomHeight + f.height / 2);
    const double top = f.bottomHeight + f.height;

    SDrawingElement outline{drawing_element::kFrontElevation, drawing_view::kOutline, {}};
    // The fuselage section: an ellipse whose major axis stands upright when it is taller than wide.
    const bool upright = f.height > f.width;
    outline.prims.push_back(EllipticArcPrim(centre, std::max(f.width, f.height) / 2,
                                            std::min(f.width, f.height) / 2, upright ? kPi / 2 : 0.0, 0.0,
                                            2 * kPi));
    const std::vector<CPoint2D> wing = plan.FrontWing();
    AddPolyline(outline.prims, wing);
    AddPolyline(outline.prims, MirroredInX(wing));
    const double fin = kFinThickness * layout.verticalTail.rootChord / 2;
    AddRectangle(outline.prims, {-fin, top}, {fin, a.tailHeight});
    const SSurfaceLayout& tail = layout.horizontalTail;
    const double tailHalf = kTailThickness * tail.rootChord / 2;
    AddRectangle(outline.prims, {-tail.span / 2, tail.rootHeight - tailHalf},
                 {tail.span / 2, tail.rootHeight + tailHalf});
    for (const SEngineLayout& engine : layout.engines) {
        for (const double side : {1.0, -1.0}) {
            outline.prims.push_back(CirclePrim({side * engine.y, engine.centreHeight}, engine.diameter / 2));
        }
    }

    SDrawingElement fill{drawing_element::kFrontElevation, drawing_view::kFill, {}};
    AddPolyline(fill.prims, EllipsePolygon(centre, f.width / 2, f.height / 2, kEllipseSegments));

    SDrawingElement details{drawing_element::kFrontElevation, drawing_view::kDetails, {}};
    for (const SEngineLayout& engine : layout.engines) {
        for (const double side : {1.0, -1.0}) {
            details.prims.push_back(
                CirclePrim({side * engine.y, engine.centreHeight}, kFanRadius * engine.diameter));
        }
    }
    for (const SGearGroupSource& group : a.gear) {
        for (const SPlacedWheel& w : PlaceWheels(group)) {
            AddRectangle(details.prims, {w.y - w.width / 2, 0.0}, {w.y + w.width / 2, w.diameter});
        }
    }

    elements.push_back(std::move(outline));
    elements.push_back(std::move(fill));
    elements.push_back(std::move(details));
}

void AddJetBlast(const CAirplanePlanform& plan, std::vector<SDrawingElement>& elements) {
    const SAirplaneSource& a = plan.Airplane();
    for (const SJetBlastSource& blast : a.jetBlast) {
        SDrawingElement contour{
            JetBlastElementId(blast.thrust, JetBlastSubType(blast.speed)), drawing_view::kOutline, {}};
        contour.prims = ContourPrims(JetBlastContour(a, blast), plan.TailX());
        elements.push_back(std::move(contour));
    }
}

}  // namespace

double JetBlastStartX(const SAirplaneSource& airplane) {
    const CAirplanePlanform plan(airplane);
    double start = plan.TailX();
    bool engines = false;
    for (const SEngineLayout& engine : airplane.layout.engines) {
        start = engines ? std::min(start, plan.EngineRearX(engine)) : plan.EngineRearX(engine);
        engines = true;
    }
    return start;
}

std::vector<SDrawingElement> DrawAirplane(const SAirplaneSource& airplane) {
    const CAirplanePlanform plan(airplane);
    std::vector<SDrawingElement> elements;
    AddPlanView(plan, elements);
    AddGearDetails(airplane, elements);
    AddSideView(plan, elements);
    AddFrontView(plan, elements);
    AddJetBlast(plan, elements);
    return elements;
}

std::vector<SDrawingElement> DrawHelicopter(const SHelicopterSource& h) {
    const SHelicopterLayout& l = h.layout;
    const double cabinHalf = l.cabinWidth / 2;
    const double boomHalf = l.boomWidth / 2;
    const double noseLength = std::min(cabinHalf, l.cabinLength);
    const double cabinEnd = l.noseX - l.cabinLength;
    const double taperEnd = std::max(l.tailX, cabinEnd - std::min(l.cabinWidth, (cabinEnd - l.tailX) / 2));

    // The left half from the nose to the tail: a rounded nose, the cabin, a taper and the tail boom.
    std::vector<CPoint2D> half;
    for (int i = 0; i <= kNoseSteps; ++i) {
        const double a = kPi / 2 * i / kNoseSteps;
        half.emplace_back(l.noseX - noseLength * (1.0 - std::cos(a)), cabinHalf * std::sin(a));
    }
    half.emplace_back(cabinEnd, cabinHalf);
    half.emplace_back(taperEnd, boomHalf);
    half.emplace_back(l.tailX, boomHalf);
    half.emplace_back(l.tailX, 0.0);
    std::vector<CPoint2D> outline = half;
    for (std::size_t i = half.size() - 1; i-- > 1;) {
        outline.emplace_back(half[i].x, -half[i].y);
    }
    outline.push_back(outline.front());

    SDrawingElement outlineElement{drawing_element::kPlan, drawing_view::kOutline, {}};
    AddPolyline(outlineElement.prims, outline);
    SDrawingElement fill{drawing_element::kPlan, drawing_view::kFill, outlineElement.prims};

    SDrawingElement details{drawing_element::kPlan, drawing_view::kDetails, {}};
    details.prims.push_back(CirclePrim({l.rotorX, 0.0}, h.rotorDiameter / 2));
    details.prims.push_back(CirclePrim({l.rotorX, 0.0}, kMastRadius));
    // The tail rotor, edge on beside the tail boom where the overall length puts it, on its shaft.
    const double tailRotorY = boomHalf + kTailRotorGap;
    const double hubX = h.TailRotorX();
    details.prims.push_back(
        LinePrim({hubX - l.tailRotorDiameter / 2, tailRotorY}, {hubX + l.tailRotorDiameter / 2, tailRotorY}));
    details.prims.push_back(LinePrim({hubX, boomHalf}, {hubX, tailRotorY}));
    if (h.OnWheels()) {
        for (const SGearGroupSource& group : h.gear) {
            for (const SPlacedWheel& w : PlaceWheels(group)) {
                if (w.y != 0.0) {
                    details.prims.push_back(LinePrim({w.x, 0.0}, {w.x, w.y}));  // the axle out to the wheel
                }
            }
        }
    } else {
        for (const double side : {1.0, -1.0}) {
            const double y = side * h.skidWidth / 2;
            AddRectangle(details.prims, {l.skidX - h.skidLength / 2, y - kSkidBarWidth / 2},
                         {l.skidX + h.skidLength / 2, y + kSkidBarWidth / 2});
        }
    }
    // The name on the cabin, clear of the rotor mast and the wheels.
    std::vector<SPlanMark> marks;
    AddBoxMark({l.rotorX - kMastRadius, -kMastRadius}, {l.rotorX + kMastRadius, kMastRadius}, marks);
    for (const SGearGroupSource& group : h.gear) {
        for (const SPlacedWheel& w : PlaceWheels(group)) {
            AddBoxMark({w.x - w.diameter / 2, std::min(0.0, w.y - w.width / 2)},
                       {w.x + w.diameter / 2, std::max(0.0, w.y + w.width / 2)}, marks);
        }
    }
    SNameRoom room;
    room.from = cabinEnd;
    room.to = l.noseX - noseLength;
    room.halfWidth = cabinHalf;
    room.preferredX = (l.noseX + cabinEnd) / 2;
    room.height = kNameHeight * l.cabinWidth;
    room.smallestHeight = kSmallestNameHeight * l.cabinWidth;
    const SNamePlace place = PlaceName(h.name, room, marks);
    details.prims.push_back(TextPrim({place.x, 0.0}, 0.0, place.height, h.name));

    return {std::move(outlineElement), std::move(fill), std::move(details)};
}

std::vector<SContourStep> DefaultJetBlastContour(double startBehindTail, double startHalfWidth,
                                                 double impactLength, double halfWidth) {
    const double arcStart = impactLength - halfWidth;
    if (arcStart <= startBehindTail) {
        return {};
    }
    const double start = std::min(startHalfWidth, halfWidth);
    SContourStep first;
    first.to = {startBehindTail, start};
    SContourStep side;
    side.to = {arcStart, halfWidth};
    SContourStep end;
    end.arc = true;
    end.through = {impactLength, 0.0};
    end.to = {arcStart, -halfWidth};
    SContourStep otherSide;
    otherSide.to = {startBehindTail, -start};
    SContourStep close;
    close.to = first.to;
    return {first, side, end, otherSide, close};
}

std::vector<SContourStep> JetBlastContour(const SAirplaneSource& airplane, const SJetBlastSource& blast) {
    if (!blast.contour.empty()) {
        return blast.contour;
    }
    const CAirplanePlanform plan(airplane);
    return DefaultJetBlastContour(plan.TailX() - JetBlastStartX(airplane), JetBlastStartHalfWidth(airplane),
                                  blast.impactLength, blast.halfWidth);
}

double JetBlastStartHalfWidth(const SAirplaneSource& airplane) {
    double outer = kJetBlastTailHalfWidth;
    for (std::size_t i = 0; i < airplane.layout.engines.size(); ++i) {
        const SEngineLayout& engine = airplane.layout.engines[i];
        outer = i == 0 ? engine.y + engine.diameter / 2 : std::max(outer, engine.y + engine.diameter / 2);
    }
    return outer;
}

std::vector<SSODefDrawingPrim> ContourPrims(const std::vector<SContourStep>& contour, double tailX) {
    std::vector<SSODefDrawingPrim> prims;
    const auto frame = [tailX](const CPoint2D& p) { return CPoint2D(tailX - p.x, p.y); };
    for (std::size_t i = 1; i < contour.size(); ++i) {
        const CPoint2D from = frame(contour[i - 1].to);
        const CPoint2D to = frame(contour[i].to);
        prims.push_back(contour[i].arc ? ArcPrim(from, frame(contour[i].through), to) : LinePrim(from, to));
    }
    return prims;
}
