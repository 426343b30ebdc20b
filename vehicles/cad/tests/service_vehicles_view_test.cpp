// The service vehicles around an airplane: placement, the numbered strip, gadget entries, and the
// airplane's service view on the sample A320 and on a small fixture library.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numbers>
#include <string>

#include "geometry/testing/block_dump.h"
#include "testing/same_bytes.h"
#include "tools/zph-lib/source_reader.h"
#include "tools/zph-lib/testing/sample_source.h"
#include "tools/zph-lib/testing/sample_types.h"
#include "tools/zph-lib/vehicle_builder.h"
#include "vehicles/cad/cad_airplane.h"
#include "vehicles/cad/gadget_jetblast.h"
#include "vehicles/cad/gadget_service_point.h"
#include "vehicles/cad/service_vehicles_view.h"
#include "vehicles/cad/tests/ground_drawing_fixtures.h"
#include "vehicles/calc/calc_combination.h"
#include "vehicles/calc/testing/peers.h"
#include "vehicles/library/factory_registry.h"
#include "vehicles/library/service_vehicle_lookups.h"
#include "vehicles/library/service_vehicles_read_ahead.h"
#include "vehicles/library/testing/test_library_source.h"

namespace {

using namespace drawing_fixture;

constexpr std::uint32_t kTruck = 601;
constexpr std::uint32_t kTrailer = 301;
constexpr std::uint32_t kBareTruck = 602;  // no stored drawings
constexpr std::uint32_t kMissing = 999;

SSODefServiceArrEntry Entry(std::int32_t key, int type, const CQM2DLocation& location, bool rear,
                            const std::vector<std::uint32_t>& units,
                            const std::vector<std::uint8_t>& counts = {}) {
    SSODefServiceArrEntry entry;
    entry.objectId = key;
    entry.serviceType = type;
    entry.location = location;
    entry.rearAttach = rear;
    for (std::uint32_t id : units) {
        entry.objectIds.emplace_back(id);
    }
    entry.bytes = counts;
    return entry;
}

SSODefGadgetEntry Gadget(std::int32_t id, bool shown) {
    SSODefGadgetEntry gadget;
    gadget.id = id;
    gadget.showFlag = shown ? SSODefGadgetEntry::kShown : SSODefGadgetEntry::kHidden;
    gadget.subItemStyles[1] = SCadStyle(0x000000, 0);
    gadget.subItemStyles[7] = SCadStyle(0x404040, 0);
    gadget.label = "service";
    return gadget;
}

// Serves the fixture vehicles: a drawn truck, the drawbar trailer with its coupling device and a
// truck without stored drawings. Tow-bars are made from their ids.
class CFixtureLibrary {
public:
    CFixtureLibrary() {
        EXPECT_TRUE(m_source.Add(*m_truck));
        EXPECT_TRUE(m_source.Add(*m_trailer));
        m_bare->m_objectInfo.Handle = CVehHandle(kBareTruck);
        EXPECT_TRUE(m_source.Add(*m_bare));
    }
    CTestLibrarySource& Source() { return m_source; }

private:
    CTestLibrarySource m_source;
    std::unique_ptr<CSODefDataTruck> m_truck = DrawnTruck(kTruck);
    std::unique_ptr<CSODefDataTrailer> m_trailer = DrawnTrailer(kTrailer);
    std::unique_ptr<CSODefDataTruck> m_bare = ground_fixture::MakeTwoAxleTruck();
};

struct STextEntity {
    std::string text;
    double x;
    double y;
    double rotation;
};

std::vector<STextEntity> Texts(const CBlockDescriptor& block) {
    std::vector<STextEntity> texts;
    for (const CCadEntity& entity : block.GetEntities()) {
        if (entity.GetKind() == eText) {
            const SCadText& t = entity.GetGeometry().text;
            texts.push_back({t.chars != nullptr ? t.chars : "", t.x, t.y, t.rotation});
        }
    }
    return texts;
}

TEST(ServiceVehicleStrip, BoxesTextsAndPlacementByDocking) {
    CFixtureLibrary library;
    for (bool rear : {true, false}) {
        CSODefServiceArr arrangement;
        // A truck towing two tow-bars: three boxes.
        arrangement.entries.push_back(
            Entry(501, 5, CQM2DLocation(0.0, 0.0, 0.0), rear, {kTruck, 116000}, {2}));
        CSODefAttrGadgetList gadgets;
        gadgets.m_entries.push_back(Gadget(501, true));
        CSODefServiceLayout layout(&arrangement, &gadgets);
        ASSERT_TRUE(layout.PlaceVehicles(false));
        CBlockDescriptor block;
        block.AddLineXY(SCadStyle(0x00FF00, 0), "left over", 0.0, 0.0, 1.0,
                        0.0);  // a failed drawing's remains
        DrawArrangementCombination(layout, 501, block);
        ASSERT_EQ(block.GetCount(), 1u + 3u * 5u);
        for (const CCadEntity& entity : block.GetEntities()) {
            EXPECT_EQ(entity.GetPenStyle().colour, 0x0000FFu);
            EXPECT_EQ(entity.GetPenStyle().mode, 1);
            EXPECT_EQ(entity.GetGeometry().code, 20);
        }
        CQM2DPoint lo;
        CQM2DPoint hi;
        CBlockDescriptor boxes = block;
        boxes.RemoveKind(eText);
        boxes.RemoveKind(eLine);
        block.GetExtents(lo, hi);
        const std::vector<STextEntity> texts = Texts(block);
        ASSERT_EQ(texts.size(), 3u);
        EXPECT_EQ(texts[0].text, "5/601 >>");
        EXPECT_EQ(texts[1].text, "116000");
        EXPECT_EQ(texts[2].text, "116000");
        if (rear) {
            EXPECT_NEAR(lo.x, -18.0, 1e-9);
            EXPECT_NEAR(hi.x, 8.0, 1e-9);
            EXPECT_NEAR(texts[0].x, 4.0, 1e-9);
            EXPECT_NEAR(texts[1].x, -5.0, 1e-9);
            EXPECT_NEAR(texts[2].x, -14.0, 1e-9);
            EXPECT_NEAR(texts[0].rotation, 0.0, 1e-9);
        } else {
            // The left-over line (x 0 to 1) is turned too; the boxes lie at x 20 to 46.
            EXPECT_NEAR(hi.x, 46.0, 1e-9);
            EXPECT_NEAR(texts[0].x, 24.0, 1e-9);
            EXPECT_NEAR(texts[1].x, 33.0, 1e-9);
            EXPECT_NEAR(texts[2].x, 42.0, 1e-9);
            EXPECT_NEAR(std::fabs(texts[0].rotation), std::numbers::pi, 1e-9);
            EXPECT_NEAR(std::fabs(hi.y), 1.5, 1e-9);
        }
    }
}

TEST(ServiceVehiclePlacement, HundredGroupEntriesHideAndPlacedVehiclesAreReused) {
    CFixtureLibrary library;
    CSODefServiceArr arrangement;
    arrangement.entries.push_back(Entry(201, 2, CQM2DLocation(5.0, 5.0, 0.0), true, {kTruck}));
    arrangement.entries.push_back(Entry(250, 2, CQM2DLocation(5.0, -5.0, 0.0), true, {kTruck}));
    CSODefAttrGadgetList gadgets;
    gadgets.m_entries.push_back(Gadget(299, false));
    gadgets.m_entries.push_back(Gadget(250, true));  // not consulted: the group entry comes first
    CSODefServiceLayout layout(&arrangement, &gadgets);
    CBlockDescriptor hidden;
    EXPECT_TRUE(CollectGadgetDrawings(layout, hidden, true, false));
    EXPECT_TRUE(hidden.IsEmpty());
    EXPECT_TRUE(layout.GetPlaced().empty());

    gadgets.m_entries.front().showFlag = SSODefGadgetEntry::kShown;
    CBlockDescriptor first;
    EXPECT_TRUE(CollectGadgetDrawings(layout, first, true, false));
    ASSERT_EQ(layout.GetPlaced().size(), 2u);
    const CSODefCalcVehicle* before = layout.GetPlaced()[0].calc.get();
    CBlockDescriptor second;
    EXPECT_TRUE(CollectGadgetDrawings(layout, second, true, false));
    EXPECT_EQ(layout.GetPlaced()[0].calc.get(), before);  // nothing placed again
    EXPECT_SAME_BYTES(DumpBlock(first), DumpBlock(second));
    CBlockDescriptor other;
    EXPECT_TRUE(CollectGadgetDrawings(layout, other, false, true));
    EXPECT_TRUE(SServiceLayoutPeer::IsBuiltForMode4(layout));
    ASSERT_EQ(layout.GetPlaced().size(), 2u);

    CSODefServiceArr empty;
    CSODefServiceLayout emptyLayout(&empty, &gadgets);
    CBlockDescriptor nothing;
    EXPECT_TRUE(CollectGadgetDrawings(emptyLayout, nothing, true, false));
    EXPECT_TRUE(nothing.IsEmpty());
}

// The docking point of every placed vehicle, in airplane coordinates, lies on its entry's docking
// location.
// With ZEPHRA_RENDER_DIR set, the view is written there as an SVG for a look at it.
void WriteSvgIfAsked(const CBlockDescriptor& view, const std::string& name) {
    const char* dir = std::getenv("ZEPHRA_RENDER_DIR");
    if (dir == nullptr) {
        return;
    }
    if (std::FILE* file = std::fopen((std::string(dir) + "/service_" + name + ".svg").c_str(), "w")) {
        const std::string svg = BlockToSvg(view);
        std::fwrite(svg.data(), 1, svg.size(), file);
        std::fclose(file);
    }
}

void ExpectDocked(CSODefServiceLayout& layout, const char* name) {
    for (SSODefPlacedVehicle& placed : layout.GetPlaced()) {
        if (!placed.calc) {
            continue;
        }
        const SSODefServiceArrEntry& entry = layout.GetArrangement()->FindEntry(placed.key);
        int part = 0;
        CQM2DLocation offset(0.0, 0.0, 0.0);
        const CPoint2D docking =
            layout.GetArrangement()->GetUnitLocation(placed.key, placed.calc->GetData(), part, offset);
        SPartPose pose;
        ASSERT_TRUE(placed.calc->GetPose(part, pose)) << name << " " << placed.key;
        const CPoint3D world = pose.plan.TransformPoint2D(docking);
        EXPECT_NEAR(world.x, entry.location.x, 1e-3) << name << " " << placed.key;
        EXPECT_NEAR(world.y, entry.location.y, 1e-3) << name << " " << placed.key;
        // Rear docking faces the entry's heading; front docking (offset heading pi) the other way.
        const double heading = entry.location.heading + offset.heading;
        const double turn = std::remainder(pose.plan.GetAngleZ() - heading, 2.0 * std::numbers::pi);
        EXPECT_NEAR(turn, 0.0, 1e-6) << name << " " << placed.key << (entry.rearAttach ? " rear" : " front");
    }
}

struct SServiceAirplane {
    std::unique_ptr<CSODefDataAirplane> data = sample_types::Airplane("A320-200");
    CSODefAttrAirplane attr;
    std::unique_ptr<CSODefCalcAirplane> calc;
    // Preset 1 enters every vehicle hidden; the service page shows the ones it draws.
    void Build() {
        calc = std::make_unique<CSODefCalcAirplane>(*data, attr);
        for (SSODefGadgetEntry& gadget : attr.m_gadgets.m_entries) {
            gadget.showFlag = SSODefGadgetEntry::kShown;
        }
    }
};

TEST(AirplaneServiceView, FixtureArrangementDocksStripsAndSkips) {
    CFixtureLibrary library;
    SServiceAirplane airplane;
    CSODefServiceArr& arrangement = airplane.data->m_serviceArr;
    arrangement.entries.clear();
    arrangement.entries.push_back(Entry(501, 5, CQM2DLocation(-5.0, 8.0, 0.3), true, {kTruck}));
    arrangement.entries.push_back(
        Entry(2401, 24, CQM2DLocation(25.0, 0.0, 0.0), false, {kTruck, 106001, kTrailer}));
    arrangement.entries.push_back(Entry(901, 9, CQM2DLocation(-10.0, -8.0, 0.0), true, {kMissing}));
    arrangement.entries.push_back(Entry(801, 8, CQM2DLocation(-15.0, 10.0, 0.0), true, {kBareTruck}));
    arrangement.entries.push_back(Entry(1701, 17, CQM2DLocation(-20.0, -10.0, 0.0), true, {kTruck}));
    airplane.Build();
    CSODefAttrGadgetList& gadgets = airplane.attr.m_gadgets;
    gadgets.m_entries.insert(gadgets.m_entries.begin(), Gadget(1799, false));
    for (const SSODefServicePoint& point : airplane.data->m_servicePoints.points) {
        airplane.attr.m_servicePoints.GetOrAdd(point.type).state = 2;
    }
    // Engines and engine zones drawn, so that every layer of the view is there to be ordered.
    for (SSODefDisplayGroup* group : {&airplane.attr.m_displayGroupA, &airplane.attr.m_displayGroupB}) {
        group->state = 2;
        group->display.style = SCadStyle(0x0000FF, 0);
        group->secondStyle = SCadStyle(0x00FF00, 0);
    }

    const CSODefCadAirplane cad(airplane.calc.get());
    CBlockDescriptor view;
    view.AddLineXY(SCadStyle(), "", 0.0, 0.0, 1.0, 1.0);  // replaced by the view
    cad.DrawServiceView(view, true);
    WriteSvgIfAsked(view, "fixture");
    CSODefServiceLayout& layout = *airplane.calc->GetServiceLayout();
    ExpectDocked(layout, "fixture");
    ASSERT_EQ(layout.GetPlaced().size(), 4u);  // the hidden entry has no record
    EXPECT_EQ(layout.FindPlaced(1701), nullptr);
    ASSERT_NE(layout.FindPlaced(901), nullptr);
    EXPECT_EQ(layout.FindPlaced(901)->calc, nullptr);
    ASSERT_NE(layout.FindPlaced(2401), nullptr);
    EXPECT_NE(layout.FindPlaced(2401)->tempCombination, nullptr);
    // The truck without drawings shows its strip: one text naming type and unit.
    int strips = 0;
    for (const STextEntity& text : Texts(view)) {
        strips += text.text == "8/602 >>" ? 1 : 0;
    }
    EXPECT_EQ(strips, 1);

    // The layers come in the order clearance, engine fills, zone fills, engine outlines, zone
    // outlines, vehicles, plan, service points, jet blast.
    const CMatrix3D& body = airplane.calc->GetAirplanePose().body;
    CBlockDescriptor zoneOutlines;
    CBlockDescriptor zoneFills;
    CBlockDescriptor engineOutlines;
    CBlockDescriptor engineFills;
    cad.DrawEngineZones(zoneOutlines, zoneFills);
    cad.DrawEngineOutlines(engineOutlines, engineFills);
    CBlockDescriptor vehicles;
    CollectGadgetDrawings(layout, vehicles, true, false);
    CBlockDescriptor plan;
    cad.DrawPlanView(plan, true);
    CBlockDescriptor points;
    CSODefGadgetCadServicePoint(airplane.data->m_servicePoints, cad, 1.0)
        .Draw(points, airplane.attr.m_servicePoints);
    CBlockDescriptor jetBlast;
    CSODefGadgetCadJetblast(airplane.data->m_jetBlast, cad).Draw(jetBlast, airplane.attr.m_styleSet, true);
    CBlockDescriptor expected;
    for (CBlockDescriptor* block :
         {&engineFills, &zoneFills, &engineOutlines, &zoneOutlines, &vehicles, &plan, &points, &jetBlast}) {
        if (block != &plan) {
            block->Transform(body);
        }
        expected.Append(*block);
    }
    EXPECT_FALSE(vehicles.IsEmpty());
    for (const CBlockDescriptor* block :
         {&engineFills, &zoneFills, &engineOutlines, &zoneOutlines, &points}) {
        EXPECT_FALSE(block->IsEmpty());
    }
    EXPECT_SAME_BYTES(DumpBlock(view), DumpBlock(expected));
}

// A tug towing an airplane stands in the arrangement like any combination: the towed airplane is
// drawn by its own drawing, and no numbered strip takes the combination's place.
TEST(AirplaneServiceView, ATugTowingAnAirplaneDrawsBothUnits) {
    CFixtureLibrary library;
    // Towed at its nose gear, where the tool puts the airplane's tow coupling.
    const std::unique_ptr<CSODefDataAirplane> towed = sample_types::Airplane("737-800");
    towed->m_serviceArr.entries.clear();
    ASSERT_TRUE(library.Source().Add(*towed));
    SServiceAirplane airplane;
    CSODefServiceArr& arrangement = airplane.data->m_serviceArr;
    arrangement.entries.clear();
    arrangement.entries.push_back(
        Entry(2402, 24, CQM2DLocation(-60.0, 0.0, 0.0), true, {kTruck, towed->m_objectInfo.Handle.GetId()}));
    airplane.Build();
    const CSODefCadAirplane cad(airplane.calc.get());
    CBlockDescriptor view;
    ASSERT_TRUE(cad.DrawServiceView(view, true));
    WriteSvgIfAsked(view, "towed");
    for (const CCadEntity& entity : view.GetEntities()) {
        EXPECT_NE(entity.GetGeometry().code, 20);  // no strip
    }
    CSODefServiceLayout& layout = *airplane.calc->GetServiceLayout();
    const SSODefPlacedVehicle* placed = layout.FindPlaced(2402);
    ASSERT_NE(placed, nullptr);
    ASSERT_NE(placed->calc, nullptr);
    const auto* combination = dynamic_cast<const CSODefCalcCombination*>(placed->calc.get());
    ASSERT_NE(combination, nullptr);
    ASSERT_EQ(combination->GetUnits().size(), 2u);
    // The towed airplane's own full view lies in the service view, placed with the combination.
    const std::unique_ptr<CSODefCadVehicle> own = MakeCadVehicle(*combination->GetUnits().back());
    ASSERT_NE(own, nullptr);
    CBlockDescriptor towedView;
    ASSERT_TRUE(own->DrawFullView(towedView, true));
    ASSERT_GE(CountKind(towedView, ePolyLine), 1);  // its outline
    towedView.Transform(airplane.calc->GetAirplanePose().body);
    const auto entities = [](const CBlockDescriptor& block) {
        const std::string dump = DumpBlock(block);
        return dump.substr(dump.find('\n') + 1);
    };
    EXPECT_NE(entities(view).find(entities(towedView)), std::string::npos);
}

// An airplane towed in a service view shows no service vehicles of its own, even when its own
// settings show them: an arrangement that tows the airplane it belongs to ends after one level.
TEST(AirplaneServiceView, ATowedAirplaneBringsNoVehiclesOfItsOwn) {
    CFixtureLibrary library;
    SServiceAirplane airplane;
    CSODefServiceArr& arrangement = airplane.data->m_serviceArr;
    arrangement.entries.clear();
    const std::uint32_t self = airplane.data->m_objectInfo.Handle.GetId();
    arrangement.entries.push_back(Entry(2402, 24, CQM2DLocation(-60.0, 0.0, 0.0), true, {kTruck, self}));
    ASSERT_TRUE(
        library.Source().Add(*airplane.data));  // the library serves the airplane with this arrangement
    airplane.Build();
    CSODefServiceLayout& layout = *airplane.calc->GetServiceLayout();
    ASSERT_TRUE(layout.PlaceVehicles(false));
    const SSODefPlacedVehicle* placed = layout.FindPlaced(2402);
    ASSERT_NE(placed, nullptr);
    const auto* combination = dynamic_cast<const CSODefCalcCombination*>(placed->calc.get());
    ASSERT_NE(combination, nullptr);
    ASSERT_EQ(combination->GetUnits().size(), 2u);
    auto* towedAttr =
        dynamic_cast<CSODefAttrAirplane*>(combination->GetUnits().back()->GetModifiableAttributes());
    ASSERT_NE(towedAttr, nullptr);
    for (SSODefGadgetEntry& gadget : towedAttr->m_gadgets.m_entries) {
        gadget.showFlag = SSODefGadgetEntry::kShown;
    }
    ASSERT_FALSE(towedAttr->m_gadgets.m_entries.empty());

    CBlockDescriptor view;
    ASSERT_TRUE(CSODefCadAirplane(airplane.calc.get()).DrawServiceView(view, true));
    auto* towed = dynamic_cast<CSODefCalcAirplane*>(combination->GetUnits().back().get());
    ASSERT_NE(towed, nullptr);
    ASSERT_NE(towed->GetServiceLayout(), nullptr);
    EXPECT_TRUE(towed->GetServiceLayout()->GetPlaced().empty());
}

// Serves the sample's ground vehicles (trucks, trailers and combinations) as the built library
// would; `names` receives the names of the trucks and trailers by id.
void ServeSampleGroundVehicles(CTestLibrarySource& library, std::map<std::uint32_t, std::string>& names) {
    SLibrarySources sources;
    std::string error;
    ASSERT_TRUE(ReadLibrarySources(SampleLibrarySource(), sources, error)) << error;
    for (const STruckSource& source : sources.trucks) {
        names[static_cast<std::uint32_t>(source.id)] = source.name;
        auto data = std::make_unique<CSODefDataTruck>();
        ASSERT_TRUE(BuildTruck(source, sources.library, *data, error)) << error;
        ASSERT_TRUE(library.Add(*data));
    }
    for (const STrailerSource& source : sources.trailers) {
        names[static_cast<std::uint32_t>(source.id)] = source.name;
        auto data = std::make_unique<CSODefDataTrailer>();
        ASSERT_TRUE(BuildTrailer(source, sources.library, *data, error)) << error;
        ASSERT_TRUE(library.Add(*data));
    }
    for (const SCombinationSource& source : sources.combinations) {
        auto data = std::make_unique<CSODefDataCombination>();
        ASSERT_TRUE(BuildCombination(source, sources.library, *data, error)) << error;
        ASSERT_TRUE(library.Add(*data));
    }
}

TEST(AirplaneServiceView, SampleArrangementsDockEveryVehicle) {
    CTestLibrarySource library;
    std::map<std::uint32_t, std::string> names;  // what the library serves, by id
    ServeSampleGroundVehicles(library, names);
    for (const char* name : {"A320-200", "737-800", "787-8", "777-300ER", "A380-800"}) {
        SServiceAirplane airplane;
        airplane.data = sample_types::Airplane(name);
        airplane.Build();
        const CSODefCadAirplane cad(airplane.calc.get());
        CBlockDescriptor view;
        cad.DrawServiceView(view, true);
        CSODefServiceLayout& layout = *airplane.calc->GetServiceLayout();
        EXPECT_EQ(layout.GetPlaced().size(), airplane.data->m_serviceArr.entries.size()) << name;
        for (const SSODefPlacedVehicle& placed : layout.GetPlaced()) {
            EXPECT_NE(placed.calc, nullptr) << name << " " << placed.key;
            // Each vehicle is the one this test's library serves, never one an earlier test's
            // library served under the same id.
            std::vector<std::pair<std::uint32_t, const CSODefDataVehicle*>> units;
            if (placed.tempCombination) {
                for (const SCombinationUnit& unit : placed.tempCombination->GetUnits()) {
                    units.emplace_back(unit.id, unit.data.get());
                }
            } else {
                const SSODefServiceArrEntry& entry = airplane.data->m_serviceArr.FindEntry(placed.key);
                units.emplace_back(entry.objectIds.front().GetId(), placed.data.get());
            }
            for (const auto& [id, data] : units) {
                if (names.count(id) != 0) {
                    ASSERT_NE(data, nullptr) << name << " " << placed.key << " unit " << id;
                    EXPECT_EQ(data->m_objectInfo.Name, names[id])
                        << name << " " << placed.key << " unit " << id;
                }
            }
        }
        ExpectDocked(layout, name);
        // Every vehicle draws itself: no numbered strip.
        for (const CCadEntity& entity : view.GetEntities()) {
            EXPECT_NE(entity.GetGeometry().code, 20) << name;
        }
        WriteSvgIfAsked(view, name);
    }
}

// The body and rear-coupling matrices of every unit of a placed chain, in towing order.
std::vector<std::vector<double>> UnitMatrices(const SSODefPlacedVehicle& placed) {
    std::vector<std::vector<double>> matrices;
    const auto* combination = dynamic_cast<const CSODefCalcCombination*>(placed.calc.get());
    if (combination == nullptr) {
        return matrices;
    }
    for (const auto& unit : combination->GetUnits()) {
        for (const int type : {0, 4}) {
            const CMatrix3D& m = unit->GetPartMatrix(type);
            matrices.emplace_back(m.Data(), m.Data() + 16);
        }
    }
    return matrices;
}

// A point path along +x that bends by a radius to the left (0: straight), in 0.5 m legs.
std::vector<CQM2DPoint> ArcPath(double radius, double length) {
    std::vector<CQM2DPoint> path;
    for (int i = 0; i * 0.5 <= length; ++i) {
        const double s = i * 0.5;
        path.emplace_back(radius * std::sin(s / radius), radius * (1.0 - std::cos(s / radius)));
    }
    return path;
}

// A tug with its tow-bar towing the A380 along a point path from their docking place. On a 15 m arc
// no place of the A380's main gear lies on the path 31.88 m behind its nose gear (the arc is 30 m
// across): the step is refused as a whole, and the chain stands where it stood, at its docking place
// as it would stand without a path, the tow-bar's end on the nose gear, drawn with the unplaced disc;
// the placement keeps the step's outcome for the page. On a 60 m arc the chain follows its path and
// stands unmarked.
TEST(AirplaneServiceView, AChainThatCannotFollowItsPathStandsWholeWhereItStoodMarked) {
    CTestLibrarySource library;
    std::map<std::uint32_t, std::string> names;
    ServeSampleGroundVehicles(library, names);
    const std::unique_ptr<CSODefDataAirplane> towed = sample_types::Airplane("A380-800");
    towed->m_serviceArr.entries.clear();
    ASSERT_TRUE(library.Add(*towed));
    const std::uint32_t a380 = towed->m_objectInfo.Handle.GetId();
    SServiceAirplane airplane;
    CSODefServiceArr& arrangement = airplane.data->m_serviceArr;
    arrangement.entries.clear();
    const CQM2DLocation dock(-40.0, 0.0, 0.0);
    arrangement.entries.push_back(Entry(2401, 1, dock, false, {101, 118001, a380}));
    arrangement.entries.back().points = ArcPath(15.0, 90.0);
    arrangement.entries.push_back(Entry(2402, 1, dock, false, {101, 118001, a380}));
    arrangement.entries.push_back(
        Entry(2403, 1, CQM2DLocation(-40.0, 60.0, 0.0), false, {101, 118001, a380}));
    arrangement.entries.back().points = ArcPath(60.0, 90.0);
    airplane.Build();
    const CSODefCadAirplane cad(airplane.calc.get());
    CBlockDescriptor view;
    ASSERT_TRUE(cad.DrawServiceView(view, true));
    WriteSvgIfAsked(view, "tight_path");
    CSODefServiceLayout& layout = *airplane.calc->GetServiceLayout();

    const SSODefPlacedVehicle* tight = layout.FindPlaced(2401);
    const SSODefPlacedVehicle* straight = layout.FindPlaced(2402);
    const SSODefPlacedVehicle* followed = layout.FindPlaced(2403);
    ASSERT_TRUE(tight != nullptr && straight != nullptr && followed != nullptr);
    ASSERT_TRUE(tight->calc && straight->calc && followed->calc);
    EXPECT_EQ(tight->placement, EStepOutcome::kNoPathPoint);
    EXPECT_TRUE(tight->calc->IsUnplaced());
    EXPECT_EQ(straight->placement, EStepOutcome::kDone);
    EXPECT_FALSE(straight->calc->IsUnplaced());
    EXPECT_EQ(followed->placement, EStepOutcome::kDone);
    EXPECT_FALSE(followed->calc->IsUnplaced());

    // Where it stood: every unit as the chain without a path stands at the same docking place.
    const auto tightUnits = UnitMatrices(*tight);
    const auto straightUnits = UnitMatrices(*straight);
    ASSERT_EQ(tightUnits.size(), 6u);
    ASSERT_EQ(tightUnits.size(), straightUnits.size());
    for (std::size_t m = 0; m < tightUnits.size(); ++m) {
        for (std::size_t i = 0; i < 16; ++i) {
            EXPECT_NEAR(tightUnits[m][i], straightUnits[m][i], 1e-9) << "matrix " << m << " element " << i;
        }
    }
    // Whole: the tow-bar's end on the airplane's tow coupling, in both chains that stand.
    for (const SSODefPlacedVehicle* placed : {tight, followed}) {
        const auto* chain = dynamic_cast<const CSODefCalcCombination*>(placed->calc.get());
        ASSERT_NE(chain, nullptr);
        const auto* unit = dynamic_cast<const CSODefCalcAirplane*>(chain->GetUnits()[2].get());
        ASSERT_NE(unit, nullptr);
        const SSODefCoupling& coupling = towed->GetCoupling(true, 16);
        const CPoint3D hook = unit->GetAirplanePose().body.TransformPoint2D(
            CPoint2D(static_cast<double>(coupling.x), static_cast<double>(coupling.y)));
        const CPoint3D barEnd = chain->GetUnits()[1]->GetPartMatrix(4).GetTranslation();
        EXPECT_LT(std::hypot(hook.x - barEnd.x, hook.y - barEnd.y), 0.01) << placed->key;
    }
    // Marked: one red disc, about the tug of the chain that could not follow its path.
    std::vector<CPoint2D> discs;
    for (const CCadEntity& entity : view.GetEntities()) {
        if (entity.GetKind() == eArea && entity.GetFillStyle().colour == 0x0000FFu &&
            entity.GetFillStyle().code2 == 100u) {
            CBlockDescriptor one;
            one.AddEntity(entity);
            CQM2DPoint lo;
            CQM2DPoint hi;
            one.GetExtents(lo, hi);
            discs.emplace_back((lo.x + hi.x) / 2.0, (lo.y + hi.y) / 2.0);
        }
    }
    ASSERT_EQ(discs.size(), 1u);
    CMatrix3D tug = dynamic_cast<const CSODefCalcCombination&>(*tight->calc).GetUnits()[0]->GetPartMatrix(0);
    tug.Translate(tight->calc->GetData().GetValue(5, 16) / 2.0, 0.0, 0.0);
    EXPECT_NEAR(discs[0].x, tug.GetTranslation().x, 0.05);
    EXPECT_NEAR(discs[0].y, tug.GetTranslation().y, 0.05);
}

// An airplane's vehicles read ahead leave its service view nothing to read from the library: every
// vehicle its arrangement places, the units of the stored trains among them and a unit the library
// lacks are asked for before the view is drawn, and each only once.
TEST(AirplaneServiceView, VehiclesReadAheadLeaveTheViewNothingToRead) {
    CTestLibrarySource library;
    std::map<std::uint32_t, std::string> names;
    ServeSampleGroundVehicles(library, names);
    for (const char* name : {"A320-200", "737-800", "787-8", "777-300ER", "A380-800"}) {
        SServiceAirplane airplane;
        airplane.data = sample_types::Airplane(name);
        airplane.data->m_serviceArr.entries.push_back(
            Entry(901, 9, CQM2DLocation(-10.0, -8.0, 0.0), true, {kMissing}));
        ReadServiceVehiclesAhead(*airplane.data);
        const int readAhead = library.TotalReads();
        EXPECT_EQ(library.Loads(kMissing), 1) << name;

        airplane.Build();
        CBlockDescriptor view;
        CSODefCadAirplane(airplane.calc.get()).DrawServiceView(view, true);
        EXPECT_EQ(airplane.calc->GetServiceLayout()->GetPlaced().size(),
                  airplane.data->m_serviceArr.entries.size())
            << name;
        EXPECT_EQ(library.TotalReads(), readAhead) << name;
    }
    for (const auto& [id, vehicleName] : names) {
        EXPECT_LE(library.Loads(id), 1) << vehicleName;
    }
    EXPECT_EQ(library.Loads(2301), 1);  // the A320's stored baggage train
}

// The A320's baggage train is the sample's stored combination 2301, tractor x1 and dolly x2: three
// units, drawn as one train 2.87 + 2 x 3.90 = 10.67 m long (tractor front end to hitch, each dolly
// tow eye to rear end) whose rear end stands on the docking point and which faces the entry's
// heading (0: forward, so the train reaches 10.67 m ahead of the docking point).
TEST(AirplaneServiceView, TheA320BaggageTrainIsDrawnWithBothDollies) {
    CTestLibrarySource library;
    std::map<std::uint32_t, std::string> names;
    ServeSampleGroundVehicles(library, names);
    SServiceAirplane airplane;
    airplane.Build();
    for (SSODefGadgetEntry& gadget : airplane.attr.m_gadgets.m_entries) {
        if (gadget.id == 2301) {
            gadget.label = "Baggage train";  // the layer of the train's entities
        }
    }
    CBlockDescriptor view;
    ASSERT_TRUE(CSODefCadAirplane(airplane.calc.get()).DrawServiceView(view, true));
    const SSODefServiceArrEntry& entry = airplane.data->m_serviceArr.FindEntry(2301);
    ASSERT_EQ(entry.objectIds.size(), 1u);
    EXPECT_EQ(entry.objectIds.front().GetId(), 2301u);
    EXPECT_TRUE(entry.rearAttach);
    EXPECT_NEAR(entry.location.heading, 0.0, 1e-9);

    const SSODefPlacedVehicle* placed = airplane.calc->GetServiceLayout()->FindPlaced(2301);
    ASSERT_NE(placed, nullptr);
    const auto* train = dynamic_cast<const CSODefCalcCombination*>(placed->calc.get());
    ASSERT_NE(train, nullptr);
    EXPECT_EQ(train->GetUnits().size(), 3u);
    const auto* data = dynamic_cast<const CSODefDataCombination*>(&train->GetData());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->CountUnits(false), 3);
    EXPECT_EQ(data->CountUnits(true), 5);

