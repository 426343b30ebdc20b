/*
 * Checks that the markup parser, serializer and page loader turn the dialog markup the host writes
 * into the expected node trees. A table of snippets runs through one parameterized test, which
 * compares a compact Dump of each parsed subtree with the expected text. The other tests cover
 * shared includes, resource requests, dip-to-px conversion, size and depth limits, what reaches
 * the layout markup, and fragment insertion with SetHtml. Pages come from the LoadedPage fixture.
 * It takes markup and an optional map of resources, and its requested list holds the URLs the page
 * asked for, in order.
 */
#include <gtest/gtest.h>

#include "platform/htmlengine/html_markup.h"
#include "platform/htmlengine/html_selector.h"
#include "platform/htmlengine/testing/page_fixture.h"
#include "platform/htmlengine/testing/peers.h"
#include "platform/htmlengine/tests/qt_test_environment.h"

// Sets up the Qt application for this test program before any test here loads a page.
ZEPHRA_QT_TEST_ENVIRONMENT();

namespace htmlengine {
namespace {

using testing::LoadedPage;

// A compact picture of a subtree: tag, attributes in order, children in parentheses; texts in
// quotes.
std::string Dump(const Node& n) {
    // Text nodes print only their own text in single quotes, so a label holding a single entity
    // dumps as label ('...') with the decoded character inside.
    if (!n.IsElement()) {
        return "'" + n.OwnText() + "'";
    }
    std::string out = n.Tag();
    // Attributes print in stored order, and one written without a value prints as name= (the
    // disabled= in the CheckedDisabledItemWithImage row).
    for (const auto& [name, value] : n.Attributes()) {
        out += " " + name + "=" + value;
    }
    if (!n.Children().empty()) {
        out += " (";
        // Children are joined by ", " and dumped recursively, giving for example popup id=tt
        // class=Tooltip ('Title', div class=details ('More')).
        for (size_t i = 0; i < n.Children().size(); ++i) {
            out += (i ? ", " : "") + Dump(*n.Children()[i]);
        }
        out += ")";
    }
    return out;
}

// One table row: name becomes the test name suffix and markup becomes the body's first child.
struct ParseCase {
    const char* name;
    const char* markup;
    const char* expected;  // Dump of the body's first child
};

// The markup the dialog controls and the shared include write into pages. Each is followed by a
// paragraph that must stay its sibling, not end up inside it.
const ParseCase kParseCases[] = {
    {"ButtonMarkup", "<button id='btn' ></button>", "button id=btn"},
    {"CheckBoxMarkup", "<div id='chk' ><input type='checkbox'/><label>&nbsp;</label></div>",
     "div id=chk (input type=checkbox, label ('\xC2\xA0'))"},
    {"MenuBarWidget", "<widget id='mb' class='menu-bar'></widget>", "widget id=mb class=menu-bar"},
    {"ContextMenuDottedTag", "<menu.context id='MenuCHTMLDialog' ></menu>",
     "menu class=context id=MenuCHTMLDialog"},
    {"MenuButton", "<Button type='menu' id='mbtn' >Caption<menu></menu></Button>",
     "button type=menu id=mbtn ('Caption', menu)"},
    {"MenuItemTwoBlanks", "<li  QMID='140737488355328' >Open&nbsp;file</li>",
     "li QMID=140737488355328 ('Open\xC2\xA0"
     "file')"},
    {"CheckedDisabledItemWithImage",
     "<li  status='checked'  disabled  QMID='5' style='foreground-image:url(a.png);'>A<menu><li  QMID='6' "
     ">B</li></menu></li>",
     "li status=checked disabled= QMID=5 style=foreground-image:url(a.png); ('A', menu (li QMID=6 ('B')))"},
    {"SeparatorSelfClosed", "<hr QMID='7' />", "hr QMID=7"},
    {"TextInput", "<input id='tb' type='text' value='' />", "input id=tb type=text value="},
    {"TooltipPopup", "<popup id='Tooltip#QuillmoorDialog' class='Tooltip'></popup>",
     "popup id=Tooltip#QuillmoorDialog class=Tooltip"},
    {"TooltipPublished", "<popup id='tt' class='Tooltip'>Title<div .details>More</div></popup>",
     "popup id=tt class=Tooltip ('Title', div class=details ('More'))"},
    {"ClassShorthandJoinsClassAttribute", "<div .a class='b' .c>x</div>", "div class=a b c ('x')"},
    {"IdShorthand", "<div #panel .x></div>", "div id=panel class=x"},
    {"SelfClosedWidget", "<widget type='checkbox' id='w'/>", "widget type=checkbox id=w"},
    {"LimitsPanel",
     "<popup id='ID#LimitsTextPanel' class='LimitsTextPanel'><div>Limits:</div><div>Minimum:<div "
     "id='MinVal'></div></div><div>Maximum:<div id='MaxVal'/></div></popup>",
     "popup id=ID#LimitsTextPanel class=LimitsTextPanel (div ('Limits:'), div ('Minimum:', div id=MinVal), "
     "div "
     "('Maximum:', div id=MaxVal))"},
};

class ParserTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParserTable, BuildsTheTreeTheMarkupMeans) {
    const ParseCase& c = GetParam();
    // The trailing paragraph with id after tests where the case markup ends: if the parser left an
    // element open, the paragraph would be nested in it.
    LoadedPage p(std::string("<html><body>") + c.markup + "<p id='after'>x</p></body></html>");
    NodePtr body = p.page.Body();
    ASSERT_TRUE(body);
    // Two children make index 0 valid and leave room for the paragraph as a sibling.
    ASSERT_GE(body->Children().size(), 2u);
    EXPECT_EQ(Dump(*body->Children()[0]), c.expected);
    // The search starts at the root, not among body children, so a wrongly nested paragraph is
    // still found and the parent check below reports it.
    NodePtr after = FindByAttribute(*p.page.Root(), "id", "after");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->Parent(), body.get()) << "the paragraph was nested into the markup before it";
}

