// CQMSQLite and CQMSQLiteStmt over databases the tests build in a temporary folder:
// encrypted in both page-1 schemes, unencrypted, opened with a wrong key, missing and truncated.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/sqlite_codec/sqlite_codec.h"
#include "testing/same_bytes.h"
#include "testing/temp_folder.h"
#include "vehicles/library/sqlite_wrapper.h"

namespace fs = std::filesystem;

namespace {

// A key of the tests' own for the libraries they make.
constexpr const char* kKey = "wrapper test key";

using TempFolder = CTempFolder;

std::vector<char> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class SQLiteWrapper : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_folder.Ok());
        m_plain = m_folder.File("plain.zph3obj");
        MakeLibrary(m_plain, {});
    }

    // A small library-shaped database; encrypted with key when one is given (the writer side).
    static void MakeLibrary(const std::string& path, std::string_view key) {
        CQMSQLite db;
        ASSERT_TRUE(db.Open(path, key, ESQLiteOpenMode::kReadWriteCreate)) << db.GetErrorText();
        ASSERT_GE(
            db.Exec("CREATE TABLE tHeader(fDataId INTEGER PRIMARY KEY, fData TEXT);"
                    "INSERT INTO tHeader VALUES(1, '42'), (2, '7'), (10, 'Sample library'), (11, NULL);"
                    "CREATE TABLE tTexts(fTextId INTEGER NOT NULL, fText_en TEXT, PRIMARY KEY(fTextId));"
                    "INSERT INTO tTexts VALUES(12, 'Twelve'), (13, 'O''Hare');"
                    "CREATE TABLE tObjData(fObjId TEXT PRIMARY KEY, fDesignation TEXT, fHead BLOB,"
                    " fData BLOB, fTemplateId TEXT);"
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<200)"
                    " INSERT INTO tObjData SELECT 'obj'||i, 'A3'||i, randomblob(40), randomblob(500), NULL"
                    " FROM n;"),
            0)
            << db.GetErrorText();
    }

    std::string Encrypted(sqlite_codec::PageOneScheme scheme) {
        const std::string path = m_folder.File(
            scheme == sqlite_codec::PageOneScheme::kCurrent ? "current.zph3obj" : "legacy.zph3obj");
        if (!fs::exists(path)) {
            std::string error;
            EXPECT_TRUE(sqlite_codec::EncryptDatabaseFile(m_plain, path, kKey, scheme, &error)) << error;
        }
        return path;
    }

    TempFolder m_folder;
    std::string m_plain;
};

}  // namespace

// --- Open ------------------------------------------------------------------------------------------

TEST_F(SQLiteWrapper, OpensEncryptedLibrariesOfBothSchemesWithTheKey) {
    for (const auto scheme : {sqlite_codec::PageOneScheme::kCurrent, sqlite_codec::PageOneScheme::kLegacy}) {
        CQMSQLite db;
        ASSERT_TRUE(db.Open(Encrypted(scheme), kKey)) << db.GetErrorText();
        EXPECT_TRUE(db.IsOpen());
        EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM tObjData", -5), 200);
        EXPECT_EQ(db.ScalarText("SELECT fData FROM main.tHeader WHERE fDataId=10", ""), "Sample library");
        EXPECT_TRUE(db.GetErrorText().empty());
    }
}

TEST_F(SQLiteWrapper, WriterSideCreatesAnEncryptedLibraryDirectly) {
    const std::string path = m_folder.File("written.zph3obj");
    MakeLibrary(path, kKey);
    const std::vector<char> bytes = ReadBytes(path);
    ASSERT_GT(bytes.size(), 24u);
    EXPECT_NE(std::string(bytes.data(), 15), "SQLite format 3");
    CQMSQLite db;
    ASSERT_TRUE(db.Open(path, kKey));
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM tObjData", -5), 200);
}

