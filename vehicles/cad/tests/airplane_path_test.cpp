#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "vehicles/cad/cad_airplane.h"
#include "vehicles/cad/cad_path_context.h"
#include "vehicles/cad/cad_vehicle_defaults.h"
#include "vehicles/calc/tests/sample_types.h"

namespace {

const SCadStyle kRed(0x0000FF, 0);
const SCadStyle kBlue(0xFF0000, 0);

struct SPathAirplane {
    std::unique_ptr<CSODefDataAirplane> data;
    CSODefAttrAirplane attr;
    std::unique_ptr<CSODefCalcAirplane> calc;
    CSODefCadPathContext context;

    explicit SPathAirplane(const std::string& name = "A320-200") : data(sample_types::Airplane(name)) {
        calc = std::make_unique<CSODefCalcAirplane>(*data, attr);
        attr.SetDisplayMode(1);
    }
    int Unit() const { return calc->GetCoupling().unitCode; }
    // A placement at (x, y) heading h.
    void Place(double x, double y, double h, int step, int stretch = 0, bool segment = false) {
        CMatrix3D m;
        m.ResetToTranslation(x, y);
        m.RotateZ(h);
        context.AddPlacement(Unit(), m, static_cast<float>(x), static_cast<float>(y),
                             CSODefCadPathContext::Pack(step, stretch, segment, false, false));
    }
};

CSODefSxeUserData Entry(int code, int variant, float tolerance = 0.01f) {
    CSODefSxeUserData entry;
    entry.Reset();
    entry.state = 2;
    entry.code = code;
    entry.displayVariant = variant;
    entry.values[3] = tolerance;
    return entry;
}

std::vector<CCadPolyLineWithAttrPtr> OfGroup(const std::vector<CCadPolyLineWithAttrPtr>& all, int group) {
    std::vector<CCadPolyLineWithAttrPtr> out;
    for (const auto& p : all) {
        if (p->GetGroupId() == group) {
            out.push_back(p);
        }
    }
    return out;
}

}  // namespace

TEST(PathContext, PlacementsCursorAndPolylineCache) {
    CSODefCadPathContext context;
    CMatrix3D m;
    m.ResetToTranslation(3.0, 4.0);
    context.AddPlacement(16, m, 1.5f, -2.5f, CSODefCadPathContext::Pack(300, 3, true, false, true));
    context.AddPlacement(16, m, 0.0f, 0.0f, CSODefCadPathContext::Pack(301, 0, false, true, false));
    SCadPathPlacement p;
    EXPECT_FALSE(context.NextPlacement(true, 32, p));
    EXPECT_FALSE(context.NextPlacement(false, 32, p));
    ASSERT_TRUE(context.NextPlacement(true, 16, p));
    EXPECT_EQ(p.stepIndex, 300);
    EXPECT_EQ(p.stretchKind, 3);
    EXPECT_TRUE(p.segmentFlag);
    EXPECT_FALSE(p.secondFlag);
    EXPECT_TRUE(p.reverseFlag);
    EXPECT_FALSE(p.last);
    EXPECT_DOUBLE_EQ(p.point.y, -2.5);
    ASSERT_TRUE(context.NextPlacement(false, 16, p));
    EXPECT_TRUE(p.last);
    EXPECT_TRUE(p.secondFlag);
    EXPECT_FALSE(context.NextPlacement(false, 16, p));

    auto line = std::make_shared<CCadPolyLineWithAttr>();
    line->LineTo(1.0, 0.0);
    line->SetGroupId(9);
    EXPECT_FALSE(context.StorePolyline(line, 47, 5, 0, 2));  // new entry
    EXPECT_TRUE(context.StorePolyline(line, 47, 5, 0, 2));   // joins it
    EXPECT_TRUE(context.HasPolylines(47, 5, 9, 1));
    EXPECT_FALSE(context.HasPolylines(47, 6, 9, 1));  // other stamp
    EXPECT_FALSE(context.HasPolylines(47, 5, 9, 3));  // outside the range
    std::vector<CCadPolyLineWithAttrPtr> found;
    EXPECT_TRUE(context.CollectPolylines(47, 7, 2, found));  // view 7 holds 8 to 13
    EXPECT_EQ(found.size(), 2u);
    EXPECT_FALSE(context.StorePolyline(line, 47, 6, 0, 0));  // another stamp replaces the entry
    found.clear();
    EXPECT_FALSE(context.CollectPolylines(47, 9, 2, found));
}

