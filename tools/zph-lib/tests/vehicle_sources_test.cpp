// Ground vehicles and service arrangements in readable definitions: every fault is refused with the
// file and the field, references between files are checked, and a built truck, trailer and
// combination read back as the program sees them and describe their source again.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "geometry/archive.h"
#include "tools/zph-lib/library_build.h"
#include "tools/zph-lib/source_reader.h"
#include "tools/zph-lib/source_writer.h"
#include "tools/zph-lib/tests/zphlib_test_util.h"
#include "tools/zph-lib/vehicle_builder.h"
#include "tools/zph-lib/vehicle_describer.h"
#include "tools/zph-lib/vehicle_source_reader.h"
#include "vehicles/library/factory_registry.h"

using namespace zphlib_test;

namespace {

constexpr int kPart = vehicle_part::kSingleVehicle;

struct SFaultCase {
    const char* name;
    std::function<void(Json::Value&)> breakIt;
    const char* field;  // must appear in the error
};

template <class TSource, class TParse>
void ExpectFaults(const char* fixture, TParse parse, std::initializer_list<SFaultCase> cases) {
    for (const SFaultCase& c : cases) {
        Json::Value root = LoadFixture(fixture);
        c.breakIt(root);
        TSource source;
        std::string error;
        EXPECT_FALSE(parse(root, "fault.json", source, error)) << c.name;
        EXPECT_NE(error.find("fault.json: "), std::string::npos) << c.name << ": " << error;
        EXPECT_NE(error.find(c.field), std::string::npos) << c.name << ": " << error;
    }
}

template <class TSource, class TParse>
TSource Fixture(const char* fixture, TParse parse) {
    TSource source;
    std::string error;
    EXPECT_TRUE(parse(LoadFixture(fixture), fixture, source, error)) << error;
    return source;
}

SLibrarySource TestLibrary() {
    return {1, 1, "test library", "2025-01-31", "notes", {{5, "Catering truck"}}};
}

std::unique_ptr<CSODefDataBase> WrittenAndRead(const CSODefDataBase& data) {
    CSODefArchive archive;
    EXPECT_TRUE(data.Write(archive));
    return CreateData(archive);
}

}  // namespace

TEST(VehicleSources, TruckFaultsNameTheFileAndField) {
    ExpectFaults<STruckSource>(
        "truck.json", ParseTruckSource,
        {
            {"wider than its drawing", [](Json::Value& r) { r["dimensions_m"]["width"] = 2.6; },
             "dimensions_m.width: the vehicle (2.6"},
            {"drawing wider than the vehicle", [](Json::Value& r) { r["plan_outline_m"][3][1] = 1.4; },
             "plan_outline_m: reaches beyond the vehicle's width"},
            {"wheels beyond the width", [](Json::Value& r) { r["axles"][0]["track"] = 2.2; },
             "axles[0]: the wheels reach beyond"},
            {"no axle at the wheelbase", [](Json::Value& r) { r["axles"][0]["x"] = 2.5; },
             "axles: must hold an axle on the rear axle line (x 0) and one at the wheelbase"},
            {"axle ahead of the front",
             [](Json::Value& r) { r["axles"].append(r["axles"][1]), r["axles"][2]["x"] = 7.0; },
             "axles[2].x: lies outside the vehicle's length"},
            {"steered axle after a fixed one",
             [](Json::Value& r) {
                 r["axles"].append(r["axles"][0]);
                 r["axles"][2]["x"] = -1.0;
             },
             "axles[2].steered: steered axles are listed before"},
            {"outline point on the right", [](Json::Value& r) { r["plan_outline_m"][1][1] = -0.6; },
             "plan_outline_m[1]: lies outside the left half"},
            {"coupling height 0", [](Json::Value& r) { r["rear_coupling"]["height"] = 0; },
             "rear_coupling.height: must be greater than 0"},
            {"steering of 90 degrees", [](Json::Value& r) { r["steering_deg"]["max"] = 90; },
             "steering_deg.max"},
            {"misspelt member", [](Json::Value& r) { r["wheel_base"] = 3; }, "unknown member \"wheel_base\""},
        });
}

