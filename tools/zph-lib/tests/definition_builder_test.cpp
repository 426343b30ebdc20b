// Building data objects from readable definitions: what the program reads back (value codes,
// properties, blocks, records), the checks of published codes and wheel span, and the way back from
// a written and re-read definition to the readable form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>

#include "geometry/archive.h"
#include "tools/zph-lib/aerodrome_classes.h"
#include "tools/zph-lib/definition_builder.h"
#include "tools/zph-lib/definition_reader.h"
#include "tools/zph-lib/source_reader.h"
#include "tools/zph-lib/source_writer.h"
#include "tools/zph-lib/tests/zphlib_test_util.h"
#include "vehicles/library/aerodrome_codes.h"
#include "vehicles/library/factory_registry.h"

using namespace zphlib_test;

namespace {

constexpr int kPart = vehicle_part::kSingleVehicle;
constexpr double kSingle = 1e-5;  // single-precision storage, relative

SLibrarySource TestLibrary() {
    return {7, 3, "test library", "2025-01-31", "notes", {}};
}

SAirplaneSource FixtureAirplane(const std::function<void(Json::Value&)>& change = {}) {
    Json::Value root = LoadFixture("airplane.json");
    if (change) {
        change(root);
    }
    SAirplaneSource airplane;
    std::string error;
    EXPECT_TRUE(ParseAirplaneSource(root, "airplane.json", airplane, error)) << error;
    return airplane;
}

// Writes the object with its own writer and reads it back through the data factory.
std::unique_ptr<CSODefDataBase> WrittenAndRead(const CSODefDataBase& data) {
    CSODefArchive archive;
    EXPECT_TRUE(data.Write(archive));
    return CreateData(archive);
}

}  // namespace

TEST(DefinitionBuilder, AirplaneReadsBackAsTheProgramSeesIt) {
    const SAirplaneSource source = FixtureAirplane();
    CSODefDataAirplane airplane;
    std::string error;
    ASSERT_TRUE(BuildAirplane(source, TestLibrary(), airplane, error)) << error;

    // Frame: main gear centre at 0, nose at nose-to-nose-gear + wheelbase.
    EXPECT_NEAR(airplane.GetValue(vehicle_value::kSteeringWheelbase, kPart), 13.0, 13.0 * kSingle);
    EXPECT_NEAR(airplane.GetValue(vehicle_value::kMaxSteeringAngle, kPart), 70.0 * std::numbers::pi / 180,
                kSingle);
    EXPECT_NEAR(airplane.GetValue(vehicle_value::kSymmetricThrustSteeringAngle, kPart),
                60.0 * std::numbers::pi / 180, kSingle);
    EXPECT_NEAR(airplane.GetValue(vehicle_value::kOverallLength, kPart), 36.0, 36.0 * kSingle);
    EXPECT_NEAR(airplane.GetValue(11, kPart) - airplane.GetValue(12, kPart), 13.0,
                13.0 * kSingle);  // sheet wheelbase
    EXPECT_NEAR(airplane.GetValue(17, kPart), 18.0, 18.0 * kSingle);
    EXPECT_NEAR(2 * airplane.GetValue(18, kPart), 34.0, 34.0 * kSingle);
    EXPECT_NEAR(airplane.GetValue(13, kPart), 15.5, 15.5 * kSingle);
    EXPECT_NEAR(GetOuterMainGearWheelSpan(airplane), 8.4, 8.4 * kSingle);
    EXPECT_NEAR(2 * airplane.m_mainBlock.GetFloat(airplane_main::kRefPointY), 11.0, 11.0 * kSingle);
    // The wing tip lies behind the main gear: its trailing corner is the farther one.
    EXPECT_NEAR(airplane.GetValue(19, kPart), 18.0 - (19.5 + 1.5), 1e-4);
    EXPECT_FLOAT_EQ(airplane.m_secondBlock.GetFloat(airplane_second::kTailHeightFull), 11.5f);
    EXPECT_FLOAT_EQ(airplane.m_secondBlock.GetFloat(airplane_second::kTailHeightEmpty), 11.8f);

    EXPECT_EQ(CodeLetterText(airplane.GetIcaoCat(), regulation::kIcao), "C");
    EXPECT_EQ(CodeLetterText(airplane.GetEasaCat(), regulation::kEasa), "C");
    EXPECT_EQ(CodeLetterText(airplane.GetFaaAdg(), regulation::kFaa), "III");
    EXPECT_EQ(GetTaxiwayDesignGroupText(airplane.GetFaaTdg()), "3");
    std::vector<int> keys;
    for (const auto& [key, value] : airplane.m_intProperties) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));  // ascending, as lookups need
    EXPECT_EQ(airplane.GetIcaoDesignator(""), "T100");
    EXPECT_EQ(airplane.m_objectInfo.Flags & object_flags::kAirplane, object_flags::kAirplane);
    EXPECT_EQ(airplane.m_objectInfo.Revisions.at(0).Text, source.source);

    // Engines: one a side; the reference point is the first engine's inlet.
    EXPECT_EQ(airplane.m_mainBlock.GetByte(airplane_main::kRefPointSelector), 1);
    EXPECT_NEAR(airplane.GetRefPointX(), 18.0 - 10.5, 1e-5);

    // The jet-blast entries name their contour drawings, which exist, and end at the impact length.
    const SSODefJetBlastEntry& takeOff =
        airplane.m_jetBlast.FindJetBlastEntry(SSODefJetBlastEntry::kTakeOff, 0);
    std::uint16_t element = 0;
    std::memcpy(&element, takeOff.head.data() + jet_blast_head::kElementId, sizeof element);
    EXPECT_TRUE(airplane.m_drawings.Contains(element, 5));
    EXPECT_NEAR(takeOff.GetHeadFloat(jet_blast_head::kFarEndX), (18.0 - 36.0) - 450.0, 1e-3);
}