TEST(AirplanePaths, EdgeSplitsWhereTheSegmentFlagChanges) {
    SPathAirplane airplane;
    for (int i = 0; i < 20; ++i) {
        airplane.Place(i * 2.0, 0.0, 0.0, 0, 0, i >= 10);
    }
    airplane.Place(100.0, 0.0, 0.0, 1);  // a later step ends the walk
    CSODefCadAirplane cad(airplane.calc.get());
    std::vector<CCadPolyLineWithAttrPtr> out;
    ASSERT_TRUE(cad.GetPolylines(airplane.context, Entry(47, 4), 0, out));
    for (const int side : {2, 3}) {
        const auto pieces = OfGroup(out, side);
        ASSERT_EQ(pieces.size(), 2u) << side;
        EXPECT_NEAR(pieces[0]->GetLastPoint().x, pieces[1]->GetTranslation().x, 1e-9);
        EXPECT_LT(pieces[1]->GetLastPoint().x - pieces[0]->GetTranslation().x, 40.0);  // step 1 left out
        const auto& bits = pieces[1]->GetFlagBits();
        ASSERT_FALSE(bits.empty());
        EXPECT_TRUE(bits.back());
        for (const bool bit : pieces[0]->GetFlagBits()) {
            EXPECT_FALSE(bit);
        }
    }
    // One flag throughout: one polyline per side.
    SPathAirplane plain;
    for (int i = 0; i < 20; ++i) {
        plain.Place(i * 2.0, 0.0, 0.0, 0);
    }
    out.clear();
    ASSERT_TRUE(CSODefCadAirplane(plain.calc.get()).GetPolylines(plain.context, Entry(47, 4), 0, out));
    EXPECT_EQ(out.size(), 2u);
    // A tolerance that is not a positive number draws nothing.
    out.clear();
    EXPECT_FALSE(CSODefCadAirplane(plain.calc.get()).GetPolylines(plain.context, Entry(47, 4, 0.0f), 0, out));
    EXPECT_TRUE(out.empty());
}

