// The bundled sample library: what it covers, that its published reference codes are the ones the
// regulations give for its dimensions, that building it and dumping it gives back its sources, that
// the program's tree files every type, that the release notes stand beside the library, and that a
// failed build leaves nothing behind and never shows the key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <tuple>
#include <utility>

#include "geometry/unit_server.h"
#include "tools/zph-lib/aerodrome_classes.h"
#include "tools/zph-lib/airplane_planform.h"
#include "tools/zph-lib/jet_blast_nesting.h"
#include "tools/zph-lib/library_build.h"
#include "tools/zph-lib/library_dump.h"
#include "tools/zph-lib/library_open.h"
#include "tools/zph-lib/source_reader.h"
#include "tools/zph-lib/testing/sample_source.h"
#include "tools/zph-lib/testing/sample_variant.h"
#include "tools/zph-lib/tests/zphlib_test_util.h"
#include "tools/zph-lib/tree_listing.h"
#include "vehicles/library/aerodrome_codes.h"
#include "vehicles/library/object_tree.h"

using namespace zphlib_test;

namespace {

constexpr const char* kTestKey = "sample test key";

SLibrarySources ReadSample() {
    SLibrarySources sources;
    std::string error;
    EXPECT_TRUE(ReadLibrarySources(SampleLibrarySource(), sources, error)) << error;
    return sources;
}

// The sample library built once (encrypted with the test key) for the tests below.
class SampleLibraryBuilt : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_folder = new CTempFolder();
        SBuildSummary summary;
        s_built =
            BuildLibrary({SampleLibrarySource(), s_folder->Path() / "SOD", true, kTestKey}, summary, s_error);
    }
    static void TearDownTestSuite() {
        delete s_folder;
        s_folder = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(s_built) << s_error; }

    static fs::path Library() { return s_folder->Path() / "SOD"; }

    // The tool's tree listing of the built library, with the options' regulation and unit; the
    // program's tree table holds the tree afterwards.
    static std::string TreeListing(STreeOptions options = {}) {
        options.library = Library();
        options.key = kTestKey;
        std::string listing;
        std::string error;
        EXPECT_TRUE(ListObjectTree(options, listing, error)) << error;
        return listing;
    }

    static inline CTempFolder* s_folder = nullptr;
    static inline bool s_built = false;
    static inline std::string s_error;
};

}  // namespace

TEST(SampleLibrary, CoversTheClassesOfAirportPlanning) {
    const SLibrarySources sample = ReadSample();
    EXPECT_GE(sample.airplanes.size(), 15u);
    std::set<std::string> letters;
    std::set<std::string> groups;
    for (const SAirplaneSource& a : sample.airplanes) {
        letters.insert(a.codes.icao);
        groups.insert(a.codes.faaAdg);
    }
    EXPECT_EQ(letters, (std::set<std::string>{"B", "C", "D", "E", "F"}));
    EXPECT_EQ(groups, (std::set<std::string>{"II", "III", "IV", "V", "VI"}));

    EXPECT_GE(sample.helicopters.size(), 4u);
    const auto onWheels = std::count_if(sample.helicopters.begin(), sample.helicopters.end(),
                                        [](const SHelicopterSource& h) { return h.OnWheels(); });
    EXPECT_GT(onWheels, 0);
    EXPECT_LT(onWheels, static_cast<long>(sample.helicopters.size()));
}

// The length of a vehicle along its axis and its half width, coupled units laid end to end (more
// than the coupled chain needs, so a footprint made with it covers the real one).
struct SReach {
    double length = 0.0;
    double halfWidth = 0.0;
};

SReach ReachOf(const SLibrarySources& sample, int id) {
    for (const STruckSource& t : sample.trucks) {
        if (t.id == id) {
            return {t.wheelbase + t.frontOverhang + t.rearOverhang, t.width / 2};
        }
    }
    for (const STrailerSource& t : sample.trailers) {
        if (t.id == id) {
            SReach reach{0.0, t.width / 2};
            for (const STrailerGroupSource& g : t.groups) {
                reach.length += g.frontCouplingX - std::min(g.rearCouplingX, g.bodyRear);
            }
            return reach;
        }
    }
    for (const STowbarSource& t : sample.towbars) {
        if (t.id == id) {
            return {t.length, t.barWidth / 2};
        }
    }
    for (const SCombinationSource& c : sample.combinations) {
        if (c.id == id) {
            SReach reach;
            for (const SCombinationUnitSource& unit : c.units) {
                const SReach one = ReachOf(sample, unit.id);
                reach.length += unit.count * one.length;
                reach.halfWidth = std::max(reach.halfWidth, one.halfWidth);
            }
            return reach;
        }
    }
    ADD_FAILURE() << "no vehicle " << id;
    return {};
}