// A service point's label direction is stored as a non-negative angle (0 to 2 pi), since a
// negative one is the format's "no direction"; only "none" stores one. The dump gives back the
// direction in degrees, leaving out the default (away from the centre line).
TEST(DefinitionBuilder, LabelDirectionsAreStoredAsNonNegativeAngles) {
    constexpr double kPi = std::numbers::pi;
    struct SCase {
        const char* name;
        double y;               // the point's lateral position
        Json::Value direction;  // label_direction_deg; null: left out
        double stored;          // radians; -1: the format's "no direction"
        Json::Value dumped;     // label_direction_deg of the dump; null: left out
    };
    const SCase cases[] = {
        {"right side, default", -0.5, Json::Value(), 1.5 * kPi, Json::Value()},
        {"right side, -90 degrees", -0.5, -90.0, 1.5 * kPi, Json::Value()},
        {"right side, pointing left", -0.5, 90.0, 0.5 * kPi, 90.0},
        {"left side, default", 0.6, Json::Value(), 0.5 * kPi, Json::Value()},
        {"left side, -45 degrees", 0.6, -45.0, 1.75 * kPi, 315.0},
        {"a full turn", 0.6, 360.0, 0.0, 0.0},
        {"no direction", -0.5, "none", -1.0, "none"},
    };
    for (const SCase& c : cases) {
        const SAirplaneSource source = FixtureAirplane([&c](Json::Value& root) {
            Json::Value& point = root["service_points"][0];
            point["y"] = c.y;
            if (!c.direction.isNull()) {
                point["label_direction_deg"] = c.direction;
            }
        });
        CSODefDataAirplane airplane;
        std::string error;
        ASSERT_TRUE(BuildAirplane(source, TestLibrary(), airplane, error)) << c.name << ": " << error;
        const float stored = airplane.m_servicePoints.points.at(0).height;
        if (c.stored < 0.0) {
            EXPECT_LT(stored, 0.0f) << c.name;
        } else {
            EXPECT_GE(stored, 0.0f) << c.name;
            EXPECT_NEAR(stored, c.stored, 1e-6) << c.name;
        }

        const std::unique_ptr<CSODefDataBase> read = WrittenAndRead(airplane);
        const auto* back = dynamic_cast<const CSODefDataAirplane*>(read.get());
        ASSERT_NE(back, nullptr) << c.name;
        SAirplaneSource described;
        ASSERT_TRUE(DescribeAirplane(*back, "Maker", described, error)) << c.name << ": " << error;
        const Json::Value dumped = AirplaneToJson(described)["service_points"][0];
        if (c.dumped.isNull()) {
            EXPECT_FALSE(dumped.isMember("label_direction_deg")) << c.name << ": " << dumped.toStyledString();
        } else if (c.dumped.isString()) {
            EXPECT_EQ(dumped["label_direction_deg"], c.dumped) << c.name;
        } else {
            EXPECT_NEAR(dumped["label_direction_deg"].asDouble(), c.dumped.asDouble(), 1e-3) << c.name;
        }
    }
}

