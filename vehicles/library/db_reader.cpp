#include "vehicles/library/db_reader.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <set>
#include <system_error>

#include "geometry/archive.h"
#include "platform/display_text/display_text.h"
#include "platform/paths/ascii_text.h"
#include "platform/sqlite_codec/page_cipher.h"
#include "platform/sqlite_codec/sqlite_codec.h"
#include "vehicles/library/data_base.h"
#include "vehicles/library/kept_values.h"
#include "vehicles/library/library_schema_check.h"
#include "vehicles/library/object_repository.h"

namespace {

constexpr int kLocalisedTextType = 20;  // tAttribInfo.fValueType of localised text attributes
constexpr int kAttributeTables = 4;

// The tables the reader copies into memory: a library without any of them does not load.
const std::vector<std::string> kRequiredTables = {
    "tAttribInfo", "tTexts", "tObjData", "tAttribData_1", "tAttribData_2", "tAttribData_3", "tAttribData_4"};
// The tables it reads when they are there.
const std::vector<std::string> kOptionalTables = {"tHeader", "tServiceArr", "tProperties", "tDDDDrawings"};
const std::vector<std::string> kDrawingsTables = {"tProperties", "tDDDDrawings"};

std::string AttributeTableName(int number) {
    return "tAttribData_" + std::to_string(number);
}

// A 3D-drawings file name is only taken as a plain name in the library's own folder.
bool IsBareFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

// "256 MiB" for whole mebibytes, else "1000 bytes".
std::string ByteCountText(std::int64_t bytes) {
    return bytes % (std::int64_t{1} << 20) == 0 ? std::to_string(bytes >> 20) + " MiB"
                                                : std::to_string(bytes) + " bytes";
}

// listhead(head): a stored header as the in-memory copy keeps it for the lists, searches and the
// tree, without its revision list (the object's whole header is read from the library itself). NULL
// for a header that does not read: the open leaves its object out, as it did with the whole header.
// Registered only for the program's own statements.
constexpr const char* kListHeadFunction = "zephra_listhead";

void ListHeadFunction(sqlite3_context* context, int, sqlite3_value** arguments) {
    const void* bytes = sqlite3_value_blob(arguments[0]);
    const int size = sqlite3_value_bytes(arguments[0]);
    CSODefObjectInfo header;
    CSODefArchive stored(bytes, static_cast<std::size_t>(std::max(size, 0)));
    CSODefArchive listed;
    if (bytes == nullptr || !header.Read(stored)) {
        sqlite3_result_null(context);
        return;
    }
    header.Revisions.clear();
    if (!header.Write(listed)) {
        sqlite3_result_null(context);
        return;
    }
    const std::vector<std::uint8_t>& written = listed.GetBuffer();
    sqlite3_result_blob64(context, written.data(), written.size(), SQLITE_TRANSIENT);
}

// Template ids and GUID ids are also found by the template id column.
bool IsLookedUpByTemplate(CVehHandle handle) {
    const std::uint32_t id = handle.GetId();
    return id > CVehHandle::kMaxLibraryId ||
           (id >= CVehHandle::kFirstTemplateId && id <= CVehHandle::kLastTemplateId);
}

// The first column of a kept statement's first row ("" without a statement or a row); the statement
// is reset afterwards, so no read stays open between calls.
std::string KeptScalarText(CQMSQLiteStmt* statement) {
    if (!statement) {
        return std::string();
    }
    std::string text = statement->Step() == SQLITE_ROW ? statement->ColumnText(0) : std::string();
    statement->ResetKept();
    return text;
}

}  // namespace

int GetAttributeTableNumber(int attrId) {
    if (attrId >= 0 && attrId <= 153)
        return 1;
    if (attrId >= 154 && attrId <= 216)
        return 2;
    if (attrId >= 217 && attrId <= 320)
        return 3;
    if (attrId >= 321 && attrId <= 419)
        return 4;
    return 0;
}

CSODefDBReader& CSODefDBReader::Instance() {
    static CSODefDBReader reader;
    return reader;
}

CSODefDBReader::CSODefDBReader() : m_headerFilter([](const CSODefObjectInfo&) { return true; }) {}

CSODefDBReader::~CSODefDBReader() {
    if (GetLibrarySource() == this) {
        SetLibrarySource(nullptr);
    }
}