TEST(SampleLibrary, EveryPageHasItsFiguresForTheFiveMainTypes) {
    const SLibrarySources sample = ReadSample();
    int complete = 0;
    for (const SAirplaneSource& a : sample.airplanes) {
        if (a.doors.empty()) {
            continue;
        }
        std::set<int> thrusts;
        for (const SJetBlastSource& blast : a.jetBlast) {
            thrusts.insert(blast.thrust);
        }
        EXPECT_EQ(thrusts.size(), 3u) << a.name;
        EXPECT_FALSE(a.servicePoints.empty()) << a.name;
        EXPECT_FALSE(a.serviceArrangement.empty()) << a.name;
        EXPECT_GT(a.engineInletZone.radius, 0.0) << a.name;
        ++complete;
    }
    EXPECT_GE(complete, 5);
    EXPECT_GE(sample.trucks.size() + sample.trailers.size(), 10u);
    EXPECT_FALSE(sample.combinations.empty());
    EXPECT_FALSE(sample.towbars.empty());
}

// The blast is faster nearer the engines: of each type and thrust setting, the faster contour lies
// inside the slower one.
TEST(SampleLibrary, JetBlastContoursNest) {
    int types = 0;
    for (const SAirplaneSource& a : ReadSample().airplanes) {
        types += a.jetBlast.empty() ? 0 : 1;
        EXPECT_EQ(WhyJetBlastContoursCross(a), "") << a.name;
    }
    EXPECT_EQ(types, 5);
}

TEST(SampleLibrary, ArrangedVehiclesStandNearTheAirplaneAndSillsOnTheFuselage) {
    constexpr double kMargin = 30.0;  // the plan box widened on every side
    const SLibrarySources sample = ReadSample();
    for (const SAirplaneSource& a : sample.airplanes) {
        const CAirplanePlanform plan(a);
        for (const SDoorSource& door : a.doors) {
            EXPECT_GE(door.sillMin, 0.5) << a.name << " " << door.name;
            EXPECT_LE(door.sillMax, plan.FuselageTop(door.x)) << a.name << " " << door.name;
        }
        for (const SServiceArrangementEntrySource& entry : a.serviceArrangement) {
            SReach reach;
            for (const SCombinationUnitSource& unit : entry.units) {
                const SReach one = ReachOf(sample, unit.id);
                reach.length += unit.count * one.length;
                reach.halfWidth = std::max(reach.halfWidth, one.halfWidth);
            }
            // Axis and side in (aft of the nose, left) coordinates; the vehicle lies behind its
            // docking point when it docks with its front end, ahead of it with its rear end.
            const double heading = entry.heading * std::numbers::pi / 180.0;
            const CPoint2D axis(-std::cos(heading), std::sin(heading));
            const CPoint2D side(-axis.y, axis.x);
            const double along = entry.rearDocking ? reach.length : -reach.length;
            for (const double l : {0.0, along}) {
                for (const double w : {-reach.halfWidth, reach.halfWidth}) {
                    const double x = entry.x + l * axis.x + w * side.x;
                    const double y = entry.y + l * axis.y + w * side.y;
                    EXPECT_GE(x, -kMargin) << a.name << " " << entry.label;
                    EXPECT_LE(x, a.overallLength + kMargin) << a.name << " " << entry.label;
                    EXPECT_LE(std::abs(y), a.wingspan / 2 + kMargin) << a.name << " " << entry.label;
                }
            }
        }
    }
}

