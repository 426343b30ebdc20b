// The keyed VFS with real SQLite databases built in a temporary folder: both page-1 schemes, wrong
// keys, unencrypted and truncated files, ATTACH, read-only enforcement and the whole-file helpers.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/sqlite_codec/sqlite_codec.h"
#include "testing/same_bytes.h"
#include "testing/temp_folder.h"

namespace fs = std::filesystem;
using sqlite_codec::PageOneScheme;

namespace {

using TempFolder = CTempFolder;

struct Db {
    sqlite3* handle = nullptr;
    ~Db() { sqlite3_close_v2(handle); }
};

int Open(Db& db, const std::string& path, int flags, const std::string& vfs) {
    return sqlite3_open_v2(path.c_str(), &db.handle, flags, vfs.empty() ? nullptr : vfs.c_str());
}

int Exec(Db& db, const char* sql) {
    return sqlite3_exec(db.handle, sql, nullptr, nullptr, nullptr);
}
int Exec(Db& db, const std::string& sql) {
    return Exec(db, sql.c_str());
}

// The first column of the first row as text; the result code of the failing step otherwise.
std::string Scalar(Db& db, const char* sql, int* rcOut = nullptr) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db.handle, sql, -1, &stmt, nullptr);
    std::string text;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            const unsigned char* value = sqlite3_column_text(stmt, 0);
            text = value != nullptr ? reinterpret_cast<const char*>(value) : "";
            rc = SQLITE_OK;
        }
    }
    sqlite3_finalize(stmt);
    if (rcOut != nullptr) {
        *rcOut = rc;
    }
    return text;
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string Hex(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t n) {
    std::string text;
    char cell[4];
    for (std::size_t i = from; i < from + n && i < bytes.size(); ++i) {
        std::snprintf(cell, sizeof cell, i == from ? "%02x" : " %02x", bytes[i]);
        text += cell;
    }
    return text;
}

// A plain database with a few hundred rows spread over many pages.
void MakePlainDatabase(const std::string& path, int pageSize = 4096, int rows = 400) {
    Db db;
    ASSERT_EQ(Open(db, path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, ""), SQLITE_OK);
    const std::string pragma = "PRAGMA page_size=" + std::to_string(pageSize);
    ASSERT_EQ(Exec(db, pragma.c_str()), SQLITE_OK);
    ASSERT_EQ(Exec(db,
                   "CREATE TABLE tObjData(fObjId TEXT PRIMARY KEY, fDesignation TEXT, fData BLOB);"
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<" +
                       std::to_string(rows) +
                       ") INSERT INTO tObjData SELECT 'obj'||i, 'Designation PLAINTEXTMARK '||i, "
                       "randomblob(300) FROM n;"),
              SQLITE_OK);
}

class SQLiteCodecVfs : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.Ok()); }
    TempFolder m_folder;
};

}  // namespace

TEST_F(SQLiteCodecVfs, KnownAnswersOfRealDatabasesInBothSchemes) {
    const std::string plain = m_folder.File("plain.db");
    MakePlainDatabase(plain);
    const std::string current = m_folder.File("current.db");
    const std::string legacy = m_folder.File("legacy.db");
    std::string error;
    ASSERT_TRUE(sqlite_codec::EncryptDatabaseFile(plain, current, "secret", PageOneScheme::kCurrent, &error))
        << error;
    ASSERT_TRUE(sqlite_codec::EncryptDatabaseFile(plain, legacy, "secret", PageOneScheme::kLegacy, &error))
        << error;

    const std::vector<std::uint8_t> currentBytes = ReadBytes(current);
    EXPECT_EQ(Hex(currentBytes, 0, 8), "b7 76 73 ec 5c 10 a8 2b");
    EXPECT_EQ(Hex(currentBytes, 16, 8), "10 00 01 01 00 40 20 20");
    const std::vector<std::uint8_t> legacyBytes = ReadBytes(legacy);
    EXPECT_EQ(Hex(legacyBytes, 0, 16), "b7 76 73 ec 5c 10 a8 2b 14 1a 29 88 6a 45 0c 9b");
    EXPECT_NE(Hex(legacyBytes, 16, 8), "10 00 01 01 00 40 20 20");
    EXPECT_EQ(currentBytes.size(), ReadBytes(plain).size());

    // Both read back with the key, through one VFS (the scheme is told apart per file).
    const std::string vfs = sqlite_codec::RegisterKeyedVfs("secret", {.readOnly = true});
    ASSERT_FALSE(vfs.empty());
    for (const std::string& path : {current, legacy}) {
        Db db;
        ASSERT_EQ(Open(db, path, SQLITE_OPEN_READONLY, vfs), SQLITE_OK);
        EXPECT_EQ(Scalar(db, "SELECT COUNT(*) FROM tObjData"), "400");
        EXPECT_EQ(Scalar(db, "SELECT fDesignation FROM tObjData WHERE fObjId='obj321'"),
                  "Designation PLAINTEXTMARK 321");
        EXPECT_EQ(Scalar(db, "PRAGMA integrity_check"), "ok");
    }
}

