#include <gtest/gtest.h>

#include "htmlui/htm_element.h"
#include "htmlui/html_text.h"
#include "htmlui/testing/dialog_fixture.h"
#include "platform/htmlengine/testing/page_fixture.h"
#include "platform/htmlengine/testing/peers.h"

// The dialogs need widgets: one QApplication for the whole test program.
static ::testing::Environment* const widgetEnvironment =
    ::testing::AddGlobalTestEnvironment(new WidgetTestEnvironment);

namespace {

using htmlengine::Value;
using htmlengine::testing::LoadedPage;

constexpr const char* kPage = R"(<html><head><style>
 div.ShimColor { position: fixed; left: 0; top: 0; right: 0; bottom: 0; background-color: rgba(240,240,240,0.7); }
 #panel { width: 120px; height: 40px; }
</style></head><body>
<div id="list"><div id="a" QMID="id17" alt="" tooltip="Tip">A</div><div id="b" QMID="">B</div>
<div id="c" QMID="id1id2" alt="Alt" count="  -42x" empty="">C</div>
<span id="it's]here" QMID="140737488355328">quoted</span></div>
<div id="panel" style="visibility: hidden">panel</div>
<button id="b1" extstate="activebutton">1</button><button id="b2" extstate="activebutton">2</button>
<input type="text" id="txt" value="1.5"/>
<popup id="pop"><div>popup</div></popup>
</body></html>)";

struct ElementPage : LoadedPage {
    ElementPage() : LoadedPage(kPage) {}
    CHTMElement Get(const std::string& id) {
        CHTMElement e;
        e.FindById(id, &page);
        return e;
    }
};

TEST(HTMElement, FindByIdOfAMissingIdLeavesTheWrapperEmptyAndInert) {
    ElementPage p;
    CHTMElement e = p.Get("a");
    ASSERT_FALSE(e.IsEmpty());
    EXPECT_FALSE(e.FindById("nothere", &p.page));
    EXPECT_TRUE(e.IsEmpty());
    int height = p.page.ContentHeight();
    e.SetDisplayed(false);
    e.SetAttribute("x", "1");
    e.SetHtml("<b>x</b>");
    e.PutIntoShimContainer();
    e.ShowPopup(p.Get("a"));
    EXPECT_EQ(p.page.ContentHeight(), height);
    EXPECT_FALSE(htmlengine::SHtmlPagePeer::NeedsLayout(p.page));
    EXPECT_EQ(e.GetText(), "");
    EXPECT_EQ(e.GetAttributeInt("x", 7), 7);
    EXPECT_EQ(e.ToPixels(10, "dip"), 0);
    EXPECT_TRUE(e.CallMethod("toPixels", Value::Text("1dip")).IsUndefined());
    EXPECT_FALSE(e.IsShown());
    EXPECT_FALSE(e.FindById("a", nullptr));
}

TEST(HTMElement, IdsWithQuotesAndBracketsAreFoundAsTheyStand) {
    ElementPage p;
    CHTMElement e;
    ASSERT_TRUE(e.FindById("it's]here", &p.page));
    EXPECT_EQ(e.GetText(), "quoted");
    EXPECT_EQ(CHTMElement::GetRootElement(&p.page).FindChildById("it's]here"), e);
    EXPECT_EQ(CHTMElement::GetRootElement(&p.page).FindByQmid("span", "", 140737488355328ull), e);
    EXPECT_EQ(CHTMElement::GetRootElement(&p.page).FindByQmid("", "id", 17), p.Get("a"));
    EXPECT_TRUE(CHTMElement::GetRootElement(&p.page).FindByQmid("li", "", 140737488355328ull).IsEmpty());
    EXPECT_TRUE(CHTMElement::GetRootElement(&p.page).FindByQmid("", "'] , [x='", 1).IsEmpty());
}

