/*
 * Reads a type library's JSON sources into plain source records and rejects anything malformed or
 * inconsistent. ReadLibrarySources drives the read: it parses library.json, then every airplane or
 * helicopter file under types and every vehicle file under vehicles, choosing a reader by each
 * file's "kind" and requiring ids to be unique across all files. Each reader walks a CJsonField in
 * the same way: it limits the members with AllowOnly, reads values within ranges, then checks
 * figures against each other and against the drawn layout, with Fail pointing at the offending
 * member. The public Parse and Read functions report a failure as a false result with an error
 * text. CheckReferences runs last, once every file is in, because units and service types may name
 * ids read from other files.
 */
#include "tools/zph-lib/source_reader.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include "tools/zph-lib/airplane_planform.h"
#include "tools/zph-lib/json_field.h"
#include "tools/zph-lib/plan_geometry.h"
#include "tools/zph-lib/vehicle_source_reader.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMaxLibraryId = 19999;  // below the template ids 20000 to 20500
constexpr int kMaxWeight = 2000000;   // kg
constexpr int kMaxSeats = 2000;
constexpr int kMaxWheelsAcross = 4;
constexpr int kMaxAxles = 4;
constexpr std::size_t kMaxAirplaneGearGroups = 8;
constexpr std::size_t kMaxEngines = 3;        // per side: the engine records hold three
constexpr std::size_t kMaxListEntries = 255;  // doors, service points, jet-blast entries (one-byte counts)
// The count includes the start point, so a contour has at most 199 steps after it.
constexpr std::size_t kMaxContourSteps = 200;
constexpr double kContourClosure = 0.01;        // a contour's last point within 1 cm of its first
constexpr double kContourMatch = 0.05;          // its reach and width against the table's figures
constexpr double kOutlineTolerance = 0.1;       // doors and service points against the drawn shapes
constexpr double kEngineSpanTolerance = 0.05;   // the outer engine span against the drawn engines
constexpr double kTailTolerance = 0.01;         // the tail boom's end behind the tail rotor's blade tip
constexpr int kMaxArrangementKey = 0x0FFFFFFF;  // entry keys are stored in 28 bits
constexpr double kMaxPathReach = 10000.0;       // m; path points are stored in single precision

// Accepts only the ten-character form with dashes at offsets 4 and 7 and digits elsewhere. Month
// is bounded to 1 to 12 and day to 1 to 31, but the day is not checked against its month:
// "2025-02-30" passes and "2025-13-01" fails. The year is not bounded, and the text is returned as
// written.
std::string ReadDate(const CJsonField& field) {
    const std::string text = field.Text();
    // Digits everywhere but the two dashes: "2025----02" is no date (and no number to convert).
    bool shaped = text.size() == 10;
    for (std::size_t i = 0; shaped && i < text.size(); ++i) {
        shaped = (i == 4 || i == 7) ? text[i] == '-' : (text[i] >= '0' && text[i] <= '9');
    }
    // Converts two ASCII digits at an offset. For "2025-02-14", twoDigits(5) is 0*10+2 = 2 and
    // twoDigits(8) is 14. It runs only when the shape check passed, so every character it reads is
    // a digit.
    const auto twoDigits = [&text](std::size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); };
    const int month = shaped ? twoDigits(5) : 0;
    const int day = shaped ? twoDigits(8) : 0;
    if (!shaped || month < 1 || month > 12 || day < 1 || day > 31) {
        field.Fail("must be a date written YYYY-MM-DD");
    }
    return text;
}

// Airplanes take icao, iata and wake designators and other kinds only icao. Each designator is
// optional and is read through OptionalText.
SDesignators ReadDesignators(const CJsonField& field, bool airplane) {
    SDesignators designators;
    if (airplane) {
        field.AllowOnly({"icao", "iata", "wake"});
        designators.iata = field.OptionalText("iata");
        designators.wake = field.OptionalText("wake");
    } else {
        field.AllowOnly({"icao"});
    }
    designators.icao = field.OptionalText("icao");
    return designators;
}

// All four codes are read as text, and only faa_tdg may be missing.
SPublishedCodes ReadPublishedCodes(const CJsonField& field) {
    field.AllowOnly({"icao", "easa", "faa_adg", "faa_tdg"});
    SPublishedCodes codes{field.RequiredText("icao"), field.RequiredText("easa"),
                          field.RequiredText("faa_adg"), field.OptionalText("faa_tdg")};
    // The texts themselves are checked against the regulations' tables by the definition builder.
    return codes;
}

// Airplanes may give taxi and landing weights beside the take-off weight. Every weight is optional
// and, when given, must be an integer from 1 kg to kMaxWeight.
SWeights ReadWeights(const CJsonField& field, bool airplane) {
    SWeights weights;
    if (airplane) {
        field.AllowOnly({"max_take_off", "max_taxi", "max_landing"});
        weights.maxTaxi = field.OptionalInteger("max_taxi", 1, kMaxWeight);
        weights.maxLanding = field.OptionalInteger("max_landing", 1, kMaxWeight);
    } else {
        field.AllowOnly({"max_take_off"});
    }
    weights.maxTakeOff = field.OptionalInteger("max_take_off", 1, kMaxWeight);
    return weights;
}

// A gear group; `xRule` says whether "x" is forbidden (0), optional (1) or required (2).
SGearGroupSource ReadGearGroup(const CJsonField& field, int xRule) {
    field.AllowOnly({"x", "track", "wheels_across", "wheel_spacing", "axles", "axle_spacing", "tyre_m"});
    SGearGroupSource group;
    // A given x is refused under rule 0 before it is read. A missing x under rule 2 is reported by
    // asking Member for it. Under rules 0 and 1 the group keeps its default x.
    if (field.Has("x")) {
        if (xRule == 0) {
            field.Member("x").Fail("is set by the wheelbase or the frame and may not be given");
        }
        group.x = field.RequiredNumber("x");
    } else if (xRule == 2) {
        field.Member("x");  // fails: missing
    }
    group.track = field.OptionalPositive("track");
    // Without wheels_across or axles a group has one wheel across and one axle. The matching
    // spacing member is then refused below, since it would have nothing to space.
    group.wheelsAcross =
        field.Has("wheels_across") ? field.RequiredInteger("wheels_across", 1, kMaxWheelsAcross) : 1;
    group.axles = field.Has("axles") ? field.RequiredInteger("axles", 1, kMaxAxles) : 1;
    if (group.wheelsAcross > 1) {
        group.wheelSpacing = field.RequiredPositive("wheel_spacing");
    } else if (field.Has("wheel_spacing")) {
        field.Member("wheel_spacing").Fail("needs wheels_across above 1");
    }
    if (group.axles > 1) {
        group.axleSpacing = field.RequiredPositive("axle_spacing");
    } else if (field.Has("axle_spacing")) {
        field.Member("axle_spacing").Fail("needs axles above 1");
    }
    std::tie(group.tyreDiameter, group.tyreWidth) =
        field.RequiredPositivePair("tyre_m", "the tyre diameter and width");
    // This is half the width of one leg, from its centre to the outer edge of its outermost tyre.
    // With 2 wheels across, 0.8 m apart, on 0.4 m wide tyres, it is 1 × 0.8 / 2 + 0.2 = 0.6 m. A
    // track of 1.2 m or less then fails, because legs at ±track/2 would touch or overlap.
    const double halfLegWidth = (group.wheelsAcross - 1) * group.wheelSpacing / 2 + group.tyreWidth / 2;
    // A missing track reads as 0 here and skips the check.
    if (group.track > 0.0 && group.track / 2 <= halfLegWidth) {
        field.Member("track").Fail("is too narrow for the wheels: the two legs would overlap");
    }
    return group;
}

