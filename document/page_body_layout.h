// Where the parts of a data-sheet page go on the paper: the drawing, the object title line, the
// table and the notes, between the title rule and the footer of one sheet or of several.
//
// Everything stays on one sheet where the drawing keeps a usable size there: at least the scale at
// which it would be a fifth of the sheet's height high, or, for a drawing the sheet's width bounds
// sooner, the scale of that width; and its texts that grow with it (callout numbers, labels) at
// kLegiblePoints where the sheet lets them be that large. Of the arrangements that do, the page's
// own (the drawing above, hugging the top, and the table centred under it, with the reserve the
// page has always kept below the drawing, or all the room the table leaves where the page has no
// object title line) is taken unless another shows the drawing clearly larger: the table in two or
// more blocks side by side under the drawing, or the table beside the drawing. When none keeps a
// usable drawing, the table flows as a newspaper column does, each block as high as the room
// left, further blocks below it or beside it where they fit, so no sheet is left half empty before
// the next: under the drawing, which takes the first sheet at the largest scale it has there, or,
// where that saves a sheet, beside the drawing kept at a usable size. A table wider than the sheet
// is cut into groups of columns, each repeating the table's heading columns. Every block repeats
// the heading rows; no section or group heading ends a block with fewer than two of its rows, and a
// block that goes on with a section or a group repeats its heading as continued. Every further
// sheet carries the object title line as continued, so each sheet names its object. A section stays
// whole on a sheet: no block goes on with a section begun in another block of its sheet (blocks side
// by side hold whole sections, a flowing block ends before a section that would go on beside it or
// under it). No further sheet holds fewer than kLeastRows rows where the sheets before can give it
// some: the last rows go on together. A note that only some units add to the table (pounds) does
// not count against the drawing's usable size, so that a change of unit keeps the arrangement.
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
    // The heights of the drawing's texts that grow with its scale (drawing units): callout numbers
    // and labels, which the page wants to print at a legible size.
    std::vector<double> scaledTextHeights;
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

// How the painter would fit the drawing into an area.
struct SDrawingFit {
    double scale = 0.0;   // page units per drawing unit
    double height = 0.0;  // the height it would cover, texts included
};
using DrawingFit = std::function<SDrawingFit(const CVpePainter::SRect& area)>;

// The size in points the drawing's texts that grow with it (SPageBodyParts::scaledTextHeights) are
// printed at least, wherever the sheet lets them be that large.
inline constexpr int kLegiblePoints = 6;

// Another arrangement replaces the page's own only when it shows the drawing at least this much larger.
inline constexpr double kClearlyLarger = 1.25;

// A table that goes on over further sheets leaves none of them but the first with fewer of its rows
// than this, where the sheets before can give it some.
inline constexpr std::size_t kLeastRows = 3;

// The sheets of one page, the first first. Without table rows, one sheet with the drawing centred
// in the body and the title line under it.
std::vector<SSheetPlan> PlanPageBody(const SPageBodyParts& parts, const DrawingFit& fit);
