// The plan of a page body on its sheets, for made-up parts and a drawing of a plain shape: which
// arrangement a page gets on sheets of different shapes, how a table that needs further sheets
// flows over them, how its headings keep their rows, and how large the drawing's texts print.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "document/page_body_layout.h"

namespace {

// A drawing `width` by `height` drawing units that scales as a whole, as the painter fits it.
DrawingFit Rectangle(double width, double height) {
    return [width, height](const CVpePainter::SRect& area) {
        const double areaWidth = std::abs(area.right) - area.left;
        const double areaHeight = std::abs(area.bottom) - area.top;
        const double scale = std::min(areaWidth / width, areaHeight / height);
        return SDrawingFit{scale, scale * height};
    };
}

constexpr std::int32_t kTitleHeight = 50;

// A sheet with margins of 100, a title rule at 182 and a footer's rule 230 above the sheet's bottom,
// and a table of `rows` rows of 50 under one heading row, in the given columns; with an object
// title line (one airplane's page) or without (a comparison of several).
SPageBodyParts Sheet(std::int32_t width, std::int32_t height, std::size_t rows,
                     std::vector<std::int32_t> columns, bool titleLine = true) {
    SPageBodyParts parts;
    parts.sheetWidth = width;
    parts.sheetHeight = height;
    parts.body = CVpePainter::SRect{100, 182, width - 100, height - 230};
    parts.bottomMargin = height - 100;
    parts.rowHeights.assign(rows + 1, 50);
    parts.groupLevels.assign(rows + 1, 0);
    parts.columnWidths = std::move(columns);
    parts.headingRows = 1;
    parts.headingColumns = 1;
    parts.pageReserve = static_cast<std::int32_t>(rows + 1) * 50 + 300;
    if (titleLine) {
        parts.titleLineWidth = 500;
        parts.titleLineHeight = kTitleHeight;
    }
    return parts;
}

std::int32_t BodyHeight(const SPageBodyParts& parts) {
    return parts.body.bottom - parts.body.top;
}

// The room for the table on a further sheet: under its title line, or from the title rule.
std::int32_t FurtherRoom(const SPageBodyParts& parts) {
    return BodyHeight(parts) - (parts.titleLineWidth > 0 ? parts.titleLineHeight + kTableGap : 0);
}

bool IsHeading(const SPageBodyParts& parts, std::size_t row) {
    return row < parts.groupLevels.size() && parts.groupLevels[row] > 0;
}

// The end of the group the heading opens.
std::size_t GroupEnd(const SPageBodyParts& parts, std::size_t heading) {
    std::size_t end = heading + 1;
    while (end < parts.rowHeights.size() &&
           !(IsHeading(parts, end) && parts.groupLevels[end] <= parts.groupLevels[heading])) {
        ++end;
    }
    return end;
}

// Rows that are no heading in [from, to).
std::size_t PlainRows(const SPageBodyParts& parts, std::size_t from, std::size_t to) {
    std::size_t rows = 0;
    for (std::size_t r = from; r < to; ++r) {
        rows += IsHeading(parts, r) ? 0 : 1;
    }
    return rows;
}

// The block's own rows: those after its heading rows and its continued headings.
std::vector<std::size_t> OwnRows(const SPageBodyParts& parts, const STableBlock& block) {
    const std::size_t leading = parts.headingRows + block.continued.size();
    return std::vector<std::size_t>(block.rows.begin() + static_cast<std::ptrdiff_t>(leading),
                                    block.rows.end());
}

// What is wrong with the block's headings, each a sentence: the block lists the heading rows, then
// the headings of the groups its first own row lies in (as continued), then its own rows in order;
// and no heading it shows, continued or not, ends it with fewer than two of its rows while its
// group goes on after the block.
std::vector<std::string> HeadingFindings(const SPageBodyParts& parts, const STableBlock& block) {
    std::vector<std::string> found;
    const std::vector<std::size_t> own = OwnRows(parts, block);
    if (own.empty()) {
        return {"the block shows no row of its own"};
    }
    for (std::size_t r = 0; r < parts.headingRows; ++r) {
        if (block.rows[r] != r) {
            found.push_back("the block does not start with the heading rows");
        }
    }
    std::vector<std::size_t> expected;
    for (std::size_t h = parts.headingRows; h < own.front(); ++h) {
        if (IsHeading(parts, h) && GroupEnd(parts, h) > own.front()) {
            expected.push_back(h);
        }
    }
    // Only the innermost open heading of each level: an outer one closes an inner one.
    std::vector<std::size_t> open;
    for (const std::size_t h : expected) {
        while (!open.empty() && parts.groupLevels[open.back()] >= parts.groupLevels[h]) {
            open.pop_back();
        }
        open.push_back(h);
    }
    if (block.continued != open) {
        found.push_back("the block starting at row " + std::to_string(own.front()) +
                        " does not repeat the headings it goes on with");
    }
    for (std::size_t i = 1; i < own.size(); ++i) {
        if (own[i] != own[i - 1] + 1) {
            found.push_back("the block's rows are not in one run");
        }
    }
    const std::size_t end = own.back() + 1;
    std::vector<std::size_t> shown = block.continued;
    for (const std::size_t r : own) {
        if (IsHeading(parts, r)) {
            shown.push_back(r);
        }
    }
    for (const std::size_t h : shown) {
        const std::size_t groupEnd = GroupEnd(parts, h);
        const std::size_t from = std::max(h + 1, own.front());
        if (groupEnd > end &&
            PlainRows(parts, from, end) < std::min<std::size_t>(2, PlainRows(parts, from, groupEnd))) {
            found.push_back("the heading at row " + std::to_string(h) + " ends the block at row " +
                            std::to_string(end) + " with " + std::to_string(PlainRows(parts, from, end)) +
                            " of its rows");
        }
    }
    return found;
}

// The drawing stays on the sheet with the table: in the page's own arrangement while no other shows
// it clearly larger (a drawing the sheet's width bounds keeps it even below a fifth of the sheet's
// height), beside the table where that does, in blocks under it where the page's own arrangement
// leaves the drawing too small. A page without an object title line (a comparison) gives its
// drawing all the room the table leaves.
TEST(PageBodyLayout, TheArrangementThatShowsTheDrawingLargeEnough) {
    enum Arrangement { kOwn, kOwnIntoTheRoom, kBlocksUnder, kBeside };
    const struct {
        const char* name;
        SPageBodyParts parts;
        DrawingFit fit;
        Arrangement expected;
        std::size_t blocks;
    } cases[] = {
        {"portrait, a drawing the width bounds", Sheet(2100, 2970, 10, {400, 300}), Rectangle(40, 30), kOwn,
         1},
        {"portrait, a long drawing lower than a fifth", Sheet(2100, 2970, 10, {400, 300}), Rectangle(100, 10),
         kOwn, 1},
        {"portrait without a title line, a drawing the height bounds",
         Sheet(2100, 2970, 30, {600, 400}, false), Rectangle(10, 10), kOwnIntoTheRoom, 1},
        {"landscape, the own arrangement too low", Sheet(2970, 2100, 25, {400, 300}), Rectangle(10, 10),
         kBeside, 1},
        {"landscape, a wide drawing and a tall table", Sheet(2970, 2100, 25, {400, 300}), Rectangle(40, 10),
         kBlocksUnder, 2},
        {"a large landscape sheet, room beside", Sheet(4200, 2970, 30, {1200, 600}), Rectangle(10, 10),
         kBeside, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<SSheetPlan> sheets = PlanPageBody(c.parts, c.fit);
        ASSERT_EQ(sheets.size(), 1u);
        const SSheetPlan& sheet = sheets.front();
        ASSERT_TRUE(sheet.drawing.has_value());
        EXPECT_EQ(sheet.blocks.size(), c.blocks);
        EXPECT_EQ(!sheet.underDrawing, c.expected == kBeside);
        const std::int32_t reserveBottom = c.parts.bottomMargin - c.parts.pageReserve;
        EXPECT_EQ(sheet.drawing->bottom == -reserveBottom, c.expected == kOwn) << sheet.drawing->bottom;
        if (c.expected == kOwnIntoTheRoom) {
            // The table ends on the body's bottom; the reserve would have left the drawing less.
            const std::int32_t tableHeight = static_cast<std::int32_t>(c.parts.rowHeights.size()) * 50;
            EXPECT_EQ(sheet.drawing->bottom, -(c.parts.body.bottom - kTableGap - tableHeight));
            EXPECT_GT(c.fit(*sheet.drawing).scale,
                      c.fit({c.parts.body.left, c.parts.body.top, c.parts.body.right, -reserveBottom}).scale);
        }
        const double scale = c.fit(*sheet.drawing).scale;
        const double usable = c.fit({c.parts.body.left, c.parts.body.top, c.parts.body.right,
                                     c.parts.body.top + c.parts.sheetHeight / 5})
                                  .scale;
        EXPECT_GE(scale, usable);
        for (const STableBlock& block : sheet.blocks) {
            EXPECT_GE(block.x, c.parts.body.left);
            EXPECT_LE(block.x + block.width, c.parts.body.right);
            for (const std::string& finding : HeadingFindings(c.parts, block)) {
                ADD_FAILURE() << finding;
            }
        }
    }
}

// A table too tall and too wide for the sheet (three groups of columns, each two too wide to stand
// side by side), with sections and groups within them, under a drawing that takes most of the
// first sheet: the rows run on under the drawing and over the further sheets, each group's rows
// once and in order behind the heading row, every block inside the sheet, no heading ending a
// block with fewer than two of its rows, a block that goes on with a section or group repeating
// its heading, every further sheet under the title line as continued, and no sheet but the last
// leaving room for the block that opens the next: for its first section whole, or, where the block
// goes on with a section, for its opening.
TEST(PageBodyLayout, AFurtherSheetIsFilledBeforeTheNext) {
    SPageBodyParts parts = Sheet(2100, 2970, 80, {600, 700, 700, 700});
    for (std::size_t r = 1; r < parts.groupLevels.size(); ++r) {
        parts.groupLevels[r] = r % 10 == 1 ? 1 : r % 10 == 4 || r % 10 == 7 ? 2 : 0;
    }
    const DrawingFit fit = Rectangle(10, 10);
    const std::vector<SSheetPlan> sheets = PlanPageBody(parts, fit);
    ASSERT_GE(sheets.size(), 4u);
    const std::int32_t bodyHeight = BodyHeight(parts);
    ASSERT_TRUE(sheets.front().drawing.has_value());
    const std::int32_t drawing = static_cast<std::int32_t>(fit(*sheets.front().drawing).height);
    EXPECT_GT(drawing, bodyHeight / 2);
    std::vector<std::vector<std::size_t>> shown(parts.columnWidths.size());
    int continuedBlocks = 0;
    for (std::size_t s = 0; s < sheets.size(); ++s) {
        SCOPED_TRACE("sheet " + std::to_string(s + 1));
        const SSheetPlan& sheet = sheets[s];
        EXPECT_EQ(sheet.drawing.has_value(), s == 0);
        EXPECT_TRUE(sheet.titleLine);
        EXPECT_EQ(sheet.continuation, s > 0);
        ASSERT_FALSE(sheet.blocks.empty());
        // The room of the sheet's table: under the drawing and its title line on the first sheet,
        // under the title line on the others.
        const std::int32_t room =
            s == 0 ? bodyHeight - drawing - kTitleLineGap - parts.titleLineHeight - kTableGap
                   : FurtherRoom(parts);
        std::int32_t bottom = 0;
        for (const STableBlock& block : sheet.blocks) {
            EXPECT_GE(block.x, parts.body.left);
            EXPECT_LE(block.x + block.width, parts.body.right);
            EXPECT_LE(block.y + block.height, room);
            for (const std::string& finding : HeadingFindings(parts, block)) {
                ADD_FAILURE() << finding;
            }
            continuedBlocks += block.continued.empty() ? 0 : 1;
            const std::vector<std::size_t> own = OwnRows(parts, block);
            for (const std::size_t column : block.columns) {
                shown[column].insert(shown[column].end(), own.begin(), own.end());
            }
            bottom = std::max(bottom, block.y + block.height);
        }
        if (s + 1 < sheets.size()) {
            // The smallest block the next sheet opens with: its heading row, then its first section
            // whole, or, going on with a section, its continued headings and its rows up to two
            // that are no heading.
            const STableBlock& next = sheets[s + 1].blocks.front();
            const std::vector<std::size_t> own = OwnRows(parts, next);
            const std::size_t first = own.front();
            std::int32_t opening = 50 * static_cast<std::int32_t>(1 + next.continued.size());
            if (next.continued.empty() && parts.groupLevels[first] == 1) {
                for (std::size_t r = first; r < GroupEnd(parts, first); ++r) {
                    opening += parts.rowHeights[r];
                }
            } else {
                std::size_t plain = 0;
                for (const std::size_t r : own) {
                    if (plain == 2) {
                        break;
                    }
                    opening += parts.rowHeights[r];
                    plain += IsHeading(parts, r) ? 0 : 1;
                }
            }
            EXPECT_GT(bottom + kBlockGap + opening, room) << "the sheet has room for the next block";
        }
    }
    EXPECT_GT(continuedBlocks, 0);
    for (std::size_t column = 1; column < shown.size(); ++column) {
        std::vector<std::size_t> all(parts.rowHeights.size() - 1);
        for (std::size_t r = 0; r < all.size(); ++r) {
            all[r] = r + 1;
        }
        EXPECT_EQ(shown[column], all) << "column " << column;
    }
}

// Where a block would end with a heading alone or with one of its rows, it ends before the heading
// (the next block opens with it); a block that goes on inside a group shows the section's and the
// group's headings as continued. A section of one row stays whole with its heading.
TEST(PageBodyLayout, HeadingsKeepTwoOfTheirRows) {
    // Under the heading row: a section at 1, a group within it at 4, a section at 8, a section of
    // one row at 12, a section at 14.
    const std::vector<int> levels = {0, 1, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0};
    const struct {
        const char* name;
        std::int32_t room;     // rows a sheet's table holds under the heading row
        std::size_t firstEnd;  // where the table's first block ends
        std::vector<std::size_t> secondContinues;
    } cases[] = {
        {"a group heading alone", 4, 4, {1}},
        {"a group heading with one row", 5, 4, {1}},
        {"a group heading with two rows", 6, 7, {1, 4}},
        {"a section heading alone", 8, 8, {}},
        {"a section heading with one row", 9, 8, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A sheet whose table, under the drawing's sheet, holds the heading row and `room` rows.
        const std::int32_t height = 182 + 230 + kTitleHeight + kTableGap + (1 + c.room) * 50;
        SPageBodyParts parts = Sheet(2100, height, levels.size() - 1, {600, 300});
        parts.groupLevels = levels;
        const std::vector<SSheetPlan> sheets = PlanPageBody(parts, Rectangle(10, 10));
        std::vector<STableBlock> blocks;
        for (const SSheetPlan& sheet : sheets) {
            blocks.insert(blocks.end(), sheet.blocks.begin(), sheet.blocks.end());
            for (const STableBlock& block : sheet.blocks) {
                for (const std::string& finding : HeadingFindings(parts, block)) {
                    ADD_FAILURE() << finding;
                }
            }
        }
        ASSERT_GE(blocks.size(), 2u);
        EXPECT_EQ(blocks[0].rows.back() + 1, c.firstEnd);
        EXPECT_EQ(OwnRows(parts, blocks[1]).front(), c.firstEnd);
        EXPECT_EQ(blocks[1].continued, c.secondContinues);
    }
}

// A table of sections under a long drawing that the width of an upright sheet bounds (it can give up
// no room and stay usable, nor stand beside the table, which is too wide to stand twice), flowing over
// two sheets, the first with room for 38 rows under the drawing and its title line, the second for
// 48. A section the first sheet cannot hold whole goes whole to the second where that has room for
// it; where keeping it whole would take a third sheet, it is cut, with three of its rows at least on
// either side of the cut (a table without a heading row could leave two of a section's rows).
TEST(PageBodyLayout, ASectionIsCutOnlyWhereKeepingItWholeCostsASheet) {
    const struct {
        const char* name;
        std::vector<std::size_t> sections;  // the rows under each section's heading
        std::size_t headingRows;
        bool cut;
    } cases[] = {
        {"the second sheet holds the section whole", {10, 10, 10, 10, 10}, 1, false},
        {"keeping the section whole takes a third sheet", {12, 7, 7, 10, 9, 9, 9, 9}, 1, true},
        {"a cut that could leave two rows", {12, 7, 7, 9, 9, 9, 9, 9}, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> levels = {0};
        for (const std::size_t rows : c.sections) {
            levels.push_back(1);
            levels.insert(levels.end(), rows, 0);
        }
        SPageBodyParts parts = Sheet(2100, 2970, levels.size() - 1, {600, 400});
        parts.groupLevels = levels;
        parts.headingRows = c.headingRows;
        const std::vector<SSheetPlan> sheets = PlanPageBody(parts, Rectangle(40, 10));
        ASSERT_EQ(sheets.size(), 2u);
        std::size_t cuts = 0;
        for (const SSheetPlan& sheet : sheets) {
            for (const STableBlock& block : sheet.blocks) {
                for (const std::string& finding : HeadingFindings(parts, block)) {
                    ADD_FAILURE() << finding;
                }
                if (block.continued.empty()) {
                    continue;
                }
                ++cuts;
                // Three rows of the section on either side of the cut.
                const std::size_t section = block.continued.front();
                const std::size_t cut = OwnRows(parts, block).front();
                EXPECT_GE(PlainRows(parts, section + 1, cut), 3u);
                EXPECT_GE(PlainRows(parts, cut, GroupEnd(parts, section)), 3u);
            }
        }
        EXPECT_EQ(cuts, c.cut ? 1u : 0u);
    }
}

// A landscape sheet and a table too tall for one column and too wide to stand twice side by side,
// which takes the fewest sheets: under the drawing at the largest scale the first sheet gives it
// where that leaves it room (a long drawing the width bounds); else beside the drawing kept at a
// usable size (a tall or a square drawing, which taking the first sheet alone would leave the table
// two further sheets), filling the first sheet's column; else, where the drawing is too wide to stand
// beside the table, under the drawing giving up the room of the rows that save the sheet.
TEST(PageBodyLayout, TheTableTakesTheFewestSheetsUnderOrBesideTheDrawing) {
    enum Arrangement { kUnderAtLargest, kBeside, kUnderGivingUpRoom };
    const struct {
        const char* name;
        DrawingFit fit;
        std::size_t rows;
        Arrangement expected;
    } cases[] = {
        {"a long drawing", Rectangle(40, 10), 36, kUnderAtLargest},
        {"a tall drawing", Rectangle(10, 30), 36, kBeside},
        {"a square drawing", Rectangle(10, 10), 36, kBeside},
        {"a long drawing, a taller table", Rectangle(40, 10), 52, kUnderGivingUpRoom},
    };
    const std::int32_t tableWidth = 600 + 5 * 300;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SPageBodyParts parts = Sheet(2970, 2100, c.rows, {600, 300, 300, 300, 300, 300}, false);
        const std::vector<SSheetPlan> sheets = PlanPageBody(parts, c.fit);
        ASSERT_EQ(sheets.size(), 2u);
        const SSheetPlan& first = sheets.front();
        ASSERT_TRUE(first.drawing.has_value());
        ASSERT_FALSE(first.blocks.empty());
        EXPECT_EQ(!first.underDrawing, c.expected == kBeside);
        const double scale = c.fit(*first.drawing).scale;
        const double usable =
            c.fit({parts.body.left, parts.body.top, parts.body.right, parts.body.top + parts.sheetHeight / 5})
                .scale;
        EXPECT_GE(scale, usable);
        if (c.expected == kBeside) {
            EXPECT_EQ(first.drawing->right, parts.body.right - tableWidth - kBlockGap);
            EXPECT_EQ(first.blocks.front().x, parts.body.right - tableWidth);
            EXPECT_EQ(first.blocks.front().y, 0);
            // The table's column fills the sheet before the next one opens.
            EXPECT_GT(first.blocks.front().height + 50, FurtherRoom(parts));
            continue;
        }
        EXPECT_EQ(first.drawing->right, parts.body.right);
        const std::int32_t painted = static_cast<std::int32_t>(c.fit(*first.drawing).height);
        EXPECT_LE(painted + kTableGap + first.blocks.front().height, BodyHeight(parts));
        // The drawing as large as the body holds it, or smaller by the room of a few rows.
        const double largest = c.fit(parts.body).scale;
        if (c.expected == kUnderAtLargest) {
            EXPECT_DOUBLE_EQ(scale, largest);
        } else {
            EXPECT_LT(scale, largest);
            EXPECT_GT(kClearlyLarger * scale, largest);
        }
    }
}

// The drawing's texts that grow with it print at kLegiblePoints at least where the sheet lets them
// clearly larger: a drawing whose numbers would print smaller over its table stands beside the
// table where they print legibly there, otherwise it takes the first sheet alone, its table after
// it; numbers the sheet cannot print that large, or only a little larger than with the table, leave
// the arrangement as it was.
TEST(PageBodyLayout, ScaledTextsPrintLegiblyWhereTheSheetLetsThem) {
    // The painter prints a text of height h at trunc(scale * h) * 72 / 254 points.
    const auto points = [](double scale, double height) {
        return static_cast<int>(static_cast<std::int64_t>(scale * height) * 72 / 254);
    };
    const DrawingFit fit = Rectangle(60, 60);
    enum Arrangement { kAsBefore, kBeside, kAlone };
    // On an A5 landscape sheet: a table of 6 rows beside which the drawing is not clearly larger than
    // over it, and one of 12 rows beside which it is.
    const struct {
        const char* name;
        std::size_t rows;
        std::vector<std::int32_t> columns;
        double height;  // of the smallest text, drawing units
        Arrangement expected;
    } cases[] = {
        {"numbers legible over the table", 6, {1000, 200}, 10.0, kAsBefore},
        {"numbers legible beside the table", 6, {1000, 200}, 2.1, kBeside},
        {"numbers legible only on a sheet of their own", 6, {1000, 200}, 2.0, kAlone},
        {"numbers no sheet prints legibly", 6, {1000, 200}, 1.0, kAsBefore},
        {"numbers legible on a sheet of their own only a little larger", 12, {700, 200}, 1.38, kAsBefore},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SPageBodyParts parts = Sheet(2100, 1480, c.rows, c.columns);
        const std::vector<SSheetPlan> plain = PlanPageBody(parts, fit);
        ASSERT_EQ(plain.size(), 1u);
        const double plainScale = fit(*plain.front().drawing).scale;
        // With a label that prints large at any scale.
        parts.calloutHeights = {20.0, c.height};
        const std::vector<SSheetPlan> sheets = PlanPageBody(parts, fit);
        const SSheetPlan& first = sheets.front();
        ASSERT_TRUE(first.drawing.has_value());
        EXPECT_EQ(sheets.size(), c.expected == kAlone ? 2u : 1u);
        const double scale = fit(*first.drawing).scale;
        if (c.expected == kAsBefore) {
            EXPECT_DOUBLE_EQ(scale, plainScale);
            EXPECT_EQ(first.underDrawing, plain.front().underDrawing);
            continue;
        }
        EXPECT_LT(points(plainScale, c.height), kLegiblePoints);
        EXPECT_GE(points(scale, c.height), kLegiblePoints);
        EXPECT_EQ(first.blocks.empty(), c.expected == kAlone);
        EXPECT_EQ(!first.underDrawing, c.expected == kBeside);
    }
}

}  // namespace
