#include "vehicles/cad/gadget_jetblast.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "vehicles/library/entity_ref.h"
#include "vehicles/library/object_info.h"

namespace {

class CStoredDrawings : public CSODefGadgetCadCallb {
public:
    const CBlockDescriptor& GetStoredDrawing(int elementId, int kind, bool* found) const override {
        const auto it = drawings.find({elementId, kind});
        *found = it != drawings.end() && !it->second.IsEmpty();
        return it != drawings.end() ? it->second : CBlockDescriptor::Empty();
    }
    const CSODefObjectInfo* GetObjectHandle() const override { return &info; }

    std::map<std::pair<int, int>, CBlockDescriptor> drawings;
    CSODefObjectInfo info;
};

SSODefJetBlastEntry Entry(int setting, int subIndex, int elementId) {
    SSODefJetBlastEntry entry;
    entry.SetKey(static_cast<std::uint16_t>(setting | (subIndex << 4)));
    entry.head[2] = static_cast<std::uint8_t>(elementId & 0xFF);
    entry.head[3] = static_cast<std::uint8_t>(elementId >> 8);
    return entry;
}

// A contour about the x axis: one chain from (0, w) around the far end to (0, -w).
CBlockDescriptor UContour(double length, double w) {
    CBlockDescriptor block;
    block.AddLine(CQM2DPoint(0, w), CQM2DPoint(length, w), SCadStyle(), "");
    block.AddArc(CQM2DPoint(length, w), CQM2DPoint(length, -w), CQM2DPoint(length + w, 0), SCadStyle(), "");
    block.AddLine(CQM2DPoint(length, -w), CQM2DPoint(0, -w), SCadStyle(), "");
    return block;
}

CSODefStyleSet Request(int kind, int type, int fillLevel) {
    CSODefStyleSet request;
    request.m_state = kind;
    request.m_code = type;
    request.m_value = static_cast<std::int16_t>(fillLevel);
    request.m_text = "JB";
    for (std::size_t i = 0; i < request.m_styles.size(); ++i) {
        request.m_styles[i] = SCadStyle(0x100u + static_cast<std::uint32_t>(i), 0);
    }
    return request;
}

int Count(const CBlockDescriptor& block, ECadKind kind) {
    int n = 0;
    for (const CCadEntity& e : block.GetEntities()) {
        n += e.GetKind() == kind ? 1 : 0;
    }
    return n;
}

struct Fixture {
    CStoredDrawings owner;
    CSODefJetBlastTable table;
    Fixture() {
        owner.info.Handle = CVehHandle(4711);
        owner.drawings[{300, 5}] = UContour(40.0, 3.0);
        owner.drawings[{301, 5}] = UContour(60.0, 5.0);
        table.entries = {Entry(1, 0, 300), Entry(1, 9, 301), Entry(2, 1, 302)};
    }
};

}  // namespace

TEST(JetBlastGadget, KindAndTypeSelectWhatIsDrawn) {
    Fixture f;
    const CSODefGadgetCadJetblast gadget(f.table, f.owner);
    CBlockDescriptor target;
    EXPECT_TRUE(gadget.Draw(target, Request(1, 1, 255), true));  // only kind 2 draws
    EXPECT_TRUE(target.IsEmpty());
    EXPECT_TRUE(gadget.Draw(target, Request(2, 3, 255), true));  // no entries of type 3
    EXPECT_TRUE(target.IsEmpty());
    EXPECT_FALSE(gadget.Draw(target, Request(2, 2, 255), true));  // contour 302 is not stored
    EXPECT_TRUE(target.IsEmpty());

    ASSERT_TRUE(gadget.Draw(target, Request(2, 1, 255), true));
    ASSERT_EQ(target.GetCount(), 6u);
    EXPECT_EQ(target.GetEntity(0).GetPenStyle().colour, 0x100u);  // sub-index 0
    EXPECT_EQ(target.GetEntity(3).GetPenStyle().colour, 0u);      // sub-index 9: default style
    EXPECT_EQ(target.GetEntity(3).GetPenStyle().mode, -1);
    for (const CCadEntity& e : target.GetEntities()) {
        EXPECT_EQ(e.GetLayerText(), "JB");
    }
}

TEST(JetBlastGadget, OutlinesOnlyByReferenceGiveOneNamedInsertPerEntry) {
    Fixture f;
    CBlockDescriptor target;
    ASSERT_TRUE(CSODefGadgetCadJetblast(f.table, f.owner).Draw(target, Request(2, 1, 255), false));
    ASSERT_EQ(target.GetCount(), 2u);
    const std::string name = target.GetEntity(0).GetGeometry().insert.name;
    EXPECT_EQ(name, CSODefEntityRef(CVehHandle(4711), 300, 5).m_text);
    EXPECT_EQ(target.GetEntity(0).GetPenStyle().colour, 0x100u);
}

