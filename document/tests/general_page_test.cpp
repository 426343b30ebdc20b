// The general page of the sample airplanes as a whole: the page model against reviewed dumps, the
// PDF's text through pdftotext, the figures by their labels, and the units the user chose.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <vector>

#include "document/tests/page_fixture.h"
#include "document/vpe_engine.h"
#include "document/vpe_table.h"
#include "geometry/block_descriptor.h"
#include "geometry/testing/block_dump.h"
#include "platform/printengine/model_dump.h"
#include "platform/printengine/pdf/pdf_writer.h"
#include "platform/printengine/testing/tool_output.h"
#include "platform/printengine/tests/golden_file.h"

namespace {

using namespace page_testing;

class GeneralPage : public PageTest {
protected:
    // The PDF of the built pages as pdftotext reads it (layout kept, so labels and values share lines).
    std::string PdfText(const std::string& name) {
        const std::filesystem::path pdf = s_folder->Path() / (name + ".pdf");
        printengine::PdfInfo info;
        info.title = name;
        info.author = "Zephra 3";
        info.clock = [] { return std::chrono::system_clock::time_point(); };
        const printengine::PdfResult result = printengine::WritePdf(*m_print, pdf.string(), info);
        EXPECT_TRUE(result.ok) << result.error;
        if (const char* out = std::getenv("ZEPHRA_PNG_OUT")) {
            printengine::testing::RunTool("pdftoppm -png -r 100 '" + pdf.string() + "' '" + std::string(out) +
                                          "/" + name + "'");
        }
        return printengine::testing::RunTool("pdftotext -layout '" + pdf.string() + "' -");
    }
    // The line of the PDF text that holds the label, blanks squeezed.
    static std::string LineOf(const std::string& text, const std::string& label) {
        const std::size_t at = text.find(label);
        if (at == std::string::npos) {
            return std::string();
        }
        const std::size_t begin = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
        const std::size_t end = text.find('\n', at);
        const std::string line =
            text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        return std::regex_replace(line, std::regex(" +"), " ");
    }
};

// A drawing against its reviewed dump, numbers within a micrometre.
void ExpectBlockMatchesGolden(const CBlockDescriptor& block, const std::string& relative) {
    const std::string actual = DumpBlock(block);
    const char* update = std::getenv("ZEPHRA_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        ExpectMatchesGolden(actual, relative);
        return;
    }
    const std::string expected = printengine::testing::ReadFile(GoldenPath(relative));
    ASSERT_FALSE(expected.empty()) << "missing expected file " << relative;
    EXPECT_EQ(CompareDumps(expected, actual, 1e-6), "") << relative;
}

// Every cell as the engine receives it, with the border code, joined flag and key that shape it.
std::string DumpTable(const CVpeTable& table) {
    std::string dump;
    for (std::size_t r = 0; r < table.RowCount(); ++r) {
        for (std::size_t c = 0; c < table.CellCount(static_cast<int>(r)); ++c) {
            const SVpeTableCell& cell =
                const_cast<CVpeTable&>(table).Cell(static_cast<int>(r), static_cast<int>(c));
            dump += std::to_string(r) + " " + std::to_string(c) + " b" + std::to_string(cell.border) + " j" +
                    std::to_string(cell.joined) + " k'" + cell.key + "' " + table.CellText(cell) + "\n";
        }
    }
    return dump;
}

// Table rows as "label | unit | value ..." with the flag groups left out.
std::vector<std::string> TableRows(CVpeTable& table) {
    std::vector<std::string> rows;
    for (std::size_t r = 0; r < table.RowCount(); ++r) {
        std::string row;
        for (std::size_t c = 0; c < table.CellCount(static_cast<int>(r)); ++c) {
            const std::string text = table.CellText(table.Cell(static_cast<int>(r), static_cast<int>(c)));
            row += (c == 0 ? "" : " | ") + text.substr(text.find(']') + 1);
        }
        rows.push_back(row);
    }
    return rows;
}

TEST_F(GeneralPage, SampleA320MatchesTheReviewedDumps) {
    ASSERT_TRUE(m_doc->SelectObject(kA320, false));
    Rebuild();
    ASSERT_EQ(m_print->PageCount(), 1);
    ExpectMatchesGolden(printengine::DumpModel(*m_print), "document/tests/golden/a320_general_page.txt");

    // The builder's own output: the drawing block and the table before they are laid out.
    CVpeDocumentEngine engine(*m_print);
    CBlockDescriptor drawing;
    CVpeTable table(engine);
    ASSERT_TRUE(m_doc->BuildGeneralPage(drawing, table));
    ExpectBlockMatchesGolden(drawing, "document/tests/golden/a320_general_drawing.txt");
    ExpectMatchesGolden(DumpTable(table), "document/tests/golden/a320_general_table.txt");
}

TEST_F(GeneralPage, SampleA320FrameAndTitleLines) {
    ASSERT_TRUE(m_doc->SelectObject(kA320, false));
    Rebuild();
    const printengine::Page& page = m_print->GetPage(1);
    const auto findText = [&](const std::string& shown) -> const printengine::PageObject* {
        for (const printengine::PageObject& object : page.objects) {
            if (object.text && object.text->shown == shown) {
                return &object;
            }
        }
        return nullptr;
    };
    const printengine::PageObject* title = findText("Zephra 3 - General");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->box, (printengine::PageBox{100, 100, 2000, 141}));
    const printengine::PageObject* number = findText("Page 1 of 1");
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->box.right, 2000);
    EXPECT_EQ(number->text->align, printengine::TextAlign::kRight);
    EXPECT_NE(findText("A320 - A320-200"), nullptr);
    // Title rule at y 141 and footer rule three text lines above the bottom margin.
    int rules = 0;
    for (const printengine::PageObject& object : page.objects) {
        if (object.kind == printengine::ObjectKind::kLine && object.points.size() == 2 &&
            object.points[0] == (printengine::PagePoint{100, object.points[0].y}) &&
            object.points[1].x == 2000) {
            EXPECT_TRUE(object.points[0].y == 141 || object.points[0].y == 2747) << object.points[0].y;
            ++rules;
        }
    }
    EXPECT_EQ(rules, 2);
    const auto logo = std::find_if(
        page.objects.begin(), page.objects.end(),
        [](const printengine::PageObject& o) { return o.kind == printengine::ObjectKind::kPicture; });
    ASSERT_NE(logo, page.objects.end());
    EXPECT_EQ(logo->box.left, 1620);
    EXPECT_EQ(logo->box.top, 2762);
    EXPECT_EQ(logo->box.Width(), 380);
}

