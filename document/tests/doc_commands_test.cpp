// The document's numbered commands on pages built from the sample library: the state of every command
// in every situation, what each does, and the F1 help with its clock.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "document/tests/page_fixture.h"
#include "platform/registry/testing/in_memory_hive.h"
#include "services/help.h"

namespace {

using namespace page_testing;
using std::chrono::milliseconds;

constexpr unsigned kA319 = 1005;  // no jet-blast data

enum ESituation {
    kNothingSelected,
    kA320OnGeneral,  // all five pages, the General page shown, zoom to height
    kA320OnDoorsZoomWidth,
    kA320NoJetBlast,
    kA319NoJetBlast,  // no doors, service points, arrangement or jet blast either
    kHelicopter,
    kCompare,
};

const char* Name(ESituation situation) {
    switch (situation) {
        case kNothingSelected:
            return "nothing selected";
        case kA320OnGeneral:
            return "A320 on General";
        case kA320OnDoorsZoomWidth:
            return "A320 on Doors, zoom to width";
        case kA320NoJetBlast:
            return "A320 without its jet-blast page";
        case kA319NoJetBlast:
            return "A319, the General page alone";
        case kHelicopter:
            return "helicopter";
        case kCompare:
            return "Compare";
    }
    return "";
}

class CHintLog : public CZephraDocObserver {
public:
    void OnDocumentUpdate(int hint) override { hints.push_back(hint); }
    std::vector<int> hints;
};

// Records what the document asks the printer for; every dialog is cancelled.
class CRecordingPrinter : public IPagePrinter {
public:
    void PrintWithDialog(Pages, JobName, SPrintTold) override { ++prints; }
    void RunPrinterSetup(const printengine::PageSetup&, bool, SetupChosen, Failed) override { ++setups; }
    int prints = 0;
    int setups = 0;
};

class DocumentCommands : public PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        if (!HasFatalFailure()) {
            Fresh();
        }
    }
    void TearDown() override {
        SetHelpClock({});  // the program's clock again for the tests that follow
        PageTest::TearDown();
    }

    // A new document on new settings, printing to the recording printer, with the help's clock and
    // the shown pages, hints and help topics recorded from scratch.
    void Fresh() {
        m_doc.reset();
        m_hive = settings::CreateInMemoryHive();
        m_doc = std::make_unique<CZephraDoc>(*m_hive);
        m_doc->SetFooterSource(FixedFooter());
        SDocumentOutput output;
        output.printer = &m_printer;
        m_doc->SetOutput(output);
        m_doc->Hooks().showPage = [this](int page) { m_shownPages.push_back(page); };
        SetHelpClock([this] { return m_now; });
        m_doc->SetHelpShower([this](int topic) { m_topics.push_back(topic); });
        m_log.hints.clear();
        m_shownPages.clear();
        m_topics.clear();
    }

    // Selects and builds the pages of the situation, then starts recording hints and shown pages.
    void Enter(ESituation situation) {
        switch (situation) {
            case kNothingSelected:
                break;
            case kA320OnGeneral:
                ASSERT_TRUE(m_doc->SelectObject(kA320, false));
                break;
            case kA320OnDoorsZoomWidth:
                ASSERT_TRUE(m_doc->SelectObject(kA320, false));
                m_doc->m_nCurrentPage = PAGE_DOORS;
                m_doc->m_nZoomMode = 0;
                break;
            case kA320NoJetBlast:
                // As an airplane without jet-blast data: its jet-blast page has nothing to show.
                m_doc->SetPageBuilder(PAGE_JET_BLAST, [](CBlockDescriptor&, CVpeTable&) { return false; });
                ASSERT_TRUE(m_doc->SelectObject(kA320, false));
                break;
            case kA319NoJetBlast:
                ASSERT_TRUE(m_doc->SelectObject(kA319, false));
                break;
            case kHelicopter:
                ASSERT_TRUE(m_doc->SelectObject(kH135, false));
                break;
            case kCompare:
                ASSERT_TRUE(m_doc->SelectObject(kA320, false));
                m_doc->SelectTab(CZephraDoc::TAB_COMPARE);
                break;
        }
        Rebuild();
        m_doc->AddObserver(&m_log);
        m_shownPages.clear();
    }

    CRecordingPrinter m_printer;
    CHintLog m_log;
    std::vector<int> m_shownPages;
    milliseconds m_now{5000};
    std::vector<int> m_topics;
};