    // The train's entities lie on the layer its label names.
    CQM2DPoint lo(1e9, 1e9);
    CQM2DPoint hi(-1e9, -1e9);
    int entities = 0;
    for (const CCadEntity& entity : view.GetEntities()) {
        if (entity.GetLayerText() == "Baggage train") {
            CBlockDescriptor one;
            one.AddEntity(entity);
            CQM2DPoint a;
            CQM2DPoint b;
            one.GetExtents(a, b);
            lo = CQM2DPoint(std::fmin(lo.x, a.x), std::fmin(lo.y, a.y));
            hi = CQM2DPoint(std::fmax(hi.x, b.x), std::fmax(hi.y, b.y));
            ++entities;
        }
    }
    ASSERT_GT(entities, 0);
    EXPECT_NEAR(hi.x - lo.x, 10.67, 0.01);
    EXPECT_NEAR(lo.x, entry.location.x, 0.01);
    EXPECT_NEAR(hi.y - lo.y, 1.8, 0.01);  // as wide as a dolly
}

// The articulation angles of an arrangement entry reach every unit of a stored combination, each
// copy of an entry counted: the baggage train has five steerable parts (the tractor and two axle
// groups per dolly), so angles of 0.1 at each of its four joints turn the tractor 0.4 against the
// last dolly's rear group, which stands on the docking point with the entry's heading. An entry
// with fewer angles is filled up with straight joints.
TEST(AirplaneServiceView, ArticulationAnglesReachEveryUnitOfAStoredTrain) {
    CTestLibrarySource library;
    std::map<std::uint32_t, std::string> names;
    ServeSampleGroundVehicles(library, names);
    struct SCase {
        const char* name;
        std::vector<double> angles;  // the first belongs to the tractor itself
        double turn;                 // tractor heading less the rear group's heading
    } const cases[] = {
        {"every joint", {0.0, 0.1, 0.1, 0.1, 0.1}, 0.4},
        {"the first joint, the rest filled up straight", {0.0, 0.1}, 0.1},
    };
    for (const SCase& c : cases) {
        SServiceAirplane airplane;
        CSODefServiceArr& arrangement = airplane.data->m_serviceArr;
        arrangement.entries.clear();
        SSODefServiceArrEntry entry = Entry(2301, 2, CQM2DLocation(-20.0, -12.0, 0.3), true, {2301});
        for (const double angle : c.angles) {
            entry.angles.emplace_back().SetRadians(angle);
        }
        arrangement.entries.push_back(entry);
        airplane.Build();
        ASSERT_TRUE(airplane.calc->GetServiceLayout()->PlaceVehicles(false)) << c.name;
        const SSODefPlacedVehicle* placed = airplane.calc->GetServiceLayout()->FindPlaced(2301);
        ASSERT_NE(placed, nullptr) << c.name;
        ASSERT_NE(placed->calc, nullptr) << c.name;
        ASSERT_EQ(dynamic_cast<const CSODefCalcCombination&>(*placed->calc).GetUnits().size(), 3u) << c.name;
        SPartPose tractor;
        SPartPose rear;
        ASSERT_TRUE(placed->calc->GetPose(16, tractor)) << c.name;
        ASSERT_TRUE(placed->calc->GetPose(49, rear)) << c.name;  // the second dolly's rear group
        EXPECT_NEAR(std::remainder(rear.plan.GetAngleZ() - 0.3, 2.0 * std::numbers::pi), 0.0, 1e-6) << c.name;
        EXPECT_NEAR(std::fabs(std::remainder(tractor.plan.GetAngleZ() - rear.plan.GetAngleZ(),
                                             2.0 * std::numbers::pi)),
                    c.turn, 1e-6)
            << c.name;
    }
}

