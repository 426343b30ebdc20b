// One dialog page with every control kind, driven by clicks at laid-out positions and keys.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <cstdlib>

#include "htmlui/htm_button_ctrl.h"
#include "htmlui/htm_check_box_ctrl.h"
#include "htmlui/htm_text_box_ctrl.h"
#include "htmlui/testing/dialog_fixture.h"
#include "platform/htmlengine/testing/page_image.h"

namespace {

// Dialog under test: three controls bound by element id, plus a log of the ids whose handlers
// fire, in firing order.
class ControlsDialog : public TestDialog {
public:
    using TestDialog::TestDialog;
    CHTMButtonCtrl apply{"apply", &m_hwnd};
    CHTMCheckBoxCtrl remember{"remember", &m_hwnd};
    CHTMTextBoxCtrl span{"span", &m_hwnd};
    std::vector<std::string> log;

    // A single handler serves all three controls. It records only the sender's element id, so the
    // log shows which controls raised events and in what order.
    void Note(CHTMCtrl& sender, SHTMCtrlEventArgs&) { log.push_back(sender.ElementId()); }
    bool OnInitDialog() override {
        apply.AddHandler(this, &ControlsDialog::Note, 0);
        remember.AddHandler(this, &ControlsDialog::Note, 0);
        // The text box is hooked on event key 3 while the other two use key 0. The final log order
        // remember, span, apply follows the click, the commit and the posted default-button click.
        span.AddHandler(this, &ControlsDialog::Note, 3);
        return true;
    }
    bool OnFillContextMenu(const std::string&, SHTMContextMenuState& state,
                           std::vector<SHTMContextMenuEntry>& items) override {
        // "-" with id 0 is a separator. The "Remember" entry's last flag is true only when the
        // menu state reports check 1, which the box gives after the earlier click.
        items = {{"Reset", 1}, {"-", 0}, {"Remember", 2, false, state.check == 1}};
        return true;
    }
};

TEST(ControlsPageTest, EveryControlAnswersClicksAndKeys) {
    MapResources resources;
    FixedWorkArea workArea;
    // Points the dialog code at the test's local resources and work area. Both are cleared at the
    // end, after the dialog's scope has closed.
    SetCurrentHtmlResourceModule(&resources);
    SetWorkAreaSource(&workArea);
    resources.items["CONTROLS.HTML"] = DialogPage(
        "width=360 height=220",
        "<script src='HTM_SCRIPT_COMMON'></script>"
        "<h3>Wing span check</h3>"
        "<p>Span limit (m): <input type='text' id='span' value='36' style='width:80px'/></p>"
        "<div id='remember'><input type='checkbox'/><label>Remember the limit</label></div>"
        "<p><button id='apply' role='default-button' style='width:90px;height:26px'>Apply</button> "
        "<button name='Cancel' role='cancel-button' style='width:90px;height:26px'>Cancel</button></p>");
    {
        ControlsDialog dialog("CONTROLS", nullptr);
        dialog.m_showTooltips = true;
        // Mode, digit count and limits are set before Create. As a result the page's 36 is shown
        // as "36.0" once bound, and a later 99 falls outside 0 to 80.
        dialog.span.m_mode = kTextBoxDecimal;
        dialog.span.m_digits = 1;
        dialog.span.m_min = 0;
        dialog.span.m_max = 80;
        dialog.apply.m_tooltipText = "Apply the limit";
        dialog.RegisterControl(dialog.apply);
        dialog.RegisterControl(dialog.remember);
        dialog.RegisterControl(dialog.span);
        ASSERT_TRUE(dialog.Create(nullptr, false));
        htmlengine::HtmlPage& page = *dialog.Page();
        page.SetViewSize(360, 220);
        // Centre of an element's border box in page coordinates, the point that the simulated
        // clicks and hovers use.
        auto centre = [&](const CHTMElement& e) { return page.BorderBox(*e.Element())->center(); };

        EXPECT_EQ(dialog.span.m_text, "36.0");
        // The default-button role marks the apply button active from the start.
        EXPECT_EQ(dialog.apply.Element().GetAttribute("extstate"), "activebutton");

        QPoint at = centre(dialog.remember.m_label);
        page.Click(at.x(), at.y());
        EXPECT_TRUE(dialog.remember.m_checked);

        at = centre(dialog.span.Element());
        page.Click(at.x(), at.y());
        // Key 8 is sent once for each of the four characters of "36.0" before the new digits are
        // typed.
        for (int i = 0; i < 4; ++i) {
            page.KeyDown(8);
        }
        // A comma is typed as the decimal mark, yet the committed text shows a point: "64.5".
        for (char c : std::string("64,5")) {
            page.Char(static_cast<char32_t>(c));
        }
        page.KeyDown(13);  // commits the box; the default button gets the posted click
        EXPECT_EQ(dialog.span.m_committedText, "64.5");
        EXPECT_EQ(dialog.apply.Element().GetAttribute("state"), "pushed");

        at = centre(dialog.apply.Element());
        page.MouseIdle(at.x(), at.y());
        // Spaces in the tooltip text come back as &nbsp; in the title.
        EXPECT_EQ(dialog.m_tooltip.Title(), "Apply&nbsp;the&nbsp;limit");
        // Images are written only when this environment variable names a folder; without it the
        // test checks values alone.
        const char* pngDir = std::getenv("ZEPHRA_TEST_PNG_DIR");
        if (pngDir) {
            htmlengine::PaintPageImage(page).save(QString::fromLocal8Bit(pngDir) + "/controls_tooltip.png");
        }

        at = centre(dialog.remember.m_label);
        page.ContextMenu(at.x(), at.y());
        EXPECT_EQ(dialog.m_menu.Element().FindFirst("li[status='checked']").GetText(), "Remember");
        EXPECT_EQ(dialog.log, (std::vector<std::string>{"remember", "span", "apply"}));

        if (pngDir) {
            htmlengine::PaintPageImage(page).save(QString::fromLocal8Bit(pngDir) + "/controls_page.png");
        }
        page.KeyDown(27);  // Esc: the cancel button is clicked, no press, the dialog stays
        EXPECT_TRUE(dialog.IsWindow());

        // An out-of-range value goes back and the limits show below the box.
        at = centre(dialog.span.Element());
        page.Click(at.x(), at.y());
        for (int i = 0; i < 4; ++i) {
            page.KeyDown(8);
        }
        for (char c : std::string("99")) {
            page.Char(static_cast<char32_t>(c));
        }
        page.KeyDown(13);
        // 99 exceeds the maximum of 80, so the commit is refused and the last committed value,
        // 64.5, stays.
        EXPECT_EQ(dialog.span.m_committedText, "64.5");
        EXPECT_TRUE(CHTMElement::GetRootElement(&page).FindChildById("ID#LimitsTextPanel").IsShown());
        if (pngDir) {
            htmlengine::PaintPageImage(page).save(QString::fromLocal8Bit(pngDir) + "/controls_limits.png");
        }
    }
    // Runs the deferred deletions left by the destroyed dialog while the resource module and
    // work-area source are still set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetCurrentHtmlResourceModule(nullptr);
    SetWorkAreaSource(nullptr);
}

}  // namespace
