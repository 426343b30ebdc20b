// Reading readable definitions: every fault of a type file is refused with an error naming the file
// and the field; a valid file reads completely and writes back as it was; a source folder with a
// broken, duplicated or missing file is refused as a whole.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "tools/zph-lib/source_reader.h"
#include "tools/zph-lib/source_writer.h"
#include "tools/zph-lib/tests/zphlib_test_util.h"

using namespace zphlib_test;

namespace {

// Builds the two-element JSON array [x, y], the form a path point takes in a service arrangement
// entry. Both the fault cases and the write-back test use it to add such points.
Json::Value Point(double x, double y) {
    Json::Value point(Json::arrayValue);
    point.append(x);
    point.append(y);
    return point;
}

// One broken input. The reader must refuse it, and its error must contain `field`. The match is a
// plain substring search, so a leading part of the message, such as "dimensions_m.wingspan", is
// enough.
struct SFaultCase {
    // Printed beside every failed expectation, so a failure names the case that caused it.
    const char* name;
    // Changes the freshly loaded fixture root in place; each case breaks one thing and leaves the
    // rest of the file valid.
    std::function<void(Json::Value&)> breakIt;
    const char* field;  // must appear in the error
};

// Loads a new copy of the airplane fixture, applies one fault and parses the result under the file
// name "fault.json". An unexpected success is recorded here as a failure, and the error text is
// still returned for the caller's checks.
std::string AirplaneError(const std::function<void(Json::Value&)>& breakIt) {
    // A new load for every call, so faults from earlier cases never pile up on the same document.
    Json::Value root = LoadFixture("airplane.json");
    breakIt(root);
    SAirplaneSource airplane;
    std::string error;
    // "fault.json" is the name the caller later looks for at the head of the error, to prove the
    // message names its file.
    EXPECT_FALSE(ParseAirplaneSource(root, "fault.json", airplane, error));
    return error;
}

}  // namespace