TEST(VehicleSources, TrailerTowbarAndCombinationFaults) {
    ExpectFaults<STrailerSource>(
        "trailer.json", ParseTrailerSource,
        {
            {"hitch ahead of the tow eye", [](Json::Value& r) { r["groups"][0]["rear_coupling_x"] = 2.0; },
             "groups[0].rear_coupling_x: must lie behind the front coupling"},
            {"body back to front", [](Json::Value& r) { r["groups"][1]["body_m"][1] = 2.0; },
             "groups[1].body_m: the body's rear must lie behind"},
            {"no groups", [](Json::Value& r) { r["groups"].resize(0); }, "groups: must hold 1 to 4"},
            {"wheels beyond the width", [](Json::Value& r) { r["dimensions_m"]["width"] = 1.2; },
             "groups[0].axles[0]: the wheels reach beyond"},
        });

    Json::Value towbar(Json::objectValue);
    towbar["kind"] = "towbar";
    towbar["id"] = 118001;  // 4.5 m, the second bar width
    towbar["maker"] = towbar["name"] = towbar["source"] = "t";
    towbar["length_m"] = 4.5;
    towbar["bar_width_m"] = 0.1;
    STowbarSource bar;
    std::string error;
    EXPECT_TRUE(ParseTowbarSource(towbar, "bar.json", bar, error)) << error;
    towbar["length_m"] = 4.0;
    EXPECT_FALSE(ParseTowbarSource(towbar, "bar.json", bar, error));
    EXPECT_NE(error.find("bar.json: id: does not encode this bar: its length and width give 116001"),
              std::string::npos)
        << error;
    towbar["bar_width_m"] = 0.12;
    EXPECT_FALSE(ParseTowbarSource(towbar, "bar.json", bar, error));
    EXPECT_NE(error.find("bar_width_m: must be 0.05, 0.10, 0.15 or 0.20"), std::string::npos) << error;

    Json::Value combination(Json::objectValue);
    combination["kind"] = "combination";
    combination["id"] = 2301;
    combination["name"] = combination["source"] = "c";
    combination["units"][0]["id"] = 201;
    SCombinationSource train;
    EXPECT_FALSE(ParseCombinationSource(combination, "train.json", train, error));
    EXPECT_NE(error.find("train.json: units: a combination couples at least two units"), std::string::npos)
        << error;

    // A tractor and 254 dollies make 255 units, the most a stored combination holds: built, written
    // and read back. One dolly more is refused with the field named, as the reader would refuse it.
    combination["units"][1]["id"] = 301;
    combination["units"][1]["count"] = 254;
    ASSERT_TRUE(ParseCombinationSource(combination, "train.json", train, error)) << error;
    CSODefDataCombination built;
    ASSERT_TRUE(BuildCombination(train, TestLibrary(), built, error)) << error;
    const std::unique_ptr<CSODefDataBase> read = WrittenAndRead(built);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(dynamic_cast<const CSODefDataCombination&>(*read).CountUnits(false), 255);
    combination["units"][1]["count"] = 255;
    EXPECT_FALSE(ParseCombinationSource(combination, "train.json", train, error));
    EXPECT_NE(
        error.find("train.json: units: the counts add up to 256 units; a combination holds at most 255"),
        std::string::npos)
        << error;
}

