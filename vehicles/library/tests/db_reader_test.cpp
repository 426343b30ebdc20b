// The library reader on libraries the tests build: opening (encrypted in both page-1 schemes,
// unencrypted, wrong key, missing, truncated, missing table), the in-memory copy, texts, properties,
// headers, definitions, the search and the change history.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "geometry/archive.h"
#include "platform/paths/ascii_text.h"
#include "testing/temp_folder.h"
#include "vehicles/library/data_airplane.h"
#include "vehicles/library/data_helicopter.h"
#include "vehicles/library/db_reader.h"
#include "vehicles/library/object_repository.h"
#include "vehicles/library/testing/peers.h"
#include "vehicles/library/writer/library_writer.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kKey = "test key 1";

void AddAirplane(CSODefLibraryWriter& w, std::uint32_t id, const std::string& name, const std::string& group,
                 const std::string& wingspan, int filter = 0) {
    CSODefDataAirplane a;
    a.m_objectInfo.Handle = CVehHandle(id);
    a.m_objectInfo.Name = name;
    a.m_objectInfo.Title = name + " title";
    a.m_objectInfo.Flags = object_flags::kAirplane;
    a.m_objectInfo.Revisions = {{1,
                                 0,
                                 COleDateValue{46000, 0},
                                 {{1, 2, 3, "wingspan", name, ""}},
                                 name + " source",
                                 COleDateValue{}}};
    a.m_mainBlock.SetFloat(airplane_main::kHalfWingspan, static_cast<float>(std::atof(wingspan.c_str()) / 2));
    ASSERT_TRUE(w.AddObject(a, name, {}, filter)) << w.GetErrorText();
    ASSERT_TRUE(w.SetAttributeValue(CVehHandle(id), 134, group)) << w.GetErrorText();
    ASSERT_TRUE(w.SetAttributeValue(CVehHandle(id), 109, wingspan)) << w.GetErrorText();
    ASSERT_TRUE(w.SetAttributeValue(CVehHandle(id), 1, name)) << w.GetErrorText();
}

// Writes the sample library as <folder>/plain.db; returns its path.
fs::path WritePlainLibrary(const fs::path& folder, const std::string& drawingsFile = {}) {
    const fs::path path = folder / "plain.db";
    CSODefLibraryWriter w;
    EXPECT_TRUE(w.Create(path.string())) << w.GetErrorText();
    EXPECT_TRUE(w.SetHeaderValue(CSODefDBReader::kHeaderVersion, 17));
    EXPECT_TRUE(w.SetHeaderValue(CSODefDBReader::kHeaderNumber2, 4));
    EXPECT_TRUE(w.SetHeaderValue(CSODefDBReader::kHeaderDescription, std::string("Sample library")));
    EXPECT_TRUE(w.SetHeaderValue(CSODefDBReader::kHeaderDrawingsFile, drawingsFile));
    EXPECT_TRUE(w.AddAttribute(1, 1, "Name"));
    EXPECT_TRUE(w.AddAttribute(109, 2, "Wingspan"));
    EXPECT_TRUE(w.AddAttribute(134, CSODefLibraryWriter::kLocalisedTextType, "Group"));
    EXPECT_TRUE(w.AddAttribute(201, 1, "Helicopter group"));
    EXPECT_TRUE(w.AddText(12, "Narrow body"));
    EXPECT_TRUE(w.AddText(13, "Wide body"));
    EXPECT_TRUE(w.AddServiceArrType(3, 13));
    // A drawing property, as a maker's library holds one (the tool writes none).
    EXPECT_EQ(w.Connection().ExecBound("INSERT INTO tProperties(fKey, fValue) VALUES(?, ?)", "abcd", "yes"),
              1);
    AddAirplane(w, 1320, "A320", "##12", "35.8");
    AddAirplane(w, 1380, "A380", "##13", "79.75");
    AddAirplane(w, 7370, "B737-800", "#12", "35.79");
    AddAirplane(w, 7371, "O'Hare 100%", "Special", "10");
    AddAirplane(w, 9999, "Hidden", "Special", "99", 1);
    CSODefDataHelicopter h;
    h.m_objectInfo.Handle = CVehHandle(20001);
    h.m_objectInfo.Name = "EC135";
    h.m_objectInfo.Flags = object_flags::kHelicopter;
    EXPECT_TRUE(w.AddObject(h, "EC135"));
    EXPECT_TRUE(w.SetAttributeValue(CVehHandle(20001), 201, "Light"));
    SSODefLibHistory history;
    history.Releases = {{3, 17, "Release 17", 4, COleDateValue{46000, 0}, "notes with ' and \x01 bytes"}};
    history.Changes = {{COleDateValue{46001, 0}, "changed", "b", "c", "1320", 2, 1}};
    EXPECT_TRUE(w.SetHistory(history));
    EXPECT_TRUE(w.Finish()) << w.GetErrorText();
    return path;
}

// The library file in the given form inside the folder; `change` (SQL) is run on it first.
enum class EForm { kCurrentScheme, kLegacyScheme, kPlain };

void InstallLibrary(const fs::path& folder, EForm form, const std::string& change = {}) {
    const fs::path plain = WritePlainLibrary(folder);
    if (!change.empty()) {
        CQMSQLite db;
        ASSERT_TRUE(db.Open(plain.string(), {}, ESQLiteOpenMode::kReadWrite)) << db.GetErrorText();
        ASSERT_GE(db.Exec(change), 0) << db.GetErrorText();
    }
    const fs::path target = folder / CSODefDBReader::kLibraryFileName;
    if (form == EForm::kPlain) {
        fs::rename(plain, target);
        return;
    }
    std::string error;
    ASSERT_TRUE(EncryptLibrary(plain.string(), target.string(), kKey,
                               form == EForm::kLegacyScheme ? sqlite_codec::PageOneScheme::kLegacy
                                                            : sqlite_codec::PageOneScheme::kCurrent,
                               &error))
        << error;
    fs::remove(plain);
}

std::vector<std::string> Names(CSODefDBReader& reader, const SLibQuery& query) {
    std::vector<std::string> names;
    SLibQueryCursor cursor;
    SLibQueryRow row;
    while (reader.QueryObjects(cursor, query, row)) {
        names.push_back(row.Header.Name);
    }
    return names;
}

}  // namespace