// Every figure of the General page that the library gives has its origin: one not read from a
// maker's table is marked approximate with its origin in the source text, and one left out says
// why in the source text. A tail height empty, where given, is no lower than the full-load one: an
// empty airplane sits higher on its gear.
TEST(SampleLibrary, EveryGeneralPageFigureHasItsOriginOrSaysWhyItIsMissing) {
    const SLibrarySources sample = ReadSample();
    EXPECT_EQ(sample.airplanes.size(), 15u);
    for (const SAirplaneSource& a : sample.airplanes) {
        const auto approximate = [&](const std::string& name) {
            return std::find(a.approximate.begin(), a.approximate.end(), name) != a.approximate.end();
        };
        const auto says = [&](const std::string& text) { return a.source.find(text) != std::string::npos; };
        EXPECT_LE(a.symmetricThrustSteeringAngle, a.maxSteeringAngle) << a.name;
        EXPECT_TRUE(a.maxSteeringAngle > 0.0 || says("no maximum nose gear steering angle")) << a.name;
        EXPECT_TRUE(a.cockpitToMainGear > 0.0 || says("no cockpit to main gear")) << a.name;
        // A cockpit to main gear is the pilot's eye ahead of the main gear, never the nose gear's
        // own distance (a database's placeholder).
        if (a.cockpitToMainGear > 0.0) {
            EXPECT_GT(std::abs(a.cockpitToMainGear - a.wheelbase), 0.05) << a.name;
        }
        for (const auto& [figure, value, origin] :
             {std::tuple{"cockpit_to_main_gear", a.cockpitToMainGear, "cockpit to main gear"},
              std::tuple{"engine_span_outer", a.engineSpanOuter, "outer engine span"}}) {
            if (value > 0.0) {
                EXPECT_TRUE(approximate(std::string("dimensions_m.") + figure)) << a.name << " " << figure;
                EXPECT_TRUE(says(origin)) << a.name << " " << figure;
            }
        }
        EXPECT_GT(a.engineSpanOuter, 0.0) << a.name;
        if (a.tailHeightEmpty > 0.0) {
            EXPECT_GE(a.tailHeightEmpty, a.tailHeight) << a.name;
            EXPECT_TRUE(approximate("dimensions_m.tail_height_empty")) << a.name;
            EXPECT_TRUE(says("tail height empty")) << a.name;
        }
        for (const char* steering : {"steering_deg.max", "steering_deg.symmetric_thrust"}) {
            if (approximate(steering)) {
                EXPECT_TRUE(says("steering angle")) << a.name << " " << steering;
            }
        }
        if (approximate("weights_kg.max_taxi")) {
            EXPECT_TRUE(says("maximum taxi weight")) << a.name;
        }
        if (approximate("published_codes.faa_tdg")) {
            EXPECT_TRUE(says("taxiway design group")) << a.name;
        }
        if (a.weights.maxTaxi > 0) {
            EXPECT_GE(a.weights.maxTaxi, a.weights.maxTakeOff) << a.name;
        }
    }
}

namespace {

// The horizontal tailplane in plan, both halves: its root chord across the fuselage (|y| up to the
// fuselage's half width), then the straight leading and trailing edges out to the tips.
struct STailplanePlan {
    SSurfaceLayout tail;
    double rootHalfWidth = 0.0;

    // The part of the chord [front, rear] (aft of the nose) at the lateral position, or nothing
    // beyond the tips.
    std::optional<std::pair<double, double>> ChordAt(double y) const {
        const double halfSpan = tail.span / 2;
        const double ay = std::abs(y);
        if (ay > halfSpan) {
            return std::nullopt;
        }
        const double t = ay <= rootHalfWidth ? 0.0 : (ay - rootHalfWidth) / (halfSpan - rootHalfWidth);
        const double front = tail.rootLeadingEdge + t * (tail.tipLeadingEdge - tail.rootLeadingEdge);
        const double rear = tail.rootLeadingEdge + tail.rootChord +
                            t * (tail.tipLeadingEdge + tail.tipChord - tail.rootLeadingEdge - tail.rootChord);
        return std::pair{front, rear};
    }
    // Whether the span [x0, x1] at the lateral position reaches under the tailplane.
    bool Covers(double x0, double x1, double y) const {
        const auto chord = ChordAt(y);
        return chord && x1 > chord->first && x0 < chord->second;
    }
};

STailplanePlan TailplaneOf(const SAirplaneSource& a) {
    return {a.layout.horizontalTail, a.layout.fuselage.width / 2};
}

bool IsCargoDoor(const SDoorSource& door) {
    return door.name.find("cargo") != std::string::npos;
}

// Whether a door clears the tailplane: its opening lies clear of the tailplane's plan outline, or
// under it with its top (highest sill plus opening) and the top of the vehicle raised to it (the
// highest sill plus the room that vehicle takes above the sill) below the tailplane's underside.
bool ClearsTailplane(const STailplanePlan& tail, const SDoorSource& door, double vehicleRoom) {
    if (!tail.Covers(door.x - door.width / 2, door.x + door.width / 2, door.y)) {
        return true;
    }
    const double top = door.sillMax + std::max(door.height, vehicleRoom);
    return top < tail.tail.rootHeight;
}

// The room a vehicle serving a door of the kind takes above the sill: the overall height of the
// tallest vehicle any sample arrangement docks at such a door (a raised body stands on the sill).
double VehicleRoomAtDoors(const SLibrarySources& sample, bool cargo) {
    double room = 0.0;
    for (const SAirplaneSource& a : sample.airplanes) {
        for (const SServiceArrangementEntrySource& entry : a.serviceArrangement) {
            const bool serves =
                cargo ? entry.type == 3 || entry.type == 4 : entry.type == 5 || entry.type == 10;
            if (!serves) {
                continue;
            }
            for (const SCombinationUnitSource& unit : entry.units) {
                for (const STruckSource& truck : sample.trucks) {
                    room = truck.id == unit.id ? std::max(room, truck.height) : room;
                }
            }
        }
    }
    return room;
}

}  // namespace

