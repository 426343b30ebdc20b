#include "platform/printengine/text_layout.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace printengine {

char32_t DecodeUtf8(std::string_view text, std::size_t* pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const std::size_t start = *pos;
    const unsigned char lead = byte(start);
    *pos = start + 1;
    if (lead < 0x80) {
        return lead;
    }
    int extra = 0;
    char32_t cp = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07u;
    } else {
        return 0xFFFD;
    }
    if (start + static_cast<std::size_t>(extra) >= text.size()) {
        return 0xFFFD;
    }
    for (int i = 1; i <= extra; ++i) {
        const unsigned char next = byte(start + static_cast<std::size_t>(i));
        if ((next & 0xC0) != 0x80) {
            return 0xFFFD;
        }
        cp = (cp << 6) | (next & 0x3Fu);
    }
    static constexpr char32_t kSmallest[4] = {0, 0x80, 0x800, 0x10000};
    if (cp < kSmallest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0xFFFD;
    }
    *pos = start + 1 + static_cast<std::size_t>(extra);
    return cp;
}

namespace {

void AppendUtf8(char32_t cp, std::string* out) {
    if (cp < 0x80) {
        out->push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

struct Glyph {
    char32_t cp;
    std::uint32_t id;
    double advance;  // 0.1 mm
};

// Rounds a length in 0.1 mm up to a whole unit; the tolerance keeps exact sums from creeping up.
std::int32_t RoundUp(double tenths) {
    return static_cast<std::int32_t>(std::ceil(tenths - 1e-7));
}

bool IsBlank(char32_t cp) {
    return cp == U' ' || cp == U'\t';
}

TextLine MakeLine(const std::vector<Glyph>& glyphs, std::size_t begin, std::size_t end) {
    TextLine line;
    double x = 0.0;
    for (std::size_t i = begin; i < end; ++i) {
        const Glyph& g = glyphs[i];
        line.glyphs.push_back(g.id);
        line.offsets.push_back(x);
        const std::size_t before = line.utf8.size();
        AppendUtf8(g.cp, &line.utf8);
        line.clusterBytes.push_back(static_cast<std::uint8_t>(line.utf8.size() - before));
        x += g.advance;
    }
    line.width = x;
    return line;
}

}  // namespace

TextLayout LayoutText(const FontSet& fonts, std::string_view utf8, FontStyle style, int points,
                      std::int32_t wrapWidth) {
    TextLayout layout;
    layout.style = style;
    layout.points = std::clamp(points, kMinPoints, kMaxPoints);
    const FaceMetrics& metrics = fonts.Metrics(style);
    const double tenthsPerUnit = layout.points * kTenthsPerPoint / metrics.unitsPerEm;
    layout.ascent = metrics.ascent * tenthsPerUnit;
    layout.lineHeight = RoundUp(metrics.LineHeight() * tenthsPerUnit);

    // One paragraph per line feed; each paragraph wraps on its own.
    std::vector<Glyph> glyphs;
    std::size_t pos = 0;
    auto flushParagraph = [&]() {
        std::size_t lineStart = 0;
        double width = 0.0;
        std::size_t lastBlank = SIZE_MAX;  // index of the blank where the current line may break
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            const Glyph& g = glyphs[i];
            if (wrapWidth >= 0 && !IsBlank(g.cp) && width + g.advance > wrapWidth + 1e-7 &&
                lastBlank != SIZE_MAX) {
                // Break at the last blank: that blank and any blanks before it close the line.
                std::size_t end = lastBlank;
                while (end > lineStart && IsBlank(glyphs[end - 1].cp)) {
                    --end;
                }
                layout.lines.push_back(MakeLine(glyphs, lineStart, end));
                lineStart = lastBlank + 1;
                while (lineStart < i && IsBlank(glyphs[lineStart].cp)) {
                    ++lineStart;
                }
                lastBlank = SIZE_MAX;
                width = 0.0;
                for (std::size_t k = lineStart; k < i; ++k) {
                    width += glyphs[k].advance;
                }
            }
            if (IsBlank(g.cp) && i > lineStart) {
                lastBlank = i;
            }
            width += g.advance;
        }
        layout.lines.push_back(MakeLine(glyphs, lineStart, glyphs.size()));
        glyphs.clear();
    };
    while (pos < utf8.size()) {
        const char32_t cp = DecodeUtf8(utf8, &pos);
        if (cp == U'\n') {
            flushParagraph();
            continue;
        }
        if (cp == U'\r') {
            continue;
        }
        // A tab is set as a blank: the fonts have no tab glyph.
        const char32_t shown = cp == U'\t' ? U' ' : cp;
        const std::uint32_t id = fonts.GlyphIndex(style, shown);
        glyphs.push_back(Glyph{shown, id, fonts.Advance(style, id) * tenthsPerUnit});
    }
    flushParagraph();

    double widest = 0.0;
    for (const TextLine& line : layout.lines) {
        widest = std::max(widest, line.width);
    }
    layout.width = RoundUp(widest);
    return layout;
}

void TextLayoutCache::BuildKey(std::string_view utf8, FontStyle style, int points) {
    // A fixed-width head (style byte, the size's bytes) keeps keys of different faces and sizes apart.
    char head[1 + sizeof points];
    head[0] = static_cast<char>(style);
    std::memcpy(head + 1, &points, sizeof points);
    m_key.assign(head, sizeof head).append(utf8);
}

std::shared_ptr<const TextLayout> TextLayoutCache::Get(std::string_view utf8, FontStyle style, int points,
                                                       std::int32_t wrapWidth) {
    BuildKey(utf8, style, points);
    auto found = m_entries.find(m_key);
    if (found != m_entries.end()) {
        Entry& entry = found->second;
        if (wrapWidth < 0) {
            if (entry.unwrapped) {
                return entry.unwrapped;
            }
        } else {
            for (const auto& [width, layout] : entry.wrapped) {
                if (width == wrapWidth) {
                    return layout;
                }
            }
            // A text measured without wrapping and then written into a box it fits (a table cell, a
            // label) wraps nowhere: every running line width stays below its line's full width, so
            // the wrapped layout is the unwrapped one.
            if (entry.unwrapped && FitsUnwrapped(*entry.unwrapped, wrapWidth)) {
                return entry.unwrapped;
            }
        }
    }
    auto layout = std::make_shared<const TextLayout>(LayoutText(m_fonts, utf8, style, points, wrapWidth));
    if (m_layouts >= kMaxLayouts) {
        Clear();
        found = m_entries.end();
    }
    if (found == m_entries.end()) {
        found = m_entries.try_emplace(m_key).first;
    }
    if (wrapWidth < 0) {
        found->second.unwrapped = layout;
    } else {
        found->second.wrapped.emplace_back(wrapWidth, layout);
    }
    ++m_layouts;
    return layout;
}

bool TextLayoutCache::FitsUnwrapped(const TextLayout& layout, std::int32_t wrapWidth) {
    // The same test the wrapping applies to each glyph's running width.
    return std::all_of(layout.lines.begin(), layout.lines.end(),
                       [wrapWidth](const TextLine& line) { return !(line.width > wrapWidth + 1e-7); });
}

}  // namespace printengine
