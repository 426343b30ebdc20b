#include "platform/printengine/testing/sample_pages.h"

#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace printengine::testing {

const FontSet* SharedFonts(std::string* error) {
    static std::string loadError;
    static const std::unique_ptr<FontSet> fonts = FontSet::Load(&loadError);
    if (error != nullptr) {
        *error = loadError;
    }
    return fonts.get();
}

namespace {

constexpr int kTableTag = 98734;

void StartPage(PrintDocument& doc, const char* name, bool first) {
    if (!first) {
        doc.NewPage();
    }
    doc.Set(KeptPos::kLeftMargin, 100);
    doc.Set(KeptPos::kTopMargin, 100);
    doc.Set(KeptPos::kRightMargin, doc.PageWidth() - 100);
    doc.Set(KeptPos::kBottomMargin, doc.PageHeight() - 100);
    doc.Set(KeptPos::kLastBottom, doc.Get(KeptPos::kTopMargin));
    doc.SetAutoPageBreak(false);
    doc.WriteBox(KeptPos::kLeftMargin, KeptPos::kTopMargin, KeptPos::kRightMargin, Coord::Auto(),
                 std::string("Zephra 3 - ") + name);
    doc.SetPenWidth(1);
    doc.Line(KeptPos::kLeftMargin, KeptPos::kLastBottom, KeptPos::kRightMargin, KeptPos::kLastBottom);
    doc.Print(KeptPos::kLeftMargin, KeptPos::kLastBottom, " ");
    doc.SetAutoPageBreak(true);
}

// A small plan outline: a fuselage polygon, wings, and a dimension line with its text.
void DrawPlan(PrintDocument& doc, std::int32_t top) {
    doc.SaveAttributes(103423454);
    doc.SetFillMode(FillMode::kSolid);
    doc.SetFillColour(Rgb{0xE6, 0xE6, 0xE6});
    doc.SetPenColour(Rgb{0, 0, 0xA0});
    const PagePoint fuselage[] = {{1000, top + 50},  {1100, top + 200}, {1100, top + 900}, {1050, top + 1000},
                                  {950, top + 1000}, {900, top + 900},  {900, top + 200},  {1000, top + 50}};
    doc.Polygon(fuselage);
    const PagePoint wing[] = {{400, top + 500}, {1800, top + 500}, {1800, top + 600}, {400, top + 600}};
    doc.Polygon(wing);
    doc.SetFillMode(FillMode::kNone);
    doc.SetPenWidth(3);
    doc.SetPenStyle(static_cast<int>(PenStyle::kDash));
    doc.Line(400, top + 1100, 1800, top + 1100);
    doc.SetPenStyle(static_cast<int>(PenStyle::kSolid));
    const PagePoint arc[] = {{300, top + 300}, {350, top + 250}, {420, top + 230}, {490, top + 250}};
    doc.Polyline(arc);
    doc.SetFontSize(12);
    doc.WriteBox(1000, top + 1110, Coord::Auto(), Coord::Auto(), "[N L\t]Span 64.75 m");
    doc.SetRotation(900);
    doc.WriteBox(300, top + 900, Coord::Auto(), Coord::Auto(), "[N L\t]Length 70.67 m");
    doc.RestoreAttributes(103423454);
    doc.DropAttributes(103423454);
    doc.Set(KeptPos::kLastBottom, top + 1200);
}

// A table of framed cells, rows of equal height, columns measured like the page tables do.
void DrawTable(PrintDocument& doc, std::int32_t x, std::int32_t y,
               const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::int32_t> widths(rows[0].size(), 0);
    std::vector<std::int32_t> heights(rows.size(), 0);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const TextSize size = doc.Measure(KeptPos::kLeftMargin, KeptPos::kTopMargin, Coord::Auto(),
                                              Coord::Auto(), rows[r][c], true);
            widths[c] = std::max(widths[c], size.width);
            heights[r] = std::max(heights[r], size.height);
        }
    }
    doc.SaveAttributes(kTableTag);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::int32_t left = x;
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            doc.SetPenColour(r == 0 ? Rgb{230, 230, 230} : Rgb{255, 255, 255});
            doc.SetClickId(r == 0 ? static_cast<int>(c) + 1 : 0);
            doc.WriteFramed(left, y, left + widths[c], Coord::Extent(heights[r]), rows[r][c]);
            doc.SetClickId(0);
            doc.SetPenColour(Rgb{0, 0, 0});
            doc.Line(left, y, left + widths[c], y);
            doc.Line(left, y + heights[r], left + widths[c], y + heights[r]);
            doc.Line(left, y, left, y + heights[r]);
            doc.Line(left + widths[c], y, left + widths[c], y + heights[r]);
            left += widths[c];
        }
        y += heights[r];
    }
    doc.RestoreAttributes(kTableTag);
    doc.DropAttributes(kTableTag);
    doc.Set(KeptPos::kLastBottom, y);
}