TEST_F(SQLiteWrapper, UnencryptedLibraryOpensWithoutKeyAfterTheKeyedOpenFails) {
    // The reader's sequence: first the password, then no key.
    CQMSQLite db;
    EXPECT_FALSE(db.Open(m_plain, kKey));
    EXPECT_FALSE(db.IsOpen());
    EXPECT_EQ(db.GetLastResult(), SQLITE_NOTADB);
    EXPECT_EQ(db.GetErrorText(), "file is not a database (26)");
    ASSERT_TRUE(db.Open(m_plain));
    EXPECT_TRUE(db.GetErrorText().empty());
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM tObjData", -5), 200);
}

TEST_F(SQLiteWrapper, WrongKeyAndMissingKeyFailWithNotADatabase) {
    for (const auto scheme : {sqlite_codec::PageOneScheme::kCurrent, sqlite_codec::PageOneScheme::kLegacy}) {
        const std::string path = Encrypted(scheme);
        for (const std::string_view key : {std::string_view("wrapper test kez"), std::string_view()}) {
            CQMSQLite db;
            EXPECT_FALSE(db.Open(path, key));
            EXPECT_FALSE(db.IsOpen());
            EXPECT_EQ(db.GetLastResult(), SQLITE_NOTADB);
            EXPECT_EQ(db.GetErrorText(), "file is not a database (26)");
            EXPECT_EQ(db.GetErrorText().find("wrapper"), std::string::npos);
            // Everything after a failed open answers with its no-connection default.
            EXPECT_EQ(db.Exec("SELECT 1"), -1);
            EXPECT_EQ(db.ScalarInt("SELECT 1", 9), 9);
            EXPECT_EQ(db.ExecScalar(8, "SELECT %d", 1), 8);
            EXPECT_EQ(db.ScalarText("SELECT 1", "none"), "none");
            EXPECT_FALSE(db.Query("SELECT 1"));
            EXPECT_EQ(db.GetTable("SELECT 1").GetRowCount(), 0);
            EXPECT_FALSE(db.Close());
        }
    }
}

TEST_F(SQLiteWrapper, MissingFileFailsAndIsNotCreated) {
    const std::string missing = m_folder.File("absent.zph3obj");
    CQMSQLite db;
    EXPECT_FALSE(db.Open(missing, kKey));
    EXPECT_FALSE(db.Open(missing));
    EXPECT_FALSE(db.Open(missing, {}, ESQLiteOpenMode::kReadWrite));
    EXPECT_EQ(db.GetLastResult(), SQLITE_CANTOPEN);
    EXPECT_EQ(db.GetErrorText(), "unable to open database file (14)");
    EXPECT_FALSE(fs::exists(missing));
}

TEST_F(SQLiteWrapper, TruncatedLibraryFailsCleanly) {
    const std::vector<char> bytes = ReadBytes(Encrypted(sqlite_codec::PageOneScheme::kCurrent));
    ASSERT_GT(bytes.size(), 8192u);
    for (const std::size_t length :
         {std::size_t{20}, std::size_t{100}, std::size_t{3000}, bytes.size() / 2}) {
        SCOPED_TRACE(length);
        const std::string path = m_folder.File("cut" + std::to_string(length));
        WriteBytes(path, std::vector<char>(bytes.begin(), bytes.begin() + static_cast<long>(length)));
        CQMSQLite db;
        EXPECT_FALSE(db.Open(path, kKey));
        EXPECT_TRUE(db.GetLastResult() == SQLITE_NOTADB || db.GetLastResult() == SQLITE_CORRUPT)
            << db.GetErrorText();
        EXPECT_FALSE(db.GetErrorText().empty());
        EXPECT_FALSE(db.Open(path));
    }
}

