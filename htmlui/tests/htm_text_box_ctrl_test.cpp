#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "htmlui/htm_text_box_ctrl.h"
#include "htmlui/testing/dialog_fixture.h"

namespace {

// Records the event keys in order.
struct Recorder : CHTMCtrlEventOwner {
    std::vector<int> keys;
    bool refuse = false;
    void Key0(CHTMCtrl&, SHTMCtrlEventArgs&) { keys.push_back(0); }
    void Key2(CHTMCtrl&, SHTMCtrlEventArgs& args) {
        keys.push_back(2);
        args.handled = refuse;
    }
    void Key3(CHTMCtrl&, SHTMCtrlEventArgs&) { keys.push_back(3); }
    void Key4(CHTMCtrl&, SHTMCtrlEventArgs&) { keys.push_back(4); }
    void Key5(CHTMCtrl&, SHTMCtrlEventArgs&) { keys.push_back(5); }
    void Key6(CHTMCtrl&, SHTMCtrlEventArgs&) { keys.push_back(6); }
    void Key7(CHTMCtrl&, SHTMCtrlEventArgs&) { keys.push_back(7); }
    void Watch(CHTMCtrl& ctrl) {
        ctrl.AddHandler(this, &Recorder::Key2, 2);
        ctrl.AddHandler(this, &Recorder::Key3, 3);
        ctrl.AddHandler(this, &Recorder::Key4, 4);
        ctrl.AddHandler(this, &Recorder::Key5, 5);
        ctrl.AddHandler(this, &Recorder::Key6, 6);
        ctrl.AddHandler(this, &Recorder::Key7, 7);
    }
};

struct TextBoxTest : DialogTest {
    TestDialog dialog{"TXT", nullptr};
    CHTMTextBoxCtrl box{"num", &dialog.m_hwnd};
    Recorder recorder;
    TextBoxTest() {
        AddPage("TXT", DialogPage("width=300 height=200",
                                  "<div class='TextBoxDiv'><input type='text' id='num' value='7' "
                                  "style='width:100px'/></div><button id='other'>x</button>"));
        box.m_mode = kTextBoxDecimal;
        box.m_min = 0;
        box.m_max = 10;
        dialog.RegisterControl(box);
        EXPECT_TRUE(dialog.Create(nullptr, false));
        dialog.Page()->SetViewSize(300, 200);
        recorder.Watch(box);
        box.SetFocus(false);
    }
    htmlengine::HtmlPage& Page() { return *dialog.Page(); }
    void Type(const std::string& text) {
        for (char c : text) {
            Page().Char(static_cast<char32_t>(c));
        }
    }
    void Erase(int n) {
        for (int i = 0; i < n; ++i) {
            Page().KeyDown(8);
        }
    }
    std::string Panel(const std::string& id) {
        return CHTMElement::GetRootElement(&Page()).FindChildById(id).GetHtml();
    }
    bool PanelShown() {
        return CHTMElement::GetRootElement(&Page()).FindChildById("ID#LimitsTextPanel").IsShown();
    }
    void WheelUp() {
        const QPoint at = Page().BorderBox(*box.Element().Element())->center();
        Page().Wheel(at.x(), at.y(), 1);
    }
};

using TextBoxBinding = DialogTest;

// Binding reads the page's value, keeps it within the limits and shows it with the box's digits: the
// same text as the C library's fixed notation of the clamped value.
TEST_F(TextBoxBinding, ShowsThePagesValueClampedWithTheDigits) {
    struct Row {
        const char* name;
        const char* value;  // as the page gives it
        int digits;
        double min, max;
        double number;  // the value the box must hold
    };
    const Row rows[] = {
        {"whole number", "7", 2, 0, 10, 7},          {"more digits than shown", "3.14159", 3, 0, 10, 3.14159},
        {"rounded up", "2.96", 1, 0, 10, 2.96},      {"below the minimum", "-2", 3, 0, 10, 0},
        {"above the maximum", "12.5", 1, 0, 10, 10}, {"negative inside the limits", "-1.25", 2, -5, 5, -1.25},
        {"no digits", "4.4", 0, 0, 10, 4.4},
    };
    int page = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string name = "BIND" + std::to_string(page++);
        AddPage(name,
                DialogPage("width=300 height=200", std::string("<div class='TextBoxDiv'><input type='text' "
                                                               "id='num' value='") +
                                                       row.value + "' style='width:100px'/></div>"));
        TestDialog dialog(name, nullptr);
        CHTMTextBoxCtrl box("num", &dialog.m_hwnd);
        box.m_mode = kTextBoxDecimal;
        box.m_digits = row.digits;
        box.m_min = row.min;
        box.m_max = row.max;
        dialog.RegisterControl(box);
        ASSERT_TRUE(dialog.Create(nullptr, false));
        char expected[64];
        std::snprintf(expected, sizeof expected, "%.*f", row.digits, row.number);
        EXPECT_EQ(box.m_text, expected);
        EXPECT_EQ(box.m_committedText, expected);
        EXPECT_EQ(box.Element().GetValueText(), expected);
        EXPECT_DOUBLE_EQ(box.GetDouble(), std::strtod(expected, nullptr));
    }
}