// Door numbers fit one byte. x must be positive while y may be negative. sill_max may equal
// sill_min but not fall below it.
SDoorSource ReadDoor(const CJsonField& field) {
    field.AllowOnly({"number", "name", "x", "y", "width", "height", "sill_min", "sill_max"});
    SDoorSource door;
    door.number = field.RequiredInteger("number", 1, 255);
    door.name = field.RequiredText("name");
    door.x = field.RequiredPositive("x");
    door.y = field.RequiredNumber("y");
    door.width = field.RequiredPositive("width");
    door.height = field.RequiredPositive("height");
    door.sillMin = field.RequiredPositive("sill_min");
    door.sillMax = field.RequiredPositive("sill_max");
    if (door.sillMax < door.sillMin) {
        field.Member("sill_max").Fail("must not be below sill_min");
    }
    return door;
}

// Service point types run from 1 to 18. The label direction defaults to one derived from y. The
// text "none" stores kNoLabelDirection, and a number of degrees within ±360 is passed through
// NormalisedDirection.
SServicePointSource ReadServicePoint(const CJsonField& field) {
    field.AllowOnly({"type", "x", "y", "height", "second_height", "label_direction_deg"});
    SServicePointSource point;
    point.type = field.RequiredInteger("type", 1, 18);
    point.x = field.RequiredPositive("x");
    point.y = field.RequiredNumber("y");
    point.height = field.RequiredPositive("height");
    point.secondHeight = field.OptionalPositive("second_height");
    point.labelDirection = DefaultLabelDirection(point.y);
    if (field.Has("label_direction_deg")) {
        const CJsonField direction = field.Member("label_direction_deg");
        // A string other than "none" fails, and any non-string value is read as a number.
        if (direction.Value().isString()) {
            if (direction.Text() != "none") {
                direction.Fail("must be a number of degrees or \"none\"");
            }
            point.labelDirection = kNoLabelDirection;
        } else {
            const double degrees = direction.Number();
            if (std::abs(degrees) > 360.0) {
                direction.Fail("must lie between -360 and 360");
            }
            point.labelDirection = NormalisedDirection(degrees);
        }
    }
    return point;
}

// Each point is a two-item array. Indexing xy[0] and xy[1] after the size check relies on Fail not
// returning.
CPoint2D ReadPoint(const CJsonField& field) {
    const std::vector<CJsonField> xy = field.Items();
    if (xy.size() != 2) {
        field.Fail("must be a point [x, y]");
    }
    return {xy[0].Number(), xy[1].Number()};
}

// A closed chain of lines and arcs: a start point, then points (lines) and {"through", "to"} arcs.
std::vector<SContourStep> ReadContour(const CJsonField& field) {
    const std::vector<CJsonField> items = field.Items();
    // The first item is the start point, so three items are the fewest that give two steps, for
    // example a start, an arc and a line back to the start.
    if (items.size() < 3) {
        field.Fail("needs a start point and at least two steps");
    }
    if (items.size() > kMaxContourSteps) {
        field.Fail("holds more than " + std::to_string(kMaxContourSteps) + " steps");
    }
    std::vector<SContourStep> steps;
    for (std::size_t i = 0; i < items.size(); ++i) {
        SContourStep step;
        // An object is an arc through one point to another, and a plain array is a straight line
        // to its point. The first item must be a plain point, so the front step's "to" is where
        // the contour begins.
        if (items[i].Value().isObject()) {
            if (i == 0) {
                items[i].Fail("the contour must start with a point");
            }
            items[i].AllowOnly({"through", "to"});
            step.arc = true;
            step.through = ReadPoint(items[i].Member("through"));
            step.to = ReadPoint(items[i].Member("to"));
        } else {
            step.to = ReadPoint(items[i]);
        }
        steps.push_back(step);
    }
    const CPoint2D& start = steps.front().to;
    const CPoint2D& end = steps.back().to;
    // Closure compares the last step's end with the start. An end at [0.005, 0.005] with a start
    // at [0, 0] is 0.0071 m off and passes; an end 0.02 m off fails.
    if (std::hypot(end.x - start.x, end.y - start.y) > kContourClosure) {
        items.back().Fail("does not close the contour: it ends " +
                          std::to_string(std::hypot(end.x - start.x, end.y - start.y)) + " m from its start");
    }
    return steps;
}