TEST(LibraryReader, OpensEveryFormWithTheRightKey) {
    const struct {
        const char* name;
        EForm form;
        const char* key;
        bool ok;
    } cases[] = {
        {"current scheme", EForm::kCurrentScheme, kKey, true},
        {"legacy scheme", EForm::kLegacyScheme, kKey, true},
        {"unencrypted, key given", EForm::kPlain, kKey, true},
        {"unencrypted, no key", EForm::kPlain, "", true},
        {"wrong key", EForm::kCurrentScheme, "not the key", false},
        {"no key for an encrypted file", EForm::kLegacyScheme, "", false},
    };
    for (const auto& c : cases) {
        CTempFolder folder;
        InstallLibrary(folder.Path(), c.form);
        CSODefDBReader reader;
        EXPECT_EQ(reader.OpenLibrary(folder.Path().string(), c.key), c.ok)
            << c.name << ": " << reader.GetErrorText();
        if (c.ok) {
            EXPECT_EQ(reader.GetStoredLibraryVersion(), 17) << c.name;
            EXPECT_EQ(reader.LibraryBuildNumber(), 4) << c.name;
            EXPECT_EQ(reader.GetStoredLibraryDescription(), "Sample library") << c.name;
            EXPECT_EQ(SDBReaderPeer::GetDrawingsSchema(reader), "main") << c.name;
        } else {
            EXPECT_EQ(reader.GetErrorText().find(c.key[0] ? c.key : "\x01"), std::string::npos) << c.name;
        }
    }
}

TEST(LibraryReader, BrokenLibrariesFailCleanly) {
    CTempFolder missing;
    CSODefDBReader reader;
    EXPECT_FALSE(reader.OpenLibrary(missing.Path().string(), kKey));
    EXPECT_NE(reader.GetErrorText().find("not found"), std::string::npos);

    CTempFolder truncated;
    InstallLibrary(truncated.Path(), EForm::kCurrentScheme);
    const fs::path file = truncated.Path() / CSODefDBReader::kLibraryFileName;
    fs::resize_file(file, fs::file_size(file) / 2 + 7);
    EXPECT_FALSE(reader.OpenLibrary(truncated.Path().string(), kKey));

    CTempFolder noTexts;
    const fs::path plain = WritePlainLibrary(noTexts.Path());
    {
        CQMSQLite db;
        ASSERT_TRUE(db.Open(plain.string(), {}, ESQLiteOpenMode::kReadWrite));
        ASSERT_GE(db.Exec("DROP TABLE tTexts"), 0);
    }
    fs::rename(plain, noTexts.Path() / CSODefDBReader::kLibraryFileName);
    EXPECT_FALSE(reader.OpenLibrary(noTexts.Path().string(), kKey));
    EXPECT_FALSE(reader.IsOpen());
}