TEST(DefinitionBuilder, WrittenDefinitionsDescribeTheirSource) {
    const SAirplaneSource airplaneSource = FixtureAirplane();
    CSODefDataAirplane airplane;
    std::string error;
    ASSERT_TRUE(BuildAirplane(airplaneSource, TestLibrary(), airplane, error)) << error;
    const std::unique_ptr<CSODefDataBase> airplaneBack = WrittenAndRead(airplane);
    const auto* readAirplane = dynamic_cast<const CSODefDataAirplane*>(airplaneBack.get());
    ASSERT_NE(readAirplane, nullptr);
    SAirplaneSource described;
    ASSERT_TRUE(DescribeAirplane(*readAirplane, airplaneSource.maker, described, error)) << error;
    const auto airplaneDifferences =
        Differences(WithoutLayout(LoadFixture("airplane.json")), AirplaneToJson(described));
    EXPECT_TRUE(airplaneDifferences.empty()) << ::testing::PrintToString(airplaneDifferences);

    SHelicopterSource helicopterSource;
    ASSERT_TRUE(
        ParseHelicopterSource(LoadFixture("helicopter.json"), "helicopter.json", helicopterSource, error));
    CSODefDataHelicopter helicopter;
    ASSERT_TRUE(BuildHelicopter(helicopterSource, TestLibrary(), helicopter, error)) << error;
    const std::unique_ptr<CSODefDataBase> helicopterBack = WrittenAndRead(helicopter);
    const auto* readHelicopter = dynamic_cast<const CSODefDataHelicopter*>(helicopterBack.get());
    ASSERT_NE(readHelicopter, nullptr);
    SHelicopterSource describedHelicopter;
    ASSERT_TRUE(DescribeHelicopter(*readHelicopter, helicopterSource.maker, describedHelicopter, error))
        << error;
    const auto helicopterDifferences =
        Differences(WithoutLayout(LoadFixture("helicopter.json")), HelicopterToJson(describedHelicopter));
    EXPECT_TRUE(helicopterDifferences.empty()) << ::testing::PrintToString(helicopterDifferences);
}

