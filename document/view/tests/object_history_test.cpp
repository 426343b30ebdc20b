// The object history from small histories written here: version windows, rows, sorting, duplicates
// and the written text with its styles; the rich-text view and its links.
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFragment>
#include <QTextLayout>
#include <cstdlib>

#include "document/view/obj_history_dlg.h"
#include "document/view/object_history.h"
#include "document/view/rtf_view_ctrl.h"
#include "document/view/tests/view_test_support.h"
#include "platform/registry/testing/in_memory_hive.h"
#include "platform/shell/shell_open.h"
#include "platform/shell/testing/opener_peer.h"
#include "services/app_environment.h"
#include "vehicles/library/data_airplane.h"

namespace {

constexpr double k05Mar2018 = 43164.0;
constexpr double k01Jun2017 = 42887.0;
constexpr double k01Jan2016 = 42370.0;

COleDateValue Date(double days) {
    return COleDateValue{days, COleDateValue::kValid};
}

SLibraryHistory TwoVersions() {
    SLibraryHistory history;
    history.Releases.push_back({3, 12, "", 0, Date(k05Mar2018), ""});
    history.Releases.push_back({3, 11, "a", 0, Date(k01Jun2017), ""});
    history.Changes.push_back(
        {Date(k01Jan2016), "t1", "Engine data from the type sheet", "Thrust figures", "K7", 0, 0});
    return history;
}

CSODefObjectInfo Header(unsigned id, const std::string& name, const std::string& title) {
    CSODefObjectInfo header;
    header.Handle = CVehHandle(id);
    header.Name = name;
    header.Title = title;
    header.Flags = 1;  // airplane
    header.Status = 2;
    return header;
}

SSODefRevision Revision(std::uint32_t number, double date, const std::string& source,
                        std::vector<SSODefRevisionItem> items) {
    SSODefRevision revision;
    revision.Version = number;
    revision.Date = Date(date);
    revision.Text = source;
    revision.Date2.m_status = COleDateValue::kInvalid;
    revision.Items = std::move(items);
    return revision;
}

SSODefRevisionItem Item(int kind, const std::string& text, std::uint16_t flags = 0,
                        const std::string& key = "") {
    SSODefRevisionItem item;
    item.Code1 = static_cast<std::uint8_t>(kind);
    item.Value = flags;
    item.Text1 = key;
    item.Text2 = text;
    return item;
}

// The runs as one string, each run preceded by its style: "[B]", "[I]", "[U]" or "[P]".
std::string RunsToTaggedText(const std::vector<SStyledRun>& runs) {
    std::string text;
    for (const SStyledRun& run : runs) {
        std::string tag;
        if (run.style & SStyledRun::kBold) {
            tag += "B";
        }
        if (run.style & SStyledRun::kItalic) {
            tag += "I";
        }
        if (run.style & SStyledRun::kUnderline) {
            tag += "U";
        }
        text += "[" + (tag.empty() ? std::string("P") : tag) + "]" + run.text;
    }
    return text;
}

std::string Written(SLibraryHistory history, const std::vector<CSODefObjectInfo>& headers) {
    CObjHistoryBuilder builder(history, headers);
    return RunsToTaggedText(WriteObjectHistory(builder.Build(), headers).runs);
}

TEST(ObjectHistory, OneCorrectionInTheNewestVersion) {
    CSODefObjectInfo header = Header(1006, "A320-200", "A320");
    header.Revisions.push_back(
        Revision(3, k05Mar2018 - 10, "Maker's manual", {Item(2, "Wing span corrected")}));
    const std::vector<CSODefObjectInfo> headers{header};
    EXPECT_EQ(Written(TwoVersions(), headers),
              "[B]Library 3.012 - 05 March 2018\n[U]Corrected data\n[P]    Wing span corrected\n"
              "[B]\nData source:\n[I]Maker's manual\n");
    SLibraryHistory history = TwoVersions();
    const SObjHistoryText text = WriteObjectHistory(CObjHistoryBuilder(history, headers).Build(), headers);
    EXPECT_EQ(text.caption, "Source / Revision information - A320 A320-200");
}

TEST(ObjectHistory, TwoObjectsNameEachChangeAndTheirSources) {
    CSODefObjectInfo a = Header(1006, "A320-200", "A320");
    a.Revisions.push_back(Revision(3, k05Mar2018 - 10, "Manual A", {Item(2, "Span")}));
    CSODefObjectInfo b = Header(1008, "737-800", "B737");
    b.Revisions.push_back(Revision(3, k05Mar2018 - 5, "Manual B", {Item(2, "Length")}));
    EXPECT_EQ(Written(TwoVersions(), {a, b}),
              "[B]Library 3.012 - 05 March 2018\n[U]Corrected data\n"
              "[P]    A320-200\n        Span\n[I]\tSource: Manual A\n[P]    737-800\n        Length\n"
              "[B]\nData sources:\n[P]A320-200: [I]Manual A\n[P]737-800: [I]Manual B\n");
}

TEST(ObjectHistory, EqualChangesArePrintedOnce) {
    CSODefObjectInfo a = Header(1006, "A320-200", "A320");
    a.Revisions.push_back(
        Revision(3, k05Mar2018 - 10, "Manual", {Item(1, "Doors added"), Item(1, "Doors added")}));
    const std::string text = Written(TwoVersions(), {a});
    EXPECT_EQ(text.find("Doors added"), text.rfind("Doors added")) << text;
    EXPECT_NE(text.find("[P]    Doors added\n"), std::string::npos);
    // A real change text reading "REMOVED" is printed like any other.
    CSODefObjectInfo b = Header(1006, "A320-200", "A320");
    b.Revisions.push_back(Revision(3, k05Mar2018 - 10, "Manual", {Item(1, "REMOVED")}));
    EXPECT_NE(Written(TwoVersions(), {b}).find("[P]    REMOVED\n"), std::string::npos);
}

TEST(ObjectHistory, OldestVersionNewObjectOnlyForRevisionOne) {
    for (const std::uint32_t number : {1u, 2u}) {
        CSODefObjectInfo a = Header(1006, "A320-200", "A320");
        a.Revisions.push_back(Revision(number, k01Jun2017 - 100, "First data", {}));
        const std::string text = Written(TwoVersions(), {a});
        if (number == 1) {
            EXPECT_NE(text.find("[B]Library 3.011a - 01 June 2017\n[U]New objects\n"), std::string::npos)
                << text;
        } else {
            EXPECT_EQ(text.find("New objects"), std::string::npos) << text;
            EXPECT_EQ(text.rfind("[P]No changes have been made to this object\n", 0), 0u) << text;
        }
    }
    // In a newer version a revision without items is a new object whatever its number.
    CSODefObjectInfo a = Header(1006, "A320-200", "A320");
    a.Revisions.push_back(Revision(4, k05Mar2018 - 1, "Data", {}));
    EXPECT_NE(Written(TwoVersions(), {a}).find("New objects"), std::string::npos);
}

TEST(ObjectHistory, HiddenItemsAndKeyOnlyChanges) {
    CSODefObjectInfo a = Header(1006, "A320-200", "A320");
    a.Revisions.push_back(
        Revision(3, k05Mar2018 - 10, "Manual",
                 {Item(2, "Never shown", 0x80), Item(1, "", 0, "K7"), Item(1, "", 0, "K8")}));
    const std::string text = Written(TwoVersions(), {a});
    EXPECT_EQ(text.find("Never shown"), std::string::npos);
    EXPECT_NE(text.find("[U]Added data\n[P]    Engine data from the type sheet\n    Thrust figures\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("Corrected data"), std::string::npos);
}

TEST(ObjectHistory, VersionWindowIsInWholeDays) {
    SLibraryHistory history;
    history.Releases.push_back({3, 5, "", 0, Date(100.25), ""});
    history.Releases.push_back({3, 4, "", 0, Date(50.0), ""});
    std::vector<SSODefRevision> revisions;
    for (const double day : {50.0, 50.5, 101.0, 101.5}) {
        revisions.push_back(Revision(2, day, "", {}));
        SSODefLibChange change;
        change.Date = Date(day);
        history.Changes.push_back(change);
    }
    SSODefLibRelease version;
    COleDateValue next;
    bool last = false;
    ASSERT_TRUE(history.NextVersion(true, version, next, last));
    EXPECT_FALSE(last);
    std::vector<SSODefRevision> selected;
    ASSERT_TRUE(SelectRevisions(revisions, next, version.Date, selected));
    ASSERT_EQ(selected.size(), 2u);
    EXPECT_EQ(selected[0].Date.m_date, 50.5);
    EXPECT_EQ(selected[1].Date.m_date, 101.0);
    // The library's own change entries are selected by the same whole-day window.
    std::vector<SSODefLibChange> entries;
    ASSERT_TRUE(history.SelectEntries(next, version.Date, entries));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].Date.m_date, 50.5);
    EXPECT_EQ(entries[1].Date.m_date, 101.0);
    EXPECT_FALSE(history.SelectEntries(Date(101.2), Date(101.4), entries));  // within one day
    EXPECT_TRUE(entries.empty());
    ASSERT_TRUE(history.NextVersion(false, version, next, last));
    EXPECT_TRUE(last);
    EXPECT_NEAR(next.m_date, 2.0423, 1e-4);  // 1 January 1900 01:01:01
    EXPECT_FALSE(history.NextVersion(false, version, next, last));
}

TEST(ObjectHistory, KindOrderAndSourceOnlyOnAChangeOfObject) {
    CSODefObjectInfo a = Header(1006, "A320-200", "A320");
    a.Revisions.push_back(Revision(3, k05Mar2018 - 10, "Manual A", {Item(2, "Span"), Item(2, "Wheel base")}));
    CSODefObjectInfo b = Header(1008, "737-800", "B737");
    b.Revisions.push_back(Revision(3, k05Mar2018 - 5, "Manual B", {Item(1, "Doors")}));
    const std::string text = Written(TwoVersions(), {a, b});
    EXPECT_LT(text.find("Added data"), text.find("Corrected data"));
    // B's added row comes first and is followed by A's rows: one source line for B, none after A's
    // last row of the version, none between A's two rows.
    EXPECT_EQ(text.find("Source: Manual A"), std::string::npos) << text;
    EXPECT_NE(text.find("[I]\tSource: Manual B\n"), std::string::npos) << text;
}

TEST(ObjectHistory, RowKindsAndSourceTexts) {
    struct Case {
        std::uint64_t flags;
        std::uint16_t status;
        int kind;
    };
    const Case cases[] = {{1, 2, 1},   {1, 3, 2}, {1, 6, 3}, {1, 11, 8}, {1, 5, 9},
                          {1, 12, 10}, {1, 7, 0}, {2, 2, 4}, {4, 0, 5},  {8, 0, 6}};
    for (const Case& c : cases) {
        CSODefObjectInfo header;
        header.Flags = c.flags;
        header.Status = c.status;
        EXPECT_EQ(HistoryRowKind(header), c.kind) << c.flags << "/" << c.status;
    }
    SSODefRevision revision = Revision(1, 0, "Type sheet", {});
    revision.Date2 = Date(42430.0);  // 1 March 2016
    EXPECT_EQ(GetRevisionSourceText(revision), "Type sheet, Mar 2016");
    revision.Date2 = Date(10.0);  // 1900: no date
    EXPECT_EQ(GetRevisionSourceText(revision), "Type sheet");
    EXPECT_EQ(FormatReleaseDate(Date(k05Mar2018)), "05 March 2018");
}

TEST(ObjectHistory, NoHistoryTellsSo) {
    const std::vector<CSODefObjectInfo> two{Header(1, "a", "b"), Header(2, "c", "d")};
    EXPECT_EQ(Written(SLibraryHistory(), two), "[P]No changes have been made to any of these object\n");
}

// --- Rich-text view ----------------------------------------------------------------------------

class RecordingLauncher : public shell::ILauncher {
public:
    shell::SLaunch Launch(const std::vector<std::string>& argv, shell::EndHandler) override {
        launched.push_back(argv.back());
        if (!failure.empty()) {
            return {shell::SLaunch::EOutcome::kFailed, failure};
        }
        return {};
    }
    std::vector<std::string> launched;
    std::string failure;  // why the desktop cannot open anything; "" when it can
};

TEST(RtfView, StylesApplyToTheAppendedPieceOnly) {
    view_test::TestApplication();
    CRtfViewCtrl view;
    view.SetBold(true);
    view.AppendText("a");
    view.SetBold(false);
    view.AppendText("b");
    const QTextBlock block = view.document()->firstBlock();
    std::vector<std::pair<QString, bool>> fragments;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        fragments.emplace_back(it.fragment().text(), it.fragment().charFormat().fontWeight() == QFont::Bold);
    }
    EXPECT_EQ(fragments, (std::vector<std::pair<QString, bool>>{{"a", true}, {"b", false}}));
    EXPECT_TRUE(view.isReadOnly());