// Each case below breaks one airplane field. Together they cover missing members, wrong types,
// out-of-range figures and figures that contradict the drawn layout.
TEST(SourceReader, AirplaneFaultsNameTheFileAndField) {
    const SFaultCase cases[] = {
        {"missing id", [](Json::Value& r) { r.removeMember("id"); }, "id: is missing"},
        {"id among the template ids", [](Json::Value& r) { r["id"] = 20001; }, "id: must lie between"},
        {"id as text", [](Json::Value& r) { r["id"] = "901"; }, "id: must be a whole number"},
        {"misspelt member", [](Json::Value& r) { r["wing_span"] = 3; }, "unknown member \"wing_span\""},
        {"empty name", [](Json::Value& r) { r["name"] = ""; }, "name: must be a non-empty text"},
        {"optional figure given as 0", [](Json::Value& r) { r["dimensions_m"]["tail_height_empty"] = 0; },
         "dimensions_m.tail_height_empty: must be greater than 0"},
        {"negative wingspan", [](Json::Value& r) { r["dimensions_m"]["wingspan"] = -34; },
         "dimensions_m.wingspan"},
        {"main gear behind the tail", [](Json::Value& r) { r["dimensions_m"]["wheelbase"] = 40; },
         "dimensions_m.wheelbase: puts the main gear behind"},
        {"steering of 90 degrees", [](Json::Value& r) { r["steering_deg"]["max"] = 90; }, "steering_deg"},
        {"symmetric-thrust angle above the maximum",
         [](Json::Value& r) { r["steering_deg"]["symmetric_thrust"] = 75; },
         "steering_deg.symmetric_thrust: lies above the maximum angle \"max\""},
        {"symmetric-thrust angle without the maximum",
         [](Json::Value& r) { r["steering_deg"].removeMember("max"); },
         "steering_deg.symmetric_thrust: needs the maximum angle"},
        {"the former name of the steering figure",
         [](Json::Value& r) { r["steering_deg"]["max_asymmetric"] = 80; },
         "unknown member \"max_asymmetric\""},
        {"pilot's eye ahead of the nose",
         [](Json::Value& r) { r["dimensions_m"]["cockpit_to_main_gear"] = 18.5; },
         "dimensions_m.cockpit_to_main_gear: puts the pilot's eye"},
        {"pilot's eye behind the drawn nose",
         [](Json::Value& r) { r["dimensions_m"]["cockpit_to_main_gear"] = 13.0; },
         "dimensions_m.cockpit_to_main_gear: puts the pilot's eye"},
        {"outer engine span off the drawn engines",
         [](Json::Value& r) { r["dimensions_m"]["engine_span_outer"] = 11.2; },
         "dimensions_m.engine_span_outer: differs from the"},
        {"outer engine span without engines",
         [](Json::Value& r) {
             // Both the layout's engines and engine_inlet_zone_m are removed. The outer engine
             // span is then the figure left pointing at engines, and the expected error is about
             // it.
             r["layout"].removeMember("engines");
             r.removeMember("engine_inlet_zone_m");
         },
         "dimensions_m.engine_span_outer: the layout draws no engines"},
        {"one gear group", [](Json::Value& r) { r["gear"].resize(1); }, "gear: must hold the nose gear"},
        {"nose gear with a position", [](Json::Value& r) { r["gear"][0]["x"] = 12; }, "gear[0].x: is set by"},
        {"further group without position", [](Json::Value& r) { r["gear"].append(r["gear"][1]); },
         "gear[2].x: is missing"},
        {"spacing of a single wheel", [](Json::Value& r) { r["gear"][0]["wheels_across"] = 1; },
         "gear[0].wheel_spacing: needs wheels_across above 1"},
        {"tyre with one figure", [](Json::Value& r) { r["gear"][1]["tyre_m"].resize(1); },
         "gear[1].tyre_m: must hold"},
        {"legs overlapping", [](Json::Value& r) { r["gear"][1]["track"] = 1.0; },
         "gear[1].track: is too narrow"},
        {"five wheels across", [](Json::Value& r) { r["gear"][1]["wheels_across"] = 5; },
         "gear[1].wheels_across"},
        {"door behind the tail", [](Json::Value& r) { r["doors"][1]["x"] = 36.5; },
         "doors[1].x: lies behind"},
        {"door sills swapped", [](Json::Value& r) { r["doors"][0]["sill_max"] = 3.0; }, "doors[0].sill_max"},
        {"service point type 19", [](Json::Value& r) { r["service_points"][0]["type"] = 19; },
         "service_points[0].type"},
        {"unknown thrust", [](Json::Value& r) { r["jet_blast"][0]["thrust"] = "full"; },
         "jet_blast[0].thrust"},
        {"unknown contour speed", [](Json::Value& r) { r["jet_blast"][0]["speed_ms"] = 30; },
         "jet_blast[0].speed_ms"},
        {"repeated contour", [](Json::Value& r) { r["jet_blast"][2]["thrust"] = "idle"; },
         "jet_blast[2]: repeats the thrust and speed"},
        {"fuselage above the fin", [](Json::Value& r) { r["layout"]["fuselage"]["height"] = 11; },
         "layout.fuselage"},
        {"tailplane ahead of the wing root",
         [](Json::Value& r) { r["layout"]["horizontal_tail"]["root_leading_edge"] = 15; },
         "layout.horizontal_tail.root_leading_edge"},
        {"four engines a side",
         [](Json::Value& r) {
             // The fixture holds at least the engine copied here, so three copies bring one side
             // to at least four engines, past the limit of 3 that the error names.
             for (int i = 0; i < 3; ++i) {
                 r["layout"]["engines"].append(r["layout"]["engines"][0]);
             }
         },
         "layout.engines: holds more than 3"},
        {"codes not an object", [](Json::Value& r) { r["published_codes"] = "C"; },
         "published_codes: must be an object"},
        {"door off the fuselage side", [](Json::Value& r) { r["doors"][1]["y"] = -2.5; },
         "doors[1].y: lies outside the fuselage outline"},
        {"door sill above the fuselage", [](Json::Value& r) { r["doors"][0]["sill_max"] = 6.0; },
         "doors[0].sill_max: lies above the fuselage top"},
        {"service point beside the fuselage", [](Json::Value& r) { r["service_points"][0]["y"] = -3.0; },
         "service_points[0]: lies outside the airplane's plan outline"},
        {"service point beyond the wing tip", [](Json::Value& r) { r["service_points"][1]["y"] = 18.0; },
         "service_points[1]: lies outside"},
        {"label direction as a word",
         [](Json::Value& r) { r["service_points"][1]["label_direction_deg"] = "up"; },
         "service_points[1].label_direction_deg: must be a number of degrees or \"none\""},
        {"label direction beyond a turn",
         [](Json::Value& r) { r["service_points"][1]["label_direction_deg"] = -400; },
         "service_points[1].label_direction_deg: must lie between -360 and 360"},
        {"contour that does not close",
         [](Json::Value& r) {
             // Four corners, with the last point (-5, -8) different from the first (-5, 8). The
             // contour stays open, and the error points at contour[3], its final point.
             r["jet_blast"][0]["contour"] = Json::Value(Json::arrayValue);
             for (const auto& [x, y] : {std::pair{-5.0, 8.0}, {32.0, 8.0}, {32.0, -8.0}, {-5.0, -8.0}}) {
                 Json::Value point(Json::arrayValue);
                 point.append(x);
                 point.append(y);
                 r["jet_blast"][0]["contour"].append(point);
             }
         },
         "jet_blast[0].contour[3]: does not close the contour"},
        {"contour short of the impact length",
         [](Json::Value& r) {
             // This time the fifth point repeats the first, so the contour closes. Its farthest x
             // is 30, and the error is about the contour reaching only 30.
             r["jet_blast"][0]["contour"] = Json::Value(Json::arrayValue);
             for (const auto& [x, y] :
                  {std::pair{-5.0, 8.0}, {30.0, 8.0}, {30.0, -8.0}, {-5.0, -8.0}, {-5.0, 8.0}}) {
                 Json::Value point(Json::arrayValue);
                 point.append(x);
                 point.append(y);
                 r["jet_blast"][0]["contour"].append(point);
             }
         },
         "jet_blast[0].contour: reaches 30"},
        {"arrangement key twice",
         [](Json::Value& r) { r["service_arrangement"].append(r["service_arrangement"][0]); },
         "service_arrangement[1].key: repeats"},
        {"arrangement docking sideways",
         [](Json::Value& r) { r["service_arrangement"][0]["docking"] = "side"; },
         "service_arrangement[0].docking"},
        {"arrangement without units", [](Json::Value& r) { r["service_arrangement"][0]["units"].resize(0); },
         "service_arrangement[0].units: must hold"},
        {"wing tip above the fin", [](Json::Value& r) { r["wing_tip_heights_m"][0] = 12.0; },
         "wing_tip_heights_m[0]: must lie below the tail height"},
        {"path of one point",
         [](Json::Value& r) { r["service_arrangement"][0]["points"][0] = Point(0.0, 0.0); },
         "service_arrangement[0].points: a path needs at least two points"},
        {"path point of one figure",
         [](Json::Value& r) {
             // The path becomes [0, 0] followed by an array that holds only 3.0, so points[1] has
             // one figure instead of the two a point needs.
             Json::Value& points = r["service_arrangement"][0]["points"];
             points.append(Point(0.0, 0.0));
             points.append(Json::Value(Json::arrayValue));
             points[1].append(3.0);
         },
         "service_arrangement[0].points[1]: must be a point [x, y]"},
        {"path point 20 km off",
         [](Json::Value& r) {
             // The second point lies 20000 m along x from the first, twice the 10000 m allowed
             // from the docking point.
             r["service_arrangement"][0]["points"].append(Point(0.0, 0.0));
             r["service_arrangement"][0]["points"].append(Point(20000.0, 0.0));
         },
         "service_arrangement[0].points[1]: lies more than 10000 m from the docking point"},
        {"angles beside a path",
         [](Json::Value& r) {
             // A valid two-point path plus one angle. An entry may use either form but not both,
             // so the mix is refused even though each part is well formed.
             r["service_arrangement"][0]["points"].append(Point(0.0, 0.0));
             r["service_arrangement"][0]["points"].append(Point(3.0, 0.0));
             r["service_arrangement"][0]["angles_deg"].append(0.0);
         },
         "service_arrangement[0].angles_deg: an entry is placed either by its angles or along its points"},
        {"no angles",
         [](Json::Value& r) { r["service_arrangement"][0]["angles_deg"] = Json::Value(Json::arrayValue); },
         "service_arrangement[0].angles_deg: must hold 1 to 255 angles"},
        {"angle beyond a turn",
         [](Json::Value& r) {
             // The first angle, 0, is in range; the second, 400, exceeds 360, so the error indexes
             // angles_deg[1].
             r["service_arrangement"][0]["angles_deg"].append(0.0);
             r["service_arrangement"][0]["angles_deg"].append(400.0);
         },
         "service_arrangement[0].angles_deg[1]: must lie between -360 and 360"},
    };
    // EXPECT rather than ASSERT, so every case runs and reports even after one fails. Each error
    // must name the file with "fault.json: " and must contain the case's field text.
    for (const SFaultCase& c : cases) {
        const std::string error = AirplaneError(c.breakIt);
        EXPECT_NE(error.find("fault.json: "), std::string::npos) << c.name << ": " << error;
        EXPECT_NE(error.find(c.field), std::string::npos) << c.name << ": " << error;
    }
}

