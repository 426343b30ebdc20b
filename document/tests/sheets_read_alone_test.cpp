// Every sheet of a page read on its own, on the papers where pages take several sheets or several
// blocks of their table (A5, A4 and Letter upright and across, A3 and Legal across), in metres, in
// feet and inches and in pounds: each sheet names its type (the object title line over the table's
// rows, as continued where an earlier sheet holds some of them, and a sheet of the drawing alone in
// its drawing, with no title line left without its rows; the compared airplanes' names in the
// table's heading row, and all of them with the drawing, in its table or in the key under it); no
// section or group heading of a table ends a block with fewer than two of its rows where its rows go
// on in the next block, and a block that goes on with a section or group starts with its heading as
// continued, and no section goes on in a block beside its own start on one sheet; the drawing's
// callout numbers print at a legible size wherever the sheet lets them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "document/page_body_layout.h"
#include "document/tests/legible_pages.h"
#include "document/tests/sheet_reading.h"
#include "document/vpe_engine.h"
#include "document/vpe_painter.h"
#include "document/vpe_table.h"

namespace {

using namespace page_testing;
using printengine::Orientation;

struct SSelection {
    const char* name;
    std::vector<unsigned> ids;
    bool compare;
};

const SSelection kSelections[] = {
    {"777-300ER", {kB777_300ER}, false},
    {"A380", {kA380}, false},
    {"CRJ200LR", {1001}, false},
    {"S-92", {2004}, false},
    {"compare 5", {kA320, 1012, kA380, kB777_300ER, 1014}, true},
};

// The level of a row label as the data tables head their rows: 1 a section, 2 a group within one;
// 0 for any other row. `continued` tells whether the label repeats the heading of rows that go on.
int HeadingLevel(std::string label, bool& continued) {
    continued =
        label.size() > kContinuedText.size() &&
        label.compare(label.size() - kContinuedText.size(), kContinuedText.size(), kContinuedText) == 0;
    if (continued) {
        label.resize(label.size() - kContinuedText.size());
    }
    for (const char* section :
         {"Classification", "Main dimensions", "Turning characteristics", "Weights", "Other"}) {
        if (label == section) {
            return 1;
        }
    }
    for (const char* group :
         {"With symmetric thrust/no diff. braking", "With asymmetric thrust/diff. braking"}) {
        if (label == group) {
            return 2;
        }
    }
    return 0;
}

// What is wrong with the headings of a page's blocks in reading order, each a sentence: a heading
// whose rows go on in the next block (which then starts with it as continued) keeps two of its
// rows at least with it; a block that goes on from the one before starts with the headings of the
// rows it goes on with, as continued; continued headings stand nowhere else. Heading rows (the
// compare table's empty corner) are passed over.
std::vector<std::string> BlockHeadingFindings(const std::vector<SPrintedBlock>& blocks) {
    std::vector<std::string> found;
    const bool sections =
        !blocks.empty() &&
        std::any_of(blocks.front().labels.begin(), blocks.front().labels.end(), [](const std::string& label) {
            bool continued = false;
            return HeadingLevel(label, continued) == 1;
        });
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        std::vector<std::string> labels;
        for (const std::string& label : blocks[b].labels) {
            if (label.find_first_not_of(' ') != std::string::npos) {
                labels.push_back(label);
            }
        }
        std::vector<std::string> next;
        if (b + 1 < blocks.size()) {
            for (const std::string& label : blocks[b + 1].labels) {
                bool continued = false;
                if (HeadingLevel(label, continued) > 0 && continued) {
                    next.push_back(label.substr(0, label.size() - kContinuedText.size()));
                }
            }
        }
        bool leading = true;
        for (std::size_t i = 0; i < labels.size(); ++i) {
            bool continued = false;
            const int level = HeadingLevel(labels[i], continued);
            if (continued && !leading) {
                found.push_back("\"" + labels[i] + "\" stands inside a block");
            }
            leading = leading && continued;
            if (level == 0) {
                continue;
            }
            const std::string heading =
                continued ? labels[i].substr(0, labels[i].size() - kContinuedText.size()) : labels[i];
            if (std::find(next.begin(), next.end(), heading) == next.end()) {
                continue;  // its rows end in this block
            }
            // Its rows in this block: up to the next heading of its level or a lower one.
            std::size_t rows = 0;
            for (std::size_t j = i + 1; j < labels.size(); ++j) {
                bool other = false;
                const int inner = HeadingLevel(labels[j], other);
                if (inner > 0 && inner <= level) {
                    break;
                }
                rows += inner == 0 ? 1 : 0;
            }
            if (rows < 2) {
                found.push_back("\"" + heading + "\" ends a block with " + std::to_string(rows) +
                                " of its rows, and they go on in the next");
            }
        }
        // In a table of sections, a block whose first row is no section heading goes on with the
        // rows before it.
        if (b > 0 && !labels.empty() && sections) {
            bool continued = false;
            if (HeadingLevel(labels.front(), continued) != 1 && !continued) {
                found.push_back("the block starting with \"" + labels.front() + "\" repeats no heading");
            }
        }
    }
    return found;
}

