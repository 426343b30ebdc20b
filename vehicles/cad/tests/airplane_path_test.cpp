#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "tools/zph-lib/testing/sample_types.h"
#include "vehicles/cad/cad_airplane.h"
#include "vehicles/cad/cad_path_context.h"
#include "vehicles/cad/cad_vehicle_defaults.h"

namespace {

const SCadStyle kRed(0x0000FF, 0);

// The packed word of a placement item: bits 0-8 the step index, 9-12 the stretch kind, 13 the segment
// flag, 14 the second flag, 31 the reverse flag.
std::uint32_t Packed(int step, int stretch, bool segment, bool second, bool reverse) {
    return (static_cast<std::uint32_t>(step) & 0x1FFU) | ((static_cast<std::uint32_t>(stretch) & 0xFU) << 9) |
           (segment ? 1U << 13 : 0U) | (second ? 1U << 14 : 0U) | (reverse ? 1U << 31 : 0U);
}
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
    void Place(double x, double y, double h, int step, int stretch = 0, bool segment = false,
               bool reverse = false) {
        CMatrix3D m;
        m.ResetToTranslation(x, y);
        m.RotateZ(h);
        context.placements[Unit()].push_back({m, static_cast<float>(x), static_cast<float>(y),
                                              Packed(step, stretch, segment, false, reverse)});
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
    context.placements[16].push_back({m, 1.5f, -2.5f, Packed(300, 3, true, false, true)});
    context.placements[16].push_back({m, 0.0f, 0.0f, Packed(301, 0, false, true, false)});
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

// One piece of a drawn track: a straight or an arc (with its circle), and the headings of travel
// at its ends.
struct STrackPiece {
    bool arc = false;
    CQM2DPoint from;
    CQM2DPoint to;
    CQM2DPoint centre;
    double radius = 0.0;
    double startHeading = 0.0;
    double endHeading = 0.0;
};

std::vector<STrackPiece> Pieces(const CCadPolyLine& track) {
    std::vector<STrackPiece> pieces;
    CQM2DPoint previous;
    CQM2DPoint through;
    track.GetSegment2D(0, previous, through);
    CQM2DPoint end;
    for (std::size_t i = 1; track.GetSegment2D(i, end, through); ++i) {
        STrackPiece piece;
        piece.from = previous;
        piece.to = end;
        const bool straight = track.GetSegments()[i - 1].IsStraight();
        if (straight) {
            piece.startHeading = piece.endHeading = std::atan2(end.y - previous.y, end.x - previous.x);
        } else {
            // The circle through start, through point and end.
            const double ax = previous.x, ay = previous.y, bx = through.x, by = through.y, cx = end.x,
                         cy = end.y;
            const double d = 2.0 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by));
            const double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
            piece.arc = true;
            piece.centre = CQM2DPoint((a2 * (by - cy) + b2 * (cy - ay) + c2 * (ay - by)) / d,
                                      (a2 * (cx - bx) + b2 * (ax - cx) + c2 * (bx - ax)) / d);
            piece.radius = std::hypot(ax - piece.centre.x, ay - piece.centre.y);
            const double turn = (bx - ax) * (cy - by) - (by - ay) * (cx - bx) > 0.0 ? 1.0 : -1.0;
            piece.startHeading =
                std::atan2(ay - piece.centre.y, ax - piece.centre.x) + turn * std::numbers::pi / 2;
            piece.endHeading =
                std::atan2(cy - piece.centre.y, cx - piece.centre.x) + turn * std::numbers::pi / 2;
        }
        pieces.push_back(piece);
        previous = end;
    }
    return pieces;
}

double HeadingGap(double a, double b) {
    return std::fabs(std::remainder(a - b, 2.0 * std::numbers::pi));
}

// Distance of p to the left of the line through `on` with the heading (right: negative).
double LeftOf(const CQM2DPoint& on, double heading, const CQM2DPoint& p) {
    return -(p.x - on.x) * std::sin(heading) + (p.y - on.y) * std::cos(heading);
}

// A path of straights (radius 0) and arcs (signed angle: left turns positive) driven by the
// airplane's main-gear centre in steps of about a metre. The first pose of a turn (arcs one after
// the other make one turn) opens a turning stretch of the given kind, reversed for left turns;
// every other pose is of kind 0.
struct SPathPiece {
    double length;  // straight: metres
    double radius;  // arc: metres (0 for a straight)
    double angle;   // arc: radians, positive to the left
};