TEST(DefinitionBuilder, HelicopterStandsOnWheelsOrSkids) {
    SHelicopterSource wheeled;
    std::string error;
    ASSERT_TRUE(ParseHelicopterSource(LoadFixture("helicopter.json"), "helicopter.json", wheeled, error))
        << error;
    CSODefDataHelicopter onWheels;
    ASSERT_TRUE(BuildHelicopter(wheeled, TestLibrary(), onWheels, error)) << error;
    EXPECT_TRUE(onWheels.HasWheels());
    EXPECT_NEAR(onWheels.GetValue(vehicle_value::kSteeringWheelbase, kPart), 4.0, 1e-6);
    EXPECT_NEAR(onWheels.GetWheelTrack(), 3.0 + 0.2, 1e-6);  // outer edges of the main wheels

    Json::Value root = LoadFixture("helicopter.json");
    root.removeMember("gear");
    root.removeMember("steering_deg");
    root["dimensions_m"]["skid_length"] = 3.2;
    root["dimensions_m"]["skid_width"] = 2.1;
    root["layout"]["skid_x"] = 0.5;
    SHelicopterSource skids;
    ASSERT_TRUE(ParseHelicopterSource(root, "skids.json", skids, error)) << error;
    CSODefDataHelicopter onSkids;
    ASSERT_TRUE(BuildHelicopter(skids, TestLibrary(), onSkids, error)) << error;
    EXPECT_FALSE(onSkids.HasWheels());
    EXPECT_NEAR(onSkids.GetGearExtent().x, 3.2, 1e-6);
    EXPECT_NEAR(onSkids.GetGearExtent().y, 2.1, 1e-6);
    EXPECT_EQ(onSkids.m_objectInfo.Title, "Testrotor");  // helicopters are filed by maker
}

// A take-off contour of the speed, with its impact length and half width.
Json::Value TakeOffContour(double speed, double impactLength, double halfWidth) {
    Json::Value contour(Json::objectValue);
    contour["thrust"] = "take-off";
    contour["speed_ms"] = speed;
    contour["impact_length"] = impactLength;
    contour["half_width"] = halfWidth;
    return contour;
}

TEST(DefinitionBuilder, RefusesFiguresThatContradictEachOther) {
    const struct {
        const char* name;
        std::function<void(Json::Value&)> change;
        const char* expected;
    } cases[] = {
        {"letter of another span", [](Json::Value& r) { r["published_codes"]["icao"] = "D"; },
         "published_codes.icao: the published D differs from C"},
        {"EASA letter unknown", [](Json::Value& r) { r["published_codes"]["easa"] = "G"; },
         "published_codes.easa: \"G\" is no code"},
        {"group of another tail height", [](Json::Value& r) { r["published_codes"]["faa_adg"] = "IV"; },
         "published_codes.faa_adg: the published IV differs from III"},
        {"ICAO letter for the FAA group", [](Json::Value& r) { r["published_codes"]["faa_adg"] = "C"; },
         "published_codes.faa_adg"},
        {"unknown taxiway group", [](Json::Value& r) { r["published_codes"]["faa_tdg"] = "2A"; },
         "published_codes.faa_tdg"},
        {"wider than code F", [](Json::Value& r) { r["dimensions_m"]["wingspan"] = 81; },
         "larger than the largest"},
        {"wheel span 6 cm off the gear",
         [](Json::Value& r) { r["dimensions_m"]["outer_main_gear_wheel_span"] = 8.46; },
         "dimensions_m.outer_main_gear_wheel_span"},
        // The idle strip runs from the exhaust, 21.3 m ahead of the tail, to 40 m behind it.
        {"jet-blast strip wider than long", [](Json::Value& r) { r["jet_blast"][0]["half_width"] = 62.0; },
         "jet_blast[0].half_width: the contour would be wider than it is long"},
        // A faster take-off contour that spreads faster than the slower one (55 m over 300 m against 60 m
        // over 450 m), and one that reaches past it (500 m against 450 m).
        {"faster contour wider near the engines",
         [](Json::Value& r) { r["jet_blast"].append(TakeOffContour(22.2, 300.0, 55.0)); },
         "jet_blast[3]: the T-100's take-off contour of 22.2 m/s reaches outside its contour of 15.6 m/s "
         "(jet_blast[2])"},
        {"faster contour longer",
         [](Json::Value& r) { r["jet_blast"].append(TakeOffContour(44.5, 500.0, 30.0)); },
         "jet_blast[3]: the T-100's take-off contour of 44.5 m/s reaches outside its contour of 15.6 m/s "
         "(jet_blast[2])"},
    };
    for (const auto& c : cases) {
        const SAirplaneSource source = FixtureAirplane(c.change);
        CSODefDataAirplane airplane;
        std::string error;
        EXPECT_FALSE(BuildAirplane(source, TestLibrary(), airplane, error)) << c.name;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.name << ": " << error;
    }
    const SAirplaneSource withinTolerance =
        FixtureAirplane([](Json::Value& r) { r["dimensions_m"]["outer_main_gear_wheel_span"] = 8.44; });
    CSODefDataAirplane airplane;
    std::string error;
    EXPECT_TRUE(BuildAirplane(withinTolerance, TestLibrary(), airplane, error)) << error;
    // Faster contours inside the slower one, narrower and shorter: one wholly before its rounded end
    // (which begins 390 m behind the tail), one whose sides run on 20 m into that rounding, inside it.
    for (const std::pair<double, double>& lengthAndWidth : {std::pair{300.0, 35.0}, std::pair{430.0, 20.0}}) {
        const SAirplaneSource nested = FixtureAirplane([&](Json::Value& r) {
            r["jet_blast"].append(TakeOffContour(22.2, lengthAndWidth.first, lengthAndWidth.second));
        });
        EXPECT_TRUE(BuildAirplane(nested, TestLibrary(), airplane, error))
            << lengthAndWidth.first << ": " << error;
    }
}