TEST(VehicleSources, TowbarIdsEncodeLengthAndWidth) {
    const struct {
        double length;
        double width;
        int id;
    } cases[] = {
        {4.0, 0.05, 116000}, {4.0, 0.20, 116003}, {4.5, 0.10, 118001}, {0.0, 0.05, 0}, {25.0, 0.05, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(TowbarId(c.length, c.width), c.id) << c.length << " " << c.width;
        if (c.id != 0) {
            double length = 0.0;
            double width = 0.0;
            DecodeTowbarId(c.id, length, width);
            EXPECT_DOUBLE_EQ(length, c.length);
            EXPECT_NEAR(width, c.width, 1e-12);
        }
    }
}

TEST(VehicleSources, ReferencesBetweenFilesAreChecked) {
    const std::string library =
        R"({"version": 1, "build": 2, "description": "d", "release_date": "2025-01-31",
        "release_notes": "n", "service_types": [{"type": 5, "name": "Catering truck"}]})";
    Json::Value truck = LoadFixture("truck.json");
    truck["id"] = 601;
    const auto airplaneWith = [](const std::function<void(Json::Value&)>& change) {
        Json::Value airplane = LoadFixture("airplane.json");
        change(airplane);
        return FormatJson(airplane);
    };
    Json::Value nested(Json::objectValue);
    nested["kind"] = "combination";
    nested["id"] = 2302;
    nested["name"] = nested["source"] = "n";
    nested["units"][0]["id"] = 601;
    nested["units"][1]["id"] = 2301;
    Json::Value train = nested;
    train["id"] = 2301;
    train["units"][1]["id"] = 601;

    const struct {
        const char* name;
        std::string airplane;
        std::vector<Json::Value> vehicles;
        const char* expected;
    } cases[] = {
        {"a vehicle id nobody defines",
         airplaneWith([](Json::Value& r) { r["service_arrangement"][0]["units"][0]["id"] = 999; }),
         {truck},
         "a.json: service_arrangement[0].units[0].id: no vehicle 999 in the library"},
        {"a service type the library lacks",
         airplaneWith([](Json::Value& r) { r["service_arrangement"][0]["type"] = 6; }),
         {truck},
         "a.json: service_arrangement[0].type: no service type 6"},
        {"a combination inside a combination",
         airplaneWith([](Json::Value&) {}),
         {truck, train, nested},
         "2302.json: units[1].id: no truck, trailer or tow-bar 2301"},
        {"a combination followed by another unit of an arrangement entry",
         airplaneWith([](Json::Value& r) {
             r["service_arrangement"][0]["units"][0]["id"] = 2301;
             r["service_arrangement"][0]["units"][1]["id"] = 601;
         }),
         {truck, train},
         "a.json: service_arrangement[0].units[0].id: 2301 is a combination, which the program draws only "
         "as the entry's one unit"},
        {"a combination after another unit of an arrangement entry",
         airplaneWith([](Json::Value& r) { r["service_arrangement"][0]["units"][1]["id"] = 2301; }),
         {truck, train},
         "a.json: service_arrangement[0].units[1].id: 2301 is a combination"},
        {"an airplane leading an arrangement entry",
         airplaneWith([](Json::Value& r) {
             r["service_arrangement"][0]["units"][0]["id"] = 901;  // the fixture airplane's own id
             r["service_arrangement"][0]["units"][1]["id"] = 601;
         }),
         {truck},
         "a.json: service_arrangement[0].units[0].id: no vehicle 901 in the library"},
        {"a towed airplane counted twice",
         airplaneWith([](Json::Value& r) {
             r["service_arrangement"][0]["units"][1]["id"] = 901;
             r["service_arrangement"][0]["units"][1]["count"] = 2;
         }),
         {truck},
         "a.json: service_arrangement[0].units[1].count: a towed airplane counts 1"},
        {"a vehicle sharing an airplane's id",
         airplaneWith([](Json::Value&) {}),
         {truck,
          [] {
              Json::Value same = LoadFixture("trailer.json");
              same["id"] = 901;  // the fixture airplane's id
              return same;
          }()},
         "id: is also the id of"},
    };
    for (const auto& c : cases) {
        const CTempFolder folder;
        fs::create_directories(folder.Path() / "types");
        fs::create_directories(folder.Path() / "vehicles");
        WriteText(folder.Path() / "library.json", library);
        WriteText(folder.Path() / "types/a.json", c.airplane);
        for (const Json::Value& vehicle : c.vehicles) {
            WriteText(folder.Path() / "vehicles" / (std::to_string(vehicle["id"].asInt()) + ".json"),
                      FormatJson(vehicle));
        }
        SLibrarySources sources;
        std::string error;
        EXPECT_FALSE(ReadLibrarySources(folder.Path(), sources, error)) << c.name;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.name << ": " << error;
    }
}

namespace {

// A truck whose kind record carries a tag the program's reader does not know.
class CTruckOfAnotherTag : public CSODefDataTruck {
public:
    bool WriteKind(CSODefArchive& ar) const override {
        ar.WriteChunkHeader(17323, 1);
        return true;
    }
};

}  // namespace

// The build refuses an object the program would not read back: one the library's writers cannot
// store (naming the field and the cause) and one whose record the program's reader refuses.
TEST(VehicleSources, TheBuildRefusesWhatTheProgramCannotRead) {
    const STruckSource source = Fixture<STruckSource>("truck.json", ParseTruckSource);
    CSODefDataTruck truck;
    std::string error;
    ASSERT_TRUE(BuildTruck(source, TestLibrary(), truck, error)) << error;
    EXPECT_TRUE(CheckProgramReads(truck, error)) << error;

    CSODefDataCombination train;
    static_cast<void>(train.AddUnits(CVehHandle(601), 300));  // no library open: the header is not found
    EXPECT_FALSE(CheckProgramReads(train, error));
    EXPECT_EQ(error, "the definition cannot be stored: unit entries: 300, at most 255 can be stored");

    const CTruckOfAnotherTag unknown;
    EXPECT_FALSE(CheckProgramReads(unknown, error));
    EXPECT_EQ(error.rfind("the program's reader refuses the definition: wrong record tag", 0), 0u) << error;
}

