// Stored drawings: the element store (record 18943) and primitive lists (record 29607).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "geometry/archive.h"
#include "geometry/testing/archive_test_util.h"
#include "testing/bounded_walk.h"
#include "vehicles/library/drawing_store.h"

using archive_test::ArchiveOf;
using archive_test::Hex;
using archive_test::ToHex;

namespace {

SSODefDrawingPrim Prim(int kind, std::initializer_list<float> numbers, std::string text = {}) {
    SSODefDrawingPrim prim;
    prim.kind = kind;
    std::copy(numbers.begin(), numbers.end(), prim.p.begin());
    prim.text = std::move(text);
    return prim;
}

CSODefDrawingStore SampleStore() {
    CSODefDrawingStore store;
    SSODefDrawingElem& outline = store.AddElement(7, CPoint3D(-1, -2, 0), CPoint3D(30, 2, 4));
    outline.primitives.prims = {Prim(1, {0, 0, 10, 0}), Prim(2, {0, 0, 1, 1, 2, 0}), Prim(3, {5, 5, 1}),
                                Prim(4, {0, 0, 3, 1, 0.5f, 0, 3.14f}), Prim(5, {1, 2, 0, 0.5f, -2}, "EXIT")};
    outline.value = 99;
    outline.matrix.SetRotationZ(0.25);
    store.AddElement(8).primitives.prims = {Prim(1, {1, 1, 2, 2})};
    return store;
}

}  // namespace

TEST(DrawingStore, RoundTripIsByteExact) {
    const CSODefDrawingStore store = SampleStore();
    CSODefArchive first;
    ASSERT_TRUE(store.Write(first));
    EXPECT_EQ(ToHex({first.GetBuffer().begin(), first.GetBuffer().begin() + 4}), "FF 49 04 00");
    CSODefDrawingStore back;
    ASSERT_TRUE(back.Read(first));
    EXPECT_EQ(first.GetRemaining(), 0u);
    CSODefArchive second;
    ASSERT_TRUE(back.Write(second));
    EXPECT_EQ(second.GetBuffer(), first.GetBuffer());

    const SSODefDrawingElem& element = back.Find(7, 201);
    EXPECT_EQ(element.refId, 7);
    EXPECT_EQ(element.refKind, 201);
    EXPECT_EQ(element.value, 99u);
    EXPECT_NEAR(element.matrix(0, 1), -std::sin(0.25), 1e-12);
    SBox2D box;
    ASSERT_TRUE(element.GetExtent2D(box));
    EXPECT_EQ(box.minimum, CPoint2D(-1, -2));
    EXPECT_EQ(box.maximum, CPoint2D(30, 2));
}

TEST(DrawingStore, LookupsAndSharedEmptyElement) {
    const CSODefDrawingStore store = SampleStore();
    EXPECT_TRUE(store.Contains(7, -1));
    EXPECT_TRUE(store.Contains(7, 201));
    EXPECT_FALSE(store.Contains(7, 3));
    EXPECT_FALSE(store.Contains(9, -1));
    const SSODefDrawingElem& missing = store.Find(7, 3);
    EXPECT_TRUE(missing.primitives.prims.empty());
    EXPECT_FALSE(missing.extent.has_value());
    EXPECT_TRUE(missing.matrix.IsIdentity());
    SBox2D untouched{CPoint2D(1, 1), CPoint2D(2, 2)};
    EXPECT_FALSE(missing.GetExtent2D(untouched));
    EXPECT_EQ(untouched.minimum, CPoint2D(1, 1));
}