TEST(AirplanePaths, TracesNeedTwoPoints) {
    SPathAirplane airplane;
    airplane.Place(0.0, 0.0, 0.0, 0);
    CSODefCadAirplane cad(airplane.calc.get());
    std::vector<CCadPolyLineWithAttrPtr> out;
    EXPECT_FALSE(cad.GetPolylines(airplane.context, Entry(113, 1), 0, out));
    EXPECT_TRUE(out.empty());
    airplane.Place(5.0, 0.0, 0.0, 0);
    airplane.Place(10.0, 1.0, 0.1, 0);
    ASSERT_TRUE(cad.GetPolylines(airplane.context, Entry(113, 1), 0, out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out[0]->Is3D());
    EXPECT_EQ(out[0]->GetGroupId(), 0);
}

TEST(AirplanePaths, TrackRunsWithoutGapsThroughATurn) {
    SPathAirplane airplane;
    const double radius = 30.0;
    std::vector<std::pair<CQM2DPoint, double>> poses;
    for (int i = 0; i <= 10; ++i) {
        poses.emplace_back(CQM2DPoint(i * 3.0, 0.0), 0.0);
    }
    for (int k = 1; k <= 18; ++k) {
        const double t = k * (std::numbers::pi / 2.0) / 18.0;
        poses.emplace_back(CQM2DPoint(30.0 + radius * std::sin(t), radius - radius * std::cos(t)), t);
    }
    for (std::size_t i = 0; i < poses.size(); ++i) {
        airplane.Place(poses[i].first.x, poses[i].first.y, poses[i].second, 0, i <= 10 ? 0 : 2);
    }
    CSODefCadAirplane cad(airplane.calc.get());
    std::vector<CCadPolyLineWithAttrPtr> out;
    EXPECT_FALSE(cad.GetPolylines(airplane.context, Entry(109, 5), 1, out));  // only step 0
    EXPECT_TRUE(out.empty());
    ASSERT_TRUE(cad.GetPolylines(airplane.context, Entry(109, 5), 0, out));
    ASSERT_EQ(out.size(), 1u);
    const CCadPolyLineWithAttr& track = *out[0];
    EXPECT_EQ(track.GetGroupId(), 5);
    // The wheelbase point placed by the first and the last placement start and end the track.
    const double wheelbase = airplane.data->GetValue(5, 16);
    const CQM2DPoint first(wheelbase, 0.0);
    const double tEnd = std::numbers::pi / 2.0;
    const CQM2DPoint last(30.0 + radius * std::sin(tEnd) + wheelbase * std::cos(tEnd),
                          radius - radius * std::cos(tEnd) + wheelbase * std::sin(tEnd));
    EXPECT_NEAR(track.GetTranslation().x, first.x, 1e-6);
    EXPECT_NEAR(track.GetTranslation().y, first.y, 1e-6);
    EXPECT_NEAR(track.GetLastPoint().x, last.x, 1e-6);
    EXPECT_NEAR(track.GetLastPoint().y, last.y, 1e-6);
    // Every placed point lies on the track.
    const std::vector<CPoint2D> flat = track.Flatten(0.001);
    for (const auto& [at, h] : poses) {
        const CQM2DPoint p = CQM2DPoint(wheelbase, 0.0).GetGlobal(h, at);
        double best = 1e9;
        for (std::size_t i = 1; i < flat.size(); ++i) {
            const double dx = flat[i].x - flat[i - 1].x;
            const double dy = flat[i].y - flat[i - 1].y;
            const double len2 = dx * dx + dy * dy;
            double u = len2 > 0 ? ((p.x - flat[i - 1].x) * dx + (p.y - flat[i - 1].y) * dy) / len2 : 0.0;
            u = std::fmin(1.0, std::fmax(0.0, u));
            best = std::fmin(best, std::hypot(flat[i - 1].x + u * dx - p.x, flat[i - 1].y + u * dy - p.y));
        }
        EXPECT_LT(best, 0.05) << p.x << " " << p.y;
    }
}

TEST(AirplanePaths, StylesOfTrackTracesAndSides) {
    SPathAirplane airplane;
    CSODefCadAirplane cad(airplane.calc.get());
    CSODefSxeUserData track = Entry(109, 1);
    track.label.style = kRed;
    track.label.size = 0.4f;
    track.values[0] = 1.0f;
    track.subItemStyles[1] = kBlue;
    std::vector<CCadAreaWithAttrPtr> areas;
    std::vector<CCadPolyLineWithAttrPtr> lines;
    EXPECT_TRUE(cad.ApplyStyles(track, areas, lines));  // empty list: nothing to style
    lines.push_back(std::make_shared<CCadPolyLineWithAttr>());
    ASSERT_TRUE(cad.ApplyStyles(track, areas, lines));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NEAR(lines[0]->GetOffset(), 0.4 / 2 + 1.0 / 2, 1e-6);
    EXPECT_NEAR(lines[1]->GetOffset(), -(0.4 / 2 + 1.0 / 2), 1e-6);
    EXPECT_EQ(lines[0]->style, kBlue);
    EXPECT_DOUBLE_EQ(lines[0]->size, 1.0);
    EXPECT_EQ(lines[2]->style, kRed);
    EXPECT_NEAR(lines[2]->size, 0.4, 1e-6);

    // Traces are styled only in display mode 4; 113 falls back to the shared styling.
    CSODefSxeUserData trace = Entry(111, 1);
    trace.label.style = kRed;
    lines = {std::make_shared<CCadPolyLineWithAttr>()};
    lines[0]->SetGroupId(8);
    EXPECT_TRUE(cad.ApplyStyles(trace, areas, lines));
    EXPECT_NE(lines[0]->style, kRed);
    trace.code = 113;
    EXPECT_TRUE(cad.ApplyStyles(trace, areas, lines));
    EXPECT_EQ(lines[0]->style, kRed);
    airplane.attr.SetDisplayMode(4);
    trace.code = 111;
    trace.subItemStyles[1] = kBlue;
    EXPECT_TRUE(cad.ApplyStyles(trace, areas, lines));
    EXPECT_EQ(lines[0]->style, kBlue);
    EXPECT_DOUBLE_EQ(lines[0]->size, 0.02);

    // Side pieces: only the requested side.
    CSODefSxeUserData side = Entry(47, 2);
    side.label.style = kRed;
    lines = {std::make_shared<CCadPolyLineWithAttr>(), std::make_shared<CCadPolyLineWithAttr>()};
    lines[0]->SetGroupId(2);
    lines[1]->SetGroupId(3);
    EXPECT_TRUE(cad.ApplyStyles(side, areas, lines));
    EXPECT_EQ(lines[0]->style, kRed);
    EXPECT_NE(lines[1]->style, kRed);
    side.displayVariant = 3;
    lines = {};
    EXPECT_FALSE(cad.ApplyStyles(side, areas, lines));

    // The shared styling keeps widths for a negative size value.
    CSODefSxeUserData other = Entry(200, 1);
    other.label.size = -1.0f;
    lines = {std::make_shared<CCadPolyLineWithAttr>()};
    lines[0]->size = 0.7;
    areas = {std::make_shared<CCadAreaWithAttr>()};
    areas[0]->size = 0.3;
    areas[0]->changed = 1;
    EXPECT_TRUE(DefaultApplyStyles(other, areas, lines));
    EXPECT_DOUBLE_EQ(lines[0]->size, 0.7);
    EXPECT_DOUBLE_EQ(areas[0]->size, 0.3);
    EXPECT_EQ(areas[0]->changed, 0);
}

TEST(AirplanePaths, JetBlastFillsTakeTheAirplanesOwnStyleOnlyForColourIndexThree) {
    SPathAirplane airplane;
    airplane.attr.m_code11Style = kRed;
    airplane.attr.m_code12Style = kBlue;
    CSODefCadAirplane cad(airplane.calc.get());
    SCadStyle asked(0x00FF00, 0);
    asked.index = 3;  // "use the airplane's own fill"
    const SCadStyle plain(0x00FF00, 0);
    struct SCase {
        int code;
        SCadStyle fill;
        SCadStyle expected;
    };
    for (const SCase& c : {SCase{11, asked, kRed}, SCase{12, asked, kBlue}, SCase{11, plain, plain},
                           SCase{12, plain, plain}}) {
        CSODefSxeUserData request = Entry(c.code, 1);
        request.subItemStyles[3] = c.fill;
        std::vector<CCadAreaWithAttrPtr> areas{std::make_shared<CCadAreaWithAttr>()};
        std::vector<CCadPolyLineWithAttrPtr> lines;
        EXPECT_TRUE(cad.ApplyStyles(request, areas, lines));
        EXPECT_EQ(areas[0]->fillStyle, c.expected) << c.code << " index " << c.fill.index;
        EXPECT_EQ(request.subItemStyles.at(3), c.fill);  // the caller's request is left as it was
    }
}

// A unit square at every pose.
class CSquareShapes : public ISim5EnvelopeCallb {
public:
    bool GetPartShape(const int& /*part*/, const CSODefSxeUserData& /*request*/,
                      const CSim5Envelope* /*envelope*/, SPartShape& out) override {
        out.value = 0.01;
        out.scale = 0.1;
        out.shape.AddRectangle(CQM2DPoint(-0.5, -0.5), CQM2DPoint(0.5, 0.5), SCadStyle(), "");
        out.labelPoints = {CQM2DPoint(-0.5, -0.5), CQM2DPoint(0.5, -0.5), CQM2DPoint(0.5, 0.5),
                           CQM2DPoint(-0.5, 0.5)};
        out.closed = 1;
        return true;
    }
};

TEST(SharedPathSlots, ASweptAreaIsMarkedUntilItsAttributesAreApplied) {
    CSim5Envelope envelope;
    for (int i = 0; i <= 10; ++i) {
        envelope.poses[16].push_back({CQM2DLocation(i, 0.0, 0.0), 0.0, 0});
    }
    CSquareShapes shapes;
    std::vector<CCadAreaWithAttrPtr> areas;
    ASSERT_TRUE(DefaultDrawSweptArea(shapes, envelope, Entry(200, 1), areas));
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0]->changed, 1);
    std::vector<CCadPolyLineWithAttrPtr> lines;
    EXPECT_TRUE(DefaultApplyStyles(Entry(200, 1), areas, lines));
    EXPECT_EQ(areas[0]->changed, 0);
}

