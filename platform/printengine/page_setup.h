// The printer setup a document is laid out for: printer name, paper and orientation. The paper is
// kept by the name the printer gives it and by its size, so that any paper a printer offers can be
// chosen, printed on and laid out for. The caller keeps the setup as a small JSON text (at most
// kMaxSetupBytes); anything else handed back is ignored. Texts that name a known paper without its
// size (what earlier versions stored) are read with that paper's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace printengine {

enum class Orientation : std::uint8_t { kPortrait, kLandscape };

struct PaperSize {
    std::int32_t width = 0;   // 0.1 mm, portrait (not wider than high)
    std::int32_t height = 0;  // 0.1 mm, portrait
};

struct PageSetup {
    std::string printer;              // printer name; empty: the system's default printer
    std::string paper = "A4";         // the paper's name as the printer gives it
    PaperSize paperSize{2100, 2970};  // its size; the page size follows it and the orientation
    Orientation orientation = Orientation::kPortrait;
};

inline constexpr std::size_t kMaxSetupBytes = 16 * 1024;

// The papers the pages can be laid out on: no smaller than A5 (the page's frame, a usable drawing
// and the table's heading columns beside a value column need that much), no side longer than 5 m.
inline constexpr PaperSize kSmallestPaper{1480, 2100};
inline constexpr std::int32_t kLongestPaperSide = 50000;

// A common paper by name: the ISO papers "A0" to "A5" and "B0" to "B5", "Letter", "Legal", "Tabloid";
// nullopt for any other name.
std::optional<PaperSize> PaperSizeOf(std::string_view paperName);
// The names of those common papers, from the largest A paper on: the papers offered where no printer
// names its own.
std::vector<std::string> CommonPaperNames();
// The size as a portrait paper: the shorter side as its width.
PaperSize PortraitSize(PaperSize size);
// Whether the pages can be laid out on a paper of this size (either way round).
bool PaperTakesPages(PaperSize size);
// A setup of a common paper (PaperSizeOf) on the default printer; A4 for another name.
PageSetup PaperSetup(std::string_view paperName, Orientation orientation = Orientation::kPortrait);
// Page width and height of a setup in 0.1 mm.
PaperSize PageSizeOf(const PageSetup& setup);

// A paper of the user's own size, as the user gave it: its sides in millimetres or inches.
enum class LengthUnit : std::uint8_t { kMillimetre, kInch };
struct CustomPaper {
    double width = 0;   // across the feed, in `unit`
    double height = 0;  // along the feed, in `unit`
    LengthUnit unit = LengthUnit::kMillimetre;
};
// The name the print system takes such a paper by: "Custom.400x600mm", "Custom.11.5x17in" (a side with
// at most one decimal in millimetres, two in inches, no trailing zeros).
std::string CustomPaperName(const CustomPaper& paper);
// The paper a name of that form gives; nullopt for any other name (a paper the printer names).
std::optional<CustomPaper> CustomPaperOf(std::string_view paperName);
// Its size in 0.1 mm, as given (not turned to portrait).
PaperSize SizeOf(const CustomPaper& paper);
// A length of 0.1 mm in millimetres, with its tenth where it has one: "914.4", "210".
std::string MillimetreText(std::int32_t tenths);
// A length of 0.1 mm in the unit: in millimetres as MillimetreText, in inches with at most two
// decimals and no trailing zeros ("36", "11.69"); without the unit's name.
std::string LengthText(std::int32_t tenths, LengthUnit unit);
// The paper as the user reads it: "A2" (420 x 594 mm); a paper of the user's own size as it was given:
// "Custom" (400 x 600 mm), "Custom" (11.5 x 17 in).
std::string PaperText(const PageSetup& setup);

std::string SetupToBytes(const PageSetup& setup);
// Reads a setup; nullopt when the bytes are too long, not JSON, name no paper the pages can be laid
// out on (an unknown name without its size, a size PaperTakesPages refuses) or no orientation.
std::optional<PageSetup> SetupFromBytes(std::string_view bytes);

}  // namespace printengine