bool CSODefDBReader::OpenLibrary(const std::string& folder, std::string_view key) {
    m_errorText.clear();
    m_openError = ELibraryOpenError::kNone;
    // Objects of a library opened before must not be served for this one.
    ClearObjectRepository();
    FinalizeKeptStatements();
    m_libraryPath = (std::filesystem::path(folder) / kLibraryFileName).string();
    // Between statements' steps, and within a value that one step reads whole (up to 64 MiB): between
    // two of its pages.
    m_db.SetStopCheck([this] { return Stopped(); });
    sqlite_codec::SetReadStop([this] { return Stopped(); });
    const bool opened = OpenChecked(key);
    sqlite_codec::SetReadStop(nullptr);
    m_db.SetStopCheck(nullptr);
    if (!opened) {
        m_db.Close();
        return false;
    }
    m_libraryVersion = GetLibraryVersion();
    m_libraryBuildNumber = GetLibraryNumber2();
    m_libraryDescription = GetLibraryDescription();
    ++m_openCount;
    SetLibrarySource(this);
    return true;
}

void CSODefDBReader::Fail(ELibraryOpenError error, std::string text) {
    m_openError = error;
    m_errorText = std::move(text);
}

bool CSODefDBReader::OpenChecked(std::string_view key) {
    // The file itself first: a missing file, a folder or pipe in its place, no permission, no bytes or
    // a cut page each have a cause of their own that SQLite would only report as "cannot open" or
    // "not a database".
    SLibraryFileFacts facts;
    std::string reason;
    if (const ELibraryOpenError error = CheckLibraryFile(m_libraryPath, facts, reason);
        error != ELibraryOpenError::kNone) {
        Fail(error, reason);
        return false;
    }
    // The header as SQLite reads it: an encrypted file's page count is known once the key decrypts it,
    // so that a file cut by whole pages is told as cut short, as an unencrypted one is.
    SLibraryFileFacts pageOne = facts;
    if (LookOfLibraryHeader(facts) != ELibraryHeaderLook::kPlainDatabase) {
        DecryptPageOneFacts(m_libraryPath, key, facts, pageOne);
    }
    if (const ELibraryOpenError error = CheckWholePages(
            m_libraryPath, facts.size, ClearHeaderPageSize(pageOne), PlainHeaderPageCount(pageOne), reason);
        error != ELibraryOpenError::kNone) {
        Fail(error, reason);
        return false;
    }
    if (!OpenConnection(key, facts)) {
        return false;
    }
    sqlite3_limit(m_db.GetHandle(), SQLITE_LIMIT_LENGTH, m_limits.maxValueBytes);
    // Once open, SQLite knows the page size of every scheme and the page count of the header.
    const int pageSize = m_db.ScalarInt("PRAGMA main.page_size", 0);
    const int pageCount = m_db.ScalarInt("PRAGMA main.page_count", 0);
    if (const ELibraryOpenError error =
            CheckWholePages(m_libraryPath, facts.size, static_cast<std::uint32_t>(std::max(pageSize, 0)),
                            static_cast<std::uint64_t>(std::max(pageCount, 0)), reason);
        error != ELibraryOpenError::kNone) {
        Fail(error, reason);
        return false;
    }
    const STableCheckResult tables = CheckLibraryTables(m_db, "main", kRequiredTables, kOptionalTables);
    switch (tables.result) {
        case ETableCheck::kOk:
            break;
        case ETableCheck::kMissing:
            Fail(ELibraryOpenError::kMissingTable,
                 "The library " + m_libraryPath + " has no table " + tables.table + ".");
            return false;
        case ETableCheck::kNotATable:
            Fail(ELibraryOpenError::kNotATable, "The library " + m_libraryPath +
                                                    " is refused: " + tables.table + " is " +
                                                    tables.description + ", not a table.");
            return false;
        case ETableCheck::kUnreadable:
            Fail(Stopped() ? ELibraryOpenError::kStopped : ELibraryOpenError::kDamaged,
                 "The library file " + m_libraryPath + " cannot be read: " + ShownBytes(tables.description) +
                     ".");
            return false;
    }
    m_drawingsSchema = "main";
    AttachDrawingsDatabase();
    if (!LoadMemDb()) {
        if (m_openError == ELibraryOpenError::kNone) {
            ExplainLoadFailure();
        }
        return false;
    }
    return true;
}