// Each failure names its own cause: an encrypted library cut by whole pages is cut short (as an
// unencrypted one is), a damaged header with the right key is damaged, only a file of whole pages that
// the key does not decrypt may be a matter of the key, and the raw bytes of a damaged schema show
// escaped.
TEST(LibraryReader, FailuresNameTheirCause) {
    const auto cutByPages = [](const fs::path& file) {
        fs::resize_file(file, fs::file_size(file) - 2 * 4096);
    };
    const auto patch = [](std::uint64_t offset, std::string bytes) {
        return [offset, bytes](const fs::path& file) {
            std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
            out.seekp(static_cast<std::streamoff>(offset));
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        };
    };
    const auto append = [](std::size_t count) {
        return [count](const fs::path& file) {
            std::ofstream(file, std::ios::app | std::ios::binary) << std::string(count, '\x5a');
        };
    };
    const struct {
        const char* name;
        EForm form;
        std::string change;
        std::function<void(const fs::path&)> spoil;
        const char* key;
        ELibraryOpenError error;
        const char* text;
    } cases[] = {
        {"current scheme cut by whole pages", EForm::kCurrentScheme, "", cutByPages, kKey,
         ELibraryOpenError::kCutShort, "is cut short: it holds "},
        {"legacy scheme cut by whole pages", EForm::kLegacyScheme, "", cutByPages, kKey,
         ELibraryOpenError::kCutShort, "is cut short: it holds "},
        {"unencrypted cut by whole pages", EForm::kPlain, "", cutByPages, "", ELibraryOpenError::kCutShort,
         "is cut short: it holds "},
        {"header bytes in clear damaged", EForm::kCurrentScheme, "", patch(16, "\x33\x33\x33\x33\x33\x11"),
         kKey, ELibraryOpenError::kDamaged,
         "is damaged: it is encrypted with the configured key, but its header"},
        {"legacy header damaged", EForm::kLegacyScheme, "", patch(8, std::string(24, '\x55')), kKey,
         ELibraryOpenError::kDamaged, "is damaged: it is encrypted with the configured key, but its header"},
        {"another key", EForm::kCurrentScheme, "", nullptr, "another key", ELibraryOpenError::kKeyDoesNotFit,
         "could not be decrypted with the configured key."},
        {"no whole pages, no library", EForm::kLegacyScheme, "",
         [](const fs::path& file) { fs::resize_file(file, 1000); }, "another key",
         ELibraryOpenError::kDamaged,
         "is damaged or no library file: its 1000 bytes are not a whole number of pages."},
        {"unencrypted, first bytes damaged, key configured", EForm::kPlain, "", patch(7, "X"), kKey,
         ELibraryOpenError::kDamaged,
         "is damaged: its header is that of an unencrypted library, but it begins with \"SQLite Xormat "
         "3\\x00\" where \"SQLite format 3\\x00\" belongs."},
        {"unencrypted, first bytes damaged, no key", EForm::kPlain, "", patch(0, std::string(16, '\0')), "",
         ELibraryOpenError::kDamaged, "is damaged: its header is that of an unencrypted library"},
        {"unencrypted, bytes appended", EForm::kPlain, "", append(100), "", ELibraryOpenError::kDamaged,
         "is damaged: 100 bytes follow the last of its "},
        {"current scheme, bytes appended", EForm::kCurrentScheme, "", append(4097), kKey,
         ELibraryOpenError::kDamaged, "is damaged: 4097 bytes follow the last of its "},
        {"legacy scheme, bytes appended", EForm::kLegacyScheme, "", append(1), kKey,
         ELibraryOpenError::kDamaged, "is damaged: 1 byte follows the last of its "},
        {"raw bytes in a damaged schema", EForm::kCurrentScheme,
         "PRAGMA writable_schema=ON; INSERT INTO sqlite_master VALUES('table', CAST(x'4201ff1b' AS TEXT), "
         "CAST(x'4201ff1b' AS TEXT), 0, 'CREATE TABLE ' || CAST(x'4201ff1b' AS TEXT) || '(')",
         nullptr, kKey, ELibraryOpenError::kDamaged, "B\\x01\\xff\\x1b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTempFolder folder;
        InstallLibrary(folder.Path(), c.form, c.change);
        if (c.spoil) {
            c.spoil(folder.Path() / CSODefDBReader::kLibraryFileName);
        }
        CSODefDBReader reader;
        EXPECT_FALSE(reader.OpenLibrary(folder.Path().string(), c.key));
        EXPECT_EQ(reader.GetOpenError(), c.error) << reader.GetErrorText();
        EXPECT_NE(reader.GetErrorText().find(c.text), std::string::npos) << reader.GetErrorText();
        for (const char raw : {'\x01', '\xff', '\x1b'}) {
            EXPECT_EQ(reader.GetErrorText().find(raw), std::string::npos) << reader.GetErrorText();
        }
    }
}

// An unencrypted library whose first bytes are damaged, and one more byte of its header besides:
// whichever byte that is, and whether a key is configured or not, the file is damaged and no key is
// blamed. Each byte is tried with all its bits flipped and with its lowest bit flipped.
TEST(LibraryReader, ADamagedUnencryptedHeaderIsDamagedWhicheverByteElseIsDamaged) {
    CTempFolder folder;
    InstallLibrary(folder.Path(), EForm::kPlain);
    const fs::path file = folder.Path() / CSODefDBReader::kLibraryFileName;
    std::string header(100, '\0');
    {
        std::ifstream in(file, std::ios::binary);
        in.read(header.data(), static_cast<std::streamsize>(header.size()));
    }
    const auto writeHeader = [&](const std::string& bytes) {
        std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    };
    for (std::size_t at = 16; at < 100; ++at) {
        for (const int flip : {0xFF, 0x01}) {
            std::string damaged = header;
            damaged[3] = 'X';
            damaged[at] = static_cast<char>(static_cast<unsigned char>(damaged[at]) ^ flip);
            writeHeader(damaged);
            for (const char* key : {kKey, ""}) {
                CSODefDBReader reader;
                EXPECT_FALSE(reader.OpenLibrary(folder.Path().string(), key));
                EXPECT_EQ(reader.GetOpenError(), ELibraryOpenError::kDamaged)
                    << "byte " << at << " ^ " << flip << (key[0] ? ", key configured: " : ", no key: ")
                    << reader.GetErrorText();
            }
        }
    }
}

class LibraryReaderOpen : public ::testing::Test {
protected:
    void SetUp() override {
        InstallLibrary(m_folder.Path(), EForm::kCurrentScheme);
        ASSERT_TRUE(m_reader.OpenLibrary(m_folder.Path().string(), kKey)) << m_reader.GetErrorText();
    }

    CTempFolder m_folder;
    CSODefDBReader m_reader;
};

TEST_F(LibraryReaderOpen, TextsPropertiesAndLocalisedAttributes) {
    EXPECT_EQ(m_reader.GetText(12), "Narrow body");
    EXPECT_EQ(m_reader.GetText(99), "CSODefDBReader: Text id 99 not found!");
    EXPECT_EQ(m_reader.FindText(12), "Narrow body");
    EXPECT_EQ(m_reader.FindText(99), "");
    EXPECT_EQ(m_reader.GetServiceArrText(3), "Wide body");
    EXPECT_EQ(m_reader.GetServiceArrText(4), "");
    EXPECT_EQ(m_reader.GetProperty("ABC;D"), "yes");
    EXPECT_EQ(m_reader.GetProperty("x' OR '1'='1"), "");

    // "##12" became the text; "#12" stays as it is. Attribute 134 read from the file is unlocalised.
    EXPECT_EQ(
        m_reader.Connection().ScalarText("SELECT f134 FROM memDB.tAttribData_1 WHERE fObjId='1320'", ""),
        "Narrow body");
    EXPECT_EQ(
        m_reader.Connection().ScalarText("SELECT f134 FROM memDB.tAttribData_1 WHERE fObjId='7370'", ""),
        "#12");
    EXPECT_EQ(m_reader.Connection().ScalarText("SELECT f134 FROM main.tAttribData_1 WHERE fObjId='1380'", ""),
              "##13");

    // Attribute 134 as the lists and the tree show it: the localised copy, not the file's "##13".
    const struct {
        std::uint32_t id;
        const char* shown;
    } groups[] = {
        {1320, "Narrow body"},
        {1380, "Wide body"},
        {7370, "#12"},
        {4242, ""},
    };
    for (const auto& g : groups) {
        EXPECT_EQ(m_reader.GetObjectAttr134(CVehHandle(g.id)), g.shown) << g.id;
    }
    EXPECT_FALSE(m_reader.Has3DDrawings());  // neither the library nor a drawings file holds any
}

TEST_F(LibraryReaderOpen, HeadersAndDefinitions) {
    CSODefObjectInfo header;
    ASSERT_TRUE(m_reader.ReadObjectInfo(CVehHandle(1380), header));
    EXPECT_EQ(header.Name, "A380");
    ASSERT_EQ(header.Revisions.size(), 1u);
    EXPECT_EQ(header.Revisions[0].Text, "A380 source");
    ASSERT_EQ(header.Revisions[0].Items.size(), 1u);
    EXPECT_EQ(header.Revisions[0].Items[0].Text2, "A380");
    EXPECT_FALSE(m_reader.ReadObjectInfo(CVehHandle(4242), header));

    // The lists' copy of a header is the whole header but for its revisions, which stay in the file.
    SLibQuery byName;
    byName.Columns = {{1, 1, 0, 0, ""}};
    SLibQueryCursor cursor;
    SLibQueryRow row;
    int listed = 0;
    while (m_reader.QueryObjects(cursor, byName, row)) {
        SCOPED_TRACE(row.Header.Name);
        ++listed;
        CSODefObjectInfo whole;
        ASSERT_TRUE(m_reader.ReadObjectInfo(row.Header.Handle, whole));
        EXPECT_TRUE(row.Header.Revisions.empty());
        EXPECT_FALSE(whole.Revisions.empty());
        whole.Revisions.clear();
        CSODefArchive listedBytes;
        CSODefArchive wholeBytes;
        ASSERT_TRUE(row.Header.Write(listedBytes) && whole.Write(wholeBytes));
        EXPECT_EQ(listedBytes.GetBuffer(), wholeBytes.GetBuffer());
    }
    EXPECT_GE(listed, 4);

    CSODefArchive definition;
    ASSERT_TRUE(m_reader.LoadObjectArchive(CVehHandle(1380), definition));
    EXPECT_EQ(definition.GetClassId(), sodef_class_id::kDataAirplane);
    CSODefDataAirplane airplane;
    ASSERT_TRUE(airplane.Read(definition));
    EXPECT_FLOAT_EQ(static_cast<float>(airplane.GetValue(18, 16)), 39.875f);

    // Template ids are found where the definitions are: in the file.
    ASSERT_TRUE(m_reader.LoadObjectArchive(CVehHandle(20001), definition));
    EXPECT_EQ(definition.GetClassId(), sodef_class_id::kDataHelicopter);
    EXPECT_FALSE(m_reader.LoadObjectArchive(CVehHandle(4242), definition));
}

TEST_F(LibraryReaderOpen, SearchSortsFiltersAndTakesTextsLiterally) {
    SLibQuery byWingspan;
    byWingspan.Columns = {{109, 0, 0, -1, ""}};
    byWingspan.AttrIds = {1};
    // The hidden row (fFilter 1) never appears; the helicopter has no row in the airplanes' table.
    EXPECT_EQ(Names(m_reader, byWingspan),
              (std::vector<std::string>{"A380", "A320", "B737-800", "O'Hare 100%"}));

    SLibQuery search = byWingspan;
    search.SearchText = "A3";
    EXPECT_EQ(Names(m_reader, search), (std::vector<std::string>{"A380", "A320"}));
    search.SearchText = "'";
    EXPECT_EQ(Names(m_reader, search), (std::vector<std::string>{"O'Hare 100%"}));
    search.SearchText = "%";
    EXPECT_EQ(Names(m_reader, search), (std::vector<std::string>{"O'Hare 100%"}));
    search.SearchText = "_";
    EXPECT_TRUE(Names(m_reader, search).empty());
    search.SearchText = "A3";
    search.ExactText = "A320";  // ignored while a search text is set
    EXPECT_EQ(Names(m_reader, search).size(), 2u);
    search.SearchText.clear();
    EXPECT_EQ(Names(m_reader, search), (std::vector<std::string>{"A320"}));
    // Rows with their headers read up to the name find the same objects with the same texts.
    search.SearchText = "A3";
    search.NamesOnly = true;
    EXPECT_EQ(Names(m_reader, search), (std::vector<std::string>{"A380", "A320"}));

    SLibQuery wide;
    wide.Columns = {{109, 0, 12, 1, "{0} > 30"}, {1, 1, 0, 0, ""}};
    SLibQueryCursor cursor;
    SLibQueryRow row;
    ASSERT_TRUE(m_reader.QueryObjects(cursor, wide, row));
    EXPECT_EQ(row.Header.Name, "B737-800");
    ASSERT_EQ(row.ColumnValues.size(), 2u);
    EXPECT_EQ(row.ColumnValues[1].Text, "B737-800");

    SLibQuery helicopters;
    helicopters.AttrIds = {201};
    EXPECT_EQ(Names(m_reader, helicopters), (std::vector<std::string>{"EC135"}));  // table 2, no columns
    EXPECT_FALSE(m_reader.QueryObjects(cursor = {}, SLibQuery{}, row));
}

TEST_F(LibraryReaderOpen, ChangeHistory) {
    SSODefLibHistory history;
    ASSERT_TRUE(m_reader.ReadLibraryHistory(history));
    ASSERT_EQ(history.Releases.size(), 1u);
    EXPECT_EQ(history.Releases[0].Version, 17u);
    EXPECT_EQ(history.Releases[0].Text2, "notes with ' and \x01 bytes");
    ASSERT_EQ(history.Changes.size(), 1u);
    EXPECT_EQ(history.Changes[0].Key, "1320");
    EXPECT_EQ(history.Changes[0].Flag, 1);
}

TEST(LibraryHistory, OlderVersions) {
    CSODefArchive v1;
    v1.WriteChunkHeader(99, 1);
    v1 << std::uint16_t{1} << std::uint32_t{4} << std::uint32_t{17} << std::string("r") << 46000.0
       << std::string("t");
    SSODefLibHistory history;
    ASSERT_TRUE(CSODefDBReader::ParseLibraryHistory(v1, history));
    EXPECT_EQ(history.Releases.at(0).Major, 2u);
    EXPECT_TRUE(history.Changes.empty());

    CSODefArchive v2;
    v2.WriteChunkHeader(99, 2);
    v2 << std::uint16_t{0} << std::uint16_t{1} << std::string("k") << 46000.0 << std::string("a")
       << std::uint8_t{3} << std::string("b") << std::string("c");
    ASSERT_TRUE(CSODefDBReader::ParseLibraryHistory(v2, history));
    EXPECT_EQ(history.Changes.at(0).Kind, 3);
    EXPECT_EQ(history.Changes.at(0).Flag, 0);

    CSODefArchive v5;
    v5.WriteChunkHeader(99, 5);
    EXPECT_FALSE(CSODefDBReader::ParseLibraryHistory(v5, history));
}

TEST_F(LibraryReaderOpen, ClosingAndReopeningEmptiesTheRepository) {
    const std::shared_ptr<CSODefDataBase> first = GetDataByHandle(CVehHandle(1380));
    ASSERT_TRUE(first);
    EXPECT_EQ(GetDataByHandle(CVehHandle(1380)), first);  // cached while the library stays open

    ASSERT_TRUE(m_reader.OpenLibrary(m_folder.Path().string(), kKey)) << m_reader.GetErrorText();
    const std::shared_ptr<CSODefDataBase> reread = GetDataByHandle(CVehHandle(1380));
    ASSERT_TRUE(reread);
    EXPECT_NE(reread, first);                     // read again from the reopened file
    EXPECT_EQ(first->m_objectInfo.Name, "A380");  // what was handed out stays valid

    // Texts looked up with kept statements: repeated, after the reopen and once closed.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(m_reader.GetServiceArrText(3), "Wide body");
        EXPECT_EQ(m_reader.FindText(12), "Narrow body");
        EXPECT_EQ(m_reader.GetProperty("ABC;D"), "yes");
    }

    m_reader.Close();
    EXPECT_EQ(m_reader.GetServiceArrText(3), "");
    EXPECT_EQ(m_reader.FindText(12), "");
    EXPECT_EQ(m_reader.GetProperty("ABC;D"), "");
    ASSERT_TRUE(m_reader.OpenLibrary(m_folder.Path().string(), kKey)) << m_reader.GetErrorText();
    EXPECT_EQ(m_reader.GetServiceArrText(3), "Wide body");
    m_reader.Close();
    std::string reason;
    EXPECT_FALSE(GetDataByHandle(CVehHandle(1380), reason));
    EXPECT_EQ(reason, "object 1380: no library is open");
}