    // Clear empties the text but keeps the style being written, unlike Reset.
    view.SetItalic(true);
    view.Clear();
    EXPECT_TRUE(view.toPlainText().isEmpty());
    view.AppendText("c");
    EXPECT_EQ(view.toPlainText(), "c");
    EXPECT_TRUE(view.document()->firstBlock().begin().fragment().charFormat().fontItalic());
    view.Reset();
    EXPECT_TRUE(view.toPlainText().isEmpty());
    view.AppendText("d");
    EXPECT_FALSE(view.document()->firstBlock().begin().fragment().charFormat().fontItalic());
    EXPECT_FALSE(view.openLinks());
}

TEST(RtfView, CaseLinksOpenTheSupportPage) {
    view_test::TestApplication();
    auto launcher = std::make_shared<RecordingLauncher>();
    shell::ShellOpener shell;
    shell.SetLauncher(launcher);
    shell::SShellOpenerPeer::SetLogSink(shell, [](const std::string&) {});
    CRtfViewCtrl view;
    view.SetShell(&shell);
    std::vector<std::string> explained;
    view.SetExplanationShower(
        [&](const std::string& text, const std::string&) { explained.push_back(text); });
    view.AddLinkText("glossary", "Explained");
    EXPECT_EQ(view.HandleLink("Case 1234"), 0);  // no support host configured
    view.SetSupportHost("support.example.org");
    EXPECT_EQ(view.HandleLink("Case 1234"), 1);
    for (const char* text : {"case x", "case 0", "casebook", "case 1234567890", "CASE"}) {
        EXPECT_EQ(view.HandleLink(text), 0) << text;
    }
    EXPECT_EQ(launcher->launched, std::vector<std::string>{"https://support.example.org/default.asp?1234"});
    EXPECT_EQ(view.HandleLink("unknown"), 0);
    EXPECT_TRUE(explained.empty());
    view.HandleLink("glossary");
    EXPECT_EQ(explained, std::vector<std::string>{"Explained"});

    // A case page the desktop cannot open is told, with the desktop's reason.
    std::vector<std::string> told;
    shell.SetTeller([&told](const std::string& text) { told.push_back(text); });
    launcher->failure = "xdg-open has no method available to open it (exit status 3).";
    EXPECT_EQ(view.HandleLink("Case 77"), 0);
    EXPECT_EQ(told, std::vector<std::string>{"Can not open the support case:\n"
                                             "https://support.example.org/default.asp?77\n\n" +
                                             launcher->failure});

    auto hive = settings::CreateInMemoryHive();
    settings::Key key;
    hive->CreateKey(GetAppRegistryKey(), key);
    key.WriteString(CRtfViewCtrl::kSupportHostValue, "evil.example/x?y");
    EXPECT_EQ(CRtfViewCtrl::ReadSupportHost(*hive), "");
    key.WriteString(CRtfViewCtrl::kSupportHostValue, "cases.example.com");
    EXPECT_EQ(CRtfViewCtrl::ReadSupportHost(*hive), "cases.example.com");
}