bool CSODefDBReader::OpenConnection(std::string_view key, const SLibraryFileFacts& facts) {
    int keyedResult = SQLITE_NOTADB;
    std::string keyedError;
    if (!key.empty()) {
        if (m_db.Open(m_libraryPath, key, ESQLiteOpenMode::kReadOnly)) {
            return true;
        }
        keyedResult = m_db.GetLastResult();
        keyedError = m_db.GetErrorText();
    }
    // Without a key: an unencrypted library, also when a key is configured.
    if (m_db.Open(m_libraryPath, {}, ESQLiteOpenMode::kReadOnly)) {
        return true;
    }
    const int plainResult = m_db.GetLastResult();
    const std::string plainError = m_db.GetErrorText();
    if (Stopped()) {
        Fail(ELibraryOpenError::kStopped, "Opening the library " + m_libraryPath + " was stopped.");
        return false;
    }
    const ELibraryHeaderLook look = LookOfLibraryHeader(facts);
    // An unencrypted file that does not open, or a failure other than "not a database", is the file's
    // own fault, not the key's.
    if (look == ELibraryHeaderLook::kPlainDatabase || keyedResult != SQLITE_NOTADB ||
        plainResult != SQLITE_NOTADB) {
        const std::string& error = look != ELibraryHeaderLook::kPlainDatabase && keyedResult != SQLITE_NOTADB
                                       ? keyedError
                                       : plainError;
        Fail(ELibraryOpenError::kDamaged,
             "The library file " + m_libraryPath + " cannot be read: " + ShownBytes(error) + ".");
        return false;
    }
    // An unencrypted library's header but for its first bytes: no key is in question.
    if (look == ELibraryHeaderLook::kDamagedPlain) {
        const std::string_view magic(reinterpret_cast<const char*>(facts.head.data()), 16);
        Fail(ELibraryOpenError::kDamaged,
             "The library file " + m_libraryPath +
                 " is damaged: its header is that of an unencrypted library, but "
                 "it begins with \"" +
                 ShownBytes(magic) + "\" where \"SQLite format 3\\x00\" belongs.");
        return false;
    }
    // The key fits the file's first bytes, yet page 1 does not read: its header is damaged.
    if (KeyFitsPageOne(facts, key)) {
        Fail(ELibraryOpenError::kDamaged, "The library file " + m_libraryPath +
                                              " is damaged: it is encrypted with the configured key, but its "
                                              "header does not read.");
        return false;
    }
    // Only a file whose size fits a library may be one that another key reads; page 1 of the legacy
    // scheme keeps nothing in clear, so such a file cannot be told from one that is no database at all.
    if (facts.size < sqlite_codec::kMinPageSize || facts.size % sqlite_codec::kMinPageSize != 0) {
        Fail(ELibraryOpenError::kDamaged,
             "The library file " + m_libraryPath + " is damaged or no library file: its " +
                 std::to_string(facts.size) + " bytes are not a whole number of pages.");
        return false;
    }
    const std::string orNotALibrary =
        look == ELibraryHeaderLook::kEncryptedCurrent ? "" : " (or it is not a library file)";
    if (key.empty()) {
        Fail(ELibraryOpenError::kNoKey, "The library " + m_libraryPath +
                                            " could not be decrypted: no key is configured" + orNotALibrary +
                                            ".");
    } else {
        Fail(ELibraryOpenError::kKeyDoesNotFit, "The library " + m_libraryPath +
                                                    " could not be decrypted with the configured key" +
                                                    orNotALibrary + ".");
    }
    return false;
}

void CSODefDBReader::AttachDrawingsDatabase() {
    const std::string name = ReadHeaderText(kHeaderDrawingsFile);
    if (!IsBareFileName(name)) {
        return;
    }
    const std::filesystem::path drawings = std::filesystem::path(m_libraryPath).parent_path() / name;
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(drawings, ignored)) {
        return;
    }
    if (m_db.ExecBound("ATTACH DATABASE ? AS dddDB", drawings.string()) < 0) {
        return;
    }
    // Its tables are read as the library's are: anything but plain tables counts as a failed attach.
    if (CheckLibraryTables(m_db, "dddDB", {}, kDrawingsTables).result != ETableCheck::kOk) {
        static_cast<void>(m_db.Exec("DETACH DATABASE dddDB"));
        return;
    }
    m_drawingsSchema = "dddDB";
}

