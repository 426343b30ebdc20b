// The kept text of a value, read through a blob handle, against SQLite's own substr() of the whole
// value: one answer by both routes, in each text encoding a library may have, for texts of one-, two-
// and four-byte characters, shorter and longer than what is kept, and with a zero character inside.
#include "vehicles/library/kept_text_function.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct SEncodingCase {
    const char* name;
    const char* pragma;
};

class KeptTextFunction : public ::testing::TestWithParam<SEncodingCase> {
protected:
    void SetUp() override {
        ASSERT_EQ(sqlite3_open(":memory:", &m_db), SQLITE_OK);
        Exec(std::string("PRAGMA encoding='") + GetParam().pragma + "'");
        Exec("CREATE TABLE t(v)");
        Exec(
            "INSERT INTO t(v) VALUES (''), ('abc'), ('abcde'), ('abcdef'), ('ab' || char(0) || 'cd'), "
            "(replace(printf('%.1500c', 'e'), 'e', char(233))), "
            "(replace(printf('%.1200c', 'e'), 'e', char(128512))), "
            "(printf('%.3000c', 'x') || char(233) || char(128512)), "
            "('a' || char(128512) || char(233) || 'b' || char(128512) || 'c')");
    }
    void TearDown() override { sqlite3_close(m_db); }
    void Exec(const std::string& sql) {
        ASSERT_EQ(sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    }
    // Each row's value by `expression`, as UTF-8.
    std::vector<std::string> Values(const std::string& expression) {
        std::vector<std::string> values;
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(m_db, ("SELECT " + expression + " FROM t ORDER BY rowid").c_str(), -1,
                                     &statement, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(m_db);
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            values.emplace_back(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, 0)));
        }
        EXPECT_EQ(rc, SQLITE_DONE) << sqlite3_errmsg(m_db);
        sqlite3_finalize(statement);
        return values;
    }
    sqlite3* m_db = nullptr;
};

TEST_P(KeptTextFunction, GivesWhatSubstrOfTheWholeTextGives) {
    for (const int kept : {1, 5, 1001}) {
        SCOPED_TRACE(kept);
        CKeptTextFunction function(m_db, kept, nullptr);
        ASSERT_TRUE(function.Registered());
        const int column = function.Column("t", "v");
        const std::vector<std::string> read =
            Values(std::string(CKeptTextFunction::kName) + "(" + std::to_string(column) + ", rowid)");
        const std::vector<std::string> whole = Values("substr(v, 1, " + std::to_string(kept) + ")");
        ASSERT_EQ(read.size(), 9u);
        for (std::size_t i = 0; i < read.size(); ++i) {
            EXPECT_EQ(read[i], whole[i]) << "row " << i + 1;
        }
    }
}

// A stop check that answers true ends the statement with SQLITE_INTERRUPT before the value is read.
TEST_P(KeptTextFunction, AStopEndsTheStatementBetweenTwoValues) {
    int asked = 0;
    CKeptTextFunction function(m_db, 1001, [&asked] { return ++asked >= 3; });
    const std::string sql = "SELECT " + std::string(CKeptTextFunction::kName) + "(" +
                            std::to_string(function.Column("t", "v")) + ", rowid) FROM t";
    EXPECT_EQ(sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_INTERRUPT);
    EXPECT_EQ(asked, 3);
}

const SEncodingCase kEncodings[] = {{"Utf8", "UTF-8"}, {"Utf16le", "UTF-16le"}, {"Utf16be", "UTF-16be"}};

INSTANTIATE_TEST_SUITE_P(Encodings, KeptTextFunction, ::testing::ValuesIn(kEncodings),
                         [](const ::testing::TestParamInfo<SEncodingCase>& row) { return row.param.name; });

}  // namespace
