// Test support: a PPD of the test's own for a queue of a print service of the test's own
// (print_service.h): a printer that offers the papers given, optionally papers of the user's own size
// within a range and two-sided printing (by default or not), and whose job data goes to its backend
// unfiltered, or through the print system's PDF filter (pdftopdf, of cups-filters), which applies the
// job's options (orientation, sides, paper) to the pages as a printer driver's chain does.
//
//   WriteTestPpd(folder / "plotter.ppd", "Test Plotter", {{"A4", "A4", 595, 842}}, STestCustomRange{...});
//   service.Tool({"lpadmin", "-p", "Plotter", "-v", "file:///dev/null", "-P", ppd, "-E"});
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

namespace printengine::testing {

struct STestPaper {
    const char* key;    // as the printer names it in a job
    const char* name;   // as it shows it
    int width, height;  // points
};

// The range of the sides of papers of the user's own size, in points.
struct STestCustomRange {
    int minWidth, minHeight, maxWidth, maxHeight;
};

// Whether the printer prints both sides, and whether it does so by default.
enum class ETestSides { kOneSided, kTwoSided, kTwoSidedByDefault };
// How a job's data reaches the backend.
enum class ETestChain { kUnfiltered, kPdfFilter };

inline void WriteTestPpd(const std::filesystem::path& path, const char* model,
                         const std::vector<STestPaper>& papers,
                         std::optional<STestCustomRange> custom = std::nullopt,
                         ETestSides sides = ETestSides::kOneSided,
                         ETestChain chain = ETestChain::kUnfiltered) {
    std::ofstream file(path);
    file << "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: "
            "English\n"
            "*LanguageEncoding: ISOLatin1\n*PCFileName: \"TEST.PPD\"\n*Manufacturer: \"Test\"\n"
            "*Product: \"("
         << model << ")\"\n*ModelName: \"" << model << "\"\n*ShortNickName: \"" << model
         << "\"\n*NickName: \"" << model
         << "\"\n*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n"
            "*ColorDevice: False\n*DefaultColorSpace: Gray\n*FileSystem: False\n*Throughput: \"1\"\n"
            "*LandscapeOrientation: Plus90\n*TTRasterizer: Type42\n*cupsVersion: 2.4\n"
         << (chain == ETestChain::kPdfFilter ? "*cupsFilter: \"application/vnd.cups-pdf 0 -\"\n"
                                             : "*cupsFilter: \"application/pdf 0 -\"\n");
    for (const char* option : {"PageSize", "PageRegion"}) {
        file << "*OpenUI *" << option << ": PickOne\n*OrderDependency: 10 AnySetup *" << option
             << "\n*Default" << option << ": " << papers.front().key << "\n";
        for (const STestPaper& paper : papers) {
            file << "*" << option << " " << paper.key << "/" << paper.name << ": \"<</PageSize["
                 << paper.width << " " << paper.height << "]>>setpagedevice\"\n";
        }
        file << "*CloseUI: *" << option << "\n";
    }
    file << "*DefaultImageableArea: " << papers.front().key
         << "\n*DefaultPaperDimension: " << papers.front().key << "\n";
    for (const STestPaper& paper : papers) {
        file << "*ImageableArea " << paper.key << "/" << paper.name << ": \"0 0 " << paper.width << " "
             << paper.height << "\"\n*PaperDimension " << paper.key << "/" << paper.name << ": \""
             << paper.width << " " << paper.height << "\"\n";
    }
    if (custom) {
        file << "*VariablePaperSize: True\n*MaxMediaWidth: \"" << custom->maxWidth
             << "\"\n*MaxMediaHeight: \"" << custom->maxHeight << "\"\n*HWMargins: 0 0 0 0\n"
             << "*CustomPageSize True: \"pop pop pop <</PageSize[5 -2 roll]/ImagingBBox "
                "null>>setpagedevice\"\n"
             << "*ParamCustomPageSize Width: 1 points " << custom->minWidth << " " << custom->maxWidth << "\n"
             << "*ParamCustomPageSize Height: 2 points " << custom->minHeight << " " << custom->maxHeight
             << "\n"
             << "*ParamCustomPageSize WidthOffset: 3 points 0 0\n*ParamCustomPageSize HeightOffset: 4 points "
                "0 0\n"
             << "*ParamCustomPageSize Orientation: 5 int 0 0\n";
    }
    if (sides != ETestSides::kOneSided) {
        file << "*OpenUI *Duplex/2-Sided: PickOne\n*DefaultDuplex: "
             << (sides == ETestSides::kTwoSidedByDefault ? "DuplexNoTumble" : "None")
             << "\n*Duplex None/Off: \"\"\n"
                "*Duplex DuplexNoTumble/Long Edge: \"\"\n*Duplex DuplexTumble/Short Edge: \"\"\n*CloseUI: "
                "*Duplex\n";
    }
}

}  // namespace printengine::testing