void CSODefDBReader::Close() {
    CloseConnection();
    m_libraryPath.clear();
}

void CSODefDBReader::CloseConnection() {
    FinalizeKeptStatements();
    m_db.Close();
    if (GetLibrarySource() == this) {
        SetLibrarySource(nullptr);
        ClearObjectRepository();
    }
}

void CSODefDBReader::FinalizeKeptStatements() {
    m_textStatement.Finalize();
    m_serviceArrStatement.Finalize();
    m_propertyStatement.Finalize();
}

bool CSODefDBReader::LoadMemDb() {
    // Only a reopen finds memDB attached; on a first open the detach fails and that is fine.
    static_cast<void>(m_db.Exec("DETACH DATABASE memDB"));
    if (m_db.Exec("ATTACH DATABASE ':memory:' AS memDB") < 0) {
        return false;
    }
    // The byte bound: memDB refuses pages past it ("database or disk is full").
    const int pageSize = m_db.ScalarInt("PRAGMA memDB.page_size", 0);
    if (pageSize <= 0 ||
        m_db.Exec("PRAGMA memDB.max_page_count=" +
                  std::to_string(std::max<std::int64_t>(1, m_limits.maxBytes / pageSize))) < 0) {
        return false;
    }
    return CopyTables() && FilterAttributeTables();
}

bool CSODefDBReader::CopyTables() {
    const std::int64_t maxRows = m_limits.maxRows;
    // The SQL functions of the copies, made before the blob handles below are open: SQLite makes none
    // while a statement runs.
    sqlite3* const db = m_db.GetHandle();
    if (sqlite3_create_function_v2(db, kListHeadFunction, 1,
                                   SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY, nullptr,
                                   ListHeadFunction, nullptr, nullptr, nullptr) != SQLITE_OK) {
        return false;
    }
    // The texts of tTexts, the designations and the attribute tables are copied as far as they are
    // kept, each value of a row read at most once; a stop ends a copy between two of them. Its blob
    // handles end with the copies: a table of memDB cannot be dropped while they are open.
    CKeptValues kept(db, static_cast<int>(display_text::kMaxPageCharacters + 1),
                     [this] { return Stopped(); });
    if (!kept.Registered() || !m_db.CopyTableRows("main", "tAttribInfo", "memDB", "", maxRows) ||
        !CopyTextsShortened(kept)) {
        return false;
    }
    // Optional: a library without it loads. A table of it beyond the bounds, or a stop, fails the load.
    if (!m_db.CopyTableRows("main", "tServiceArr", "memDB", "", maxRows) &&
        (m_db.GetLastResult() == SQLITE_TOOBIG || m_db.GetLastResult() == SQLITE_FULL ||
         m_db.GetLastResult() == SQLITE_INTERRUPT)) {
        return false;
    }
    // The definition blobs stay in the file, and so do the headers' revision lists. A header beyond
    // its bound is no header: left out, it does not read (and its rows go), rather than being copied
    // and read whole. Each stored block states what it expands to in its first bytes: the copy counts
    // them, reading no more of a definition than that (unless a long value before it in its row has
    // been read already), and the open refuses a library whose definitions expand to more than their
    // bound in all.
    const std::string rowId = ReachableRowId("tObjData");
    std::int64_t definitionBytes = 0;
    const std::string definitions = kept.CountedColumn(
        "tObjData", "fData", rowId, CSODefArchive::kBlockHeadBytes,
        [this, &definitionBytes](std::span<const std::uint8_t> head, std::uint64_t storedBytes) {
            definitionBytes += static_cast<std::int64_t>(CSODefArchive::ExpandedBlockSize(
                head.data(), std::min(head.size(), CSODefArchive::kBlockHeadBytes), storedBytes));
            return definitionBytes <= m_limits.maxDefinitionBytes;
        });
    const std::string head = std::string(kListHeadFunction) + "(" +
                             kept.WholeColumn("tObjData", rowId, BoundedHeadColumn({}), "length(fHead)") +
                             ")";
    if (!CopyOneRowPerObject("tObjData", "(fObjId, fDesignation, fHead, fData)",
                             kept.WholeColumn("tObjData", rowId, "fObjId", "NULL") + ", " +
                                 kept.TextColumn("tObjData", "fDesignation", rowId) + ", " + head + ", " +
                                 definitions)) {
        if (definitionBytes > m_limits.maxDefinitionBytes) {
            Fail(ELibraryOpenError::kTooLarge, "The library " + m_libraryPath +
                                                   " is refused: its definitions expand to more than " +
                                                   ByteCountText(m_limits.maxDefinitionBytes) + " in all.");
        }
        return false;
    }
    // A localised value that is a "##<text id>" reference is copied as that text (already shortened
    // in memDB.tTexts; empty when there is none), in the same statement as the copy: no row is
    // written twice.
    CQMSQLiteStmt lookUp =
        m_db.Query("SELECT fText_" + m_language + " FROM memDB.tTexts WHERE fTextId=? LIMIT 1");
    const CKeptValues::TextLookUp text = [&lookUp](int textId) -> std::optional<std::string> {
        if (!lookUp.Reset() || !lookUp.BindInt64(1, textId) || lookUp.Step() != SQLITE_ROW) {
            return std::nullopt;
        }
        return lookUp.ColumnText(0);
    };
    for (int n = 1; n <= kAttributeTables; ++n) {
        const std::string table = AttributeTableName(n);
        if (!CopyOneRowPerObject(table, "", ShortenedColumns(table, kept, LocalisedColumns(n), text)) ||
            m_db.Exec("CREATE INDEX memDB." + table + "_i1 ON " + table + "(fFilter);") < 0) {
            return false;
        }
    }
    return true;
}