TEST(JetBlastGadget, FillLevelBelowOutlinesAddsSurfacesUnderTheDarkContour) {
    Fixture f;
    const CSODefGadgetCadJetblast gadget(f.table, f.owner);
    CBlockDescriptor expanded;
    ASSERT_TRUE(gadget.Draw(expanded, Request(2, 1, 100), true));
    EXPECT_EQ(Count(expanded, eArea), 2);
    EXPECT_EQ(Count(expanded, eLine) + Count(expanded, eArc), 6);
    for (const CCadEntity& e : expanded.GetEntities()) {
        if (e.GetKind() == eArea) {
            EXPECT_EQ(e.GetFillStyle().code2, 0u);  // expanded: the request style unchanged
        } else {
            EXPECT_EQ(e.GetPenStyle().colour, 0x050505u);
            EXPECT_EQ(e.GetPenStyle().mode, 1);
        }
    }
    CQM2DPoint lo;
    CQM2DPoint hi;

    CBlockDescriptor referenced;
    ASSERT_TRUE(gadget.Draw(referenced, Request(2, 1, 100), false));
    EXPECT_EQ(Count(referenced, eInsert), 2);
    ASSERT_EQ(Count(referenced, eArea), 2);
    for (const CCadEntity& e : referenced.GetEntities()) {
        if (e.GetKind() == eArea) {
            EXPECT_EQ(e.GetFillStyle().code2, 100u);
        }
    }
}

TEST(JetBlastGadget, SurfacesFromOneSidedCrossingAndBrokenChains) {
    // One U chain crossing the axis: one area spanning the contour.
    CBlockDescriptor one;
    CSODefGadgetCadJetblast::BuildSurface(one, UContour(40.0, 3.0), SCadStyle(7, 0));
    ASSERT_EQ(one.GetCount(), 1u);
    CQM2DPoint lo;
    CQM2DPoint hi;
    one.GetExtents(lo, hi);
    EXPECT_NEAR(hi.x, 43.0, 1e-6);
    EXPECT_NEAR(lo.y, -3.0, 1e-6);

    // Two chains each crossing the axis: the inner free ends are joined, the outer gap closed.
    CBlockDescriptor crossing;
    crossing.AddLine(CQM2DPoint(0, 2), CQM2DPoint(12, 2), SCadStyle(), "");
    crossing.AddLine(CQM2DPoint(12, 2), CQM2DPoint(12, -1), SCadStyle(), "");
    crossing.AddLine(CQM2DPoint(0, -2), CQM2DPoint(12, -2), SCadStyle(), "");
    crossing.AddLine(CQM2DPoint(12, -2), CQM2DPoint(12, 1), SCadStyle(), "");
    CBlockDescriptor joined;
    CSODefGadgetCadJetblast::BuildSurface(joined, crossing, SCadStyle(7, 0));
    ASSERT_EQ(joined.GetCount(), 1u);
    joined.GetExtents(lo, hi);
    EXPECT_NEAR(lo.y, -2.0, 1e-6);
    EXPECT_NEAR(hi.y, 2.0, 1e-6);
    EXPECT_NEAR(hi.x, 12.0, 1e-6);

    // A chain on one side closes on itself; a chain with a gap over the tolerance adds nothing.
    CBlockDescriptor sides;
    sides.AddLine(CQM2DPoint(0, 1), CQM2DPoint(5, 1), SCadStyle(), "");
    sides.AddLine(CQM2DPoint(5, 1), CQM2DPoint(5, 3), SCadStyle(), "");
    CBlockDescriptor upper;
    CSODefGadgetCadJetblast::BuildSurface(upper, sides, SCadStyle(7, 0));
    EXPECT_EQ(upper.GetCount(), 1u);
    CBlockDescriptor empty;
    EXPECT_TRUE(CSODefGadgetCadJetblast::BuildSurface(empty, CBlockDescriptor(), SCadStyle(7, 0)));
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(JetBlastGadget, ClosedLoopsGiveOneAreaEachWhetherJoinedExactlyOrWithinTolerance) {
    // A closed contour like the stored ones (line, arc round the far end, line, closing line at the
    // nozzle), its joins opened by `gap`, with an open one-sided chain beside it when asked.
    struct SCase {
        const char* name;
        double gap;
        bool withChain;
        std::size_t areas;
    };
    const SCase cases[] = {
        {"exact joins", 0.0, false, 1},
        {"joins within the tolerance", 0.004, false, 1},
        {"exact loop beside an open chain", 0.0, true, 2},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CBlockDescriptor contour;
        contour.AddLine(CQM2DPoint(-4, 27), CQM2DPoint(-745, 90), SCadStyle(), "");
        contour.AddArc(CQM2DPoint(-745, 90 + c.gap), CQM2DPoint(-745, -90), CQM2DPoint(-835, 0), SCadStyle(),
                       "");
        contour.AddLine(CQM2DPoint(-745, -90 + c.gap), CQM2DPoint(-4, -27), SCadStyle(), "");
        contour.AddLine(CQM2DPoint(-4, -27 + c.gap), CQM2DPoint(-4, 27), SCadStyle(), "");
        if (c.withChain) {
            contour.AddLine(CQM2DPoint(10, 1), CQM2DPoint(15, 1), SCadStyle(), "");
            contour.AddLine(CQM2DPoint(15, 1), CQM2DPoint(15, 3), SCadStyle(), "");
        }
        CBlockDescriptor surface;
        CSODefGadgetCadJetblast::BuildSurface(surface, contour, SCadStyle(7, 0));
        ASSERT_EQ(surface.GetCount(), c.areas);
        EXPECT_EQ(Count(surface, eArea), static_cast<int>(c.areas));
        CQM2DPoint lo;
        CQM2DPoint hi;
        CBlockDescriptor loop;
        loop.AddEntity(surface.GetEntity(0));
        loop.GetExtents(lo, hi);
        EXPECT_NEAR(lo.x, -835.0, 1e-6);
        EXPECT_NEAR(hi.x, -4.0, 1e-6);
        EXPECT_NEAR(lo.y, -90.0, 1e-6);
        EXPECT_NEAR(hi.y, 90.0, 0.01);
    }
}
