// Every page type on every paper the printer setup offers, portrait and landscape, read as the printed
// sheet and through the PDF writer: no glyph over another (the overlap check of page_overlaps.h, and
// the words of the PDF), nothing of a page body over its title rule or its footer, the drawing on
// the page's first sheet whole, clear of the table and at a usable size (legible_pages.h:
// DrawingFindings), no sheet left half empty before the next, no dimension label larger than what
// it measures, and every cell of the table on the page's sheets: what does not fit continues beside
// the table or on further sheets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "document/page_body_layout.h"
#include "document/tests/legible_pages.h"
#include "document/vpe_engine.h"
#include "document/vpe_table.h"

namespace {

using namespace page_testing;
using printengine::ObjectKind;
using printengine::Orientation;
using printengine::PageObject;

constexpr double kTolerance = 1.0;  // 0.1 mm

struct SSelection {
    const char* name;
    std::vector<unsigned> ids;
    bool compare;
};

const SSelection kSelections[] = {
    {"A380", {kA380}, false},
    {"787-8", {1011}, false},
    {"777-300ER", {kB777_300ER}, false},
    {"A320", {kA320}, false},
    {"S-92", {2004}, false},
    {"H135", {kH135}, false},
    {"compare 1", {kA380}, true},
    {"compare 2", {kA380, kB777_300ER}, true},
    {"compare 3", {kA380, kB777_300ER, 1011}, true},
    {"compare 4", {kA380, kB777_300ER, 1011, kA320}, true},
    {"compare 5", {kA380, kB777_300ER, 1011, kA320, 1001}, true},
};

// The papers the setup offers for printers of every kind, and a plotter's roll.
printengine::PageSetup PaperOf(const std::string& name, Orientation orientation) {
    if (name == "Roll 914") {
        printengine::PageSetup setup;
        setup.paper = name;
        setup.paperSize = printengine::PaperSize{9140, 12190};
        setup.orientation = orientation;
        return setup;
    }
    return printengine::PaperSetup(name, orientation);
}

// A dimension's label (a text on a background, not a table cell) larger than the dimension line it
// names: wider than a horizontal line that runs under it, or higher than the vertical line beside it.
std::vector<std::string> OversizedLabels(const SSheetBody& body, printengine::Rgb annotation) {
    std::vector<const PageObject*> lines;
    for (const PageObject* object : body.objects) {
        if (object->kind == ObjectKind::kLine && object->pen.colour == annotation &&
            object->points.size() == 2) {
            lines.push_back(object);
        }
    }
    std::vector<std::string> found;
    for (const PageObject* label : body.objects) {
        if (label->text == nullptr || !label->text->hasBackground || label->text->framed) {
            continue;
        }
        const printengine::PageBox& box = label->box;
        const double middleX = (box.left + box.right) / 2.0;
        const double middleY = (box.top + box.bottom) / 2.0;
        const double em = label->text->layout->points * printengine::kTenthsPerPoint;
        const PageObject* measured = nullptr;
        bool horizontal = false;
        double nearest = 1e18;
        for (const PageObject* line : lines) {
            const printengine::PagePoint a = line->points[0];
            const printengine::PagePoint b = line->points[1];
            if (std::abs(a.y - b.y) <= 1 && a.y >= box.top && a.y <= box.bottom &&
                std::min(a.x, b.x) <= middleX && std::max(a.x, b.x) >= middleX) {
                measured = line;
                horizontal = true;
                break;
            }
            if (std::abs(a.x - b.x) <= 1 && std::min(a.y, b.y) <= middleY && std::max(a.y, b.y) >= middleY) {
                const double away = a.x < box.left ? box.left - a.x : a.x > box.right ? a.x - box.right : 0.0;
                if (away <= 3.0 * em && away < nearest) {
                    nearest = away;
                    measured = line;
                }
            }
        }
        if (measured == nullptr) {
            found.push_back("the label \"" + label->text->shown + "\" names no dimension line");
            continue;
        }
        const double length =
            horizontal ? measured->box.right - measured->box.left : measured->box.bottom - measured->box.top;
        const double size = horizontal ? box.right - box.left : box.bottom - box.top;
        if (size > length) {
            found.push_back("the label \"" + label->text->shown + "\" (" + std::to_string(std::lround(size)) +
                            ") is larger than its dimension (" + std::to_string(std::lround(length)) + ")");
        }
    }
    return found;
}

struct SWord {
    double left, top, right, bottom;
    std::string text;
};

// The words of each page of a PDF as pdftotext places them.
std::vector<std::vector<SWord>> PdfWords(const std::string& path) {
    const std::string xml = printengine::testing::RunTool("pdftotext -bbox '" + path + "' -");
    std::vector<std::vector<SWord>> pages;
    const std::regex item(
        R"re(<page |<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), item); it != std::sregex_iterator(); ++it) {
        if ((*it)[1].length() == 0) {
            pages.emplace_back();
        } else if (!pages.empty()) {
            pages.back().push_back(SWord{std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]),
                                         std::stod((*it)[4]), (*it)[5]});
        }
    }
    return pages;
}