std::string CSODefDBReader::ReachableRowId(const std::string& table) {
    const std::string rowId = RowIdName("main", table);
    return !rowId.empty() && static_cast<bool>(m_db.Query("SELECT " + rowId + " FROM main." +
                                                          CQMSQLite::QuoteIdentifier(table) + " LIMIT 1"))
               ? rowId
               : std::string();
}

std::string CSODefDBReader::ShortenedColumns(const std::string& table, CKeptValues& kept,
                                             const std::set<std::string>& localised,
                                             const std::function<std::optional<std::string>(int)>& lookUp) {
    // One character past what a page shows, so that whatever shows a text still knows it is longer
    // and marks the cut; no character is cut in two.
    const std::string rowId = ReachableRowId(table);
    std::string columns;
    CQMSQLiteStmt info = m_db.Query("PRAGMA main.table_info(" + CQMSQLite::QuoteIdentifier(table) + ")");
    while (info && info.Step() == SQLITE_ROW) {
        const std::string name = info.ColumnText(1);
        const std::string lower = paths::AsciiLowered(name);
        columns += (columns.empty() ? "" : ", ") +
                   kept.TextColumn(table, name, rowId, localised.count(lower) == 0 ? nullptr : lookUp);
    }
    return columns.empty() ? "*" : columns;
}

bool CSODefDBReader::CopyTextsShortened(CKeptValues& kept) {
    const std::int64_t maxRows = m_limits.maxRows;
    if (!m_db.CopyTableSchema("main", "tTexts", "memDB", "")) {
        return false;
    }
    // One row past the bound tells a table at the bound from a larger one.
    const int copied = m_db.Exec("INSERT INTO memDB.tTexts SELECT " + ShortenedColumns("tTexts", kept) +
                                 " FROM main.tTexts" +
                                 (maxRows >= 0 ? " LIMIT " + std::to_string(maxRows + 1) : std::string()));
    if (copied < 0) {
        return false;
    }
    if (maxRows >= 0 && copied > maxRows) {
        Fail(ELibraryOpenError::kTooLarge, "The library " + m_libraryPath +
                                               " is refused: table tTexts holds more than " +
                                               std::to_string(maxRows) + " rows.");
        return false;
    }
    // Texts are looked up by id (the localised attributes, the program's text look-ups): by an index,
    // so that the look-ups cost rows log texts even when the library's table has no key.
    // (A table without that column is left without it; its texts are not looked up, see LocalisedColumns.)
    static_cast<void>(m_db.Exec("CREATE INDEX memDB.tTexts_i1 ON tTexts(fTextId);"));
    return true;
}

