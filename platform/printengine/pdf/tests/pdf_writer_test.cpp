#include "platform/printengine/pdf/pdf_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>

#include "platform/printengine/testing/sample_pages.h"
#include "platform/printengine/testing/tool_output.h"
#include "testing/same_bytes.h"
#include "testing/temp_folder.h"

namespace printengine {
namespace {

using testing::ReadFile;
using testing::RunTool;

PdfInfo FixedInfo() {
    PdfInfo info;
    info.title = "Zephra 3";
    info.author = "Zephra 3";
    // 2025-12-06 05:46:40 UTC
    info.clock = [] { return std::chrono::system_clock::time_point(std::chrono::seconds(1765000000)); };
    return info;
}

class PdfWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        fonts = testing::SharedFonts(&error);
        ASSERT_NE(fonts, nullptr) << error;
        ASSERT_TRUE(folder.Ok());
    }
    const FontSet* fonts = nullptr;
    CTempFolder folder;
};

TEST_F(PdfWriterTest, TwoPagesReadBackWithOutlineMetadataAndEmbeddedFonts) {
    PrintDocument doc(*fonts);
    testing::BuildSamplePages(doc);
    const std::string path = folder.File("sample.pdf");
    const PdfResult result = WritePdf(doc, path, FixedInfo());
    ASSERT_TRUE(result.ok) << result.error;

    const std::string info = RunTool("pdfinfo '" + path + "'");
    EXPECT_NE(info.find("Title:           Zephra 3\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Author:          Zephra 3\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Creator:         Zephra\n"), std::string::npos) << info;
    EXPECT_NE(info.find("CreationDate:    Sat Dec  6 05:46:40 2025 UTC"), std::string::npos) << info;
    EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Encrypted:       no\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Page size:       595.276 x 841.89 pts (A4)"), std::string::npos) << info;

    const std::string text = RunTool("pdftotext -layout '" + path + "' -");
    EXPECT_TRUE(std::regex_search(text, std::regex("Zephra 3 - General +Page 1 of 2"))) << text;
    EXPECT_TRUE(std::regex_search(text, std::regex("Zephra 3 - Doors +Page 2 of 2"))) << text;
    EXPECT_TRUE(std::regex_search(text, std::regex("Wing span +64\\.75 \\(m\\)"))) << text;
    EXPECT_TRUE(std::regex_search(text, std::regex("Forward passenger door, left +4\\.71"))) << text;

    const std::string xml = RunTool("pdftohtml -xml -i -stdout -zoom 1 '" + path + "'");
    EXPECT_NE(
        xml.find("<outline>\n<item page=\"1\">General</item>\n<item page=\"2\">Doors</item>\n</outline>"),
        std::string::npos)
        << xml;
    // The page number stands right-aligned at the right margin: 2000 x 0.1 mm = 566.93 pt.
    std::smatch match;
    ASSERT_TRUE(
        std::regex_search(xml, match,
                          std::regex("top=\"(\\d+)\" left=\"(\\d+)\" width=\"(\\d+)\" height=\"\\d+\" "
                                     "font=\"\\d+\">Page 2 of 2<")))
        << xml;
    const int right = std::stoi(match[2]) + std::stoi(match[3]);
    EXPECT_NEAR(right, 567, 1) << match[0];

    const std::string fontList = RunTool("pdffonts '" + path + "'");
    std::istringstream lines(fontList);
    std::string line;
    int fontsSeen = 0;
    while (std::getline(lines, line)) {
        if (line.find("LiberationSans") != std::string::npos) {
            ++fontsSeen;
            EXPECT_TRUE(std::regex_search(line, std::regex("TrueType +\\S+ +yes yes yes"))) << line;
        }
    }
    EXPECT_EQ(fontsSeen, 2) << fontList;

    // The footer picture of page 1 is the one image, at its own 16 x 4 pixels.
    const std::string images = RunTool("pdfimages -list '" + path + "'");
    EXPECT_TRUE(std::regex_search(images, std::regex("\\n +1 +0 image +16 +4 "))) << images;
    EXPECT_EQ(std::count(images.begin(), images.end(), '\n'), 3) << images;

    // One model gives one file, byte for byte.
    const std::string again = folder.File("again.pdf");
    ASSERT_TRUE(WritePdf(doc, again, FixedInfo()).ok);
    EXPECT_SAME_BYTES(ReadFile(path), ReadFile(again));
}

TEST_F(PdfWriterTest, PageSizeFollowsTheSetup) {
    PrintDocument doc(*fonts);
    doc.SetPageSetup(PaperSetup("Letter", Orientation::kLandscape));
    doc.Print(100, 100, "Landscape");
    const std::string path = folder.File("landscape.pdf");
    ASSERT_TRUE(WritePdf(doc, path, FixedInfo()).ok);
    const std::string info = RunTool("pdfinfo '" + path + "'");
    EXPECT_NE(info.find("Page size:       792 x 612 pts (letter)"), std::string::npos) << info;
}

TEST_F(PdfWriterTest, FailureNamesThePathAndLeavesNoTemporaryFile) {
    PrintDocument doc(*fonts);
    doc.Print(100, 100, "x");

    const std::string missingFolder = folder.File("no-such-folder/out.pdf");
    const PdfResult missing = WritePdf(doc, missingFolder, FixedInfo());
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.error.find(missingFolder), std::string::npos) << missing.error;

    // A folder in the way: the PDF is complete but cannot take the folder's place.
    const std::string blocked = folder.File("blocked.pdf");
    std::filesystem::create_directory(blocked);
    std::filesystem::create_directory(blocked + "/keep");
    const PdfResult result = WritePdf(doc, blocked, FixedInfo());
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find(blocked), std::string::npos) << result.error;
    EXPECT_TRUE(std::filesystem::is_directory(blocked + "/keep"));
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 1);  // only the folder itself: the temporary file was removed
}

}  // namespace
}  // namespace printengine