// The wheelbase point of every pose, in order.
std::vector<CQM2DPoint> Drive(SPathAirplane& airplane, const std::vector<SPathPiece>& path, int kind) {
    const double wheelbase = airplane.data->GetValue(5, 16);
    std::vector<CQM2DPoint> tracked;
    double x = 0.0;
    double y = 0.0;
    double h = 0.0;
    const auto place = [&](int stretch, bool reverse) {
        airplane.Place(x, y, h, 0, stretch, false, reverse);
        tracked.emplace_back(x + wheelbase * std::cos(h), y + wheelbase * std::sin(h));
    };
    place(0, false);
    bool turning = false;
    for (const SPathPiece& piece : path) {
        const bool opensTurn = piece.radius != 0.0 && !turning;
        turning = piece.radius != 0.0;
        if (piece.radius == 0.0) {
            const int steps = static_cast<int>(std::ceil(piece.length));
            const double x0 = x, y0 = y;
            for (int i = 1; i <= steps; ++i) {
                x = x0 + piece.length * i / steps * std::cos(h);
                y = y0 + piece.length * i / steps * std::sin(h);
                place(0, false);
            }
            continue;
        }
        const double side = piece.angle > 0.0 ? 1.0 : -1.0;
        const CQM2DPoint centre(x - side * piece.radius * std::sin(h), y + side * piece.radius * std::cos(h));
        const double h0 = h;
        const int steps = static_cast<int>(std::ceil(std::fabs(piece.angle) * piece.radius));
        for (int i = 1; i <= steps; ++i) {
            h = h0 + piece.angle * i / steps;
            x = centre.x + side * piece.radius * std::sin(h);
            y = centre.y - side * piece.radius * std::cos(h);
            const bool first = opensTurn && i == 1;
            place(first ? kind : 0, first && side > 0.0);
        }
    }
    return tracked;
}

// The pieces of the track drawn for one driven path.
std::vector<STrackPiece> TrackPieces(const std::vector<SPathPiece>& path, int kind, float size,
                                     std::vector<CQM2DPoint>* tracked = nullptr) {
    SPathAirplane airplane;
    const std::vector<CQM2DPoint> driven = Drive(airplane, path, kind);
    if (tracked != nullptr) {
        *tracked = driven;
    }
    CSODefSxeUserData entry = Entry(109, 5);
    entry.label.size = size;
    std::vector<CCadPolyLineWithAttrPtr> out;
    if (!CSODefCadAirplane(airplane.calc.get()).GetPolylines(airplane.context, entry, 0, out) ||
        out.size() != 1) {
        return {};
    }
    return Pieces(*out[0]);
}

// A turning stretch of the track is rebuilt as an entry straight, one arc and an exit straight,
// each piece leaving with the heading the one before it arrives with: the arc is the longest arc of
// the stretch's turning side, the entry straight runs on from the straight before the turn, and its
// circle touches the entry and exit lines, which the second turning kind shifts by size / 1.8, the
// entry line outwards (away from the turn centre) and the exit line inwards. The wheelbase point of
// an airplane that turns about its main gear leaves the straight at an angle; the track draws the
// turn smooth.
TEST(AirplanePaths, TurningStretchesBecomeStraightArcStraight) {
    constexpr double kQuarter = std::numbers::pi / 2.0;
    struct SCase {
        const char* name;
        std::vector<SPathPiece> path;
        int kind;
        float size;
        double drivenRadius;  // radius of the main gear's longest arc
        double shift;         // expected outward shift of the entry line (the exit line: inward)
    } const cases[] = {
        {"left turn", {{60.0, 0.0, 0.0}, {0.0, 30.0, kQuarter}, {40.0, 0.0, 0.0}}, 2, 1.8f, 30.0, 0.0},
        {"right turn", {{60.0, 0.0, 0.0}, {0.0, 30.0, -kQuarter}, {40.0, 0.0, 0.0}}, 2, 1.8f, 30.0, 0.0},
        {"left turn of the second kind",
         {{60.0, 0.0, 0.0}, {0.0, 30.0, kQuarter}, {40.0, 0.0, 0.0}},
         3,
         1.8f,
         30.0,
         1.0},
        {"right turn of the second kind",
         {{60.0, 0.0, 0.0}, {0.0, 30.0, -kQuarter}, {40.0, 0.0, 0.0}},
         3,
         0.9f,
         30.0,
         0.5},
        {"sharp right turn of the second kind",
         {{60.0, 0.0, 0.0}, {0.0, 30.0, -2.0}, {40.0, 0.0, 0.0}},
         3,
         1.8f,
         30.0,
         1.0},
        {"two radii: the longer arc",
         {{80.0, 0.0, 0.0}, {0.0, 25.0, 0.7}, {0.0, 60.0, kQuarter - 0.7}, {40.0, 0.0, 0.0}},
         2,
         1.8f,
         60.0,
         0.0},
    };
    for (const SCase& c : cases) {
        std::vector<CQM2DPoint> tracked;
        const std::vector<STrackPiece> pieces = TrackPieces(c.path, c.kind, c.size, &tracked);
        ASSERT_EQ(pieces.size(), 3u) << c.name;
        EXPECT_FALSE(pieces[0].arc) << c.name;
        ASSERT_TRUE(pieces[1].arc) << c.name;
        EXPECT_FALSE(pieces[2].arc) << c.name;
        // From the first tracked point to the last, without a gap.
        EXPECT_NEAR(pieces[0].from.x, tracked.front().x, 1e-6) << c.name;
        EXPECT_NEAR(pieces[0].from.y, tracked.front().y, 1e-6) << c.name;
        EXPECT_NEAR(pieces[2].to.x, tracked.back().x, 1e-6) << c.name;
        EXPECT_NEAR(pieces[2].to.y, tracked.back().y, 1e-6) << c.name;
        // Without a kink: the arc leaves the entry straight and joins the exit straight tangentially.
        EXPECT_LT(HeadingGap(pieces[0].endHeading, pieces[1].startHeading), 1e-6) << c.name;
        EXPECT_LT(HeadingGap(pieces[1].endHeading, pieces[2].startHeading), 1e-6) << c.name;
        // The wheelbase point circles the turn centre at sqrt(R^2 + wheelbase^2).
        const double wheelbase = SPathAirplane().data->GetValue(5, 16);
        EXPECT_NEAR(pieces[1].radius, std::hypot(c.drivenRadius, wheelbase), 0.05) << c.name;
        // The circle touches the shifted lines: its centre lies a radius from each, on the turning side.
        const double entryHeading = 0.0;
        double exitHeading = 0.0;
        for (const SPathPiece& piece : c.path) {
            exitHeading += piece.angle;
        }
        const double sense = exitHeading > 0.0 ? 1.0 : -1.0;
        const double r = pieces[1].radius;
        EXPECT_NEAR(LeftOf(tracked.front(), entryHeading, pieces[1].centre), sense * (r - c.shift), 1e-6)
            << c.name;
        EXPECT_NEAR(LeftOf(tracked.back(), exitHeading, pieces[1].centre), sense * (r + c.shift), 1e-6)
            << c.name;
        if (c.shift == 0.0) {
            // The straights run along the entry and exit lines.
            EXPECT_LT(HeadingGap(pieces[0].startHeading, entryHeading), 1e-6) << c.name;
            EXPECT_LT(HeadingGap(pieces[2].endHeading, exitHeading), 1e-6) << c.name;
        }
    }
}