TEST(HTMElement, QmidWithAndWithoutPrefix) {
    ElementPage p;
    EXPECT_EQ(p.Get("a").GetQmid("id"), 17u);
    EXPECT_EQ(p.Get("b").GetQmid("id"), 0u);     // empty attribute
    EXPECT_EQ(p.Get("list").GetQmid("id"), 0u);  // no attribute
    EXPECT_EQ(p.Get("c").GetQmid("id"), 12u);    // every occurrence of the prefix goes
    EXPECT_EQ(p.Get("a").GetQmid(""), 0u);       // "id17" does not read as a number
}

TEST(HTMElement, AttributeReadings) {
    ElementPage p;
    CHTMElement c = p.Get("c");
    EXPECT_EQ(c.GetAttributeInt("count", 5), -42);
    EXPECT_EQ(c.GetAttributeInt("empty", 5), 5);
    EXPECT_EQ(c.GetAttributeInt("missing", 5), 5);
    EXPECT_EQ(c.GetAttributeInt("alt", 5), 0);  // no digit
    c.SetAttribute("big", "99999999999999");
    EXPECT_EQ(c.GetAttributeInt("big", 5), 2147483647);
    EXPECT_TRUE(c.HasAttribute("QMID"));
    EXPECT_TRUE(c.HasAttribute("qmid"));
    EXPECT_TRUE(c.AttributeEquals("alt", "Alt"));
    EXPECT_FALSE(c.AttributeEquals("alt", "alt"));
    EXPECT_EQ(c.GetTooltipText(), "Alt");
    EXPECT_EQ(p.Get("a").GetTooltipText(), "Tip");
}

TEST(HTMElement, ActiveButtonMarksMove) {
    ElementPage p;
    CHTMElement root = CHTMElement::GetRootElement(&p.page);
    EXPECT_EQ(root.ClearActiveButtonMarks(), 2);
    EXPECT_EQ(root.ClearActiveButtonMarks(), 0);
    p.Get("b2").MarkActiveButton();
    std::vector<CHTMElement> marked;
    root.GetChilds("[extstate='activebutton']", marked);
    ASSERT_EQ(marked.size(), 1u);
    EXPECT_EQ(marked[0], p.Get("b2"));
}

TEST(HTMElement, GetChildsEmptiesTheOutputFirst) {
    ElementPage p;
    std::vector<CHTMElement> out{p.Get("panel"), p.Get("b1")};
    p.Get("list").GetChilds("div", out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], p.Get("a"));
    p.Get("list").GetChilds("[", out);
    EXPECT_TRUE(out.empty());
}

TEST(HTMElement, ShimContainerPutsTheElementBackAtItsOldPlace) {
    ElementPage p;
    CHTMElement b = p.Get("b");
    CHTMElement list = p.Get("list");
    int index = b.GetIndex();
    ASSERT_GT(index, 0);
    b.PutIntoShimContainer();
    EXPECT_EQ(b.GetParent().GetAttribute("class"), "ShimColor");
    EXPECT_EQ(b.GetParent().GetParent().GetTag(), "body");
    EXPECT_EQ(b.GetStyle("display"), "block");
    EXPECT_TRUE(b.IsVisible());
    b.RemoveFromShimContainer();
    EXPECT_EQ(b.GetParent(), list);
    EXPECT_EQ(b.GetIndex(), index);
    EXPECT_EQ(b.GetStyle("display"), "none");
    std::vector<CHTMElement> shims;
    CHTMElement::GetRootElement(&p.page).GetChilds(".ShimColor", shims);
    EXPECT_TRUE(shims.empty());
    // Removing again does nothing more.
    b.RemoveFromShimContainer();
    EXPECT_EQ(b.GetParent(), list);
}