bool CSODefDBReader::CopyOneRowPerObject(const std::string& table, const std::string& columns,
                                         const std::string& selection) {
    const std::int64_t maxRows = m_limits.maxRows;
    if (maxRows >= 0 &&
        m_db.ScalarInt("SELECT 1 FROM main." + table + " LIMIT 1 OFFSET " + std::to_string(maxRows), 0) ==
            1) {
        Fail(ELibraryOpenError::kTooLarge, "The library " + m_libraryPath + " is refused: table " + table +
                                               " holds more than " + std::to_string(maxRows) + " rows.");
        return false;
    }
    // A key on the object id keeps the first row of each object: a library whose tables have no key of
    // their own and repeat an object would otherwise have its header read, listed and searched once
    // per row.
    if (!m_db.CopyTableSchema("main", table, "memDB", "") ||
        m_db.Exec("CREATE UNIQUE INDEX memDB." + table + "_object ON " + table + "(fObjId);") < 0) {
        return false;
    }
    return m_db.Exec("INSERT OR IGNORE INTO memDB." + table + columns + " SELECT " + selection +
                     " FROM main." + table) >= 0;
}

void CSODefDBReader::ExplainLoadFailure() {
    const int result = m_db.GetLastResult();
    if (Stopped() || result == SQLITE_INTERRUPT) {
        Fail(ELibraryOpenError::kStopped, "Opening the library " + m_libraryPath + " was stopped.");
    } else if (result == SQLITE_FULL) {
        Fail(ELibraryOpenError::kTooLarge, "The library " + m_libraryPath +
                                               " is refused: its tables need more than " +
                                               ByteCountText(m_limits.maxBytes) + " of memory.");
    } else if (result == SQLITE_TOOBIG) {
        // The copy's own row bound names the table; SQLite's value bound says only "too big".
        const std::string& error = m_db.GetErrorText();
        const std::string what = error.rfind("table ", 0) == 0 ? error.substr(0, error.rfind(" ("))
                                                               : "a text or blob in it is larger than " +
                                                                     ByteCountText(m_limits.maxValueBytes);
        Fail(ELibraryOpenError::kTooLarge, "The library " + m_libraryPath + " is refused: " + what + ".");
    } else {
        Fail(ELibraryOpenError::kLoadFailed, "Could not load the tables of the library " + m_libraryPath +
                                                 ": " + ShownBytes(m_db.GetErrorText()));
    }
}

bool CSODefDBReader::FilterAttributeTables() {
    // Each object that a table names has its header read once, however many tables name it.
    std::string named;
    for (int n = 1; n <= kAttributeTables; ++n) {
        named +=
            (n == 1 ? "" : " UNION ALL ") + std::string("SELECT fObjId FROM memDB.") + AttributeTableName(n);
    }
    CQMSQLiteStmt statement =
        m_db.Query("SELECT fHead, fObjId FROM memDB.tObjData WHERE fObjId IN (" + named + ")");
    if (!statement) {
        return false;
    }
    std::vector<std::string> rejected;
    int rc = SQLITE_ROW;
    while ((rc = statement.Step()) == SQLITE_ROW) {
        const std::span<const std::uint8_t> head = statement.ColumnBlob(0);
        // A header that does not read cannot be filtered, listed or searched: the rows go. The copy
        // has left no bytes for one that did not read there.
        if (head.empty()) {
            rejected.push_back(statement.ColumnText(1));
            continue;
        }
        CSODefArchive ar(head.data(), head.size());
        CSODefObjectInfo header;
        if (!header.Read(ar) || !m_headerFilter(header)) {
            rejected.push_back(statement.ColumnText(1));
        }
    }
    statement.Finalize();
    if (rc == SQLITE_INTERRUPT) {
        return false;
    }
    if (rejected.empty()) {
        return true;
    }
    // The rejected ids go into a table of their own, and each attribute table drops its rows of them in
    // one statement that finds them by its object key: k removals from n rows cost k log n, where each
    // would walk the whole copy (k n, minutes for a crafted library) without it.
    if (m_db.Exec("CREATE TABLE memDB.tRejected(fObjId TEXT PRIMARY KEY) WITHOUT ROWID;") < 0) {
        return false;
    }
    CQMSQLiteStmt reject = m_db.Query("INSERT OR IGNORE INTO memDB.tRejected VALUES(?)");
    if (!reject) {
        return false;
    }
    for (const std::string& id : rejected) {
        if (Stopped() || !reject.Reset() || !reject.BindText(1, id) || reject.Step() != SQLITE_DONE) {
            return false;
        }
    }
    reject.Finalize();
    for (int n = 1; n <= kAttributeTables; ++n) {
        if (m_db.Exec("DELETE FROM memDB." + AttributeTableName(n) +
                      " WHERE fObjId IN (SELECT fObjId FROM memDB.tRejected);") < 0) {
            return false;
        }
    }
    return m_db.Exec("DROP TABLE memDB.tRejected;") >= 0;
}

