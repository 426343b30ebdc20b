#include "platform/printengine/text_layout.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/printengine/testing/sample_pages.h"

namespace printengine {
namespace {

const FontSet& Fonts() {
    std::string error;
    const FontSet* fonts = testing::SharedFonts(&error);
    if (fonts == nullptr) {
        ADD_FAILURE() << error;
        std::abort();
    }
    return *fonts;
}

TEST(TextLayout, XqAtTenPointsIsMeasuredFromUnhintedAdvances) {
    const TextLayout layout = LayoutText(Fonts(), "Xq", FontStyle::kRegular, 10, -1);
    ASSERT_EQ(layout.lines.size(), 1u);
    EXPECT_NEAR(layout.lines[0].width, 43.15, 0.005);
    EXPECT_NEAR(layout.ascent + (Fonts().Metrics(FontStyle::kRegular).descent +
                                 Fonts().Metrics(FontStyle::kRegular).lineGap) *
                                    10 * kTenthsPerPoint / Fonts().Metrics(FontStyle::kRegular).unitsPerEm,
                40.57, 0.005);
    EXPECT_EQ(layout.width, 44);
    EXPECT_EQ(layout.lineHeight, 41);
    EXPECT_EQ(layout.Height(), 41);
    ASSERT_EQ(layout.lines[0].glyphs.size(), 2u);
    EXPECT_NE(layout.lines[0].glyphs[0], 0u);
    EXPECT_DOUBLE_EQ(layout.lines[0].offsets[0], 0.0);
}

TEST(TextLayout, MissingFontFilesNameThePackage) {
    std::string error;
    EXPECT_EQ(FontSet::LoadFiles("/nonexistent/LiberationSans-Regular.ttf",
                                 Fonts().FilePath(FontStyle::kBold), &error),
              nullptr);
    EXPECT_NE(error.find("/nonexistent/LiberationSans-Regular.ttf"), std::string::npos) << error;
    EXPECT_NE(error.find("fonts-liberation2"), std::string::npos) << error;
    EXPECT_EQ(Fonts().GlyphCount(FontStyle::kRegular) > 0, true);
}

TEST(TextLayout, BoldIsWiderAndSizeIsClamped) {
    const TextLayout regular = LayoutText(Fonts(), "Wake category", FontStyle::kRegular, 10, -1);
    const TextLayout bold = LayoutText(Fonts(), "Wake category", FontStyle::kBold, 10, -1);
    EXPECT_GT(bold.lines[0].width, regular.lines[0].width);
    EXPECT_EQ(LayoutText(Fonts(), "x", FontStyle::kRegular, 0, -1).points, 1);
    EXPECT_EQ(LayoutText(Fonts(), "x", FontStyle::kRegular, 900, -1).points, 200);
}

TEST(TextLayout, WrapsAtBlanks) {
    const double word = LayoutText(Fonts(), "aaaa", FontStyle::kRegular, 10, -1).lines[0].width;
    const double blank = LayoutText(Fonts(), " ", FontStyle::kRegular, 10, -1).lines[0].width;
    const auto wrapTo = [](double w) { return static_cast<std::int32_t>(w); };
    struct Case {
        const char* name;
        const char* text;
        std::int32_t wrap;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"no wrap without a right edge", "aaaa aaaa aaaa", -1, {"aaaa aaaa aaaa"}},
        {"two words fit", "aaaa aaaa aaaa", wrapTo(2 * word + blank + 1), {"aaaa aaaa", "aaaa"}},
        {"one word per line", "aaaa aaaa aaaa", wrapTo(word + blank), {"aaaa", "aaaa", "aaaa"}},
        {"a long word stays whole", "aaaaaaaaaaaa aa", wrapTo(word), {"aaaaaaaaaaaa", "aa"}},
        {"zero width keeps words whole", "aa bb", 0, {"aa", "bb"}},
        {"leading blanks stay as indent", "  - aaaa", wrapTo(3 * word), {"  - aaaa"}},
        {"blanks at a break are dropped", "aaaa   aaaa", wrapTo(word + blank), {"aaaa", "aaaa"}},
        {"a line feed breaks", "ab\ncd", -1, {"ab", "cd"}},
        {"empty text is one empty line", "", 100, {""}},
    };
    for (const Case& c : cases) {
        const TextLayout layout = LayoutText(Fonts(), c.text, FontStyle::kRegular, 10, c.wrap);
        std::vector<std::string> lines;
        for (const TextLine& line : layout.lines) {
            lines.push_back(line.utf8);
            EXPECT_EQ(line.glyphs.size(), line.offsets.size()) << c.name;
        }
        EXPECT_EQ(lines, c.lines) << c.name;
        EXPECT_EQ(layout.Height(), layout.lineHeight * static_cast<std::int32_t>(c.lines.size())) << c.name;
    }
}

TEST(TextLayout, InvalidUtf8ShowsReplacementAndKeepsClusters) {
    const TextLayout layout = LayoutText(Fonts(),
                                         "a\xC3\xA9\xFF"
                                         "b\xE2\x82",
                                         FontStyle::kRegular, 10, -1);
    const TextLine& line = layout.lines[0];
    // Each byte of a cut sequence shows as one replacement character.
    EXPECT_EQ(line.utf8,
              "a\xC3\xA9\xEF\xBF\xBD"
              "b\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(line.clusterBytes, (std::vector<std::uint8_t>{1, 2, 3, 1, 3, 3}));
}

TEST(TextLayout, CacheGivesTheSameLayoutAsMeasuringAfresh) {
    TextLayoutCache cache(Fonts());
    const auto first = cache.Get("Overall length", FontStyle::kBold, 9, 300);
    const auto again = cache.Get("Overall length", FontStyle::kBold, 9, 300);
    const auto otherWidth = cache.Get("Overall length", FontStyle::kBold, 9, 100);
    EXPECT_EQ(first.get(), again.get());
    EXPECT_NE(first.get(), otherWidth.get());
    EXPECT_EQ(cache.Size(), 2u);
    const TextLayout fresh = LayoutText(Fonts(), "Overall length", FontStyle::kBold, 9, 300);
    EXPECT_EQ(first->lines[0].glyphs, fresh.lines[0].glyphs);
    EXPECT_EQ(first->width, fresh.width);
}

// The cache holds at most kMaxLayouts layouts: one more starts it again with just that one, and
// what it hands out stays right.
TEST(TextLayout, CacheStartsAgainPastItsBound) {
    TextLayoutCache cache(Fonts());
    for (std::size_t i = 0; i < TextLayoutCache::kMaxLayouts; ++i) {
        cache.Get(std::to_string(i), FontStyle::kRegular, 10, -1);
    }
    EXPECT_EQ(cache.Size(), TextLayoutCache::kMaxLayouts);
    const auto last = cache.Get("Overall length", FontStyle::kRegular, 10, 300);
    EXPECT_EQ(cache.Size(), 1u);
    EXPECT_EQ(last->width, LayoutText(Fonts(), "Overall length", FontStyle::kRegular, 10, 300).width);
    EXPECT_EQ(cache.Get("Overall length", FontStyle::kRegular, 10, 300).get(), last.get());
}

// A text measured unwrapped and then written into a box must get exactly the layout a fresh wrapped
// layout gives, whether the box is wide enough (the unwrapped layout is reused) or one unit short.
TEST(TextLayout, CachedUnwrappedLayoutOnlyStandsInWhereNothingWraps) {
    for (const char* text : {"Door 12", "Overall length over all", "two\nparagraphs here", "  blanks  "}) {
        TextLayoutCache cache(Fonts());
        const auto unwrapped = cache.Get(text, FontStyle::kRegular, 10, -1);
        for (const std::int32_t wrap : {unwrapped->width + 50, unwrapped->width, unwrapped->width - 1, 0}) {
            const auto cached = cache.Get(text, FontStyle::kRegular, 10, wrap);
            const TextLayout fresh = LayoutText(Fonts(), text, FontStyle::kRegular, 10, wrap);
            ASSERT_EQ(cached->lines.size(), fresh.lines.size()) << text << " wrap " << wrap;
            for (std::size_t i = 0; i < fresh.lines.size(); ++i) {
                EXPECT_EQ(cached->lines[i].utf8, fresh.lines[i].utf8) << text << " wrap " << wrap;
                EXPECT_EQ(cached->lines[i].width, fresh.lines[i].width) << text << " wrap " << wrap;
            }
            EXPECT_EQ(cached->width, fresh.width) << text << " wrap " << wrap;
        }
    }
}

}  // namespace
}  // namespace printengine