TEST(HTMElement, ShownVisibleAndPopup) {
    ElementPage p;
    CHTMElement panel = p.Get("panel");
    EXPECT_FALSE(panel.IsShownByStyle());
    EXPECT_FALSE(panel.IsVisible());
    EXPECT_FALSE(panel.IsShown());
    panel.SetVisible(true);
    EXPECT_TRUE(panel.IsShown());
    panel.SetDisplayed(false);
    EXPECT_FALSE(panel.IsShown());
    EXPECT_TRUE(panel.GetState() & htmlengine::kStateCollapsed);

    CHTMElement pop = p.Get("pop");
    CHTMElement anchor = p.Get("b1");
    EXPECT_FALSE(pop.IsShown());  // collapsed by the master sheet
    pop.ShowPopup(anchor);
    ASSERT_TRUE(pop.IsShown());
    auto a = p.page.BorderBox(*anchor.Element());
    auto b = p.page.BorderBox(*pop.Element());
    EXPECT_EQ(b->top(), a->bottom() + 1);
    // Shown already: a second anchor moves nothing.
    pop.ShowPopup(p.Get("txt"));
    EXPECT_EQ(p.page.BorderBox(*pop.Element())->top(), b->top());
    pop.HidePopup();
    EXPECT_FALSE(pop.IsShown());
}

TEST(HTMElement, TextMarkupAndValues) {
    ElementPage p;
    CHTMElement a = p.Get("a");
    a.SetHtml("x &amp; <b>y</b>");
    EXPECT_EQ(a.GetText(), "x & y");
    EXPECT_EQ(a.GetHtml(), "x &amp; <b>y</b>");
    a.SetHtml("");
    EXPECT_EQ(a.GetHtml(), "");
    EXPECT_EQ(p.Get("txt").GetValueText(), "1.5");
    p.Get("txt").SetValue(Value::Text("2.25"));
    EXPECT_EQ(p.Get("txt").GetValueText(), "2.25");
    CHTMElement txt = p.Get("txt");
    txt.SelectAllText();
    EXPECT_EQ(txt.Element()->Selection(), (std::pair<int, int>{0, 0x7FFFFFFF}));
    EXPECT_EQ(txt.ToPixels(100, "dip"), 100);
    EXPECT_EQ(txt.ToPixels(3, "furlong"), 0);
    a.SetStyleNumber("margin-left", 4, "dip");
    a.SetHeightDip(12);
    a.SetBackgroundImage("IMG_LOADZPH.PNG");
    EXPECT_TRUE(a.StyleEquals("height", "12dip"));
    EXPECT_EQ(a.GetStyle("background-image"), "url(IMG_LOADZPH.PNG)");
    EXPECT_EQ(p.page.BorderBox(*a.Element())->height(), 12);
}

TEST(HTMElement, CallMethodPassesArgumentsUpToTheLastDefinedOne) {
    ElementPage p;
    CHTMElement txt = p.Get("txt");
    EXPECT_EQ(txt.CallMethod("setSelection", Value::Int(2), Value(), Value::Int(4)), Value::Bool(true));
    EXPECT_EQ(txt.Element()->Selection(), (std::pair<int, int>{2, 0}));
    EXPECT_TRUE(txt.CallMethod("nothing").IsUndefined());
}

class CountingHandler : public htmlengine::EventHandler {
public:
    int attached = 0, detached = 0, mouse = 0;
    void OnAttached(const htmlengine::NodePtr&) override { ++attached; }
    void OnDetached(const htmlengine::NodePtr&) override { ++detached; }
    bool OnMouse(const htmlengine::NodePtr&, htmlengine::Event&) override {
        ++mouse;
        return false;
    }
};

TEST(HTMElement, HandlersAttachOnceAndLeaveWithTheirWrapper) {
    ElementPage p;
    CountingHandler first, second;
    {
        CHTMElement a = p.Get("a");
        a.AttachHandler(&first);
        a.AttachHandler(&second);  // replaces the first
        EXPECT_EQ(first.attached, 1);
        EXPECT_EQ(first.detached, 1);
        {
            CHTMElement copy = a;  // a copy shares the element, not the attachment
            EXPECT_EQ(copy, a);
            EXPECT_EQ(copy.HandlerOwner(), &second);
        }
        EXPECT_EQ(second.detached, 0);
        auto box = p.page.BorderBox(*a.Element());
        p.page.Click(box->center().x(), box->center().y());
        EXPECT_GT(second.mouse, 0);
        EXPECT_EQ(first.mouse, 0);
    }
    EXPECT_EQ(second.detached, 1);
    EXPECT_TRUE(p.Find("#a")->Handlers().empty());
}