// Thrust must name one of the three settings, and the speed must match one of the eight contour
// speeds within 0.05 m/s. The contour is optional, but when it is drawn it must agree with
// impact_length and half_width.
SJetBlastSource ReadJetBlast(const CJsonField& field) {
    field.AllowOnly({"thrust", "speed_ms", "impact_length", "half_width", "contour"});
    SJetBlastSource blast;
    blast.thrust = ParseThrust(field.RequiredText("thrust"));
    // ParseThrust returns 0 for any text it does not know.
    if (blast.thrust == 0) {
        field.Member("thrust").Fail("must be \"idle\", \"break-away\" or \"take-off\"");
    }
    blast.speed = field.RequiredPositive("speed_ms");
    if (JetBlastSubType(blast.speed) < 0) {
        field.Member("speed_ms")
            .Fail("is none of the contour speeds 15.6, 22.2, 44.5, 66.7, 88.9, 111.1, 134.2, 178.9");
    }
    blast.impactLength = field.RequiredPositive("impact_length");
    blast.halfWidth = field.RequiredPositive("half_width");
    if (field.Has("contour")) {
        blast.contour = ReadContour(field.Member("contour"));
        // The reach starts far below any real x so that the first step sets it. A line step feeds
        // -1e300 for its absent through point, which never wins the max, and likewise 0 for the
        // width.
        double farthest = -1e300;
        double widest = 0.0;
        for (const SContourStep& step : blast.contour) {
            farthest = std::max({farthest, step.to.x, step.arc ? step.through.x : -1e300});
            widest = std::max({widest, std::abs(step.to.y), step.arc ? std::abs(step.through.y) : 0.0});
        }
        // With an impact length of 60 m, a contour reaching 60.03 m passes and one reaching 60.1 m
        // fails. The widest |y| is held against half_width in the same way.
        if (std::abs(farthest - blast.impactLength) > kContourMatch) {
            field.Member("contour").Fail("reaches " + std::to_string(farthest) +
                                         " m behind the tail, not the impact length");
        }
        if (std::abs(widest - blast.halfWidth) > kContourMatch) {
            field.Member("contour").Fail("is " + std::to_string(widest) +
                                         " m wide on one side, not the half width");
        }
    }
    return blast;
}

// Always reads the four leading-edge and chord figures, and reads span and the two heights only on
// request. AllowOnly is left to each caller, which knows which members its surface may carry.
SSurfaceLayout ReadSurface(const CJsonField& field, bool withSpan, bool withHeights) {
    SSurfaceLayout surface;
    surface.rootLeadingEdge = field.RequiredPositive("root_leading_edge");
    surface.rootChord = field.RequiredPositive("root_chord");
    surface.tipLeadingEdge = field.RequiredPositive("tip_leading_edge");
    surface.tipChord = field.RequiredPositive("tip_chord");
    if (withSpan) {
        surface.span = field.RequiredPositive("span");
    }
    if (withHeights) {
        surface.rootHeight = field.RequiredPositive("root_height");
        surface.tipHeight = field.RequiredPositive("tip_height");
    }
    return surface;
}

// Needs the airplane's dimensions already read. The fuselage is checked against overallLength and
// tailHeight, and the wing takes wingspan as its span.
SAirplaneLayout ReadAirplaneLayout(const CJsonField& field, const SAirplaneSource& airplane) {
    field.AllowOnly({"fuselage", "wing", "horizontal_tail", "vertical_tail", "engines"});
    SAirplaneLayout layout;
    const CJsonField fuselage = field.Member("fuselage");
    fuselage.AllowOnly({"width", "height", "nose_length", "tail_cone_length", "bottom_height"});
    layout.fuselage.width = fuselage.RequiredPositive("width");
    layout.fuselage.height = fuselage.RequiredPositive("height");
    layout.fuselage.noseLength = fuselage.RequiredPositive("nose_length");
    layout.fuselage.tailConeLength = fuselage.RequiredPositive("tail_cone_length");
    layout.fuselage.bottomHeight = fuselage.RequiredPositive("bottom_height");
    // Nose and tail cone together must leave some fuselage length between them. On a 70 m
    // airplane, a 10 m nose with a 60 m tail cone fails.
    if (layout.fuselage.noseLength + layout.fuselage.tailConeLength >= airplane.overallLength) {
        fuselage.Fail("nose and tail cone are longer than the airplane");
    }
    // The fuselage top, bottomHeight + height, must stay below tail_height.
    if (layout.fuselage.bottomHeight + layout.fuselage.height >= airplane.tailHeight) {
        fuselage.Fail("the fuselage reaches above the tail height");
    }

    const CJsonField wing = field.Member("wing");
    wing.AllowOnly(
        {"root_leading_edge", "root_chord", "tip_leading_edge", "tip_chord", "root_height", "tip_height"});
    layout.wing = ReadSurface(wing, false, true);
    layout.wing.span = airplane.wingspan;
    if (airplane.wingspan <= layout.fuselage.width) {
        wing.Fail("the wingspan must exceed the fuselage width");
    }

    const CJsonField tail = field.Member("horizontal_tail");
    tail.AllowOnly({"root_leading_edge", "root_chord", "tip_leading_edge", "tip_chord", "span", "height"});
    layout.horizontalTail = ReadSurface(tail, true, false);
    // One height serves the horizontal tail's root and tip alike.
    layout.horizontalTail.rootHeight = layout.horizontalTail.tipHeight = tail.RequiredPositive("height");

    // The wing is read before the horizontal tail because this check uses the wing root's trailing
    // edge.
    if (layout.horizontalTail.rootLeadingEdge < layout.wing.rootLeadingEdge + layout.wing.rootChord) {
        tail.Member("root_leading_edge").Fail("must lie behind the wing root's trailing edge");
    }

    const CJsonField fin = field.Member("vertical_tail");
    fin.AllowOnly({"root_leading_edge", "root_chord", "tip_leading_edge", "tip_chord"});
    layout.verticalTail = ReadSurface(fin, false, false);

    // Each surface's rear end is the later of its root and tip trailing edges, and it must not
    // pass overall_length.
    for (const SSurfaceLayout* surface : {&layout.wing, &layout.horizontalTail, &layout.verticalTail}) {
        if (std::max(surface->rootLeadingEdge + surface->rootChord,
                     surface->tipLeadingEdge + surface->tipChord) > airplane.overallLength) {
            field.Fail("a wing or tail surface reaches behind the tail tip");
        }
    }

    if (field.Has("engines")) {
        const std::vector<CJsonField> engines = field.Member("engines").Items();
        // Each y must be positive, so each listed engine stands on one side. The list keeps the
        // file's order.
        if (engines.size() > kMaxEngines) {
            field.Member("engines").Fail("holds more than 3 engines per side");
        }
        for (const CJsonField& item : engines) {
            item.AllowOnly({"y", "inlet_x", "length", "diameter", "centre_height"});
            SEngineLayout engine;
            engine.y = item.RequiredPositive("y");
            engine.inletX = item.RequiredPositive("inlet_x");
            engine.length = item.RequiredPositive("length");
            engine.diameter = item.RequiredPositive("diameter");
            engine.centreHeight = item.RequiredPositive("centre_height");
            layout.engines.push_back(engine);
        }
    }
    return layout;
}

// Reads an optional array member with a per-item reader and keeps the file's order, so index i of
// the result is index i of the array. Error reports elsewhere rely on that to point back at the
// right item. An absent member gives an empty list.
template <class T, class TRead>
std::vector<T> ReadList(const CJsonField& parent, const char* name, TRead read) {
    std::vector<T> list;
    if (!parent.Has(name)) {
        return list;
    }
    const std::vector<CJsonField> items = parent.Member(name).Items();
    if (items.size() > kMaxListEntries) {
        parent.Member(name).Fail("holds more than 255 entries");
    }
    for (const CJsonField& item : items) {
        list.push_back(read(item));
    }
    return list;
}