TEST_F(SQLiteWrapper, ReadOnlyOpenNeverWritesTheLibraryButMemoryDatabasesWork) {
    const std::string path = Encrypted(sqlite_codec::PageOneScheme::kCurrent);
    const std::vector<char> before = ReadBytes(path);
    CQMSQLite db;
    ASSERT_TRUE(db.Open(path, kKey));
    EXPECT_EQ(db.Exec("DELETE FROM tObjData"), -1);
    EXPECT_EQ(db.GetLastResult(), SQLITE_READONLY);
    EXPECT_EQ(db.GetErrorText(), "attempt to write a readonly database (8)");

    ASSERT_GE(db.Exec("ATTACH DATABASE ':memory:' AS memDB"), 0) << db.GetErrorText();
    ASSERT_TRUE(db.CopyTableRows("main", "tTexts", "memDB", "")) << db.GetErrorText();
    EXPECT_EQ(db.ScalarText("SELECT fText_en FROM memDB.tTexts WHERE fTextId=12", ""), "Twelve");
    EXPECT_GE(db.ExecBound("UPDATE memDB.tTexts SET fText_en=? WHERE fTextId=?", "Zwölf", 12), 1);
    EXPECT_EQ(db.ScalarText("SELECT fText_en FROM memDB.tTexts WHERE fTextId=12", ""), "Zwölf");
    db.Close();
    EXPECT_SAME_BYTES(ReadBytes(path), before);
}

TEST_F(SQLiteWrapper, AttachedDrawingsDatabaseWithoutKeyTakesTheLibraryKey) {
    const std::string library = Encrypted(sqlite_codec::PageOneScheme::kCurrent);
    const std::string drawings = m_folder.File("drawings.db");
    {
        CQMSQLite writer;
        ASSERT_TRUE(writer.Open(drawings, kKey, ESQLiteOpenMode::kReadWriteCreate));
        ASSERT_GE(
            writer.Exec("CREATE TABLE tDDDDrawings(fObjId TEXT); INSERT INTO tDDDDrawings VALUES('obj7');"),
            0);
    }
    CQMSQLite db;
    ASSERT_TRUE(db.Open(library, kKey));
    ASSERT_GE(db.ExecFormat("ATTACH DATABASE '%q' AS dddDB", drawings), 0) << db.GetErrorText();
    EXPECT_EQ(db.ScalarText("SELECT fObjId FROM dddDB.tDDDDrawings LIMIT 1", ""), "obj7");
}

TEST_F(SQLiteWrapper, FileUriInAnyCaseOpensWithUriHandling) {
    // The query part only means something to SQLite's URI parser: without it the file would not exist.
    CQMSQLite db;
    ASSERT_TRUE(db.Open("FILE:" + Encrypted(sqlite_codec::PageOneScheme::kLegacy) + "?cache=private", kKey))
        << db.GetErrorText();
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM tTexts", -1), 2);
    ASSERT_TRUE(db.Open("fIlE:" + m_plain + "?mode=ro"));
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM tTexts", -1), 2);

    // A URI must not take the key's VFS away.
    EXPECT_FALSE(db.Open("file:" + Encrypted(sqlite_codec::PageOneScheme::kCurrent) + "?vfs=unix", kKey));
    EXPECT_FALSE(db.Open("file:" + m_plain + "?%76fs=unix"));
    EXPECT_EQ(db.GetLastResult(), SQLITE_MISUSE);
    EXPECT_FALSE(db.IsOpen());
}

TEST_F(SQLiteWrapper, UriWithAParameterNameThatDoesNotDecodeIsRefusedWhereTheVfsIsFixed) {
    // SQLite reads "vfs%00x" as vfs and keeps a bad escape as written: a keyed or read-only open refuses
    // a name that does not decode before SQLite reads it; SQLite's readings are the program's only
    // where the escapes decode.
    const std::string library = Encrypted(sqlite_codec::PageOneScheme::kCurrent);
    CQMSQLite db;
    for (const char* query : {"?vfs%00x=unix", "?vfs%00=unix", "?cache=private&v%fs=unix", "?vfs%=unix"}) {
        EXPECT_FALSE(db.Open("file:" + m_plain + query)) << query;
        EXPECT_EQ(db.GetLastResult(), SQLITE_MISUSE) << query;
        EXPECT_FALSE(db.Open("file:" + library + query, kKey)) << query;
        EXPECT_EQ(db.GetLastResult(), SQLITE_MISUSE) << query;
        EXPECT_FALSE(db.IsOpen()) << query;
    }
    // Where the caller chooses the VFS, SQLite's own reading stands.
    EXPECT_TRUE(db.Open("file:" + m_plain + "?c%61che=private&x%00=1", {}, ESQLiteOpenMode::kReadWrite))
        << db.GetErrorText();
}