// A stored combination naming a unit the library does not have is no vehicle at all: its entry
// keeps its record without a calculation, the placement reports the failure and nothing is drawn
// for it (the neighbours of the missing unit are not coupled to each other).
TEST(AirplaneServiceView, AStoredCombinationWithAnUnknownUnitFailsAsAWhole) {
    CFixtureLibrary library;
    CSODefDataCombination stored;
    stored.m_objectInfo.Handle = CVehHandle(2399);
    stored.m_objectInfo.Name = "Truck, missing unit, trailer";
    stored.AppendLibraryUnit(kTruck, 1);
    stored.AppendLibraryUnit(kMissing, 1);
    stored.AppendLibraryUnit(kTrailer, 1);
    ASSERT_TRUE(library.Source().Add(stored));
    EXPECT_EQ(CreateCalc(stored), nullptr);

    CSODefServiceArr arrangement;
    arrangement.entries.push_back(Entry(2399, 2, CQM2DLocation(0.0, 0.0, 0.0), true, {2399}));
    arrangement.entries.push_back(Entry(501, 5, CQM2DLocation(-5.0, 8.0, 0.3), true, {kTruck}));
    CSODefAttrGadgetList gadgets;
    gadgets.m_entries.push_back(Gadget(2399, true));
    gadgets.m_entries.push_back(Gadget(501, true));
    gadgets.m_entries.front().label = "chain";
    CSODefServiceLayout layout(&arrangement, &gadgets);
    EXPECT_FALSE(layout.PlaceVehicles(false));
    const SSODefPlacedVehicle* placed = layout.FindPlaced(2399);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->calc, nullptr);
    ASSERT_NE(layout.FindPlaced(501), nullptr);
    EXPECT_NE(layout.FindPlaced(501)->calc, nullptr);

    CBlockDescriptor view;
    EXPECT_TRUE(CollectGadgetDrawings(layout, view, true, false));
    EXPECT_FALSE(view.IsEmpty());  // the other entry
    for (const CCadEntity& entity : view.GetEntities()) {
        EXPECT_NE(entity.GetLayerText(), "chain");
        EXPECT_NE(entity.GetGeometry().code, 20);  // no strip either
    }
}