// Each instance is named after its row, so a failure reads like
// PageMarkup/ParserTable.BuildsTheTreeTheMarkupMeans/MenuButton.
INSTANTIATE_TEST_SUITE_P(PageMarkup, ParserTable, ::testing::ValuesIn(kParseCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The include is replaced by the resource's elements, in resource order, where it stood at the end
// of the body. The popup written in the head ends up as a body child ahead of them.
TEST(Markup, SharedIncludeGivesTheDialogElementsAtTheEndOfTheBody) {
    const char* common =
        "<popup id='ID#LimitsTextPanel' class='LimitsTextPanel'><div id='MinVal'/><div id='MaxVal'/></popup>"
        "<popup id='Tooltip#QuillmoorDialog' class='Tooltip'><div .details></div></popup>"
        "<widget id='TextBox#QuillmoorDialog' type='text' style='display:none'/>"
        "<widget id='TextBoxTab#QuillmoorDialog' type='text' style='display:none'/>"
        "<widget id='TextBoxTree#QuillmoorDialog' type='text' style='display:none'/>"
        "<menu.context id='MenuCHTMLDialog'></menu>";
    LoadedPage p(
        "<html><head><popup id='QMDialogLayout' width=300 height=200 qmresizeable/><title>T</title>"
        "</head><body><p>x</p><include src=\"HTM_SCTRL_COMMON\" /></body></html>",
        {{"HTM_SCTRL_COMMON", common}});
    NodePtr body = p.page.Body();
    // Only direct body children with an id are collected, so the id-less paragraph is skipped and
    // nested ids such as MinVal do not appear.
    std::vector<std::string> ids;
    for (const auto& child : body->Children()) {
        if (child->HasAttribute("id")) {
            ids.push_back(child->GetAttribute("id"));
        }
    }
    EXPECT_EQ(ids,
              (std::vector<std::string>{"QMDialogLayout", "ID#LimitsTextPanel", "Tooltip#QuillmoorDialog",
                                        "TextBox#QuillmoorDialog", "TextBoxTab#QuillmoorDialog",
                                        "TextBoxTree#QuillmoorDialog", "MenuCHTMLDialog"}));
    EXPECT_TRUE(p.Find("title"));
    EXPECT_TRUE(p.Find("div.details"));
    // The head popup keeps its valueless qmresizeable attribute after it lands in the body, and
    // div.details is found through the include's .details shorthand.
    EXPECT_TRUE(p.Find("#QMDialogLayout")->HasAttribute("qmresizeable"));
}

// Every include and @import URL is asked of the fixture's resource map, and names missing from the
// map stay unanswered.
TEST(Markup, ResourcesComeOnlyFromTheHost) {
    LoadedPage p(
        "<html><head><style>@import url(HTM_CTRL_COMMON); @import url(http://example.org/x.css);"
        "p { margin: 4dip; }</style></head>"
        "<body><include src='missing'/><include src='file:///etc/passwd'/><p>x</p></body></html>",
        {{"HTM_CTRL_COMMON", "body { padding: 10dip; }"}});
    // Body includes are requested before the head sheet's imports. The file and http URLs are
    // asked of the host like any other name.
    EXPECT_EQ(p.requested, (std::vector<std::string>{"missing", "file:///etc/passwd", "HTM_CTRL_COMMON",
                                                     "http://example.org/x.css"}));
    // Unanswered means not loaded; answered sheets are inlined with dip as px.
    std::string css = p.Find("style")->Text();
    EXPECT_NE(css.find("body { padding: 10px; }"), std::string::npos) << css;
    // The unanswered import leaves no trace of its URL in the style text.
    EXPECT_EQ(css.find("example.org"), std::string::npos);
    EXPECT_NE(css.find("margin: 4px"), std::string::npos);
    // Both includes went unanswered and add nothing, so the paragraph is the only body child.
    EXPECT_EQ(p.page.Body()->Children().size(), 1u);
}

// Only a number followed directly by dip at a word end is converted: 1.5dip becomes 1.5px, while
// the property name dip, 3dipx and a-dip stay as they are, and other units such as pt are
// untouched.
TEST(Markup, DipLengthsBecomePixels) {
    const std::pair<const char*, const char*> cases[] = {
        {"width: 10dip;", "width: 10px;"},
        {"margin: 1.5dip 0 2dip", "margin: 1.5px 0 2px"},
        {"border:1dip solid #ABABAB", "border:1px solid #ABABAB"},
        {"dip: 3dipx; a-dip", "dip: 3dipx; a-dip"},
        {"10dip", "10px"},
        {"font: 9pt", "font: 9pt"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(DipToPx(in), out) << in;
    }
}

// A resource that includes itself would recurse without end. The test only requires that requests
// stop by nine and that the first level's content reaches the body.
TEST(Markup, IncludeThatIncludesItselfStops) {
    LoadedPage p("<html><body><include src='loop'/></body></html>",
                 {{"loop", "<p>x</p><include src='loop'/>"}});
    EXPECT_LE(p.requested.size(), 9u);
    EXPECT_FALSE(p.page.Body()->Children().empty());
}

// kMaxPageBytes characters of text plus the wrapper tags go past the size limit. Load then fails,
// names the limit in its error and leaves no root.
TEST(Markup, RefusesOversizedAndDeepPages) {
    HtmlPage page;
    std::string big = "<html><body>" + std::string(kMaxPageBytes, 'x') + "</body></html>";
    EXPECT_FALSE(page.Load(big));
    EXPECT_NE(page.LoadError().find("1 MiB"), std::string::npos);
    EXPECT_FALSE(page.Root());

    std::string deep;
    // 300 nested divs inside html and body go past the depth limit the error names, while 200 stay
    // under it. The same page object loads again after a failed load.
    for (int i = 0; i < 300; ++i) {
        deep += "<div>";
    }
    EXPECT_FALSE(page.Load("<html><body>" + deep + "</body></html>"));
    EXPECT_NE(page.LoadError().find("256"), std::string::npos);

    std::string fine;
    for (int i = 0; i < 200; ++i) {
        fine += "<div>";
    }
    EXPECT_TRUE(page.Load("<html><body>" + fine + "</body></html>")) << page.LoadError();
    // Many unclosed list items are siblings, not a nesting.
    std::string items = "<ul>";
    // Each new li closes the previous one, so 400 items add one level rather than 400, which would
    // be over the depth limit.
    for (int i = 0; i < 400; ++i) {
        items += "<li>x";
    }
    EXPECT_TRUE(page.Load("<html><body>" + items + "</ul></body></html>")) << page.LoadError();
}

TEST(Markup, NamesMarkupCannotCarryStayOutOfTheLayout) {
    LoadedPage p("<html><body><p id='p'>x</p></body></html>");
    // Tag text that carries an attribute, or an empty name, yields no element.
    EXPECT_FALSE(p.page.CreateElement("div onclick=x"));
    EXPECT_FALSE(p.page.CreateElement(""));
    NodePtr para = p.Find("#p");
    // An attribute name and a value full of markup characters must not turn into tags in the
    // markup produced for layout.
    para->SetAttribute("a><script>b", "1");
    para->SetAttribute("title", "\"><b>no</b>");
    std::string markup = p.page.LayoutMarkup();
    EXPECT_EQ(markup.find("<script>"), std::string::npos);
    EXPECT_EQ(markup.find("<b>"), std::string::npos);
    // The paragraph still gets a box, so layout ran despite the odd attributes.
    EXPECT_TRUE(p.page.BorderBox(*para));
}

TEST(Markup, ScriptsAreKeptButNeverLaidOut) {
    // The script body keeps x < y as text. UsesCommonScript reports the include of
    // HTM_SCRIPT_COMMON, and the script stays in the tree while none of it reaches layout markup.
    LoadedPage p(
        "<html><head><script type='text/tiscript'>include \"HTM_SCRIPT_COMMON\"; x < y;</script></head>"
        "<body><p>x</p></body></html>");
    EXPECT_TRUE(SHtmlPagePeer::UsesCommonScript(p.page));
    EXPECT_TRUE(p.Find("script"));
    EXPECT_EQ(p.page.LayoutMarkup().find("tiscript"), std::string::npos);
}

TEST(Markup, SerializesWithEscapesAndSetHtmlPlacesFragments) {
    LoadedPage p(
        "<html><body><div id='d' title='a&quot;b&gt;'>1 &lt; 2 &amp; 3 &gt; \"0\"</div>"
        "<table><tbody id='rows'></tbody></table></body></html>");
    // The title value is decoded on parse and re-encoded on output, so it round-trips, while the
    // double quotes in text content are written raw.
    NodePtr d = p.Find("#d");
    // Quotes are escaped in attribute values only.
    EXPECT_EQ(OuterHtml(*d), "<div id=\"d\" title=\"a&quot;b&gt;\">1 &lt; 2 &amp; 3 &gt; \"0\"</div>");
    // The position codes work as follows here: 1 puts the fragment before the existing children, 2
    // after them, 0 replaces them, and 4 inserts it after the element itself. After 1 and 2, the
    // inner HTML is <b>x</b>, then the old text, then <i>y</i>.
    ASSERT_TRUE(p.page.SetHtml(d, "<b>x</b>", 1));
    ASSERT_TRUE(p.page.SetHtml(d, "<i>y</i>", 2));
    EXPECT_EQ(InnerHtml(*d), "<b>x</b>1 &lt; 2 &amp; 3 &gt; \"0\"<i>y</i>");
    ASSERT_TRUE(p.page.SetHtml(d, "<span>z</span>", 0));
    EXPECT_EQ(InnerHtml(*d), "<span>z</span>");
    ASSERT_TRUE(p.page.SetHtml(d, "<hr>", 4));
    // d is the body's first child, so an hr placed after it sits at index 1 of the body.
    EXPECT_EQ(d->Parent()->Children()[1]->Tag(), "hr");
    // Rows parse in the context of a table body.
    ASSERT_TRUE(p.page.SetHtml(p.Find("#rows"), "<tr><td>a</td></tr>", 0));
    EXPECT_TRUE(p.Find("#rows > tr > td"));
}

}  // namespace
}  // namespace htmlengine