TEST(AirplanePaths, ClearanceZoneBetweenEdgeAndClearanceLine) {
    SPathAirplane airplane;
    for (int i = 0; i < 10; ++i) {
        airplane.Place(i * 2.0, 0.0, 0.0, 0);
    }
    CSODefCadAirplane cad(airplane.calc.get());
    CSODefSxeUserData entry = Entry(47, 2);
    std::vector<CCadAreaWithAttrPtr> areas;
    EXPECT_FALSE(cad.DrawClearanceZone(airplane.context, Entry(43, 2), 0, areas));
    EXPECT_FALSE(cad.DrawClearanceZone(airplane.context, Entry(47, 1), 0, areas));
    EXPECT_TRUE(cad.DrawClearanceZone(airplane.context, entry, 0, areas));  // no fill asked
    EXPECT_TRUE(areas.empty());
    entry.subItemStyles[3] = kBlue;
    entry.values[0] = 7.5f;
    ASSERT_TRUE(cad.DrawClearanceZone(airplane.context, entry, 0, areas));
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0]->GetGroupId(), 2);
    CQM2DPoint lo(1e9, 1e9);
    CQM2DPoint hi(-1e9, -1e9);
    areas[0]->AddToExtents(lo, hi);
    // The band between the wing tip and its clearance line, as wide as the airplane's clearance.
    const int code = 47;
    EXPECT_GT(airplane.calc->GetClearance(code), 1.0);
    EXPECT_NEAR(hi.y - lo.y, airplane.calc->GetClearance(code), 0.02);

    // Unequal numbers of edge and clearance lines: nothing, still true.
    SPathAirplane uneven;
    uneven.Place(0.0, 0.0, 0.0, 0);
    uneven.Place(10.0, 0.0, 0.0, 0);
    const auto stamp = std::bit_cast<std::int32_t>(entry.values[0]);
    for (int i = 0; i < 2; ++i) {
        auto edge = std::make_shared<CCadPolyLineWithAttr>();
        edge->LineTo(1.0, 0.0);
        edge->SetGroupId(2);
        uneven.context.StorePolyline(edge, 42, stamp, 0, 0);
    }
    auto line = std::make_shared<CCadPolyLineWithAttr>();
    line->LineTo(1.0, 0.0);
    line->SetGroupId(2);
    uneven.context.StorePolyline(line, 47, stamp, 0, 0);
    areas.clear();
    EXPECT_TRUE(CSODefCadAirplane(uneven.calc.get()).DrawClearanceZone(uneven.context, entry, 0, areas));
    EXPECT_TRUE(areas.empty());
}

