// The one escape of text set into markup, in character data and in attribute values.
#include "platform/markup/markup_escape.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using markup::EMarkupPlace;

TEST(MarkupEscape, EscapesWhatWouldReadAsMarkupAndKeepsTheRest) {
    const struct {
        const char* name;
        std::string text;
        std::string escaped[2];  // as EMarkupPlace::kText, as EMarkupPlace::kAttributeValue
    } cases[] = {
        {"empty", "", {"", ""}},
        {"plain", "A320-200", {"A320-200", "A320-200"}},
        {"ampersand", "Gates A & B", {"Gates A &amp; B", "Gates A &amp; B"}},
        {"a tag", "<b>x</b>", {"&lt;b&gt;x&lt;/b&gt;", "&lt;b&gt;x&lt;/b&gt;"}},
        {"an entity's text stays text", "&lt;", {"&amp;lt;", "&amp;lt;"}},
        {"double quotes end only an attribute value", "say \"hi\"", {"say \"hi\"", "say &quot;hi&quot;"}},
        {"single quotes stay", "O'Hare", {"O'Hare", "O'Hare"}},
        {"every special character at once", "&<>\"", {"&amp;&lt;&gt;\"", "&amp;&lt;&gt;&quot;"}},
        {"UTF-8 and control bytes stay as they are",
         "\xC3\xA4\t\n\xFF",
         {"\xC3\xA4\t\n\xFF", "\xC3\xA4\t\n\xFF"}},
        {"a NUL byte stays", std::string("a\0b", 3), {std::string("a\0b", 3), std::string("a\0b", 3)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(markup::Escaped(c.text, EMarkupPlace::kText), c.escaped[0]);
        EXPECT_EQ(markup::Escaped(c.text, EMarkupPlace::kAttributeValue), c.escaped[1]);
        // Appending keeps what stands before.
        std::string out = "<p title=\"";
        markup::AppendEscaped(out, c.text, EMarkupPlace::kAttributeValue);
        EXPECT_EQ(out, "<p title=\"" + c.escaped[1]);
    }
}

}  // namespace