TEST_F(SQLiteWrapper, OpenClosesTheConnectionItHeldAndCloseReportsWhetherOneWasOpen) {
    CQMSQLite db;
    EXPECT_FALSE(db.Close());
    ASSERT_TRUE(db.Open(m_plain));
    ASSERT_TRUE(db.Open(Encrypted(sqlite_codec::PageOneScheme::kCurrent), kKey));
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM tTexts", -1), 2);
    EXPECT_TRUE(db.Close());
    EXPECT_FALSE(db.Close());
    EXPECT_EQ(db.GetHandle(), nullptr);
}

TEST_F(SQLiteWrapper, StatementOutlivingTheConnectionIsStillSafe) {
    CQMSQLite db;
    ASSERT_TRUE(db.Open(m_plain));
    CQMSQLiteStmt statement = db.Query("SELECT fObjId FROM tObjData ORDER BY fObjId");
    ASSERT_TRUE(statement);
    ASSERT_EQ(statement.Step(), SQLITE_ROW);
    EXPECT_TRUE(db.Close());
    // The connection stays behind until its last statement is finalized.
    EXPECT_EQ(statement.ColumnText(0), "obj1");
    statement.Finalize();
}

// --- Exec, formatted SQL, scalars ------------------------------------------------------------------

TEST_F(SQLiteWrapper, FailedExecSetsTheErrorTextAndTheNextSuccessEmptiesIt) {
    CQMSQLite db;
    ASSERT_TRUE(db.Open(":memory:", {}, ESQLiteOpenMode::kReadWriteCreate));
    EXPECT_EQ(db.Exec("CREATE TABLE t(a)"), 0);
    EXPECT_EQ(db.Exec("INSERT INTO t VALUES(1),(2),(3)"), 3);
    EXPECT_EQ(db.Exec("INSERT INTO nowhere VALUES(1)"), -1);
    EXPECT_EQ(db.GetLastResult(), SQLITE_ERROR);
    EXPECT_EQ(db.GetErrorText(), "no such table: nowhere (1)");
    EXPECT_EQ(db.Exec("UPDATE t SET a=a+1 WHERE a>1"), 2);
    // The rows this call changed: none for a statement that changes no rows.
    EXPECT_EQ(db.Exec("CREATE INDEX t_a ON t(a)"), 0);
    EXPECT_EQ(db.Exec("DELETE FROM t WHERE a=1; INSERT INTO t VALUES(9),(9);"), 3);
    EXPECT_EQ(db.GetLastResult(), SQLITE_OK);
    EXPECT_TRUE(db.GetErrorText().empty());
}

TEST_F(SQLiteWrapper, ErrorTextCopiesSqlitesMessageWithoutFormatting) {
    CQMSQLite db;
    ASSERT_TRUE(db.Open(":memory:", {}, ESQLiteOpenMode::kReadWriteCreate));
    EXPECT_EQ(db.Exec("SELECT * FROM \"%s%n%d\""), -1);
    EXPECT_EQ(db.GetErrorText(), "no such table: %s%n%d (1)");
}