TEST_F(SQLiteCodecVfs, EncryptedFileHoldsNoPlainText) {
    const std::string plain = m_folder.File("plain.db");
    MakePlainDatabase(plain);
    const std::string encrypted = m_folder.File("enc.db");
    ASSERT_TRUE(sqlite_codec::EncryptDatabaseFile(plain, encrypted, "secret"));
    const std::vector<std::uint8_t> bytes = ReadBytes(encrypted);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.find("PLAINTEXTMARK"), std::string::npos);
    EXPECT_EQ(text.find("SQLite format 3"), std::string::npos);
    EXPECT_EQ(text.find("tObjData"), std::string::npos);
}

TEST_F(SQLiteCodecVfs, WriterCreatesAndReaderOpensWithEveryPageSize) {
    for (const PageOneScheme scheme : {PageOneScheme::kCurrent, PageOneScheme::kLegacy}) {
        for (const int pageSize : {512, 1024, 8192, 65536}) {
            SCOPED_TRACE(pageSize);
            const std::string path = m_folder.File("w" + std::to_string(pageSize) +
                                                   (scheme == PageOneScheme::kLegacy ? "l" : "c"));
            const std::string writer = sqlite_codec::RegisterKeyedVfs("k3y", {.writeScheme = scheme});
            {
                Db db;
                ASSERT_EQ(Open(db, path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, writer), SQLITE_OK);
                ASSERT_EQ(Exec(db, "PRAGMA page_size=" + std::to_string(pageSize)), SQLITE_OK);
                ASSERT_EQ(Exec(db,
                               "CREATE TABLE t(a INTEGER, b TEXT);"
                               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<300) "
                               "INSERT INTO t SELECT i, hex(randomblob(100)) FROM n;"),
                          SQLITE_OK);
                // A rolled-back change goes through the (plain) journal and back through the cipher.
                ASSERT_EQ(Exec(db, "BEGIN; DELETE FROM t; ROLLBACK;"), SQLITE_OK);
            }
            Db db;
            ASSERT_EQ(Open(db, path, SQLITE_OPEN_READONLY,
                           sqlite_codec::RegisterKeyedVfs("k3y", {.readOnly = true})),
                      SQLITE_OK);
            EXPECT_EQ(Scalar(db, "SELECT COUNT(*) FROM t"), "300");
            EXPECT_EQ(Scalar(db, "PRAGMA page_size"), std::to_string(pageSize));
            EXPECT_EQ(Scalar(db, "PRAGMA integrity_check"), "ok");
        }
    }
}

TEST_F(SQLiteCodecVfs, WrongKeyKeyOnPlainAndNoKeyOnEncryptedFailWithNotADatabase) {
    const std::string plain = m_folder.File("plain.db");
    MakePlainDatabase(plain, 4096, 20);
    const std::string current = m_folder.File("current.db");
    const std::string legacy = m_folder.File("legacy.db");
    ASSERT_TRUE(sqlite_codec::EncryptDatabaseFile(plain, current, "secret", PageOneScheme::kCurrent));
    ASSERT_TRUE(sqlite_codec::EncryptDatabaseFile(plain, legacy, "secret", PageOneScheme::kLegacy));

    struct Case {
        std::string path;
        std::string vfs;
    };
    const std::string wrong = sqlite_codec::RegisterKeyedVfs("Secret", {.readOnly = true});
    const std::string right = sqlite_codec::RegisterKeyedVfs("secret", {.readOnly = true});
    const std::vector<Case> cases = {
        {current, wrong}, {legacy, wrong}, {plain, right}, {current, ""}, {legacy, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " via " + (c.vfs.empty() ? "default" : c.vfs));
        Db db;
        ASSERT_EQ(Open(db, c.path, SQLITE_OPEN_READONLY, c.vfs), SQLITE_OK);
        int rc = SQLITE_OK;
        Scalar(db, "SELECT COUNT(*) FROM sqlite_master", &rc);
        EXPECT_EQ(rc, SQLITE_NOTADB);
        EXPECT_STREQ(sqlite3_errmsg(db.handle), "file is not a database");
    }
}

