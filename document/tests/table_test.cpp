// Print tables as the engine sees them: growth, merged runs and their widths, the cell flag
// strings, borders, click ids and the measuring that height, width and rendering share.
#include <gtest/gtest.h>

#include "document/data_sheet_format.h"
#include "document/tests/recording_engine.h"
#include "document/vpe_table.h"

namespace {

using doc_test::CRecordingEngine;

// Collects the objects of one kind from page 1 of the engine's document, in the order they were
// recorded. Other pages are not looked at, and the pointers refer into that page's object list.
std::vector<const printengine::PageObject*> ObjectsOf(CRecordingEngine& engine,
                                                      printengine::ObjectKind kind) {
    std::vector<const printengine::PageObject*> found;
    for (const printengine::PageObject& object : engine.Document().GetPage(1).objects) {
        if (object.kind == kind) {
            found.push_back(&object);
        }
    }
    return found;
}

TEST(PrintTable, GrowsToTheCellsAskedFor) {
    CRecordingEngine engine;
    CVpeTable table(engine);
    // Asking for cell (3, 2) alone makes four rows, and each of them is three cells wide, not only
    // the row asked for.
    table.Cell(3, 2).text = "x";
    ASSERT_EQ(table.RowCount(), 4u);
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(table.CellCount(r), 3u) << r;
    }
    // Four rows of three cells give 12 boxes, and four edge lines for each box give 48 lines.
    table.Render(100, 100);
    // Every cell is a framed box with all four edges (the default border code 2).
    EXPECT_EQ(engine.Lines("WriteFramed").size(), 12u);
    EXPECT_EQ(engine.Lines("Line").size(), 48u);
    // The cell knows its own place in the table.
    EXPECT_EQ(table.Cell(3, 2).row, 3);
    EXPECT_EQ(table.Cell(3, 2).column, 2);

    CVpeTable columns(engine);
    // On an empty table, asking for column 4 leaves two rows of five cells each, as checked below.
    columns.Column(4).alignment = 3;
    ASSERT_EQ(columns.RowCount(), 2u);
    EXPECT_EQ(columns.CellCount(0), 5u);
    EXPECT_EQ(columns.CellCount(1), 5u);

    CVpeTable rows(engine);
    // Asking for row 3 makes four rows, and the row reached this way holds two cells.
    rows.Row(3).backgroundSet = 1;
    ASSERT_EQ(rows.RowCount(), 4u);
    EXPECT_EQ(rows.CellCount(3), 2u);
}

TEST(PrintTable, MergeJoinsRunsAndIgnoresWhatCannotBeMerged) {
    CRecordingEngine engine;
    CVpeTable table(engine);
    table.Cell(1, 2).text = "c";
    // Merge returns the cell it was called on, so the text lands in the head of the run. A run
    // over three columns marks the first two cells as joined and leaves the last at 0, so joined
    // means the cell goes on into its right neighbour.
    SVpeTableCell& header = table.Cell(0, 0).Merge(SVpeTableCell::kToLastColumn);
    header.text = "Header";
    EXPECT_EQ(table.Cell(0, 0).joined, 1);
    EXPECT_EQ(table.Cell(0, 1).joined, 1);
    EXPECT_EQ(table.Cell(0, 2).joined, 0);
    engine.logQueries = false;
    table.Render(0, 0);
    const std::int32_t width = table.GetWidth();
    // Row 0 is one box over all three columns; row 1 has three.
    const std::vector<std::string> boxes = engine.Lines("WriteFramed");
    ASSERT_EQ(boxes.size(), 4u);
    // rfind with position 0 tests only the start: the first box is drawn at (0, 0) with the
    // table's whole width.
    EXPECT_EQ(boxes[0].rfind("WriteFramed 0 0 " + std::to_string(width) + " +", 0), 0u) << boxes[0];

    // Counts below one, and the default cell, change nothing.
    CVpeTable other(engine);
    other.Cell(0, 3);
    // A count of 1 is a run of one cell and joins nothing, and so do 0 and -4. Merging the last
    // column to the last column is likewise a run of one.
    other.Cell(0, 0).Merge(1);
    other.Cell(0, 0).Merge(0);
    other.Cell(0, 0).Merge(-4);
    other.Cell(0, 3).Merge(SVpeTableCell::kToLastColumn);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(other.Cell(0, c).joined, 0) << c;
    }
    // FindCell on a key that no cell has hands back the default cell, and merging it neither adds
    // rows nor widens row 0.
    other.FindCell("missing").Merge(SVpeTableCell::kToLastColumn);
    EXPECT_EQ(other.RowCount(), 1u);
    EXPECT_EQ(other.CellCount(0), 4u);

    // A merge beyond the row widens the table to hold the run.
    CVpeTable grown(engine);
    // On an empty table, a run of three from (2, 0) gives row 2 three cells, the first two of them
    // joined.
    grown.Cell(2, 0).Merge(3);
    EXPECT_EQ(grown.CellCount(2), 3u);
    EXPECT_EQ(grown.Cell(2, 1).joined, 1);
}

