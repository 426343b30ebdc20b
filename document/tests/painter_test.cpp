// The painter as the engine sees it: the calls it makes for fitted drawings, fills, texts, arcs and
// the degenerate drawings that must neither crash nor throw the page layout off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "document/testing/peers.h"
#include "document/tests/recording_engine.h"
#include "document/vpe_painter.h"
#include "geometry/block_descriptor.h"

namespace {

using doc_test::CRecordingEngine;
using printengine::KeptPos;
using printengine::PagePoint;

const SCadStyle kBlack(0x000000, 0);

CBlockDescriptor LineBlock(double x1, double y1, double x2, double y2) {
    CBlockDescriptor block;
    block.AddLineXY(kBlack, "", x1, y1, x2, y2);
    return block;
}

// The page point the painter maps a drawing point to.
PagePoint Mapped(const CVpePainter& painter, double x, double y) {
    return PagePoint{
        static_cast<std::int32_t>(SVpePainterPeer::GetOffsetX(painter) + std::trunc(painter.GetScale() * x)),
        static_cast<std::int32_t>(SVpePainterPeer::GetOffsetY(painter) - std::trunc(painter.GetScale() * y))};
}

std::vector<PagePoint> ParsePoints(const std::string& line) {
    std::istringstream in(line.substr(line.find(' ') + 1));
    std::size_t count = 0;
    in >> count;
    std::vector<PagePoint> points;
    for (std::size_t i = 0; i < count; ++i) {
        PagePoint p;
        char comma = 0;
        in >> p.x >> comma >> p.y;
        points.push_back(p);
    }
    return points;
}

struct SFitCase {
    const char* name;
    CVpePainter::SRect area;
    double x1, y1, x2, y2;  // the drawing: one line
    double scale;
    std::int32_t offsetX, offsetY;
};

TEST(Painter, FitChoosesTheLimitingAxisAndAnchors) {
    const SFitCase cases[] = {
        // 10 x 2 drawing in a 1000 x 2000 area: the width limits (scale 100), centred vertically.
        {"wide_in_tall_centred", {100, 100, 1100, 2100}, 0, 0, 10, 2, 100.0, 100, 1000 + 200},
        // The same with a negative bottom: hugs the top edge.
        {"wide_in_tall_hug_top", {100, 100, 1100, -2100}, 0, 0, 10, 2, 100.0, 100, 100 + 200},
        // 2 x 10 drawing in a 2000 x 1000 area: the height limits (scale 100), centred horizontally.
        {"tall_in_wide_centred", {0, 0, 2000, 1000}, -1, -5, 1, 5, 100.0, 900 + 100, 500},
        {"tall_in_wide_hug_left", {0, 0, -2000, 1000}, -1, -5, 1, 5, 100.0, 100, 500},
        // No width: the height decides, centred on x.
        {"vertical_line", {0, 0, 1000, 2000}, 3, 0, 3, 10, 200.0, 500 - 600, 2000},
        // No height: the width decides, centred on y.
        {"horizontal_line", {0, 0, 1000, 2000}, 0, 1, 10, 1, 100.0, 0, 1000 + 100},
        // One spot: scale 10, the spot in the middle of the area.
        {"one_spot", {0, 0, 1000, 2000}, 2, 3, 2, 3, 10.0, 500 - 20, 1000 + 30},
    };
    for (const SFitCase& c : cases) {
        SCOPED_TRACE(c.name);
        CRecordingEngine engine;
        CVpePainter painter(engine);
        painter.SetArea(c.area);
        painter.Fit(LineBlock(c.x1, c.y1, c.x2, c.y2));
        EXPECT_DOUBLE_EQ(painter.GetScale(), c.scale);
        EXPECT_EQ(SVpePainterPeer::GetOffsetX(painter), c.offsetX);
        EXPECT_EQ(SVpePainterPeer::GetOffsetY(painter), c.offsetY);
    }
}

TEST(Painter, WideDrawingTouchesBothSideEdgesAndReportsItsBox) {
    CRecordingEngine engine;
    CVpePainter painter(engine);
    painter.SetArea({100, 100, 1100, 2100});
    painter.Fit(LineBlock(0, 0, 10, 2));
    painter.Paint();
    engine.logQueries = false;
    EXPECT_EQ(engine.Lines("Line"), std::vector<std::string>{"Line 100 1200 1100 1000"});
    const printengine::PageBox last = engine.Document().LastObject();
    EXPECT_EQ(last, (printengine::PageBox{100, 1000, 1100, 1200}));
    EXPECT_EQ(engine.log.front(), "Save 103423454");
}

CBlockDescriptor SquareArea(const SCadStyle& fill, std::int32_t group) {
    CBlockDescriptor block;
    CCadPolyLine outline;
    outline.LineTo(1, 0);
    outline.LineTo(1, 1);
    outline.LineTo(0, 1);
    block.AddPolygonArea(fill, "", group).SetOuter(outline);
    return block;
}

TEST(Painter, AreaFillFollowsItsFillStyle) {
    SCadStyle none;
    none.mode = 0;
    SCadStyle green(0x00FF00, 0);
    SCadStyle indexed;
    indexed.mode = -1;
    indexed.index = 3;
    indexed.colour = 0x112233;
    struct SCase {
        const char* name;
        SCadStyle fill;
        std::vector<std::string> afterOutline;  // calls after the first polygon
    } cases[] = {
        {"mode_0_outline_only", none, {"Restore 103423454"}},
        {"mode_1_filled",
         green,
         {"GetFillMode", "GetFillColor", "FillMode solid", "FillColor 00ff00", "Polygon", "FillMode none",
          "FillColor ffffff", "Restore 103423454"}},
        {"mode_minus_1_index_3_filled",
         indexed,
         {"GetFillMode", "GetFillColor", "FillMode solid", "FillColor 112233", "Polygon", "FillMode none",
          "FillColor ffffff", "Restore 103423454"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CRecordingEngine engine;
        CVpePainter painter(engine);
        painter.SetArea({0, 0, 1000, 1000});
        painter.Fit(SquareArea(c.fill, -1));
        painter.Paint();
        std::vector<std::string> calls;
        bool afterFirstPolygon = false;
        for (const std::string& line : engine.log) {
            if (afterFirstPolygon && line.rfind("Set ", 0) != 0 && line.rfind("Drop", 0) != 0) {
                calls.push_back(line.rfind("Polygon", 0) == 0 ? "Polygon" : line);
            }
            afterFirstPolygon = afterFirstPolygon || line.rfind("Polygon", 0) == 0;
        }
        EXPECT_EQ(calls, c.afterOutline);
        // The outline is closed: its first point is repeated at the end.
        const std::vector<PagePoint> outline = ParsePoints(engine.Lines("Polygon").front());
        ASSERT_EQ(outline.size(), 5u);
        EXPECT_EQ(outline.front(), outline.back());
    }
}

TEST(Painter, AreasLieUnderLinesAndGroupedEntitiesComeInBothPasses) {
    CBlockDescriptor block = LineBlock(0, 0, 1, 1);
    CBlockDescriptor area = SquareArea(SCadStyle(0x00FF00, 0), -1);
    block.Append(area);
    std::vector<std::string> kinds;
    {
        CRecordingEngine engine;
        CVpePainter painter(engine);
        painter.SetArea({0, 0, 1000, 1000});
        painter.Fit(block);
        painter.Paint();
        for (const std::string& line : engine.log) {
            if (line.rfind("Line", 0) == 0 || line.rfind("Polygon", 0) == 0) {
                kinds.push_back(line.substr(0, line.find(' ')));
            }
        }
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"Polygon", "Polygon", "Line"}));

    CRecordingEngine engine;
    CVpePainter painter(engine);
    painter.SetArea({0, 0, 1000, 1000});
    painter.Fit(SquareArea(SCadStyle(), 0));  // group 0: drawn in both passes
    painter.Paint();
    EXPECT_EQ(engine.Lines("Polygon").size(), 2u);
}

TEST(Painter, FlagWordSetsPenAndWhiteBackground) {
    CBlockDescriptor block = LineBlock(0, 0, 1, 1);
    block.GetEntity(-1).SetFlags(0x4000 | 0x8000 | 0x0800 | (3u << 8) | 5u);
    block.GetEntity(-1).SetPenStyle(SCadStyle(0x0000FF, 0));
    CRecordingEngine engine;
    CVpePainter painter(engine);
    painter.SetArea({0, 0, 1000, 1000});
    painter.Fit(block);
    painter.Paint();
    const std::vector<std::string> expected = {"Save 103423454", "PenWidth 5",       "PenStyle 3",
                                               "FillMode solid", "FillColor ffffff", "PenColor 0000ff"};
    EXPECT_EQ(std::vector<std::string>(engine.log.begin(), engine.log.begin() + 6), expected);
}

// A block whose lines fix the scale at 127 page units per metre, with one text in the middle.
CBlockDescriptor TextBlock(double height, const std::string& text, std::uint32_t flags) {
    CBlockDescriptor block = LineBlock(0, 0, 10, 10);
    block.AddText(height, CQM2DPoint(5, 5), 0.0, text, kBlack, "");
    block.GetEntity(-1).SetFlags(flags);
    return block;
}

TEST(Painter, TextSizeFollowsTheScaleOrGivesPoints) {
    const struct {
        const char* name;
        double height;
        const char* font;
    } cases[] = {{"height_1_at_scale_127", 1.0, "Font Arial 36"}, {"minus_9_points", -9.0, "Font Arial 9"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CRecordingEngine engine;
        CVpePainter painter(engine);
        painter.SetArea({100, 100, 1370, 5000});
        painter.Fit(TextBlock(c.height, "Wing", 0));
        ASSERT_DOUBLE_EQ(painter.GetScale(), 127.0);
        engine.Clear();  // the fit measured the text
        painter.Paint();
        EXPECT_EQ(engine.Lines("Font"), std::vector<std::string>{c.font});
        const std::vector<std::string> boxes = engine.Lines("WriteBox");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find("'[N L\t]Wing'"), std::string::npos) << boxes[0];
    }
}

TEST(Painter, TwoLineTextStacksDownFromItsTop) {
    for (const std::uint32_t anchor : {0u, 1u, 2u}) {
        SCOPED_TRACE(anchor);
        CRecordingEngine engine;
        CVpePainter painter(engine);
        painter.SetArea({100, 100, 1370, 5000});
        painter.Fit(TextBlock(1.0, "Main\\nGear", anchor << 12));
        painter.Paint();
        const printengine::Page& page = engine.Document().GetPage(1);
        std::vector<printengine::PageBox> texts;
        for (const printengine::PageObject& object : page.objects) {
            if (object.kind == printengine::ObjectKind::kText) {
                texts.push_back(object.box);
            }
        }
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[1].top, texts[0].bottom);
        const std::int32_t height = texts[1].bottom - texts[0].top;
        const std::int32_t y = Mapped(painter, 5, 5).y;
        const std::int32_t expectedTop = anchor == 0 ? y - height : anchor == 1 ? y - height / 2 : y;
        EXPECT_EQ(texts[0].top, expectedTop);
        EXPECT_EQ(engine.Lines("Set -7").front(), "Set -7 " + std::to_string(expectedTop));
        // The reported box holds both lines.
        EXPECT_GE(SVpePainterPeer::GetUsed(painter).bottom, texts[1].bottom);
    }
}