TEST_F(SQLiteCodecVfs, TruncatedFilesFailCleanly) {
    const std::string plain = m_folder.File("plain.db");
    MakePlainDatabase(plain, 4096, 400);
    const std::string whole = m_folder.File("whole.db");
    ASSERT_TRUE(sqlite_codec::EncryptDatabaseFile(plain, whole, "secret"));
    const std::vector<std::uint8_t> bytes = ReadBytes(whole);
    ASSERT_GT(bytes.size(), 20u * 4096u);
    const std::string vfs = sqlite_codec::RegisterKeyedVfs("secret", {.readOnly = true});

    struct Cut {
        std::size_t length;
        int schemaResult;  // of the first query
    };
    const std::vector<Cut> cuts = {
        {0, SQLITE_OK},  // an empty file is an empty database to SQLite
        {10, SQLITE_NOTADB},
        {31, SQLITE_NOTADB},
        {100, SQLITE_CORRUPT},  // page 1 verifies up to its cut, the rest reads as zero
        {2000, SQLITE_CORRUPT},
        {4096 + 1000, SQLITE_CORRUPT},  // the header counts more pages than the file has
        {bytes.size() / 2, SQLITE_CORRUPT},
    };
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(cut.length);
        const std::string path = m_folder.File("cut" + std::to_string(cut.length) + ".db");
        WriteBytes(path,
                   std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(cut.length)));
        Db db;
        ASSERT_EQ(Open(db, path, SQLITE_OPEN_READWRITE, vfs), SQLITE_OK);
        int rc = SQLITE_OK;
        Scalar(db, "SELECT COUNT(*) FROM sqlite_master", &rc);
        EXPECT_EQ(rc, cut.schemaResult) << sqlite3_errmsg(db.handle);
    }

    // Seven bytes short of the end: the last page keeps its whole blocks, the missing block reads as
    // zero. Whatever SQLite makes of it, every query ends with a result or an error code.
    const std::string path = m_folder.File("tail.db");
    WriteBytes(path, std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 7));
    Db db;
    ASSERT_EQ(Open(db, path, SQLITE_OPEN_READWRITE, vfs), SQLITE_OK);
    int rc = SQLITE_OK;
    EXPECT_EQ(Scalar(db, "SELECT COUNT(*) FROM tObjData", &rc), "400");
    Scalar(db, "PRAGMA integrity_check", &rc);
    EXPECT_EQ(rc, SQLITE_OK);
}

TEST_F(SQLiteCodecVfs, AttachedDatabaseWithoutKeyGetsTheMainKey) {
    const std::string plain = m_folder.File("plain.db");
    MakePlainDatabase(plain, 4096, 30);
    const std::string library = m_folder.File("library.db");
    const std::string drawings = m_folder.File("drawings.db");
    ASSERT_TRUE(sqlite_codec::EncryptDatabaseFile(plain, library, "secret"));
    ASSERT_TRUE(sqlite_codec::EncryptDatabaseFile(plain, drawings, "secret", PageOneScheme::kLegacy));

    // Read-write connection flags over a read-only VFS: the files are read-only, ':memory:' is not.
    Db db;
    ASSERT_EQ(Open(db, library, SQLITE_OPEN_READWRITE,
                   sqlite_codec::RegisterKeyedVfs("secret", {.readOnly = true})),
              SQLITE_OK);
    const std::string attach = "ATTACH DATABASE '" + drawings + "' AS dddDB";
    ASSERT_EQ(Exec(db, attach), SQLITE_OK) << sqlite3_errmsg(db.handle);
    EXPECT_EQ(Scalar(db, "SELECT COUNT(*) FROM dddDB.tObjData"), "30");
    // In-memory databases stay writable on a read-only connection.
    ASSERT_EQ(Exec(db,
                   "ATTACH DATABASE ':memory:' AS memDB;"
                   "CREATE TABLE memDB.t AS SELECT fObjId FROM main.tObjData;"),
              SQLITE_OK)
        << sqlite3_errmsg(db.handle);
    EXPECT_EQ(Scalar(db, "SELECT COUNT(*) FROM memDB.t"), "30");
    EXPECT_EQ(Exec(db, "DELETE FROM dddDB.tObjData"), SQLITE_READONLY);
    EXPECT_EQ(Exec(db, "DELETE FROM main.tObjData"), SQLITE_READONLY);
}

