/*
 * Paints a dialog page with the Qt image helper and checks pixels and boxes: backgrounds, check
 * ticks, text, a popup menu and a translucent cover. A second group checks that layout follows
 * changes to style, class, state bits, popups and the process-wide master sheet. Pictures can be
 * saved for inspection through Keep. The master sheet test resets the global sheet at its end.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>

#include "platform/htmlengine/master_style.h"
#include "platform/htmlengine/testing/page_fixture.h"
#include "platform/htmlengine/testing/page_image.h"

namespace htmlengine {
namespace {

using testing::LoadedPage;

// Saves the picture for a look when ZEPHRA_TEST_PNG_DIR names a folder.
void Keep(const QImage& image, const char* name) {
    // Nothing is written unless the variable is set; the file goes to dir/name.png.
    if (const char* dir = std::getenv("ZEPHRA_TEST_PNG_DIR")) {
        image.save(QString::fromUtf8(dir) + "/" + name + ".png");
    }
}

// The dialog imports HTM_CTRL_COMMON for the body's padding and background and uses dip lengths
// and class shorthand. It also has check box inputs and a widget, radios, a text input and
// buttons, and the shared include supplies the tooltip and context menu.
constexpr const char* kDialogPage = R"(<html><head>
<title>Check for updates</title>
<style>@import url(HTM_CTRL_COMMON);
 h1 { font-size: 15dip; margin: 0 0 8dip 0; }
 #command-bar { text-align: right; padding: 10dip; border-top: 1dip solid #ABABAB; }
 table { width: 100%; }
 td.name { font-weight: bold; }
</style></head>
<body>
<h1>A new version is available</h1>
<p>Version <b>3.2.0.118</b> can be downloaded. Your version is 3.2.0.104.</p>
<table><tr><td .name>Released</td><td>2026-11-30</td></tr>
<tr id="size"><td .name>Size</td><td>84 MB</td></tr></table>
<div><input type="checkbox" id="chk" checked /><label>Check again at every start</label></div>
<div><widget type="checkbox" id="wchk"/><label>Widget box</label>
<input type="radio" name="r" id="r1" checked/><label>One</label><input type="radio" name="r" id="r2"/><label>Two</label></div>
<div><input type="text" id="txt" value="12.50" /></div>
<div id="command-bar"><button id="ok" name="OK" role="default-button">Download</button>
<button id="cancel" name="CANCEL" role="cancel-button">Later</button></div>
<include src="HTM_SCTRL_COMMON" />
</body></html>)";

const std::map<std::string, std::string> kResources = {
    {"HTM_CTRL_COMMON",
     "body { padding: 10dip; background-color: #F0F0F0; font-family: Arial; }\n"
     "div.ShimColor { position: fixed; left: 0; top: 0; right: 0; bottom: 0; "
     "background-color: rgba(240,240,240,0.7); }"},
    {"HTM_SCTRL_COMMON",
     "<popup id='Tooltip#QuillmoorDialog' class='Tooltip'><div .details></div></popup>"
     "<menu.context id='MenuCHTMLDialog'></menu>"},
};

TEST(Render, DialogPageDrawsTextBordersAndInputs) {
    // The view is 420 by 260 pixels.
    LoadedPage p(kDialogPage, kResources, 420, 260);
    QImage image = htmlengine::PaintPageImage(p.page);
    Keep(image, "dialog");
    ASSERT_EQ(image.width(), 420);
    // The body background of the imported sheet covers the view's top-left corner.
    EXPECT_EQ(image.pixelColor(2, 2), QColor(0xF0, 0xF0, 0xF0));
    // The checked box carries a dark tick inside its white square.
    auto box = p.page.BorderBox(*p.Find("#chk"));
    ASSERT_TRUE(box);
    int dark = 0;
    // QRect's bottom and right are inclusive, so starting at +2 and stopping before -1 leaves two
    // pixels out on each side and keeps the border out of the count.
    for (int y = box->top() + 2; y < box->bottom() - 1; ++y) {
        for (int x = box->left() + 2; x < box->right() - 1; ++x) {
            dark += image.pixelColor(x, y).lightness() < 128 ? 1 : 0;
        }
    }
    EXPECT_GT(dark, 8);
    // A check box widget is drawn like the input.
    auto widget = p.page.BorderBox(*p.Find("#wchk"));
    ASSERT_TRUE(widget);
    EXPECT_EQ(widget->width(), 15);
    // Text was drawn: the heading's box holds dark pixels.
    auto heading = p.page.BorderBox(*p.Find("h1"));
    ASSERT_TRUE(heading);
    // Lightness below 100 counts as ink. More than 50 such pixels in the heading box means glyphs
    // were drawn, not just background.
    int ink = 0;
    for (int x = heading->left(); x < heading->right(); ++x) {
        for (int y = heading->top(); y < heading->bottom(); ++y) {
            ink += image.pixelColor(x, y).lightness() < 100 ? 1 : 0;
        }
    }
    EXPECT_GT(ink, 50);
}

TEST(Render, PopupsAndTheShimCoverDrawAboveThePage) {
    LoadedPage p(kDialogPage, kResources, 420, 260);
    NodePtr menu = p.Find("#MenuCHTMLDialog");
    // SetHtml without a position fills the menu with two items and a separator, and ShowPopup
    // anchors it to the OK button.
    ASSERT_TRUE(p.page.SetHtml(menu, "<li>Copy</li><hr><li disabled>Paste</li>"));
    ASSERT_TRUE(p.page.ShowPopup(menu, *p.Find("#ok")));
    QImage withMenu = htmlengine::PaintPageImage(p.page);
    Keep(withMenu, "dialog-menu");
    auto box = p.page.BorderBox(*menu);
    ASSERT_TRUE(box);
    // QRect's bottom is the last row inside the box, so bottom + 1 puts the menu directly under
    // the button.
    EXPECT_EQ(box->top(), p.page.BorderBox(*p.Find("#ok"))->bottom() + 1);
    // The menu's white background lies over the page's grey.
    EXPECT_EQ(withMenu.pixelColor(box->left() + 3, box->top() + 3), QColor(Qt::white));

    p.page.HidePopup(menu);
    // The cover is appended after the menu is hidden and takes its look from the imported
    // ShimColor rule.
    NodePtr shim = p.page.CreateElement("div");
    shim->SetAttribute("class", "ShimColor");
    p.page.Body()->Append(shim);
    QImage greyed = htmlengine::PaintPageImage(p.page);
    Keep(greyed, "dialog-shim");
    // The white text box shows through the cover as a light grey.
    auto txt = p.page.BorderBox(*p.Find("#txt"));
    // White under rgba(240,240,240,0.7) blends to 0.7×240 + 0.3×255 ≈ 244.5, so red lies strictly
    // between 240 and 255. Three pixels in from the right keeps the sample off the border.
    QColor covered = greyed.pixelColor(txt->right() - 3, txt->center().y());
    EXPECT_LT(covered.red(), 255);
    EXPECT_GT(covered.red(), 240);
}

}  // namespace
}  // namespace htmlengine

namespace htmlengine {
namespace {

using testing::LoadedPage;

// Rows are 20px high and .tall is 60px. #flag widens from 20 to 80px when checked. The anchor's
// margins and border move it away from the origin, and the popup starts hidden.
constexpr const char* kLayoutPage = R"(<html><head><style>
 tr { height: 20px; }
 .tall { height: 60px; }
 #flag { width: 20px; height: 10px; }
 #flag:checked { width: 80px; }
 #anchor { margin-top: 37px; margin-left: 23px; width: 50px; height: 21px; border: 2px solid black; }
</style></head><body>
<table id="t"><tr id="r1"><td>one</td></tr><tr id="r2"><td>two</td></tr><tr id="r3"><td>three</td></tr></table>
<div id="grow">x</div>
<div id="flag"></div>
<div id="anchor">anchor</div>
<popup id="pop"><div style="width:40px;height:30px">popup</div></popup>
</body></html>)";

TEST(Layout, HidingARowShrinksThePageAndShowingItRestoresIt) {
    LoadedPage p(kLayoutPage);
    int full = p.page.ContentHeight();
    // At least 20 from the tr rule.
    int rowHeight = p.page.BorderBox(*p.Find("#r2"))->height();
    ASSERT_GE(rowHeight, 20);
    p.Find("#r2")->SetStyle("display", "none");
    EXPECT_LE(p.page.ContentHeight(), full - rowHeight);
    EXPECT_FALSE(p.page.IsVisible(*p.Find("#r2")));
    EXPECT_FALSE(p.page.BorderBox(*p.Find("#r2")));
    // An empty display value drops the inline style, so the height comes back exactly.
    p.Find("#r2")->SetStyle("display", "");
    EXPECT_EQ(p.page.ContentHeight(), full);
    EXPECT_TRUE(p.page.IsVisible(*p.Find("#r2")));
}

TEST(Layout, ANewClassIsStyledByTheRulesThatMatchIt) {
    LoadedPage p(kLayoutPage);
    int before = p.page.BorderBox(*p.Find("#grow"))->height();
    // Changing the class restyles the element by the next box query, so the .tall rule applies.
    p.Find("#grow")->SetAttribute("class", "tall");
    EXPECT_EQ(p.page.BorderBox(*p.Find("#grow"))->height(), 60);
    EXPECT_LT(before, 60);
}

TEST(Layout, CheckedPseudoClassFollowsTheStateBit) {
    LoadedPage p(kLayoutPage);
    NodePtr flag = p.Find("#flag");
    EXPECT_EQ(p.page.BorderBox(*flag)->width(), 20);
    // As used here, the second argument sets state bits and the third clears them: the width goes
    // 20, then 80, then back to 20.
    p.page.SetState(flag, kStateChecked, 0);
    EXPECT_EQ(p.page.BorderBox(*flag)->width(), 80);
    p.page.SetState(flag, 0, kStateChecked);
    EXPECT_EQ(p.page.BorderBox(*flag)->width(), 20);
}

TEST(Layout, APopupOpensBelowItsAnchorAndHidesAgain) {
    LoadedPage p(kLayoutPage);
    NodePtr pop = p.Find("#pop");
    EXPECT_FALSE(p.page.IsVisible(*pop));
    EXPECT_TRUE(p.page.StateOf(*pop) & kStateCollapsed);
    ASSERT_TRUE(p.page.ShowPopup(pop, *p.Find("#anchor")));
    auto anchor = p.page.BorderBox(*p.Find("#anchor"));
    auto box = p.page.BorderBox(*pop);
    ASSERT_TRUE(anchor && box);
    // The top equals the anchor's top plus its height, so the popup starts on the first row below
    // the anchor.
    EXPECT_EQ(box->top(), anchor->top() + anchor->height());
    EXPECT_EQ(box->left(), anchor->left());
    EXPECT_TRUE(p.page.IsVisible(*pop));
    EXPECT_FALSE(p.page.StateOf(*pop) & kStateCollapsed);
    // The popup lies above the page: a hit inside it finds it.
    EXPECT_TRUE(p.page.ElementAt(box->left() + 5, box->top() + 5)->IsInside(pop.get()));
    p.page.HidePopup(pop);
    EXPECT_FALSE(p.page.IsVisible(*pop));
    // An anchor that is not laid out places nothing.
    p.Find("#anchor")->SetStyle("display", "none");
    EXPECT_FALSE(p.page.ShowPopup(pop, *p.Find("#anchor")));
}

TEST(Layout, ASubmenuOfAMenuItemShowsOnlyAsPopup) {
    LoadedPage p(
        "<html><body><widget class='menu-bar'><li id='file'>File<menu id='sub'><li>Open</li></menu></li>"
        "</widget></body></html>");
    NodePtr sub = p.Find("#sub");
    // A menu inside a menu-bar item starts collapsed rather than being laid out in the bar.
    EXPECT_TRUE(p.page.StateOf(*sub) & kStateCollapsed);
    ASSERT_TRUE(p.page.ShowPopup(sub, *p.Find("#file")));
    EXPECT_TRUE(p.page.IsVisible(*sub));
}

TEST(Layout, TheHostsMasterSheetAppliesToEveryPageFromItsNextLayout) {
    LoadedPage p("<html><body><p id='p'>x</p><popup id='pop'>y</popup></body></html>");
    int plain = p.page.BorderBox(*p.Find("#p"))->height();
    // The master sheet is process-wide: a page loaded afterwards gets it at once, and 33dip
    // becomes 33px.
    SetMasterStyleSheet("p { height: 33dip; margin: 0; }");
    LoadedPage other("<html><body><p id='p'>x</p></body></html>");
    EXPECT_EQ(other.page.BorderBox(*other.Find("#p"))->height(), 33);
    // A page loaded earlier keeps its old styling until MarkChanged forces a new layout.
    p.page.MarkChanged();
    EXPECT_EQ(p.page.BorderBox(*p.Find("#p"))->height(), 33);
    // The engine's own sheet still hides popups.
    EXPECT_FALSE(p.page.IsVisible(*p.Find("#pop")));
    // Resetting to an empty sheet keeps the rule out of later tests, and the height returns to its
    // first value.
    SetMasterStyleSheet({});
    p.page.MarkChanged();
    EXPECT_EQ(p.page.BorderBox(*p.Find("#p"))->height(), plain);
}

}  // namespace
}  // namespace htmlengine