// What is wrong with the sections of one sheet's blocks, each a sentence: a section that goes on
// ("..., continued") in a block of the sheet does not stand in another block of the same columns (as
// wide) on the same sheet, as its start or as continued: a section stays whole on its sheet, its rows
// go on on the next.
std::vector<std::string> SheetSectionFindings(const std::vector<SPrintedBlock>& blocks) {
    std::vector<std::string> found;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        for (const std::string& label : blocks[b].labels) {
            bool continued = false;
            if (HeadingLevel(label, continued) != 1 || !continued) {
                continue;
            }
            const std::string section = label.substr(0, label.size() - kContinuedText.size());
            for (std::size_t other = 0; other < blocks.size(); ++other) {
                const std::vector<std::string>& labels = blocks[other].labels;
                const bool sameColumns = std::abs(blocks[other].box.Width() - blocks[b].box.Width()) <= 2.0;
                if (other != b && sameColumns &&
                    (std::find(labels.begin(), labels.end(), section) != labels.end() ||
                     std::find(labels.begin(), labels.end(), label) != labels.end())) {
                    found.push_back("\"" + label + "\" stands in a block beside another of its section");
                }
            }
        }
    }
    return found;
}

class SheetsReadAlone : public LegiblePageTest,
                        public ::testing::WithParamInterface<std::pair<const char*, Orientation>> {
protected:
    void Select(const SSelection& selection) {
        m_doc->SelectTab(selection.compare ? CZephraDoc::TAB_COMPARE : CZephraDoc::TAB_OVERVIEW);
        if (selection.compare) {
            for (const unsigned id : SampleTypeIds()) {
                if (m_doc->IsSelected(id)) {
                    ASSERT_TRUE(
                        m_doc->SelectObject(id, true));  // adding a compared airplane again takes it out
                }
            }
        }
        for (const unsigned id : selection.ids) {
            ASSERT_TRUE(m_doc->SelectObject(id, selection.compare));
        }
    }

    struct SCallouts {
        int largestPoints = 0;  // the smallest callout number at the largest scale of the first sheet
    };

    static bool IsNumber(const std::string& text) {
        return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c)) != 0;
        });
    }

    // The height of the object title line on the page's first sheet; 0 without one.
    double TitleLineHeight(const SBuiltPage& page, const std::string& title) const {
        for (const printengine::PageObject& object : m_print->GetPage(page.firstSheet).objects) {
            if (object.text != nullptr && !object.text->framed && object.text->shown == title) {
                return object.box.bottom - object.box.top;
            }
        }
        return 0.0;
    }

    // How large the page's drawing prints its callout numbers at the largest scale its first
    // sheet gives it: the whole body, above the title line and its gap.
    SCallouts Callouts(const SBuiltPage& page, double titleHeight) {
        CVpeDocumentEngine engine(*m_print);
        CBlockDescriptor block;
        CVpeTable table(engine);
        std::string name;
        EXPECT_TRUE(m_doc->BuildPage(page.id, block, table, name));
        double height = 0.0;
        for (const CCadEntity& entity : block.GetEntities()) {
            const double h = entity.GetGeometry().text.height;
            if (entity.GetKind() == eText && IsNumber(entity.GetText()) && h > 0.0 &&
                (height == 0.0 || h < height)) {
                height = h;
            }
        }
        // The body: from under the title rule's blank line to the footer's gap.
        const printengine::Page& sheet = m_print->GetPage(page.firstSheet);
        double top = 0.0;
        for (const printengine::PageObject& object : sheet.objects) {
            if (object.text != nullptr && !object.text->framed && object.text->shown == " ") {
                top = object.box.bottom;
                break;
            }
        }
        const SSheetBody body = BodyOf(sheet);
        constexpr double kFooterGap = 20.0;
        const double bottom =
            body.footerRule - kFooterGap - (titleHeight > 0.0 ? kTitleLineGap + titleHeight : 0.0);
        CVpePainter painter(engine);
        painter.SetArea({100, static_cast<std::int32_t>(top), m_print->PageWidth() - 100,
                         static_cast<std::int32_t>(bottom)});
        painter.Fit(block);
        SCallouts callouts;
        callouts.largestPoints =
            static_cast<int>(static_cast<std::int64_t>(painter.GetScale() * height) * 72 / 254);
        return callouts;
    }

    // The names a compare page's heading row gives the airplanes.
    std::vector<std::string> ComparedNames() {
        CVpeDocumentEngine engine(*m_print);
        CBlockDescriptor drawing;
        CVpeTable table(engine);
        std::string name;
        EXPECT_TRUE(m_doc->BuildPage(PAGE_COMPARE, drawing, table, name));
        std::vector<std::string> names;
        for (std::size_t c = 2; c < table.CellCount(0); ++c) {
            names.push_back(table.Cell(0, static_cast<int>(c)).text);
        }
        return names;
    }
};

