// Where the parts of a data-sheet page go on the paper: the drawing, the object title line, the
// table and the notes, between the title rule and the footer of one sheet or of several.
//
// Fewer sheets come before a larger drawing. Everything stays on one sheet where the drawing keeps
// a usable size there: at least the scale at which it would be a fifth of the sheet's height high,
// or, for a drawing the sheet's width bounds sooner, the scale of that width; its callout numbers at
// kLegiblePoints and its labels printed at all, where the sheet lets them be that large. Of the
// arrangements that do, the page's own (the drawing above, hugging the top, and the table centred
// under it, with the reserve the page has always kept below the drawing, or all the room the table
// leaves where the page has no object title line) is taken unless another shows the drawing clearly
// larger: the table in two or more blocks side by side under the drawing (closer than kBlockGap where
// that lets one more stand there), or the table beside the drawing, its first sections under the
// drawing where that fills the room the drawing leaves there. When none keeps a usable drawing, the
// table flows as a newspaper column does, each block as high as the room left, further blocks below
// it or beside it where they fit, over the fewest sheets: under the drawing at the largest scale the
// first sheet gives it, else beside the drawing kept at a usable size, else under the drawing giving
// up the room of a few rows (so a note that only some units add costs no sheet of its own). A table
// wider than the sheet is cut into groups of columns, each repeating the table's heading columns.
//
// Sections stay whole: blocks side by side hold whole sections, no block goes on with a section begun
// in another block of its sheet, and a section is cut over two sheets only where keeping it whole
// costs a sheet; a drawing over a flowing table gives up room to cut fewer sections as long as the
// drawing that cuts more is not clearly larger. A cut leaves kLeastRowsOfACutSection of the section's
// rows on either side where that costs no sheet. Every block repeats the heading rows; no section or
// group heading ends a block with fewer than two of its rows, and a block that goes on with a section
// or a group repeats its heading as continued. The object title line heads the table: it stands over
// the table's first rows, and over each further sheet's as continued, so each sheet with rows of the
// table names its object; a first sheet that holds none of them shows the drawing alone. No further
// sheet holds fewer than kLeastRows rows where the sheets before can give it some: the last rows go on
// together. A note that only some units add to the table (pounds) does not count against the drawing's
// usable size, so that a change of unit keeps the arrangement.
//
// Units are page units (0.1 mm), y growing downwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "document/vpe_painter.h"

// The measured parts of a page body.
struct SPageBodyParts {
    std::int32_t sheetWidth = 0;
    std::int32_t sheetHeight = 0;
    CVpePainter::SRect body;          // between the title rule and the footer (the footer's gap kept)
    std::int32_t bottomMargin = 0;    // the page's bottom margin, from which the page's reserve counts
    std::int32_t pageReserve = 0;     // the page's own reserve below the drawing (table, notes, gaps)
    std::int32_t titleLineWidth = 0;  // 0: no object title line
    std::int32_t titleLineHeight = 0;
    // Whether further sheets repeat the title line: a comparison's key to its drawing's colours
    // stays with the drawing, the heading rows of its table name the airplanes on further sheets.
    bool titleLineOnFurtherSheets = true;
    std::int32_t notesHeight = 0;  // the "Notes:" heading and its lines; 0 without notes
    std::int32_t notesWidth = 0;
    std::vector<std::int32_t> rowHeights;  // the table's, empty without rows
    std::vector<std::int32_t> columnWidths;
    std::size_t headingRows = 0;
    std::size_t headingColumns = 0;
    // One per row (or none): 0 a row of the table, 1 a section's heading, 2 the heading of a group
    // within a section (CVpeTable::GroupLevel).
    std::vector<int> groupLevels;
    // The height of the table's notes that only some units add (CVpeTable::IsUnitNote): a drawing
    // above the table gives up their room before it counts as too small, so that a change of unit
    // keeps the arrangement.
    std::int32_t unitNotesHeight = 0;
    // The heights of the drawing's texts that grow with its scale (drawing units), which the page
    // wants to print at a legible size: its callout numbers (the numbers of the discs the table's rows
    // name) at kLegiblePoints, its labels (the type's name on the airplane) at all.
    std::vector<double> calloutHeights;
    std::vector<double> labelHeights;
};

// One block of the table: the rows and columns it shows, heading rows and columns included.
struct STableBlock {
    std::vector<std::size_t> rows;
    std::vector<std::size_t> columns;
    // Of `rows`, the headings of the groups the block goes on with (above its first own row), each
    // shown as continued.
    std::vector<std::size_t> continued;
    std::int32_t x = 0;  // left edge on the sheet
    std::int32_t y = 0;  // top edge below the top of the sheet's table (0 for the sheet's first blocks)
    // The block stands beside the drawing, its y from the top of the body, while the title line and
    // the sheet's other blocks follow the drawing under it.
    bool besideDrawing = false;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// What one sheet shows and where.
struct SSheetPlan {
    std::optional<CVpePainter::SRect> drawing;  // the painter's area (a negative bottom hugs the top)
    // The title line, the table and the notes follow the painted drawing's bottom; otherwise they
    // start at partsTop.
    bool underDrawing = false;
    std::int32_t partsTop = 0;
    std::int32_t partsLeft = 0;  // where the title line starts
    bool titleLine = false;
    bool continuation = false;  // a further sheet: its title line says the page goes on there
    std::vector<STableBlock> blocks;
    bool notes = false;
    std::int32_t notesLeft = 0;
};

// The gaps the page keeps: above the title line, above the table, above the notes.
inline constexpr std::int32_t kTitleLineGap = 50;
inline constexpr std::int32_t kTableGap = 10;
inline constexpr std::int32_t kNotesGap = 50;
inline constexpr std::int32_t kBlockGap = 50;  // between blocks side by side, and a drawing beside them
// The least gap between blocks side by side under the drawing, where kBlockGap would leave one of them
// no room.
inline constexpr std::int32_t kLeastBlockGap = 30;

// How the painter would fit the drawing into an area.
struct SDrawingFit {
    double scale = 0.0;   // page units per drawing unit
    double height = 0.0;  // the height it would cover, texts included
};
using DrawingFit = std::function<SDrawingFit(const CVpePainter::SRect& area)>;

// The size in points the drawing's callout numbers (SPageBodyParts::calloutHeights) are printed at
// least, wherever the sheet lets them be that large.
inline constexpr int kLegiblePoints = 6;

// Another arrangement replaces the page's own only when it shows the drawing at least this much larger.
inline constexpr double kClearlyLarger = 1.25;

// A table that goes on over further sheets leaves none of them but the first with fewer of its rows
// than this, where the sheets before can give it some.
inline constexpr std::size_t kLeastRows = 3;

// A section cut where the table goes on in another block keeps at least this many of its rows on
// either side of the cut, where that costs no sheet: no block ends or goes on with a section's first
// or last row or two.
inline constexpr std::size_t kLeastRowsOfACutSection = 3;

// The sheets of one page, the first first. Without table rows, one sheet with the drawing centred
// in the body and the title line under it.
std::vector<SSheetPlan> PlanPageBody(const SPageBodyParts& parts, const DrawingFit& fit);