TEST(DefinitionBuilder, DatesCountDaysFromTheOleEpoch) {
    EXPECT_EQ(OleDateOf("1899-12-30"), 0.0);
    EXPECT_EQ(OleDateOf("1900-03-01"), 61.0);
    EXPECT_EQ(OleDateOf("2025-01-31"), 45688.0);
    for (const char* date : {"1999-12-31", "2000-02-29", "2025-06-02"}) {
        EXPECT_EQ(DateTextOf(OleDateOf(date)), date);
    }
}

TEST(DefinitionBuilder, FillsTheBlockFieldsTheDrawingsAndKinematicsRead) {
    const SAirplaneSource source = FixtureAirplane();
    CSODefDataAirplane airplane;
    std::string error;
    ASSERT_TRUE(BuildAirplane(source, TestLibrary(), airplane, error)) << error;
    namespace x = airplane_main_extra;
    namespace s = airplane_second_extra;
    // nw: the nose tyres span their spacing plus one tyre width.
    const SGearGroupSource& nose = source.gear[0];
    EXPECT_NEAR(airplane.m_mainBlock.GetFloat(x::kNoseGearHalfWheelSpan),
                (nose.wheelSpacing * (nose.wheelsAcross - 1) + nose.tyreWidth) / 2, 1e-5);
    EXPECT_NEAR(airplane.m_mainBlock.GetFloat(x::kTailEndX), 18.0 - 36.0, 1e-5);
    EXPECT_EQ(airplane.m_mainBlock.GetByte(x::kEngineCount), 1);
    EXPECT_EQ(airplane.m_mainBlock.GetByte(x::kExtraLayerFlags), 0);
    EXPECT_FLOAT_EQ(airplane.m_mainBlock.GetFloat(x::kEngineZoneRadius), 2.5f);
    EXPECT_FLOAT_EQ(airplane.m_mainBlock.GetFloat(x::kEngineZoneLength), 2.0f);
    // Engine 1 at byte 92: outer y, inner y, front x, rear x; its height in the second block.
    EXPECT_NEAR(airplane.m_mainBlock.GetFloat(x::kFirstEngine), 5.5 + 1.1, 1e-5);
    EXPECT_NEAR(airplane.m_mainBlock.GetFloat(x::kFirstEngine + 12), 18.0 - (10.5 + 4.2), 1e-5);
    EXPECT_FLOAT_EQ(airplane.m_secondBlock.GetFloat(s::kEngineHeights), 1.7f);
    EXPECT_FLOAT_EQ(airplane.m_secondBlock.GetFloat(s::kWingTipHeight1), 3.5f);
    EXPECT_FLOAT_EQ(airplane.m_secondBlock.GetFloat(s::kWingTipHeight2), 4.2f);

    // The arrangement entry: key, type, the docked vehicle, its docking point in the frame and the
    // heading the program turns by a half turn for front docking.
    ASSERT_EQ(airplane.m_serviceArr.entries.size(), 1u);
    const SSODefServiceArrEntry& catering = airplane.m_serviceArr.FindEntry(601);
    EXPECT_EQ(catering.serviceType, 5);
    ASSERT_EQ(catering.objectIds.size(), 1u);
    EXPECT_EQ(catering.objectIds[0].GetId(), 601u);
    EXPECT_FALSE(catering.rearAttach);
    EXPECT_NEAR(catering.location.x, 18.0 - 20.0, 1e-9);
    EXPECT_NEAR(catering.location.y, -2.2, 1e-9);
    EXPECT_NEAR(catering.location.heading, -std::numbers::pi / 2, 1e-9);
}