// Every door of every sample airplane clears the horizontal tailplane: in plan, or below it with
// room for the vehicle that serves it (ClearsTailplane). Every vehicle that serves a door (loaders
// at cargo doors, catering trucks and stairs at passenger doors) docks at a door of its kind within
// 0.5 m, and stands, raised to it, clear of the tailplane: none of its plan reaches under the
// tailplane's outline.
TEST(SampleLibrary, DoorsAndTheVehiclesServingThemClearTheTailplane) {
    const SLibrarySources sample = ReadSample();
    const double cargoRoom = VehicleRoomAtDoors(sample, true);
    const double passengerRoom = VehicleRoomAtDoors(sample, false);
    EXPECT_GT(cargoRoom, 0.0);
    EXPECT_GT(passengerRoom, 0.0);
    int doors = 0;
    int served = 0;
    EXPECT_EQ(sample.airplanes.size(), 15u);
    for (const SAirplaneSource& a : sample.airplanes) {
        const STailplanePlan tail = TailplaneOf(a);
        ASSERT_GT(tail.tail.span, 0.0) << a.name;
        for (const SDoorSource& door : a.doors) {
            ++doors;
            EXPECT_TRUE(ClearsTailplane(tail, door, IsCargoDoor(door) ? cargoRoom : passengerRoom))
                << a.name << " door " << door.name << " at " << door.x << " m, " << door.y
                << " m, sill up to " << door.sillMax << " m, under the tailplane at " << tail.tail.rootHeight
                << " m";
        }
        for (const SServiceArrangementEntrySource& entry : a.serviceArrangement) {
            const bool cargo = entry.type == 3 || entry.type == 4;
            const bool passenger = entry.type == 5 || entry.type == 10;
            if (!cargo && !passenger) {
                continue;
            }
            ++served;
            const SDoorSource* docked = nullptr;
            for (const SDoorSource& door : a.doors) {
                if (IsCargoDoor(door) == cargo && std::hypot(door.x - entry.x, door.y - entry.y) <= 0.5) {
                    docked = &door;
                }
            }
            if (docked == nullptr || entry.units.size() != 1) {
                ADD_FAILURE() << a.name << " " << entry.key << " docks at no "
                              << (cargo ? "cargo" : "passenger") << " door, or docks more than one unit";
                continue;
            }
            // The vehicle's plan: from the docking point back along its axis over its length.
            const SReach reach = ReachOf(sample, entry.units.front().id);
            const double heading = entry.heading * std::numbers::pi / 180.0;
            const CPoint2D axis(-std::cos(heading), std::sin(heading));  // (aft, left)
            const CPoint2D side(-axis.y, axis.x);
            const double along = entry.rearDocking ? reach.length : -reach.length;
            constexpr int kSteps = 40;
            std::optional<CPoint2D> under;
            for (int i = 0; i <= kSteps && !under; ++i) {
                for (int j = 0; j <= kSteps && !under; ++j) {
                    const double l = along * i / kSteps;
                    const double w = reach.halfWidth * (2.0 * j / kSteps - 1.0);
                    const double x = entry.x + l * axis.x + w * side.x;
                    const double y = entry.y + l * axis.y + w * side.y;
                    if (tail.Covers(x, x, y)) {
                        under = CPoint2D(x, y);
                    }
                }
            }
            EXPECT_FALSE(under.has_value())
                << a.name << " " << entry.key << " at door " << docked->name
                << " stands under the tailplane at (" << under->x << ", " << under->y << ")";
        }
    }
    EXPECT_GE(doors, 40);
    EXPECT_GE(served, 15);
}