TEST(PrintTable, MergedHeaderWiderThanItsColumnsWidensEachByAShare) {
    CRecordingEngine engine;
    CVpeTable table(engine);
    table.Cell(1, 0).text = "a";
    table.Cell(1, 1).text = "b";
    table.Cell(1, 2).text = "c";
    table.Cell(0, 0).Merge(3).text = "A header far wider than three short cells";
    // Measures the cell's whole flag string from CellText as auto-sized text at the margins and
    // keeps only its width.
    const auto measure = [&](const SVpeTableCell& cell) {
        return engine
            .Measure(printengine::KeptPos::kLeftMargin, printengine::KeptPos::kTopMargin,
                     printengine::Coord::Auto(), printengine::Coord::Auto(), table.CellText(cell), true)
            .width;
    };
    const std::int32_t a = measure(table.Cell(1, 0));
    const std::int32_t b = measure(table.Cell(1, 1));
    const std::int32_t c = measure(table.Cell(1, 2));
    const std::int32_t header = measure(table.Cell(0, 0));
    // Worked: columns of 10, 12 and 14 under a header of 60 leave 24 over, so the share is 12 and
    // the expected width is 36 + 3 * 12 = 72.
    const std::int32_t share = (header - (a + b + c)) / 2;  // k = 2 joined cells
    ASSERT_GT(share, 0);
    EXPECT_EQ(table.GetWidth(), a + b + c + 3 * share);
}

TEST(PrintTable, CellFlagStrings) {
    CRecordingEngine engine;
    CVpeTable table(engine);
    SVpeTableCell& name = table.Cell(0, 0);
    name.text = "Name";
    name.alignment = 2;
    name.styleFlags = 1;
    name.background = 0xE6E6E6;
    name.backgroundSet = 1;
    // Alignment 2 prints as CE, style flag 1 as B, and a set background as TO BCRGB followed by
    // its red, green and blue. The text colour is black by default.
    EXPECT_EQ(table.CellText(table.Cell(0, 0)), "[N CE B TO BCRGB 230 230 230 RGB 0 0 0 ]Name");

    table.Column(1).defaultText = "(m)";
    table.Column(1).alignment = 3;
    // The cell has no text, so the column's default text shows, with the column's alignment 3
    // printed as R.
    EXPECT_EQ(table.CellText(table.Cell(0, 1)), "[N R RGB 0 0 0 ](m)");

    SVpeTableCell& sized = table.Cell(1, 2);
    sized.text = "7";
    sized.size = 35;  // page units: (35 * 72) / 254 = 9 points
    sized.red = 255;
    table.Row(1).background = 0x0000FF;
    table.Row(1).backgroundSet = 1;
    // The cell has no background of its own, so the row's is used; 0x0000FF prints as 255 0 0, the
    // lowest byte being red. Setting red alone makes the text colour 255 0 0.
    EXPECT_EQ(table.CellText(table.Cell(1, 2)), "[N L S9TO BCRGB 255 0 0 RGB 255 0 0 ]7");
    // A negative size is taken as points as it stands, without the page-unit conversion, giving
    // S12.
    table.Cell(1, 2).size = -12;
    table.Cell(1, 2).styleFlags = 1;
    EXPECT_EQ(table.CellText(table.Cell(1, 2)), "[N L S12B TO BCRGB 255 0 0 RGB 255 0 0 ]7");

    // The box frame takes the background, white without one; the text keeps it as fill.
    engine.Clear();
    table.Render(0, 0);
    const std::vector<std::string> colours = engine.Lines("PenColor");
    ASSERT_GE(colours.size(), 2u);
    EXPECT_EQ(colours[0], "PenColor e6e6e6");
    const auto texts = ObjectsOf(engine, printengine::ObjectKind::kText);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0]->text->shown, "Name");
    // The text object keeps the grey as its fill and pen colour, while the next cell, which has no
    // background, gets white.
    EXPECT_TRUE(texts[0]->text->hasBackground);
    EXPECT_EQ(texts[0]->pen.colour, (printengine::Rgb{230, 230, 230}));
    EXPECT_EQ(texts[1]->pen.colour, (printengine::Rgb{255, 255, 255}));
}