// A tug towing an airplane, docked by its rear, stands with its rear end, the airplane's tail, on
// the docking point, as a ground vehicle's rear end would; the tug stands ahead of the airplane.
TEST(AirplaneServiceView, ATowedAirplaneDockedByItsRearHasItsTailOnTheDockingPoint) {
    CFixtureLibrary library;
    // Towed at its nose gear, where the tool puts the airplane's tow coupling.
    const std::unique_ptr<CSODefDataAirplane> towed = sample_types::Airplane("737-800");
    towed->m_serviceArr.entries.clear();
    ASSERT_TRUE(library.Source().Add(*towed));
    for (const double heading : {0.0, 0.4, -2.0}) {
        SServiceAirplane airplane;
        CSODefServiceArr& arrangement = airplane.data->m_serviceArr;
        arrangement.entries.clear();
        const CQM2DLocation docking(-60.0, 5.0, heading);
        arrangement.entries.push_back(
            Entry(2402, 24, docking, true, {kTruck, towed->m_objectInfo.Handle.GetId()}));
        airplane.Build();
        ASSERT_TRUE(airplane.calc->GetServiceLayout()->PlaceVehicles(false));
        const SSODefPlacedVehicle* placed = airplane.calc->GetServiceLayout()->FindPlaced(2402);
        ASSERT_NE(placed, nullptr);
        const auto* chain = dynamic_cast<const CSODefCalcCombination*>(placed->calc.get());
        ASSERT_NE(chain, nullptr);
        ASSERT_EQ(chain->GetUnits().size(), 2u);
        const auto* airplaneUnit = dynamic_cast<const CSODefCalcAirplane*>(chain->GetUnits().back().get());
        ASSERT_NE(airplaneUnit, nullptr);
        // The tail end lies the overall length behind the nose tip (code 17: its frame x).
        const double tailX = towed->GetValue(17, 16) - towed->GetValue(10, 16);
        const CMatrix3D& body = airplaneUnit->GetAirplanePose().body;
        const CPoint3D tail = body.TransformPoint2D(CPoint2D(tailX, 0.0));
        EXPECT_NEAR(tail.x, docking.x, 1e-3) << heading;
        EXPECT_NEAR(tail.y, docking.y, 1e-3) << heading;
        EXPECT_NEAR(std::remainder(body.GetAngleZ() - heading, 2.0 * std::numbers::pi), 0.0, 1e-6) << heading;
        // The tug tows from ahead of the nose gear, where the airplane's tow coupling is.
        const CPoint3D tug = chain->GetUnits().front()->GetPartMatrix(0).GetTranslation();
        const CPoint3D noseGear = airplaneUnit->GetAirplanePose().noseGear.GetTranslation();
        EXPECT_GT((tug.x - noseGear.x) * std::cos(heading) + (tug.y - noseGear.y) * std::sin(heading), 0.0)
            << heading;
    }
}

