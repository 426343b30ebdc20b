// The plan of a page body on its sheets, for made-up parts and a drawing of a plain shape: which
// arrangement a page gets on sheets of different shapes, and how a table that needs further sheets
// flows over them.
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

// A sheet with margins of 100, a title rule at 182 and a footer's rule 230 above the sheet's bottom,
// and a table of `rows` rows of 50 under one heading row, in the given columns.
SPageBodyParts Sheet(std::int32_t width, std::int32_t height, std::size_t rows,
                     std::vector<std::int32_t> columns) {
    SPageBodyParts parts;
    parts.sheetWidth = width;
    parts.sheetHeight = height;
    parts.body = CVpePainter::SRect{100, 182, width - 100, height - 230};
    parts.bottomMargin = height - 100;
    parts.rowHeights.assign(rows + 1, 50);
    parts.spanningRows.assign(rows + 1, false);
    parts.columnWidths = std::move(columns);
    parts.headingRows = 1;
    parts.headingColumns = 1;
    parts.pageReserve = static_cast<std::int32_t>(rows + 1) * 50 + 300;
    return parts;
}

// The drawing stays on the sheet with the table: in the page's own arrangement while no other shows
// it clearly larger (a drawing the sheet's width bounds keeps it even below a fifth of the sheet's
// height), beside the table where that does, in blocks under it where the page's own arrangement
// leaves the drawing too small.
TEST(PageBodyLayout, TheArrangementThatShowsTheDrawingLargeEnough) {
    enum Arrangement { kOwn, kBlocksUnder, kBeside };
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
        const std::int32_t ownBottom = c.parts.bottomMargin - c.parts.pageReserve;
        EXPECT_EQ(sheet.drawing->bottom == -ownBottom, c.expected == kOwn) << sheet.drawing->bottom;
        const double scale = c.fit(*sheet.drawing).scale;
        const double usable = c.fit({c.parts.body.left, c.parts.body.top, c.parts.body.right,
                                     c.parts.body.top + c.parts.sheetHeight / 5})
                                  .scale;
        EXPECT_GE(scale, usable);
        for (const STableBlock& block : sheet.blocks) {
            EXPECT_GE(block.x, c.parts.body.left);
            EXPECT_LE(block.x + block.width, c.parts.body.right);
        }
    }
}

// A table too tall and too wide for the sheet (three groups of columns, each two too wide to stand
// side by side) under a drawing that takes most of the first sheet: the rows run on under the
// drawing and over the further sheets, each group's rows once and in order behind the heading row,
// every block inside the sheet, none ending with a section's heading row but the table's last, and
// no sheet but the last leaving room for the block that opens the next.
TEST(PageBodyLayout, AFurtherSheetIsFilledBeforeTheNext) {
    SPageBodyParts parts = Sheet(2100, 2970, 80, {600, 700, 700, 700});
    for (std::size_t r = 1; r < parts.spanningRows.size(); r += 10) {
        parts.spanningRows[r] = true;
    }
    parts.titleLineWidth = 500;
    parts.titleLineHeight = 50;
    const DrawingFit fit = Rectangle(10, 10);
    const std::vector<SSheetPlan> sheets = PlanPageBody(parts, fit);
    ASSERT_GE(sheets.size(), 4u);
    const std::int32_t bodyHeight = parts.body.bottom - parts.body.top;
    const std::int32_t drawing = static_cast<std::int32_t>(fit(parts.body).height);
    std::vector<std::vector<std::size_t>> shown(parts.columnWidths.size());
    for (std::size_t s = 0; s < sheets.size(); ++s) {
        SCOPED_TRACE("sheet " + std::to_string(s + 1));
        const SSheetPlan& sheet = sheets[s];
        EXPECT_EQ(sheet.drawing.has_value(), s == 0);
        ASSERT_FALSE(sheet.blocks.empty());
        // The room of the sheet's table: under the drawing and its title line on the first sheet.
        const std::int32_t room =
            s == 0 ? bodyHeight - drawing - kTitleLineGap - parts.titleLineHeight - kTableGap
                   : bodyHeight - kTableGap;
        std::int32_t bottom = 0;
        for (const STableBlock& block : sheet.blocks) {
            EXPECT_GE(block.x, parts.body.left);
            EXPECT_LE(block.x + block.width, parts.body.right);
            EXPECT_LE(block.y + block.height, room);
            ASSERT_GE(block.rows.size(), 2u);
            EXPECT_EQ(block.rows.front(), 0u);
            EXPECT_TRUE(!parts.spanningRows[block.rows.back()] ||
                        block.rows.back() + 1 == parts.rowHeights.size());
            for (const std::size_t column : block.columns) {
                shown[column].insert(shown[column].end(), block.rows.begin() + 1, block.rows.end());
            }
            bottom = std::max(bottom, block.y + block.height);
        }
        if (s + 1 < sheets.size()) {
            const std::size_t next = sheets[s + 1].blocks.front().rows[1];
            EXPECT_GT(bottom + kBlockGap + 50 + parts.rowHeights[next] + (parts.spanningRows[next] ? 50 : 0),
                      room)
                << "the sheet has room for the next block";
        }
    }
    for (std::size_t column = 1; column < shown.size(); ++column) {
        std::vector<std::size_t> all(parts.rowHeights.size() - 1);
        for (std::size_t r = 0; r < all.size(); ++r) {
            all[r] = r + 1;
        }
        EXPECT_EQ(shown[column], all) << "column " << column;
    }
}

}  // namespace