// The tailplane check itself, on a plan worked out by hand: root chord 30 to 34 m across a 4 m wide
// fuselage, tips 6 m out with their chord 33 to 34.5 m.
TEST(SampleLibrary, TheTailplanePlanCoversItsChordsOnlyAndADoorUnderItNeedsRoom) {
    STailplanePlan tail;
    tail.tail.rootLeadingEdge = 30.0;
    tail.tail.rootChord = 4.0;
    tail.tail.tipLeadingEdge = 33.0;
    tail.tail.tipChord = 1.5;
    tail.tail.span = 12.0;
    tail.rootHalfWidth = 2.0;
    const struct {
        const char* name;
        double x0, x1, y;
        bool covered;
    } cases[] = {
        {"ahead of the root", 29.0, 29.9, 1.9, false},   {"reaching the root", 29.0, 30.1, -1.9, true},
        {"behind the root", 34.1, 35.0, 0.0, false},     {"half way out, ahead", 30.0, 31.4, 4.0, false},
        {"half way out, under", 31.0, 31.6, -4.0, true}, {"half way out, behind", 34.3, 35.0, 4.0, false},
        {"beyond the tip", 33.0, 34.0, 6.1, false},      {"at the tip", 33.5, 33.6, 6.0, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tail.Covers(c.x0, c.x1, c.y), c.covered) << c.name;
    }
    // A door 1 m wide with a 1.9 m opening on the 4 m wide fuselage, its sill up to 4 m, under a
    // tailplane 8 m up: clear ahead of the root; under it with a 2 m opening and no vehicle (top
    // 5.9 m) or a vehicle of 3.9 m (7.9 m); not with one of 4.1 m (8.1 m).
    tail.tail.rootHeight = 8.0;
    SDoorSource door;
    door.width = 1.0;
    door.height = 1.9;
    door.sillMax = 4.0;
    door.y = 2.0;
    const struct {
        const char* name;
        double x;
        double room;
        bool clear;
    } doors[] = {
        {"ahead of the root", 29.4, 9.0, true},
        {"under the root, no vehicle", 30.4, 0.0, true},
        {"under the root, a vehicle that fits", 30.4, 3.9, true},
        {"under the root, a vehicle too tall", 30.4, 4.1, false},
    };
    for (const auto& d : doors) {
        door.x = d.x;
        EXPECT_EQ(ClearsTailplane(tail, door, d.room), d.clear) << d.name;
    }
}

TEST(SampleLibrary, PublishedCodesAreTheRegulationsClasses) {
    for (const SAirplaneSource& a : ReadSample().airplanes) {
        const int letter = IcaoCodeLetterFromWingspan(a.wingspan);
        const int group = FaaDesignGroupFromDimensions(a.wingspan, std::max(a.tailHeight, a.tailHeightEmpty));
        EXPECT_EQ(CodeLetterText(letter, regulation::kIcao), a.codes.icao) << a.name;
        EXPECT_EQ(CodeLetterText(letter, regulation::kEasa), a.codes.easa) << a.name;
        EXPECT_EQ(CodeLetterText(group, regulation::kFaa), a.codes.faaAdg) << a.name;
    }
}

