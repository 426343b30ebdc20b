// CQMSQLiteTable: a whole result in memory, walked by setting the current row.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "vehicles/library/sqlite_wrapper.h"
#include "vehicles/library/testing/peers.h"

namespace {

class SQLiteTable : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_db.Open(":memory:", {}, ESQLiteOpenMode::kReadWriteCreate));
        ASSERT_GE(m_db.Exec("CREATE TABLE t(id INTEGER, name TEXT, value TEXT);"
                            "INSERT INTO t VALUES(1, 'one', '10'), (2, NULL, ' -7x'), (3, 'three', NULL);"),
                  0);
    }
    CQMSQLite m_db;
};

}  // namespace

TEST_F(SQLiteTable, WalksRowsAndReadsTextsAndInts) {
    CQMSQLiteTable table = m_db.GetTable("SELECT id, name, value FROM t ORDER BY id");
    ASSERT_EQ(table.GetRowCount(), 3);
    ASSERT_EQ(SSQLiteTablePeer::GetColumnCount(table), 3);
    EXPECT_EQ(SSQLiteTablePeer::GetCurrentRow(table), 0);
    EXPECT_EQ(table.GetText(1, "?"), "one");
    EXPECT_EQ(table.GetInt(2, -1), 10);

    table.SetCurrentRow(1);
    EXPECT_EQ(table.GetText(1, "?"), "?");  // null gives the default
    EXPECT_EQ(table.GetInt(2, -1), -7);
    table.SetCurrentRow(2);
    EXPECT_EQ(table.GetInt(2, -1), -1);
    EXPECT_EQ(table.GetText(0, "?"), "3");

    // Outside the table: defaults, never a read past the results.
    table.SetCurrentRow(3);
    EXPECT_EQ(table.GetText(0, "out"), "out");
    table.SetCurrentRow(-1);
    EXPECT_EQ(table.GetInt(0, 5), 5);
    table.SetCurrentRow(0);
    EXPECT_EQ(table.GetText(3, "col"), "col");
    EXPECT_EQ(table.GetText(-1, "col"), "col");
}

TEST_F(SQLiteTable, RawTextOfTheFirstColumnInEveryRow) {
    CQMSQLiteTable table = m_db.GetTable("SELECT name, id FROM t ORDER BY id");
    ASSERT_EQ(table.GetRowCount(), 3);
    for (int row = -1; row <= 3; ++row) {
        table.SetCurrentRow(row);
        const char* raw = table.GetRaw();
        // The same cell read by its own query: null there is a null pointer here.
        CQMSQLiteStmt cell = m_db.QueryBound("SELECT name FROM t WHERE id=?", row + 1);
        const bool inside = row >= 0 && row < 3;
        ASSERT_EQ(cell.Step(), inside ? SQLITE_ROW : SQLITE_DONE) << row;
        if (!inside || sqlite3_column_type(cell.Get(), 0) == SQLITE_NULL) {
            EXPECT_EQ(raw, nullptr) << row;
        } else {
            ASSERT_NE(raw, nullptr) << row;
            EXPECT_EQ(std::string(raw), cell.ColumnText(0)) << row;
        }
    }
}

TEST_F(SQLiteTable, FinalizeResetsAndMovesHandTheResultOn) {
    CQMSQLiteTable table = m_db.GetTable("SELECT name FROM t ORDER BY id");
    table.SetCurrentRow(2);
    CQMSQLiteTable moved = std::move(table);
    EXPECT_EQ(moved.GetRowCount(), 3);
    EXPECT_EQ(SSQLiteTablePeer::GetCurrentRow(moved), 2);
    EXPECT_STREQ(moved.GetRaw(), "three");
    EXPECT_EQ(table.GetRowCount(), 0);  // NOLINT(bugprone-use-after-move): the moved-from table is empty
    moved.Finalize();
    EXPECT_EQ(moved.GetRowCount(), 0);
    EXPECT_EQ(SSQLiteTablePeer::GetColumnCount(moved), 0);
    EXPECT_EQ(SSQLiteTablePeer::GetCurrentRow(moved), 0);
    EXPECT_EQ(moved.GetRaw(), nullptr);
    moved.Finalize();  // twice is harmless

    moved = m_db.GetTable("SELECT name FROM t WHERE id=3");
    EXPECT_STREQ(moved.GetRaw(), "three");
}

TEST_F(SQLiteTable, FailureGivesAnEmptyTableAndTheMessage) {
    CQMSQLiteTable table = m_db.GetTable("SELECT * FROM nowhere");
    EXPECT_EQ(table.GetRowCount(), 0);
    EXPECT_EQ(SSQLiteTablePeer::GetColumnCount(table), 0);
    EXPECT_EQ(table.GetText(0, "d"), "d");
    EXPECT_EQ(m_db.GetLastResult(), SQLITE_ERROR);
    EXPECT_EQ(m_db.GetErrorText(), "no such table: nowhere (1)");

    // A query without rows is not a failure.
    CQMSQLiteTable empty = m_db.GetTable("SELECT * FROM t WHERE 0");
    EXPECT_EQ(empty.GetRowCount(), 0);
    EXPECT_TRUE(m_db.GetErrorText().empty());

    CQMSQLite closed;
    EXPECT_EQ(closed.GetTable("SELECT 1").GetRowCount(), 0);
}

TEST(SQLiteAtoi, ReadsLikeAtoiWithoutOverflow) {
    EXPECT_EQ(qm_sqlite::ParseLeadingInt("42"), 42);
    EXPECT_EQ(qm_sqlite::ParseLeadingInt("\t +8kg"), 8);
    EXPECT_EQ(qm_sqlite::ParseLeadingInt("-0"), 0);
    EXPECT_EQ(qm_sqlite::ParseLeadingInt("x1"), 0);
    EXPECT_EQ(qm_sqlite::ParseLeadingInt(""), 0);
    EXPECT_EQ(qm_sqlite::ParseLeadingInt(nullptr), 0);
    EXPECT_EQ(qm_sqlite::ParseLeadingInt("2147483647"), 2147483647);
    EXPECT_EQ(qm_sqlite::ParseLeadingInt("-2147483648"), -2147483647 - 1);
    EXPECT_EQ(qm_sqlite::ParseLeadingInt("123456789012345678901234567890"), 2147483647);
    EXPECT_EQ(qm_sqlite::ParseLeadingInt("-99999999999"), -2147483647 - 1);
    EXPECT_EQ(qm_sqlite::ParseLeadingInt("1.9"), 1);
}