TEST_F(SQLiteCodecVfs, ReadOnlyVfsNeverWritesOrCreates) {
    const std::string plain = m_folder.File("plain.db");
    MakePlainDatabase(plain, 4096, 5);
    const std::string encrypted = m_folder.File("enc.db");
    ASSERT_TRUE(sqlite_codec::EncryptDatabaseFile(plain, encrypted, "secret"));
    const std::vector<std::uint8_t> before = ReadBytes(encrypted);

    for (const std::string& vfs : {sqlite_codec::RegisterKeyedVfs("secret", {.readOnly = true}),
                                   sqlite_codec::RegisterPlainVfs({.readOnly = true})}) {
        const std::string& path =
            vfs == sqlite_codec::RegisterPlainVfs({.readOnly = true}) ? plain : encrypted;
        Db db;
        // Even flags that ask for writing and creating give a read-only file.
        ASSERT_EQ(Open(db, path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, vfs), SQLITE_OK);
        EXPECT_EQ(Scalar(db, "SELECT COUNT(*) FROM tObjData"), "5");
        EXPECT_EQ(Exec(db, "DELETE FROM tObjData"), SQLITE_READONLY);
        EXPECT_EQ(sqlite3_db_readonly(db.handle, "main"), 1);

        Db missing;
        const std::string absent = m_folder.File("absent.db");
        EXPECT_NE(Open(missing, absent, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, vfs), SQLITE_OK);
        EXPECT_FALSE(fs::exists(absent));
    }
    EXPECT_SAME_BYTES(ReadBytes(encrypted), before);
}

// A read stop ends a statement that reads a long value within a page, encrypted or not: the stop is
// asked before each read, and the statement fails at the first read after it answers true; without
// one the value reads whole.
TEST_F(SQLiteCodecVfs, AReadStopEndsTheReadOfALongValueWithinAPage) {
    const std::string plain = m_folder.File("long.db");
    {
        Db db;
        ASSERT_EQ(Open(db, plain, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, ""), SQLITE_OK);
        ASSERT_EQ(Exec(db, "CREATE TABLE t(v); INSERT INTO t VALUES (printf('%.4000000c', 'x'))"), SQLITE_OK);
    }
    const std::string encrypted = m_folder.File("long-enc.db");
    ASSERT_TRUE(sqlite_codec::EncryptDatabaseFile(plain, encrypted, "secret"));
    for (const auto& [vfs, path] :
         {std::pair{sqlite_codec::RegisterKeyedVfs("secret", {.readOnly = true}), encrypted},
          std::pair{sqlite_codec::RegisterPlainVfs({.readOnly = true}), plain}}) {
        Db db;
        ASSERT_EQ(Open(db, path, SQLITE_OPEN_READONLY, vfs), SQLITE_OK);
        EXPECT_EQ(Scalar(db, "SELECT COUNT(*) FROM t"), "1");
        int asked = 0;
        sqlite_codec::SetReadStop([&asked] { return ++asked > 10; });
        int rc = SQLITE_OK;
        Scalar(db, "SELECT length(v) FROM t", &rc);
        sqlite_codec::SetReadStop(nullptr);
        EXPECT_EQ(rc & 0xFF, SQLITE_IOERR);
        EXPECT_EQ(asked, 11) << "reads after the stop";
        Db again;
        ASSERT_EQ(Open(again, path, SQLITE_OPEN_READONLY, vfs), SQLITE_OK);
        EXPECT_EQ(Scalar(again, "SELECT length(v) FROM t"), "4000000");
    }
}

// A library may lie deeper than the 512 bytes of a path SQLite's default VFS takes: read-only, as
// the program opens it, it opens at a path of over 900 bytes.
TEST_F(SQLiteCodecVfs, ReadOnlyVfsOpensADatabaseDeepInTheFolders) {
    const std::string plain = m_folder.File("plain.db");
    MakePlainDatabase(plain, 4096, 5);
    const std::string encrypted = m_folder.File("enc.db");
    ASSERT_TRUE(sqlite_codec::EncryptDatabaseFile(plain, encrypted, "secret"));
    fs::path deep = m_folder.Path();
    while (deep.string().size() < 900) {
        deep /= std::string(200, 'd');
    }
    fs::create_directories(deep);
    for (const std::string& name : {"plain.db", "enc.db"}) {
        fs::copy_file(m_folder.File(name), deep / name);
    }
    for (const std::string& vfs : {sqlite_codec::RegisterKeyedVfs("secret", {.readOnly = true}),
                                   sqlite_codec::RegisterPlainVfs({.readOnly = true})}) {
        const bool keyed = vfs != sqlite_codec::RegisterPlainVfs({.readOnly = true});
        const std::string path = (deep / (keyed ? "enc.db" : "plain.db")).string();
        Db db;
        ASSERT_EQ(Open(db, path, SQLITE_OPEN_READONLY, vfs), SQLITE_OK) << path.size() << " bytes";
        EXPECT_EQ(Scalar(db, "SELECT COUNT(*) FROM tObjData"), "5");
    }
}

