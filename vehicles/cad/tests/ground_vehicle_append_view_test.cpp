// A ground vehicle's full view drawn after the entities a block holds already must add exactly what
// the view draws into an empty block, leave the earlier entities alone and take back what a failing
// view added; and the block truncation it relies on.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "geometry/testing/block_dump.h"
#include "testing/same_bytes.h"
#include "vehicles/cad/cad_combination.h"
#include "vehicles/cad/cad_trailer.h"
#include "vehicles/cad/cad_truck.h"
#include "vehicles/cad/tests/ground_drawing_fixtures.h"
#include "vehicles/library/testing/test_library_source.h"

namespace {

using namespace drawing_fixture;

// Draws each ground vehicle case twice, once into an empty block with DrawFullView and once with
// AppendFullView into a block that already holds one green line. Both blocks are dumped to bytes
// and compared: the first entity against a dump taken before the append, and everything after it
// against the empty-block drawing. Range slices a block into a new block so each part can be
// dumped on its own. SFixtureUnits must exist before any SCombination, because the combinations
// name their units only by handle and find them among what the fixture put in the test library. A
// second test drives TruncateBlock on a four-line block.
constexpr std::uint32_t kTruck = 601;
constexpr std::uint32_t kBareTruck = 602;      // no stored drawings: its plan view fails
constexpr std::uint32_t kFillOnlyTruck = 603;  // draws its fill, then fails for want of details
constexpr std::uint32_t kTrailer = 301;

// The entities [first, end) of the block (end 0: to the last), as a block of their own.
CBlockDescriptor Range(const CBlockDescriptor& block, std::size_t first, std::size_t end = 0) {
    CBlockDescriptor range;
    for (std::size_t i = first; i < (end == 0 ? block.GetCount() : end); ++i) {
        range.AddEntity(block.GetEntities()[i]);
    }
    return range;
}

// Both bare and fillOnly start as the same two-axle fixture truck and differ only in their handles
// and stored drawings. fillOnly is never added to the library because only the single-truck cases
// draw it.
struct SFixtureUnits {
    CTestLibrarySource library;
    std::unique_ptr<CSODefDataTruck> truck = DrawnTruck(kTruck);
    std::unique_ptr<CSODefDataTrailer> trailer = DrawnTrailer(kTrailer);
    std::unique_ptr<CSODefDataTruck> bare = ground_fixture::MakeTwoAxleTruck();
    std::unique_ptr<CSODefDataTruck> fillOnly = ground_fixture::MakeTwoAxleTruck();
    SFixtureUnits() {
        bare->m_objectInfo.Handle = CVehHandle(kBareTruck);
        fillOnly->m_objectInfo.Handle = CVehHandle(kFillOnlyTruck);
        // One stored box spanning x -1 to 5 and y -1.2 to 1.2 gives the fill something to draw
        // before the missing drawings make the view fail.
        Store(*fillOnly, {Box(1, 100, -1.0, -1.2, 5.0, 1.2)});
        EXPECT_TRUE(library.Add(*truck));
        EXPECT_TRUE(library.Add(*trailer));
        EXPECT_TRUE(library.Add(*bare));
    }
};

// Adds one of each handle, in order, then builds the calc from the finished data. Prepare runs on
// the combination's attribute object. The dynamic_cast result is dereferenced directly, so those
// attributes must be truck-and-trailer attributes.
struct SCombination {
    CSODefDataTempCombination data;
    std::unique_ptr<CSODefCalcCombination> calc;
    explicit SCombination(std::initializer_list<std::uint32_t> units) {
        for (std::uint32_t id : units) {
            EXPECT_TRUE(data.AddUnits(CVehHandle(id), 1));
        }
        calc = std::make_unique<CSODefCalcCombination>(data, 0);
        Prepare(*dynamic_cast<CSODefAttrTruckAndTrailer*>(calc->GetModifiableAttributes()), 1, true, true);
    }
};

TEST(GroundVehicleAppendedView, AddsWhatTheViewDrawsIntoAnEmptyBlock) {
    SFixtureUnits units;
    CSODefAttrTruckAndTrailer truckPlanAttr;
    Prepare(truckPlanAttr, 1, true, true);
    CSODefCalcTruck truckPlan(*units.truck, truckPlanAttr);
    CSODefAttrTruckAndTrailer truckSideAttr;
    Prepare(truckSideAttr, 3, true, true);
    CSODefCalcTruck truckSide(*units.truck, truckSideAttr);
    CSODefAttrTruckAndTrailer bareAttr;
    Prepare(bareAttr, 1, true, true);
    CSODefCalcTruck bareTruck(*units.bare, bareAttr);
    CSODefCalcTruck fillOnlyTruck(*units.fillOnly, bareAttr);
    CSODefAttrTruckAndTrailer trailerAttr;
    Prepare(trailerAttr, 1, true, true);
    trailerAttr.SetItemStyle(1, SCadStyle(0x102030, 0));  // details
    CSODefCalcTrailer trailer(*units.trailer, trailerAttr);
    // By its case name, 116000 is the tow-bar between the truck and the trailer.
    SCombination train({kTruck, 116000, kTrailer});
    SCombination broken({kTruck, kBareTruck, kTrailer});  // the second unit fails

    struct Case {
        const char* name;
        // A factory rather than one object, so each of the two drawings per expand value starts
        // from a newly made drawing.
        std::function<std::unique_ptr<CSODefCadGroundVehicle>()> make;
        bool result;
        bool leavesNothing = false;  // a failing plan view adds nothing
    };
    const Case cases[] = {
        {"truck plan", [&] { return std::make_unique<CSODefCadTruck>(truckPlan); }, true},
        {"truck side elevation", [&] { return std::make_unique<CSODefCadTruck>(truckSide); }, true},
        {"truck without drawings", [&] { return std::make_unique<CSODefCadTruck>(bareTruck); }, false, true},
        {"truck failing after its fill", [&] { return std::make_unique<CSODefCadTruck>(fillOnlyTruck); },
         false, true},
        {"two-group trailer plan", [&] { return std::make_unique<CSODefCadTrailer>(trailer); }, true},
        {"tug, tow-bar and trailer", [&] { return std::make_unique<CSODefCadCombination>(*train.calc); },
         true},
        {"combination with a failing unit",
         [&] { return std::make_unique<CSODefCadCombination>(*broken.calc); }, false},
    };
    // Every case runs with expand both on and off, and the appended tail must match the
    // empty-block drawing in both.
    for (const Case& c : cases) {
        for (bool expand : {true, false}) {
            CBlockDescriptor alone;
            EXPECT_EQ(c.make()->DrawFullView(alone, expand), c.result) << c.name;
            // Failing cases without this flag may still leave entities, such as the units drawn
            // before the broken one. The append check below then requires the same leftovers after
            // the line.
            if (c.leavesNothing) {
                EXPECT_TRUE(alone.IsEmpty()) << c.name;
            }

            CBlockDescriptor after;
            // The one line placed first makes every appended entity start at index 1. Range can
            // then split the block at 1.
            after.AddLineXY(SCadStyle(0x00FF00, 0), "before", 0.0, 0.0, 1.0, 1.0);
            const std::string before = DumpBlock(after);
            EXPECT_EQ(c.make()->AppendFullView(after, expand), c.result) << c.name;
            // Asserted before slicing, so Range(after, 0, 1) never reads past an empty block.
            ASSERT_GE(after.GetCount(), 1u) << c.name;
            EXPECT_SAME_BYTES(DumpBlock(Range(after, 0, 1)), before) << c.name;
            EXPECT_SAME_BYTES(DumpBlock(Range(after, 1)), DumpBlock(alone)) << c.name << " expand " << expand;
        }
    }
}

TEST(GroundVehicleAppendedView, TruncateKeepsTheFirstEntitiesAndTheBlockState) {
    CBlockDescriptor block;
    for (int i = 0; i < 4; ++i) {
        const double x = static_cast<double>(i);
        block.AddLineXY(SCadStyle(0x0000FF, 0), "layer", x, 0.0, x + 1.0, 1.0);
    }
    block.SetFlags(5);
    // Copies of the first two entities, taken before truncation, are what a cut to 2 must leave
    // byte for byte.
    CBlockDescriptor expected;
    expected.AddEntity(block.GetEntities()[0]);
    expected.AddEntity(block.GetEntities()[1]);

    // A count of 6 on a four-entity block is past the end, so the block keeps all 4.
    TruncateBlock(block, 6);  // beyond the count: nothing changes
    EXPECT_EQ(block.GetCount(), 4u);
    TruncateBlock(block, 2);
    ASSERT_EQ(block.GetCount(), 2u);
    EXPECT_SAME_BYTES(DumpBlock(Range(block, 0)), DumpBlock(expected));
    // Kept entities keep their own flag words: the block's is not stamped on them again.
    EXPECT_EQ(block.GetEntities()[0].GetFlags(), 0u);
    EXPECT_EQ(block.GetFlags(), 5);
    // Truncating to 0 empties the entity list while the block-level flag word set to 5 stays.
    TruncateBlock(block, 0);
    EXPECT_TRUE(block.IsEmpty());
    EXPECT_EQ(block.GetFlags(), 5);
}

}  // namespace