// A right turn is the mirror image of the same left turn, for both kinds of turning stretch.
TEST(AirplanePaths, RightTurnsMirrorLeftTurns) {
    constexpr double kQuarter = std::numbers::pi / 2.0;
    for (const int kind : {2, 3}) {
        for (const double angle : {kQuarter, 2.0}) {
            const std::vector<STrackPiece> left =
                TrackPieces({{60.0, 0.0, 0.0}, {0.0, 30.0, angle}, {40.0, 0.0, 0.0}}, kind, 1.8f);
            const std::vector<STrackPiece> right =
                TrackPieces({{60.0, 0.0, 0.0}, {0.0, 30.0, -angle}, {40.0, 0.0, 0.0}}, kind, 1.8f);
            ASSERT_EQ(left.size(), 3u) << kind << " " << angle;
            ASSERT_EQ(right.size(), left.size()) << kind << " " << angle;
            for (std::size_t i = 0; i < left.size(); ++i) {
                const auto mirrored = [](const CQM2DPoint& p) { return CQM2DPoint(p.x, -p.y); };
                for (const auto& [l, r] :
                     {std::pair{left[i].from, right[i].from}, std::pair{left[i].to, right[i].to},
                      std::pair{left[i].centre, right[i].centre}}) {
                    EXPECT_NEAR(mirrored(l).x, r.x, 1e-6) << "kind " << kind << " piece " << i;
                    EXPECT_NEAR(mirrored(l).y, r.y, 1e-6) << "kind " << kind << " piece " << i;
                }
                EXPECT_LT(HeadingGap(-left[i].startHeading, right[i].startHeading), 1e-6)
                    << "kind " << kind << " piece " << i;
            }
        }
    }
}

