/*
 * Implements a grid of framed text cells held as a deque of rows, each a deque of cells, created
 * on demand by EnsureSize so that no row is ever wider than the row above it. Every accessor that
 * hands out something writable marks the cached layout stale. Measure then rebuilds it: CellText
 * turns each cell into a flag string, the engine measures it, and the engine's parse of it is
 * kept. From those sizes Measure sets row heights and column widths, widening them for joined runs
 * and for the continued texts of group headings. RenderPart writes rows from that layout, merging
 * joined cells across the listed columns, and brackets its engine attribute changes with save and
 * restore under kAttributeTag. Render is RenderPart over every row and every column of row 0.
 */
#include "document/vpe_table.h"

#include <algorithm>
#include <array>
#include <charconv>

using printengine::Coord;
using printengine::KeptPos;

namespace {

constexpr int kMaxIndex = 0xFFFF;  // rows and columns are stored as 16-bit indexes
constexpr VpeColor kWhite = 0xFFFFFF;
constexpr VpeColor kBorderColor = 0x000000;

// Edges of a border code, in drawing order top, right, bottom, left.
enum EEdge : unsigned { kTop = 1, kRight = 2, kBottom = 4, kLeft = 8 };
// BorderCode indexes this table directly and only ever returns 1 to 16, so entry 0 is never read;
// code 1 yields no edges, and DrawBorders then returns before touching the pen.
constexpr std::array<unsigned, 17> kBorderEdges = {
    0,                                // unused
    0,                                // 1 none
    kTop | kRight | kBottom | kLeft,  // 2
    kTop,                             // 3
    kRight,                           // 4
    kBottom,                          // 5
    kLeft,                            // 6
    kTop | kRight,                    // 7
    kTop | kBottom,                   // 8
    kTop | kLeft,                     // 9
    kRight | kBottom,                 // 10
    kRight | kLeft,                   // 11
    kBottom | kLeft,                  // 12
    kTop | kRight | kBottom,          // 13
    kTop | kRight | kLeft,            // 14
    kTop | kBottom | kLeft,           // 15
    kRight | kBottom | kLeft,         // 16
};

bool IsAlignment(int value) {
    return value >= 1 && value <= 3;
}
bool IsBorderCode(int value) {
    return value >= 1 && value <= 16;
}

void AppendNumber(std::string& text, unsigned value) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text.append(digits, end);
}

// The red, green and blue parts of the colour, each followed by a space.
void AppendColourWords(std::string& text, VpeColor colour) {
    // COLORREF keeps red in the low byte, so shifts 0, 8 and 16 give red, green and blue: 0x0000FF
    // appends "255 0 0 ".
    for (const unsigned shift : {0u, 8u, 16u}) {
        AppendNumber(text, (colour >> shift) & 0xFFu);
        text += ' ';
    }
}

}  // namespace

SVpeTableCell& SVpeTableCell::Merge(int n) {
    if (owner == nullptr) {
        return *this;
    }
    // Merge counts the box's cells including this one, while MergeRun counts the cells that follow
    // it. Merge(3) therefore marks this cell and the next one as joined, and the third, left
    // unjoined, ends the run. kToLastColumn passes through unchanged.
    return owner->MergeRun(*this, n == kToLastColumn ? kToLastColumn : n - 1);
}

CVpeTable::CVpeTable(CVpeEngine& engine) : m_engine(engine) {
    m_defaultCell.column = 10000;
    m_defaultCell.row = 10000;
}

