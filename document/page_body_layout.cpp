#include "document/page_body_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <set>
#include <utility>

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

STableBlock Block(const SPageBodyParts& parts, Indexes rows, Indexes columns) {
    STableBlock block;
    block.width = SumOf(parts.columnWidths, columns);
    block.height = SumOf(parts.rowHeights, rows);
    block.rows = std::move(rows);
    block.columns = std::move(columns);
    return block;
}

// How the table's rows group under its headings (SPageBodyParts::groupLevels), worked out once
// per page: where each heading's group ends, which groups a row lies inside, how many rows of the
// table (not headings) a span holds.
class CRowGroups {
public:
    explicit CRowGroups(const SPageBodyParts& parts) : m_parts(parts) {
        const std::size_t count = parts.rowHeights.size();
        m_groupEnd.assign(count, count);
        m_enclosing.assign(count, kNone);
        m_rowsBefore.assign(count + 1, 0);
        Indexes open;  // the headings whose groups are open, outermost first
        for (std::size_t r = 0; r < count; ++r) {
            const int level = Level(r);
            if (level > 0) {
                while (!open.empty() && Level(open.back()) >= level) {
                    m_groupEnd[open.back()] = r;
                    open.pop_back();
                }
            }
            m_enclosing[r] = open.empty() ? kNone : open.back();
            if (level > 0 && r >= parts.headingRows) {
                open.push_back(r);
            }
            m_rowsBefore[r + 1] = m_rowsBefore[r] + (level == 0 ? 1 : 0);
        }
    }

