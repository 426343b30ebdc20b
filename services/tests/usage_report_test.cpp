/*
 * Tests CHvUsageReport on its own. Entry names join without regard to case, and counters stop at
 * the int limits. Merge needs equal workstation ids, then sums counters and appends times and
 * values. The JSON form round-trips, and the tests pin which malformed input ReadJson refuses,
 * leaving the report unchanged, and which it takes, reading missing or mistyped members as empty.
 */
#include "services/usage_report.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "services/json_member.h"

namespace {

using Hv::CHvUsageReport;
using Hv::UsageCounterEntry;
using Hv::UsageCustomEntry;
using Hv::UsageTimesEntry;

// Fails the calling test when the text is not valid JSON, but still returns the value.
Json::Value Parse(const std::string& text) {
    Json::Value value;
    EXPECT_TRUE(ParseJsonText(text, value)) << text;
    return value;
}

// Two logins on one platform make one entry with two times; every list has content for the merge
// and JSON checks.
CHvUsageReport SampleReport(const std::string& id) {
    CHvUsageReport report;
    report.SetWorkstationId(id);
    report.SetLastSend(1700000000);
    report.AddLogin("Linux::x86_64::6", 1700000100);
    report.AddLogin("Linux::x86_64::6", 1700090000);
    report.AddToolUse("Measure", 1700000200);
    report.AddCustomValue("LibVer", "012/4", false);
    report.AddCounter("Print", 2);
    report.AddCounter("Obj::A320-200::Airbus A320", 5);
    return report;
}

TEST(UsageReportTest, AddOperationsJoinNamesWithoutRegardToCase) {
    CHvUsageReport report;
    report.AddCounter("Print", 1);
    report.AddCounter("Print", 1);
    report.AddCounter("PRINT", 1);
    // The first spelling is kept, and all three adds land on it.
    EXPECT_EQ(report.Counters(), (std::vector<UsageCounterEntry>{{"Print", 3}}));

    report.AddCustomValue("WinXP", "No", false);
    report.AddCustomValue("WinXP", "No", false);
    report.AddCustomValue("winxp", "NO", true);  // the entry keeps its own flag: no second value
    // An entry first added with the dupes flag keeps equal values, so a later add without the flag
    // still appends.
    report.AddCustomValue("Dupes", "No", true);
    report.AddCustomValue("Dupes", "No", false);
    EXPECT_EQ(report.Custom(),
              (std::vector<UsageCustomEntry>{{"WinXP", false, {"No"}}, {"Dupes", true, {"No", "No"}}}));

    report.AddLogin("Linux::x", 5);
    report.AddLogin("LINUX::X", 5);
    report.AddToolUse("t", 1);
    // Equal times are both kept.
    EXPECT_EQ(report.Logins(), (std::vector<UsageTimesEntry>{{"Linux::x", {5, 5}}}));
    EXPECT_EQ(report.ToolUses(), (std::vector<UsageTimesEntry>{{"t", {1}}}));
}

TEST(UsageReportTest, CountersStopAtTheIntLimits) {
    CHvUsageReport report;
    report.AddCounter("Print", INT_MAX - 1);
    report.AddCounter("Print", 5);
    report.AddCounter("Down", INT_MIN + 1);
    report.AddCounter("Down", -5);
    // Sums past the limits stop at INT_MAX and INT_MIN instead of wrapping.
    EXPECT_EQ(report.Counters(), (std::vector<UsageCounterEntry>{{"Print", INT_MAX}, {"Down", INT_MIN}}));
    CHvUsageReport other;
    other.AddCounter("print", 7);
    // Merge uses the same saturating sum.
    ASSERT_TRUE(report.Merge(other));
    EXPECT_EQ(report.Counters()[0].count, INT_MAX);
}

TEST(UsageReportTest, MergeNeedsTheSameWorkstationId) {
    const CHvUsageReport a = SampleReport("A");
    CHvUsageReport b = SampleReport("B");
    const CHvUsageReport bBefore = b;
    // A refused merge changes nothing.
    EXPECT_FALSE(b.Merge(a));
    EXPECT_EQ(b.Counters(), bBefore.Counters());
    EXPECT_EQ(b.Logins(), bBefore.Logins());

    CHvUsageReport lower = SampleReport("a");
    EXPECT_FALSE(lower.Merge(a)) << "ids compare with case";
    CHvUsageReport withId = SampleReport("A");
    EXPECT_FALSE(withId.Merge(SampleReport(""))) << "an empty other id differs";

    CHvUsageReport empty;
    empty.SetFilePath("/kept/path.rpt");
    // An empty receiver takes the other report's id and entries but keeps its own file path.
    ASSERT_TRUE(empty.Merge(a));
    EXPECT_EQ(empty.GetWorkstationId(), "A");
    EXPECT_EQ(empty.GetFilePath(), "/kept/path.rpt");
    EXPECT_EQ(empty.Logins(), a.Logins());
    EXPECT_EQ(empty.ToolUses(), a.ToolUses());
    EXPECT_EQ(empty.Custom(), a.Custom());
    EXPECT_EQ(empty.Counters(), a.Counters());
}

TEST(UsageReportTest, MergeAddsEntriesAndKeepsTheLaterLastSend) {
    CHvUsageReport file = SampleReport("A");
    CHvUsageReport run = SampleReport("A");
    run.SetLastSend(1600000000);
    run.AddCustomValue("LibVer", "013/1", false);
    ASSERT_TRUE(file.Merge(run));
    // The run's earlier LastSend does not replace the file's later one.
    EXPECT_EQ(file.GetLastSend(), 1700000000);
    // Counts add up: 2+2 and 5+5.
    EXPECT_EQ(file.Counters(),
              (std::vector<UsageCounterEntry>{{"Print", 4}, {"Obj::A320-200::Airbus A320", 10}}));
    // Two times on each side give four.
    EXPECT_EQ(file.Logins()[0].times.size(), 4u);
    // The distinct version value is appended to the existing entry.
    EXPECT_EQ(file.Custom(), (std::vector<UsageCustomEntry>{{"LibVer", false, {"012/4", "013/1"}}}));
    run.SetLastSend(1800000000);
    ASSERT_TRUE(file.Merge(run));
    EXPECT_EQ(file.GetLastSend(), 1800000000);
}

TEST(UsageReportTest, JsonFormOfAnEmptyAndOfAFullReport) {
    Json::Value empty;
    CHvUsageReport().WriteJson(empty);
    // Seven members, listed in the order getMemberNames gives.
    EXPECT_EQ(empty.getMemberNames(), (std::vector<std::string>{"Counters", "Custom", "Guid", "LastSend",
                                                                "Logins", "ToolUses", "VER"}));
    EXPECT_EQ(empty["VER"].asInt(), 1);
    for (const char* list : {"Logins", "ToolUses", "Custom", "Counters"}) {
        // An empty list is an object holding only Num 0.
        EXPECT_EQ(empty[list], Parse(R"({"Num": 0})")) << list;
    }

    Json::Value full;
    CHvUsageReport report = SampleReport("{G}");
    // Together with the two sample counters, eleven more make 13, with c10 last at index 12.
    for (int i = 0; i < 11; ++i) {
        report.AddCounter("c" + std::to_string(i), i);
    }
    report.WriteJson(full);
    EXPECT_EQ(full["Logins"],
              Parse(R"({"Num": 1, "0_Platform": "Linux::x86_64::6", "0_Times": [1700000100, 1700090000]})"));
    EXPECT_EQ(full["ToolUses"], Parse(R"({"Num": 1, "0_Tool": "Measure", "0_Times": [1700000200]})"));
    EXPECT_EQ(full["Custom"],
              Parse(R"({"Num": 1, "0_Name": "LibVer", "0_Dupes": false, "0_Vals": ["012/4"]})"));
    EXPECT_EQ(full["Counters"]["Num"].asInt(), 13);
    EXPECT_EQ(full["Counters"]["12_Name"].asString(), "c10");
    EXPECT_EQ(full["Counters"]["12_Ct"].asInt(), 10);

    CHvUsageReport back;
    // Reading the written form back gives the same report.
    ASSERT_TRUE(back.ReadJson(full));
    EXPECT_EQ(back.GetWorkstationId(), "{G}");
    EXPECT_EQ(back.GetLastSend(), 1700000000);
    EXPECT_EQ(back.Logins(), report.Logins());
    EXPECT_EQ(back.ToolUses(), report.ToolUses());
    EXPECT_EQ(back.Custom(), report.Custom());
    EXPECT_EQ(back.Counters(), report.Counters());
}

TEST(UsageReportTest, ReadingTakesWhatIsThereAndRefusesWhatNoWriterMakes) {
    struct Case {
        const char* name;
        const char* json;
        bool reads;
    };
    const Case cases[] = {
        {"version 2", R"({"VER": 2, "Guid": "new"})", false},
        {"no version", R"({"Guid": "new"})", true},
        {"version as text", R"({"VER": "9", "Guid": "new"})", true},
        {"huge Num", R"({"Counters": {"Num": 2147483647}})", false},
        {"Num above members", R"({"Logins": {"Num": 3, "0_Platform": "p"}})", false},
        {"negative Num", R"({"Logins": {"Num": -4}})", true},
        {"not an object", R"([1, 2])", false},
        {"wrong member types", R"({"LastSend": "x", "Guid": 5, "Logins": [], "Custom": 3,
            "Counters": {"Num": "2", "0_Name": 1}})",
         true},
    };
    for (const Case& c : cases) {
        CHvUsageReport report = SampleReport("old");
        const CHvUsageReport before = report;
        EXPECT_EQ(report.ReadJson(Parse(c.json)), c.reads) << c.name;
        // A refused read leaves the earlier content in place.
        if (!c.reads) {
            EXPECT_EQ(report.GetWorkstationId(), "old") << c.name;
            EXPECT_EQ(report.Counters(), before.Counters()) << c.name;
        }
    }
    // For the mistyped case, a LastSend or Guid of the wrong type keeps the old value, while lists
    // of the wrong type are emptied.
    CHvUsageReport typed = SampleReport("old");
    ASSERT_TRUE(typed.ReadJson(Parse(cases[7].json)));
    EXPECT_EQ(typed.GetLastSend(), 1700000000) << "a LastSend of another type leaves it";
    EXPECT_EQ(typed.GetWorkstationId(), "old");
    EXPECT_TRUE(typed.Logins().empty());
    EXPECT_TRUE(typed.Counters().empty());
}