TEST_F(SampleLibraryBuilt, DumpGivesBackTheSources) {
    SDumpOptions options;
    options.library = Library();
    options.key = kTestKey;
    Json::Value dump;
    std::string error;
    ASSERT_TRUE(DumpLibrary(options, dump, error)) << error;

    const Json::Value library = LoadJsonFile(SampleLibrarySource() / "library.json");
    EXPECT_TRUE(Differences(library, dump["library"]).empty())
        << ::testing::PrintToString(Differences(library, dump["library"]));

    const SLibrarySources sample = ReadSample();
    std::map<int, Json::Value> dumped;
    for (const Json::Value& object : dump["objects"]) {
        dumped[object["header"]["id"].asInt()] = object;
    }
    ASSERT_EQ(dumped.size(), sample.airplanes.size() + sample.helicopters.size() + sample.trucks.size() +
                                 sample.trailers.size() + sample.combinations.size());
    std::vector<std::string> files = sample.airplaneFiles;
    for (const auto* more :
         {&sample.helicopterFiles, &sample.truckFiles, &sample.trailerFiles, &sample.combinationFiles}) {
        files.insert(files.end(), more->begin(), more->end());
    }
    for (const std::string& file : files) {
        const Json::Value source = LoadJsonFile(file);
        const Json::Value& object = dumped[source["id"].asInt()];
        const auto differences = Differences(WithoutLayout(source), object["definition"]);
        EXPECT_TRUE(differences.empty()) << file << ": " << ::testing::PrintToString(differences);
        // A combination draws with its units' drawings; everything else has its own.
        EXPECT_EQ(object["drawings"].empty(), source["kind"].asString() == "combination") << file;
    }

    // Tow-bars are not stored: the dump shows what the program makes of the ids the units name.
    ASSERT_EQ(dump["towbars"].size(), sample.towbars.size());
    for (Json::ArrayIndex i = 0; i < dump["towbars"].size(); ++i) {
        Json::Value source = WithoutLayout(LoadJsonFile(sample.towbarFiles[i]));
        for (const char* notKept : {"maker", "name", "source"}) {
            source.removeMember(notKept);
        }
        EXPECT_TRUE(Differences(source, dump["towbars"][i]).empty())
            << ::testing::PrintToString(Differences(source, dump["towbars"][i]));
    }

    // Lists see the maker through the library's texts, and each object in its kind's table only.
    const Json::Value& a380 = dumped[1015]["attributes"];
    EXPECT_EQ(a380["134"].asString(), "Airbus");
    EXPECT_EQ(a380["109"].asString(), "79.75");
    EXPECT_FALSE(a380.isMember("201"));
    EXPECT_EQ(dumped[2004]["attributes"]["201"].asString(), "Sikorsky");
    EXPECT_FALSE(dumped[2004]["attributes"].isMember("134"));

    // Every coupling the tool writes: an airplane's tow coupling at its nose gear's axle, turning as
    // far as the nose gear steers; a truck's hitch; each axle group's tow eye and hitch.
    const auto expectCoupling = [](const Json::Value& coupling, const char* end, double x, double height,
                                   double steering, const std::string& what) {
        EXPECT_EQ(coupling["end"].asString(), end) << what;
        EXPECT_NEAR(coupling["x"].asDouble(), x, 1e-4) << what;
        EXPECT_NEAR(coupling["y"].asDouble(), 0.0, 1e-9) << what;
        EXPECT_NEAR(coupling["height"].asDouble(), height, 1e-4) << what;
        EXPECT_NEAR(coupling["steering_limit_deg"].asDouble(), steering, 1e-3) << what;
        EXPECT_EQ(coupling["code"].asInt(), 1) << what;
    };
    for (const SAirplaneSource& a : sample.airplanes) {
        const Json::Value& couplings = dumped[a.id]["couplings"];
        ASSERT_EQ(couplings.size(), 1u) << a.name;
        expectCoupling(couplings[0], "tow", a.wheelbase, a.gear.front().tyreDiameter / 2, a.maxSteeringAngle,
                       a.name);
    }
    for (const STruckSource& t : sample.trucks) {
        const Json::Value& couplings = dumped[t.id]["couplings"];
        ASSERT_EQ(couplings.size(), t.hasRearCoupling ? 1u : 0u) << t.name;
        if (t.hasRearCoupling) {
            expectCoupling(couplings[0], "rear", t.rearCouplingX, t.rearCouplingHeight, 0.0, t.name);
        }
    }
    for (const STrailerSource& t : sample.trailers) {
        const Json::Value& couplings = dumped[t.id]["couplings"];
        ASSERT_EQ(couplings.size(), 2 * t.groups.size()) << t.name;
        for (Json::ArrayIndex g = 0; g < t.groups.size(); ++g) {
            const std::string what = t.name + " group " + std::to_string(g);
            expectCoupling(couplings[2 * g], "front", t.groups[g].frontCouplingX, 0.0,
                           t.groups[g].steeringLimit, what);
            expectCoupling(couplings[2 * g + 1], "rear", t.groups[g].rearCouplingX, 0.0, 0.0, what);
            EXPECT_EQ(couplings[2 * g]["group"].asInt(), static_cast<int>(g)) << what;
        }
    }
}

// Arrangement entries placed along a path (a tug towing the airplane itself) and by their angles,
// written into a copy of the sample's sources: the library the tool builds holds them, and its dump
// gives them back as written.
TEST(SampleLibrary, ArrangementPathsAndAnglesGoThroughTheLibrary) {
    const CTempFolder folder;
    Json::Value written;
    std::string error;
    const auto addEntries = [&written](Json::Value& root) {
        if (root["id"].asInt() != 1008) {
            return;
        }
        Json::Value path(Json::objectValue);
        path["key"] = 2402;
        path["type"] = 1;
        path["units"].append(Json::Value(Json::objectValue));
        path["units"][0]["id"] = 101;
        path["units"].append(Json::Value(Json::objectValue));
        path["units"][1]["id"] = 118001;
        path["units"].append(Json::Value(Json::objectValue));
        path["units"][2]["id"] = 1008;  // the 737-800 itself, towed
        path["x"] = -5.2;
        path["y"] = 0.0;
        path["heading_deg"] = 0.0;
        path["docking"] = "front";
        for (const auto& [x, y] : {std::pair{0.0, 0.0}, {1.5, 0.0}, {3.0, 0.125}, {4.4375, 0.5}}) {
            Json::Value point(Json::arrayValue);
            point.append(x);
            point.append(y);
            path["points"].append(point);
        }
        Json::Value angles = path;
        angles.removeMember("points");
        angles["units"].resize(2);
        angles["key"] = 2403;
        angles["docking"] = "rear";
        for (const double degrees : {0.0, -17.5}) {
            angles["angles_deg"].append(degrees);
        }
        root["service_arrangement"].append(path);
        root["service_arrangement"].append(angles);
        written = root;
    };
    ASSERT_TRUE(sample_testing::BuildSampleVariant(folder.Path() / "sources", folder.Path() / "SOD",
                                                   addEntries, error))
        << error;
    SDumpOptions options;
    options.library = folder.Path() / "SOD";
    options.objectId = 1008;
    Json::Value dump;
    ASSERT_TRUE(DumpLibrary(options, dump, error)) << error;
    ASSERT_EQ(dump["objects"].size(), 1u);
    const Json::Value& definition = dump["objects"][0]["definition"];
    EXPECT_TRUE(Differences(WithoutLayout(written), definition).empty())
        << ::testing::PrintToString(Differences(WithoutLayout(written), definition));
    const Json::Value& entries = definition["service_arrangement"];
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries[entries.size() - 2]["points"].size(), 4u);
    EXPECT_EQ(entries[entries.size() - 1]["angles_deg"][1].asDouble(), -17.5);
}