TEST_F(TextBoxTest, OutOfRangeEnterRestoresAndShowsTheLimits) {
    Erase(4);
    Type("12");
    EXPECT_EQ(box.m_text, "12");
    recorder.keys.clear();
    Page().KeyDown(13);
    EXPECT_EQ(recorder.keys, (std::vector<int>{7}));
    EXPECT_EQ(box.Element().GetValueText(), "7.00");
    // "&nbsp;" before each limit, read back as the no-break space it stands for
    EXPECT_EQ(Panel("MinVal"),
              "\xC2\xA0"
              "0.00");
    EXPECT_EQ(Panel("MaxVal"),
              "\xC2\xA0"
              "10.00");
    EXPECT_TRUE(PanelShown());
}

TEST_F(TextBoxTest, EmptiedBoxCommitsZero) {
    Erase(4);
    recorder.keys.clear();
    Page().KeyDown(13);
    EXPECT_EQ(box.m_committedText, "0.00");
    EXPECT_EQ(recorder.keys, (std::vector<int>{7, 2, 3, 5}));
}

TEST_F(TextBoxTest, CommaArrivesAsPoint) {
    Erase(4);
    Type("3,5");
    EXPECT_EQ(box.m_text, "3.5");
    Page().KeyDown(13);
    EXPECT_EQ(box.m_committedText, "3.50");
}

TEST_F(TextBoxTest, WheelStepsUpToTheMaximumAndThenShowsTheLimits) {
    box.SetStep(0.1);
    box.SetValueText("9.95");
    recorder.keys.clear();
    WheelUp();
    EXPECT_EQ(box.m_committedText, "10.00");
    EXPECT_EQ(recorder.keys, (std::vector<int>{3, 5}));
    EXPECT_FALSE(PanelShown());
    recorder.keys.clear();
    WheelUp();
    EXPECT_EQ(box.m_committedText, "10.00");
    EXPECT_TRUE(recorder.keys.empty());
    EXPECT_TRUE(PanelShown());
}

TEST_F(TextBoxTest, UnchangedEnterAndLeaveReportOnlyTheirKeys) {
    recorder.keys.clear();
    Page().KeyDown(13);
    EXPECT_EQ(recorder.keys, (std::vector<int>{7, 6}));
    recorder.keys.clear();
    CHTMElement::GetRootElement(&Page()).FindChildById("other").SetFocus();
    EXPECT_EQ(recorder.keys, (std::vector<int>{4, 5}));
}

TEST_F(TextBoxTest, RefusedCommitAndEscReturnToTheCommittedText) {
    recorder.refuse = true;
    Erase(4);
    Type("5");
    Page().KeyDown(13);
    EXPECT_EQ(box.Element().GetValueText(), "7.00");
    Type("1");
    Page().KeyDown(27);
    EXPECT_EQ(box.Element().GetValueText(), "7.00");
    EXPECT_EQ(box.m_text, "7.00");
}