TEST(ObjHistoryDialog, WritesTheHistoryOfTheSelection) {
    view_test::TestApplication();
    auto object = std::make_shared<CSODefDataAirplane>();
    object->m_objectInfo = Header(1006, "A320-200", "A320");
    object->m_objectInfo.Revisions.push_back(Revision(3, k05Mar2018 - 10, "Manual", {Item(2, "Span")}));
    CObjHistoryDlg dialog;
    dialog.m_selection = {object};
    dialog.SetHistorySource([](SSODefLibHistory& history) {
        history = TwoVersions();
        return true;
    });
    dialog.InitDialog();
    EXPECT_EQ(dialog.windowTitle(), "Source / Revision information - A320 A320-200");
    EXPECT_TRUE(
        dialog.View().toPlainText().startsWith("Library 3.012 - 05 March 2018\nCorrected data\n    Span\n"));
    dialog.show();
    dialog.resize(600, 400);
    QApplication::processEvents();
    EXPECT_EQ(dialog.View().size(), QSize(580, 350));
    dialog.close();
}

// A source text longer than the window is wide wraps inside it: the view needs no horizontal
// scroll bar, and the source takes more than one line, at any width the window is given.
TEST(ObjHistoryDialog, ALongSourceLineWrapsInsideTheWindow) {
    view_test::TestApplication();
    auto object = std::make_shared<CSODefDataAirplane>();
    object->m_objectInfo = Header(1006, "A320-200", "A320");
    const std::string source =
        "Airport planning manual, revision 42 of the maker, chapter 2 (airplane description), section 2.3 "
        "(ground clearances), figures 2-3-1 to 2-3-4, read off the charts at full and empty weight";
    object->m_objectInfo.Revisions.push_back(Revision(3, k05Mar2018 - 10, source, {Item(2, "Span")}));
    CObjHistoryDlg dialog;
    dialog.m_selection = {object};
    dialog.SetHistorySource([](SSODefLibHistory& history) {
        history = TwoVersions();
        return true;
    });
    dialog.show();
    for (const int width : {600, 340}) {
        SCOPED_TRACE(width);
        dialog.resize(width, 400);
        QApplication::processEvents();
        const CRtfViewCtrl& view = dialog.View();
        EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);
        const QTextBlock block = view.document()->find(QString::fromStdString(source.substr(0, 20))).block();
        ASSERT_TRUE(block.isValid());
        EXPECT_GT(block.layout()->lineCount(), 1);
        if (const char* dir = std::getenv("ZEPHRA_PNG_OUT")) {
            dialog.grab().save(QString("%1/history_%2.png").arg(dir).arg(width));
        }
    }
    dialog.close();
}

}  // namespace