// Indexes outside 0 to kMaxIndex change nothing, not even the cached layout, because a cell keeps
// its row and column in 16 bits.
void CVpeTable::EnsureSize(int row, int column) {
    if (row < 0 || column < 0 || row > kMaxIndex || column > kMaxIndex) {
        return;
    }
    // The layout is marked stale before the quick return, so even a call that adds nothing drops
    // the measurements; Cell relies on this, since its caller may then change the cell.
    m_layout.valid = false;
    const std::size_t rows = static_cast<std::size_t>(row) + 1;
    const std::size_t cells = static_cast<std::size_t>(column) + 1;
    // Rows only ever grow here, each call widening a first run of rows and new rows coming in at
    // the widest width asked for, so no row is wider than the one above it: when this row has the
    // cells, every row above it has them too.
    if (m_rows.size() >= rows && m_rows[rows - 1].size() >= cells && m_columns.size() >= cells &&
        m_rowAttributes.size() >= rows) {
        return;
    }
    if (m_rows.size() < rows) {
        m_rows.resize(rows);
    }
    // Widened from this row upwards, up to the first row that has the cells already.
    for (std::size_t r = rows; r-- > 0;) {
        std::deque<SVpeTableCell>& cellsOfRow = m_rows[r];
        if (cellsOfRow.size() >= cells) {
            break;
        }
        for (std::size_t c = cellsOfRow.size(); c < cells; ++c) {
            SVpeTableCell cell;
            cell.row = static_cast<std::uint16_t>(r);
            cell.column = static_cast<std::uint16_t>(c);
            // The owner pointer is what lets Merge on this cell reach the table; the default cell
            // lacks it.
            cell.owner = this;
            cellsOfRow.push_back(std::move(cell));
        }
    }
    if (m_columns.size() < cells) {
        m_columns.resize(cells);
    }
    if (m_rowAttributes.size() < rows) {
        m_rowAttributes.resize(rows);
    }
}