std::set<std::string> CSODefDBReader::LocalisedColumns(int tableNumber) {
    std::set<std::string> columns;
    // Without the id and text columns of the language there is nothing to look up: references stay
    // as they are.
    if (!m_db.Query("SELECT fText_" + m_language + " FROM memDB.tTexts WHERE fTextId=0 LIMIT 0")) {
        return columns;
    }
    CQMSQLiteStmt attributes =
        m_db.QueryBound("SELECT fAttrId FROM memDB.tAttribInfo WHERE fValueType=?", kLocalisedTextType);
    while (attributes && attributes.Step() == SQLITE_ROW) {
        const int id = attributes.ColumnInt(0);
        if (GetAttributeTableNumber(id) == tableNumber) {
            columns.insert("f" + std::to_string(id));
        }
    }
    return columns;
}

std::string CSODefDBReader::RowIdName(const std::string& schema, const std::string& table) {
    // A column of the library may take any of the names SQLite gives the row id, and then hides it.
    std::set<std::string> columns;
    CQMSQLiteStmt info =
        m_db.Query("PRAGMA " + schema + ".table_info(" + CQMSQLite::QuoteIdentifier(table) + ")");
    while (info && info.Step() == SQLITE_ROW) {
        columns.insert(paths::AsciiLowered(info.ColumnText(1)));
    }
    for (const char* name : {"_rowid_", "rowid", "oid"}) {
        if (columns.count(name) == 0) {
            return name;
        }
    }
    return {};
}

std::string CSODefDBReader::ReadHeaderText(int headerValue) {
    return m_db.ExecScalarText(std::string(), "SELECT fData FROM main.tHeader WHERE fDataId=%u",
                               static_cast<unsigned>(headerValue));
}

int CSODefDBReader::GetLibraryVersion() {
    return m_db.ExecScalar(0, "SELECT fData FROM main.tHeader WHERE fDataId=%u",
                           static_cast<unsigned>(kHeaderVersion));
}

int CSODefDBReader::GetLibraryNumber2() {
    return m_db.ExecScalar(0, "SELECT fData FROM main.tHeader WHERE fDataId=%u",
                           static_cast<unsigned>(kHeaderNumber2));
}

std::string CSODefDBReader::GetLibraryDescription() {
    return ReadHeaderText(kHeaderDescription);
}

bool CSODefDBReader::Has3DDrawings() {
    return !m_db.ScalarText("SELECT fObjId FROM " + m_drawingsSchema + ".tDDDDrawings LIMIT 1", "").empty();
}

std::string CSODefDBReader::GetProperty(const std::string& key) {
    std::string cleaned;
    for (const char c : key) {
        if (c != ';') {
            cleaned += paths::AsciiLower(c);
        }
    }
    return KeptScalarText(
        m_db.QueryKept(m_propertyStatement,
                       "SELECT fValue FROM " + m_drawingsSchema + ".tProperties WHERE fKey=?", cleaned));
}

bool CSODefDBReader::ReadObjectData(CVehHandle handle, CSODefArchive& blob) {
    const std::string key = handle.ToString();
    // The definition blobs stay in the file, so every form reads main.tObjData.
    CQMSQLiteStmt statement =
        IsLookedUpByTemplate(handle)
            ? m_db.QueryBound("SELECT fData FROM main.tObjData WHERE fObjId=? OR fTemplateId=?", key, key)
            : m_db.QueryBound("SELECT fData FROM main.tObjData WHERE fObjId=?", key);
    if (!statement || statement.Step() != SQLITE_ROW) {
        return false;
    }
    const std::span<const std::uint8_t> bytes = statement.ColumnBlob(0);
    blob.SetBuffer(bytes.data(), bytes.size());
    return true;
}