TEST(UsageReportTest, MissingEntryMembersReadAsEmpty) {
    CHvUsageReport report;
    ASSERT_TRUE(report.ReadJson(Parse(R"({"Logins": {"Num": 2, "0_Platform": "p", "0_Times": [1, 2]},
        "Custom": {"Num": 1}, "Counters": {"Num": 2, "1_Name": "x", "1_Ct": 3, "0_Ct": 4.5}})")));
    // Num 2 yields two entries although only index 0 has members; the missing entry reads as an
    // empty name with no times.
    EXPECT_EQ(report.Logins(), (std::vector<UsageTimesEntry>{{"p", {1, 2}}, {"", {}}}));
    EXPECT_EQ(report.Custom(), (std::vector<UsageCustomEntry>{{"", false, {}}}));
    // Entry 0 has no name and a non-integer count, and reads as an empty name with count 0.
    EXPECT_EQ(report.Counters(), (std::vector<UsageCounterEntry>{{"", 0}, {"x", 3}}));
}

TEST(UsageReportTest, FileEntriesOfEqualNamesStayAsRead) {
    CHvUsageReport report;
    ASSERT_TRUE(report.ReadJson(
        Parse(R"({"Counters": {"Num": 2, "0_Name": "Print", "0_Ct": 1, "1_Name": "PRINT", "1_Ct": 2}})")));
    // Entries read from a file are not joined by case.
    EXPECT_EQ(report.Counters().size(), 2u);
    report.AddCounter("print", 5);
    // An add goes to the first matching name, so 1+5 gives 6.
    EXPECT_EQ(report.Counters(), (std::vector<UsageCounterEntry>{{"Print", 6}, {"PRINT", 2}}));
}

TEST(UsageReportTest, ClearEntriesKeepsPathLastSendAndId) {
    CHvUsageReport report = SampleReport("A");
    report.SetFilePath("/f.rpt");
    report.ClearEntries();
    EXPECT_TRUE(report.Logins().empty() && report.ToolUses().empty() && report.Custom().empty() &&
                report.Counters().empty());
    EXPECT_EQ(report.GetFilePath(), "/f.rpt");
    EXPECT_EQ(report.GetLastSend(), 1700000000);
    EXPECT_EQ(report.GetWorkstationId(), "A");
}

}  // namespace