// A helicopter must stand either on wheels (gear and steering) or on skids. These cases give both,
// neither, or wheel and layout positions that clash.
TEST(SourceReader, HelicopterNeedsEitherWheelsOrSkids) {
    const SFaultCase cases[] = {
        {"wheels and skids", [](Json::Value& r) { r["dimensions_m"]["skid_length"] = 3; },
         "dimensions_m: a helicopter on wheels"},
        {"neither",
         [](Json::Value& r) {
             // Removing both gear and steering_deg leaves the helicopter with no wheels. The
             // reader then asks for the skid figure, which is missing too.
             r.removeMember("gear");
             r.removeMember("steering_deg");
         },
         "dimensions_m.skid_length: is missing"},
        {"steered wheels at the main wheels", [](Json::Value& r) { r["gear"][0]["x"] = 0; },
         "gear[0].x: must not be 0"},
        {"main wheels with a position", [](Json::Value& r) { r["gear"][1]["x"] = 1; },
         "gear[1].x: is set by"},
        {"skid position on wheels", [](Json::Value& r) { r["layout"]["skid_x"] = 0; }, "layout.skid_x"},
        {"cabin longer than the fuselage", [](Json::Value& r) { r["layout"]["cabin_length"] = 14; },
         "layout: the cabin"},
        {"tail boom behind the overall length", [](Json::Value& r) { r["layout"]["tail_x"] = -8.6; },
         "layout.tail_x: must lie between"},
        {"tail rotor behind the tail boom", [](Json::Value& r) { r["layout"]["tail_x"] = -7.1; },
         "layout.tail_x: must lie between"},
    };
    // Unlike the airplane cases, these check only the field text, not the file name, and each
    // loads its own fresh fixture.
    for (const SFaultCase& c : cases) {
        Json::Value root = LoadFixture("helicopter.json");
        c.breakIt(root);
        SHelicopterSource helicopter;
        std::string error;
        // The case name goes with the failure so a wrongly accepted file can be told apart from
        // the others.
        EXPECT_FALSE(ParseHelicopterSource(root, "fault.json", helicopter, error)) << c.name;
        EXPECT_NE(error.find(c.field), std::string::npos) << c.name << ": " << error;
    }
}