// Figures the drawing shows too: the pilot's eye (cockpit to main gear) on the drawn nose, where the
// flight deck is, and the outer engine span between the drawn outer engines.
void CheckFiguresAgainstTheDrawing(const CJsonField& root, const SAirplaneSource& a) {
    const CJsonField dims = root.Member("dimensions_m");
    if (a.cockpitToMainGear > 0.0) {
        // The eye lies noseToNoseGear + wheelbase aft of the nose, minus cockpitToMainGear. With 5
        // m to the nose gear, a 20 m wheelbase and 22 m from cockpit to main gear, it is 3 m aft,
        // and it must fall within (0, noseLength].
        const double eyeAftOfNose = a.noseToNoseGear + a.wheelbase - a.cockpitToMainGear;
        if (eyeAftOfNose <= 0.0 || eyeAftOfNose > a.layout.fuselage.noseLength) {
            dims.Member("cockpit_to_main_gear")
                .Fail("puts the pilot's eye " + std::to_string(eyeAftOfNose) +
                      " m aft of the nose, off the drawn nose (0 to " +
                      std::to_string(a.layout.fuselage.noseLength) + " m aft of it)");
        }
    }
    if (a.engineSpanOuter > 0.0) {
        if (a.layout.engines.empty()) {
            dims.Member("engine_span_outer").Fail("the layout draws no engines");
        }
        // The outer span is taken as twice the y of the last engine listed. With y = 10.2 m the
        // drawn span is 20.4 m, so a given 20.43 m passes. The back() call after the empty check
        // relies on Fail not returning.
        const double drawn = 2.0 * a.layout.engines.back().y;
        if (std::abs(drawn - a.engineSpanOuter) > kEngineSpanTolerance) {
            dims.Member("engine_span_outer")
                .Fail("differs from the " + std::to_string(drawn) + " m between the drawn outer engines");
        }
    }
}

// Reads one placed service entry. Its key fits 28 bits, its heading lies within ±360 degrees,
// docking is front or rear, and the entry is placed either along a path of points or by a list of
// angles.
SServiceArrangementEntrySource ReadArrangementEntry(const CJsonField& field) {
    field.AllowOnly(
        {"key", "type", "units", "x", "y", "heading_deg", "docking", "label", "points", "angles_deg"});
    SServiceArrangementEntrySource entry;
    entry.key = field.RequiredInteger("key", 1, kMaxArrangementKey);
    entry.type = field.RequiredInteger("type", 1, 255);
    // CheckReferences later matches the ids of these units against the folder's vehicles and
    // airplanes.
    entry.units = ReadUnits(field.Member("units"));
    entry.x = field.RequiredNumber("x");
    entry.y = field.RequiredNumber("y");
    entry.heading = field.RequiredNumber("heading_deg");
    if (std::abs(entry.heading) > 360.0) {
        field.Member("heading_deg").Fail("must lie between -360 and 360");
    }
    const std::string docking = field.RequiredText("docking");
    if (docking != "front" && docking != "rear") {
        field.Member("docking").Fail("must be \"front\" or \"rear\"");
    }
    entry.rearDocking = docking == "rear";
    entry.label = field.OptionalText("label");
    // Points are read before angles so the check below can tell whether a path was already given.
    if (field.Has("points")) {
        const CJsonField points = field.Member("points");
        const std::vector<CJsonField> items = points.Items();
        if (items.size() < 2) {
            points.Fail("a path needs at least two points");
        }
        if (items.size() > kMaxListEntries) {
            points.Fail("holds more than " + std::to_string(kMaxListEntries) + " points");
        }
        for (const CJsonField& item : items) {
            const CPoint2D point = ReadPoint(item);
            // The two coordinates are bounded separately, so a point at [9000, 9000] passes even
            // though it lies about 12.7 km away.
            if (std::abs(point.x) > kMaxPathReach || std::abs(point.y) > kMaxPathReach) {
                item.Fail("lies more than " + std::to_string(static_cast<int>(kMaxPathReach)) +
                          " m from the docking point");
            }
            entry.points.push_back(point);
        }
    }
    if (field.Has("angles_deg")) {
        const CJsonField angles = field.Member("angles_deg");
        if (!entry.points.empty()) {
            angles.Fail("an entry is placed either by its angles or along its points, not both");
        }
        const std::vector<CJsonField> items = angles.Items();
        // An empty angle list is refused, as well as one that is too long.
        if (items.empty() || items.size() > kMaxListEntries) {
            angles.Fail("must hold 1 to " + std::to_string(kMaxListEntries) + " angles");
        }
        for (const CJsonField& item : items) {
            const double degrees = item.Number();
            if (std::abs(degrees) > 360.0) {
                item.Fail("must lie between -360 and 360");
            }
            entry.angles.push_back(degrees);
        }
    }
    return entry;
}

// Doors on the fuselage's sides and service points inside the plan outline, with the layout's
// shapes (a door's y is its sill, at the fuselage side).
void CheckPlacesOnTheAirplane(const CJsonField& root, const SAirplaneSource& a) {
    // The planform is built from the whole source, layout included, so this check runs only after
    // ReadAirplaneLayout.
    const CAirplanePlanform plan(a);
    for (std::size_t i = 0; i < a.doors.size(); ++i) {
        const SDoorSource& door = a.doors[i];
        const double halfWidth = plan.FuselageHalfWidth(door.x);
        // A door's |y| may exceed the fuselage half width at its x by at most kOutlineTolerance.
        // With a 2 m half width, y = 2.08 passes and y = 2.15 fails. The failing item is found
        // again by index, which matches because ReadList kept the file's order.
        if (std::abs(door.y) > halfWidth + kOutlineTolerance) {
            root.Member("doors").Items()[i].Member("y").Fail(
                "lies outside the fuselage outline (its half width is " + std::to_string(halfWidth) +
                " m at " + std::to_string(door.x) + " m aft of the nose)");
        }
        // The upper sill must not stand above the fuselage top at the door's x, and no tolerance
        // applies here.
        if (door.sillMax > plan.FuselageTop(door.x)) {
            root.Member("doors").Items()[i].Member("sill_max").Fail("lies above the fuselage top");
        }
    }
    const std::vector<CPoint2D> outline = plan.Outline();  // in the frame
    for (std::size_t i = 0; i < a.servicePoints.size(); ++i) {
        const SServicePointSource& point = a.servicePoints[i];
        // A service point's x is moved into the outline's frame with FrameX, while y is used as it
        // stands.
        const CPoint2D at(plan.FrameX(point.x), point.y);
        if (!IsInsideOrNear(outline, at, kOutlineTolerance)) {
            root.Member("service_points").Items()[i].Fail("lies outside the airplane's plan outline");
        }
    }
}

