#include "document/page_body_layout.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

using Indexes = std::vector<std::size_t>;

std::int32_t SumOf(const std::vector<std::int32_t>& sizes, const Indexes& indexes) {
    std::int32_t sum = 0;
    for (const std::size_t i : indexes) {
        sum += sizes[i];
    }
    return sum;
}

Indexes Range(std::size_t from, std::size_t to) {
    Indexes indexes(to > from ? to - from : 0);
    std::iota(indexes.begin(), indexes.end(), from);
    return indexes;
}

// The table's columns in groups no wider than `width`: all of them when they fit, otherwise the
// heading columns followed by as many further columns as fit (at least one).
std::vector<Indexes> ColumnGroups(const SPageBodyParts& parts, std::int32_t width) {
    const std::size_t count = parts.columnWidths.size();
    const Indexes all = Range(0, count);
    const std::size_t heading = std::min(parts.headingColumns, count);
    if (SumOf(parts.columnWidths, all) <= width || heading == count) {
        return {all};
    }
    const Indexes headingColumns = Range(0, heading);
    const std::int32_t headingWidth = SumOf(parts.columnWidths, headingColumns);
    std::vector<Indexes> groups;
    for (std::size_t start = heading; start < count;) {
        Indexes group = headingColumns;
        std::int32_t used = headingWidth;
        std::size_t end = start;
        while (end < count && (end == start || used + parts.columnWidths[end] <= width)) {
            used += parts.columnWidths[end];
            group.push_back(end++);
        }
        groups.push_back(std::move(group));
        start = end;
    }
    return groups;
}

// The end of the run of rows from `start` (a row below the heading rows) that, with the heading
// rows (`headingHeight` high) in front, is at most `height` high: the run holds one row at least,
// and one that does not end the table never ends with a section's heading row (that row opens the
// next run).
std::size_t RunEnd(const SPageBodyParts& parts, std::size_t start, std::int32_t headingHeight,
                   std::int32_t height) {
    const std::size_t count = parts.rowHeights.size();
    std::size_t end = start;
    std::int32_t used = headingHeight;
    while (end < count && (end == start || used + parts.rowHeights[end] <= height)) {
        used += parts.rowHeights[end++];
    }
    while (end < count && end - start > 1 && parts.spanningRows[end - 1]) {
        --end;
    }
    return end;
}

// The rows in runs that, each with the heading rows in front, are at most `height` high (RunEnd).
std::vector<Indexes> RowChunks(const SPageBodyParts& parts, std::int32_t height) {
    const std::size_t count = parts.rowHeights.size();
    const std::size_t heading = std::min(parts.headingRows, count);
    const Indexes headingRows = Range(0, heading);
    if (heading == count) {
        return {headingRows};
    }
    const std::int32_t headingHeight = SumOf(parts.rowHeights, headingRows);
    std::vector<Indexes> chunks;
    for (std::size_t start = heading; start < count;) {
        const std::size_t end = RunEnd(parts, start, headingHeight, height);
        Indexes chunk = headingRows;
        for (std::size_t r = start; r < end; ++r) {
            chunk.push_back(r);
        }
        chunks.push_back(std::move(chunk));
        start = end;
    }
    return chunks;
}

