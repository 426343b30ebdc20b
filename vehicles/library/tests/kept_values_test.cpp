// The kept values of a copy against SQLite's own answers on the whole values: a text's kept characters
// as substr() gives them, in each text encoding a library may have, for texts of one-, two- and
// four-byte characters, shorter and longer than what is kept, with a zero character inside, in rows
// whose long values send the later columns to the copy's own cursor, and in a table without a row id
// to reach; a count told each value's head and size; references replaced by their texts; a stop
// between two values.
#include "vehicles/library/kept_values.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

struct SEncodingCase {
    const char* name;
    const char* pragma;
};

class KeptValues : public ::testing::TestWithParam<SEncodingCase> {
protected:
    void SetUp() override {
        ASSERT_EQ(sqlite3_open(":memory:", &m_db), SQLITE_OK);
        Exec(std::string("PRAGMA encoding='") + GetParam().pragma + "'");
        Exec("CREATE TABLE t(a, b, c, d)");
        const std::vector<std::string> texts = {
            "''",
            "'abc'",
            "'abcdef'",
            "('ab' || char(0) || 'cd')",
            "(replace(printf('%.1500c', 'e'), 'e', char(233)))",
            "(replace(printf('%.1200c', 'e'), 'e', char(128512)))",
            "(printf('%.3000c', 'x') || char(233) || char(128512))",
            "('a' || char(128512) || char(233) || 'b' || char(128512) || 'c')",
            "'##7'",
            "'##'"};
        // Each text in each column, beside texts of 300,000 characters (the later columns then come
        // from the copy's cursor), a number, a blob and NULL.
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const std::string other = i % 2 == 0 ? "printf('%.300000c', 'L')" : "x'0102'";
            Exec("INSERT INTO t VALUES (" + texts[i] + ", " + other + ", " + texts[(i + 3) % texts.size()] +
                 ", " + texts[(i + 5) % texts.size()] + ")");
            Exec("INSERT INTO t VALUES (" + other + ", " + texts[i] + ", 42, NULL)");
        }
    }
    void TearDown() override { sqlite3_close(m_db); }
    void Exec(const std::string& sql) {
        ASSERT_EQ(sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    }
    // Each row's values of the columns, as "type:text" (the text as UTF-8).
    std::vector<std::string> Rows(const std::string& columns, const std::string& table = "t") {
        std::vector<std::string> rows;
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(
            sqlite3_prepare_v2(m_db, ("SELECT " + columns + " FROM " + table + " ORDER BY rowid").c_str(), -1,
                               &statement, nullptr),
            SQLITE_OK)
            << sqlite3_errmsg(m_db);
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const int type = sqlite3_column_type(statement, i);
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
                row += std::to_string(type) + ":" +
                       (text != nullptr
                            ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, i)))
                            : std::string()) +
                       "|";
            }
            rows.push_back(row);
        }
        EXPECT_EQ(rc, SQLITE_DONE) << sqlite3_errmsg(m_db);
        sqlite3_finalize(statement);
        return rows;
    }
    // The ASCII text as the database's encoding stores it.
    std::string Stored(const std::string& ascii) const {
        const std::string pragma = GetParam().pragma;
        std::string stored;
        for (const char c : ascii) {
            stored += pragma == "UTF-8"      ? std::string(1, c)
                      : pragma == "UTF-16le" ? std::string(1, c) + '\0'
                                             : '\0' + std::string(1, c);
        }
        return stored;
    }
    sqlite3* m_db = nullptr;
};

TEST_P(KeptValues, TextsKeepWhatSubstrOfTheWholeTextGivesByEitherRoute) {
    for (const int keptCharacters : {1, 5, 1001}) {
        for (const char* rowId : {"rowid", ""}) {
            SCOPED_TRACE(std::to_string(keptCharacters) + " characters kept, row id \"" + rowId + "\"");
            CKeptValues kept(m_db, keptCharacters, nullptr);
            ASSERT_TRUE(kept.Registered());
            std::string read;
            std::string whole;
            for (const char* column : {"a", "b", "c", "d"}) {
                read += (read.empty() ? "" : ", ") + kept.TextColumn("t", column, rowId);
                whole += std::string(whole.empty() ? "" : ", ") + "CASE WHEN typeof(" + column +
                         ")='text' THEN substr(" + column + ", 1, " + std::to_string(keptCharacters) +
                         ") ELSE " + column + " END";
            }
            const std::vector<std::string> byKept = Rows(read);
            ASSERT_EQ(byKept.size(), 20u);
            EXPECT_EQ(byKept, Rows(whole));
        }
    }
}