TEST_F(SampleLibraryBuilt, ReleaseNotesStandBesideTheLibraryNotInItsVersion) {
    const Json::Value library = LoadJsonFile(SampleLibrarySource() / "library.json");
    const std::string notes = library["release_notes"].asString();
    CSODefDBReader reader;
    std::string error;
    ASSERT_TRUE(OpenLibraryFolder(reader, Library(), kTestKey, error)) << error;
    SSODefLibHistory history;
    ASSERT_TRUE(reader.ReadLibraryHistory(history));
    ASSERT_EQ(history.Releases.size(), 1u);
    // The suffix follows the version number wherever the version is shown: the notes stay out of it.
    EXPECT_EQ(history.Releases.front().Text, "");
    EXPECT_EQ(history.Releases.front().Text2, notes);

    std::ifstream page(Library() / CSODefDBReader::kReleaseNotesFileName);
    ASSERT_TRUE(page.is_open());
    const std::string text(std::istreambuf_iterator<char>(page), {});
    EXPECT_NE(text.find("<title>Library 3.001 release notes</title>"), std::string::npos) << text;
    EXPECT_NE(text.find("<p>" + notes + "</p>"), std::string::npos) << text;
}

// The release-notes page shows the notes as the library's maker wrote them: what would read as
// markup ("&", "<", ">") is escaped, quotes stay as they are.
TEST(SampleLibrary, ReleaseNotesPageShowsTheNotesAsText) {
    SLibrarySources sources = ReadSample();
    sources.library.releaseNotes = "Stands A & B: <b>moved</b> > 5 m, \"approximate\" <script>x()</script>";
    const CTempFolder folder;
    SBuildSummary summary;
    std::string error;
    ASSERT_TRUE(BuildLibraryFromSources(sources, {{}, folder.Path(), false, ""}, summary, error)) << error;
    std::ifstream page(folder.Path() / CSODefDBReader::kReleaseNotesFileName);
    ASSERT_TRUE(page.is_open());
    const std::string text(std::istreambuf_iterator<char>(page), {});
    EXPECT_NE(text.find("<p>Stands A &amp; B: &lt;b&gt;moved&lt;/b&gt; &gt; 5 m, \"approximate\" "
                        "&lt;script&gt;x()&lt;/script&gt;</p>"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("<b>"), std::string::npos) << text;
}

TEST_F(SampleLibraryBuilt, TreeFilesEveryTypeUnderItsMaker) {
    std::string listing = TreeListing();
    const std::vector<std::string> expected = {
        "Helicopters\n  Airbus Helicopters\n    H135  [2001]\n    H145  [2002]\n",
        "  Sikorsky\n    S-92  [2004]\n",
        "  Airbus\n    <<Ranked By...>>\n",
        "    A320\n      A319-100  [1005]\n      A320-200  [1006]\n      A321-200  [1007]\n",
        "    747\n      747-400  [1014]\n",
        "      ICAO code F\n        A380-800  79.75 m\n",
    };
    for (const std::string& part : expected) {
        EXPECT_NE(listing.find(part), std::string::npos) << part << "\nin\n" << listing.substr(0, 2000);
    }

    STreeOptions options;
    options.regulation = regulation::kFaa;
    options.lengthUnit = kUnitFeet;
    listing = TreeListing(options);
    EXPECT_NE(listing.find("FAA ADG VI\n        A380-800  261.65 ft\n"), std::string::npos)
        << listing.substr(0, 1500);
}

// The ranked criteria that stand on General-page figures list under the tree's "<<Ranked By...>>"
// folder every airplane that gives the figure (the turning radii stand on the maximum steering
// angle); the doors' and jet blast's criteria only the five types with doors.
TEST_F(SampleLibraryBuilt, GeneralPageCriteriaRankEveryAirplane) {
    ASSERT_FALSE(TreeListing().empty());
    const std::deque<SObjTreeItem>& items = SObjTreeTable::Instance().Items();
    const auto child = [&](int parent, const std::string& name) {
        const auto it = std::find_if(items.begin(), items.end(), [&](const SObjTreeItem& item) {
            return item.parentId == parent && item.name == name;
        });
        return it == items.end() ? -2 : it->id;
    };
    // The objects anywhere below an entry.
    const std::function<int(int)> objects = [&](int parent) {
        int count = 0;
        for (const SObjTreeItem& item : items) {
            if (item.parentId == parent) {
                count += item.kind == SObjTreeItem::kObject ? 1 : objects(item.id);
            }
        }
        return count;
    };
    const int ranked = child(child(-1, "Airplanes"), "<<Ranked By...>>");
    ASSERT_GE(ranked, 0);
    const SLibrarySources sample = ReadSample();
    const auto giving = [&](const std::function<bool(const SAirplaneSource&)>& gives) {
        return static_cast<int>(std::count_if(sample.airplanes.begin(), sample.airplanes.end(), gives));
    };
    const int withCockpit = giving([](const SAirplaneSource& a) { return a.cockpitToMainGear > 0.0; });
    const int withSteering = giving([](const SAirplaneSource& a) { return a.maxSteeringAngle > 0.0; });
    EXPECT_EQ(withCockpit, 11);
    EXPECT_EQ(withSteering, 11);
    for (const auto& [criterion, count] :
         {std::pair{"Wingspan", 15}, std::pair{"Wheelbase", 15}, std::pair{"Overall length", 15},
          std::pair{"Cockpit <-> Main gear", withCockpit}, std::pair{"Outer engine span", 15},
          std::pair{"Main gear wheel span", 15}, std::pair{"Turning radius, minimum", withSteering},
          std::pair{"Outer wing radius, minimum", withSteering}, std::pair{"Tail height, maximum", 15}}) {
        EXPECT_EQ(objects(child(ranked, criterion)), count) << criterion;
    }
    EXPECT_EQ(objects(child(ranked, "Door height, minimum")), 5);
}

TEST_F(SampleLibraryBuilt, OpeningNeedsTheKeyAndNeverShowsIt) {
    SDumpOptions options;
    options.library = Library();
    options.objectId = 1006;
    for (const char* key : {"", "not the key"}) {
        options.key = key;
        Json::Value dump;
        std::string error;
        EXPECT_FALSE(DumpLibrary(options, dump, error)) << key;
        EXPECT_EQ(error.find(kTestKey), std::string::npos);
        EXPECT_FALSE(key[0] != '\0' && error.find(key) != std::string::npos) << error;
    }
    options.key = kTestKey;
    options.objectId = 999;
    Json::Value dump;
    std::string error;
    EXPECT_FALSE(DumpLibrary(options, dump, error));
    EXPECT_NE(error.find("no object 999"), std::string::npos) << error;
}

TEST(SampleLibrary, FailedBuildLeavesTheFolderAsItWas) {
    const CTempFolder folder;
    const fs::path source = folder.Path() / "source";
    fs::copy(SampleLibrarySource(), source, fs::copy_options::recursive);
    Json::Value broken = LoadJsonFile(source / "types/boeing-737-800.json");
    broken["published_codes"]["icao"] = "D";
    WriteText(source / "types/boeing-737-800.json", broken.toStyledString());

    const fs::path out = folder.Path() / "out";
    fs::create_directories(out);
    WriteText(out / "ObjectLibrary.zph3obj", "an earlier library");
    SBuildSummary summary;
    std::string error;
    EXPECT_FALSE(BuildLibrary({source, out, true, kTestKey}, summary, error));
    EXPECT_NE(error.find("boeing-737-800.json: published_codes.icao"), std::string::npos) << error;
    EXPECT_EQ(error.find(kTestKey), std::string::npos);
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(out)) {
        left.push_back(entry.path().filename());
    }
    EXPECT_EQ(left, std::vector<fs::path>{"ObjectLibrary.zph3obj"});
    std::ifstream earlier(out / "ObjectLibrary.zph3obj");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(earlier), {}), "an earlier library");
}