// Fills a in a fixed order that the checks depend on: identity and codes, dimensions, gear, the
// lists, the optional zone and tip heights, then the layout, and last the checks against the
// drawing.
void ReadAirplane(const CJsonField& root, SAirplaneSource& a) {
    root.AllowOnly({"kind",
                    "id",
                    "maker",
                    "series",
                    "name",
                    "source",
                    "approximate",
                    "designators",
                    "published_codes",
                    "weights_kg",
                    "max_seats",
                    "dimensions_m",
                    "steering_deg",
                    "gear",
                    "doors",
                    "service_points",
                    "jet_blast",
                    "service_arrangement",
                    "engine_inlet_zone_m",
                    "wing_tip_heights_m",
                    "layout"});
    a.approximate = root.OptionalTexts("approximate");
    a.id = root.RequiredInteger("id", 1, kMaxLibraryId);
    a.maker = root.RequiredText("maker");
    a.series = root.RequiredText("series");
    a.name = root.RequiredText("name");
    a.source = root.RequiredText("source");
    // Airplanes must carry designators and published codes, while weights and seats are optional.
    a.designators = ReadDesignators(root.Member("designators"), true);
    a.codes = ReadPublishedCodes(root.Member("published_codes"));
    if (root.Has("weights_kg")) {
        a.weights = ReadWeights(root.Member("weights_kg"), true);
    }
    a.maxSeats = root.OptionalInteger("max_seats", 1, kMaxSeats);

    const CJsonField dims = root.Member("dimensions_m");
    dims.AllowOnly({"overall_length", "wingspan", "tail_height", "tail_height_empty", "wheelbase",
                    "nose_to_nose_gear", "outer_main_gear_wheel_span", "cockpit_to_main_gear",
                    "engine_span_outer"});
    a.overallLength = dims.RequiredPositive("overall_length");
    a.wingspan = dims.RequiredPositive("wingspan");
    a.tailHeight = dims.RequiredPositive("tail_height");
    a.tailHeightEmpty = dims.OptionalPositive("tail_height_empty");
    a.wheelbase = dims.RequiredPositive("wheelbase");
    a.noseToNoseGear = dims.RequiredPositive("nose_to_nose_gear");
    a.outerMainGearWheelSpan = dims.RequiredPositive("outer_main_gear_wheel_span");
    a.cockpitToMainGear = dims.OptionalPositive("cockpit_to_main_gear");
    a.engineSpanOuter = dims.OptionalPositive("engine_span_outer");
    // The main gear stands noseToNoseGear + wheelbase aft of the nose and must stay ahead of the
    // tail tip. For example, 5 m + 30 m on a 35 m airplane fails.
    if (a.noseToNoseGear + a.wheelbase >= a.overallLength) {
        dims.Member("wheelbase").Fail("puts the main gear behind the tail tip");
    }
    if (a.outerMainGearWheelSpan >= a.wingspan) {
        dims.Member("outer_main_gear_wheel_span").Fail("must be below the wingspan");
    }

    if (root.Has("steering_deg")) {
        const CJsonField steering = root.Member("steering_deg");
        steering.AllowOnly({"max", "symmetric_thrust"});
        a.maxSteeringAngle = steering.OptionalPositive("max");
        a.symmetricThrustSteeringAngle = steering.OptionalPositive("symmetric_thrust");
        // The code treats 0 as a missing angle, and such an angle passes this bound.
        for (const double angle : {a.maxSteeringAngle, a.symmetricThrustSteeringAngle}) {
            if (angle >= 90.0) {
                steering.Fail("steering angles must lie below 90 degrees");
            }
        }
        // The turn with symmetric thrust steers at most as far as the nose gear turns at all.
        if (a.symmetricThrustSteeringAngle > 0.0 && a.maxSteeringAngle == 0.0) {
            steering.Member("symmetric_thrust").Fail("needs the maximum angle \"max\" beside it");
        }
        // With max set, the symmetric-thrust angle may equal it but not exceed it.
        if (a.symmetricThrustSteeringAngle > a.maxSteeringAngle) {
            steering.Member("symmetric_thrust").Fail("lies above the maximum angle \"max\"");
        }
    }

    const std::vector<CJsonField> gear = root.Member("gear").Items();
    if (gear.size() < 2 || gear.size() > kMaxAirplaneGearGroups) {
        root.Member("gear").Fail("must hold the nose gear, the main gear and at most six further groups");
    }
    for (std::size_t i = 0; i < gear.size(); ++i) {
        // The nose gear at index 0 may not give x, the main gear at index 1 may, and every further
        // group must.
        a.gear.push_back(ReadGearGroup(gear[i], i == 0 ? 0 : i == 1 ? 1 : 2));
    }
    // The nose gear's x is the wheelbase, so its position comes from dimensions_m alone.
    a.gear[0].x = a.wheelbase;

    a.doors = ReadList<SDoorSource>(root, "doors", ReadDoor);
    a.servicePoints = ReadList<SServicePointSource>(root, "service_points", ReadServicePoint);
    a.jetBlast = ReadList<SJetBlastSource>(root, "jet_blast", ReadJetBlast);
    // Two entries clash when they share a thrust and a speed slot. Take-off at 44.5 and take-off
    // at 44.53 both map to slot 2, so the second entry fails.
    std::set<std::pair<int, int>> blastKeys;
    for (std::size_t i = 0; i < a.jetBlast.size(); ++i) {
        if (!blastKeys.insert({a.jetBlast[i].thrust, JetBlastSubType(a.jetBlast[i].speed)}).second) {
            root.Member("jet_blast").Items()[i].Fail("repeats the thrust and speed of an earlier entry");
        }
    }
    // Doors and service points are first bounded only by the overall length. The finer checks
    // against the drawn shapes come after the layout is read.
    for (std::size_t i = 0; i < a.doors.size(); ++i) {
        if (a.doors[i].x >= a.overallLength) {
            root.Member("doors").Items()[i].Member("x").Fail("lies behind the tail tip");
        }
    }
    for (std::size_t i = 0; i < a.servicePoints.size(); ++i) {
        if (a.servicePoints[i].x >= a.overallLength) {
            root.Member("service_points").Items()[i].Member("x").Fail("lies behind the tail tip");
        }
    }
    a.serviceArrangement =
        ReadList<SServiceArrangementEntrySource>(root, "service_arrangement", ReadArrangementEntry);
    // Keys must be unique within one airplane's arrangement.
    std::set<int> keys;
    for (std::size_t i = 0; i < a.serviceArrangement.size(); ++i) {
        if (!keys.insert(a.serviceArrangement[i].key).second) {
            root.Member("service_arrangement")
                .Items()[i]
                .Member("key")
                .Fail("repeats an earlier entry's key");
        }
    }
    if (root.Has("engine_inlet_zone_m")) {
        const CJsonField zone = root.Member("engine_inlet_zone_m");
        zone.AllowOnly({"radius", "length"});
        // Once the zone is given, both figures are required. The check after the layout takes a
        // positive radius to mean that a zone was given.
        a.engineInletZone = {zone.RequiredPositive("radius"), zone.RequiredPositive("length")};
    }
    if (root.Has("wing_tip_heights_m")) {
        const std::vector<CJsonField> heights = root.Member("wing_tip_heights_m").Items();
        // The member holds one or two heights, each positive and below tail_height.
        if (heights.empty() || heights.size() > 2) {
            root.Member("wing_tip_heights_m").Fail("must hold one or two heights");
        }
        for (std::size_t i = 0; i < heights.size(); ++i) {
            a.wingTipHeights[i] = heights[i].Positive();
            if (a.wingTipHeights[i] >= a.tailHeight) {
                heights[i].Fail("must lie below the tail height");
            }
        }
    }
    // The layout reader uses a's dimensions, so every dimension above must already be set.
    a.layout = ReadAirplaneLayout(root.Member("layout"), a);
    if (a.layout.engines.empty() && a.engineInletZone.radius > 0.0) {
        root.Member("engine_inlet_zone_m").Fail("the airplane has no engines in its layout");
    }
    CheckFiguresAgainstTheDrawing(root, a);
    CheckPlacesOnTheAirplane(root, a);
}

