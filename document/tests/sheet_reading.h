// Test support: a printed sheet as a reader takes it on its own: the blocks of its table with their
// row labels, how much of the sheet's body its parts cover, and the vector extents of a drawing in
// the saved PDF.
#pragma once

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "document/tests/sheet_drawing.h"
#include "platform/printengine/testing/tool_output.h"

namespace page_testing {

// What follows a heading repeated where its rows go on.
inline const std::string kContinuedText = ", continued";

// One block of a sheet's table as printed: the labels of its rows from the top, each the text of
// the row's leftmost box (a heading row spanning the block is one box), and the block's box.
struct SPrintedBlock {
    std::vector<std::string> labels;
    SBox box;
};

// The blocks of the sheet's table, in reading order: column by column from the left, each column
// from the top. A block is a run of rows whose leftmost boxes share their left edge and touch.
inline std::vector<SPrintedBlock> PrintedBlocks(const SSheetBody& body) {
    std::vector<const printengine::PageObject*> cells;
    for (const printengine::PageObject* object : body.objects) {
        if (object->text != nullptr && object->text->framed) {
            cells.push_back(object);
        }
    }
    // A row's leftmost box: no box of its row ends where it starts.
    std::vector<const printengine::PageObject*> leftmost;
    for (const printengine::PageObject* cell : cells) {
        const bool follows =
            std::any_of(cells.begin(), cells.end(), [&](const printengine::PageObject* other) {
                return other != cell && std::abs(other->box.right - cell->box.left) <= 1 &&
                       std::abs(other->box.top - cell->box.top) <= 1;
            });
        if (!follows) {
            leftmost.push_back(cell);
        }
    }
    std::sort(leftmost.begin(), leftmost.end(),
              [](const printengine::PageObject* a, const printengine::PageObject* b) {
                  return a->box.left != b->box.left ? a->box.left < b->box.left : a->box.top < b->box.top;
              });
    std::vector<SPrintedBlock> blocks;
    for (const printengine::PageObject* cell : leftmost) {
        if (blocks.empty() || std::abs(blocks.back().box.left - cell->box.left) > 1 ||
            cell->box.top > blocks.back().box.bottom + 2) {
            blocks.emplace_back();
        }
        blocks.back().labels.push_back(cell->text->shown);
        blocks.back().box.Add(cell->box);
    }
    // The blocks' right edges: the rightmost box of their rows.
    for (SPrintedBlock& block : blocks) {
        for (const printengine::PageObject* cell : cells) {
            if (cell->box.left >= block.box.left - 1 && cell->box.top >= block.box.top - 1 &&
                cell->box.bottom <= block.box.bottom + 1 && cell->box.left < block.box.right + 2) {
                block.box.Add(cell->box);
            }
        }
    }
    return blocks;
}

// The share of the sheet (the whole paper) that its drawing, its table's blocks and its printed
// lines (the title line, the notes) cover, each by its box.
inline double UsedShare(const SSheetBody& body, double sheetWidth, double sheetHeight) {
    const SSheetDrawing drawing = DrawingOf(body);
    double covered = drawing.all.Empty() ? 0.0 : drawing.all.Width() * drawing.all.Height();
    for (const SPrintedBlock& block : PrintedBlocks(body)) {
        covered += block.box.Width() * block.box.Height();
    }
    for (const printengine::PageObject* object : body.objects) {
        if (object->text != nullptr && !object->text->framed && std::string(object->origin) == "Print") {
            covered += static_cast<double>(object->box.right - object->box.left) *
                       static_cast<double>(object->box.bottom - object->box.top);
        }
    }
    return covered / (sheetWidth * sheetHeight);
}

// The extents, in points from the sheet's top-left corner, of the paths the saved PDF draws on one
// of its pages in any of the colours (as fill or as stroke): the page as pdftocairo writes it in
// SVG, each path outside the font's glyphs with its transform, the colours read from its style.
inline SBox PdfVectorExtents(const std::string& pdf, int page, const std::vector<printengine::Rgb>& colours) {
    const std::string svg = printengine::testing::RunTool("pdftocairo -svg -f " + std::to_string(page) +
                                                          " -l " + std::to_string(page) + " '" + pdf + "' -");
    SBox extents;
    const std::size_t defsEnd = svg.find("</defs>");
    const std::string drawn = defsEnd == std::string::npos ? svg : svg.substr(defsEnd);
    const std::regex path(R"re(<path ([^>]*)/>)re");
    const std::regex style(R"re(style="([^"]*)")re");
    const std::regex data(R"re( d="([^"]*)")re");
    const std::regex matrix(R"re(transform="matrix\(([^)]*)\)")re");
    const std::regex colour(R"re((fill|stroke):rgb\(([0-9.]+)%,([0-9.]+)%,([0-9.]+)%\))re");
    const std::regex number(R"re(-?[0-9.]+(?:e-?[0-9]+)?)re");
    const auto level = [](const std::string& percent) {
        return static_cast<int>(std::lround(std::stod(percent) * 2.55));
    };
    for (auto it = std::sregex_iterator(drawn.begin(), drawn.end(), path); it != std::sregex_iterator();
         ++it) {
        const std::string attributes = " " + (*it)[1].str();
        std::smatch found;
        if (!std::regex_search(attributes, found, style)) {
            continue;
        }
        const std::string styleText = found[1];
        bool inColour = false;
        for (auto c = std::sregex_iterator(styleText.begin(), styleText.end(), colour);
             c != std::sregex_iterator(); ++c) {
            const printengine::Rgb rgb{static_cast<std::uint8_t>(level((*c)[2])),
                                       static_cast<std::uint8_t>(level((*c)[3])),
                                       static_cast<std::uint8_t>(level((*c)[4]))};
            inColour = inColour || std::find(colours.begin(), colours.end(), rgb) != colours.end();
        }
        if (!inColour || !std::regex_search(attributes, found, data)) {
            continue;
        }
        const std::string d = found[1];
        double m[6] = {1, 0, 0, 1, 0, 0};
        if (std::regex_search(attributes, found, matrix)) {
            const std::string values = found[1];
            int i = 0;
            for (auto n = std::sregex_iterator(values.begin(), values.end(), number);
                 n != std::sregex_iterator() && i < 6; ++n) {
                m[i++] = std::stod(n->str());
            }
        }
        std::vector<double> coordinates;
        for (auto n = std::sregex_iterator(d.begin(), d.end(), number); n != std::sregex_iterator(); ++n) {
            coordinates.push_back(std::stod(n->str()));
        }
        for (std::size_t i = 0; i + 1 < coordinates.size(); i += 2) {
            const double x = m[0] * coordinates[i] + m[2] * coordinates[i + 1] + m[4];
            const double y = m[1] * coordinates[i] + m[3] * coordinates[i + 1] + m[5];
            extents.AddPoint(x, y);
        }
    }
    return extents;
}

}  // namespace page_testing
