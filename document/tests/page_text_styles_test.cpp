// The text styles the preview rasterises ahead of the first page after start-up cover every text of
// the General page of every airplane of the sample library.
#include <gtest/gtest.h>

#include <algorithm>

#include "document/page_text_styles.h"
#include "document/tests/page_fixture.h"
#include "platform/printengine/page_objects.h"

namespace {

using namespace page_testing;

using PageTextStyles = PageTest;

TEST_F(PageTextStyles, CoverEveryTextOfTheSampleAirplanesGeneralPages) {
    const std::vector<printengine::TextStyle>& styles = FirstPageTextStyles();
    // The sample library's airplanes are objects 1001 to 1015.
    for (unsigned id = 1001; id <= 1015; ++id) {
        ASSERT_TRUE(m_doc->SelectObject(id, false)) << id;
        Rebuild();
        ASSERT_GE(m_print->PageCount(), 1) << id;
        int texts = 0;
        for (const printengine::PageObject& object : m_print->GetPage(1).objects) {
            if (object.kind != printengine::ObjectKind::kText || object.text == nullptr) {
                continue;
            }
            ++texts;
            const printengine::PlacedText& text = *object.text;
            const bool covered =
                std::any_of(styles.begin(), styles.end(), [&](const printengine::TextStyle& style) {
                    return style.face == text.layout->style && style.points == text.layout->points &&
                           style.rotation == text.rotation;
                });
            EXPECT_TRUE(covered) << "object " << id << ": \"" << text.shown << "\" in "
                                 << (text.layout->style == printengine::FontStyle::kBold ? "bold " : "")
                                 << text.layout->points << " points, turned " << text.rotation;
        }
        EXPECT_GT(texts, 50) << id;
    }
}

}  // namespace