// The track's reference point is record 104 of the calculation's parameter records, merged with
// the data object's own parameter list: a record the data object stores stands.
TEST(AirplanePaths, TrackReferenceFromTheMergedParameterRecords) {
    struct SCase {
        const char* name;
        bool stored;  // the data object stores its own record 104
        CQM2DPoint expected;
    } const cases[] = {
        {"the calculation's record", false, CQM2DPoint(DBL_MAX, 0.0)},
        {"the data object's record", true, CQM2DPoint(7.5, -1.25)},
    };
    for (const SCase& c : cases) {
        SPathAirplane airplane;
        if (c.stored) {
            SSODefParamRecord record;
            record.code = 104;
            record.valueA = static_cast<float>(c.expected.x);
            record.valueB = static_cast<float>(c.expected.y);
            airplane.data->ParamRecords().push_back(record);
            // A calculation made on the data object as the library delivers it.
            airplane.calc = std::make_unique<CSODefCalcAirplane>(*airplane.data, airplane.attr);
        }
        CQM2DPoint expected = c.expected;
        if (expected.x == DBL_MAX) {
            expected = CQM2DPoint(airplane.data->GetValue(13, 16), 0.0);  // the pilot's eye, on the axis
        }
        for (int i = 0; i <= 10; ++i) {
            airplane.Place(i * 3.0, 20.0, 0.0, 0);
        }
        std::vector<CCadPolyLineWithAttrPtr> out;
        ASSERT_TRUE(
            CSODefCadAirplane(airplane.calc.get()).GetPolylines(airplane.context, Entry(109, 1), 0, out))
            << c.name;
        ASSERT_EQ(out.size(), 1u) << c.name;
        EXPECT_NEAR(out[0]->GetTranslation().x, expected.x, 1e-6) << c.name;
        EXPECT_NEAR(out[0]->GetTranslation().y, 20.0 + expected.y, 1e-6) << c.name;
        EXPECT_NEAR(out[0]->GetLastPoint().x, 30.0 + expected.x, 1e-6) << c.name;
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
    // The traces' extents: the first engine as high as its nacelle is wide, the tail between its
    // heights loaded and empty, a wing tip at its height alone.
    const SAirplaneSource& source =
        *std::find_if(sample_types::Sources().airplanes.begin(), sample_types::Sources().airplanes.end(),
                      [](const SAirplaneSource& a) { return a.name == "A320-200"; });
    EXPECT_NEAR(lines[0]->extra, source.layout.engines.front().diameter, 1e-5);
    airplane.data->m_secondBlock.SetFloat(airplane_second::kTailHeightEmpty,
                                          static_cast<float>(source.tailHeight + 0.6));
    trace.code = 113;
    EXPECT_TRUE(cad.ApplyStyles(trace, areas, lines));
    EXPECT_NEAR(lines[0]->extra, 0.6, 1e-5);
    trace.code = 112;
    lines[0]->SetGroupId(15);
    EXPECT_TRUE(cad.ApplyStyles(trace, areas, lines));
    EXPECT_EQ(lines[0]->extra, 0.0);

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
    const int stamp = *CSODefCadAirplane(uneven.calc.get()).ClearanceZoneStamp(entry.code);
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

// The lines a clearance zone is built from are cached under a stamp of the clearance that draws
// them: lines cached under the stamp of the current clearance are used as they are, lines under any
// other stamp are built anew from the placements (and replace the cached ones).
TEST(AirplanePaths, ClearanceZoneUsesTheLinesCachedForItsClearance) {
    struct SCase {
        const char* name;
        bool currentStamp;  // the cached lines carry the stamp of the current clearance
    } const cases[] = {
        {"cached for the current clearance", true},
        {"cached under another stamp", false},
    };
    for (const SCase& c : cases) {
        SPathAirplane airplane;
        for (int i = 0; i < 10; ++i) {
            airplane.Place(i * 2.0, 0.0, 0.0, 0);
        }
        CSODefSxeUserData entry = Entry(47, 2);
        entry.subItemStyles[3] = kBlue;
        const std::int32_t current = *CSODefCadAirplane(airplane.calc.get()).ClearanceZoneStamp(entry.code);
        const std::int32_t stamp = c.currentStamp ? current : current + 1;
        for (const auto& [code, y] : {std::pair{42, 100.0}, std::pair{47, 105.0}}) {
            auto line = std::make_shared<CCadPolyLineWithAttr>();
            line->ResetToTranslation(0.0, y);
            line->LineToAbsolute(18.0, y);
            line->SetGroupId(2);
            airplane.context.StorePolyline(line, code, stamp, 0, 0);
        }
        std::vector<CCadAreaWithAttrPtr> areas;
        ASSERT_TRUE(
            CSODefCadAirplane(airplane.calc.get()).DrawClearanceZone(airplane.context, entry, 0, areas))
            << c.name;
        ASSERT_EQ(areas.size(), 1u) << c.name;
        CQM2DPoint lo(1e9, 1e9);
        CQM2DPoint hi(-1e9, -1e9);
        areas[0]->AddToExtents(lo, hi);
        if (c.currentStamp) {
            EXPECT_NEAR(lo.y, 100.0, 1e-9) << c.name;
            EXPECT_NEAR(hi.y, 105.0, 1e-9) << c.name;
        } else {
            EXPECT_LT(hi.y, 100.0) << c.name;
            EXPECT_NEAR(hi.y - lo.y, airplane.calc->GetClearance(entry.code), 0.02) << c.name;
        }
    }
}

// A zone drawn again after its clearance changed is as wide as the new clearance: the lines cached
// for the old one are not taken, for any of the three wing-tip clearance codes and either side.
TEST(AirplanePaths, ClearanceZoneFollowsAChangedClearance) {
    for (const int code : {47, 48, 49}) {
        for (const int side : {2, 3}) {
            SPathAirplane airplane;
            for (int i = 0; i < 10; ++i) {
                airplane.Place(i * 2.0, 0.0, 0.0, 0);
            }
            CSODefSxeUserData entry = Entry(code, side);
            entry.subItemStyles[3] = kBlue;
            std::vector<std::int32_t> stamps;
            for (const float clearance : {3.0f, 6.5f, 3.0f}) {
                airplane.attr.m_entries.GetOrAdd(code).values[0] = clearance;
                CSODefCadAirplane cad(airplane.calc.get());
                stamps.push_back(*cad.ClearanceZoneStamp(code));
                std::vector<CCadAreaWithAttrPtr> areas;
                ASSERT_TRUE(cad.DrawClearanceZone(airplane.context, entry, 0, areas)) << code;
                ASSERT_EQ(areas.size(), 1u) << code;
                CQM2DPoint lo(1e9, 1e9);
                CQM2DPoint hi(-1e9, -1e9);
                areas[0]->AddToExtents(lo, hi);
                EXPECT_NEAR(hi.y - lo.y, clearance, 0.02) << "code " << code << " side " << side;
            }
            EXPECT_NE(stamps[0], stamps[1]) << code;
            EXPECT_EQ(stamps[0], stamps[2]) << code;
        }
    }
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

namespace {

// The area a closed polygon covers, by the shoelace formula.
double PolygonArea(const std::vector<CPoint2D>& points) {
    double twice = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const CPoint2D& a = points[i];
        const CPoint2D& b = points[(i + 1) % points.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return std::abs(twice) / 2.0;
}

// The area swept by a polygon turned about a centre by an angle, worked out ring by ring: at radius
// r about the centre the polygon covers some arcs; turned, each arc reaches the angle further, and
// the ring covers the union of the lengthened arcs.
double SweptAreaByHand(const std::vector<CPoint2D>& polygon, const CPoint2D& centre, double turn) {
    double rMin = 1e300;
    double rMax = 0.0;
    CPoint2D mean(0.0, 0.0);
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const CPoint2D& a = polygon[i];
        const CPoint2D& b = polygon[(i + 1) % polygon.size()];
        rMax = std::max(rMax, std::hypot(a.x - centre.x, a.y - centre.y));
        // The nearest point of the edge.
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        const double t =
            std::clamp(((centre.x - a.x) * dx + (centre.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        rMin = std::min(rMin, std::hypot(a.x + t * dx - centre.x, a.y + t * dy - centre.y));
        mean.x += a.x / static_cast<double>(polygon.size());
        mean.y += a.y / static_cast<double>(polygon.size());
    }
    // Angles are measured from the direction to the polygon's mean point.
    const double reference = std::atan2(mean.y - centre.y, mean.x - centre.x);
    const auto angleOf = [&](double x, double y) {
        return std::remainder(std::atan2(y - centre.y, x - centre.x) - reference, 2.0 * std::numbers::pi);
    };
    const auto inside = [&](double x, double y) {
        bool in = false;
        for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
            const CPoint2D& a = polygon[i];
            const CPoint2D& b = polygon[j];
            if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) {
                in = !in;
            }
        }
        return in;
    };
    constexpr int kRings = 20000;
    const double dr = (rMax - rMin) / kRings;
    double area = 0.0;
    for (int k = 0; k < kRings; ++k) {
        const double r = rMin + (k + 0.5) * dr;
        std::vector<double> crossings;
        for (std::size_t i = 0; i < polygon.size(); ++i) {
            const CPoint2D& a = polygon[i];
            const CPoint2D& b = polygon[(i + 1) % polygon.size()];
            const double dx = b.x - a.x;
            const double dy = b.y - a.y;
            const double fx = a.x - centre.x;
            const double fy = a.y - centre.y;
            const double qa = dx * dx + dy * dy;
            const double qb = 2.0 * (fx * dx + fy * dy);
            const double qc = fx * fx + fy * fy - r * r;
            const double disc = qb * qb - 4.0 * qa * qc;
            if (qa == 0.0 || disc < 0.0) {
                continue;
            }
            for (const double sign : {-1.0, 1.0}) {
                const double t = (-qb + sign * std::sqrt(disc)) / (2.0 * qa);
                if (t >= 0.0 && t < 1.0) {
                    crossings.push_back(angleOf(a.x + t * dx, a.y + t * dy));
                }
            }
        }
        std::sort(crossings.begin(), crossings.end());
        std::vector<std::pair<double, double>> arcs;
        for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
            const double mid = reference + (crossings[i] + crossings[i + 1]) / 2.0;
            if (inside(centre.x + r * std::cos(mid), centre.y + r * std::sin(mid))) {
                arcs.emplace_back(crossings[i], crossings[i + 1] + turn);
            }
        }
        double covered = 0.0;
        double end = -1e300;
        for (const auto& [from, to] : arcs) {
            covered += std::max(0.0, to - std::max(from, end));
            end = std::max(end, to);
        }
        area += std::min(covered, 2.0 * std::numbers::pi) * r * dr;
    }
    return area;
}

// The stored half outline (left side, nose to tail) and its mirror image back: the airplane's plan
// outline as the swept area of code 42 takes it.
std::vector<CPoint2D> PlanOutline(const CSODefDataAirplane& data) {
    CCadPolyLine half;
    if (!data.GetDrawing(7, 5).ToPolyLine(half)) {
        return {};
    }
    std::vector<CPoint2D> outline = half.Flatten(0.001);
    for (std::size_t i = outline.size(); i-- > 0;) {
        outline.emplace_back(outline[i].x, -outline[i].y);
    }
    return outline;
}

// Poses a degree apart of an airplane turning about a centre on its main gear line, `radius` to the
// left, by the angle.
void TurnAbout(double radius, int degrees, CSim5Envelope& envelope) {
    envelope.poses.clear();
    for (int i = 0; i <= degrees; ++i) {
        const double a = i * std::numbers::pi / 180.0;
        SSim5Pose pose;
        pose.location = CQM2DLocation(radius * std::sin(a), radius - radius * std::cos(a), a);
        envelope.poses[16].push_back(pose);
    }
}

CSODefSxeUserData SweptRequest(int code, int variant) {
    CSODefSxeUserData entry = Entry(code, variant);
    entry.label.style = kRed;
    entry.label.size = 0.05f;  // the envelope's cell size
    entry.secondText = "SWEPT";
    return entry;
}

double OuterArea(const CCadAreaWithAttr& area) {
    return PolygonArea(area.GetOuter().Flatten(0.001));
}

}  // namespace

// The swept area of the airplane's outline (code 42, both sides joined) turned about a centre 40 m
// to the left of the main gear by 90 and by 180 degrees, in poses a degree apart, against the area
// of the turned outline worked out by hand ring by ring about the centre.
TEST(AirplanePaths, TheSweptOutlineOfATurnIsTheTurnedOutline) {
    SPathAirplane airplane;
    CSODefCadAirplane cad(airplane.calc.get());
    const std::vector<CPoint2D> outline = PlanOutline(*airplane.data);
    ASSERT_GT(outline.size(), 10u);
    constexpr double kRadius = 40.0;
    for (const int degrees : {90, 180}) {
        CSim5Envelope turn;
        TurnAbout(kRadius, degrees, turn);
        std::vector<CCadAreaWithAttrPtr> areas;
        ASSERT_TRUE(cad.DrawSweptArea(turn, SweptRequest(42, 1), areas)) << degrees;
        ASSERT_EQ(areas.size(), 1u) << degrees;
        const double swept = OuterArea(*areas[0]);
        const double byHand =
            SweptAreaByHand(outline, CPoint2D(0.0, kRadius), degrees * std::numbers::pi / 180.0);
        EXPECT_NEAR(swept / byHand, 1.0, 0.005)
            << "turned " << degrees << " degrees: " << swept << " m2, by hand " << byHand << " m2";
    }
}

namespace {

// The stored half outline (left side, nose to tail) closed along the axis: one side's region.
std::vector<CPoint2D> HalfRegion(const CSODefDataAirplane& data) {
    CCadPolyLine half;
    if (!data.GetDrawing(7, 5).ToPolyLine(half)) {
        return {};
    }
    return half.Flatten(0.001);
}

// Where the line at height c crosses the region {p : dist(p, polygon) <= d}, the polygon widened by
// d, as intervals of x: the polygon's own crossings (even-odd) and, for every edge, the crossing of
// the band of points within d of it (the edge's rectangle and the discs about its ends), one
// interval each, since that band is convex.
std::vector<std::pair<double, double>> WidenedCrossings(const std::vector<CPoint2D>& polygon, double d,
                                                        double c) {
    std::vector<std::pair<double, double>> intervals;
    std::vector<double> xs;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const CPoint2D& a = polygon[i];
        const CPoint2D& b = polygon[(i + 1) % polygon.size()];
        if ((a.y > c) != (b.y > c)) {
            xs.push_back(a.x + (c - a.y) * (b.x - a.x) / (b.y - a.y));
        }
        if (!(d > 0.0)) {
            continue;
        }
        double lo = 1e300;
        double hi = -1e300;
        for (const CPoint2D& end : {a, b}) {
            if (std::abs(c - end.y) <= d) {
                const double w = std::sqrt(d * d - (c - end.y) * (c - end.y));
                lo = std::min(lo, end.x - w);
                hi = std::max(hi, end.x + w);
            }
        }
        // The rectangle: 0 <= (p - a).u <= L and |(p - a).n| <= d, each a range of x on the line.
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        if (length > 0.0) {
            const double ux = (b.x - a.x) / length;
            const double uy = (b.y - a.y) / length;
            double from = -1e300;
            double to = 1e300;
            const auto within = [&](double kx, double k0, double low, double high) {
                // low <= (x - a.x) kx + k0 <= high
                if (std::abs(kx) < 1e-12) {
                    if (k0 < low || k0 > high) {
                        from = 1e300;
                    }
                    return;
                }
                const double x1 = a.x + (low - k0) / kx;
                const double x2 = a.x + (high - k0) / kx;
                from = std::max(from, std::min(x1, x2));
                to = std::min(to, std::max(x1, x2));
            };
            within(ux, (c - a.y) * uy, 0.0, length);
            within(-uy, (c - a.y) * ux, -d, d);
            if (from <= to) {
                lo = std::min(lo, from);
                hi = std::max(hi, to);
            }
        }
        if (lo <= hi) {
            intervals.emplace_back(lo, hi);
        }
    }
    std::sort(xs.begin(), xs.end());
    for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
        intervals.emplace_back(xs[i], xs[i + 1]);
    }
    return intervals;
}

// The area swept by the polygon widened by d, moved by `travel` along x, worked out line by line:
// on each line every crossing interval reaches `travel` further, and the line covers their union.
// With `upperHalf` only the part at y >= 0 counts (one side's region, closed on the axis).
double TranslatedSweepByHand(const std::vector<CPoint2D>& polygon, double d, double travel, bool upperHalf) {
    double yMin = 1e300;
    double yMax = -1e300;
    for (const CPoint2D& p : polygon) {
        yMin = std::min(yMin, p.y - d);
        yMax = std::max(yMax, p.y + d);
    }
    if (upperHalf) {
        yMin = std::max(yMin, 0.0);
    }
    constexpr double kLine = 0.005;  // m between lines
    double area = 0.0;
    for (double c = yMin + kLine / 2.0; c < yMax; c += kLine) {
        std::vector<std::pair<double, double>> intervals = WidenedCrossings(polygon, d, c);
        std::sort(intervals.begin(), intervals.end());
        double covered = 0.0;
        double end = -1e300;
        for (const auto& [from, to] : intervals) {
            covered += std::max(0.0, to + travel - std::max(from, end));
            end = std::max(end, to + travel);
        }
        area += covered * kLine;
    }
    return area;
}

// Poses half a metre apart along x, heading along it, over the travel.
void StraightAlong(double travel, CSim5Envelope& envelope) {
    envelope.poses.clear();
    for (double x = 0.0; x <= travel + 1e-9; x += 0.5) {
        SSim5Pose pose;
        pose.location = CQM2DLocation(x, 0.0, 0.0);
        envelope.poses[16].push_back(pose);
    }
}

}  // namespace

namespace {

// The area swept by the polygon widened by d (the part at y >= 0 with `upperHalf`) turned about a
// centre outside it by an angle, worked out ring by ring: on each ring the widened polygon covers
// some arcs, found by stepping round the ring and halving each step where the ring enters or leaves
// it; turned, each arc reaches the angle further, and the ring covers the union of the lengthened arcs.
double TurnedWidenedSweepByHand(const std::vector<CPoint2D>& polygon, double d, bool upperHalf,
                                const CPoint2D& centre, double turn) {
    const auto inside = [&](double x, double y) {
        if (upperHalf && y < 0.0) {
            return false;
        }
        bool in = false;
        double nearest = 1e300;
        for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
            const CPoint2D& a = polygon[i];
            const CPoint2D& b = polygon[j];
            if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) {
                in = !in;
            }
            const double dx = b.x - a.x;
            const double dy = b.y - a.y;
            const double q = dx * dx + dy * dy;
            const double t = q > 0.0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / q, 0.0, 1.0) : 0.0;
            nearest = std::min(nearest, std::hypot(a.x + t * dx - x, a.y + t * dy - y));
        }
        return in || nearest <= d;
    };
    double rMin = 1e300;
    double rMax = 0.0;
    double aMin = 1e300;
    double aMax = -1e300;
    for (const CPoint2D& p : polygon) {
        const double r = std::hypot(p.x - centre.x, p.y - centre.y);
        rMin = std::min(rMin, r - d);
        rMax = std::max(rMax, r + d);
        const double a = std::atan2(p.y - centre.y, p.x - centre.x);
        aMin = std::min(aMin, a);
        aMax = std::max(aMax, a);
    }
    // The widened polygon lies within d / rMin of the polygon's angles (the centre is outside).
    aMin -= std::asin(std::min(1.0, d / rMin)) + 0.01;
    aMax += std::asin(std::min(1.0, d / rMin)) + 0.01;
    constexpr double kRing = 0.05;     // m between rings
    constexpr double kStep = 0.25e-2;  // rad between samples on a ring
    double area = 0.0;
    for (double r = std::max(0.0, rMin) + kRing / 2.0; r < rMax; r += kRing) {
        const auto at = [&](double a) {
            return inside(centre.x + r * std::cos(a), centre.y + r * std::sin(a));
        };
        const auto edge = [&](double lo, double hi) {
            const bool start = at(lo);
            for (int k = 0; k < 30; ++k) {
                const double mid = (lo + hi) / 2.0;
                (at(mid) == start ? lo : hi) = mid;
            }
            return (lo + hi) / 2.0;
        };
        std::vector<std::pair<double, double>> arcs;
        bool was = at(aMin);
        double from = aMin;
        for (double a = aMin + kStep; a < aMax + kStep; a += kStep) {
            const bool is = at(a);
            if (is != was) {
                const double crossing = edge(a - kStep, a);
                if (is) {
                    from = crossing;
                } else {
                    arcs.emplace_back(from, crossing);
                }
                was = is;
            }
        }
        double covered = 0.0;
        double end = -1e300;
        for (const auto& [lo, hi] : arcs) {
            covered += std::max(0.0, hi + turn - std::max(lo, end));
            end = std::max(end, hi + turn);
        }
        area += covered * r * kRing;
    }
    return area;
}

}  // namespace