TEST_F(SQLiteWrapper, FormattedSqlQuotesTextsSoTheyCannotChangeTheStatement) {
    CQMSQLite db;
    ASSERT_TRUE(db.Open(":memory:", {}, ESQLiteOpenMode::kReadWriteCreate));
    ASSERT_EQ(db.Exec("CREATE TABLE t(id INTEGER, name TEXT)"), 0);
    const std::string hostile = "x'); DROP TABLE t; --";
    EXPECT_EQ(db.ExecFormat("INSERT INTO t VALUES(%d, '%q')", 1, hostile), 1);
    EXPECT_EQ(db.ExecFormat("INSERT INTO t VALUES(%u, %Q)", 2u, nullptr), 1);
    EXPECT_EQ(db.ExecFormat("INSERT INTO t VALUES(%lld, %Q)", std::int64_t{1} << 40, "O'Hare"), 1);
    EXPECT_EQ(db.ExecScalar(-1, "SELECT COUNT(*) FROM t"), 3);
    EXPECT_EQ(db.ScalarText("SELECT name FROM t WHERE id=1", ""), hostile);
    EXPECT_EQ(db.ScalarText("SELECT name FROM t WHERE id>>40=1", "?"), "O'Hare");
    // Formatted and read as text: the hostile text is matched as a value, never run.
    EXPECT_EQ(db.ExecScalarText("", "SELECT name FROM t WHERE id=%d", 1), hostile);
    EXPECT_EQ(db.ExecScalarText("?", "SELECT id FROM t WHERE name=%Q", hostile), "1");
    EXPECT_EQ(db.ExecScalarText("?", "SELECT name FROM t WHERE name=%Q", "O'Hare"), "O'Hare");
    EXPECT_EQ(db.ExecScalarText("?", "SELECT name FROM t WHERE id=%u", 2u), "");  // null
    EXPECT_EQ(db.ExecScalarText("?", "SELECT name FROM t WHERE id=%d", 9), "?");  // no row
    EXPECT_EQ(db.ExecScalar(-1, "SELECT COUNT(*) FROM t"), 3);
    EXPECT_EQ(db.ExecScalar(-1, "SELECT COUNT(*) FROM t WHERE name IS NULL"), 1);
    EXPECT_EQ(db.ExecScalar(-1, "SELECT id>>40 FROM t WHERE name='%q'", std::string("O'Hare")), 1);
    // Identifiers inside double quotes take %w.
    EXPECT_EQ(db.ExecFormat("CREATE INDEX \"%w\".\"%w_i1\" ON \"%w\"(name);", "main", "t", "t"), 0)
        << db.GetErrorText();
    EXPECT_EQ(db.ExecScalar(0, "SELECT COUNT(*) FROM sqlite_master WHERE name='%q'", "t_i1"), 1);
    EXPECT_EQ(CQMSQLite::FormatSql("a='%q' b=%Q c=%w", "it's", nullptr, "x\"y"),
              std::optional<std::string>("a='it''s' b=NULL c=x\"\"y"));
}

TEST_F(SQLiteWrapper, ScalarIntDefaultsMinusOneAndNull) {
    CQMSQLite db;
    EXPECT_EQ(db.ScalarInt("SELECT 1", 77), 77);  // no connection
    ASSERT_TRUE(db.Open(":memory:", {}, ESQLiteOpenMode::kReadWriteCreate));
    ASSERT_EQ(db.Exec("CREATE TABLE t(a)"), 0);
    EXPECT_EQ(db.ScalarInt("SELECT a FROM t", 77), 77);        // no row
    EXPECT_EQ(db.ScalarInt("SELECT a FROM nowhere", 77), -1);  // does not prepare
    EXPECT_EQ(db.GetErrorText(), "no such table: nowhere (1)");
    EXPECT_EQ(db.ScalarInt("SELECT NULL", 77), 0);
    EXPECT_EQ(db.ScalarInt("SELECT '  -12abc'", 77), -12);
    EXPECT_EQ(db.ScalarInt("SELECT 'abc'", 77), 0);
    EXPECT_EQ(db.ScalarInt("SELECT '99999999999'", 77), 2147483647);
    EXPECT_EQ(db.ScalarInt("", 77), -1);
}

TEST_F(SQLiteWrapper, ScalarTextDefaultsAndNull) {
    CQMSQLite db;
    EXPECT_EQ(db.ScalarText("SELECT 'x'", "default"), "default");
    EXPECT_EQ(db.ExecScalarText("default", "SELECT %d", 1), "default");  // no connection
    ASSERT_TRUE(db.Open(":memory:", {}, ESQLiteOpenMode::kReadWriteCreate));
    EXPECT_EQ(db.ScalarText("SELECT 'x'", "default"), "x");
    EXPECT_EQ(db.ScalarText("SELECT NULL", "default"), "");
    EXPECT_EQ(db.ScalarText("SELECT 1 WHERE 0", "default"), "default");
    EXPECT_EQ(db.ScalarText("SELEC 1", "default"), "default");
    EXPECT_EQ(db.GetLastResult(), SQLITE_ERROR);
    EXPECT_EQ(db.ScalarText("SELECT x'41004243'", ""), std::string("A\0BC", 4));  // blob bytes as stored
}

