#include "document/page_body_layout.h"

#include <algorithm>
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

// The rows in runs that, each with the heading rows in front, are at most `height` high (a run
// holds one row at least). A run that does not end the table never ends with a section's heading
// row: that row opens the next run.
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
        std::size_t end = start;
        std::int32_t used = headingHeight;
        while (end < count && (end == start || used + parts.rowHeights[end] <= height)) {
            used += parts.rowHeights[end++];
        }
        while (end < count && end - start > 1 && parts.spanningRows[end - 1]) {
            --end;
        }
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

}  // namespace

std::vector<SSheetPlan> PlanPageBody(const SPageBodyParts& parts, const DrawingScale& scale) {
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
    // A usable drawing: a fifth of the sheet's height.
    const std::int32_t leastHeight = parts.sheetHeight / 5;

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

    // The page's own arrangement: the drawing hugs the top, the reserve below it.
    const std::int32_t ownBottom = std::max(body.top, parts.bottomMargin - parts.pageReserve);
    if (whole.width <= bodyWidth && ownBottom - body.top >= leastHeight &&
        ownBottom + below(whole.height) <= body.bottom) {
        first.drawing = CVpePainter::SRect{body.left, body.top, body.right, -ownBottom};
        first.blocks = {whole};
        first.partsLeft = PlaceSideBySide(first.blocks, centre);
        return {first};
    }

    // Everything on one sheet, the drawing as large as it can be.
    std::optional<SSheetPlan> best;
    double bestScale = 0.0;
    const auto consider = [&](SSheetPlan&& plan) {
        const double planScale = scale(*plan.drawing);
        if (!best || planScale > bestScale) {
            bestScale = planScale;
            best = std::move(plan);
        }
    };
    if (whole.width <= bodyWidth) {
        // The table in one to several blocks side by side under the drawing.
        for (std::int32_t count = 1; count * whole.width + (count - 1) * kBlockGap <= bodyWidth; ++count) {
            const std::vector<Indexes> chunks = BalancedChunks(parts, static_cast<std::size_t>(count));
            if (chunks.size() < static_cast<std::size_t>(count)) {
                break;  // fewer blocks already hold every row
            }
            SSheetPlan plan = first;
            for (const Indexes& chunk : chunks) {
                plan.blocks.push_back(Block(parts, chunk, allColumns));
            }
            const std::int32_t bottom = body.bottom - below(TallestOf(plan.blocks));
            if (bottom - body.top < leastHeight) {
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
            drawingRight - body.left >= bodyWidth / 2 && bodyHeight >= leastHeight) {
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
    if (best) {
        return {std::move(*best)};
    }

    // The drawing alone on the first sheet; the table, and the notes, on the sheets after it.
    first.drawing = CVpePainter::SRect{body.left, body.top, body.right, body.bottom - titleHeight};
    first.partsLeft = centre - parts.titleLineWidth / 2;
    first.notes = false;
    std::vector<SSheetPlan> sheets{first};
    SSheetPlan next;
    next.partsTop = body.top - kTableGap;
    next.notesLeft = body.left;
    std::vector<STableBlock> row;  // the blocks of the sheet being filled
    std::int32_t rowWidth = 0;
    const auto closeSheet = [&] {
        if (!row.empty()) {
            SSheetPlan sheet = next;
            sheet.blocks = std::move(row);
            sheet.partsLeft = PlaceSideBySide(sheet.blocks, centre);
            sheets.push_back(std::move(sheet));
        }
        row.clear();
        rowWidth = 0;
    };
    for (const Indexes& columns : ColumnGroups(parts, bodyWidth)) {
        // As many blocks as the sheet's height asks for, their rows shared out evenly.
        const std::size_t count = RowChunks(parts, bodyHeight - kTableGap).size();
        for (const Indexes& rows : BalancedChunks(parts, count)) {
            STableBlock block = Block(parts, rows, columns);
            if (!row.empty() && rowWidth + kBlockGap + block.width > bodyWidth) {
                closeSheet();
            }
            rowWidth += (row.empty() ? 0 : kBlockGap) + block.width;
            row.push_back(std::move(block));
        }
    }
    closeSheet();
    if (notes) {
        SSheetPlan& last = sheets.back();
        if (kTableGap + TallestOf(last.blocks) + notesHeight <= bodyHeight) {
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