TEST(DefinitionBuilder, JetBlastContoursAreClosedChainsOfLinesAndArcs) {
    // The drawn strip, and a contour given in the source, both come back from the stored drawing.
    const SAirplaneSource drawn = FixtureAirplane();
    const SAirplaneSource given = FixtureAirplane([](Json::Value& r) {
        Json::Value& contour = r["jet_blast"][0]["contour"];
        for (const auto& [x, y] : {std::pair{-4.0, 3.0}, {30.0, 8.0}}) {
            Json::Value point(Json::arrayValue);
            point.append(x);
            point.append(y);
            contour.append(point);
        }
        Json::Value arc(Json::objectValue);
        arc["through"].append(40.0);
        arc["through"].append(0.0);
        arc["to"].append(30.0);
        arc["to"].append(-8.0);
        contour.append(arc);
        Json::Value close(Json::arrayValue);
        close.append(-4.0);
        close.append(3.0);
        contour.append(close);
    });
    for (const SAirplaneSource* source : {&drawn, &given}) {
        CSODefDataAirplane airplane;
        std::string error;
        ASSERT_TRUE(BuildAirplane(*source, TestLibrary(), airplane, error)) << error;
        for (const SSODefJetBlastEntry& entry : airplane.m_jetBlast.entries) {
            std::uint16_t element = 0;
            std::memcpy(&element, entry.head.data() + jet_blast_head::kElementId, sizeof element);
            const auto& prims = airplane.m_drawings.Find(element, 5).primitives.prims;
            ASSERT_GE(prims.size(), 3u);
            int arcs = 0;
            for (std::size_t i = 0; i < prims.size(); ++i) {
                ASSERT_TRUE(prims[i].kind == SSODefDrawingPrim::kLine ||
                            prims[i].kind == SSODefDrawingPrim::kArc3Points);
                arcs += prims[i].kind == SSODefDrawingPrim::kArc3Points ? 1 : 0;
                // Each piece starts where the one before ends, and the last ends at the first's start.
                const auto& next = prims[(i + 1) % prims.size()];
                const std::size_t end = prims[i].kind == SSODefDrawingPrim::kLine ? 2 : 4;
                EXPECT_NEAR(prims[i].p[end], next.p[0], 1e-3);
                EXPECT_NEAR(prims[i].p[end + 1], next.p[1], 1e-3);
            }
            EXPECT_EQ(arcs, 1);
        }
        const std::unique_ptr<CSODefDataBase> back = WrittenAndRead(airplane);
        SAirplaneSource described;
        ASSERT_TRUE(DescribeAirplane(dynamic_cast<const CSODefDataAirplane&>(*back), "m", described, error))
            << error;
        const Json::Value expected = AirplaneToJson(*source)["jet_blast"];
        EXPECT_TRUE(Differences(expected, AirplaneToJson(described)["jet_blast"]).empty())
            << ::testing::PrintToString(Differences(expected, AirplaneToJson(described)["jet_blast"]));
    }
}
