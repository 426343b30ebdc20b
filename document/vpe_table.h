// CVpeTable: the grid of framed text cells under a page's drawing. Builders fill cells by (row,
// column); the page measures the table with the engine's own fonts and renders it at a place.
//
// Conventions: page units of 0.1 mm; rows and columns count from 0; colours COLORREF 0x00BBGGRR.
// Growing is implicit: asking for a cell makes it exist. Cells never move while the table grows, so
// a builder may keep a cell it was handed and fill it later. A search without a match returns the
// default cell, which belongs to no row: writing into it changes no page, and merging it does
// nothing. Measurements are kept until the table is next asked for something it could change.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "document/vpe_engine.h"

struct SVpeTableCell;

// Border codes of a cell or a column: which edges of the box are drawn.
enum ETableBorder : int {
    kBorderNone = 1,
    kBorderBox = 2,
    kBorderTop = 3,
    kBorderRight = 4,
    kBorderBottom = 5,
    kBorderLeft = 6,
    kBorderTopRight = 7,
    kBorderTopBottom = 8,
    kBorderTopLeft = 9,
    kBorderRightBottom = 10,
    kBorderRightLeft = 11,
    kBorderBottomLeft = 12,
    kBorderOpenLeft = 13,    // top, right and bottom
    kBorderOpenBottom = 14,  // top, right and left
    kBorderOpenRight = 15,   // top, bottom and left
    kBorderOpenTop = 16,     // right, bottom and left
};

// What follows a heading repeated where its rows go on (a part of a table, a page's further sheet).
inline constexpr char kContinued[] = ", continued";

// Alignment of a cell's or a column's text.
enum ETableAlignment : int { kAlignLeft = 1, kAlignCentre = 2, kAlignRight = 3 };

// Bits of a cell's style flags.
enum ETableStyle : int { kStyleBold = 1 };

class CVpeTableCellCallb {
public:
    virtual ~CVpeTableCellCallb() = default;
    // Joins the cell with `count` following cells of its row (100000: up to the last column).
    virtual SVpeTableCell& MergeRun(SVpeTableCell& cell, int count) = 0;
};

struct SVpeTableCell {
    static constexpr int kToLastColumn = 100000;

    std::uint16_t column = 0;
    std::uint16_t row = 0;
    CVpeTableCellCallb* owner = nullptr;  // the table that holds the cell; null for the default cell
    std::string text;                     // the cell text
    int alignment = 0;                    // 1 left, 2 centred, 3 right; else the column's
    int border = 0;                       // border code 1-16; else the column's
    int styleFlags = 0;                   // bit 0 bold
    int size = 0;                         // > 0 page units, < 0 points negated, 0 the engine's size
    std::uint8_t joined = 0;              // non-zero: runs on into the next cell of its row
    std::uint8_t red = 0;                 // text colour
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    VpeColor background = 0;         // valid when backgroundSet
    std::uint8_t backgroundSet = 0;  // non-zero: the cell has its own background
    std::string key;                 // name by which FindCell finds it
    int clickId = 0;                 // 0 none; else reported when the box is clicked

    // Joins this cell with the following ones into one box of n cells (100000: to the last column).
    SVpeTableCell& Merge(int n);
};

struct SVpeTableColumn {
    int alignment = 0;        // 1/2/3 as in cells; else left
    int border = 0;           // border code
    std::string defaultText;  // shown in cells of the column whose own text is empty
};

struct SVpeTableRow {
    std::uint8_t backgroundSet = 0;
    VpeColor background = 0;  // for cells of the row without their own background
};

class CVpeTable : public CVpeTableCellCallb {
public:
    static constexpr int kAttributeTag = 98734;

    explicit CVpeTable(CVpeEngine& engine);
    CVpeTable(const CVpeTable&) = delete;
    CVpeTable& operator=(const CVpeTable&) = delete;

    void EnsureSize(int row, int column);
    SVpeTableCell& Cell(int row, int column);
    SVpeTableColumn& Column(int column);
    SVpeTableRow& Row(int row);
    // The first cell (rows in order, cells in order) whose key equals the text; the default cell
    // when none does.
    SVpeTableCell& FindCell(const std::string& key);
    SVpeTableCell& MergeRun(SVpeTableCell& cell, int count) override;