// The widened outline turned as well: the A320 turning by 90 degrees about a centre 40 m to the left
// of its main gear, its wing-tip clearance (47, both sides joined) and the left side of its gear-edge
// clearance (44), without a size, against the turn worked out ring by ring.
TEST(AirplanePaths, TheWidenedOutlineOfATurnIsTheTurnedWidenedOutline) {
    SPathAirplane airplane;
    CSODefCadAirplane cad(airplane.calc.get());
    CSim5Envelope turn;
    TurnAbout(40.0, 90, turn);
    CCadPolyLine half;
    ASSERT_TRUE(airplane.data->GetDrawing(7, 5).ToPolyLine(half));
    const std::vector<CPoint2D> side = half.Flatten(0.01);
    std::vector<CPoint2D> outline = side;
    for (std::size_t i = side.size(); i-- > 0;) {
        outline.emplace_back(side[i].x, -side[i].y);
    }
    for (const int code : {47, 44}) {
        const bool joined = code == 47;
        const double distance = airplane.calc->GetClearance(code);
        ASSERT_GT(distance, 0.0) << code;
        CSODefSxeUserData request = SweptRequest(code, joined ? 1 : 2);
        request.label.size = -1.0f;
        if (!joined) {
            request.subItemStyles[3] = kBlue;
        }
        std::vector<CCadAreaWithAttrPtr> areas;
        ASSERT_TRUE(cad.DrawSweptArea(turn, request, areas)) << code;
        ASSERT_EQ(areas.size(), 1u) << code;
        const double swept = OuterArea(*areas[0]);
        const double byHand = TurnedWidenedSweepByHand(joined ? outline : side, distance, !joined,
                                                       CPoint2D(0.0, 40.0), std::numbers::pi / 2.0);
        EXPECT_NEAR(swept / byHand, 1.0, 0.005)
            << code << ": " << swept << " m2, by hand " << byHand << " m2";
    }
}