TEST(HTMElement, DeleteTakesTheElementOutOfThePage) {
    ElementPage p;
    CountingHandler h;
    CHTMElement a = p.Get("a");
    a.AttachHandler(&h);
    a.Delete();
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(h.detached, 1);
    EXPECT_FALSE(p.Find("#a"));
}

TEST(HTMElement, VisibilityActiveAndFocusStates) {
    ElementPage p;
    CHTMElement a = p.Get("a");
    const std::uint32_t before = a.GetState();
    ASSERT_EQ(before & (htmlengine::kStateActive | htmlengine::kStateFocus), 0u);
    a.SetActive();
    EXPECT_EQ(a.GetState() & (htmlengine::kStateActive | htmlengine::kStateFocus), htmlengine::kStateActive);
    a.SetActive();  // already set: nothing changes
    EXPECT_EQ(a.GetState() & htmlengine::kStateActive, htmlengine::kStateActive);
    a.SetFocus();
    EXPECT_EQ(a.GetState() & (htmlengine::kStateActive | htmlengine::kStateFocus),
              htmlengine::kStateActive | htmlengine::kStateFocus);

    ASSERT_TRUE(a.IsShown());
    a.SetVisible(false);
    EXPECT_EQ(a.GetStyle("visibility"), "hidden");
    EXPECT_FALSE(a.IsShown());
    a.SetVisible(true);
    EXPECT_EQ(a.GetStyle("visibility"), "visible");
    EXPECT_TRUE(a.IsShown());
}

TEST(HTMElement, WrappersOutliveTheirPage) {
    CHTMElement held;
    {
        ElementPage p;
        held = p.Get("a");
    }
    EXPECT_FALSE(held.IsEmpty());
    EXPECT_EQ(held.Page(), nullptr);
    held.SetDisplayed(false);
    held.SetFocus();
    EXPECT_FALSE(held.IsVisible());
    EXPECT_EQ(held.GetText(), "A");
}

struct EscapeCase {
    const char* name;
    const char* text;
    const char* escaped;
    const char* roundTrip;  // HtmlUnescape(HtmlEscape(text))
};

const EscapeCase kEscapeCases[] = {
    {"LessThanAndCrLf", "a < b\r\n", "a&nbsp;&lt;&nbsp;b<br>", "a < b\n"},
    {"AmpersandFirst", "&lt;", "&amp;lt;", "&lt;"},
    {"LoneCrDropped", "x\ry", "xy", "xy"},
    {"LoneLf", "x\ny", "x<br>y", "x\ny"},
    {"LiteralBreakBecomesLineBreak", "<br>", "&lt;br&gt;", "\n"},
    {"Empty", "", "", ""},
};

class EscapeTable : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeTable, EscapesAndComesBackAsTheRulesSay) {
    const EscapeCase& c = GetParam();
    EXPECT_EQ(HtmlEscape(c.text), c.escaped);
    EXPECT_EQ(HtmlUnescape(HtmlEscape(c.text)), c.roundTrip);
}

INSTANTIATE_TEST_SUITE_P(Text, EscapeTable, ::testing::ValuesIn(kEscapeCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(HtmlText, Utf16Conversions) {
    EXPECT_EQ(ToUtf8(u"Gr\u00FC\u00DFe \u2713"),
              "Gr\xC3\xBC\xC3\x9F"
              "e \xE2\x9C\x93");
    EXPECT_EQ(FromUtf8("Gr\xC3\xBC\xC3\x9F"
                       "e"),
              u"Gr\u00FC\u00DFe");
    EXPECT_EQ(FromUtf8(nullptr), u"");
    EXPECT_EQ(ToUtf8(u""), "");
}

}  // namespace