TEST(SourceReader, ValidFilesWriteBackAsTheyWere) {
    // Beside the fixture's entry, one placed along a path and one by its angles.
    Json::Value airplaneJson = LoadFixture("airplane.json");
    // A reference into the document, so the appends below change airplaneJson itself.
    Json::Value& arrangement = airplaneJson["service_arrangement"];
    // The copy of entry 0 gets key 602. Repeating entry 0's key is refused ("arrangement key
    // twice"), so every added entry needs a new one.
    arrangement.append(arrangement[0]);
    arrangement[1]["key"] = 602;
    // Three points give this entry a path, more than the two a path needs at least.
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, {2.5, 0.25}, {5.0, 1.0}}) {
        arrangement[1]["points"].append(Point(x, y));
    }
    // A second copy, key 603, placed by three angles, all inside the ±360 range.
    arrangement.append(arrangement[0]);
    arrangement[2]["key"] = 603;
    for (const double degrees : {0.0, 12.5, -30.0}) {
        arrangement[2]["angles_deg"].append(degrees);
    }
    SAirplaneSource airplane;
    std::string error;
    // The extended document must parse; if it does not, the error text explains why and the checks
    // below are skipped.
    ASSERT_TRUE(ParseAirplaneSource(airplaneJson, "airplane.json", airplane, error)) << error;
    // The file gives no x for the nose gear (setting one is a fault), so the reader fills it in
    // from the wheelbase.
    EXPECT_EQ(airplane.gear[0].x, airplane.wheelbase);           // the nose gear stands at the wheelbase
    EXPECT_EQ(airplane.servicePoints[0].labelDirection, 270.0);  // right side: away from the centre line
    EXPECT_EQ(airplane.layout.horizontalTail.tipHeight, 5.0);
    // One fixture entry plus the two added above; the next lines check each added entry kept its
    // points or its angles in order.
    ASSERT_EQ(airplane.serviceArrangement.size(), 3u);
    EXPECT_EQ(airplane.serviceArrangement[1].points.size(), 3u);
    EXPECT_EQ(airplane.serviceArrangement[2].angles, (std::vector<double>{0.0, 12.5, -30.0}));
    // The written JSON must match the input passed through WithoutLayout, member for member. On
    // failure the differences are computed again to print them.
    EXPECT_TRUE(Differences(WithoutLayout(airplaneJson), AirplaneToJson(airplane)).empty())
        << ::testing::PrintToString(Differences(WithoutLayout(airplaneJson), AirplaneToJson(airplane)));

    // The helicopter fixture stands on wheels, which OnWheels confirms, and must also write back
    // without differences.
    const Json::Value helicopterJson = LoadFixture("helicopter.json");
    SHelicopterSource helicopter;
    ASSERT_TRUE(ParseHelicopterSource(helicopterJson, "helicopter.json", helicopter, error)) << error;
    EXPECT_TRUE(helicopter.OnWheels());
    EXPECT_TRUE(Differences(WithoutLayout(helicopterJson), HelicopterToJson(helicopter)).empty())
        << ::testing::PrintToString(Differences(WithoutLayout(helicopterJson), HelicopterToJson(helicopter)));
}