    int Level(std::size_t row) const {
        return row < m_parts.groupLevels.size() ? m_parts.groupLevels[row] : 0;
    }
    // The end of the group a heading opens: the next heading of its level or of a lower one.
    std::size_t GroupEnd(std::size_t heading) const { return m_groupEnd[heading]; }
    // The headings of the groups the row lies inside (not one it opens itself), outermost first: a
    // block that starts at the row shows them as continued.
    Indexes Open(std::size_t row) const {
        Indexes open;
        for (std::size_t h = row < m_enclosing.size() ? m_enclosing[row] : kNone; h != kNone;
             h = m_enclosing[h]) {
            open.insert(open.begin(), h);
        }
        return open;
    }
    // The rows in [from, to) that are no heading.
    std::size_t RowsIn(std::size_t from, std::size_t to) const {
        return to > from ? m_rowsBefore[to] - m_rowsBefore[from] : 0;
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    const SPageBodyParts& m_parts;
    std::vector<std::size_t> m_groupEnd;
    std::vector<std::size_t> m_enclosing;   // the innermost heading whose group holds the row
    std::vector<std::size_t> m_rowsBefore;  // rows that are no heading before each index
};

// Whether a block of the rows [start, end) that goes on with the groups of `open` leaves each
// heading it shows with two of its rows at least, or with all of them where its group has fewer: a
// heading never ends a block with fewer than two of its rows. `wholeEnds`: a section it cuts also
// keeps kLeastRowsOfACutSection of its rows on either side of the cut.
bool HeadingsKeepTheirRows(const CRowGroups& groups, std::size_t start, std::size_t end, const Indexes& open,
                           bool wholeEnds) {
    const auto keeps = [&](std::size_t heading) {
        const std::size_t groupEnd = groups.GroupEnd(heading);
        if (groupEnd <= end) {
            return true;
        }
        const std::size_t from = std::max(heading + 1, start);
        if (wholeEnds && groups.Level(heading) == 1 &&
            (groups.RowsIn(from, end) < kLeastRowsOfACutSection ||
             groups.RowsIn(end, groupEnd) < kLeastRowsOfACutSection)) {
            return false;
        }
        return groups.RowsIn(from, end) >= std::min<std::size_t>(2, groups.RowsIn(from, groupEnd));
    };
    if (!std::all_of(open.begin(), open.end(), keeps)) {
        return false;
    }
    for (std::size_t r = start; r < end; ++r) {
        if (groups.Level(r) > 0 && !keeps(r)) {
            return false;
        }
    }
    return true;
}

struct SRun {
    std::size_t end = 0;
    // false: the height holds no run that keeps its headings' rows with them (HeadingsKeepTheirRows),
    // with `wholeEnds` the ends of the sections it cuts too
    bool keepsHeadings = true;
};

// The run of rows from `start` (a row below the heading rows) that, with the heading rows
// (`headingHeight` high) and the continued headings of the groups it goes on with in front, is at
// most `height` high: the run holds one row at least and ends where every heading it shows keeps its
// rows, and with `wholeEnds` where every section it cuts keeps the rows at its ends; where no end
// within the height does, where every heading keeps its rows; where none does either, it holds all
// the height takes.
SRun RunEnd(const SPageBodyParts& parts, const CRowGroups& groups, std::size_t start,
            std::int32_t headingHeight, std::int32_t height, bool wholeEnds) {
    const std::size_t count = parts.rowHeights.size();
    const Indexes open = groups.Open(start);
    std::size_t end = start;
    std::int32_t used = headingHeight + SumOf(parts.rowHeights, open);
    while (end < count && (end == start || used + parts.rowHeights[end] <= height)) {
        used += parts.rowHeights[end++];
    }
    const auto lastEnd = [&](bool keepsEnds) -> std::optional<std::size_t> {
        for (std::size_t cut = end; cut > start; --cut) {
            if (HeadingsKeepTheirRows(groups, start, cut, open, keepsEnds)) {
                return cut;
            }
        }
        return std::nullopt;
    };
    if (wholeEnds) {
        if (const std::optional<std::size_t> cut = lastEnd(true)) {
            return {*cut, true};
        }
    }
    if (const std::optional<std::size_t> cut = lastEnd(false)) {
        return {*cut, !wholeEnds};
    }
    return {end, false};
}

// The block of the rows [start, end) in the columns: the heading rows, the continued headings of
// the groups it goes on with, then its rows.
STableBlock RunBlock(const SPageBodyParts& parts, const CRowGroups& groups, const Indexes& columns,
                     std::size_t start, std::size_t end) {
    const std::size_t heading = std::min(parts.headingRows, parts.rowHeights.size());
    Indexes rows = Range(0, heading);
    const Indexes open = start < end ? groups.Open(start) : Indexes();
    rows.insert(rows.end(), open.begin(), open.end());
    for (std::size_t r = start; r < end; ++r) {
        rows.push_back(r);
    }
    STableBlock block = Block(parts, std::move(rows), columns);
    block.continued = open;
    return block;
}

// The heading of the section that a block of the rows [start, end) would cut, where the block holds
// the heading and a row before it: a cut before the heading keeps the section whole for the next
// block. None when the block cuts no section (or ends the table).
std::optional<std::size_t> CutSection(const CRowGroups& groups, std::size_t start, std::size_t end,
                                      std::size_t count) {
    if (end >= count) {
        return std::nullopt;
    }
    for (std::size_t h = end; h-- > start + 1;) {
        if (groups.Level(h) == 1) {
            if (groups.GroupEnd(h) > end) {
                return h;
            }
            break;
        }
    }
    return std::nullopt;
}

// The rows of the table that are no heading shown in the blocks as their own (not their heading rows
// nor their continued headings).
std::size_t PlainRowsOn(const CRowGroups& groups, const std::vector<STableBlock>& blocks,
                        std::size_t headingRows) {
    std::size_t rows = 0;
    for (const STableBlock& block : blocks) {
        for (std::size_t i = headingRows + block.continued.size(); i < block.rows.size(); ++i) {
            rows += groups.Level(block.rows[i]) == 0 ? 1U : 0U;
        }
    }
    return rows;
}

// The table in blocks of every column, each with the heading rows in front at most `height` high
// (RunEnd). The blocks stand on one sheet: a block ends before a section it would cut.
std::vector<STableBlock> RowChunks(const SPageBodyParts& parts, const CRowGroups& groups,
                                   std::int32_t height) {
    const std::size_t count = parts.rowHeights.size();
    const std::size_t heading = std::min(parts.headingRows, count);
    const Indexes columns = Range(0, parts.columnWidths.size());
    if (heading == count) {
        return {RunBlock(parts, groups, columns, heading, heading)};
    }
    const std::int32_t headingHeight = SumOf(parts.rowHeights, Range(0, heading));
    std::vector<STableBlock> chunks;
    for (std::size_t start = heading; start < count;) {
        std::size_t end = RunEnd(parts, groups, start, headingHeight, height, false).end;
        end = CutSection(groups, start, end, count).value_or(end);
        chunks.push_back(RunBlock(parts, groups, columns, start, end));
        start = end;
    }
    return chunks;
}

// The table in at most `count` blocks side by side on one sheet, the tallest as low as it can be
// with every section whole in one of them: no block goes on with a section another one starts.
std::vector<STableBlock> BalancedChunks(const SPageBodyParts& parts, const CRowGroups& groups,
                                        std::size_t count) {
    const auto holds = [&](const std::vector<STableBlock>& chunks) {
        return chunks.size() <= count &&
               std::none_of(chunks.begin(), chunks.end(), [&](const STableBlock& chunk) {
                   return std::any_of(chunk.continued.begin(), chunk.continued.end(),
                                      [&](std::size_t h) { return groups.Level(h) == 1; });
               });
    };
    std::int32_t low = 0;
    std::int32_t high = std::accumulate(parts.rowHeights.begin(), parts.rowHeights.end(), 0);
    while (low < high) {
        const std::int32_t middle = low + (high - low) / 2;
        if (holds(RowChunks(parts, groups, middle))) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return RowChunks(parts, groups, high);
}

// Places the blocks side by side, `gap` apart, the row of them centred on `centre`; returns its left
// edge.
std::int32_t PlaceSideBySide(std::vector<STableBlock>& blocks, std::int32_t centre, std::int32_t gap) {
    std::int32_t width = 0;
    for (const STableBlock& block : blocks) {
        width += block.width + (width > 0 ? gap : 0);
    }
    const std::int32_t left = centre - width / 2;
    std::int32_t x = left;
    for (STableBlock& block : blocks) {
        block.x = x;
        block.y = 0;
        x += block.width + gap;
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

// The room a sheet gives the table: its height from the top of the sheet's table and its width.
struct SRegion {
    std::int32_t height = 0;
    std::int32_t width = 0;
};

// What a flow of the table keeps together: the rows from `together` on in one block (where it fits),
// with `wholeEnds` kLeastRowsOfACutSection rows of a section on either side of a cut, and the sections
// it keeps whole, each named by its column group and its heading row.
struct SFlowRules {
    std::size_t together = 0;
    bool wholeEnds = false;
    std::set<std::pair<std::size_t, std::size_t>> wholeSections;
};

// The blocks of the table, sheet by sheet, poured as a newspaper column into the `first` sheet's
// region (which may hold none) and the `further` region of each further sheet: column group by column
// group (groups as wide as the further region allows), each block as high as the room left where it
// starts; the next block goes below the last one where its heading rows, its continued headings and
// its first row fit with the rows its headings keep, otherwise beside it, otherwise on a new sheet.
// A section stays whole on a sheet where it can: a block whose rows go on on the same sheet ends
// before the heading of a section it would cut, and a block that would go on with a section begun on
// its sheet opens the next sheet. A section the rules keep whole, and that an empty further region
// holds, is not cut at all: the block ends before it, and it starts where the room left holds it
// whole. The rows from `rules.together` on stand in one block (where it fits): no block ends among
// them. x is from the left of the sheet's region, y from the top of the sheet's table.
std::vector<std::vector<STableBlock>> FlowTable(const SPageBodyParts& parts, const CRowGroups& groups,
                                                SRegion first, SRegion further, const SFlowRules& rules) {
    const std::size_t count = parts.rowHeights.size();
    const std::size_t heading = std::min(parts.headingRows, count);
    const std::size_t together = rules.together;
    const std::int32_t headingHeight = SumOf(parts.rowHeights, Range(0, heading));
    // Where the flow stands: the sheet and the column being filled there.
    struct SFlow {
        std::size_t sheet = 0;
        bool sheetEmpty = true;
        bool sheetHasGroup = false;  // the sheet shows a block of the column group being poured
        std::int32_t columnLeft = 0;
        std::int32_t columnWidth = 0;
        std::int32_t columnBottom = 0;
    };
    // Where the next block goes: its sheet and its place in the sheet's region.
    struct SSpot {
        std::size_t sheet = 0;
        std::int32_t left = 0;
        std::int32_t top = 0;
    };
    const auto regionOf = [&](std::size_t sheet) -> const SRegion& { return sheet == 0 ? first : further; };
    // The height of the section a heading opens, with the heading rows in front.
    const auto sectionHeight = [&](std::size_t section) {
        return headingHeight + SumOf(parts.rowHeights, Range(section, groups.GroupEnd(section)));
    };
    // Whether the section of the column group is kept whole: the rules keep it, and an empty further
    // region holds it.
    const auto keptWhole = [&](std::size_t group, std::size_t section) {
        return rules.wholeSections.count({group, section}) > 0 && sectionHeight(section) <= further.height;
    };
    // Whether a block of the rows from `start` fits from `top` down in the region: its heading rows,
    // its continued headings and its first row, ending where its headings keep their rows; a section
    // kept whole that it opens, whole.
    const auto fits = [&](std::size_t sheet, std::size_t group, std::size_t start, std::int32_t top) {
        const SRegion& region = regionOf(sheet);
        const std::int32_t height = region.height - top;
        if (start >= count) {
            return headingHeight <= height;
        }
        const std::int32_t opening =
            headingHeight + SumOf(parts.rowHeights, groups.Open(start)) + parts.rowHeights[start];
        if (opening > height) {
            return false;
        }
        if (groups.Level(start) == 1 && keptWhole(group, start) && sectionHeight(start) > height) {
            return false;
        }
        const SRun run = RunEnd(parts, groups, start, headingHeight, height, rules.wholeEnds);
        return run.keepsHeadings && (start != together || run.end == count);
    };
    // Whether a block from `start` goes on with a section (not a group within one) a block before it
    // shows.
    const auto goesOnWithSection = [&](std::size_t start) {
        const Indexes open = start < count ? groups.Open(start) : Indexes();
        return std::any_of(open.begin(), open.end(), [&](std::size_t h) { return groups.Level(h) == 1; });
    };
    const auto spotFor = [&](const SFlow& flow, std::size_t group, std::size_t start,
                             std::int32_t groupWidth) {
        const SSpot next{flow.sheet + 1, 0, 0};
        const SRegion& region = regionOf(flow.sheet);
        if (flow.sheetHasGroup && goesOnWithSection(start)) {
            return next;  // a section begun on the sheet goes on on the next one
        }
        if (flow.sheetEmpty) {
            // An empty further sheet takes the block whatever its size; the first may hold none.
            return flow.sheet > 0 || (groupWidth <= region.width && fits(flow.sheet, group, start, 0))
                       ? SSpot{flow.sheet, 0, 0}
                       : next;
        }
        if (flow.columnLeft + std::max(flow.columnWidth, groupWidth) <= region.width &&
            fits(flow.sheet, group, start, flow.columnBottom + kBlockGap)) {
            return SSpot{flow.sheet, flow.columnLeft, flow.columnBottom + kBlockGap};
        }
        if (flow.columnLeft + flow.columnWidth + kBlockGap + groupWidth <= region.width &&
            fits(flow.sheet, group, start, 0)) {
            return SSpot{flow.sheet, flow.columnLeft + flow.columnWidth + kBlockGap, 0};
        }
        return next;
    };
    // Puts the block at the spot: on a new sheet or in a new column where the spot says so.
    const auto place = [](SFlow& flow, const SSpot& spot, const STableBlock& block) {
        if (spot.sheet != flow.sheet) {
            flow = SFlow{spot.sheet};
        }
        if (spot.left != flow.columnLeft) {
            flow.columnWidth = 0;
        }
        flow.columnLeft = spot.left;
        flow.columnWidth = std::max(flow.columnWidth, block.width);
        flow.columnBottom = spot.top + block.height;
        flow.sheetEmpty = false;
        flow.sheetHasGroup = true;
    };

    std::vector<std::vector<STableBlock>> sheets(1);
    SFlow flow;
    const std::vector<Indexes> columnGroups = ColumnGroups(parts, further.width);
    for (std::size_t group = 0; group < columnGroups.size(); ++group) {
        const Indexes& columns = columnGroups[group];
        const std::int32_t groupWidth = SumOf(parts.columnWidths, columns);
        flow.sheetHasGroup = false;
        std::size_t start = heading;
        do {
            const SSpot spot = spotFor(flow, group, start, groupWidth);
            const SRegion& region = regionOf(spot.sheet);
            std::size_t end = start < count ? RunEnd(parts, groups, start, headingHeight,
                                                     region.height - spot.top, rules.wholeEnds)
                                                  .end
                                            : count;
            if (start < together && together < end && end < count) {
                end = together;
            }
            // A section kept whole starts the next block; rows that go on on the same sheet leave any
            // section they would cut whole for the next block.
            if (const std::optional<std::size_t> section = CutSection(groups, start, end, count)) {
                SFlow after = flow;
                place(after, spot, RunBlock(parts, groups, columns, start, *section));
                if (keptWhole(group, *section) ||
                    spotFor(after, group, *section, groupWidth).sheet == spot.sheet) {
                    end = *section;
                }
            }
            STableBlock block = RunBlock(parts, groups, columns, start, end);
            place(flow, spot, block);
            block.x = spot.left;
            block.y = spot.top;
            if (sheets.size() <= spot.sheet) {
                sheets.resize(spot.sheet + 1);
            }
            sheets[spot.sheet].push_back(std::move(block));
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

// The widest group of columns the table is cut into for `width` (ColumnGroups).
std::int32_t WidestColumnGroup(const SPageBodyParts& parts, std::int32_t width) {
    std::int32_t widest = 0;
    for (const Indexes& columns : ColumnGroups(parts, width)) {
        widest = std::max(widest, SumOf(parts.columnWidths, columns));
    }
    return widest;
}

// The scale at which the drawing's texts that grow with it print legibly: its callout numbers at
// kLegiblePoints and its labels at CVpePainter::kLeastTextPoints at least (under which the painter
// leaves a text out), those of them that can at `largest` (the largest scale the sheet gives the
// drawing); 0 when none can.
double LegibleScale(const SPageBodyParts& parts, double largest) {
    double scale = 0.0;
    const auto legibleFrom = [&](const std::vector<double>& textHeights, int points) {
        // The painter prints a text of height h at trunc(scale * h) * 72 / 254 points.
        const double tenths = std::ceil(points * 254.0 / 72.0);
        for (const double height : textHeights) {
            if (height > 0.0 && tenths / height <= largest) {
                scale = std::max(scale, tenths / height);
            }
        }
    };
    legibleFrom(parts.calloutHeights, kLegiblePoints);
    legibleFrom(parts.labelHeights, CVpePainter::kLeastTextPoints);
    return scale;
}

// The first sheet before an arrangement places anything: the title line and the notes follow the
// drawing.
SSheetPlan FirstSheet(const SPageBodyParts& parts) {
    SSheetPlan first;
    first.titleLine = parts.titleLineWidth > 0;
    first.notes = parts.notesHeight > 0;
    first.notesLeft = parts.body.left;
    first.underDrawing = true;
    return first;
}

// What follows a drawing above the table when the table is `blocksHeight` high (0: no table): the
// title line, the table and the notes, each with its gap.
std::int32_t HeightBelow(const SPageBodyParts& parts, std::int32_t blocksHeight) {
    const std::int32_t titleHeight = parts.titleLineWidth > 0 ? kTitleLineGap + parts.titleLineHeight : 0;
    const std::int32_t notesHeight = parts.notesHeight > 0 ? kNotesGap + parts.notesHeight : 0;
    return titleHeight + (blocksHeight > 0 ? kTableGap + blocksHeight : 0) + notesHeight;
}

// A page without table rows: the drawing centred in the body, what follows it under it.
SSheetPlan DrawingAlone(const SPageBodyParts& parts) {
    const CVpePainter::SRect& body = parts.body;
    SSheetPlan sheet = FirstSheet(parts);
    sheet.drawing = CVpePainter::SRect{body.left, body.top, body.right, body.bottom - HeightBelow(parts, 0)};
    sheet.partsLeft = (body.left + body.right) / 2;
    return sheet;
}

// The flow of the table (FlowTable) from the `first` region on, keeping the ends of the sections it
// cuts and every section whole that it can without taking a further sheet: a section is cut only
// where keeping it whole costs a sheet.
std::vector<std::vector<STableBlock>> FlowKeepingSections(const SPageBodyParts& parts,
                                                          const CRowGroups& groups, const SRegion& first,
                                                          const SRegion& further, std::size_t together) {
    SFlowRules rules{together, false, {}};
    std::vector<std::vector<STableBlock>> kept = FlowTable(parts, groups, first, further, rules);
    rules.wholeEnds = true;
    std::vector<std::vector<STableBlock>> wholeEnds = FlowTable(parts, groups, first, further, rules);
    if (wholeEnds.size() <= kept.size()) {
        kept = std::move(wholeEnds);
    } else {
        rules.wholeEnds = false;
    }
    const std::size_t columnGroups = ColumnGroups(parts, further.width).size();
    for (std::size_t group = 0; group < columnGroups; ++group) {
        for (std::size_t row = parts.headingRows; row < parts.rowHeights.size(); ++row) {
            if (groups.Level(row) != 1) {
                continue;
            }
            rules.wholeSections.insert({group, row});
            std::vector<std::vector<STableBlock>> whole = FlowTable(parts, groups, first, further, rules);
            if (whole.size() <= kept.size()) {
                kept = std::move(whole);
            } else {
                rules.wholeSections.erase({group, row});
            }
        }
    }
    return kept;
}

// The table flowed from the `first` region on (FlowKeepingSections), with no sheet but the first
// holding fewer than kLeastRows rows of the table where the sheets before can give it some: the rows
// from the last section heading that leaves the last sheet kLeastRows rows (else the last rows) go on
// together, unless that takes a further sheet.
std::vector<std::vector<STableBlock>> FlowWithLastRowsTogether(const SPageBodyParts& parts,
                                                               const CRowGroups& groups, const SRegion& first,
                                                               const SRegion& further) {
    const std::size_t count = parts.rowHeights.size();
    const std::size_t headingRows = std::min(parts.headingRows, count);
    std::vector<std::vector<STableBlock>> sheets = FlowKeepingSections(parts, groups, first, further, count);
    if (sheets.size() < 2 || PlainRowsOn(groups, sheets.back(), headingRows) >= kLeastRows ||
        groups.RowsIn(headingRows, count) < 2 * kLeastRows) {
        return sheets;
    }
    std::size_t together = count;
    while (together > headingRows && groups.RowsIn(together, count) < kLeastRows) {
        --together;
    }
    for (std::size_t h = together + 1; h-- > headingRows;) {
        if (groups.Level(h) == 1) {
            together = h;
            break;
        }
    }
    std::vector<std::vector<STableBlock>> balanced =
        FlowKeepingSections(parts, groups, first, further, together);
    return balanced.size() <= sheets.size() ? balanced : sheets;
}

// The sections the flowed blocks cut: the blocks that go on with a section.
std::size_t CutSections(const CRowGroups& groups, const std::vector<std::vector<STableBlock>>& sheets) {
    std::size_t cuts = 0;
    for (const std::vector<STableBlock>& blocks : sheets) {
        for (const STableBlock& block : blocks) {
            cuts +=
                static_cast<std::size_t>(std::count_if(block.continued.begin(), block.continued.end(),
                                                       [&](std::size_t h) { return groups.Level(h) == 1; }));
        }
    }
    return cuts;
}

// An arrangement of the page with the scale it shows the drawing at, and how far down the body the
// drawing and the parts under it reach (the title line, the table, the notes): of arrangements that
// show the drawing as large, the one whose parts reach lowest leaves the least of the body blank
// under the drawing.
struct SScaledPlan {
    std::optional<SSheetPlan> plan;
    double scale = 0.0;
    std::int32_t depth = 0;
};

// Arrangements whose drawings differ by less than this share of their scale show it as large.
constexpr double kSameScale = 1e-3;

// Plans the sheets of a page with a table, in the steps PlanPageBody takes: whether one sheet holds
// everything with a usable drawing (the page's own arrangement, or another that shows the drawing
// clearly larger), and otherwise the table flowing over further sheets.
class CBodyPlanner {
public:
    CBodyPlanner(const SPageBodyParts& parts, const DrawingFit& fit);

    // The one sheet that holds everything with a usable drawing; none when no arrangement does.
    std::optional<SSheetPlan> OneSheet() const;
    // The sheets the table flows over, the first with the drawing, the notes after the table.
    std::vector<SSheetPlan> FlowingSheets() const;

private:
    // --- The drawing's usable size
    // The drawing at the largest scale the first sheet gives it, fitted when first asked for.
    const SDrawingFit& Largest() const;
    // A usable drawing: at least as large as in a band of the body's width and a fifth of the sheet's
    // height, where it is a fifth of the sheet high or as wide as the body; and its texts that grow
    // with it (callout numbers, labels) legible, unless the sheet cannot show them clearly larger.
    bool Usable(double scale) const;
    // Whether a drawing above the table in the area is usable with the room of the table's unit notes
    // given back: the drawing gives up that room rather than the page its arrangement, so that a note
    // only some units add (pounds) changes no more than it must.
    bool UsableAbove(const CVpePainter::SRect& area) const;

    // --- One sheet
    // The page's own arrangement: the drawing hugs the top, the reserve below it, the whole table
    // centred under it. Its scale is told wherever the sheet holds it; the plan only where the drawing
    // is usable.
    SScaledPlan OwnArrangement() const;
    // The other arrangements that keep everything on one sheet, every section whole in one block, the
    // drawing as large as it can be. `ownUsable`: the page's own arrangement is usable, so one block
    // under the drawing is not tried again.
    SScaledPlan BestOtherArrangement(bool ownUsable) const;
    // The table in `count` blocks side by side under the drawing, every section whole in one of them,
    // kBlockGap apart or as close as kLeastBlockGap where the sheet is too narrow for that; none where
    // the table needs fewer or the drawing would have no room.
    std::optional<SScaledPlan> BlocksSideBySide(std::size_t count) const;
    // The table beside the drawing, both from the top of the body: the whole table under its title
    // line where `split` is the first row under the heading rows; otherwise the rows before `split`
    // (the table's first sections) under the drawing after the title line, and the rows from `split`
    // on beside the drawing. None where a part is too high or too wide for its place.
    std::optional<SScaledPlan> TableBeside(std::size_t split) const;
    // Keeps the candidate in `kept` where its drawing is usable and larger than the one kept, or as
    // large with the parts under it reaching lower. `aboveTable`: the drawing stands above the whole
    // table, so it gives up the room of the unit notes (UsableAbove).
    void Consider(SScaledPlan& kept, std::optional<SScaledPlan> candidate, bool aboveTable) const;
    // How far down the body a drawing painted in the area (hugging its top) reaches.
    std::int32_t DrawingDepth(const CVpePainter::SRect& area) const;

    // --- Further sheets
    // The room a sheet's table has from the top of the body: all of it, or what the title line leaves.
    std::int32_t TopRoom(bool withTitle) const;
    // The room under the drawing on the first sheet when the drawing's area ends at `drawingBottom`.
    SRegion RoomUnder(std::int32_t drawingBottom) const;
    // A further sheet: the title line on top (it says the page goes on), the table or the notes under it.
    SSheetPlan FurtherSheet() const;
    // The sheets of the flowed blocks: the drawing on the first (beside its blocks with `beside`, else
    // above them in an area ending at `drawingBottom`), the title line on each further one, as
    // continued where an earlier sheet holds rows of the table. A first sheet without rows of the table
    // shows the drawing alone: the title line goes with the table to the next.
    std::vector<SSheetPlan> SheetsOf(std::vector<std::vector<STableBlock>> flowed, bool beside,
                                     std::int32_t drawingBottom) const;
    // The notes under the last sheet's table where they fit in its region, else on a sheet of their own.
    void AddNotes(std::vector<SSheetPlan>& sheets, const SRegion& firstRegion) const;

    const SPageBodyParts& m_parts;
    const DrawingFit& m_fit;
    const CVpePainter::SRect& m_body;
    const std::int32_t m_bodyWidth;
    const std::int32_t m_bodyHeight;
    const std::int32_t m_centre;         // of the body, across
    const std::int32_t m_titleHeight;    // the title line with its gap; 0 without one
    const std::int32_t m_drawingBottom;  // the first sheet's drawing above its title line
    const bool m_furtherTitle;           // further sheets repeat the title line
    const SRegion m_further;             // the table's room on a further sheet
    const std::size_t m_headingRows;     // of the table's rows
    const std::int32_t m_rowStep;        // the step by which a drawing over a flowing table gives up room
    const CRowGroups m_groups;
    const STableBlock m_whole;         // the whole table in one block
    const std::int32_t m_besideWidth;  // the table, its title line and its notes beside the drawing
    const std::int32_t m_besideRight;  // the right of a drawing beside them
    const double m_fifthScale;         // the drawing in a fifth of the sheet's height
    const double m_allLegibleScale;    // every text that grows with the drawing legible from it on
    const SSheetPlan m_first;
    mutable std::optional<SDrawingFit> m_largest;
    // The scale from which the texts the sheet can print legibly are, worked out when a drawing prints
    // some of them smaller.
    mutable std::optional<double> m_legibleScale;
};

// The step by which a drawing over a flowing table gives up room: the table's lowest row.
std::int32_t RowStep(const SPageBodyParts& parts) {
    const auto lowest = std::min_element(parts.rowHeights.begin(), parts.rowHeights.end());
    return lowest == parts.rowHeights.end() ? 1 : std::max<std::int32_t>(*lowest, 1);
}

CBodyPlanner::CBodyPlanner(const SPageBodyParts& parts, const DrawingFit& fit)
    : m_parts(parts),
      m_fit(fit),
      m_body(parts.body),
      m_bodyWidth(m_body.right - m_body.left),
      m_bodyHeight(m_body.bottom - m_body.top),
      m_centre((m_body.left + m_body.right) / 2),
      m_titleHeight(parts.titleLineWidth > 0 ? kTitleLineGap + parts.titleLineHeight : 0),
      m_drawingBottom(m_body.bottom - m_titleHeight),
      m_furtherTitle(parts.titleLineWidth > 0 && parts.titleLineOnFurtherSheets),
      m_further{TopRoom(m_furtherTitle), m_bodyWidth},
      m_headingRows(std::min(parts.headingRows, parts.rowHeights.size())),
      m_rowStep(RowStep(parts)),
      m_groups(parts),
      m_whole(Block(parts, Range(0, parts.rowHeights.size()), Range(0, parts.columnWidths.size()))),
      m_besideWidth(
          std::max({WidestColumnGroup(parts, m_bodyWidth), parts.titleLineWidth, parts.notesWidth})),
      m_besideRight(m_body.right - m_besideWidth - kBlockGap),
      m_fifthScale(fit(CVpePainter::SRect{m_body.left, m_body.top, m_body.right,
                                          std::min(m_body.bottom, m_body.top + parts.sheetHeight / 5)})
                       .scale),
      m_allLegibleScale(LegibleScale(parts, std::numeric_limits<double>::infinity())),
      m_first(FirstSheet(parts)) {}

const SDrawingFit& CBodyPlanner::Largest() const {
    if (!m_largest) {
        m_largest = m_fit(CVpePainter::SRect{m_body.left, m_body.top, m_body.right, m_drawingBottom});
    }
    return *m_largest;
}

bool CBodyPlanner::Usable(double scale) const {
    const double atLeast = scale * (1.0 + 1e-9);
    if (atLeast < m_fifthScale) {
        return false;
    }
    if (atLeast >= m_allLegibleScale) {
        return true;
    }
    if (!m_legibleScale) {
        m_legibleScale = LegibleScale(m_parts, Largest().scale);
    }
    return atLeast >= *m_legibleScale || Largest().scale < kClearlyLarger * scale;
}

bool CBodyPlanner::UsableAbove(const CVpePainter::SRect& area) const {
    CVpePainter::SRect given = area;
    given.bottom += given.bottom < 0 ? -m_parts.unitNotesHeight : m_parts.unitNotesHeight;
    return Usable(m_fit(given).scale);
}

std::optional<SSheetPlan> CBodyPlanner::OneSheet() const {
    SScaledPlan own = OwnArrangement();
    SScaledPlan best = BestOtherArrangement(own.plan.has_value());
    if (own.plan && (!best.plan || best.scale < kClearlyLarger * own.scale)) {
        return std::move(own.plan);
    }
    return std::move(best.plan);
}

SScaledPlan CBodyPlanner::OwnArrangement() const {
    // The reserve holds the room of an object title line: a page without one (a comparison of several
    // airplanes) gives the drawing all the room its table leaves.
    SScaledPlan own;
    const std::int32_t below = HeightBelow(m_parts, m_whole.height);
    const std::int32_t reserveBottom = m_parts.bottomMargin - m_parts.pageReserve;
    const std::int32_t ownBottom = std::max(
        m_body.top, m_first.titleLine ? reserveBottom : std::max(reserveBottom, m_body.bottom - below));
    if (m_whole.width > m_bodyWidth || ownBottom + below > m_body.bottom) {
        return own;
    }
    SSheetPlan plan = m_first;
    plan.drawing = CVpePainter::SRect{m_body.left, m_body.top, m_body.right, -ownBottom};
    own.scale = m_fit(*plan.drawing).scale;
    if (UsableAbove(*plan.drawing)) {
        plan.blocks = {m_whole};
        plan.partsLeft = PlaceSideBySide(plan.blocks, m_centre, kBlockGap);
        own.depth = DrawingDepth(*plan.drawing) + below;
        own.plan = std::move(plan);
    }
    return own;
}

SScaledPlan CBodyPlanner::BestOtherArrangement(bool ownUsable) const {
    SScaledPlan best;
    if (m_whole.width > m_bodyWidth) {
        return best;
    }
    for (std::int32_t count = ownUsable ? 2 : 1;
         count * m_whole.width + (count - 1) * kLeastBlockGap <= m_bodyWidth; ++count) {
        const auto blocks = static_cast<std::size_t>(count);
        if (BalancedChunks(m_parts, m_groups, blocks).size() < blocks) {
            break;  // fewer blocks already hold every row
        }
        Consider(best, BlocksSideBySide(blocks), true);
    }
    for (std::size_t split = m_headingRows; split < m_parts.rowHeights.size(); ++split) {
        if (split == m_headingRows || m_groups.Level(split) == 1) {
            Consider(best, TableBeside(split), false);
        }
    }
    return best;
}

std::optional<SScaledPlan> CBodyPlanner::BlocksSideBySide(std::size_t count) const {
    SSheetPlan plan = m_first;
    plan.blocks = BalancedChunks(m_parts, m_groups, count);
    const std::int32_t below = HeightBelow(m_parts, TallestOf(plan.blocks));
    const std::int32_t bottom = m_body.bottom - below;
    if (plan.blocks.size() < count || bottom <= m_body.top) {
        return std::nullopt;
    }
    // The blocks of one table are as wide as each other.
    const auto width = static_cast<std::int32_t>(count) * m_whole.width;
    const std::int32_t gap =
        count > 1
            ? std::min<std::int32_t>(kBlockGap, (m_bodyWidth - width) / static_cast<std::int32_t>(count - 1))
            : kBlockGap;
    plan.drawing = CVpePainter::SRect{m_body.left, m_body.top, m_body.right, -bottom};
    plan.partsLeft = PlaceSideBySide(plan.blocks, m_centre, gap);
    SScaledPlan scaled;
    scaled.scale = m_fit(*plan.drawing).scale;
    scaled.depth = DrawingDepth(*plan.drawing) + below;
    scaled.plan = std::move(plan);
    return scaled;
}

std::optional<SScaledPlan> CBodyPlanner::TableBeside(std::size_t split) const {
    const std::size_t count = m_parts.rowHeights.size();
    const Indexes columns = Range(0, m_parts.columnWidths.size());
    const std::int32_t notes = m_parts.notesHeight > 0 ? kNotesGap + m_parts.notesHeight : 0;
    SSheetPlan plan = m_first;
    SScaledPlan scaled;
    if (split == m_headingRows) {
        // The whole table beside the drawing, under its title line.
        const std::int32_t aboveTable = m_first.titleLine ? kTitleLineGap : kTableGap;
        const std::int32_t height = HeightBelow(m_parts, m_whole.height) - aboveTable;
        if (height > m_bodyHeight || m_besideRight <= m_body.left) {
            return std::nullopt;
        }
        plan.underDrawing = false;
        plan.partsTop = m_body.top - aboveTable;
        plan.partsLeft = m_body.right - m_besideWidth;
        plan.notesLeft = plan.partsLeft;
        plan.blocks = {m_whole};
        plan.blocks.front().x = plan.partsLeft;
        plan.drawing = CVpePainter::SRect{m_body.left, m_body.top, m_besideRight, -m_body.bottom};
        scaled.depth = DrawingDepth(*plan.drawing);
    } else {
        // The title line and the first sections under the drawing, the others beside it from the top.
        STableBlock under = RunBlock(m_parts, m_groups, columns, m_headingRows, split);
        STableBlock beside = RunBlock(m_parts, m_groups, columns, split, count);
        const std::int32_t column = m_besideRight - m_body.left;
        const std::int32_t below = m_titleHeight + kTableGap + under.height;
        const std::int32_t drawingBottom = m_body.bottom - below;
        if (under.width > column || m_parts.titleLineWidth > column || drawingBottom <= m_body.top ||
            beside.height + notes > m_bodyHeight) {
            return std::nullopt;
        }
        plan.drawing = CVpePainter::SRect{m_body.left, m_body.top, m_besideRight, -drawingBottom};
        plan.partsLeft = m_body.left;
        under.x = m_body.left;
        beside.x = m_body.right - m_besideWidth;
        beside.besideDrawing = true;
        plan.notesLeft = beside.x;
        // The notes follow the lower of the two parts.
        scaled.depth = DrawingDepth(*plan.drawing) + below;
        if (std::max(scaled.depth, beside.height) + notes > m_bodyHeight) {
            return std::nullopt;
        }
        plan.blocks = {std::move(under), std::move(beside)};
    }
    scaled.scale = m_fit(*plan.drawing).scale;
    scaled.plan = std::move(plan);
    return scaled;
}

void CBodyPlanner::Consider(SScaledPlan& kept, std::optional<SScaledPlan> candidate, bool aboveTable) const {
    if (!candidate) {
        return;
    }
    const bool usable = aboveTable ? UsableAbove(*candidate->plan->drawing) : Usable(candidate->scale);
    const bool larger = candidate->scale > kept.scale * (1.0 + kSameScale);
    const bool asLarge = candidate->scale >= kept.scale * (1.0 - kSameScale);
    if (usable && (!kept.plan || larger || (asLarge && candidate->depth > kept.depth))) {
        kept = std::move(*candidate);
    }
}

std::int32_t CBodyPlanner::DrawingDepth(const CVpePainter::SRect& area) const {
    return static_cast<std::int32_t>(std::ceil(m_fit(area).height)) + 1;  // the painter's truncation
}

std::int32_t CBodyPlanner::TopRoom(bool withTitle) const {
    // A table on top of a sheet starts right under the title rule, or under the title line.
    return m_bodyHeight - (withTitle ? m_parts.titleLineHeight + kTableGap : 0);
}

SRegion CBodyPlanner::RoomUnder(std::int32_t drawingBottom) const {
    const std::int32_t drawing =
        DrawingDepth(CVpePainter::SRect{m_body.left, m_body.top, m_body.right, drawingBottom});
    return SRegion{m_bodyHeight - drawing - m_titleHeight - kTableGap, m_bodyWidth};
}

std::vector<SSheetPlan> CBodyPlanner::FlowingSheets() const {
    // Of the ways the table can run on, those over the fewest sheets: under the drawing at the largest
    // scale the first sheet gives it; else beside the drawing kept at a usable size; else under the
    // drawing giving up the room of some of the table's rows. Of those, the drawing gives up more room
    // where that cuts fewer sections and leaves it at least the scale at which the first is not clearly
    // larger.
    struct SFlowed {
        std::vector<std::vector<STableBlock>> sheets;
        std::size_t cuts = 0;
        double scale = 0.0;
        SRegion first;
        std::int32_t drawingBottom = 0;  // of the drawing's area over the table
        bool beside = false;
    };
    const auto flowFrom = [&](const SRegion& first, const CVpePainter::SRect& drawing, bool beside) {
        SFlowed flowed{FlowWithLastRowsTogether(m_parts, m_groups, first, m_further),
                       0,
                       m_fit(drawing).scale,
                       first,
                       drawing.bottom,
                       beside};
        flowed.cuts = CutSections(m_groups, flowed.sheets);
        return flowed;
    };
    // In the order they are preferred: the largest drawing over the table, the drawing beside it, the
    // drawing giving up more and more room (a drawing the width bounds gives up none for a while).
    const CVpePainter::SRect largest{m_body.left, m_body.top, m_body.right, m_drawingBottom};
    std::vector<SFlowed> flows{flowFrom(RoomUnder(m_drawingBottom), largest, false)};
    const CVpePainter::SRect besideArea{m_body.left, m_body.top, m_besideRight, -m_body.bottom};
    if (m_besideRight > m_body.left && Usable(m_fit(besideArea).scale)) {
        flows.push_back(flowFrom(SRegion{TopRoom(m_first.titleLine), m_besideWidth}, besideArea, true));
    }
    std::int32_t room = flows.front().first.height;
    for (std::int32_t bottom = m_drawingBottom - m_rowStep; bottom > m_body.top; bottom -= m_rowStep) {
        const CVpePainter::SRect area{m_body.left, m_body.top, m_body.right, bottom};
        if (!Usable(m_fit(area).scale)) {
            break;
        }
        const SRegion under = RoomUnder(bottom);
        if (under.height != room) {
            room = under.height;
            flows.push_back(flowFrom(under, area, false));
        }
    }
    const std::size_t fewest =
        std::min_element(flows.begin(), flows.end(), [](const SFlowed& a, const SFlowed& b) {
            return a.sheets.size() < b.sheets.size();
        })->sheets.size();
    const auto first = std::find_if(flows.begin(), flows.end(),
                                    [&](const SFlowed& flowed) { return flowed.sheets.size() == fewest; });
    // The flows under the drawing come in the order of their drawings' size.
    SFlowed* best = &*first;
    for (SFlowed& flowed : flows) {
        if (flowed.sheets.size() == fewest && !flowed.beside &&
            kClearlyLarger * flowed.scale >= first->scale && flowed.cuts < best->cuts) {
            best = &flowed;
        }
    }
    std::vector<SSheetPlan> sheets = SheetsOf(std::move(best->sheets), best->beside, best->drawingBottom);
    AddNotes(sheets, best->first);
    return sheets;
}

SSheetPlan CBodyPlanner::FurtherSheet() const {
    SSheetPlan sheet;
    sheet.titleLine = m_furtherTitle;
    sheet.continuation = true;
    sheet.partsTop = m_body.top - (m_furtherTitle ? kTitleLineGap : kTableGap);
    sheet.notesLeft = m_body.left;
    return sheet;
}

std::vector<SSheetPlan> CBodyPlanner::SheetsOf(std::vector<std::vector<STableBlock>> flowed, bool beside,
                                               std::int32_t drawingBottom) const {
    SSheetPlan first = m_first;
    first.notes = false;  // AddNotes places them
    const SSheetPlan next = FurtherSheet();
    std::vector<SSheetPlan> sheets;
    bool rowsBefore = false;
    for (std::size_t s = 0; s < flowed.size(); ++s) {
        SSheetPlan sheet = s == 0 ? first : next;
        sheet.blocks = std::move(flowed[s]);
        sheet.continuation = s > 0 && rowsBefore;
        if (s == 0 && beside) {
            sheet.underDrawing = false;
            sheet.drawing = CVpePainter::SRect{m_body.left, m_body.top, m_besideRight, -m_body.bottom};
            sheet.partsTop = m_body.top - (m_first.titleLine ? kTitleLineGap : kTableGap);
            sheet.partsLeft = m_besideRight + kBlockGap;
            sheet.notesLeft = sheet.partsLeft;
            for (STableBlock& block : sheet.blocks) {
                block.x += sheet.partsLeft;
            }
        } else if (s == 0 && sheet.blocks.empty() && m_furtherTitle) {
            // The drawing alone, centred in the body: its title line heads the table on the next sheet.
            sheet.titleLine = false;
            sheet.drawing = m_body;
        } else if (s == 0 && sheet.blocks.empty()) {
            // The drawing alone, centred, its key under it.
            sheet.drawing = CVpePainter::SRect{m_body.left, m_body.top, m_body.right, m_drawingBottom};
            sheet.partsLeft = m_centre - m_parts.titleLineWidth / 2;
        } else {
            if (s == 0) {
                sheet.drawing = CVpePainter::SRect{m_body.left, m_body.top, m_body.right, -drawingBottom};
            }
            sheet.partsLeft = CentreBlocks(sheet.blocks, m_centre);
        }
        rowsBefore = rowsBefore || !sheet.blocks.empty();
        sheets.push_back(std::move(sheet));
    }
    return sheets;
}

void CBodyPlanner::AddNotes(std::vector<SSheetPlan>& sheets, const SRegion& firstRegion) const {
    if (m_parts.notesHeight <= 0) {
        return;
    }
    SSheetPlan& last = sheets.back();
    const std::int32_t room = sheets.size() == 1 ? firstRegion.height : m_further.height;
    if (!last.blocks.empty() && BottomOf(last.blocks) + kNotesGap + m_parts.notesHeight <= room) {
        last.notes = true;
        return;
    }
    SSheetPlan sheet = FurtherSheet();
    sheet.partsTop = m_body.top - (m_furtherTitle ? kTitleLineGap : kNotesGap);
    sheet.partsLeft = m_body.left;
    sheet.notes = true;
    sheets.push_back(std::move(sheet));
}

}  // namespace

std::vector<SSheetPlan> PlanPageBody(const SPageBodyParts& parts, const DrawingFit& fit) {
    if (parts.rowHeights.empty()) {
        return {DrawingAlone(parts)};
    }
    const CBodyPlanner planner(parts, fit);
    if (std::optional<SSheetPlan> sheet = planner.OneSheet()) {
        return {std::move(*sheet)};
    }
    // No sheet holds it all with a usable drawing: the table flows over further sheets, each with the
    // title line on top (unless the page keeps it to the first).
    return planner.FlowingSheets();
}