// A footer with a small generated logo picture 38 mm wide at the right margin.
void WriteFooter(PrintDocument& doc) {
    constexpr int kLogo = 141;
    if (doc.FindPicture(kLogo) == nullptr) {
        Picture logo;
        logo.width = 16;
        logo.height = 4;
        for (int y = 0; y < logo.height; ++y) {
            for (int x = 0; x < logo.width; ++x) {
                const auto shade = static_cast<std::uint8_t>(x * 15);
                logo.rgba.insert(logo.rgba.end(), {shade, shade, 255, 255});
            }
        }
        doc.RegisterPicture(kLogo, std::make_shared<const printengine::Picture>(std::move(logo)));
    }
    doc.SetAutoPageBreak(false);
    const std::int32_t rule = doc.Get(KeptPos::kBottomMargin) - 3 * 41;
    doc.Line(KeptPos::kLeftMargin, rule, KeptPos::kRightMargin, rule);
    doc.SetFontSize(8);
    doc.WriteBox(105, rule + 10, doc.Get(KeptPos::kRightMargin) - 400, Coord::Auto(),
                 "[N]Printed: 6 December 2025");
    doc.PlacePicture(doc.Get(KeptPos::kRightMargin) - 380, rule + 15, Coord::Extent(380), Coord::Auto(),
                     kLogo);
    doc.SetFontSize(10);
    doc.SetAutoPageBreak(true);
}

void WritePageNumbers(PrintDocument& doc) {
    doc.SetAutoPageBreak(false);
    char text[64];
    for (int n = 1; n <= doc.PageCount(); ++n) {
        doc.SetCurrentPage(n);
        std::snprintf(text, sizeof text, "[N R]Page %d of %d", n, doc.PageCount());
        doc.WriteBox(KeptPos::kLeftMargin, KeptPos::kTopMargin, KeptPos::kRightMargin, Coord::Auto(), text);
    }
    doc.SetAutoPageBreak(true);
}

}  // namespace

void BuildSamplePages(PrintDocument& document) {
    StartPage(document, "General", true);
    DrawPlan(document, document.Get(KeptPos::kLastBottom));
    DrawTable(
        document, 500, document.Get(KeptPos::kLastBottom) + 50,
        {{"[N CE B TO BCRGB 230 230 230 RGB 0 0 0 ]Name", "[N CE B TO BCRGB 230 230 230 RGB 0 0 0 ]Value",
          "[N CE B TO BCRGB 230 230 230 RGB 0 0 0 ]Unit"},
         {"[N L RGB 0 0 0 ]Wing span", "[N R RGB 0 0 0 ]64.75", "[N CE RGB 0 0 0 ](m)"},
         {"[N L RGB 0 0 0 ]Overall length", "[N R RGB 0 0 0 ]70.67", "[N CE RGB 0 0 0 ](m)"},
         {"[N L S9B RGB 200 0 0 ]Wake category", "[N R RGB 0 0 0 ]H", "[N CE RGB 0 0 0 ]"}});
    document.WriteBox(KeptPos::kLeftMargin, document.Get(KeptPos::kLastBottom) + 50, Coord::Auto(),
                      Coord::Auto(), "[N B S10]Notes:");
    document.Print(KeptPos::kLeftMargin, KeptPos::kLastBottom,
                   "  - Figures are rounded to the nearest centimetre.");
    WriteFooter(document);
    document.AddOutline("General");

    StartPage(document, "Doors", false);
    DrawTable(
        document, 300, document.Get(KeptPos::kLastBottom) + 50,
        {{"[N CE B TO BCRGB 230 230 230 RGB 0 0 0 ]Door", "[N CE B TO BCRGB 230 230 230 RGB 0 0 0 ]Sill (m)"},
         {"[N L RGB 0 0 0 ]Forward passenger door, left", "[N R RGB 0 0 0 ]4.71"},
         {"[N L RGB 0 0 0 ]Aft cargo door, right", "[N R RGB 0 0 0 ]3.12"}});
    document.WriteBox(300, document.Get(KeptPos::kLastBottom) + 50, 900, Coord::Auto(),
                      "[N S9]A door sill height is measured from the ground at the operating empty weight.");
    document.AddOutline("Doors");
    WritePageNumbers(document);
}

void BuildSyntheticPage(PrintDocument& document, int lines, int polygons, int cells, unsigned seed) {
    if (document.GetPage(document.PageCount()).objects.size() > 0) {
        document.NewPage();
    } else {
        document.SetCurrentPage(document.PageCount());
    }
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::int32_t> x(100, 2000);
    std::uniform_int_distribution<std::int32_t> y(100, 2870);
    std::uniform_int_distribution<int> colour(0, 255);
    document.SetAutoPageBreak(false);
    for (int i = 0; i < lines; ++i) {
        // Drawings change colour by layer, not by line: a new pen colour every 50 lines.
        if (i % 50 == 0) {
            document.SetPenColour(Rgb{static_cast<std::uint8_t>(colour(random)), 0, 0});
        }
        document.Line(x(random), y(random), x(random), y(random));
    }
    document.SetFillMode(FillMode::kSolid);
    for (int i = 0; i < polygons; ++i) {
        document.SetFillColour(Rgb{0, static_cast<std::uint8_t>(colour(random)), 200});
        const std::int32_t cx = x(random);
        const std::int32_t cy = y(random);
        const PagePoint points[] = {
            {cx, cy}, {cx + 60, cy + 10}, {cx + 80, cy + 70}, {cx + 20, cy + 90}, {cx - 10, cy + 40}};
        document.Polygon(points);
    }
    document.SetFillMode(FillMode::kNone);
    char text[64];
    for (int i = 0; i < cells; ++i) {
        const std::int32_t column = (i % 6) * 300 + 150;
        const std::int32_t row = (i / 6) * 50 + 100;
        std::snprintf(text, sizeof text, "[N %s RGB 0 0 0 ]Cell %d value %d.%02d", i % 6 == 0 ? "L" : "R", i,
                      colour(random), colour(random) % 100);
        document.WriteFramed(column, row, column + 290, Coord::Extent(45), text);
    }
    document.SetAutoPageBreak(true);
}

}  // namespace printengine::testing