class PaperLayout : public LegiblePageTest, public ::testing::WithParamInterface<std::string> {
protected:
    // The setup as the user's stored one, which every rebuild lays the pages out for.
    void UseSetup(const printengine::PageSetup& setup) {
        m_print->SetPageSetup(setup);
        ASSERT_TRUE(m_doc->SavePrinterSetup());
    }

    void Select(const SSelection& selection) {
        m_doc->SelectTab(selection.compare ? CZephraDoc::TAB_COMPARE : CZephraDoc::TAB_OVERVIEW);
        if (selection.compare) {
            // Adding a compared airplane again takes it out.
            for (const SSelection& other : kSelections) {
                for (const unsigned id : other.ids) {
                    if (m_doc->IsSelected(id)) {
                        ASSERT_TRUE(m_doc->SelectObject(id, true));
                    }
                }
            }
        }
        for (const unsigned id : selection.ids) {
            ASSERT_TRUE(m_doc->SelectObject(id, selection.compare));
        }
    }

    // The texts of the page's table cells, as its builder fills them.
    std::set<std::string> TableTexts(int pageId) {
        CVpeDocumentEngine engine(*m_print);
        CBlockDescriptor drawing;
        CVpeTable table(engine);
        std::string name;
        EXPECT_TRUE(m_doc->BuildPage(pageId, drawing, table, name));
        std::set<std::string> texts;
        for (std::size_t r = 0; r < table.RowCount(); ++r) {
            for (std::size_t c = 0; c < table.CellCount(static_cast<int>(r)); ++c) {
                const std::string text = table.CellText(table.Cell(static_cast<int>(r), static_cast<int>(c)));
                const std::string shown = text.substr(text.find(']') + 1);
                if (shown.find_first_not_of(' ') != std::string::npos) {
                    texts.insert(shown);
                }
            }
        }
        return texts;
    }

    void ExpectPagesLaidOutForThePaper(const std::string& what, unsigned id) {
        ExpectBuiltPagesReadClean(what);
        const double width = m_print->PageWidth();
        const printengine::Rgb annotation = printengine::Rgb::FromColorRef(kAnnotation);
        for (const SBuiltPage& page : m_doc->m_builtPages) {
            const std::string where = what + ", page \"" + page.name + "\"";
            std::set<std::string> shown;
            for (int sheet = page.firstSheet; sheet < page.firstSheet + page.sheets; ++sheet) {
                const SSheetBody body = BodyOf(m_print->GetPage(sheet));
                ASSERT_GT(body.footerRule, body.rule) << where << ", sheet " << sheet;
                for (const PageObject* object : body.objects) {
                    const printengine::PageBox& box = object->box;
                    EXPECT_TRUE(box.top >= body.rule - kTolerance &&
                                box.bottom <= body.footerRule + kTolerance && box.left >= 100 - kTolerance &&
                                box.right <= width - 100 + kTolerance)
                        << where << ", sheet " << sheet << ": "
                        << (object->text ? "the text \"" + object->text->shown + "\""
                                         : std::string("a drawing"))
                        << " at (" << box.left << ", " << box.top << ", " << box.right << ", " << box.bottom
                        << ") is outside the body between " << body.rule << " and " << body.footerRule;
                    if (object->text != nullptr && object->text->framed) {
                        shown.insert(object->text->shown);
                    }
                }
                if (page.id == PAGE_GENERAL || page.id == PAGE_HELICOPTER) {
                    for (const std::string& finding : OversizedLabels(body, annotation)) {
                        ADD_FAILURE() << where << ", sheet " << sheet << ": " << finding;
                    }
                }
            }
            for (const std::string& finding : DrawingFindings(page, id)) {
                ADD_FAILURE() << where << ": " << finding;
            }
            for (const std::string& text : TableTexts(page.id)) {
                EXPECT_TRUE(shown.count(text) == 1)
                    << where << ": the cell \"" << text << "\" is not printed";
            }
        }
        // The PDF: a page per sheet of the paper's size, and no word over another.
        // For people to look at: ZEPHRA_PNG_OUT=folder writes every sheet as a picture.
        std::string name = what;
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
            '_');
        const std::string pdf = WritePagesPdf(name);
        const std::vector<std::vector<SWord>> pages = PdfWords(pdf);
        ASSERT_EQ(pages.size(), static_cast<std::size_t>(m_print->PageCount())) << what;
        for (std::size_t p = 0; p < pages.size(); ++p) {
            const std::vector<SWord>& words = pages[p];
            for (std::size_t i = 0; i < words.size(); ++i) {
                for (std::size_t j = i + 1; j < words.size(); ++j) {
                    const SWord& a = words[i];
                    const SWord& b = words[j];
                    const bool overlap = a.left < b.right - 0.1 && b.left < a.right - 0.1 &&
                                         a.top < b.bottom - 0.1 && b.top < a.bottom - 0.1;
                    EXPECT_FALSE(overlap) << what << ", PDF page " << p + 1 << ": \"" << a.text << "\" and \""
                                          << b.text << "\"";
                }
            }
        }
    }
};