TEST(AirplanePaths, SweptAreasOfAnEmptyEnvelope) {
    SPathAirplane airplane;
    CSODefCadAirplane cad(airplane.calc.get());
    const CSim5Envelope empty;
    std::vector<CCadAreaWithAttrPtr> areas;
    EXPECT_TRUE(cad.DrawSweptArea(empty, Entry(11, 1), areas));
    EXPECT_TRUE(cad.DrawSweptArea(empty, Entry(45, 2), areas));
    EXPECT_FALSE(cad.DrawSweptArea(empty, Entry(99, 2), areas));
    EXPECT_FALSE(cad.DrawSweptArea(empty, Entry(47, 2), areas));
    CSODefSxeUserData engines = Entry(46, 2);
    engines.subItemStyles[3] = kBlue;
    EXPECT_FALSE(cad.DrawSweptArea(empty, engines, areas));  // no distance
    engines.values[0] = 3.0f;
    EXPECT_TRUE(cad.DrawSweptArea(empty, engines, areas));
    EXPECT_TRUE(areas.empty());
}

TEST(SharedPathSlots, PolylinesPerGroupKeyAndEmptyEnvelopes) {
    SPathAirplane airplane;
    airplane.Place(0.0, 0.0, 0.0, 0);
    airplane.Place(10.0, 0.0, 0.0, 0);
    airplane.Place(20.0, 5.0, 0.2, 0);
    airplane.Place(30.0, 0.0, 0.0, 1);  // seen at one pose only
    std::vector<CCadPolyLineWithAttrPtr> out;
    ASSERT_TRUE(DefaultGetPolylines(*airplane.calc, airplane.context, Entry(200, 1), 0, out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->GetGroupId(), 0);
    EXPECT_NEAR(out[0]->GetLastPoint().x, 20.0, 1e-6);
    out.clear();
    EXPECT_FALSE(DefaultGetPolylines(*airplane.calc, airplane.context, Entry(200, 1), 1, out));
    EXPECT_FALSE(DefaultGetPolylines(*airplane.calc, airplane.context, Entry(200, 1), 7, out));
    EXPECT_TRUE(out.empty());

    CSODefCadAirplane cad(airplane.calc.get());
    std::vector<CCadAreaWithAttrPtr> areas;
    EXPECT_TRUE(cad.DrawSweptArea(CSim5Envelope(), Entry(47, 1), areas));  // shared body: no poses
    EXPECT_TRUE(areas.empty());
}