TEST(Painter, TextLeftOfTheMarginStartsAtTheMarginWithAnAutomaticRightEdge) {
    CBlockDescriptor block = LineBlock(0, 0, 10, 10);
    block.AddText(1.0, CQM2DPoint(0, 5), 0.0, "A long label", kBlack, "");
    CRecordingEngine engine;
    CVpePainter painter(engine);
    painter.SetArea({0, 100, 1270, 5000});
    painter.Fit(block);
    painter.Paint();
    const std::vector<std::string> boxes = engine.Lines("WriteBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("WriteBox 100 K-7 auto auto", 0), 0u) << boxes[0];
}

// Texts count in the fit with the box they are written in, not as their anchor point: a label in
// points beside the drawing, in any width mode and turn, and one in drawing units that sticks out,
// all end up inside the area, and the drawing still fills the area on its limiting axis.
TEST(Painter, FitKeepsEveryTextsRealBoxInsideTheArea) {
    const struct {
        const char* name;
        double height;  // negative: points
        double width;   // text width mode
        double x, y;
        double rotation;
    } cases[] = {
        {"points_starting_right_of_the_drawing", -12.0, kCadTextLeftAligned, 10.0, 5.0, 0.0},
        {"points_ending_left_of_the_drawing", -12.0, kCadTextRightAligned, 0.0, 5.0, 0.0},
        {"points_centred_on_the_top_edge", -30.0, 0.0, 5.0, 10.0, 0.0},
        {"points_turned_a_quarter_at_the_corner", -20.0, kCadTextLeftAligned, 10.0, 0.0, 1.5707963267948966},
        {"metres_centred_past_the_right_edge", 2.0, 0.0, 11.0, 5.0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CBlockDescriptor block = LineBlock(0, 0, 10, 10);
        if (c.width == kCadTextLeftAligned) {
            block.AddTextLeft(c.height, CQM2DPoint(c.x, c.y), c.rotation, "79 ft - 00 in", kBlack, "");
        } else if (c.width == kCadTextRightAligned) {
            block.AddTextAligned(c.height, CQM2DPoint(c.x, c.y), c.rotation, "79 ft - 00 in", kBlack, "");
        } else {
            block.AddText(c.height, CQM2DPoint(c.x, c.y), c.rotation, "79 ft - 00 in", kBlack, "");
        }
        block.GetEntity(-1).SetFlags(0x1000);  // vertically centred
        CRecordingEngine engine;
        CVpePainter painter(engine);
        const CVpePainter::SRect area{300, 200, 1300, 1200};
        painter.SetArea(area);
        const int pointsBefore = engine.Document().FontSize();
        painter.Fit(block);
        EXPECT_EQ(engine.Document().FontSize(), pointsBefore) << "the fit keeps the engine's font";
        EXPECT_LT(painter.GetScale(), 100.0);  // the lines alone would take 100
        painter.Paint();
        const CVpePainter::SRect used = SVpePainterPeer::GetUsed(painter);
        EXPECT_GE(used.left, area.left);
        EXPECT_GE(used.top, area.top);
        EXPECT_LE(used.right, area.right);
        EXPECT_LE(used.bottom, area.bottom);
        // Filled on one axis, up to what whole points leave of a text sized in drawing units (1%).
        const bool fillsWidth = used.left <= area.left + 10 && used.right >= area.right - 10;
        const bool fillsHeight = used.top <= area.top + 10 && used.bottom >= area.bottom - 10;
        EXPECT_TRUE(fillsWidth || fillsHeight)
            << used.left << " " << used.top << " " << used.right << " " << used.bottom;
    }
}

// A builder that hands its box over (without texts) gets the same fit as one measured here.
TEST(Painter, FitByAKeptBoxStillMeasuresTheTexts) {
    CBlockDescriptor block = LineBlock(0, 0, 10, 10);
    block.AddTextLeft(-12.0, CQM2DPoint(10.5, 5.0), 0.0, "24.09 m", kBlack, "");
    CRecordingEngine measured;
    CVpePainter byItself(measured);
    byItself.SetArea({300, 200, 1300, 1200});
    byItself.Fit(block);
    CRecordingEngine kept;
    CVpePainter byBox(kept);
    byBox.SetArea({300, 200, 1300, 1200});
    CQM2DPoint minimum(DBL_MAX, DBL_MAX);
    CQM2DPoint maximum(-DBL_MAX, -DBL_MAX);
    for (const CCadEntity& entity : block.GetEntities()) {
        CVpePainter::AddToFitBox(entity, minimum, maximum);
    }
    EXPECT_EQ(maximum.x, 10.0);  // the text is left to the painter
    byBox.Fit(CBlockDescriptor(block), minimum, maximum);
    EXPECT_DOUBLE_EQ(byBox.GetScale(), byItself.GetScale());
    EXPECT_EQ(SVpePainterPeer::GetOffsetX(byBox), SVpePainterPeer::GetOffsetX(byItself));
    EXPECT_EQ(SVpePainterPeer::GetOffsetY(byBox), SVpePainterPeer::GetOffsetY(byItself));
}

// A label of a fixed size wider than the whole area: no scale keeps it inside, so painting does.
TEST(Painter, TextPastTheRightMarginEndsAtTheMargin) {
    CBlockDescriptor block = LineBlock(0, 0, 10, 10);
    block.AddText(-100.0, CQM2DPoint(10, 5), 0.0, "A long label", kBlack, "");
    CRecordingEngine engine;  // margins 100 and 2000
    CVpePainter painter(engine);
    painter.SetArea({730, 100, 2000, 5000});
    painter.Fit(block);
    painter.Paint();
    const printengine::PageBox box = engine.Document().LastObject();
    EXPECT_EQ(box.right, 2000);
    EXPECT_GT(box.left, 100);
    EXPECT_LE(SVpePainterPeer::GetUsed(painter).right, 2000);
}

TEST(Painter, ClockwiseArcEntityRunsCounterClockwiseButPathArcsKeepTheirDirection) {
    const double r = std::sqrt(0.5) * 10;
    CBlockDescriptor block;
    // Clockwise quarter from (0, 10) to (10, 0).
    block.AddArc(CQM2DPoint(0, 10), CQM2DPoint(10, 0), CQM2DPoint(r, r), kBlack, "");
    CCadPolyLine& path = block.AddPolyLine(0.0, kBlack, "", 0, "");
    path.ResetToTranslation(0, 10);
    path.ArcTo(r, r - 10, 10, -10);  // the same clockwise quarter inside a path
    CRecordingEngine engine;
    CVpePainter painter(engine);
    painter.SetArea({0, 0, 1000, 1000});
    painter.Fit(block);
    painter.Paint();
    const std::vector<std::string> polylines = engine.Lines("Polyline");
    ASSERT_EQ(polylines.size(), 2u);
    const std::vector<PagePoint> arc = ParsePoints(polylines[0]);
    const std::vector<PagePoint> inPath = ParsePoints(polylines[1]);
    ASSERT_GT(arc.size(), 3u);
    EXPECT_EQ(arc.front(), Mapped(painter, 10, 0));
    EXPECT_EQ(arc.back(), Mapped(painter, 0, 10));
    EXPECT_EQ(inPath.front(), Mapped(painter, 0, 10));
    EXPECT_EQ(inPath.back(), Mapped(painter, 10, 0));
    // An open path is drawn open: no polygon closes it.
    EXPECT_TRUE(engine.Lines("Polygon").empty());
}

TEST(Painter, InsertsOnlyDrawNothingAndLeaveTheLastObjectBox) {
    CBlockDescriptor block;
    SCadGeometry insert;
    insert.kind = eInsert;
    block.AddEntity(CCadEntity(insert, kBlack, ""));
    block.AddEntity(CCadEntity(insert, kBlack, ""));
    CRecordingEngine engine;
    engine.Document().Line(10, 20, 30, 40);
    CVpePainter painter(engine);
    painter.SetArea({0, 0, 1000, 1000});
    painter.Fit(block);
    painter.Paint();
    const std::vector<std::string> attributes = {"PenWidth 1", "PenStyle 0", "FillMode none",
                                                 "PenColor 000000"};
    std::vector<std::string> expected = {"Save 103423454"};
    expected.insert(expected.end(), attributes.begin(), attributes.end());
    expected.insert(expected.end(), attributes.begin(), attributes.end());
    expected.push_back("Restore 103423454");
    expected.push_back("Drop 103423454");
    EXPECT_EQ(engine.log, expected);
    EXPECT_EQ(engine.Document().LastObject(), (printengine::PageBox{10, 20, 30, 40}));
}

// One axis of the mapping against its defining formula, offset + trunc(product) held to the page
// limit, around the points where a whole-number shortcut could part from it: fractions and negative
// zero, the page limit, the edge of exact integers in a double, and products beyond any integer.
TEST(Painter, PageAxisIsOffsetPlusTruncatedProductHeldToTheLimit) {
    const auto reference = [](std::int32_t offset, double product) {
        const double limit = CVpePainter::kPageLimit;
        return static_cast<std::int32_t>(std::clamp(offset + std::trunc(product), -limit, limit));
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double exact = 4503599627370496.0;  // 2^52
    const double products[] = {
        0.0,         -0.0,         0.3,           -0.3,      0.9999999,  -0.9999999,  1.0,
        -1.0,        12345.678,    -12345.678,    9999999.9, -9999999.9, 10000000.0,  10000001.5,
        -10000001.5, 2147483647.9, -2147483648.9, exact,     -exact,     exact - 1.0, -(exact - 1.0),
        exact * 4.0, 1e300,        -1e300,        inf,       -inf,       1e-300};
    const std::int32_t offsets[] = {0, 1, -1, 2000, -2000, 10000000, -10000000, 2147483647, -2147483647 - 1};
    for (const std::int32_t offset : offsets) {
        for (const double product : products) {
            EXPECT_EQ(CVpePainter::PageAxis(offset, product), reference(offset, product))
                << "offset " << offset << " product " << product;
        }
    }
}

TEST(Painter, DegenerateDrawingsStayOnTheirPage) {
    // An empty block: nothing fitted, nothing sent.
    {
        CRecordingEngine engine;
        CVpePainter painter(engine);
        painter.SetArea({0, 0, 1000, 1000});
        painter.Fit(CBlockDescriptor());
        painter.Paint();
        EXPECT_DOUBLE_EQ(painter.GetScale(), 10.0);
        EXPECT_TRUE(engine.log.empty());
    }
    // Non-finite entities are skipped; the others are drawn.
    {
        CBlockDescriptor block = LineBlock(0, 0, 1, 1);
        const double nan = std::numeric_limits<double>::quiet_NaN();
        CBlockDescriptor bad = LineBlock(nan, 0, 1, std::numeric_limits<double>::infinity());
        bad.AddText(nan, CQM2DPoint(0, 0), 0.0, "x", kBlack, "");
        bad.AddCircle(nan, CQM2DPoint(0, 0), kBlack, "");
        block.Append(bad);
        CRecordingEngine engine;
        CVpePainter painter(engine);
        painter.SetArea({0, 0, 1000, 1000});
        painter.Fit(block);
        painter.Paint();
        EXPECT_EQ(engine.Lines("Line").size(), 1u);
        EXPECT_TRUE(engine.Lines("WriteBox").empty());
        EXPECT_TRUE(engine.Lines("Polyline").empty());
    }
    // Page values saturate at 10^7.
    {
        CRecordingEngine engine;
        CVpePainter painter(engine);
        painter.SetArea({0, 0, 2000000000, 2000000000});
        painter.Fit(LineBlock(0, 0, 1, 1));
        painter.Paint();
        EXPECT_EQ(engine.Lines("Line"), std::vector<std::string>{"Line 0 10000000 10000000 0"});
    }
    // A circle at a huge scale keeps to the chord limit and to the page limits.
    {
        CBlockDescriptor block;
        block.AddCircle(1.0, CQM2DPoint(0, 0), kBlack, "");
        CRecordingEngine engine;
        engine.logQueries = false;
        CVpePainter painter(engine);
        painter.SetArea({0, 0, 2000000000, 2000000000});
        painter.Fit(block);
        painter.Paint();
        const std::vector<std::string> polylines = engine.Lines("Polyline");
        ASSERT_EQ(polylines.size(), 1u);
        for (const PagePoint& p : ParsePoints(polylines[0])) {
            ASSERT_LE(std::abs(p.x), CVpePainter::kPageLimit);
            ASSERT_LE(std::abs(p.y), CVpePainter::kPageLimit);
        }
        EXPECT_LE(ParsePoints(polylines[0]).size(), CVpePainter::kMaxArcPoints);
    }
    // Nothing put out: the last-object box stays where the page had it.
    {
        CRecordingEngine engine;
        engine.Document().Line(10, 20, 30, 40);
        CVpePainter painter(engine);
        painter.SetArea({0, 0, 1000, 1000});
        painter.Fit(LineBlock(2, 3, 2, 3));
        painter.Paint();
        EXPECT_TRUE(engine.Lines("Line").empty());
        EXPECT_TRUE(engine.Lines("Set").empty());
        EXPECT_EQ(engine.Document().LastObject(), (printengine::PageBox{10, 20, 30, 40}));
    }
}

}  // namespace