TEST(VehicleSources, TruckReadsBackAsTheProgramSeesIt) {
    const STruckSource source = Fixture<STruckSource>("truck.json", ParseTruckSource);
    CSODefDataTruck built;
    std::string error;
    ASSERT_TRUE(BuildTruck(source, TestLibrary(), built, error)) << error;
    const std::unique_ptr<CSODefDataBase> back = WrittenAndRead(built);
    const auto* truck = dynamic_cast<const CSODefDataTruck*>(back.get());
    ASSERT_NE(truck, nullptr);
    EXPECT_EQ(truck->GetTypeName(), "Vehicle");
    EXPECT_NEAR(truck->GetValue(vehicle_value::kSteeringWheelbase, kPart), 3.0, 1e-6);
    EXPECT_NEAR(truck->GetValue(vehicle_value::kOverallLength, kPart), 7.5, 1e-6);
    EXPECT_NEAR(truck->GetValue(vehicle_value::kMaxSteeringAngle, kPart), 40.0 * 3.14159265358979 / 180,
                1e-6);
    int part = 0;
    EXPECT_NEAR(truck->FindPartItem(SSODefPartItem::kFrontAttachment, part).x, 6.3, 1e-6);
    EXPECT_EQ(part, kPart);
    EXPECT_NEAR(truck->FindPartItem(SSODefPartItem::kRearAttachment, part).x, -1.2, 1e-6);
    EXPECT_EQ(truck->GetCoupling(false, kPart).GetCode(), kHitchCoupling);
    // Steered wheels in list A (ids from 0), fixed ones in list B (ids from 100), front axle first.
    CSODefGadgetDataWheel wheel;
    ASSERT_TRUE(truck->GetWheel(0, wheel));
    EXPECT_FLOAT_EQ(wheel.x, 3.0f);
    ASSERT_TRUE(truck->GetWheel(100, wheel));
    EXPECT_EQ(wheel.wheels.size(), 2u);  // the left side's twin wheels, mirrored to the right
    EXPECT_FALSE(truck->GetWheel(1, wheel));
    ASSERT_EQ(truck->GetWheels().size(), 2u);
    EXPECT_DOUBLE_EQ(truck->GetWheels().front().x, 3.0);
    // The plan drawing is the outline the source gives, mirrored: as wide as the vehicle.
    SBox2D box;
    ASSERT_TRUE(truck->m_drawings.Find(1, 5).GetExtent2D(box));
    EXPECT_NEAR(box.maximum.y - box.minimum.y, 2.2, 1e-5);
    EXPECT_NEAR(box.maximum.x - box.minimum.x, 7.5, 1e-5);

    STruckSource described;
    ASSERT_TRUE(DescribeTruck(*truck, described, error)) << error;
    const Json::Value expected = WithoutLayout(LoadFixture("truck.json"));
    EXPECT_TRUE(Differences(expected, TruckToJson(described)).empty())
        << ::testing::PrintToString(Differences(expected, TruckToJson(described)));
}

TEST(VehicleSources, TrailerAndCombinationReadBackAsTheProgramSeesThem) {
    const STrailerSource source = Fixture<STrailerSource>("trailer.json", ParseTrailerSource);
    CSODefDataTrailer built;
    std::string error;
    ASSERT_TRUE(BuildTrailer(source, TestLibrary(), built, error)) << error;
    const std::unique_ptr<CSODefDataBase> back = WrittenAndRead(built);
    const auto* trailer = dynamic_cast<const CSODefDataTrailer*>(back.get());
    ASSERT_NE(trailer, nullptr);
    EXPECT_EQ(trailer->GetTypeName(), "Trailer");
    EXPECT_NEAR(trailer->GetValue(vehicle_value::kSteeringWheelbase, kPart), 1.8, 1e-6);
    EXPECT_NEAR(trailer->GetValue(vehicle_value::kSteeringWheelbase, kPart + 1), 1.6, 1e-6);
    EXPECT_NEAR(trailer->GetValue(vehicle_value::kMaxSteeringAngle, kPart), 3.14159265358979 / 2, 1e-6);
    // The body group's axle lies 1.6 m behind the turntable axle when the dolly runs straight.
    const std::vector<SSODefWheelEntry> wheels = trailer->GetWheels();
    ASSERT_EQ(wheels.size(), 2u);
    EXPECT_NEAR(wheels[1].x, -1.6, 1e-6);
    int part = 0;
    EXPECT_NEAR(trailer->FindPartItem(SSODefPartItem::kRearAttachment, part).x, -0.5, 1e-6);
    EXPECT_EQ(part, kPart + 1);
    STrailerSource described;
    ASSERT_TRUE(DescribeTrailer(*trailer, described, error)) << error;
    const Json::Value expected = WithoutLayout(LoadFixture("trailer.json"));
    EXPECT_TRUE(Differences(expected, TrailerToJson(described)).empty())
        << ::testing::PrintToString(Differences(expected, TrailerToJson(described)));

    const SCombinationSource train{2301, "Train", "test", {{201, 1}, {301, 2}}};
    CSODefDataCombination combination;
    ASSERT_TRUE(BuildCombination(train, TestLibrary(), combination, error)) << error;
    const std::unique_ptr<CSODefDataBase> combinationBack = WrittenAndRead(combination);
    const auto* stored = dynamic_cast<const CSODefDataCombination*>(combinationBack.get());
    ASSERT_NE(stored, nullptr);
    SCombinationSource describedTrain;
    DescribeCombination(*stored, describedTrain);
    EXPECT_TRUE(Differences(CombinationToJson(train), CombinationToJson(describedTrain)).empty());
}