TEST(PrintTable, ClickIdsMarkTheBoxNotItsBorders) {
    CRecordingEngine engine;
    CVpeTable table(engine);
    table.Cell(0, 0).text = "A320";
    table.Cell(0, 0).clickId = 3;
    table.Cell(0, 1).text = "A380";
    table.Render(200, 300);
    const auto texts = ObjectsOf(engine, printengine::ObjectKind::kText);
    const auto lines = ObjectsOf(engine, printengine::ObjectKind::kLine);
    ASSERT_EQ(texts.size(), 2u);
    // Only the cell that was given a clickId carries it, and its neighbour stays at 0.
    EXPECT_EQ(texts[0]->clickId, 3);
    EXPECT_EQ(texts[1]->clickId, 0);
    // Border lines never carry the click id, so hits land on the box alone.
    for (const printengine::PageObject* line : lines) {
        EXPECT_EQ(line->clickId, 0);
    }
    const printengine::PageBox box = texts[0]->box;
    // Hit testing the middle of each text box gives the cell's click id, or 0 where none was set.
    EXPECT_EQ(engine.Document().HitTest(1, {(box.left + box.right) / 2, (box.top + box.bottom) / 2}), 3);
    const printengine::PageBox other = texts[1]->box;
    EXPECT_EQ(engine.Document().HitTest(1, {(other.left + other.right) / 2, (other.top + other.bottom) / 2}),
              0);
}

TEST(PrintTable, BorderCodesDrawTheirEdgesInBlack) {
    // Index 0 is unused. Code 1 draws no edge, 2 all four, 3 to 6 one edge, 7 to 12 two and 13 to
    // 16 three, each listed in the order top, right, bottom, left that the lines must come in.
    const char* expected[17] = {"",   "",   "TRBL", "T",  "R",   "B",   "L",   "TR", "TB",
                                "TL", "RB", "RL",   "BL", "TRB", "TRL", "TBL", "RBL"};
    for (int code = 1; code <= 16; ++code) {
        SCOPED_TRACE(code);
        CRecordingEngine engine;
        CVpeTable table(engine);
        table.Cell(0, 0).text = "x";
        table.Cell(0, 0).border = code;
        table.Render(100, 200);
        const auto boxes = ObjectsOf(engine, printengine::ObjectKind::kText);
        ASSERT_EQ(boxes.size(), 1u);
        const printengine::PageBox box = boxes[0]->box;
        std::string edges;
        for (const printengine::PageObject* line : ObjectsOf(engine, printengine::ObjectKind::kLine)) {
            EXPECT_EQ(line->pen.colour, (printengine::Rgb{0, 0, 0}));
            EXPECT_EQ(line->pen.width, 1);
            const printengine::PagePoint a = line->points[0];
            const printengine::PagePoint b = line->points[1];
            // A horizontal line on the box's top counts as T and any other horizontal as B. A
            // vertical line on its right counts as R, otherwise L.
            if (a.y == b.y) {
                edges += a.y == box.top ? "T" : "B";
            } else {
                edges += a.x == box.right ? "R" : "L";
            }
        }
        EXPECT_EQ(edges, expected[code]);
    }
    // The cell's own code wins over the column's, and the column's over the default.
    CRecordingEngine engine;
    CVpeTable table(engine);
    table.Column(0).border = 3;  // rows 0 and 1, one cell each
    // Cell (0, 0) with code 1 draws nothing, and cell (1, 0) takes the column's top edge, so there
    // is one line in all.
    table.Cell(0, 0).border = 1;
    table.Render(0, 0);
    EXPECT_EQ(ObjectsOf(engine, printengine::ObjectKind::kLine).size(), 1u);
}