// --- Statements and bound parameters ---------------------------------------------------------------

TEST_F(SQLiteWrapper, QueryGivesAStatementOrNoneWithTheReason) {
    CQMSQLite db;
    ASSERT_TRUE(db.Open(m_plain));
    CQMSQLiteStmt statement = db.Query("SELECT fObjId, fHead FROM tObjData WHERE fObjId='obj5'");
    ASSERT_TRUE(statement);
    ASSERT_EQ(statement.Step(), SQLITE_ROW);
    EXPECT_EQ(statement.ColumnCount(), 2);
    EXPECT_EQ(statement.ColumnText(0), "obj5");
    EXPECT_EQ(statement.ColumnBlob(1).size(), 40u);
    EXPECT_EQ(statement.Step(), SQLITE_DONE);

    EXPECT_FALSE(db.Query("SELECT fMissing FROM tObjData"));
    EXPECT_EQ(db.GetErrorText(), "no such column: fMissing (1)");
    EXPECT_FALSE(db.Query("  "));  // no statement in the text
    EXPECT_TRUE(db.GetErrorText().empty());
}

TEST_F(SQLiteWrapper, KeptStatementIsRunAgainOnlyOnItsOwnConnectionAndSql) {
    const std::string other = m_folder.File("other.zph3obj");
    {
        CQMSQLite writer;
        ASSERT_TRUE(writer.Open(other, {}, ESQLiteOpenMode::kReadWriteCreate));
        ASSERT_GE(writer.Exec("CREATE TABLE tTexts(fTextId INTEGER PRIMARY KEY, fText_en TEXT);"
                              "INSERT INTO tTexts VALUES(12, 'Other twelve');"),
                  0);
    }
    constexpr std::string_view kText = "SELECT fText_en FROM tTexts WHERE fTextId=?";
    auto text = [](CQMSQLiteStmt* statement) {
        std::string value = statement && statement->Step() == SQLITE_ROW ? statement->ColumnText(0) : "-";
        if (statement) {
            statement->ResetKept();
            EXPECT_EQ(sqlite3_stmt_busy(statement->Get()), 0);  // no read left open between calls
        }
        return value;
    };
    CQMSQLite db;
    ASSERT_TRUE(db.Open(m_plain));
    CQMSQLiteStmt kept;
    EXPECT_EQ(text(db.QueryKept(kept, kText, 12)), "Twelve");
    sqlite3_stmt* const first = kept.Get();
    EXPECT_EQ(text(db.QueryKept(kept, kText, 13)), "O'Hare");
    EXPECT_EQ(text(db.QueryKept(kept, kText, 14)), "-");  // no row
    EXPECT_EQ(kept.Get(), first);                         // rebound, not prepared again
    EXPECT_EQ(text(db.QueryKept(kept, "SELECT fData FROM tHeader WHERE fDataId=?", 10)), "Sample library");

    // A connection opened since, without the statement finalized first, answers for itself.
    EXPECT_EQ(text(db.QueryKept(kept, kText, 12)), "Twelve");
    ASSERT_TRUE(db.Open(other));
    EXPECT_EQ(text(db.QueryKept(kept, kText, 12)), "Other twelve");
    EXPECT_EQ(sqlite3_db_handle(kept.Get()), db.GetHandle());

    EXPECT_FALSE(db.QueryKept(kept, "SELECT fMissing FROM tTexts WHERE fTextId=?", 12));
    EXPECT_EQ(db.GetErrorText(), "no such column: fMissing (1)");
    EXPECT_FALSE(kept);
    EXPECT_EQ(text(db.QueryKept(kept, kText, 12)), "Other twelve");
    EXPECT_TRUE(db.Close());
    EXPECT_FALSE(db.QueryKept(kept, kText, 12));
    EXPECT_FALSE(kept);
}