TEST_P(PaperLayout, EveryPageTypeReadsInPortraitAndLandscape) {
    for (const Orientation orientation : {Orientation::kPortrait, Orientation::kLandscape}) {
        const std::string paper =
            GetParam() + (orientation == Orientation::kPortrait ? " portrait" : " landscape");
        UseSetup(PaperOf(GetParam(), orientation));
        for (const int unit : {1, 5}) {
            m_doc->Settings().m_nDistUnit = unit;
            for (const SSelection& selection : kSelections) {
                Select(selection);
                Rebuild();
                const std::string what =
                    std::string(selection.name) + " on " + paper + " in " + DistanceUnitName(unit);
                ASSERT_EQ(m_print->PageWidth(),
                          printengine::PageSizeOf(PaperOf(GetParam(), orientation)).width)
                    << what;
                ExpectPagesLaidOutForThePaper(what, selection.ids.front());
            }
        }
    }
}

// The General page of every sample airplane on A4 across, the most common landscape sheet, in metres,
// feet and inches and pounds: the drawing and what stands under it (the title line and the table's
// first blocks) leave no band of the body under the drawing, across its width, blank over more than a
// quarter of the sheet's height (the A380's drawing beside its table left 46 %); the 777-200ER's
// three views, which the table's column beside them bounds, leave the most, 20 % in feet and inches.
// A table that three columns side by side fit across the body, kLeastBlockGap apart, stands in three
// under the drawing (the A380's, 3 x 89.7 mm of the body's 277 mm).
class GeneralPageAcross : public LegiblePageTest {};

TEST_F(GeneralPageAcross, LeavesNoBandUnderTheDrawingBlankOverAQuarterOfTheSheet) {
    m_print->SetPageSetup(printengine::PaperSetup("A4", Orientation::kLandscape));
    ASSERT_TRUE(m_doc->SavePrinterSetup());
    for (const int id : {PAGE_JET_BLAST, PAGE_DOORS, PAGE_SERVICE_POINTS, PAGE_SERVICE_ARRANGEMENT}) {
        m_doc->SetPageBuilder(id, PageBuilder());
    }
    const struct {
        int distance;
        int weight;
    } units[] = {{1, 0}, {5, 0}, {1, 1}};
    int airplanes = 0;
    for (const unsigned id : SampleTypeIds()) {
        ASSERT_TRUE(m_doc->SelectObject(id, false)) << id;
        if (m_doc->GetAirplanes().empty()) {
            continue;  // a helicopter
        }
        ++airplanes;
        for (const auto [distance, weight] : units) {
            m_doc->Settings().m_nDistUnit = distance;
            m_doc->Settings().m_nWeightUnit = weight;
            Rebuild();
            const std::string what = m_doc->GetSecondDesignation() + " " + m_doc->GetFirstDesignation() +
                                     " in " + DistanceUnitName(distance) + (weight == 1 ? " and lb" : "");
            ASSERT_EQ(m_print->PageCount(), 1) << what;
            const printengine::Page& sheet = m_print->GetPage(1);
            // The body: from under the blank line below the title rule to the gap above the footer rule.
            const auto blank =
                std::find_if(sheet.objects.begin(), sheet.objects.end(), [](const PageObject& o) {
                    return o.text != nullptr && !o.text->framed && o.text->shown == " ";
                });
            ASSERT_NE(blank, sheet.objects.end()) << what;
            const SSheetBody body = BodyOf(sheet);
            constexpr double kFooterGap = 20.0;
            const double top = blank->box.bottom;
            const double bottom = body.footerRule - kFooterGap;
            const SSheetDrawing drawing = DrawingOf(body);
            ASSERT_FALSE(drawing.lines.Empty()) << what;
            double lowest = drawing.all.bottom;
            for (const PageObject* object : body.objects) {
                if (object->box.right > drawing.lines.left && object->box.left < drawing.lines.right) {
                    lowest = std::max(lowest, static_cast<double>(object->box.bottom));
                }
            }
            const std::vector<SPrintedBlock> blocks = PrintedBlocks(body);
            ASSERT_FALSE(blocks.empty()) << what;
            const double bodyWidth = m_print->PageWidth() - 200.0;
            if (3.0 * blocks.front().box.Width() + 2.0 * kLeastBlockGap <= bodyWidth) {
                EXPECT_EQ(blocks.size(), 3u)
                    << what << ": the table's columns are " << blocks.front().box.Width() << " wide";
            }
            EXPECT_LE(bottom - lowest, 0.25 * m_print->PageHeight())
                << what << ": the body is blank from " << lowest << " to " << bottom << " under the drawing ("
                << drawing.lines.left << " to " << drawing.lines.right << " across), of " << top << " to "
                << bottom;
        }
    }
    EXPECT_EQ(airplanes, 15);
}

INSTANTIATE_TEST_SUITE_P(Papers, PaperLayout,
                         ::testing::Values("A5", "A4", "A3", "A2", "Letter", "Legal", "Tabloid", "Roll 914"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
                             return name;
                         });

}  // namespace