TEST(PrintTable, RowsStackUnderTheirBoxesWhateverBorderCameLast) {
    CRecordingEngine engine;
    CVpeTable table(engine);
    table.Column(0).border = 3;  // top only: the last line drawn is the box's top edge
    table.Cell(0, 0).text = "first";
    table.Cell(1, 0).text = "second";
    table.Cell(2, 0).text = "third";
    // GetHeight is taken before rendering, and the last box must end exactly that far below the
    // start at 500.
    const std::int32_t height = table.GetHeight();
    table.Render(0, 500);
    const auto texts = ObjectsOf(engine, printengine::ObjectKind::kText);
    ASSERT_EQ(texts.size(), 3u);
    // Each row starts at the bottom of the box above it, not at whichever edge line was drawn
    // last.
    EXPECT_EQ(texts[1]->box.top, texts[0]->box.bottom);
    EXPECT_EQ(texts[2]->box.top, texts[1]->box.bottom);
    EXPECT_EQ(texts[2]->box.bottom, 500 + height);
}

TEST(PrintTable, MeasuresEachCellOncePerFillState) {
    CRecordingEngine engine;
    CVpeTable table(engine);
    table.Cell(2, 1).text = "value";
    // Three rows of two cells, made by asking for (2, 1).
    const int cells = 6;
    table.GetHeight();
    table.GetWidth();
    table.Render(0, 0);
    // Height, width and rendering together measure each of the six cells once.
    EXPECT_EQ(engine.measureCount, cells);
    table.Cell(0, 0).text = "changed";
    // Changing one cell's text makes the next query measure all six cells again, not only the
    // changed one.
    EXPECT_GT(table.GetWidth(), 0);
    EXPECT_EQ(engine.measureCount, 2 * cells);

    CVpeTable empty(engine);
    engine.Clear();
    EXPECT_EQ(empty.GetHeight(), 0);
    EXPECT_EQ(empty.GetWidth(), 0);
    empty.Render(0, 0);
    // An empty table has no size. Rendering it only saves and restores the engine's state around
    // setting the pen width, then drops the saved state.
    EXPECT_EQ(engine.log,
              (std::vector<std::string>{"Save 98734", "PenWidth 1", "Restore 98734", "Drop 98734"}));
}