TEST_F(SQLiteWrapper, BoundParametersCarryTextsAndBlobsAsValues) {
    CQMSQLite db;
    ASSERT_TRUE(db.Open(":memory:", {}, ESQLiteOpenMode::kReadWriteCreate));
    ASSERT_EQ(db.Exec("CREATE TABLE t(a TEXT, b INTEGER, d BLOB)"), 0);
    const std::vector<std::uint8_t> blob = {0, 1, 2, 255};
    EXPECT_EQ(db.ExecBound("INSERT INTO t VALUES(?,?,?)", "x' OR '1'='1", std::int64_t{1} << 40, blob), 1);
    EXPECT_EQ(db.ExecBound("INSERT INTO t(b, d) VALUES(?,?)", 3, std::vector<std::uint8_t>{}), 1);
    EXPECT_EQ(db.ExecBound("INSERT INTO t VALUES(?,?,?)", 1, 2), 1);  // unbound parameters are NULL
    EXPECT_EQ(db.ExecBound("INSERT INTO t(a) VALUES(?)", 1, 2), -1);  // more values than parameters
    EXPECT_EQ(db.GetLastResult(), SQLITE_RANGE);

    CQMSQLiteStmt statement = db.QueryBound("SELECT b, d FROM t WHERE a=?", std::string("x' OR '1'='1"));
    ASSERT_TRUE(statement);
    ASSERT_EQ(statement.Step(), SQLITE_ROW);
    EXPECT_EQ(statement.ColumnText(0), std::to_string(std::int64_t{1} << 40));
    const auto bytes = statement.ColumnBlob(1);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), blob);
    EXPECT_EQ(statement.Step(), SQLITE_DONE);
    EXPECT_TRUE(statement.Reset());
    EXPECT_EQ(statement.Step(), SQLITE_ROW);

    CQMSQLiteStmt nulls = db.Query("SELECT a, d FROM t WHERE b=3");
    ASSERT_EQ(nulls.Step(), SQLITE_ROW);
    EXPECT_TRUE(nulls.ColumnIsNull(0));
    EXPECT_EQ(nulls.ColumnText(0, "null"), "null");
    EXPECT_FALSE(nulls.ColumnIsNull(1));  // an empty blob, not NULL
    EXPECT_TRUE(nulls.ColumnBlob(1).empty());
    EXPECT_EQ(db.ExecScalar(-1, "SELECT COUNT(*) FROM t"), 3);

    CQMSQLiteStmt none;
    EXPECT_EQ(none.Step(), SQLITE_MISUSE);
    EXPECT_FALSE(none.BindText(1, "x"));
    EXPECT_EQ(none.ColumnText(0, "d"), "d");
}

// --- Table copies ----------------------------------------------------------------------------------

TEST_F(SQLiteWrapper, CopyTableSchemaCopiesColumnsAndPrimaryKeyWithoutIndexes) {
    CQMSQLite db;
    ASSERT_TRUE(db.Open(":memory:", {}, ESQLiteOpenMode::kReadWriteCreate));
    ASSERT_GE(db.Exec("ATTACH DATABASE ':memory:' AS s;"
                      "CREATE TABLE t(a INTEGER NOT NULL PRIMARY KEY, b TEXT DEFAULT 'x' COLLATE NOCASE);"
                      "CREATE TABLE u(x TEXT, y REAL);"
                      "CREATE TABLE k(p TEXT, q INTEGER, r VARCHAR(10), PRIMARY KEY(r, p));"
                      "CREATE INDEX t_b ON t(b);"),
              0);
    ASSERT_TRUE(db.CopyTableSchema("main", "t", "s", "")) << db.GetErrorText();
    EXPECT_EQ(db.ScalarText("SELECT sql FROM s.sqlite_master WHERE name='t'", ""),
              "CREATE TABLE t(a INTEGER NOT NULL,b TEXT, PRIMARY KEY(a))");
    // Without a primary key: no trailing comma.
    ASSERT_TRUE(db.CopyTableSchema("main", "u", "s", ""));
    EXPECT_EQ(db.ScalarText("SELECT sql FROM s.sqlite_master WHERE name='u'", ""),
              "CREATE TABLE u(x TEXT,y REAL)");
    // Two key columns, listed in column order; a target name of its own.
    ASSERT_TRUE(db.CopyTableSchema("main", "k", "s", "k2"));
    EXPECT_EQ(db.ScalarText("SELECT sql FROM s.sqlite_master WHERE name='k2'", ""),
              "CREATE TABLE k2(p TEXT,q INTEGER,r VARCHAR(10), PRIMARY KEY(p,r))");
    // Indexes are not copied.
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM s.sqlite_master WHERE type='index' AND sql IS NOT NULL", -1),
              0);
    // A missing table gives no columns: the copy fails and nothing is created.
    EXPECT_FALSE(db.CopyTableSchema("main", "nowhere", "s", ""));
    EXPECT_EQ(db.GetErrorText(), "no such table: main.nowhere (1)");
    EXPECT_FALSE(db.CopyTableRows("main", "nowhere", "s", ""));
}

