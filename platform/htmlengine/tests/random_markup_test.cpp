/*
 * Fuzzes the page engine with seeded random text built from markup fragments. Each run loads the
 * text as a page whose includes and imports are answered from that same text, matches a random
 * selector, and edits the body with SetHtml. Every tenth run also paints and sends a click, keys
 * and a character. CheckTree then walks the tree to confirm parent links and the depth bound. The
 * fixed seed makes each run repeatable, so a failure can be reproduced.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <random>

#include "platform/htmlengine/html_markup.h"
#include "platform/htmlengine/html_page.h"
#include "platform/htmlengine/html_selector.h"
#include "platform/htmlengine/testing/page_image.h"

namespace htmlengine {
namespace {

// Every node is the child of its parent, and no branch is deeper than the limit.
void CheckTree(const Node& node, int depth) {
    // With the root counted as 1, the bound allows one level beyond kMaxDepth.
    ASSERT_LE(depth, kMaxDepth + 1);
    for (const auto& child : node.Children()) {
        // Each child's parent link must point back to the node whose child list holds it.
        ASSERT_EQ(child->Parent(), &node);
        CheckTree(*child, depth + 1);
    }
}

// Seeded random pages and selectors made of the pieces the page markup uses: loading, querying,
// laying out, clicking and editing never fail, and the tree stays well formed.
TEST(RandomMarkup, PagesFromMarkupPiecesLoadLayOutAndAnswerInput) {
    const char* pieces[] = {"<",
                            ">",
                            "/",
                            "div",
                            ".a",
                            "#b",
                            "'",
                            "\"",
                            "=",
                            "include",
                            " src=",
                            "x",
                            "@import ",
                            "url(",
                            ")",
                            ";",
                            "menu.context",
                            "</menu>",
                            "<!--",
                            "-->",
                            "style",
                            "script",
                            " ",
                            "<li>",
                            "<table>",
                            "<tr>",
                            "<td>",
                            "popup",
                            "/>",
                            "<input type=checkbox",
                            "dip",
                            "10",
                            "&amp;",
                            "&",
                            "<br>",
                            "</",
                            "<p",
                            "widget",
                            "[",
                            "]",
                            ":checked",
                            "*",
                            "\xC3",
                            "\xA9",
                            "\n"};
    // The count comes from the array, so adding a piece needs no other change.
    constexpr size_t kPieces = sizeof pieces / sizeof *pieces;
    std::mt19937 rng(20261212);
    for (int run = 0; run < 1500; ++run) {
        std::string text;
        // From 0 to 199 pieces, so empty text is tried too.
        for (auto i = rng() % 200; i > 0; --i) {
            text += pieces[rng() % kPieces];
        }
        HtmlPage page;
        page.SetDataRequest([&](const std::string& url) -> std::optional<std::string> {
            // URLs of odd length are answered with the first 50 characters of the page text, which
            // may hold further includes, and even lengths get no answer, so both loader paths run.
            if (url.size() % 2) {
                return text.substr(0, 50);
            }
            return std::nullopt;
        });
        page.SetViewSize(200, 100);
        // Pages the loader refuses, such as ones nested too deep, are skipped. Any page that loads
        // must have a root.
        if (!page.Load(text)) {
            continue;
        }
        ASSERT_TRUE(page.Root());
        std::string selector;
        for (int i = 0; i < 5; ++i) {
            selector += pieces[rng() % kPieces];
        }
        // The matches are ignored; the call only has to return on arbitrary selector text.
        SelectAll(*page.Root(), selector);
        if (run % 10 == 0) {
            htmlengine::PaintPageImage(page);
            page.Click(static_cast<int>(rng() % 200), static_cast<int>(rng() % 100));
            page.KeyDown(9);
            page.KeyDown(13);
            page.Char('x');
        }
        if (NodePtr body = page.Body()) {
            // Positions 0 to 4 cover every SetHtml position code the markup tests use.
            page.SetHtml(body, text.substr(0, 40), static_cast<int>(rng() % 5));
        }
        CheckTree(*page.Root(), 1);
    }
}

}  // namespace
}  // namespace htmlengine