TEST(LibraryReader, DrawingsDatabaseOnlyAsAFileBeside) {
    // A name longer than the system takes for a file name must not throw out of OpenLibrary.
    for (const std::string& name : {std::string("ddd.db"), std::string("../ddd.db"),
                                    std::string("/tmp/ddd.db"), std::string(), std::string(300, 'd')}) {
        CTempFolder folder;
        const fs::path plain = WritePlainLibrary(folder.Path(), name);
        fs::rename(plain, folder.Path() / CSODefDBReader::kLibraryFileName);
        {
            CQMSQLite ddd;
            ASSERT_TRUE(ddd.Open((folder.Path() / "ddd.db").string(), {}, ESQLiteOpenMode::kReadWriteCreate));
            ASSERT_GE(
                ddd.Exec("CREATE TABLE tDDDDrawings(fObjId TEXT); INSERT INTO tDDDDrawings VALUES('1320');"
                         "CREATE TABLE tProperties(fKey TEXT, fValue TEXT);"),
                0);
        }
        CSODefDBReader reader;
        ASSERT_TRUE(reader.OpenLibrary(folder.Path().string(), "")) << reader.GetErrorText();
        EXPECT_EQ(SDBReaderPeer::GetDrawingsSchema(reader), name == "ddd.db" ? "dddDB" : "main") << name;
        // Only the drawings file beside the library is asked; its one drawing is found.
        EXPECT_EQ(reader.Has3DDrawings(), name == "ddd.db") << name;
    }
}