    std::int32_t GetHeight();
    std::int32_t GetWidth();
    // Writes the whole table with its top-left corner at (x, y); returns the bottom of its last row.
    std::int32_t Render(std::int32_t x, std::int32_t y);

    // The leading rows and columns that head the table: a part of the table that continues beside
    // the rest or on a further sheet repeats them (RenderPart).
    void SetHeadings(std::size_t rows, std::size_t columns);
    std::size_t HeadingRows() const { return m_headingRows; }
    std::size_t HeadingColumns() const { return m_headingColumns; }
    // Marks the row as the heading of the rows under it, up to the next heading of its level or of
    // a lower one: level 1 a section, 2 a group within a section. A part of the table that starts
    // inside a group shows the headings of the groups it goes on with first, each followed by
    // kContinued (RenderPart).
    void SetGroupHeading(std::size_t row, int level);
    // The level SetGroupHeading gave the row; 0 for a row that heads nothing.
    int GroupLevel(std::size_t row) const;
    // Marks the row as a note under the table's rows that only some units add (the note on values
    // converted to pounds): the page keeps the arrangement it has without it where it can.
    void SetUnitNote(std::size_t row);
    bool IsUnitNote(std::size_t row) const;
    // Measured row heights and column widths, page units. The columns are wide enough for a
    // heading's continued text across the heading columns and any one other column.
    const std::vector<std::int32_t>& RowHeights() { return Measure().rowHeights; }
    const std::vector<std::int32_t>& ColumnWidths() { return Measure().columnWidths; }
    // Writes the listed rows and columns (each in ascending order) as a table of their own with its
    // top-left corner at (x, y): a joined run keeps joining the listed columns it covers and shows
    // the text of its first cell. A row also listed in `continued` (a group heading) shows its first
    // cell's text followed by kContinued in one box across the listed columns. Returns the
    // bottom of the last row.
    std::int32_t RenderPart(std::int32_t x, std::int32_t y, const std::vector<std::size_t>& rows,
                            const std::vector<std::size_t>& columns,
                            const std::vector<std::size_t>& continued = {});

    // The flag string and content the engine receives for a cell.
    std::string CellText(const SVpeTableCell& cell) const;
    std::size_t RowCount() const { return m_rows.size(); }
    std::size_t CellCount(int row) const;

private:
    struct SLayout {
        bool valid = false;
        std::vector<std::int32_t> rowHeights;
        std::vector<std::int32_t> columnWidths;
        std::vector<std::vector<std::string>> texts;                   // what each cell sends, as measured
        std::vector<std::vector<printengine::MeasuredText>> measured;  // kept for writing each text
        std::vector<std::string> continuedTexts;  // per row: a group heading's text with kContinued
        std::vector<printengine::MeasuredText> continuedMeasured;
    };
    const SLayout& Measure();
    // The continued texts of the group headings, measured; widens the first column where a part of
    // the heading columns and the narrowest other column would be too narrow for one.
    void MeasureContinuedHeadings();
    // Writes the row's continued heading in one box across the columns; returns its bottom.
    std::int32_t RenderContinuedHeading(std::int32_t x, std::int32_t y, std::size_t row,
                                        const std::vector<std::size_t>& columns);
    void DrawBorders(const SVpeTableCell& cell, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                     std::int32_t y2);
    int BorderCode(const SVpeTableCell& cell) const;

    CVpeEngine& m_engine;
    std::int32_t m_penWidth = 1;  // of the cell boxes
    std::deque<std::deque<SVpeTableCell>> m_rows;
    SVpeTableCell m_defaultCell;
    std::vector<SVpeTableColumn> m_columns;
    std::vector<SVpeTableRow> m_rowAttributes;
    std::size_t m_headingRows = 0;         // repeated at the top of every part of the table
    std::size_t m_headingColumns = 0;      // repeated at the left of every part of the table
    std::vector<int> m_groupLevels;        // per row from the first; rows past its end head nothing
    std::vector<std::size_t> m_unitNotes;  // the rows SetUnitNote marked
    SLayout m_layout;  // measured sizes; dropped whenever a cell, row or column is handed out
};