TEST(AirplaneServiceView, ReadOnlyDrawingDrawsNothing) {
    SServiceAirplane airplane;
    airplane.Build();
    const CSODefCalcAirplane& readOnly = *airplane.calc;
    const CSODefCadAirplane cad(&readOnly);
    CBlockDescriptor view;
    view.AddLineXY(SCadStyle(), "", 0.0, 0.0, 1.0, 1.0);
    EXPECT_FALSE(cad.DrawServiceView(view, true));
    EXPECT_EQ(view.GetCount(), 1u);
}

// The block-reference view places the vehicles around the current pose and leaves the layout as it
// found it, so the service view drawn next moves no vehicle twice.
TEST(AirplaneServiceView, BlockReferenceViewAddsTheVehiclesAroundTheCurrentPose) {
    CFixtureLibrary library;
    SServiceAirplane airplane;
    CSODefServiceArr& arrangement = airplane.data->m_serviceArr;
    arrangement.entries.clear();
    arrangement.entries.push_back(Entry(501, 5, CQM2DLocation(-5.0, 8.0, 0.3), true, {kTruck}));
    airplane.Build();
    airplane.calc->ApplyTransform(CQM2DLocation(100.0, 0.0, 0.0).GetMatrix());
    const CSODefCalcAirplane& readOnly = *airplane.calc;

    CBlockDescriptor withVehicles;
    ASSERT_TRUE(CSODefCadAirplane(airplane.calc.get()).DrawBlockReferenceView(withVehicles));
    CBlockDescriptor withoutVehicles;
    ASSERT_TRUE(CSODefCadAirplane(&readOnly).DrawBlockReferenceView(withoutVehicles));
    ASSERT_GT(withVehicles.GetCount(), withoutVehicles.GetCount());

    CSODefServiceLayout& layout = *airplane.calc->GetServiceLayout();
    EXPECT_TRUE(layout.GetPlaced().empty());
    EXPECT_TRUE(layout.GetBasePose().IsIdentity());

    // The vehicle's entities follow the airplane's inserts, placed around the moved airplane.
    const std::size_t inserts = 3 + airplane.calc->GetAirplanePose().gearGroups.size();
    const std::size_t vehicleCount = withVehicles.GetCount() - withoutVehicles.GetCount();
    ASSERT_GE(withVehicles.GetCount(), inserts + vehicleCount);
    for (std::size_t i = inserts; i < inserts + vehicleCount; ++i) {
        // The fixture truck carries the block-reference flag: its layers come as placed inserts.
        const CCadEntity& entity = withVehicles.GetEntity(static_cast<int>(i));
        ASSERT_EQ(entity.GetKind(), eInsert) << i;
        EXPECT_GT(entity.GetGeometry().insert.matrix[3], 80.0) << i;
        EXPECT_LT(entity.GetGeometry().insert.matrix[3], 110.0) << i;
    }
}

}  // namespace