// The rows in at most `count` runs, the tallest as low as it can be.
std::vector<Indexes> BalancedChunks(const SPageBodyParts& parts, std::size_t count) {
    std::int32_t low = 0;
    std::int32_t high = std::accumulate(parts.rowHeights.begin(), parts.rowHeights.end(), 0);
    while (low < high) {
        const std::int32_t middle = low + (high - low) / 2;
        if (RowChunks(parts, middle).size() <= count) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return RowChunks(parts, high);
}

STableBlock Block(const SPageBodyParts& parts, Indexes rows, Indexes columns) {
    STableBlock block;
    block.width = SumOf(parts.columnWidths, columns);
    block.height = SumOf(parts.rowHeights, rows);
    block.rows = std::move(rows);
    block.columns = std::move(columns);
    return block;
}

// Places the blocks side by side, the row of them centred on `centre`; returns its left edge.
std::int32_t PlaceSideBySide(std::vector<STableBlock>& blocks, std::int32_t centre) {
    std::int32_t width = 0;
    for (const STableBlock& block : blocks) {
        width += block.width + (width > 0 ? kBlockGap : 0);
    }
    const std::int32_t left = centre - width / 2;
    std::int32_t x = left;
    for (STableBlock& block : blocks) {
        block.x = x;
        block.y = 0;
        x += block.width + kBlockGap;
    }
    return left;
}

std::int32_t TallestOf(const std::vector<STableBlock>& blocks) {
    std::int32_t tallest = 0;
    for (const STableBlock& block : blocks) {
        tallest = std::max(tallest, block.height);
    }
    return tallest;
}

// The blocks of the table, sheet by sheet, poured as a newspaper column into `firstRoom` of height
// on the first sheet (which may hold none) and `room` on each further one, all `width` wide: column
// group by column group, each block as high as the room left where it starts; the next block goes
// below the last one where its heading rows and its first row fit, otherwise beside it, otherwise on
// a new sheet. x is from the left of the sheet's blocks, y from the top of the sheet's table.
std::vector<std::vector<STableBlock>> FlowTable(const SPageBodyParts& parts, std::int32_t firstRoom,
                                                std::int32_t room, std::int32_t width) {
    const std::size_t count = parts.rowHeights.size();
    const std::size_t heading = std::min(parts.headingRows, count);
    const Indexes headingRows = Range(0, heading);
    const std::int32_t headingHeight = SumOf(parts.rowHeights, headingRows);
    std::vector<std::vector<STableBlock>> sheets(1);
    std::int32_t height = firstRoom;  // of the sheet being filled
    // The column being filled on that sheet.
    std::int32_t columnLeft = 0;
    std::int32_t columnWidth = 0;
    std::int32_t columnBottom = 0;
    // Whether a block of the rows from `start` fits from `top` down: its heading rows and its first
    // row, and not a section's heading row alone when rows follow.
    const auto fits = [&](std::size_t start, std::int32_t top) {
        if (start >= count) {
            return headingHeight <= height - top;
        }
        const std::size_t end = RunEnd(parts, start, headingHeight, height - top);
        const std::int32_t first = headingHeight + parts.rowHeights[start];
        return first <= height - top && !(end == start + 1 && end < count && parts.spanningRows[start]);
    };
    for (const Indexes& columns : ColumnGroups(parts, width)) {
        const std::int32_t groupWidth = SumOf(parts.columnWidths, columns);
        std::size_t start = heading;
        do {
            std::int32_t top = 0;
            if (!sheets.back().empty() && columnLeft + std::max(columnWidth, groupWidth) <= width &&
                fits(start, columnBottom + kBlockGap)) {
                top = columnBottom + kBlockGap;
            } else if (!sheets.back().empty() && columnLeft + columnWidth + kBlockGap + groupWidth <= width &&
                       fits(start, 0)) {
                columnLeft += columnWidth + kBlockGap;
                columnWidth = 0;
            } else if (!sheets.back().empty() || (height < room && !fits(start, 0))) {
                sheets.emplace_back();
                height = room;
                columnLeft = 0;
                columnWidth = 0;
            }
            const std::size_t end = start < count ? RunEnd(parts, start, headingHeight, height - top) : count;
            Indexes rows = headingRows;
            for (std::size_t r = start; r < end; ++r) {
                rows.push_back(r);
            }
            STableBlock block = Block(parts, std::move(rows), columns);
            block.x = columnLeft;
            block.y = top;
            columnWidth = std::max(columnWidth, block.width);
            columnBottom = top + block.height;
            sheets.back().push_back(std::move(block));
            start = end;
        } while (start < count);
    }
    return sheets;
}

// Centres the sheet's blocks on `centre` as one row of columns; returns their left edge.
std::int32_t CentreBlocks(std::vector<STableBlock>& blocks, std::int32_t centre) {
    std::int32_t right = 0;
    for (const STableBlock& block : blocks) {
        right = std::max(right, block.x + block.width);
    }
    const std::int32_t left = centre - right / 2;
    for (STableBlock& block : blocks) {
        block.x += left;
    }
    return left;
}

std::int32_t BottomOf(const std::vector<STableBlock>& blocks) {
    std::int32_t bottom = 0;
    for (const STableBlock& block : blocks) {
        bottom = std::max(bottom, block.y + block.height);
    }
    return bottom;
}

}  // namespace