TEST_F(SQLiteWrapper, CopyTableRowsFromAnEncryptedLibraryIntoMemory) {
    CQMSQLite db;
    ASSERT_TRUE(db.Open(Encrypted(sqlite_codec::PageOneScheme::kLegacy), kKey));
    ASSERT_GE(db.Exec("ATTACH DATABASE ':memory:' AS memDB"), 0);
    ASSERT_TRUE(db.CopyTableRows("main", "tObjData", "memDB", "")) << db.GetErrorText();
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM memDB.tObjData", -1), 200);
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM memDB.tObjData a JOIN main.tObjData b USING(fObjId)"
                           " WHERE a.fData=b.fData",
                           -1),
              200);
    // Copying into an existing table fails in the schema step and inserts nothing more.
    EXPECT_FALSE(db.CopyTableRows("main", "tObjData", "memDB", ""));
    EXPECT_EQ(db.GetErrorText(), "table tObjData already exists (1)");
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM memDB.tObjData", -1), 200);
}

TEST_F(SQLiteWrapper, CopyTableQuotesOddNamesAndRefusesTypesThatCarrySql) {
    CQMSQLite db;
    ASSERT_TRUE(db.Open(":memory:", {}, ESQLiteOpenMode::kReadWriteCreate));
    ASSERT_GE(
        db.Exec("ATTACH DATABASE ':memory:' AS memDB;"
                "CREATE TABLE \"odd table\"(\"order\" INTEGER, \"a\"\"b\" TEXT, \"x y\" NUMERIC(10, 2));"
                "INSERT INTO \"odd table\" VALUES(1, 'one', 1.5);"
                // A library file can declare any text as a type; table_info gives it unquoted.
                "CREATE TABLE evil(x \"INT); DROP TABLE keep; CREATE TABLE y(z\");"
                "CREATE TABLE keep(a);"),
        0)
        << db.GetErrorText();
    ASSERT_TRUE(db.CopyTableRows("main", "odd table", "memDB", "")) << db.GetErrorText();
    EXPECT_EQ(db.ScalarText("SELECT \"a\"\"b\" FROM memDB.\"odd table\" WHERE \"order\"=1", ""), "one");

    EXPECT_FALSE(db.CopyTableSchema("main", "evil", "memDB", ""));
    EXPECT_EQ(db.GetErrorText(), "unsupported declared type of column x in evil (1)");
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM sqlite_master WHERE name='keep'", -1), 1);
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM memDB.sqlite_master WHERE name IN ('evil', 'y')", -1), 0);

    EXPECT_EQ(CQMSQLite::QuoteIdentifier("tAttribData_1"), "tAttribData_1");
    EXPECT_EQ(CQMSQLite::QuoteIdentifier("order"), "\"order\"");
    EXPECT_EQ(CQMSQLite::QuoteIdentifier("a\"b"), "\"a\"\"b\"");
    EXPECT_EQ(CQMSQLite::QuoteIdentifier("1a"), "\"1a\"");
    EXPECT_EQ(CQMSQLite::QuoteIdentifier(""), "\"\"");
}
