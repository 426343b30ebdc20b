// The tool on crafted libraries, as a real process: tables without keys, 150,000 rows whose headers do
// not read (each to be dropped from the in-memory lists) and 25,000 text references into a text table
// of 125,000 rows without a key; a header of 1 MB named by 300,000 rows, one of 32 MB by 100,000; definitions
// whose compressed blocks claim 4 GB each. Such a library keeps the reader busy for minutes when a row costs
// a walk of the whole copy, a shared value is read once per row or a claimed size is taken at its word; it
// must list within a bound that a bounded read keeps far below.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <string>

#include "testing/program_run.h"
#include "tools/zph-lib/library_build.h"
#include "tools/zph-lib/testing/sample_source.h"
#include "tools/zph-lib/tests/zphlib_test_util.h"
#include "vehicles/library/db_reader.h"
#include "vehicles/library/sqlite_wrapper.h"

namespace zphlib_test {
namespace {

// How long the tool may read a crafted library. Read as it should be, each takes seconds (tens of
// them under the sanitizers on a busy machine); the faults they provoke (a walk of the whole copy
// per row, a definition read whole) take many minutes.
constexpr std::chrono::minutes kToolDeadline{5};

// The tool run as the tests start every program (testing/program_run.h), its errors with its output.
test_process::SProgramRun RunTool(const std::vector<std::string>& arguments) {
    return test_process::CProgramRun().Run(ZPHLIB_PROGRAM, arguments, true, kToolDeadline);
}

TEST(CraftedLibrary, ListsWithinSecondsAndWithoutTheRejectedRows) {
    CTempFolder folder;
    SBuildSummary summary;
    std::string error;
    ASSERT_TRUE(BuildLibrary({SampleLibrarySource(), folder.Path(), false, ""}, summary, error)) << error;
    const fs::path library = folder.Path() / CSODefDBReader::kLibraryFileName;
    {
        CQMSQLite db;
        ASSERT_TRUE(db.Open(library.string(), {}, ESQLiteOpenMode::kReadWrite)) << db.GetErrorText();
        const auto rows = [](int count) {
            return "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < " +
                   std::to_string(count) + ") ";
        };
        // X rows: headers that do not read, to be dropped. Y rows: hidden objects (filter 1) with a
        // header that reads and a group text to be looked up.
        ASSERT_GE(
            db.Exec(
                "CREATE TABLE o2 AS SELECT * FROM tObjData; DROP TABLE tObjData;"
                "ALTER TABLE o2 RENAME TO tObjData;"
                "CREATE TABLE a2 AS SELECT * FROM tAttribData_1; DROP TABLE tAttribData_1;"
                "ALTER TABLE a2 RENAME TO tAttribData_1;"
                "CREATE TABLE t2 AS SELECT * FROM tTexts; DROP TABLE tTexts;"
                "ALTER TABLE t2 RENAME TO tTexts;" +
                rows(150000) + "INSERT INTO tObjData(fObjId, fHead) SELECT 'X' || i, x'00' FROM r;" +
                rows(150000) + "INSERT INTO tAttribData_1(fObjId, fFilter) SELECT 'X' || i, 0 FROM r;" +
                rows(25000) +
                "INSERT INTO tObjData(fObjId, fHead) SELECT 'Y' || i, (SELECT fHead FROM tObjData "
                "WHERE fObjId='1006') FROM r;" +
                rows(25000) +
                "INSERT INTO tAttribData_1(fObjId, fFilter, f134) SELECT 'Y' || i, 1, '##' || (900000 + i) "
                "FROM r;" +
                rows(125000) +
                "INSERT INTO tTexts(fTextId, fText_en) SELECT 900000 + i, 'text ' || i FROM r;"),
            0)
            << db.GetErrorText();
    }
    // A few seconds where every row is read once; many minutes where each costs a walk of the copy.
    const test_process::SProgramRun run = RunTool({"tree", library.string()});
    ASSERT_TRUE(run.ended) << "still reading the library after " << kToolDeadline.count() << " minutes";
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.output.substr(0, 2000);
    EXPECT_NE(run.output.find("A320-200  [1006]"), std::string::npos) << run.output.substr(0, 2000);
    EXPECT_EQ(run.output.find("X1"), std::string::npos) << "a rejected row is listed";
}

// A built sample library, unencrypted, with `change` (SQL) made to it; its folder.
void BuildChangedLibrary(const fs::path& folder, const std::string& change) {
    SBuildSummary summary;
    std::string error;
    ASSERT_TRUE(BuildLibrary({SampleLibrarySource(), folder, false, ""}, summary, error)) << error;
    CQMSQLite db;
    ASSERT_TRUE(
        db.Open((folder / CSODefDBReader::kLibraryFileName).string(), {}, ESQLiteOpenMode::kReadWrite))
        << db.GetErrorText();
    ASSERT_GE(db.Exec(change), 0) << db.GetErrorText();
}

// A keyless attribute table naming the A320 in `rows` more rows, its header grown by `bytes`.
std::string SharedHeaderChange(int bytes, int rows) {
    return "UPDATE tObjData SET fHead = CAST(fHead || zeroblob(" + std::to_string(bytes) +
           ") AS BLOB) WHERE fObjId='1006';"
           "CREATE TABLE a2 AS SELECT * FROM tAttribData_1; DROP TABLE tAttribData_1;"
           "ALTER TABLE a2 RENAME TO tAttribData_1;"
           "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < " +
           std::to_string(rows) +
           ") INSERT INTO tAttribData_1 SELECT a.* FROM tAttribData_1 a, r WHERE a.fObjId='1006'";
}

// A crafted library that the tool lists within seconds, and what the listing holds.
struct SCraftedCase {
    const char* name;
    std::string change;     // SQL made to the sample library
    const char* listed;     // an entry of the listing
    const char* notListed;  // not in the listing ("" for none)
    friend void PrintTo(const SCraftedCase& row, std::ostream* out) { *out << row.name; }
};

const SCraftedCase kCraftedCases[] = {
    // A header just within its bound, named by 300,000 rows: read once, listed once (not once per row).
    {"HeaderAtItsBoundNamedByManyRows", SharedHeaderChange(1000000, 300000), "A320-200  [1006]", ""},
    // A 32 MB header, named by 100,000 rows: past its bound, not read at all; the A320 is not listed.
    {"LargeHeaderNamedByManyRows", SharedHeaderChange(33554432, 100000), "A319-100  [1005]", "[1006]"},
    // Three airplanes whose stored blocks claim 4,000,000,000 bytes from 4,000,000 packed bytes (as
    // much as deflate could give): refused before anything is allocated.
    {"BlocksClaimingFourGigabytes",
     "UPDATE tObjData SET fData = CAST(x'BC23010002' || x'00286BEE' || x'00093D00' || randomblob(4000000) "
     "AS BLOB) WHERE fObjId IN (SELECT fObjId FROM tAttribData_1 WHERE fObjId<>'1006' AND f134<>'' "
     "LIMIT 3)",
     "A320-200  [1006]", ""},
};

class CraftedLibraryListing : public ::testing::TestWithParam<SCraftedCase> {};

TEST_P(CraftedLibraryListing, WithinSeconds) {
    CTempFolder folder;
    BuildChangedLibrary(folder.Path(), GetParam().change);
    const test_process::SProgramRun run = RunTool({"tree", folder.Path().string()});
    ASSERT_TRUE(run.ended) << "still reading the library after " << kToolDeadline.count() << " minutes";
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.output.substr(0, 2000);
    EXPECT_NE(run.output.find(GetParam().listed), std::string::npos) << run.output.substr(0, 2000);
    if (GetParam().notListed[0] != '\0') {
        EXPECT_EQ(run.output.find(GetParam().notListed), std::string::npos) << run.output.substr(0, 2000);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CraftedLibraryListing, ::testing::ValuesIn(kCraftedCases),
                         [](const ::testing::TestParamInfo<SCraftedCase>& row) { return row.param.name; });

}  // namespace
}  // namespace zphlib_test