TEST_F(SQLiteCodecVfs, EncryptedFilesStayOutOfWalMode) {
    const std::string path = m_folder.File("wal.db");
    Db db;
    ASSERT_EQ(
        Open(db, path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, sqlite_codec::RegisterKeyedVfs("secret")),
        SQLITE_OK);
    ASSERT_EQ(Exec(db, "CREATE TABLE t(a)"), SQLITE_OK);
    EXPECT_EQ(Scalar(db, "PRAGMA journal_mode=WAL"), "delete");
    ASSERT_EQ(Exec(db, "INSERT INTO t VALUES(42)"), SQLITE_OK);
    EXPECT_EQ(Scalar(db, "SELECT a FROM t"), "42");
}

TEST_F(SQLiteCodecVfs, DecryptRoundTripAndWrongKey) {
    const std::string plain = m_folder.File("plain.db");
    MakePlainDatabase(plain, 1024, 50);
    const std::string encrypted = m_folder.File("enc.db");
    ASSERT_TRUE(sqlite_codec::EncryptDatabaseFile(plain, encrypted, "secret", PageOneScheme::kLegacy));

    const std::string back = m_folder.File("back.db");
    std::string error;
    ASSERT_TRUE(sqlite_codec::DecryptDatabaseFile(encrypted, back, "secret", &error)) << error;
    Db db;
    ASSERT_EQ(Open(db, back, SQLITE_OPEN_READONLY, ""), SQLITE_OK);
    EXPECT_EQ(Scalar(db, "SELECT COUNT(*) FROM tObjData"), "50");
    EXPECT_EQ(Scalar(db, "PRAGMA page_size"), "1024");

    const std::string bad = m_folder.File("bad.db");
    EXPECT_FALSE(sqlite_codec::DecryptDatabaseFile(encrypted, bad, "wrong", &error));
    EXPECT_EQ(error, "file is not a database");
    EXPECT_EQ(error.find("wrong"), std::string::npos);
    EXPECT_FALSE(fs::exists(bad));
    // The target must be new.
    EXPECT_FALSE(
        sqlite_codec::EncryptDatabaseFile(plain, encrypted, "secret", PageOneScheme::kCurrent, &error));
    EXPECT_FALSE(sqlite_codec::EncryptDatabaseFile(m_folder.File("none.db"), m_folder.File("x.db"), "secret",
                                                   PageOneScheme::kCurrent, &error));
    EXPECT_FALSE(fs::exists(m_folder.File("x.db")));
}

TEST(SQLiteCodecRegistry, OneVfsPerKeyAndOptionsWithNamesThatHideTheKey) {
    const std::string a = sqlite_codec::RegisterKeyedVfs("registry-key");
    const std::string b = sqlite_codec::RegisterKeyedVfs("registry-key");
    const std::string c = sqlite_codec::RegisterKeyedVfs("registry-key", {.readOnly = true});
    const std::string d = sqlite_codec::RegisterKeyedVfs("other-key");
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_NE(a, d);
    EXPECT_EQ(a.find("registry"), std::string::npos);
    EXPECT_NE(sqlite3_vfs_find(a.c_str()), nullptr);
    EXPECT_TRUE(sqlite_codec::RegisterKeyedVfs("").empty());
}

// A whole-file copy makes its target where nothing stands, not even a link, and a copy that fails
// (a source that is no database) leaves no target behind.
TEST_F(SQLiteCodecVfs, AWholeFileCopyLeavesNoTargetWhenItFails) {
    const std::string plain = m_folder.File("plain.db");
    MakePlainDatabase(plain);
    const std::string elsewhere = m_folder.File("elsewhere.db");
    const std::string link = m_folder.File("link.db");
    fs::create_symlink(elsewhere, link);  // dangling
    std::string error;
    EXPECT_FALSE(sqlite_codec::EncryptDatabaseFile(plain, link, "secret", PageOneScheme::kCurrent, &error));
    EXPECT_EQ(error, "the target file exists already");
    EXPECT_FALSE(fs::exists(elsewhere));
    EXPECT_TRUE(fs::is_symlink(link));

    const std::string notADatabase = m_folder.File("text.db");
    { std::ofstream(notADatabase) << std::string(4096, 'x'); }
    const std::string target = m_folder.File("target.db");
    EXPECT_FALSE(
        sqlite_codec::EncryptDatabaseFile(notADatabase, target, "secret", PageOneScheme::kCurrent, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fs::exists(target));
    EXPECT_FALSE(fs::exists(target + "-journal"));
}