// A part of a table that goes on with a section and a group within it shows their headings first,
// each with ", continued" in one box across the part's columns, framed on all four edges, the
// section's in its bold on grey; the rows after them as they are. The first column is widened
// where the heading columns and the narrowest other column would not hold a continued heading.
TEST(PrintTable, APartRepeatsTheHeadingsItGoesOnWithAsContinued) {
    CRecordingEngine engine;
    CVpeTable table(engine);
    table.SetHeadings(1, 2);
    table.Cell(0, 0).text = "Label";
    table.Cell(0, 1).text = "Unit";
    table.Cell(0, 2).text = "First";
    table.Cell(0, 3).text = "Second";
    SVpeTableCell& section = table.Cell(1, 0);
    section.text = "Section";
    section.styleFlags = kStyleBold;
    section.background = 0xE6E6E6;
    section.backgroundSet = 1;
    // The section row is one run over every column.
    table.MergeRun(section, SVpeTableCell::kToLastColumn);
    table.SetGroupHeading(1, 1);
    table.Cell(2, 0).text = "A row";
    table.Cell(3, 0).text = "A group of rows whose heading is long";
    table.SetGroupHeading(3, 2);
    table.Cell(4, 0).text = "Its first row";
    table.Cell(5, 0).text = "Its second row";
    table.Cell(5, 1).text = "(m)";
    table.Cell(5, 3).text = "2.00";
    // The group level comes from SetGroupHeading; rows never set, and rows past the end of the
    // table, give 0.
    EXPECT_EQ(table.GroupLevel(1), 1);
    EXPECT_EQ(table.GroupLevel(3), 2);
    EXPECT_EQ(table.GroupLevel(4), 0);
    EXPECT_EQ(table.GroupLevel(100), 0);

    const std::vector<std::int32_t> widths = table.ColumnWidths();
    const auto measure = [&](const std::string& text) {
        return engine
            .Measure(printengine::KeptPos::kLeftMargin, printengine::KeptPos::kTopMargin,
                     printengine::Coord::Auto(), printengine::Coord::Auto(), text, true)
            .width;
    };
    // The continued group heading is measured as it is printed, with its flag string and ",
    // continued" appended.
    const std::int32_t groupText =
        measure("[N L RGB 0 0 0 ]A group of rows whose heading is long, continued");
    const std::int32_t narrowest = std::min(widths[2], widths[3]);
    // The first column is widened just enough that it, the second column and the narrower of
    // columns 2 and 3 together hold that heading exactly.
    EXPECT_EQ(widths[0] + widths[1] + narrowest, groupText) << "the first column holds the continued heading";

    engine.Clear();
    engine.logQueries = false;
    const std::vector<std::size_t> columns{0, 1, 3};
    // Columns 0, 1 and 3 are shown, and column 2 is left out.
    table.RenderPart(100, 200, {0, 1, 3, 5}, columns, {1, 3});
    const std::vector<std::string> boxes = engine.Lines("WriteFramed");
    // Row 0 draws three boxes, the continued section and group headings one each, and row 5 three.
    ASSERT_EQ(boxes.size(), 3u + 1u + 1u + 3u);
    // The part starts at x 100, so the headings span to 100 plus the widths of the three shown
    // columns.
    const std::int32_t right = 100 + widths[0] + widths[1] + widths[3];
    const auto texts = ObjectsOf(engine, printengine::ObjectKind::kText);
    ASSERT_EQ(texts.size(), 8u);
    EXPECT_EQ(texts[3]->text->shown, "Section, continued");
    EXPECT_EQ(texts[4]->text->shown, "A group of rows whose heading is long, continued");
    EXPECT_EQ(texts[5]->text->shown, "Its second row");
    for (const printengine::PageObject* heading : {texts[3], texts[4]}) {
        EXPECT_EQ(heading->box.left, 100);
        EXPECT_EQ(heading->box.right, right);
    }
    // The continued section heading keeps its bold and its grey background in the flag string.
    EXPECT_NE(boxes[3].find("[N L B TO BCRGB 230 230 230 RGB 0 0 0 ]Section, continued"), std::string::npos)
        << boxes[3];
    // Heading row: three boxes of column borders; each continued heading: the four edges.
    const std::size_t continuedEdges = 8;
    // Row 0 and row 5 draw the four default edges for each of their boxes, 12 lines each, and the
    // two headings four lines each.
    EXPECT_EQ(ObjectsOf(engine, printengine::ObjectKind::kLine).size(), 3u * 4u + continuedEdges + 3u * 4u);
}

TEST(PrintTable, FindsCellsByKeyAndNumber) {
    CRecordingEngine engine;
    CVpeTable table(engine);
    table.Cell(1, 1).key = "7";
    table.Cell(2, 0).key = "7";
    // Of the two cells keyed 7, the one in row 1 is found, the earlier in row order.
    EXPECT_EQ(&FindCellByNumber(table, 7), &table.Cell(1, 1));
    SVpeTableCell& missing = FindCellByNumber(table, 8);
    // A number that no key matches gives the default cell, placed at row and column 10000.
    EXPECT_EQ(missing.row, 10000);
    EXPECT_EQ(missing.column, 10000);
    missing.text = "written into the default cell";
    engine.logQueries = false;
    table.Render(0, 0);
    // Text written into the default cell never reaches a rendered box.
    for (const std::string& box : engine.Lines("WriteFramed")) {
        EXPECT_EQ(box.find("default cell"), std::string::npos);
    }
}

}  // namespace