// EnsureSize runs first so that an in-range cell exists; an out-of-range request gets the shared
// default cell instead.
SVpeTableCell& CVpeTable::Cell(int row, int column) {
    EnsureSize(row, column);
    if (row < 0 || column < 0 || row > kMaxIndex || column > kMaxIndex) {
        return m_defaultCell;
    }
    return m_rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

SVpeTableColumn& CVpeTable::Column(int column) {
    EnsureSize(1, column);
    m_layout.valid = false;
    // An out-of-range column gets a thread-local scratch that is reset on every call, so nothing
    // written to it reaches a column or lasts until the next call. EnsureSize(1, column) also
    // makes rows 0 and 1 exist.
    static thread_local SVpeTableColumn scratch;
    return column >= 0 && column <= kMaxIndex ? m_columns[static_cast<std::size_t>(column)] : (scratch = {});
}

SVpeTableRow& CVpeTable::Row(int row) {
    EnsureSize(row, 1);
    m_layout.valid = false;
    static thread_local SVpeTableRow scratch;
    return row >= 0 && row <= kMaxIndex ? m_rowAttributes[static_cast<std::size_t>(row)] : (scratch = {});
}

// A linear scan over every cell in row order. The layout is dropped because the caller may change
// the cell it gets back.
SVpeTableCell& CVpeTable::FindCell(const std::string& key) {
    m_layout.valid = false;
    for (std::deque<SVpeTableCell>& row : m_rows) {
        for (SVpeTableCell& cell : row) {
            if (cell.key == key) {
                return cell;
            }
        }
    }
    return m_defaultCell;
}

// Returns 0 for a negative row or one the table does not have.
std::size_t CVpeTable::CellCount(int row) const {
    return row >= 0 && static_cast<std::size_t>(row) < m_rows.size()
               ? m_rows[static_cast<std::size_t>(row)].size()
               : 0;
}

SVpeTableCell& CVpeTable::MergeRun(SVpeTableCell& cell, int count) {
    if (cell.owner != this) {
        return cell;
    }
    // The cell may move while the table grows: keep its place, not the reference.
    const int row = cell.row;
    const int column = cell.column;
    // Example: row 0 has 5 cells and the column is 1, so count is 3. Cells 1 to 3 are marked
    // joined, and cell 4, left unjoined, closes the run, so the box reaches the last column.
    if (count == SVpeTableCell::kToLastColumn) {
        count = static_cast<int>(CellCount(0)) - column - 1;
    }
    // The run may not reach past kMaxIndex; a count of 0 or less marks nothing, and the cell comes
    // back unchanged.
    count = std::min(count, kMaxIndex - column);
    if (count >= 1) {
        EnsureSize(row, column + count);
        std::deque<SVpeTableCell>& cells = m_rows[static_cast<std::size_t>(row)];
        for (int c = column; c < column + count; ++c) {
            cells[static_cast<std::size_t>(c)].joined = 1;
        }
    }
    return m_rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

std::string CVpeTable::CellText(const SVpeTableCell& cell) const {
    // Column and row settings are used only when the index lies inside the stored attributes;
    // otherwise the cell's own settings stand alone.
    const SVpeTableColumn* column = cell.column < m_columns.size() ? &m_columns[cell.column] : nullptr;
    const SVpeTableRow* row = cell.row < m_rowAttributes.size() ? &m_rowAttributes[cell.row] : nullptr;
    // An empty cell text falls back to its column's defaultText.
    const std::string& content = cell.text.empty() && column != nullptr ? column->defaultText : cell.text;

    // Built in one string: every table is measured cell by cell on each page build.
    std::string text;
    text.reserve(64 + content.size());
    text += "[N ";
    // The cell's own alignment wins, then the column's, then left; values outside 1 to 3 count as
    // unset.
    int alignment = 1;
    if (IsAlignment(cell.alignment)) {
        alignment = cell.alignment;
    } else if (column != nullptr && IsAlignment(column->alignment)) {
        alignment = column->alignment;
    }
    text += alignment == 2 ? "CE " : alignment == 3 ? "R " : "L ";
    // A positive size is in page units and is turned into points at 254 tenths of a millimetre and
    // 72 points per inch: 35 gives 2520 / 254 = 9 after truncation. A negative size is points
    // negated, so -12 gives 12.
    if (cell.size > 0) {
        text += 'S';
        text += std::to_string((static_cast<std::int64_t>(cell.size) * 72) / 254);
    } else if (cell.size < 0) {
        text += 'S';
        text += std::to_string(-static_cast<std::int64_t>(cell.size));
    }
    if ((cell.styleFlags & 1) != 0) {
        text += "B ";
    }
    // The cell's background comes before the row's; with neither set, no background words are
    // written.
    if (cell.backgroundSet != 0) {
        text += "TO BCRGB ";
        AppendColourWords(text, cell.background);
    } else if (row != nullptr && row->backgroundSet != 0) {
        text += "TO BCRGB ";
        AppendColourWords(text, row->background);
    }
    text += "RGB ";
    AppendNumber(text, cell.red);
    text += ' ';
    AppendNumber(text, cell.green);
    text += ' ';
    AppendNumber(text, cell.blue);
    text += " ]";
    text += content;
    return text;
}

// The layout is cached until an accessor marks it stale. valid is set before measuring, so an
// empty table returns its empty vectors as a valid layout.
const CVpeTable::SLayout& CVpeTable::Measure() {
    if (m_layout.valid) {
        return m_layout;
    }
    m_layout.rowHeights.assign(m_rows.size(), 0);
    // Column widths are sized by row 0's cell count; cell.column in any row stays below that count
    // because no row is wider than row 0.
    m_layout.columnWidths.assign(CellCount(0), 0);
    m_layout.texts.assign(m_rows.size(), {});
    m_layout.measured.assign(m_rows.size(), {});
    m_layout.continuedTexts.assign(m_rows.size(), {});
    m_layout.continuedMeasured.assign(m_rows.size(), {});
    m_layout.valid = true;
    if (m_rows.empty()) {
        return m_layout;
    }
    m_engine.SetPenWidth(1);
    std::vector<std::vector<std::int32_t>> widths(m_rows.size());
    for (std::size_t r = 0; r < m_rows.size(); ++r) {
        m_layout.texts[r].reserve(m_rows[r].size());
        m_layout.measured[r].resize(m_rows[r].size());
        widths[r].reserve(m_rows[r].size());
        for (const SVpeTableCell& cell : m_rows[r]) {
            m_layout.texts[r].push_back(CellText(cell));
            // Each text is measured at the margins with automatic extents. The engine's parse goes
            // into measured so that RenderPart writes the text without parsing it again.
            const printengine::TextSize size = m_engine.MeasureKept(
                KeptPos::kLeftMargin, KeptPos::kTopMargin, Coord::Auto(), Coord::Auto(),
                m_layout.texts[r].back(), true, &m_layout.measured[r][m_layout.texts[r].size() - 1]);
            widths[r].push_back(size.width);
            m_layout.rowHeights[r] = std::max(m_layout.rowHeights[r], size.height);
            // A cell that joins onward does not set its column's width; its text counts toward the
            // run in the pass below. The run's last cell has joined 0 and does count.
            if (cell.joined == 0) {
                std::int32_t& width = m_layout.columnWidths[cell.column];
                width = std::max(width, size.width);
            }
        }
    }
    // A joined run whose first text is wider than its columns widens each of them by a share.
    for (std::size_t r = 0; r < m_rows.size(); ++r) {
        const std::deque<SVpeTableCell>& cells = m_rows[r];
        std::size_t i = 0;
        // The row's last cell cannot start a run, so i stops before it.
        while (i + 1 < cells.size()) {
            if (cells[i].joined == 0) {
                ++i;
                continue;
            }
            std::size_t last = i;
            // last moves to the first unjoined cell, which closes the run, or to the row's last
            // cell.
            while (last + 1 < cells.size() && cells[last].joined != 0) {
                ++last;
            }
            const std::int32_t k = static_cast<std::int32_t>(last - i);
            std::int64_t run = 0;
            for (std::size_t c = i; c <= last; ++c) {
                run += m_layout.columnWidths[c];
            }
            // Example: a first text 500 wide over three columns of 100 gives run 300 and k 2, so
            // the share is (500 - 300) / 2 = 100. Each column becomes 200, and the run 600.
            if (k >= 1 && widths[r][i] > run) {
                const std::int32_t share = static_cast<std::int32_t>((widths[r][i] - run) / k);
                for (std::size_t c = i; c <= last; ++c) {
                    m_layout.columnWidths[c] += share;
                }
            }
            i = last + 1;
        }
    }
    // This runs after the joined widening, so the part widths it compares against are the widened
    // ones.
    MeasureContinuedHeadings();
    return m_layout;
}

void CVpeTable::MeasureContinuedHeadings() {
    std::vector<std::int32_t>& columnWidths = m_layout.columnWidths;
    if (columnWidths.empty()) {
        return;
    }
    // The narrowest part of the table a heading may be repeated in: the heading columns and the
    // narrowest of the others.
    const std::size_t headingColumns = std::min(m_headingColumns, columnWidths.size());
    // Example: one heading column 300 wide and other columns of 200 and 150 give part 450. A
    // continued text 500 wide then makes the first column 350 and part 500, so later headings add
    // only what they exceed 500 by.
    std::int32_t part = 0;
    for (std::size_t c = 0; c < headingColumns; ++c) {
        part += columnWidths[c];
    }
    if (headingColumns < columnWidths.size()) {
        part += *std::min_element(columnWidths.begin() + static_cast<std::ptrdiff_t>(headingColumns),
                                  columnWidths.end());
    }
    for (std::size_t r = 0; r < m_rows.size(); ++r) {
        // Only rows with a level above 0 get a continued text. The others keep an empty one, which
        // is how RenderPart tells them apart.
        if (GroupLevel(r) <= 0 || m_rows[r].empty()) {
            continue;
        }
        // This is a copy, so the cell keeps its text, while its alignment, size and colours carry
        // into the continued text.
        SVpeTableCell heading = m_rows[r].front();
        heading.text += kContinued;
        m_layout.continuedTexts[r] = CellText(heading);
        const printengine::TextSize size =
            m_engine.MeasureKept(KeptPos::kLeftMargin, KeptPos::kTopMargin, Coord::Auto(), Coord::Auto(),
                                 m_layout.continuedTexts[r], true, &m_layout.continuedMeasured[r]);
        // The first column takes what such a part lacks, so the text never runs out of its box.
        if (size.width > part) {
            columnWidths.front() += size.width - part;
            part = size.width;
        }
    }
}

std::int32_t CVpeTable::GetHeight() {
    std::int32_t height = 0;
    // Measures first if the layout is stale, then sums the row heights.
    for (const std::int32_t rowHeight : Measure().rowHeights) {
        height += rowHeight;
    }
    return height;
}

std::int32_t CVpeTable::GetWidth() {
    std::int32_t width = 0;
    for (const std::int32_t columnWidth : Measure().columnWidths) {
        width += columnWidth;
    }
    return width;
}

int CVpeTable::BorderCode(const SVpeTableCell& cell) const {
    if (IsBorderCode(cell.border)) {
        return cell.border;
    }
    if (cell.column < m_columns.size() && IsBorderCode(m_columns[cell.column].border)) {
        return m_columns[cell.column].border;
    }
    // When neither the cell nor its column gives a code from 1 to 16, a full box is drawn.
    return 2;
}

void CVpeTable::DrawBorders(const SVpeTableCell& cell, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                            std::int32_t y2) {
    const unsigned edges = kBorderEdges[static_cast<std::size_t>(BorderCode(cell))];
    if (edges == 0) {
        return;
    }
    // Borders are drawn in black: the box frame before them has the background's colour.
    m_engine.SetPenWidth(1);
    m_engine.SetPenColor(kBorderColor);
    // Edges are drawn clockwise, starting from the top-left corner.
    if ((edges & kTop) != 0) {
        m_engine.Line(x1, y1, x2, y1);
    }
    if ((edges & kRight) != 0) {
        m_engine.Line(x2, y1, x2, y2);
    }
    if ((edges & kBottom) != 0) {
        m_engine.Line(x2, y2, x1, y2);
    }
    if ((edges & kLeft) != 0) {
        m_engine.Line(x1, y2, x1, y1);
    }
}

void CVpeTable::SetHeadings(std::size_t rows, std::size_t columns) {
    m_headingRows = rows;
    m_headingColumns = columns;
}

// Rows above kMaxIndex are ignored; a negative level is stored as 0, meaning the row heads
// nothing.
void CVpeTable::SetGroupHeading(std::size_t row, int level) {
    if (row > static_cast<std::size_t>(kMaxIndex)) {
        return;
    }
    m_layout.valid = false;
    if (m_groupLevels.size() <= row) {
        // Rows added in between are filled with level 0.
        m_groupLevels.resize(row + 1, 0);
    }
    m_groupLevels[row] = std::max(level, 0);
}

int CVpeTable::GroupLevel(std::size_t row) const {
    return row < m_groupLevels.size() ? m_groupLevels[row] : 0;
}

void CVpeTable::SetUnitNote(std::size_t row) {
    // The list holds each row at most once; the search is linear.
    if (!IsUnitNote(row)) {
        m_unitNotes.push_back(row);
    }
}

bool CVpeTable::IsUnitNote(std::size_t row) const {
    return std::find(m_unitNotes.begin(), m_unitNotes.end(), row) != m_unitNotes.end();
}

// Covers every row, and every column of row 0, the widest row.
std::int32_t CVpeTable::Render(std::int32_t x, std::int32_t y) {
    std::vector<std::size_t> rows(m_rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        rows[r] = r;
    }
    std::vector<std::size_t> columns(CellCount(0));
    for (std::size_t c = 0; c < columns.size(); ++c) {
        columns[c] = c;
    }
    return RenderPart(x, y, rows, columns);
}

std::int32_t CVpeTable::RenderPart(std::int32_t x, std::int32_t y, const std::vector<std::size_t>& rows,
                                   const std::vector<std::size_t>& columns,
                                   const std::vector<std::size_t>& continued) {
    const SLayout& layout = Measure();
    // The tag brackets the pen width, colour and click id set for each box, so none of them
    // outlasts this call once the restore and drop below run.
    m_engine.SaveAttributes(kAttributeTag);
    m_engine.SetPenWidth(m_penWidth);
    for (const std::size_t r : rows) {
        // Listed rows past the table are skipped.
        if (r >= m_rows.size()) {
            continue;
        }
        const std::deque<SVpeTableCell>& cells = m_rows[r];
        const SVpeTableRow& rowAttributes = m_rowAttributes[r];
        const std::int32_t height = layout.rowHeights[r];
        // A row listed in continued becomes a heading box only if it has a continued text, which
        // means a group level above 0; any other row is drawn as usual.
        if (!layout.continuedTexts[r].empty() &&
            std::find(continued.begin(), continued.end(), r) != continued.end()) {
            y = RenderContinuedHeading(x, y, r, columns);
            continue;
        }
        // Whether every cell from `from` up to the one before `to` joins onward: both lie in one run.
        const auto sameRun = [&](std::size_t from, std::size_t to) {
            for (std::size_t c = from; c < to; ++c) {
                if (cells[c].joined == 0) {
                    return false;
                }
            }
            return true;
        };
        std::int32_t left = x;
        // Starting rowBottom at y + height means a row with no listed cells still advances by its
        // height.
        std::int32_t rowBottom = y + height;
        // Stops at the first listed column past the row's cells; because columns ascend, the rest
        // would be past them too.
        for (std::size_t i = 0; i < columns.size() && columns[i] < cells.size();) {
            // The run this box belongs to starts where no cell before it joins onward.
            std::size_t start = columns[i];
            // Walking back finds the run's first cell even when it is not listed, so a part that
            // starts inside a run still shows the run's text.
            while (start > 0 && cells[start - 1].joined != 0) {
                --start;
            }
            const SVpeTableCell& cell = cells[start];
            std::int32_t right = left + layout.columnWidths[columns[i]];
            std::size_t next = i + 1;
            // Example: with columns {0, 2} and cells 0 and 1 both joined, sameRun(0, 2) holds, so
            // one box spans widths[0] + widths[2].
            while (next < columns.size() && columns[next] < cells.size() &&
                   sameRun(columns[next - 1], columns[next])) {
                right += layout.columnWidths[columns[next]];
                ++next;
            }
            // The box frame is drawn in the background colour, white when none is set, so the
            // visible lines come from DrawBorders.
            VpeColor frame = kWhite;
            if (cell.backgroundSet != 0) {
                frame = cell.background;
            } else if (rowAttributes.backgroundSet != 0) {
                frame = rowAttributes.background;
            }
            m_engine.SetPenColor(frame);
            // The click id applies only while this box is written; it is reset to 0 right after.
            if (cell.clickId != 0) {
                m_engine.SetClickId(cell.clickId);
            }
            // The engine returns the bottom of the box it wrote, and that becomes the next row's
            // top.
            rowBottom = m_engine.WriteFramedMeasured(left, y, right, Coord::Extent(height),
                                                     layout.texts[r][start], layout.measured[r][start]);
            m_engine.SetClickId(0);
            DrawBorders(cell, left, y, right, y + height);
            left = right;
            i = next;
        }
        // The next row starts under this row's boxes, whichever border line came last.
        y = rowBottom;
    }
    m_engine.RestoreAttributes(kAttributeTag);
    m_engine.DropAttributes(kAttributeTag);
    return y;
}

std::int32_t CVpeTable::RenderContinuedHeading(std::int32_t x, std::int32_t y, std::size_t row,
                                               const std::vector<std::size_t>& columns) {
    const SVpeTableCell& heading = m_rows[row].front();
    std::int32_t right = x;
    for (const std::size_t c : columns) {
        // Only the listed columns are summed; an index past the measured columns adds nothing.
        right += c < m_layout.columnWidths.size() ? m_layout.columnWidths[c] : 0;
    }
    VpeColor frame = kWhite;
    if (heading.backgroundSet != 0) {
        frame = heading.background;
    } else if (m_rowAttributes[row].backgroundSet != 0) {
        frame = m_rowAttributes[row].background;
    }
    m_engine.SetPenColor(frame);
    // Uses the text and parse from MeasureContinuedHeadings, which RenderPart's Measure call has
    // run.
    const std::int32_t bottom =
        m_engine.WriteFramedMeasured(x, y, right, Coord::Extent(m_layout.rowHeights[row]),
                                     m_layout.continuedTexts[row], m_layout.continuedMeasured[row]);
    // One box across the part: all four edges, whatever the heading's own cell draws.
    SVpeTableCell box = heading;
    box.border = kBorderBox;
    DrawBorders(box, x, y, right, y + m_layout.rowHeights[row]);
    return bottom;
}