// Whether the helicopter stands on wheels or skids follows from the presence of "gear". With gear,
// skid figures are refused and a steering angle up to 180 degrees may be given. Without gear, skid
// length and width are required and steering is refused.
void ReadHelicopter(const CJsonField& root, SHelicopterSource& h) {
    root.AllowOnly({"kind", "id", "maker", "name", "source", "approximate", "designators", "weights_kg",
                    "max_seats", "dimensions_m", "steering_deg", "gear", "layout"});
    h.approximate = root.OptionalTexts("approximate");
    h.id = root.RequiredInteger("id", 1, kMaxLibraryId);
    h.maker = root.RequiredText("maker");
    h.name = root.RequiredText("name");
    h.source = root.RequiredText("source");
    if (root.Has("designators")) {
        h.designators = ReadDesignators(root.Member("designators"), false);
    }
    if (root.Has("weights_kg")) {
        h.weights = ReadWeights(root.Member("weights_kg"), false);
    }
    h.maxSeats = root.OptionalInteger("max_seats", 1, kMaxSeats);

    const CJsonField dims = root.Member("dimensions_m");
    dims.AllowOnly({"overall_length", "rotor_diameter", "skid_length", "skid_width"});
    h.overallLength = dims.RequiredPositive("overall_length");
    h.rotorDiameter = dims.RequiredPositive("rotor_diameter");
    if (root.Has("gear")) {
        const std::vector<CJsonField> gear = root.Member("gear").Items();
        if (gear.size() != 2) {
            root.Member("gear").Fail("must hold the steered wheel group and the main wheels");
        }
        // The first group is the steered one and must give x; the second is the main wheels and
        // may not. A steered x of 0 would put both groups at one spot.
        h.gear.push_back(ReadGearGroup(gear[0], 2));
        h.gear.push_back(ReadGearGroup(gear[1], 0));
        if (h.gear[0].x == 0.0) {
            gear[0].Member("x").Fail(
                "must not be 0: the steered wheels stand ahead of or behind the main wheels");
        }
        if (dims.Has("skid_length") || dims.Has("skid_width")) {
            dims.Fail("a helicopter on wheels has no skids");
        }
        if (root.Has("steering_deg")) {
            const CJsonField steering = root.Member("steering_deg");
            steering.AllowOnly({"max"});
            h.maxSteeringAngle = steering.RequiredPositive("max");
            if (h.maxSteeringAngle > 180.0) {
                steering.Member("max").Fail("must not exceed 180 degrees");
            }
        }
    } else {
        h.skidLength = dims.RequiredPositive("skid_length");
        h.skidWidth = dims.RequiredPositive("skid_width");
        if (root.Has("steering_deg")) {
            root.Member("steering_deg").Fail("a helicopter on skids has nothing to steer");
        }
    }

    const CJsonField layout = root.Member("layout");
    layout.AllowOnly({"nose_x", "tail_x", "cabin_length", "cabin_width", "boom_width", "rotor_x",
                      "tail_rotor_diameter", "skid_x"});
    SHelicopterLayout& l = h.layout;
    l.noseX = layout.RequiredNumber("nose_x");
    l.tailX = layout.RequiredNumber("tail_x");
    l.cabinLength = layout.RequiredPositive("cabin_length");
    l.cabinWidth = layout.RequiredPositive("cabin_width");
    l.boomWidth = layout.RequiredPositive("boom_width");
    l.rotorX = layout.RequiredNumber("rotor_x");
    l.tailRotorDiameter = layout.RequiredPositive("tail_rotor_diameter");
    if (!h.OnWheels()) {
        l.skidX = layout.RequiredNumber("skid_x");
    } else if (layout.Has("skid_x")) {
        layout.Member("skid_x").Fail("a helicopter on wheels has no skids");
    }
    // noseX - tailX is the fuselage length. With the nose at 6 and the tail at -8 it is 14 m, so a
    // cabin of 14 m or more fails.
    if (l.noseX - l.tailX <= l.cabinLength || l.boomWidth >= l.cabinWidth) {
        layout.Fail("the cabin must be shorter than the fuselage and wider than the tail boom");
    }
    // The tail rotor stands on the tail boom, its rear blade tip the helicopter's rearmost point.
    const double hub = h.TailRotorX();
    // With the hub at -9 m and a 2 m tail rotor, the rear tip lies at -10 m, so tail_x must lie
    // from -10.01 m to -9 m.
    const double rearTip = hub - l.tailRotorDiameter / 2;
    if (l.tailX < rearTip - kTailTolerance || l.tailX > hub) {
        layout.Member("tail_x").Fail("must lie between the tail rotor's hub and its rear blade tip (" +
                                     std::to_string(hub) + " and " + std::to_string(rearTip) +
                                     ", where the overall length with the rotors turning puts them)");
    }
}