TEST_F(GeneralPage, SampleA320PdfHoldsTheFiguresByTheirLabels) {
    ASSERT_TRUE(m_doc->SelectObject(kA320, false));
    Rebuild();
    const std::string text = PdfText("a320");
    EXPECT_NE(text.find("Zephra 3 - General"), std::string::npos) << text;
    EXPECT_NE(text.find("A320 - A320-200"), std::string::npos);
    EXPECT_NE(text.find("Page 1 of 1"), std::string::npos);
    const std::pair<const char*, const char*> rows[] = {
        {"Overall length", "(m) 37.57"},
        {"Wingspan", "(m) 35.80"},
        {"Tail height, full", "(m) 11.76"},
        {"Tail height, empty", "(m) -"},
        {"Wheelbase", "(m) 12.64"},
        {"Nose to nose gear", "(m) 5.07"},
        {"Cockpit to main gear center", "(m) -"},
        {"Main gear span", "(m) 8.95"},
        {"Engine span, outer", "(m) -"},
        {"EASA OMGWS", "6.0-8.99 m"},
        {"ICAO Designator", "A320"},
        {"ICAO Wake Turbulence Category", "M"},
        {"Nose gear angle, max", "(deg) 75.0"},
        {"Nose gear turning radius, min", "(m) 13.09"},
        {"Maximum Take-Off Weight (MTOW)", "(kg) 78,000"},
        {"Seating capacity, max", "180"},
    };
    for (const auto& [label, value] : rows) {
        const std::string line = LineOf(text, label);
        EXPECT_NE(line.find(std::string(label) + " " + value), std::string::npos) << label << ": " << line;
    }
    // The dimension texts carry their unit.
    for (const char* dimension : {"37.57 m", "35.80 m", "11.76 m"}) {
        EXPECT_NE(text.find(dimension), std::string::npos) << dimension;
    }
    EXPECT_NE(text.find("Printed: 01/02/24 03:04:00"), std::string::npos);
    EXPECT_NE(text.find("Version: 3.2.0.0/001"), std::string::npos);
}

TEST_F(GeneralPage, PoundsAndFeetAsTheUserChose) {
    ASSERT_TRUE(m_doc->SelectObject(kA320, false));
    m_doc->Settings().m_nWeightUnit = 1;
    m_doc->Settings().m_nDistUnit = 2;
    Rebuild();
    const std::string text = PdfText("a320_imperial");
    EXPECT_NE(LineOf(text, "Maximum Take-Off Weight (MTOW)").find("(lb*) 171,900"), std::string::npos)
        << text;
    EXPECT_NE(text.find("*Converted from kg value published by manufacturer."), std::string::npos);
    EXPECT_NE(LineOf(text, "Overall length").find("(ft)"), std::string::npos);
    // Every dimension text of the drawing ends in the unit.
    CVpeDocumentEngine engine(*m_print);
    CBlockDescriptor drawing;
    CVpeTable table(engine);
    ASSERT_TRUE(m_doc->BuildGeneralPage(drawing, table));
    int dimensionTexts = 0;
    for (const CCadEntity& entity : drawing.GetEntities()) {
        if (entity.GetKind() == eText && entity.GetFlags() == 0x1800) {
            EXPECT_TRUE(entity.GetText().ends_with(" ft")) << entity.GetText();
            ++dimensionTexts;
        }
    }
    EXPECT_EQ(dimensionTexts, 3);
    // The footnote row is the last row, spans the table and is neither bold nor shaded.
    const SVpeTableCell& footnote = table.Cell(static_cast<int>(table.RowCount()) - 1, 0);
    EXPECT_EQ(footnote.text, "*Converted from kg value published by manufacturer.");
    EXPECT_EQ(footnote.border, 3);
    EXPECT_EQ(footnote.key, "5");  // after the five sections 0 to 4
    EXPECT_NE(footnote.joined, 0);
    EXPECT_EQ(footnote.styleFlags & 1, 0);
    EXPECT_EQ(footnote.backgroundSet, 0);
}

TEST_F(GeneralPage, Sample737NoseGearTurningRadius) {
    ASSERT_TRUE(m_doc->SelectObject(kB737, false));
    CVpeDocumentEngine engine(*m_print);
    CBlockDescriptor drawing;
    CVpeTable table(engine);
    ASSERT_TRUE(m_doc->BuildGeneralPage(drawing, table));
    const std::vector<std::string> rows = TableRows(table);
    EXPECT_NE(std::find(rows.begin(), rows.end(), "Nose gear turning radius, min | (m) | 15.95"), rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(), "Nose gear angle, max | (deg) | 78.0"), rows.end());
}

}  // namespace