// Every table the reader reads must be a plain table: a view or a trigger in a table's place is
// refused before anything is read from it, so a recursive view cannot make the open run forever.
TEST(LibraryReader, OnlyPlainTablesAreRead) {
    const struct {
        const char* name;
        const char* change;
        ELibraryOpenError error;
        const char* text;
    } cases[] = {
        {"view in place of tTexts",
         "DROP TABLE tTexts; CREATE VIEW tTexts AS SELECT 12 AS fTextId, 'x' AS fText_en",
         ELibraryOpenError::kNotATable, "tTexts is a view, not a table."},
        {"recursive view in place of tTexts",
         "DROP TABLE tTexts; CREATE VIEW tTexts(fTextId, fText_en) AS WITH RECURSIVE r(i) AS "
         "(SELECT 1 UNION ALL SELECT i + 1 FROM r) SELECT i, printf('%.1000c', 'x') FROM r",
         ELibraryOpenError::kNotATable, "tTexts is a view, not a table."},
        {"view named in other letter case", "DROP TABLE tTexts; CREATE VIEW TTEXTS AS SELECT 1 AS fTextId",
         ELibraryOpenError::kNotATable, "tTexts is a view, not a table."},
        {"trigger in place of tTexts",
         "DROP TABLE tTexts; CREATE TRIGGER tTexts AFTER INSERT ON tHeader BEGIN SELECT 1; END",
         ELibraryOpenError::kNotATable, "tTexts is a trigger, not a table."},
        {"index in place of tObjData",
         "ALTER TABLE tObjData RENAME TO tObjKept; CREATE INDEX tObjData ON tObjKept(fObjId)",
         ELibraryOpenError::kNotATable, "tObjData is an index, not a table."},
        {"virtual table in place of tAttribData_3",
         "DROP TABLE tAttribData_3; CREATE VIRTUAL TABLE tAttribData_3 USING fts5(fObjId, fFilter)",
         ELibraryOpenError::kNotATable, "tAttribData_3 is a virtual table, not a table."},
        {"view in place of the optional tHeader",
         "DROP TABLE tHeader; CREATE VIEW tHeader AS SELECT 1 AS fDataId, 17 AS fData",
         ELibraryOpenError::kNotATable, "tHeader is a view, not a table."},
        {"tTexts missing", "DROP TABLE tTexts", ELibraryOpenError::kMissingTable, "has no table tTexts."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTempFolder folder;
        InstallLibrary(folder.Path(), EForm::kCurrentScheme, c.change);
        CSODefDBReader reader;
        EXPECT_FALSE(reader.OpenLibrary(folder.Path().string(), kKey));
        EXPECT_EQ(reader.GetOpenError(), c.error);
        EXPECT_NE(reader.GetErrorText().find(c.text), std::string::npos) << reader.GetErrorText();
        EXPECT_NE(reader.GetErrorText().find(folder.Path().string()), std::string::npos)
            << reader.GetErrorText();
        EXPECT_FALSE(reader.IsOpen());
    }
}

// A 3D-drawings database whose tables are not plain tables is not attached; the library opens.
TEST(LibraryReader, DrawingsDatabaseWithAViewIsNotAttached) {
    CTempFolder folder;
    const fs::path plain = WritePlainLibrary(folder.Path(), "ddd.db");
    fs::rename(plain, folder.Path() / CSODefDBReader::kLibraryFileName);
    {
        CQMSQLite ddd;
        ASSERT_TRUE(ddd.Open((folder.Path() / "ddd.db").string(), {}, ESQLiteOpenMode::kReadWriteCreate));
        ASSERT_GE(
            ddd.Exec("CREATE TABLE tDDDDrawings(fObjId TEXT); INSERT INTO tDDDDrawings VALUES('1320');"
                     "CREATE VIEW tProperties(fKey, fValue) AS WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL "
                     "SELECT i + 1 FROM r) SELECT 'abcd', i FROM r"),
            0);
    }
    CSODefDBReader reader;
    ASSERT_TRUE(reader.OpenLibrary(folder.Path().string(), "")) << reader.GetErrorText();
    EXPECT_EQ(SDBReaderPeer::GetDrawingsSchema(reader), "main");
    EXPECT_EQ(reader.GetProperty("abcd"), "yes");
}

// The copy into memory stops at its bounds of rows, of bytes in all and of bytes in one value, and a
// library whose definitions would expand to more than their bound in all is refused before any is
// read (also one whose objects' table has no row ids); what is no stored block expands to nothing.
TEST(LibraryReader, TheInMemoryCopyIsBounded) {
    const std::string bigText = "INSERT INTO tTexts(fTextId, fText_en) VALUES(99, printf('%.2000000c', 'x'))";
    const struct {
        const char* name;
        CSODefDBReader::SLoadLimits limits;
        std::string change;
        const char* text;  // "" for an open that succeeds
    } cases[] = {
        {"objects at the row bound", {6, std::int64_t{256} << 20, 64 << 20}, "", ""},
        {"objects past the row bound",
         {5, std::int64_t{256} << 20, 64 << 20},
         "",
         "is refused: table tObjData holds more than 5 rows."},
        {"texts past the row bound",
         {6, std::int64_t{256} << 20, 64 << 20},
         "INSERT INTO tTexts(fTextId, fText_en) SELECT 100 + value, 'more' FROM json_each('[1,2,3,4,5]')",
         "is refused: table tTexts holds more than 6 rows."},
        {"past the byte bound",
         {1000, std::int64_t{1} << 20, 64 << 20},
         "INSERT INTO tTexts(fTextId, fText_en) VALUES(99, zeroblob(2000000))",
         "is refused: its tables need more than 1 MiB of memory."},
        // Texts are kept as far as they are shown: a text of 2 MB takes 1001 characters of the copy.
        {"a text of 2 MB within a byte bound of 1 MiB", {1000, std::int64_t{1} << 20, 64 << 20}, bigText, ""},
        {"one value past its bound",
         {1000, std::int64_t{256} << 20, 1000000},
         bigText,
         "is refused: a text or blob in it is larger than 1000000 bytes."},
        {"definitions past their bound",
         {.maxDefinitionBytes = 100},
         "",
         "is refused: its definitions expand to more than 100 bytes in all."},
        {"definitions past their bound, no row ids",
         {.maxDefinitionBytes = 100},
         "CREATE TABLE o2(fObjId TEXT PRIMARY KEY, fDesignation TEXT, fHead BLOB, fData BLOB, fTemplateId "
         "TEXT) "
         "WITHOUT ROWID; INSERT INTO o2 SELECT * FROM tObjData; DROP TABLE tObjData; "
         "ALTER TABLE o2 RENAME TO tObjData;",
         "is refused: its definitions expand to more than 100 bytes in all."},
        {"definitions past their bound, the row id's names taken by columns",
         {.maxDefinitionBytes = 100},
         "CREATE TABLE o2(fObjId TEXT, fDesignation TEXT, fHead BLOB, fData BLOB, fTemplateId TEXT, rowid "
         "INTEGER, _rowid_ INTEGER, oid INTEGER); INSERT INTO o2 SELECT *, 0, 0, 0 FROM tObjData; "
         "DROP TABLE tObjData; ALTER TABLE o2 RENAME TO tObjData;",
         "is refused: its definitions expand to more than 100 bytes in all."},
        {"definitions past their bound behind rows that hold no blob",
         {.maxDefinitionBytes = 100},
         "UPDATE tObjData SET fData = x'00010203' WHERE fObjId='1320';"
         "UPDATE tObjData SET fData = 7 WHERE fObjId='1380'",
         "is refused: its definitions expand to more than 100 bytes in all."},
        {"definitions that are no stored blocks",
         {.maxDefinitionBytes = 100},
         "UPDATE tObjData SET fData = x'00010203'",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTempFolder folder;
        InstallLibrary(folder.Path(), EForm::kCurrentScheme, c.change);
        CSODefDBReader reader;
        reader.SetLoadLimits(c.limits);
        const bool opened = reader.OpenLibrary(folder.Path().string(), kKey);
        if (c.text[0] == '\0') {
            EXPECT_TRUE(opened) << reader.GetErrorText();
            continue;
        }
        EXPECT_FALSE(opened);
        EXPECT_EQ(reader.GetOpenError(), ELibraryOpenError::kTooLarge);
        EXPECT_NE(reader.GetErrorText().find(c.text), std::string::npos) << reader.GetErrorText();
    }
}

// Texts of the lists and of tTexts, and designations, are kept in memory as far as a page shows them
// and one character more (so that the cut still shows); blobs and numbers stay as they are, and a
// character is never cut in two.
TEST(LibraryReader, TextsAreKeptAsFarAsTheyAreShown) {
    CTempFolder folder;
    InstallLibrary(
        folder.Path(), EForm::kCurrentScheme,
        "INSERT INTO tTexts(fTextId, fText_en) VALUES(99, printf('%.2000000c', 'x'));"
        "INSERT INTO tTexts(fTextId, fText_en) VALUES(98, replace(printf('%.1500c', 'e'), 'e', char(233)));"
        "UPDATE tAttribData_1 SET f134 = 'G' || printf('%.3000000c', 'y') WHERE fObjId='1380';"
        "UPDATE tObjData SET fDesignation = printf('%.5000c', 'd') WHERE fObjId='1380'");
    CSODefDBReader reader;
    ASSERT_TRUE(reader.OpenLibrary(folder.Path().string(), kKey)) << reader.GetErrorText();
    EXPECT_EQ(reader.FindText(99), std::string(1001, 'x'));
    std::string accented;
    for (int i = 0; i < 1001; ++i) {
        accented += "\xC3\xA9";
    }
    EXPECT_EQ(reader.FindText(98), accented);
    EXPECT_EQ(reader.GetObjectAttr134(CVehHandle(1380)), "G" + std::string(1000, 'y'));
    EXPECT_EQ(
        reader.Connection().ScalarText("SELECT fDesignation FROM memDB.tObjData WHERE fObjId='1380'", ""),
        std::string(1001, 'd'));
    EXPECT_EQ(
        reader.Connection().ScalarInt("SELECT length(fHead) > 0 FROM memDB.tObjData WHERE fObjId='1380'", 0),
        1);
}

// The bytes this process has read from files so far (/proc/self/io); -1 when that cannot be read.
long long BytesReadByThisProcess() {
    std::ifstream io("/proc/self/io");
    std::string name;
    long long value = 0;
    while (io >> name >> value) {
        if (name == "rchar:") {
            return value;
        }
    }
    return -1;
}

// A text is read only as far as the copy keeps it: texts of 20 MB in tTexts and in the lists' group
// column (each the last value of its row) cost the open a few kilobytes of reading each, not their
// size (SQLite would load each whole to cut it).
TEST(LibraryReader, LongTextsAreReadOnlyAsFarAsTheyAreKept) {
    CTempFolder folder;
    InstallLibrary(folder.Path(), EForm::kCurrentScheme,
                   "INSERT INTO tTexts(fTextId, fText_en) VALUES(99, 'Long ' || printf('%.20000000c', 'x'));"
                   "UPDATE tAttribData_1 SET f134 = 'G' || printf('%.20000000c', 'y') WHERE fObjId='1380'");
    const auto size = fs::file_size(folder.Path() / CSODefDBReader::kLibraryFileName);
    CSODefDBReader reader;
    const long long before = BytesReadByThisProcess();
    ASSERT_GE(before, 0) << "/proc/self/io cannot be read";
    ASSERT_TRUE(reader.OpenLibrary(folder.Path().string(), kKey)) << reader.GetErrorText();
    const long long read = BytesReadByThisProcess() - before;
    EXPECT_LT(read, 4 << 20) << "read to open a library of " << size << " bytes";
    EXPECT_EQ(reader.FindText(99), "Long " + std::string(996, 'x'));
    EXPECT_EQ(reader.GetObjectAttr134(CVehHandle(1380)), "G" + std::string(1000, 'y'));
}

// Long values before short ones in their rows are read once at most: names and groups of 5 MB before
// and after the wingspans in the attribute table, and designations of 5 MB before the headers and
// definitions, cost the open no more than the file's size and a little (a blob handle per column would
// walk each long value before it again), and every value is copied as it is kept.
TEST(LibraryReader, LongValuesBeforeOthersInTheirRowsAreReadOnce) {
    CTempFolder folder;
    InstallLibrary(folder.Path(), EForm::kCurrentScheme,
                   "UPDATE tAttribData_1 SET f1 = f1 || ' ' || printf('%.5000000c', 'n'), "
                   "f134 = 'G' || printf('%.5000000c', 'g');"
                   "UPDATE tObjData SET fDesignation = fDesignation || printf('%.5000000c', 'd')");
    const auto size = static_cast<long long>(fs::file_size(folder.Path() / CSODefDBReader::kLibraryFileName));
    CSODefDBReader reader;
    const long long before = BytesReadByThisProcess();
    ASSERT_GE(before, 0) << "/proc/self/io cannot be read";
    ASSERT_TRUE(reader.OpenLibrary(folder.Path().string(), kKey)) << reader.GetErrorText();
    const long long read = BytesReadByThisProcess() - before;
    EXPECT_LT(read, size + (2 << 20)) << "read to open a library of " << size << " bytes";
    EXPECT_EQ(reader.GetObjectAttr134(CVehHandle(1380)), "G" + std::string(1000, 'g'));
    SLibQuery byWingspan;
    byWingspan.Columns = {{109, 0, 0, -1, ""}, {1, 1, 0, 0, ""}};
    byWingspan.AttrIds = {1};
    SLibQueryCursor cursor;
    SLibQueryRow row;
    ASSERT_TRUE(reader.QueryObjects(cursor, byWingspan, row));
    ASSERT_EQ(row.ColumnValues.size(), 2u);
    EXPECT_EQ(row.ColumnValues[0].Text, "79.75");
    EXPECT_EQ(row.ColumnValues[1].Text, "A380 " + std::string(996, 'n'));
}

// A library whose tables have no keys, whose attribute table has a column that takes the name of the
// row id, and with rows whose header does not read: the rejected rows go (and only they), and each
// "##" reference becomes its own text in its own row. (Dropping and localising go by index and by the
// true row id, so that such a library cannot make the open take minutes.)
TEST(LibraryReader, RejectedRowsAndTextsOfAKeylessLibrary) {
    CTempFolder folder;
    InstallLibrary(
        folder.Path(), EForm::kCurrentScheme,
        "CREATE TABLE a2(fObjId TEXT, fFilter INTEGER, f1 TEXT, f109 TEXT, f134 TEXT, _rowid_ INTEGER);"
        "INSERT INTO a2 SELECT fObjId, fFilter, f1, f109, f134, 7 FROM tAttribData_1;"
        "DROP TABLE tAttribData_1; ALTER TABLE a2 RENAME TO tAttribData_1;"
        "CREATE TABLE o2 AS SELECT * FROM tObjData; DROP TABLE tObjData; ALTER TABLE o2 RENAME TO tObjData;"
        "CREATE TABLE t2 AS SELECT * FROM tTexts; DROP TABLE tTexts; ALTER TABLE t2 RENAME TO tTexts;"
        "INSERT INTO tObjData(fObjId, fDesignation, fHead) VALUES('0000004040', 'Broken', x'00');"
        "INSERT INTO tAttribData_1(fObjId, fFilter, f1, f134, _rowid_) "
        "VALUES('0000004040', 0, 'Broken', '##12', 7);");
    CSODefDBReader reader;
    ASSERT_TRUE(reader.OpenLibrary(folder.Path().string(), kKey)) << reader.GetErrorText();
    SLibQuery byWingspan;
    byWingspan.Columns = {{109, 0, 0, -1, ""}};
    byWingspan.AttrIds = {1};
    EXPECT_EQ(Names(reader, byWingspan),
              (std::vector<std::string>{"A380", "A320", "B737-800", "O'Hare 100%"}));
    EXPECT_EQ(reader.GetObjectAttr134(CVehHandle(1320)), "Narrow body");
    EXPECT_EQ(reader.GetObjectAttr134(CVehHandle(1380)), "Wide body");
    EXPECT_EQ(reader.GetObjectAttr134(CVehHandle(7370)), "#12");
    EXPECT_EQ(reader.Connection().ScalarInt("SELECT COUNT(*) FROM memDB.tAttribData_1 WHERE f1='Broken'", -1),
              0);
}

// A localised value is looked up by the number after its "##", read as far as it is a number; no
// number (or one beyond the int range) reads as text id 0, and an id without a text shows nothing.
TEST(LibraryReader, TextReferencesOfEveryForm) {
    CTempFolder folder;
    InstallLibrary(folder.Path(), EForm::kCurrentScheme,
                   "INSERT INTO tTexts(fTextId, fText_en) VALUES(0, 'Text zero');"
                   "UPDATE tAttribData_1 SET f134 = CASE f1 WHEN 'A320' THEN '##' "
                   "WHEN 'A380' THEN '##99999999999' WHEN 'B737-800' THEN '##13 and more' "
                   "WHEN 'O''Hare 100%' THEN '##404' ELSE f134 END;");
    CSODefDBReader reader;
    ASSERT_TRUE(reader.OpenLibrary(folder.Path().string(), kKey)) << reader.GetErrorText();
    const struct {
        std::uint32_t id;
        const char* shown;
    } cases[] = {
        {1320, "Text zero"}, {1380, "Text zero"}, {7370, "Wide body"}, {7371, ""}, {9999, "Special"}};
    for (const auto& c : cases) {
        EXPECT_EQ(reader.GetObjectAttr134(CVehHandle(c.id)), c.shown) << c.id;
    }
}

// Keyless tables that repeat an object: its header is read once and it is listed once, however many
// rows name it (each read of a header used to cost its size once per row: minutes for a large one);
// a header past its bound is not read at all, and its object is not listed.
TEST(LibraryReader, AnObjectNamedByManyRowsIsReadAndListedOnce) {
    CTempFolder folder;
    InstallLibrary(folder.Path(), EForm::kCurrentScheme,
                   "CREATE TABLE a2 AS SELECT * FROM tAttribData_1; DROP TABLE tAttribData_1;"
                   "ALTER TABLE a2 RENAME TO tAttribData_1;"
                   "CREATE TABLE o2 AS SELECT * FROM tObjData; DROP TABLE tObjData; ALTER TABLE o2 RENAME TO "
                   "tObjData;"
                   "INSERT INTO tObjData SELECT * FROM tObjData WHERE fDesignation='A320';"
                   "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < 1000) "
                   "INSERT INTO tAttribData_1 SELECT a.* FROM tAttribData_1 a, r WHERE a.f1='A320';"
                   "UPDATE tObjData SET fHead = CAST(fHead || zeroblob(1048576) AS BLOB) WHERE "
                   "fDesignation='A380'");
    CSODefDBReader reader;
    std::map<std::uint32_t, int> reads;
    reader.SetHeaderFilter([&reads](const CSODefObjectInfo& header) {
        ++reads[header.Handle.GetId()];
        return true;
    });
    ASSERT_TRUE(reader.OpenLibrary(folder.Path().string(), kKey)) << reader.GetErrorText();
    EXPECT_EQ(reads, (std::map<std::uint32_t, int>{{1320, 1}, {7370, 1}, {7371, 1}, {9999, 1}, {20001, 1}}));
    SLibQuery byWingspan;
    byWingspan.Columns = {{109, 0, 0, -1, ""}};
    byWingspan.AttrIds = {1};
    EXPECT_EQ(Names(reader, byWingspan), (std::vector<std::string>{"A320", "B737-800", "O'Hare 100%"}));
    CSODefObjectInfo header;
    EXPECT_TRUE(reader.ReadObjectInfo(CVehHandle(1320), header));
    EXPECT_FALSE(reader.ReadObjectInfo(CVehHandle(1380), header));
}

// A stop check that answers true ends the open while it copies, and the reader stays closed.
TEST(LibraryReader, AStopCheckEndsALongOpen) {
    CTempFolder folder;
    InstallLibrary(folder.Path(), EForm::kCurrentScheme,
                   "WITH RECURSIVE r(i) AS (SELECT 1000 UNION ALL SELECT i + 1 FROM r WHERE i < 60000) "
                   "INSERT INTO tTexts(fTextId, fText_en) SELECT i, 'text ' || i FROM r");
    CSODefDBReader reader;
    int asked = 0;
    reader.SetStopCheck([&asked] { return ++asked >= 3; });
    EXPECT_FALSE(reader.OpenLibrary(folder.Path().string(), kKey));
    EXPECT_EQ(reader.GetOpenError(), ELibraryOpenError::kStopped);
    EXPECT_NE(reader.GetErrorText().find("was stopped"), std::string::npos) << reader.GetErrorText();
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_GE(asked, 3);

    reader.SetStopCheck([] { return false; });
    EXPECT_TRUE(reader.OpenLibrary(folder.Path().string(), kKey)) << reader.GetErrorText();
    EXPECT_EQ(reader.FindText(60000), "text 60000");
}

// The program opens the library read-only: nothing beside it is created, changed or removed, not
// even for a library left in WAL mode or one with a journal or WAL file next to it.
TEST(LibraryReader, OpeningCreatesNothingBesideTheLibrary) {
    const struct {
        const char* name;
        EForm form;
        const char* key;
        const char* change;
        const char* leftBeside;  // a file of this suffix lies beside the library; "" for none
    } cases[] = {
        {"WAL-mode unencrypted library, no key", EForm::kPlain, "", "PRAGMA journal_mode=WAL", ""},
        {"WAL-mode unencrypted library, key configured", EForm::kPlain, kKey, "PRAGMA journal_mode=WAL", ""},
        {"WAL-mode library with a WAL file beside", EForm::kPlain, "", "PRAGMA journal_mode=WAL", "-wal"},
        {"library with a journal beside", EForm::kPlain, "", "", "-journal"},
        {"encrypted library", EForm::kCurrentScheme, kKey, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTempFolder folder;
        InstallLibrary(folder.Path(), c.form, c.change);
        const fs::path library = folder.Path() / CSODefDBReader::kLibraryFileName;
        if (c.leftBeside[0] != '\0') {
            std::ofstream(library.string() + c.leftBeside, std::ios::binary) << std::string(4096, '\x5a');
        }
        const auto listing = [&] {
            std::map<std::string, std::uintmax_t> files;
            for (const auto& entry : fs::directory_iterator(folder.Path())) {
                files[entry.path().filename().string()] = entry.file_size();
            }
            return files;
        };
        const auto before = listing();
        {
            CSODefDBReader reader;
            ASSERT_TRUE(reader.OpenLibrary(folder.Path().string(), c.key)) << reader.GetErrorText();
            EXPECT_EQ(reader.GetText(12), "Narrow body");
            EXPECT_TRUE(GetDataByHandle(CVehHandle(1380)));
            EXPECT_EQ(listing(), before);
            reader.Close();
        }
        EXPECT_EQ(listing(), before);
    }
}

namespace {

// A definition of 3 MiB of zeros: a stop asked while it expands ends the load, which then says so and
// is not remembered as a definition that does not load; without the stop the load is tried again.
TEST(LibraryReader, AStoppedExpansionIsNotRememberedAsAFailedDefinition) {
    CSODefArchive block;
    ASSERT_TRUE(WriteCompressedBlock(block, std::vector<std::uint8_t>(3u << 20, 0)));
    const std::string hex = paths::HexText(block.GetBuffer(), paths::EHexLetters::kUpper);
    CTempFolder folder;
    InstallLibrary(folder.Path(), EForm::kCurrentScheme,
                   "UPDATE tObjData SET fData = x'" + hex + "' WHERE fObjId='1380'");
    CSODefDBReader reader;
    ASSERT_TRUE(reader.OpenLibrary(folder.Path().string(), kKey)) << reader.GetErrorText();
    int asked = 0;
    reader.SetReadStopCheck([&asked] { return ++asked > 0; });
    std::string reason;
    EXPECT_EQ(GetDataByHandle(CVehHandle(1380), reason), nullptr);
    EXPECT_NE(reason.find("stopped"), std::string::npos) << reason;
    EXPECT_EQ(asked, 1);

    reader.SetReadStopCheck(nullptr);
    EXPECT_EQ(GetDataByHandle(CVehHandle(1380), reason), nullptr);
    EXPECT_EQ(reason.find("stopped"), std::string::npos) << reason;
    EXPECT_FALSE(reason.empty());
}

// A definition behind a designation of 20 MB in its row: a stop asked while the row is read ends the
// read within a few pages (not after the designation's five thousand), the load says it was stopped
// and is not remembered as a definition that does not load.
TEST(LibraryReader, AStopEndsTheReadOfADefinitionBehindALongValue) {
    CTempFolder folder;
    InstallLibrary(
        folder.Path(), EForm::kCurrentScheme,
        "UPDATE tObjData SET fDesignation = fDesignation || printf('%.20000000c', 'd') WHERE fObjId='1380'");
    CSODefDBReader reader;
    ASSERT_TRUE(reader.OpenLibrary(folder.Path().string(), kKey)) << reader.GetErrorText();
    int asked = 0;
    reader.SetReadStopCheck([&asked] { return ++asked > 3; });
    std::string reason;
    EXPECT_EQ(GetDataByHandle(CVehHandle(1380), reason), nullptr);
    EXPECT_NE(reason.find("stopped"), std::string::npos) << reason;
    EXPECT_EQ(asked, 4);
    reader.SetReadStopCheck(nullptr);
    EXPECT_NE(GetDataByHandle(CVehHandle(1380), reason), nullptr) << reason;
}

}  // namespace