TEST_F(TextBoxTest, FineStepFollowsModifiersAndIsWrittenToTheElement) {
    box.m_writeStep = true;
    box.SetFineStep(true);
    EXPECT_EQ(box.Element().GetAttribute("step"), "0.01");
    struct Case {
        int digits;
        uint32_t modifiers;
        double step;
    };
    for (const Case& c :
         {Case{2, 0, 0.1}, Case{2, htmlengine::kModShift, 0.1}, Case{2, htmlengine::kModControl, 0.01},
          Case{1, htmlengine::kModControl | htmlengine::kModShift, 10},
          Case{0, htmlengine::kModControl | htmlengine::kModShift, 100}, Case{0, 0, 10}}) {
        box.m_digits = c.digits;
        Page().KeyDown(16, c.modifiers);
        EXPECT_DOUBLE_EQ(box.m_step, c.step) << c.digits << " " << c.modifiers;
    }
    EXPECT_EQ(box.Element().GetAttribute("step"), "10");
    // Without fine steps the base step is the step again, and it is written.
    box.SetFineStep(false);
    EXPECT_DOUBLE_EQ(box.m_step, 1.0);
    EXPECT_EQ(box.Element().GetAttribute("step"), "1");
}

TEST_F(TextBoxTest, IntegerBoxCommitsWhatTheEngineSpins) {
    AddPage("INT",
            DialogPage("width=300 height=200", "<div><input type='integer' id='count' value='3'/></div>"));
    TestDialog other("INT", nullptr);
    CHTMTextBoxCtrl count("count", &other.m_hwnd);
    count.m_mode = kTextBoxInteger;
    count.m_max = 4;
    other.RegisterControl(count);
    ASSERT_TRUE(other.Create(nullptr, false));
    other.Page()->SetViewSize(300, 200);
    Recorder spins;
    spins.Watch(count);
    const QPoint at = other.Page()->BorderBox(*count.Element().Element())->center();
    other.Page()->Wheel(at.x(), at.y(), 1);
    EXPECT_EQ(count.m_committedText, "4");
    EXPECT_EQ(spins.keys, (std::vector<int>{3, 5}));
    other.Page()->Wheel(at.x(), at.y(), 1);  // 5 is above the maximum: not committed
    EXPECT_EQ(count.m_committedText, "4");
    EXPECT_EQ(spins.keys, (std::vector<int>{3, 5}));
}

TEST_F(TextBoxTest, NumbersAndLimits) {
    struct Case {
        int mode;
        int digits;
        const char* given;
        const char* written;
    };
    for (const Case& c : {Case{kTextBoxDecimal, 2, "3.14159", "3.14"},
                          Case{kTextBoxDecimal, 2, "abc", "0.00"}, Case{kTextBoxDecimal, 1, "11", "10.0"},
                          Case{kTextBoxDecimal, 2, "-1", "0.00"}, Case{kTextBoxInteger, 2, "42", "10.00"},
                          Case{kTextBoxInteger, 2, "4", "4"}, Case{kTextBoxPlain, 2, "hello", "hello"}}) {
        SCOPED_TRACE(c.given);
        box.m_mode = c.mode;
        box.m_digits = c.digits;
        box.SetValueText(c.given);
        EXPECT_EQ(box.Element().GetValueText(), c.written);
    }
    box.m_mode = kTextBoxDecimal;
    box.m_digits = 2;
    EXPECT_FALSE(box.IsAboveMax(10.004));  // compared after rounding to the digits
    EXPECT_TRUE(box.IsAboveMax(10.005));
    SHTMContextMenuState state;
    EXPECT_TRUE(box.GetContextMenuState(state));
    EXPECT_EQ(state.text, box.m_text);
}

}  // namespace
