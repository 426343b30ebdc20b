// Stored drawings of a data object turned into cached CAD blocks and polylines.
#include <gtest/gtest.h>

#include "vehicles/library/data_helicopter.h"
#include "vehicles/library/drawing_blocks.h"
#include "vehicles/library/entity_ref.h"
#include "vehicles/library/testing/peers.h"

namespace {

SSODefDrawingPrim Prim(int kind, std::initializer_list<float> numbers, std::string text = {}) {
    SSODefDrawingPrim prim;
    prim.kind = kind;
    std::copy(numbers.begin(), numbers.end(), prim.p.begin());
    prim.text = std::move(text);
    return prim;
}

std::vector<ECadKind> KindsOf(const CBlockDescriptor& block) {
    std::vector<ECadKind> kinds;
    for (const CCadEntity& entity : block.GetEntities()) {
        kinds.push_back(entity.GetKind());
    }
    return kinds;
}

}  // namespace

TEST(DrawingBlocks, EveryPrimitiveKindBecomesItsEntity) {
    CSODefDataHelicopter data;
    SSODefDrawingElem& element = data.m_drawings.AddElement(1);
    element.primitives.prims = {Prim(1, {0, 0, 10, 0}),
                                Prim(2, {10, 0, 12, 2, 10, 4}),
                                Prim(3, {5, 2, 1}),
                                Prim(4, {5, 2, 3, 1, 0, 0, 3.14159f}),
                                Prim(5, {1, 1, 0, 0.5f, -1}, "L"),
                                Prim(5, {1, 1, 0, 0.5f, 4}, "Box"),
                                Prim(5, {1, 1, 0, 0.5f, -2}, "R"),
                                Prim(5, {1, 1, 0, 0.5f, 0}, "C"),
                                Prim(9, {1, 1}),
                                Prim(1, {0, 4, 10, 4})};
    const CBlockDescriptor& block = data.GetDrawing(1, 201);
    EXPECT_EQ(KindsOf(block),
              (std::vector<ECadKind>{eLine, eArc, eCircle, eEllipse, eText, eText, eText, eText, eLine}));
    // The stored width picks the alignment: -1 left, -2 right, 0 centred, anything else a box.
    const struct {
        int entity;
        const char* text;
        double width;
    } texts[] = {{4, "L", kCadTextLeftAligned},
                 {5, "Box", 4.0},
                 {6, "R", kCadTextRightAligned},
                 {7, "C", kCadTextCentred}};
    for (const auto& t : texts) {
        const CCadEntity& entity = block.GetEntity(t.entity);
        EXPECT_EQ(entity.GetText(), t.text);
        EXPECT_EQ(entity.GetGeometry().text.width, t.width) << t.text;
    }
    CQM2DPoint lo, hi;
    block.GetExtents(lo, hi);
    EXPECT_LE(lo.x, 0.0);
    EXPECT_NEAR(hi.x, 12.0, 1e-6);
    EXPECT_NEAR(hi.y, 4.0, 1e-6);
    EXPECT_EQ(&data.GetDrawing(1, 201), &block);   // built once
    EXPECT_TRUE(data.GetDrawing(1, 5).IsEmpty());  // no such element: the empty block, nothing cached
    EXPECT_EQ(SDataObjectPeer::GetDrawingCacheSize(data), 1u);
    // The kept extents are the block's, bit for bit, on every request; an absent drawing measures
    // as the empty block does and is not cached.
    for (int round = 0; round < 2; ++round) {
        CQM2DPoint keptLo, keptHi;
        data.GetDrawingExtents(1, 201, keptLo, keptHi);
        EXPECT_EQ(keptLo.x, lo.x);
        EXPECT_EQ(keptLo.y, lo.y);
        EXPECT_EQ(keptHi.x, hi.x);
        EXPECT_EQ(keptHi.y, hi.y);
        EXPECT_EQ(keptHi.GetFlags(), hi.GetFlags());
    }
    CQM2DPoint emptyLo, emptyHi, absentLo, absentHi;
    CBlockDescriptor::Empty().GetExtents(emptyLo, emptyHi);
    data.GetDrawingExtents(1, 5, absentLo, absentHi);
    EXPECT_EQ(absentHi.GetFlags(), emptyHi.GetFlags());
    EXPECT_EQ(absentHi.y, emptyHi.y);
    EXPECT_EQ(SDataObjectPeer::GetDrawingCacheSize(data), 1u);
}