// Whole-folder reading: each case writes a small library into a fresh temporary folder, and
// reading must fail with an error naming the file at fault.
TEST(SourceReader, FolderFaultsNameTheFile) {
    // A valid library.json, shared by the cases that break only type files, so their error must
    // come from the types.
    const std::string library =
        R"({"version": 1, "build": 2, "description": "d", "release_date": "2025-01-31",
                                    "release_notes": "n"})";
    const Json::Value airplane = LoadFixture("airplane.json");
    // A helicopter given the airplane's id, so two type files clash on one id. The expected error
    // names b.json as the file repeating it.
    Json::Value sameId = LoadFixture("helicopter.json");
    sameId["id"] = airplane["id"];

    // The date cases keep the date's shape but put a month of 13, or dashes where digits belong.
    // The 5000 opening brackets go past the JSON reader's nesting limit, which must come back as
    // an error rather than a crash.
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;  // relative path, content
        const char* expected;
    } cases[] = {
        {"no library file", {{"types/a.json", FormatJson(airplane)}}, "library.json: cannot read"},
        {"bad date",
         {{"library.json", R"({"version": 1, "build": 2, "description": "d", "release_date": "2025-13-01",
                                           "release_notes": "n"})"},
          {"types/a.json", FormatJson(airplane)}},
         "release_date: must be a date"},
        {"dashes where the month's digits stand",
         {{"library.json", R"({"version": 1, "build": 2, "description": "d", "release_date": "2025----02",
                                           "release_notes": "n"})"},
          {"types/a.json", FormatJson(airplane)}},
         "release_date: must be a date"},
        {"a month of one digit and a dash",
         {{"library.json", R"({"version": 1, "build": 2, "description": "d", "release_date": "2025-1--02",
                                           "release_notes": "n"})"},
          {"types/a.json", FormatJson(airplane)}},
         "release_date: must be a date"},
        {"no types", {{"library.json", library}}, "types"},
        {"not JSON", {{"library.json", library}, {"types/a.json", "{\"kind\": "}}, "a.json: not valid JSON"},
        {"nested past the reader's limit",
         {{"library.json", library}, {"types/a.json", "{\"id\": " + std::string(5000, '[') + "}"}},
         "a.json: not valid JSON: nested too deeply"},
        {"unknown kind",
         {{"library.json", library}, {"types/a.json", R"({"kind": "glider"})"}},
         "a.json: kind: must be"},
        {"two types, one id",
         {{"library.json", library},
          {"types/a.json", FormatJson(airplane)},
          {"types/b.json", FormatJson(sameId)}},
         "b.json: id: is also the id of"},
    };
    // The types folder is always created, so "no types" tests an empty folder rather than a
    // missing one.
    for (const auto& c : cases) {
        const CTempFolder folder;
        fs::create_directories(folder.Path() / "types");
        for (const auto& [file, content] : c.files) {
            // Paths are relative to the folder, so "types/a.json" lands in the folder created just
            // above.
            WriteText(folder.Path() / file, content);
        }
        SLibrarySources sources;
        std::string error;
        // The whole read must fail. A fault in any one file rejects the library, not just that
        // file.
        EXPECT_FALSE(ReadLibrarySources(folder.Path(), sources, error)) << c.name;
        // The expected text is matched as a substring, so it may be only the file name and field.
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.name << ": " << error;
    }
}

// JetBlastSubType takes a speed in m/s. 15.6 and 56/3.6 (about 15.56) both give 0, so the match is
// not exact equality. 22.2 gives 1 and 178.9 gives 7, while 20.0 matches no sub type and gives -1.
TEST(SourceReader, JetBlastSpeedsMapToSubTypes) {
    EXPECT_EQ(JetBlastSubType(15.6), 0);
    EXPECT_EQ(JetBlastSubType(56.0 / 3.6), 0);  // 56 km/h
    EXPECT_EQ(JetBlastSubType(22.2), 1);
    EXPECT_EQ(JetBlastSubType(178.9), 7);
    EXPECT_EQ(JetBlastSubType(20.0), -1);
    // ThrustText and ParseThrust must undo each other for thrusts 1 to 3. "Idle" parses to 0,
    // while the fault cases use "idle" as a valid thrust, so that word is accepted in either case.
    for (const int thrust : {1, 2, 3}) {
        EXPECT_EQ(ParseThrust(ThrustText(thrust)), thrust);
    }
    EXPECT_EQ(ParseThrust("Idle"), 0);
}
