// The one text layout every output draws from. A text is measured once with the unhinted FreeType
// advances of its face: each line keeps its glyph ids and the x offset of every glyph, and renderers
// place those glyphs as they stand, never shaping the text again. No kerning is applied.
//
// Units: x offsets and widths in 0.1 mm (doubles, exact from the font units); measured sizes are
// rounded up to whole 0.1 mm, the line height per line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/printengine/font_set.h"

namespace printengine {

inline constexpr int kDefaultPoints = 10;
inline constexpr int kMinPoints = 1;
inline constexpr int kMaxPoints = 200;

// 0.1 mm per point: 254 / 72.
inline constexpr double kTenthsPerPoint = 254.0 / 72.0;

struct TextLine {
    std::vector<std::uint32_t> glyphs;       // glyph ids in the face of the layout's style
    std::vector<double> offsets;             // x of each glyph's origin from the line start, 0.1 mm
    std::vector<std::uint8_t> clusterBytes;  // UTF-8 bytes of the character each glyph shows
    std::string utf8;                        // the characters of this line (a break's blank dropped)
    double width = 0.0;                      // advance width of the whole line, 0.1 mm
};

// A face, size and turn texts are drawn in: what renderers keep rasterised glyphs by.
struct TextStyle {
    FontStyle face = FontStyle::kRegular;
    int points = kDefaultPoints;
    int rotation = 0;  // tenths of a degree, counter-clockwise
};

struct TextLayout {
    FontStyle style = FontStyle::kRegular;
    int points = kDefaultPoints;
    std::vector<TextLine> lines;  // at least one line, possibly empty
    double ascent = 0.0;          // baseline below a line's top, 0.1 mm
    std::int32_t lineHeight = 0;  // ascent + descent + line gap rounded up, 0.1 mm
    std::int32_t width = 0;       // widest line rounded up, 0.1 mm
    std::int32_t Height() const { return lineHeight * static_cast<std::int32_t>(lines.size()); }
};

// Lays out `utf8` in one face and size. With `wrapWidth` >= 0 (0.1 mm) lines break at blanks so that
// each fits when it can; a word wider than the width stays whole on its own line. A line feed always
// breaks. Invalid UTF-8 bytes show as U+FFFD.
TextLayout LayoutText(const FontSet& fonts, std::string_view utf8, FontStyle style, int points,
                      std::int32_t wrapWidth);

// Keeps finished layouts by text, face, size and wrap width: tables measure each cell three times
// (height, width, render) and pages repeat the same short texts. One entry holds all layouts of a
// text in a face and size, so that writing a measured text into its box takes one look-up.
// Bounded: past kMaxLayouts the cache starts again empty (a full page set holds a few hundred).
class TextLayoutCache {
public:
    static constexpr std::size_t kMaxLayouts = 8192;

    explicit TextLayoutCache(const FontSet& fonts) : m_fonts(fonts) {}
    std::shared_ptr<const TextLayout> Get(std::string_view utf8, FontStyle style, int points,
                                          std::int32_t wrapWidth);
    // Layouts kept (each wrap width of a text counts).
    std::size_t Size() const { return m_layouts; }
    void Clear() {
        m_entries.clear();
        m_layouts = 0;
    }
    const FontSet& Fonts() const { return m_fonts; }
    // Whether laying the text out with this wrap width breaks no line of its unwrapped layout, so
    // that the unwrapped layout stands for the wrapped one.
    static bool FitsUnwrapped(const TextLayout& layout, std::int32_t wrapWidth);

private:
    struct Entry {
        std::shared_ptr<const TextLayout> unwrapped;  // null until the text is laid out unwrapped
        std::vector<std::pair<std::int32_t, std::shared_ptr<const TextLayout>>> wrapped;  // by width
    };

    // Writes the cache key of a text in a face and size into m_key.
    void BuildKey(std::string_view utf8, FontStyle style, int points);

    const FontSet& m_fonts;
    std::unordered_map<std::string, Entry> m_entries;
    std::size_t m_layouts = 0;
    std::string m_key;  // the key being looked up; kept so a hit allocates nothing
};

// Decodes one code point at `pos` and advances it; invalid or cut sequences give U+FFFD and one byte.
char32_t DecodeUtf8(std::string_view text, std::size_t* pos);

}  // namespace printengine