// Every clearance code of the airplane sweeps its contour along a straight path of 30 m, with the
// request's size as the sweep's cell size and without one (the reset value, -1: the default cell
// size), against the sweep worked out line by line from the stored outline widened by the code's
// distance: the airplane's clearance for the wing tips (47 to 49, both sides joined) and the gear
// edges (43, 44, one area a side), the request's own distance (3 m) for the engines (46, 50). Code 42
// is the outline itself; 45 draws nothing.
TEST(AirplanePaths, ClearanceContoursSweepAsTheWidenedOutline) {
    constexpr double kTravel = 30.0;
    CSim5Envelope straight;
    StraightAlong(kTravel, straight);
    for (const char* type : {"737-800", "777-300ER", "A380-800"}) {
        SPathAirplane airplane(type);
        CSODefCadAirplane cad(airplane.calc.get());
        const std::vector<CPoint2D> outline = PlanOutline(*airplane.data);
        const std::vector<CPoint2D> half = HalfRegion(*airplane.data);
        ASSERT_GT(outline.size(), 10u) << type;
        for (const int code : {42, 43, 44, 45, 46, 47, 48, 49, 50}) {
            const bool joined = code == 42 || (code >= 47 && code <= 49);
            const bool engines = code == 46 || code == 50;
            const double distance = engines ? 3.0 : code == 42 ? 0.0 : airplane.calc->GetClearance(code);
            double byHand = 0.0;
            if (code != 45) {
                if (code != 42) {
                    ASSERT_GT(distance, 0.0) << type << " code " << code;
                }
                byHand = joined ? TranslatedSweepByHand(outline, distance, kTravel, false)
                                : TranslatedSweepByHand(half, distance, kTravel, true);
            }
            for (const float size : {0.05f, -1.0f}) {
                const std::string name =
                    std::string(type) + " code " + std::to_string(code) + " size " + std::to_string(size);
                CSODefSxeUserData request = SweptRequest(code, joined ? 1 : 4);
                request.label.size = size;
                if (!joined) {
                    request.subItemStyles[3] = kBlue;  // the sides are drawn as fills only
                }
                if (engines) {
                    request.values[0] = 3.0f;
                }
                std::vector<CCadAreaWithAttrPtr> areas;
                ASSERT_TRUE(cad.DrawSweptArea(straight, request, areas)) << name;
                if (code == 45) {
                    EXPECT_TRUE(areas.empty()) << name;
                    continue;
                }
                ASSERT_EQ(areas.size(), joined ? 1u : 2u) << name;
                for (std::size_t i = 0; i < areas.size(); ++i) {
                    if (!joined) {
                        EXPECT_EQ(areas[i]->GetGroupId(), static_cast<int>(i) + 2) << name;
                    }
                    const double swept = OuterArea(*areas[i]);
                    EXPECT_NEAR(swept / byHand, 1.0, 0.005)
                        << name << " area " << i << ": " << swept << " m2, by hand " << byHand << " m2";
                }
            }
        }
    }
}