TEST_P(SheetsReadAlone, EverySheetNamesItsTypeKeepsHeadingsWithTheirRowsAndPrintsCalloutsLegibly) {
    const auto [paper, orientation] = GetParam();
    m_print->SetPageSetup(printengine::PaperSetup(paper, orientation));
    ASSERT_TRUE(m_doc->SavePrinterSetup());
    // Metres, feet and inches, and pounds.
    const struct {
        int distance;
        int weight;
    } units[] = {{1, 0}, {5, 0}, {1, 1}};
    for (const auto [unit, weight] : units) {
        m_doc->Settings().m_nDistUnit = unit;
        m_doc->Settings().m_nWeightUnit = weight;
        for (const SSelection& selection : kSelections) {
            Select(selection);
            Rebuild();
            const std::string what = std::string(selection.name) + " on " + paper +
                                     (orientation == Orientation::kPortrait ? " portrait" : " landscape") +
                                     " in " + DistanceUnitName(unit) + (weight == 1 ? " and lb" : "");
            ASSERT_FALSE(m_doc->m_builtPages.empty()) << what;
            const std::string title = m_doc->GetSecondDesignation() + " - " + m_doc->GetFirstDesignation();
            const std::vector<std::string> names =
                selection.compare ? ComparedNames() : std::vector<std::string>();
            for (const SBuiltPage& page : m_doc->m_builtPages) {
                const std::string where = what + ", page \"" + page.name + "\"";
                std::vector<SPrintedBlock> blocks;
                bool rowsBefore = false;  // an earlier sheet of the page holds rows of its table
                for (int sheet = page.firstSheet; sheet < page.firstSheet + page.sheets; ++sheet) {
                    const SSheetBody body = BodyOf(m_print->GetPage(sheet));
                    const bool further = sheet > page.firstSheet;
                    std::vector<std::string> printed;
                    std::vector<std::string> cells;
                    for (const printengine::PageObject* object : body.objects) {
                        if (object->text == nullptr) {
                            continue;
                        }
                        (object->text->framed ? cells : printed).push_back(object->text->shown);
                    }
                    // The sheet names its type. A comparison's drawing with every airplane's
                    // name, in its table's heading row or in the key under it; its further sheets'
                    // blocks under the names of the airplanes whose columns they show.
                    if (selection.compare) {
                        const auto named = [&](const std::string& name) {
                            return std::find(cells.begin(), cells.end(), name) != cells.end() ||
                                   (!further &&
                                    std::find(printed.begin(), printed.end(), name) != printed.end());
                        };
                        if (!further) {
                            for (const std::string& name : names) {
                                EXPECT_TRUE(named(name))
                                    << where << ", sheet " << sheet << " does not name " << name;
                            }
                        }
                        EXPECT_TRUE(std::any_of(names.begin(), names.end(), named))
                            << where << ", sheet " << sheet << " names no airplane";
                    } else if (!cells.empty()) {
                        // The title line heads the table's rows: as continued where an earlier sheet
                        // holds some of them.
                        const std::string expected = rowsBefore ? title + kContinuedText : title;
                        const std::string other = rowsBefore ? title : title + kContinuedText;
                        EXPECT_NE(std::find(printed.begin(), printed.end(), expected), printed.end())
                            << where << ", sheet " << sheet << " does not say \"" << expected << "\"";
                        EXPECT_EQ(std::find(printed.begin(), printed.end(), other), printed.end())
                            << where << ", sheet " << sheet << " says \"" << other << "\"";
                    } else {
                        // The drawing alone: no title line without the rows it heads; the drawing
                        // names the type.
                        for (const std::string& line : {title, title + kContinuedText}) {
                            EXPECT_EQ(std::find(printed.begin(), printed.end(), line), printed.end())
                                << where << ", sheet " << sheet << " ends with \"" << line
                                << "\" and none of the rows it heads";
                        }
                        EXPECT_NE(std::find(printed.begin(), printed.end(), m_doc->GetFirstDesignation()),
                                  printed.end())
                            << where << ", sheet " << sheet << " does not name the type in its drawing";
                    }
                    rowsBefore = rowsBefore || !cells.empty();
                    const std::vector<SPrintedBlock> sheetBlocks = PrintedBlocks(body);
                    for (const std::string& finding : SheetSectionFindings(sheetBlocks)) {
                        ADD_FAILURE() << where << ", sheet " << sheet << ": " << finding;
                    }
                    blocks.insert(blocks.end(), sheetBlocks.begin(), sheetBlocks.end());
                }
                for (const std::string& finding : BlockHeadingFindings(blocks)) {
                    ADD_FAILURE() << where << ": " << finding;
                }
                // The drawing's callout numbers at a legible size, unless the sheet cannot print
                // them that large, or not clearly larger.
                const SSheetBody first = BodyOf(m_print->GetPage(page.firstSheet));
                const SSheetDrawing drawing = DrawingOf(first);
                const SCallouts callouts =
                    Callouts(page, selection.compare ? 0.0 : TitleLineHeight(page, title));
                for (const printengine::PageObject* object : first.objects) {
                    const std::string& shown = object->text != nullptr ? object->text->shown : std::string();
                    if (!IsNumber(shown) || object->text->framed || object->box.bottom > drawing.all.bottom) {
                        continue;
                    }
                    const int points = object->text->layout->points;
                    EXPECT_TRUE(points >= kLegiblePoints || callouts.largestPoints < kLegiblePoints ||
                                callouts.largestPoints < kClearlyLarger * points)
                        << where << ": the callout \"" << shown << "\" prints at " << points
                        << " pt; its sheet prints it at " << callouts.largestPoints << " pt";
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Papers, SheetsReadAlone,
                         ::testing::Values(std::make_pair("A5", Orientation::kPortrait),
                                           std::make_pair("A5", Orientation::kLandscape),
                                           std::make_pair("A4", Orientation::kPortrait),
                                           std::make_pair("A4", Orientation::kLandscape),
                                           std::make_pair("Letter", Orientation::kPortrait),
                                           std::make_pair("Letter", Orientation::kLandscape),
                                           std::make_pair("A3", Orientation::kLandscape),
                                           std::make_pair("Legal", Orientation::kLandscape)),
                         [](const auto& info) {
                             return std::string(info.param.first) +
                                    (info.param.second == Orientation::kPortrait ? "Portrait" : "Landscape");
                         });

}  // namespace