// References become the texts a look-up finds, "" where it finds none; other texts stay.
TEST_P(KeptValues, ReferencesBecomeTheirTexts) {
    const std::map<int, std::string> texts = {{7, "Seven"}, {0, "Zero"}};
    CKeptValues kept(m_db, 1001, nullptr);
    const auto lookUp = [&texts](int id) -> std::optional<std::string> {
        const auto found = texts.find(id);
        return found != texts.end() ? std::optional<std::string>(found->second) : std::nullopt;
    };
    const std::vector<std::string> rows = Rows(kept.TextColumn("t", "a", "rowid", lookUp));
    EXPECT_EQ(rows[16], "3:Seven|");
    EXPECT_EQ(rows[18], "3:Zero|");
    EXPECT_EQ(rows[2], "3:abc|");
    Exec("UPDATE t SET a='##99' WHERE rowid=1");
    CKeptValues again(m_db, 1001, nullptr);
    EXPECT_EQ(Rows(again.TextColumn("t", "a", "rowid", lookUp))[0], "3:|");
}

// A counted column is told the first bytes and the size of each text and blob, by either route, and
// gives NULL; a count that refuses fails the statement.
TEST_P(KeptValues, ACountIsToldEachValuesHeadAndSize) {
    for (const char* rowId : {"rowid", ""}) {
        SCOPED_TRACE(std::string("row id \"") + rowId + "\"");
        std::vector<std::string> told;
        CKeptValues kept(m_db, 1001, nullptr);
        const std::string columns =
            kept.TextColumn("t", "a", rowId) + ", " +
            kept.CountedColumn(
                "t", "b", rowId, 2, [&told](std::span<const std::uint8_t> head, std::uint64_t stored) {
                    told.push_back(std::string(head.begin(), head.end()) + " " + std::to_string(stored));
                    return true;
                });
        const std::vector<std::string> rows = Rows(columns);
        ASSERT_EQ(rows.size(), 20u);
        EXPECT_NE(rows[0].find("|5:|"), std::string::npos) << rows[0];
        ASSERT_EQ(told.size(), 20u);
        const std::string longText = Stored("L");
        EXPECT_EQ(told[0], (Stored("LL").substr(0, 2)) + " " + std::to_string(300000 * longText.size()));
        EXPECT_EQ(told[1], " 0");
        EXPECT_EQ(told[2], std::string("\x01\x02", 2) + " 2");
        EXPECT_EQ(told[3], Stored("abc").substr(0, 2) + " " + std::to_string(Stored("abc").size()));
    }
    CKeptValues refusing(m_db, 1001, nullptr);
    const std::string sql = "SELECT " + refusing.CountedColumn("t", "b", "rowid", 2, [](auto, std::uint64_t) {
        return false;
    }) + " FROM t";
    EXPECT_EQ(sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_TOOBIG);
}

// A stop check that answers true ends the statement with SQLITE_INTERRUPT before the value is read.
TEST_P(KeptValues, AStopEndsTheStatementBetweenTwoValues) {
    int asked = 0;
    CKeptValues kept(m_db, 1001, [&asked] { return ++asked >= 3; });
    const std::string sql = "SELECT " + kept.TextColumn("t", "a", "rowid") + " FROM t";
    EXPECT_EQ(sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_INTERRUPT);
    EXPECT_EQ(asked, 3);
}

const SEncodingCase kEncodings[] = {{"Utf8", "UTF-8"}, {"Utf16le", "UTF-16le"}, {"Utf16be", "UTF-16be"}};

INSTANTIATE_TEST_SUITE_P(Encodings, KeptValues, ::testing::ValuesIn(kEncodings),
                         [](const ::testing::TestParamInfo<SEncodingCase>& row) { return row.param.name; });

}  // namespace