// Turns a false result from a Parse function into a CSourceError that carries its error text.
void Check(bool ok, const std::string& error) {
    if (!ok) {
        throw CSourceError(error);
    }
}

// The *.json files of a folder in name order. A missing optional folder gives none; a required one
// must hold at least one file.
std::vector<fs::path> JsonFiles(const fs::path& folder, bool required) {
    // The error-code overloads keep filesystem problems from throwing here. They are turned into
    // one CSourceError that names the folder.
    std::error_code listError;
    std::vector<fs::path> files;
    // Only an optional folder is excused for not existing. A missing required folder makes the
    // directory iterator set listError, and it is reported as one whose files cannot be listed.
    if (!required && !fs::exists(folder, listError)) {
        return files;
    }
    // The loop stops at the first listing error.
    for (fs::directory_iterator it(folder, listError), end; !listError && it != end;
         it.increment(listError)) {
        if (it->path().extension() == ".json") {
            files.push_back(it->path());
        }
    }
    if (listError) {
        throw CSourceError(folder.string() + ": cannot list the files: " + listError.message());
    }
    if (required && files.empty()) {
        throw CSourceError(folder.string() + ": holds no type files (*.json)");
    }
    // Directory iteration has no set order. Sorting makes the reading order the same on every run,
    // and with it which file an id clash is reported on.
    std::sort(files.begin(), files.end());
    return files;
}

// Units of combinations and arrangements must be vehicles of the folder (a combination is never a
// unit of another one, nor one of several units of an arrangement entry, which the program couples
// into a combination of its own), but for an airplane of the library that a chain tows, the last of
// an entry's units; arrangement types must be the library's.
void CheckReferences(const SLibrarySources& sources) {
    // ReadLibrarySources makes ids unique across all files, so these sets never share an id and
    // membership alone tells an id's kind.
    std::set<int> units;
    for (const STruckSource& t : sources.trucks) {
        units.insert(t.id);
    }
    for (const STrailerSource& t : sources.trailers) {
        units.insert(t.id);
    }
    for (const STowbarSource& t : sources.towbars) {
        units.insert(t.id);
    }
    std::set<int> vehicles = units;
    std::set<int> combinations;
    for (const SCombinationSource& c : sources.combinations) {
        vehicles.insert(c.id);
        combinations.insert(c.id);
    }
    std::set<int> airplanes;
    for (const SAirplaneSource& a : sources.airplanes) {
        airplanes.insert(a.id);
    }
    std::set<int> types;
    for (const SServiceTypeSource& t : sources.library.serviceTypes) {
        types.insert(t.type);
    }
    // Throws at the first unit whose id is not in known, naming that unit's index after where.
    const auto checkUnits = [](const std::vector<SCombinationUnitSource>& list, const std::set<int>& known,
                               const std::string& where, const char* what) {
        for (std::size_t u = 0; u < list.size(); ++u) {
            if (known.count(list[u].id) == 0) {
                throw CSourceError(where + "units[" + std::to_string(u) + "].id: no " + what + " " +
                                   std::to_string(list[u].id) + " in the library");
            }
        }
    };
    // A combination's units must be trucks, trailers or tow-bars; another combination is not among
    // them.
    for (std::size_t i = 0; i < sources.combinations.size(); ++i) {
        checkUnits(sources.combinations[i].units, units, sources.combinationFiles[i] + ": ",
                   "truck, trailer or tow-bar");
    }
    for (std::size_t i = 0; i < sources.airplanes.size(); ++i) {
        const std::vector<SServiceArrangementEntrySource>& entries = sources.airplanes[i].serviceArrangement;
        for (std::size_t e = 0; e < entries.size(); ++e) {
            const std::string where =
                sources.airplaneFiles[i] + ": service_arrangement[" + std::to_string(e) + "].";
            const std::vector<SCombinationUnitSource>& entryUnits = entries[e].units;
            // The last of several units may be an airplane of the library, once: the airplane the
            // chain tows.
            std::vector<SCombinationUnitSource> vehicleUnits = entryUnits;
            // Only an entry with several units may end in an airplane. Units [truck 101, airplane
            // 3] drop the airplane and check just 101, while a single unit that names an airplane
            // is checked as a vehicle and fails.
            if (entryUnits.size() > 1 && airplanes.count(entryUnits.back().id) != 0) {
                if (entryUnits.back().count != 1) {
                    throw CSourceError(where + "units[" + std::to_string(entryUnits.size() - 1) +
                                       "].count: a towed airplane counts 1");
                }
                vehicleUnits.pop_back();
            }
            checkUnits(vehicleUnits, vehicles, where, "vehicle");
            // In an entry of several units no unit may be a combination. An entry of one unit may
            // be a combination, which the vehicles set allows.
            for (std::size_t u = 0; entryUnits.size() > 1 && u < entryUnits.size(); ++u) {
                if (combinations.count(entryUnits[u].id) != 0) {
                    throw CSourceError(where + "units[" + std::to_string(u) +
                                       "].id: " + std::to_string(entryUnits[u].id) +
                                       " is a combination, which the program draws only as the entry's one "
                                       "unit; list its units in the entry instead");
                }
            }
            // The entry's service type must be one that library.json lists.
            if (types.count(entries[e].type) == 0) {
                throw CSourceError(where + "type: no service type " + std::to_string(entries[e].type) +
                                   " in library.json's service_types");
            }
        }
    }
}

}  // namespace

// The list's order fixes each speed's subtype index, as JetBlastSubType returns it. The static
// list is built once, on the first call.
const std::vector<double>& JetBlastSpeeds() {
    static const std::vector<double> speeds = {15.6, 22.2, 44.5, 66.7, 88.9, 111.1, 134.2, 178.9};
    return speeds;
}