TEST(DrawingStore, OlderVersionsAndShortData) {
    // Version 1: no extent flag, value or matrix.
    CSODefArchive v1 = ArchiveOf(Hex("FF 49 01 00 01 00 05 00 03 05 00 03 00 A7 73 01 00 00 00"));
    CSODefDrawingStore store;
    ASSERT_TRUE(store.Read(v1));
    const SSODefDrawingElem& element = store.Find(5, 3);
    EXPECT_EQ(element.refId, 5);
    EXPECT_FALSE(element.extent.has_value());
    EXPECT_EQ(element.value, 0u);
    EXPECT_TRUE(element.matrix.IsIdentity());

    const struct {
        const char* name;
        const char* bytes;
        bool ok;
        std::size_t elements;
    } cases[] = {
        {"count 0", "FF 49 04 00 00 00", true, 0},
        {"nothing after the header", "FF 49 04 00", true, 0},
        {"ends after a non-zero count", "FF 49 04 00 01 00", false, 1},
        {"wrong tag", "FF 4A 04 00", false, 0},
    };
    for (const auto& c : cases) {
        CSODefArchive ar = ArchiveOf(Hex(c.bytes));
        CSODefDrawingStore s;
        EXPECT_EQ(s.Read(ar), c.ok) << c.name;
        EXPECT_EQ(s.Elements().size(), c.elements) << c.name;
    }

    // Extent flag 1 with fewer than 24 bytes: a zero extent.
    CSODefArchive shortExtent =
        ArchiveOf(Hex("FF 49 02 00 01 00 01 00 01 01 00 01 00 A7 73 01 00 00 00 01 00 00"));
    ASSERT_TRUE(store.Read(shortExtent));
    ASSERT_TRUE(store.Find(1, 1).extent.has_value());
    EXPECT_EQ((*store.Find(1, 1).extent)[0], 0.0f);
}

TEST(DrawingStore, WalkAndAccessorsOfEveryKind) {
    // Numbers 11 .. 17 stand for p1 .. p7, so every accessor shows which number it reads.
    using Accessor = double (CSODefDrawingPrimList::*)() const;
    struct Column {
        const char* name;
        Accessor get;
        std::array<int, 6> p;  // by kind 0 .. 5: the number read (1 .. 7), 0 when the kind has none
    };
    const Column columns[] = {
        {"StartX", &CSODefDrawingPrimList::GetStartX, {0, 1, 1, 0, 0, 0}},
        {"StartY", &CSODefDrawingPrimList::GetStartY, {0, 2, 2, 0, 0, 0}},
        {"EndX", &CSODefDrawingPrimList::GetEndX, {0, 3, 5, 0, 0, 0}},
        {"EndY", &CSODefDrawingPrimList::GetEndY, {0, 4, 6, 0, 0, 0}},
        {"MidX", &CSODefDrawingPrimList::GetMidX, {0, 0, 3, 0, 0, 0}},
        {"MidY", &CSODefDrawingPrimList::GetMidY, {0, 0, 4, 0, 0, 0}},
        {"CentreX", &CSODefDrawingPrimList::GetCentreX, {0, 0, 0, 1, 1, 0}},
        {"CentreY", &CSODefDrawingPrimList::GetCentreY, {0, 0, 0, 2, 2, 0}},
        {"Radius", &CSODefDrawingPrimList::GetRadius, {0, 0, 0, 3, 0, 0}},
        {"MajorRadius", &CSODefDrawingPrimList::GetMajorRadius, {0, 0, 0, 0, 3, 0}},
        {"MinorRadius", &CSODefDrawingPrimList::GetMinorRadius, {0, 0, 0, 0, 4, 0}},
        {"AxisAngle", &CSODefDrawingPrimList::GetAxisAngle, {0, 0, 0, 0, 5, 0}},
        {"StartAngle", &CSODefDrawingPrimList::GetStartAngle, {0, 0, 0, 0, 6, 0}},
        {"EndAngle", &CSODefDrawingPrimList::GetEndAngle, {0, 0, 0, 0, 7, 0}},
        {"TextX", &CSODefDrawingPrimList::GetTextX, {0, 0, 0, 0, 0, 1}},
        {"TextY", &CSODefDrawingPrimList::GetTextY, {0, 0, 0, 0, 0, 2}},
        {"TextAngle", &CSODefDrawingPrimList::GetTextAngle, {0, 0, 0, 0, 0, 3}},
        {"TextHeight", &CSODefDrawingPrimList::GetTextHeight, {0, 0, 0, 0, 0, 4}},
        {"TextWidth", &CSODefDrawingPrimList::GetTextWidth, {0, 0, 0, 0, 0, 5}},
    };
    CSODefDrawingPrimList list;
    for (int kind = 1; kind <= 5; ++kind) {
        list.prims.push_back(Prim(kind, {11, 12, 13, 14, 15, 16, 17}, kind == 5 ? "EXIT" : "x"));
    }
    list.prims.push_back(Prim(9, {11, 12, 13, 14, 15, 16, 17}));  // an unknown kind reads no number

    std::vector<int> kinds;
    test_walks::CBoundedWalk walk("the primitives' kinds");
    for (int kind = list.Next(true); kind != 0 && walk.Step(); kind = list.Next(false)) {
        kinds.push_back(kind);
        for (const Column& column : columns) {
            const int number = kind <= 5 ? column.p[static_cast<std::size_t>(kind)] : 0;
            EXPECT_EQ((list.*column.get)(), number == 0 ? 0.0 : 10.0 + number)
                << column.name << " of kind " << kind;
        }
        EXPECT_EQ(list.GetText(), kind == 5 ? "EXIT" : "") << kind;
    }
    EXPECT_EQ(kinds, (std::vector<int>{1, 2, 3, 4, 5, 9}));
    // Past the end every number is 0 and the walk stays there until it restarts.
    EXPECT_EQ(list.GetStartX(), 0.0);
    EXPECT_EQ(list.GetText(), "");
    EXPECT_EQ(list.Next(false), 0);
    EXPECT_EQ(list.Next(true), 1);
    EXPECT_EQ(list.GetEndX(), 13.0);

    // A stored kind-0 primitive ends the walk; an empty list has none.
    list.prims = {Prim(1, {1, 2, 3, 4}), Prim(0, {}), Prim(1, {5, 6, 7, 8})};
    EXPECT_EQ(list.Next(true), 1);
    EXPECT_EQ(list.Next(false), 0);
    CSODefDrawingPrimList empty;
    EXPECT_EQ(empty.Next(true), 0);
    EXPECT_EQ(empty.GetTextAlignment(), 3);

    // A stored -0 reads as -0, as the drawings built from it keep it.
    list.prims = {Prim(1, {-0.0f, 2, 3, 4}), Prim(2, {1, 0, 0, 0, -0.0f, 0})};
    ASSERT_EQ(list.Next(true), 1);
    EXPECT_TRUE(std::signbit(list.GetStartX()));
    ASSERT_EQ(list.Next(false), 2);
    EXPECT_TRUE(std::signbit(list.GetEndX()));
}