TEST(DrawingBlocks, KindZeroEndsTheDrawing) {
    CSODefDataHelicopter data;
    data.m_drawings.AddElement(2).primitives.prims = {Prim(1, {0, 0, 1, 0}), Prim(0, {}),
                                                      Prim(1, {1, 0, 2, 0})};
    EXPECT_EQ(data.GetDrawing(2, 201).GetCount(), 1u);
    const CCadPolyLine& path = data.GetDrawingPolylines(2, 201);
    EXPECT_EQ(path.GetSegmentCount(), 1u);
}

TEST(DrawingBlocks, PolylinesJoinWithinTolerance) {
    const struct {
        const char* name;
        float gap;
        bool joins;
    } cases[] = {{"joint 0.005 apart", 0.005f, true}, {"joint 0.02 apart", 0.02f, false}};
    for (const auto& c : cases) {
        CSODefDataHelicopter data;
        data.m_drawings.AddElement(3).primitives.prims = {Prim(1, {2, 1, 5, 1}),
                                                          Prim(1, {5 + c.gap, 1, 5, 4})};
        const CCadPolyLine& path = data.GetDrawingPolylines(3, 201);
        EXPECT_EQ(path.GetSegmentCount(), c.joins ? 2u : 0u) << c.name;
        EXPECT_EQ(SDataObjectPeer::GetDrawingCacheSize(data), c.joins ? 1u : 0u) << c.name;
        if (c.joins) {
            CPoint2D start, last;
            ASSERT_TRUE(path.GetPoint(0, start));
            ASSERT_TRUE(path.GetPoint(2, last));
            EXPECT_EQ(start, CPoint2D(2, 1));  // the first primitive's start is the origin
            EXPECT_NEAR(last.x, 5.0, 1e-6);
            EXPECT_NEAR(last.y, 4.0, 1e-6);
        }
    }
}

TEST(DrawingBlocks, OneEntryHoldsPolylineAndBlockAndKind100Closes) {
    // One outline, stored as element (4, 201) and, with its kind byte changed, as the closed
    // outline (4, 100).
    CSODefDrawingStore built;
    built.AddElement(4).primitives.prims = {Prim(1, {0, 0, 4, 0}), Prim(2, {4, 0, 5, 1, 4, 2}),
                                            Prim(1, {4, 2, 0, 2})};
    CSODefArchive ar;
    ASSERT_TRUE(built.Write(ar));
    std::vector<std::uint8_t> bytes = ar.GetBuffer();
    CSODefDataHelicopter data;
    CSODefArchive open(bytes.data(), bytes.size());
    ASSERT_TRUE(data.m_drawings.Read(open));

    EXPECT_EQ(data.GetDrawingPolylines(4, 201).GetSegmentCount(), 3u);
    EXPECT_EQ(data.GetDrawing(4, 201).GetCount(), 3u);
    EXPECT_EQ(SDataObjectPeer::GetDrawingCacheSize(data), 1u);  // one entry holds both

    bytes[8] = 100;  // the element's kind byte
    CSODefDataHelicopter withClosed;
    CSODefArchive closedAgain(bytes.data(), bytes.size());
    ASSERT_TRUE(withClosed.m_drawings.Read(closedAgain));
    const CCadPolyLine& outline = withClosed.GetDrawingPolylines(4, 100);
    ASSERT_EQ(outline.GetSegmentCount(), 4u);  // closed back to its start
    CPoint2D last;
    ASSERT_TRUE(outline.GetPoint(4, last));
    EXPECT_EQ(last, CPoint2D(0, 0));
}

TEST(DrawingBlocks, EntityReferenceNamesInserts) {
    CBlockDescriptor block;
    const CSODefEntityRef reference(CVehHandle(4711), 3, 5);
    block.AddInsert(CQM2DLocation(1, 2, 0), reference, "", SCadStyle{}, 1.0);
    ASSERT_EQ(block.GetCount(), 1u);
    EXPECT_EQ(block.GetEntities()[0].GetKind(), eInsert);
    // The insert is named by the reference's text: library handle 4711, element 3, view 5.
    EXPECT_STREQ(block.GetEntities()[0].GetGeometry().insert.name, "2.4711.3.5");
}