// Returns the index of the listed speed within 0.05 m/s, or -1 if none matches: 44.52 gives 2 and
// 44.6 gives -1. The listed speeds lie more than 0.1 apart, so at most one can match.
int JetBlastSubType(double speed) {
    const std::vector<double>& speeds = JetBlastSpeeds();
    for (std::size_t i = 0; i < speeds.size(); ++i) {
        if (std::abs(speeds[i] - speed) < 0.05) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Maps the three thrust words to their SJetBlastSource constants and any other text to 0, which
// ReadJetBlast treats as unknown.
int ParseThrust(const std::string& text) {
    const std::map<std::string, int> thrusts = {{"idle", SJetBlastSource::kIdle},
                                                {"break-away", SJetBlastSource::kBreakAway},
                                                {"take-off", SJetBlastSource::kTakeOff}};
    const auto it = thrusts.find(text);
    return it == thrusts.end() ? 0 : it->second;
}

// The inverse of ParseThrust for its three constants; any other value gives an empty string.
std::string ThrustText(int thrust) {
    switch (thrust) {
        case SJetBlastSource::kIdle:
            return "idle";
        case SJetBlastSource::kBreakAway:
            return "break-away";
        case SJetBlastSource::kTakeOff:
            return "take-off";
        default:
            return {};
    }
}

// Version runs from 1 to 999 and build from 0 to 999999. The release date goes through ReadDate,
// and service type numbers must be unique, with a repeat reported on the later entry.
bool ParseLibrarySource(const Json::Value& root, const std::string& file, SLibrarySource& library,
                        std::string& error) {
    return ReadOrTell(error, [&] {
        const CJsonField field(root, file, "");
        field.AllowOnly(
            {"version", "build", "description", "release_date", "release_notes", "service_types"});
        library.version = field.RequiredInteger("version", 1, 999);
        library.build = field.RequiredInteger("build", 0, 999999);
        library.description = field.RequiredText("description");
        library.releaseDate = ReadDate(field.Member("release_date"));
        library.releaseNotes = field.RequiredText("release_notes");
        library.serviceTypes =
            ReadList<SServiceTypeSource>(field, "service_types", [](const CJsonField& item) {
                item.AllowOnly({"type", "name"});
                return SServiceTypeSource{item.RequiredInteger("type", 1, 255), item.RequiredText("name")};
            });
        std::set<int> types;
        for (std::size_t i = 0; i < library.serviceTypes.size(); ++i) {
            if (!types.insert(library.serviceTypes[i].type).second) {
                field.Member("service_types").Items()[i].Member("type").Fail("repeats an earlier type");
            }
        }
    });
}

bool ParseAirplaneSource(const Json::Value& root, const std::string& file, SAirplaneSource& airplane,
                         std::string& error) {
    // Starts from a default object so that no value from an earlier call on the same object
    // remains.
    airplane = SAirplaneSource();
    return ReadOrTell(error, [&] { ReadAirplane(CJsonField(root, file, ""), airplane); });
}

bool ParseHelicopterSource(const Json::Value& root, const std::string& file, SHelicopterSource& helicopter,
                           std::string& error) {
    helicopter = SHelicopterSource();
    return ReadOrTell(error, [&] { ReadHelicopter(CJsonField(root, file, ""), helicopter); });
}

// Loads library.json first, then the required types folder and the optional vehicles folder.
// References are checked only after every file is in, since a file may name an id read later.
bool ReadLibrarySources(const fs::path& folder, SLibrarySources& sources, std::string& error) {
    sources = SLibrarySources();
    return ReadOrTell(error, [&] {
        const fs::path libraryFile = folder / "library.json";
        std::string partError;
        if (!ParseLibrarySource(LoadJsonFile(libraryFile), libraryFile.string(), sources.library,
                                partError)) {
            throw CSourceError(partError);
        }

        // Maps each id to the first file that used it. Ids must be unique across airplanes,
        // helicopters and every vehicle kind, not just within one kind.
        std::map<int, std::string> fileOfId;
        const auto remember = [&](const CJsonField& top, int id, const std::string& file) {
            const auto [it, added] = fileOfId.emplace(id, file);
            if (!added) {
                // The clash is reported on the later file and names the earlier one.
                top.Member("id").Fail("is also the id of " + it->second);
            }
        };
        const std::vector<fs::path> typeFiles = JsonFiles(folder / "types", true);
        for (const fs::path& path : typeFiles) {
            const std::string file = path.string();
            const Json::Value root = LoadJsonFile(path);
            const CJsonField top(root, file, "");
            // The kind is read before the full parse to choose the reader; each reader also allows
            // "kind" among its members.
            const std::string kind = top.RequiredText("kind");
            if (kind == "airplane") {
                SAirplaneSource airplane;
                // Check rethrows a failed parse, so one bad file ends the whole read with that
                // file's error. An id is remembered only after its file parsed successfully.
                Check(ParseAirplaneSource(root, file, airplane, partError), partError);
                remember(top, airplane.id, file);
                sources.airplanes.push_back(std::move(airplane));
                sources.airplaneFiles.push_back(file);
            } else if (kind == "helicopter") {
                SHelicopterSource helicopter;
                Check(ParseHelicopterSource(root, file, helicopter, partError), partError);
                remember(top, helicopter.id, file);
                sources.helicopters.push_back(std::move(helicopter));
                sources.helicopterFiles.push_back(file);
            } else {
                top.Member("kind").Fail("must be \"airplane\" or \"helicopter\"");
            }
        }
        // A missing vehicles folder gives no vehicles, while the types folder above must exist and
        // hold at least one file.
        for (const fs::path& path : JsonFiles(folder / "vehicles", false)) {
            const std::string file = path.string();
            const Json::Value root = LoadJsonFile(path);
            const CJsonField top(root, file, "");
            const std::string kind = top.RequiredText("kind");
            if (kind == "truck") {
                STruckSource truck;
                Check(ParseTruckSource(root, file, truck, partError), partError);
                remember(top, truck.id, file);
                sources.trucks.push_back(std::move(truck));
                sources.truckFiles.push_back(file);
            } else if (kind == "trailer") {
                STrailerSource trailer;
                Check(ParseTrailerSource(root, file, trailer, partError), partError);
                remember(top, trailer.id, file);
                sources.trailers.push_back(std::move(trailer));
                sources.trailerFiles.push_back(file);
            } else if (kind == "towbar") {
                STowbarSource towbar;
                Check(ParseTowbarSource(root, file, towbar, partError), partError);
                remember(top, towbar.id, file);
                sources.towbars.push_back(std::move(towbar));
                sources.towbarFiles.push_back(file);
            } else if (kind == "combination") {
                SCombinationSource combination;
                Check(ParseCombinationSource(root, file, combination, partError), partError);
                remember(top, combination.id, file);
                sources.combinations.push_back(std::move(combination));
                sources.combinationFiles.push_back(file);
            } else {
                top.Member("kind").Fail("must be \"truck\", \"trailer\", \"towbar\" or \"combination\"");
            }
        }
        CheckReferences(sources);
    });
}