// Enabled (E) or disabled (-), checked (C) or not: the state of every command of the table in every
// situation. The page commands go with the pages built in Overview, the zoom commands check the zoom
// mode, the compare range and the framework's commands are always there.
TEST_F(DocumentCommands, EveryCommandHasTheStateOfTheTable) {
    const std::vector<int> commands{32773, 32774, 32775, 32776, 32791, 32792, 32793, 32785,
                                    32786, 32787, 32788, 32789, 32790, 57607, 57606, 57670};
    const struct {
        ESituation situation;
        const char* states;  // one letter pair per command, in the order above
    } rows[] = {
        {kNothingSelected, "-- -- -- -- -- E- EC E- E- E- E- E- E- E- E- E-"},
        {kA320OnGeneral, "EC E- E- E- E- E- EC E- E- E- E- E- E- E- E- E-"},
        {kA320OnDoorsZoomWidth, "E- E- EC E- E- EC E- E- E- E- E- E- E- E- E- E-"},
        {kA320NoJetBlast, "EC -- E- E- E- E- EC E- E- E- E- E- E- E- E- E-"},
        {kA319NoJetBlast, "EC -- -- -- -- E- EC E- E- E- E- E- E- E- E- E-"},
        {kHelicopter, "-- -- -- -- -- E- EC E- E- E- E- E- E- E- E- E-"},
        {kCompare, "-- -- -- -- -- E- EC E- E- E- E- E- E- E- E- E-"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(Name(row.situation));
        Fresh();
        Enter(row.situation);
        std::string states;
        for (const int id : commands) {
            const std::optional<SCommandState> state = m_doc->GetCommandState(id);
            ASSERT_TRUE(state.has_value()) << id;
            states += std::string(states.empty() ? "" : " ") + (state->enabled ? "E" : "-") +
                      (state->checked ? "C" : "-");
        }
        EXPECT_EQ(states, row.states);
    }
    // Numbers outside the table are not the document's.
    for (const int id : {0, 32772, 32777, 32784, 32794, 57605, 57608, 57669}) {
        EXPECT_FALSE(m_doc->GetCommandState(id).has_value()) << id;
        EXPECT_FALSE(m_doc->OnCommand(id)) << id;
    }
}

// What each command does: the page it shows, the zoom mode, the compare style, and the hint it sends
// (the compare style's also when it stays); a disabled command and a number of the compare range
// without a meaning do nothing.
TEST_F(DocumentCommands, EachCommandHasItsEffectAndHint) {
    const struct {
        const char* name;
        ESituation situation;
        int command;
        std::vector<int> hints;
        int currentPage;             // afterwards
        std::vector<int> shownPage;  // preview page numbers shown
        int zoomMode;
        bool filled;
        int align;
    } rows[] = {
        {"General", kA320OnDoorsZoomWidth, 32773, {1}, PAGE_GENERAL, {1}, 0, true, 1},
        {"Jet blast", kA320OnGeneral, 32774, {1}, PAGE_JET_BLAST, {5}, 1, true, 1},
        {"Doors", kA320OnGeneral, 32775, {1}, PAGE_DOORS, {2}, 1, true, 1},
        {"Service points", kA320OnGeneral, 32776, {1}, PAGE_SERVICE_POINTS, {3}, 1, true, 1},
        {"Service arrangement", kA320OnGeneral, 32791, {1}, PAGE_SERVICE_ARRANGEMENT, {4}, 1, true, 1},
        {"Jet blast without jet blast", kA320NoJetBlast, 32774, {}, PAGE_GENERAL, {}, 1, true, 1},
        {"Doors without doors", kA319NoJetBlast, 32775, {}, PAGE_GENERAL, {}, 1, true, 1},
        {"Jet blast in Compare", kCompare, 32774, {}, PAGE_GENERAL, {}, 1, true, 1},
        {"Doors of a helicopter", kHelicopter, 32775, {}, PAGE_HELICOPTER, {}, 1, true, 1},
        {"Zoom width", kA320OnGeneral, 32792, {2}, PAGE_GENERAL, {}, 0, true, 1},
        {"Zoom height", kA320OnDoorsZoomWidth, 32793, {2}, PAGE_DOORS, {}, 1, true, 1},
        {"Fill toggled", kCompare, 32785, {5}, PAGE_GENERAL, {}, 1, false, 1},
        {"Align main gear", kCompare, 32787, {5}, PAGE_GENERAL, {}, 1, true, 2},
        {"Align nose", kCompare, 32789, {5}, PAGE_GENERAL, {}, 1, true, 0},
        {"Align nose gear, as it was", kCompare, 32790, {5}, PAGE_GENERAL, {}, 1, true, 1},
        {"32786 of the compare range", kCompare, 32786, {}, PAGE_GENERAL, {}, 1, true, 1},
        {"32788 of the compare range", kCompare, 32788, {}, PAGE_GENERAL, {}, 1, true, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Fresh();
        Enter(row.situation);
        EXPECT_TRUE(m_doc->OnCommand(row.command));
        EXPECT_EQ(m_log.hints, row.hints);
        EXPECT_EQ(m_doc->m_nCurrentPage, row.currentPage);
        EXPECT_EQ(m_shownPages, row.shownPage);
        EXPECT_EQ(m_doc->m_nZoomMode, row.zoomMode);
        EXPECT_EQ(m_doc->Settings().m_bCompareFilled, row.filled);
        EXPECT_EQ(m_doc->m_nCompareAlign, row.align);
    }
}

// The fill toggled by its command is the user's setting: the next document starts with it.
TEST_F(DocumentCommands, ToggledFillIsKept) {
    Enter(kCompare);
    ASSERT_TRUE(m_doc->OnCommand(CZephraDoc::ID_COMPARE_FILLED));
    ASSERT_TRUE(m_doc->OnCommand(CZephraDoc::ID_COMPARE_FILLED));
    ASSERT_TRUE(m_doc->OnCommand(CZephraDoc::ID_COMPARE_FILLED));
    EXPECT_FALSE(CZephraDoc(*m_hive).Settings().m_bCompareFilled);
}

TEST_F(DocumentCommands, PrintAndPrinterSetupReachTheirOperations) {
    Enter(kA320OnGeneral);
    ASSERT_TRUE(m_doc->OnCommand(CZephraDoc::ID_FILE_PRINT));
    ASSERT_TRUE(m_doc->OnCommand(CZephraDoc::ID_FILE_PRINT_SETUP));
    EXPECT_EQ(m_printer.prints, 1);
    EXPECT_EQ(m_printer.setups, 1);
    EXPECT_TRUE(m_log.hints.empty());  // a cancelled setup changes nothing
}

TEST_F(DocumentCommands, HelpTopicOfEverySituation) {
    EXPECT_EQ(m_doc->GetHelpTopic(), std::nullopt);
    ASSERT_TRUE(m_doc->SelectObject(kA320, false));
    const std::pair<int, int> pages[] = {{PAGE_GENERAL, 103},
                                         {PAGE_JET_BLAST, 105},
                                         {PAGE_DOORS, 106},
                                         {PAGE_SERVICE_POINTS, 104},
                                         {PAGE_SERVICE_ARRANGEMENT, 107}};
    for (const auto& [page, topic] : pages) {
        m_doc->m_nCurrentPage = page;
        EXPECT_EQ(m_doc->GetHelpTopic(), topic) << page;
    }
    m_doc->m_bMouseOverTree = true;
    EXPECT_EQ(m_doc->GetHelpTopic(), 101);
    m_doc->SelectTab(CZephraDoc::TAB_COMPARE);
    EXPECT_EQ(m_doc->GetHelpTopic(), 100);
    m_doc->SelectTab(CZephraDoc::TAB_FILE);
    EXPECT_EQ(m_doc->GetHelpTopic(), 102);
    m_doc->SelectTab(CZephraDoc::TAB_OVERVIEW);
    m_doc->m_bMouseOverTree = false;
    ASSERT_TRUE(m_doc->SelectObject(kH135, false));
    EXPECT_EQ(m_doc->GetHelpTopic(), 103);
}

// F1 opens the help at most once a second by the program's clock, counted from 0 at the start: in
// the program's first second it opens nothing.
TEST_F(DocumentCommands, F1FollowsTheClock) {
    ASSERT_TRUE(m_doc->SelectObject(kA320, false));
    const struct {
        int clock;  // ms since the program started
        bool opens;
    } presses[] = {{0, false},   {999, false},  {1000, true}, {1999, false},
                   {2000, true}, {2400, false}, {5000, true}};
    for (const auto& press : presses) {
        SCOPED_TRACE(press.clock);
        m_now = milliseconds(press.clock);
        m_topics.clear();
        EXPECT_TRUE(m_doc->OnCommand(CZephraDoc::ID_HELP));
        EXPECT_EQ(m_topics, press.opens ? std::vector<int>{103} : std::vector<int>{});
    }
}

// With nothing selected outside the File tab and Compare, F1 opens nothing, and it still counts as
// the last F1.
TEST_F(DocumentCommands, F1WithNothingSelectedOpensNothing) {
    m_now = milliseconds(3000);
    m_doc->OnHelp();
    EXPECT_TRUE(m_topics.empty());
    ASSERT_TRUE(m_doc->SelectObject(kA320, false));
    m_now = milliseconds(3500);
    m_doc->OnHelp();
    EXPECT_TRUE(m_topics.empty());
    m_now = milliseconds(4000);
    m_doc->OnHelp();
    EXPECT_EQ(m_topics, std::vector<int>{103});
}

}  // namespace