bool CSODefDBReader::LoadObjectArchive(CVehHandle handle, CSODefArchive& definition) {
    CSODefArchive blob;
    // A definition (up to 64 MiB), or a long value before it in its row, is read in one step of SQLite:
    // a stop ends it between two pages.
    bool stopped = false;
    if (m_readStop) {
        sqlite_codec::SetReadStop([this, &stopped] { return stopped = m_readStop(); });
    }
    const bool read = ReadObjectData(handle, blob);
    sqlite_codec::SetReadStop(nullptr);
    if (!read) {
        if (stopped) {
            definition.SetErrorAt(kArchiveStopped, "reading the definition was stopped", 0);
        }
        return false;
    }
    if (!definition.ReadBlock(blob, m_readStop)) {
        // The stored block's reader records its failure on the blob; the caller reads it here.
        const SSODefArchiveError& error = blob.GetError();
        if (error.code == kArchiveWrongTag || error.code == kArchiveBadVersion) {
            definition.SetHeaderError(error.code, error.expected, error.found, error.offset);
        } else {
            definition.SetErrorAt(error.code != kArchiveOk ? error.code : kArchiveDataCorrupt,
                                  error.text.empty() ? "the stored block does not read" : error.text,
                                  error.offset);
        }
        return false;
    }
    definition.SetClassId(CSODefDataBase::PeekClassId(definition));
    return true;
}

std::string CSODefDBReader::BoundedHeadColumn(const std::string& function) const {
    return "CASE WHEN length(fHead) <= " + std::to_string(m_limits.maxHeaderBytes) + " THEN " +
           (function.empty() ? std::string("fHead") : function + "(fHead)") + " END";
}

bool CSODefDBReader::ReadObjectInfo(CVehHandle handle, CSODefObjectInfo& header) {
    // The whole header, its revisions with it, of the object's first row (the one the in-memory copy
    // keeps), within the bound.
    CQMSQLiteStmt statement = m_db.QueryBound(
        "SELECT " + BoundedHeadColumn({}) + " FROM main.tObjData WHERE fObjId=? LIMIT 1", handle.ToString());
    if (!statement || statement.Step() != SQLITE_ROW) {
        return false;
    }
    const std::span<const std::uint8_t> head = statement.ColumnBlob(0);
    CSODefArchive ar(head.data(), head.size());
    return header.Read(ar);
}

std::string CSODefDBReader::GetObjectAttr134(CVehHandle handle) {
    CQMSQLiteStmt statement =
        m_db.QueryBound("SELECT f134 FROM memDB.tAttribData_1 WHERE fObjId=?", handle.ToString());
    return statement && statement.Step() == SQLITE_ROW ? statement.ColumnText(0) : std::string();
}

std::string CSODefDBReader::FindText(int textId) {
    return KeptScalarText(m_db.QueryKept(
        m_textStatement, "SELECT fText_" + m_language + " FROM memDB.tTexts WHERE fTextId=?", textId));
}

std::string CSODefDBReader::GetText(int textId) {
    std::string text = FindText(textId);
    if (text.empty()) {
        text = "CSODefDBReader: Text id " + std::to_string(textId) + " not found!";
    }
    return text;
}

std::string CSODefDBReader::GetServiceArrText(int serviceType) {
    if (!m_db.IsOpen()) {
        return std::string();
    }
    // The type is bound, not formatted: a bound integer compares with the column as the literal did.
    CQMSQLiteStmt* statement = m_db.QueryKept(
        m_serviceArrStatement, "SELECT fTextID FROM memDB.tServiceArr WHERE fType=?", serviceType);
    int textId = -1;  // a library without the table asks for text id -1, as a failed scalar query reads
    if (statement) {
        textId = m_db.ScalarInt(*statement, 0);
        statement->ResetKept();
    }
    return textId == 0 ? std::string() : GetText(textId);
}

bool CSODefDBReader::ReadLibraryHistory(SSODefLibHistory& history) {
    CQMSQLiteTable table = m_db.GetTable("SELECT fData FROM main.tHeader WHERE fDataId=7");
    if (table.GetRowCount() != 1) {
        return false;
    }
    table.SetCurrentRow(0);
    // The encoded history as stored: its bytes are a binary encoding, not a text to convert.
    const char* encoded = table.GetRaw();
    m_binaryDecoder.SetEncoded(encoded != nullptr ? encoded : "");
    const int length = m_binaryDecoder.GetBinaryLength();
    const std::uint8_t* bytes = m_binaryDecoder.GetBinary();
    if (length < 0 || bytes == nullptr) {
        return false;
    }
    CSODefArchive ar(bytes, static_cast<std::size_t>(length));
    return ParseLibraryHistory(ar, history);
}