std::vector<SSheetPlan> PlanPageBody(const SPageBodyParts& parts, const DrawingFit& fit) {
    const CVpePainter::SRect& body = parts.body;
    const std::int32_t bodyWidth = body.right - body.left;
    const std::int32_t bodyHeight = body.bottom - body.top;
    const std::int32_t centre = (body.left + body.right) / 2;
    const bool titleLine = parts.titleLineWidth > 0;
    const bool notes = parts.notesHeight > 0;
    // What follows the drawing when the table is `blocksHeight` high.
    const std::int32_t titleHeight = titleLine ? kTitleLineGap + parts.titleLineHeight : 0;
    const std::int32_t notesHeight = notes ? kNotesGap + parts.notesHeight : 0;
    const auto below = [&](std::int32_t blocksHeight) {
        return titleHeight + (blocksHeight > 0 ? kTableGap + blocksHeight : 0) + notesHeight;
    };

    SSheetPlan first;
    first.titleLine = titleLine;
    first.notes = notes;
    first.notesLeft = body.left;
    first.underDrawing = true;

    if (parts.rowHeights.empty()) {
        // The drawing centred in the body, what follows it under it.
        first.drawing = CVpePainter::SRect{body.left, body.top, body.right, body.bottom - below(0)};
        first.partsLeft = centre;
        return {first};
    }

    const Indexes allRows = Range(0, parts.rowHeights.size());
    const Indexes allColumns = Range(0, parts.columnWidths.size());
    const STableBlock whole = Block(parts, allRows, allColumns);

    // A usable drawing: at least as large as in a band of the body's width and a fifth of the
    // sheet's height, where it is a fifth of the sheet high or as wide as the body.
    const double usableScale =
        fit(CVpePainter::SRect{body.left, body.top, body.right,
                               std::min(body.bottom, body.top + parts.sheetHeight / 5)})
            .scale;
    const auto usable = [&](double scale) { return scale >= usableScale * (1.0 - 1e-9); };

    // The page's own arrangement: the drawing hugs the top, the reserve below it.
    std::optional<SSheetPlan> own;
    double ownScale = 0.0;
    const std::int32_t ownBottom = std::max(body.top, parts.bottomMargin - parts.pageReserve);
    if (whole.width <= bodyWidth && ownBottom + below(whole.height) <= body.bottom) {
        SSheetPlan plan = first;
        plan.drawing = CVpePainter::SRect{body.left, body.top, body.right, -ownBottom};
        ownScale = fit(*plan.drawing).scale;
        if (usable(ownScale)) {
            plan.blocks = {whole};
            plan.partsLeft = PlaceSideBySide(plan.blocks, centre);
            own = std::move(plan);
        }
    }

    // The other arrangements that keep everything on one sheet, the drawing as large as it can be.
    std::optional<SSheetPlan> best;
    double bestScale = 0.0;
    const auto consider = [&](SSheetPlan&& plan) {
        const double planScale = fit(*plan.drawing).scale;
        if (usable(planScale) && (!best || planScale > bestScale)) {
            bestScale = planScale;
            best = std::move(plan);
        }
    };
    if (whole.width <= bodyWidth) {
        // The table in blocks side by side under the drawing; one block is the page's own
        // arrangement wherever that is usable.
        for (std::int32_t count = own ? 2 : 1; count * whole.width + (count - 1) * kBlockGap <= bodyWidth;
             ++count) {
            const std::vector<Indexes> chunks = BalancedChunks(parts, static_cast<std::size_t>(count));
            if (chunks.size() < static_cast<std::size_t>(count)) {
                break;  // fewer blocks already hold every row
            }
            SSheetPlan plan = first;
            for (const Indexes& chunk : chunks) {
                plan.blocks.push_back(Block(parts, chunk, allColumns));
            }
            const std::int32_t bottom = body.bottom - below(TallestOf(plan.blocks));
            if (bottom <= body.top) {
                continue;
            }
            plan.drawing = CVpePainter::SRect{body.left, body.top, body.right, -bottom};
            plan.partsLeft = PlaceSideBySide(plan.blocks, centre);
            consider(std::move(plan));
        }
        // The table beside the drawing, both from the top of the body; the drawing keeps at least
        // half the body's width.
        const std::int32_t columnWidth = std::max({whole.width, parts.titleLineWidth, parts.notesWidth});
        const std::int32_t drawingRight = body.right - columnWidth - kBlockGap;
        if (below(whole.height) - (titleLine ? kTitleLineGap : kTableGap) <= bodyHeight &&
            drawingRight - body.left >= bodyWidth / 2) {
            SSheetPlan plan = first;
            plan.underDrawing = false;
            plan.partsTop = body.top - (titleLine ? kTitleLineGap : kTableGap);
            plan.partsLeft = body.right - columnWidth;
            plan.notesLeft = plan.partsLeft;
            plan.blocks = {whole};
            plan.blocks.front().x = plan.partsLeft;
            plan.drawing = CVpePainter::SRect{body.left, body.top, drawingRight, -body.bottom};
            consider(std::move(plan));
        }
    }
    if (own && (!best || bestScale < kClearlyLarger * ownScale)) {
        return {std::move(*own)};
    }
    if (best) {
        return {std::move(*best)};
    }

    // The drawing at the largest scale the first sheet gives it, the table flowing under it and
    // over the sheets after it, the notes after the table.
    const std::int32_t drawingBottom = body.bottom - titleHeight;
    const std::int32_t drawingHeight =
        static_cast<std::int32_t>(
            std::ceil(fit(CVpePainter::SRect{body.left, body.top, body.right, drawingBottom}).height)) +
        1;  // the painter's truncation
    const std::int32_t firstRoom = bodyHeight - drawingHeight - titleHeight - kTableGap;
    const std::int32_t tableRoom = bodyHeight - kTableGap;
    const std::vector<std::vector<STableBlock>> flowed = FlowTable(parts, firstRoom, tableRoom, bodyWidth);
    first.notes = false;
    SSheetPlan next;
    next.partsTop = body.top - kTableGap;
    next.notesLeft = body.left;
    std::vector<SSheetPlan> sheets;
    for (std::size_t s = 0; s < flowed.size(); ++s) {
        SSheetPlan sheet = s == 0 ? first : next;
        sheet.blocks = flowed[s];
        if (s == 0 && sheet.blocks.empty()) {
            // The drawing alone, centred, its title line under it.
            sheet.drawing = CVpePainter::SRect{body.left, body.top, body.right, drawingBottom};
            sheet.partsLeft = centre - parts.titleLineWidth / 2;
        } else {
            if (s == 0) {
                sheet.drawing = CVpePainter::SRect{body.left, body.top, body.right, -drawingBottom};
            }
            sheet.partsLeft = CentreBlocks(sheet.blocks, centre);
        }
        sheets.push_back(std::move(sheet));
    }
    if (notes) {
        SSheetPlan& last = sheets.back();
        const std::int32_t room = sheets.size() == 1 ? firstRoom : tableRoom;
        if (!last.blocks.empty() && BottomOf(last.blocks) + notesHeight <= room) {
            last.notes = true;
        } else {
            SSheetPlan sheet = next;
            sheet.partsTop = body.top - kNotesGap;
            sheet.notes = true;
            sheets.push_back(std::move(sheet));
        }
    }
    return sheets;
}