TEST(DrawingStore, TextAlignmentByTheWidthCode) {
    const struct {
        int kind;
        float width;
        int alignment;
    } rows[] = {
        {5, -1, 0},    {5, -2, 1}, {5, 0, 2}, {5, 12.5f, 3}, {5, -3, 3},
        {5, -0.0f, 2}, {1, -1, 3}, {3, 0, 3}, {4, -2, 3},
    };
    for (const auto& row : rows) {
        CSODefDrawingPrimList list;
        list.prims = {Prim(row.kind, {1, 2, 0, 0.5f, row.width, 0, 0}, "T")};
        ASSERT_EQ(list.Next(true), row.kind);
        EXPECT_EQ(list.GetTextAlignment(), row.alignment) << row.kind << " width " << row.width;
    }
}

TEST(DrawingStore, PrimitiveListCutShort) {
    // Count 2, data ends after the first kind byte: a line of zeros and a kind-0 primitive.
    CSODefArchive ar = ArchiveOf(Hex("A7 73 01 00 02 00 01"));
    CSODefDrawingPrimList list;
    ASSERT_TRUE(list.Read(ar));
    ASSERT_EQ(list.prims.size(), 2u);
    EXPECT_EQ(list.prims[0].kind, 1);
    EXPECT_EQ(list.prims[0].p[2], 0.0f);
    EXPECT_EQ(list.prims[1].kind, 0);
    EXPECT_EQ(ar.GetErrorCode(), 0);

    // A count far beyond the data fails instead of allocating empty primitives.
    CSODefArchive hostile = ArchiveOf(Hex("A7 73 01 00 FF FF"));
    EXPECT_FALSE(list.Read(hostile));
    EXPECT_EQ(hostile.GetErrorCode(), kArchiveDataCorrupt);
}
