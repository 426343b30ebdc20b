// CSODefDBReader: the object library "ObjectLibrary.zph3obj", an SQLite database with encrypted
// pages. It opens the library once, attaches the optional 3D-drawings database beside it, copies the
// tables that lists and searches need into the in-memory database memDB (definition blobs and the
// headers' revision lists stay in the file), replaces "##<text id>" references in text attributes by the
// texts, and answers every question about the library afterwards. The library is only ever read.
//
// Every text that comes from outside (object keys, search texts, property keys, library texts) goes
// to SQL as a bound parameter; only numbers and the program's own names are formatted into SQL.
//
// The library file is outside input. Before reading any table the reader checks that the file is a
// readable regular file of whole pages and that every table it reads is a plain table (never a view,
// trigger or virtual table, whose reading could run anything); the copy into memory is bounded in
// rows per table, in bytes per value and in bytes altogether, holds one row per object, so that
// each stored header is read once, and holds the texts of the attribute tables and tTexts shortened
// to what is ever shown of them (lists, searches and the tree read them there), reading each value of
// a row at most once and a text no further than it keeps where nothing long precedes it in its row;
// the definitions' expanded sizes are counted in the same pass; a stop check can end a long open
// between two values, and another the expansion of a definition.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "vehicles/library/library_file_check.h"
#include "vehicles/library/library_search.h"
#include "vehicles/library/library_source.h"
#include "vehicles/library/object_info.h"
#include "vehicles/library/sqlite_binary.h"
#include "vehicles/library/sqlite_wrapper.h"

class CKeptValues;
class CSODefArchive;

class CSODefDBReader : public ISODefLibrarySource {
public:
    static constexpr const char* kLibraryFileName = "ObjectLibrary.zph3obj";
    // The library's release notes, kept beside it in the library folder.
    static constexpr const char* kReleaseNotesFileName = "ZephraLibraryReleaseNotes.html";

    // Header values of the library (table tHeader, column fDataId).
    enum EHeaderValue {
        kHeaderVersion = 1,        // library version (integer)
        kHeaderNumber2 = 2,        // second library number (integer)
        kHeaderHistory = 7,        // change history, record 99 in SQLite-2 binary encoding
        kHeaderDescription = 10,   // library description
        kHeaderDrawingsFile = 11,  // file name of the 3D-drawings database beside the library
    };

    // Objects whose header the filter rejects are removed from the in-memory attribute tables.
    using HeaderFilter = std::function<bool(const CSODefObjectInfo&)>;

    // Bounds of the in-memory copy. A library beyond them is refused (kTooLarge): real libraries
    // stay far below, and a crafted one must not take the machine's memory.
    struct SLoadLimits {
        std::int64_t maxRows = 1'000'000;                 // rows per copied table
        std::int64_t maxBytes = std::int64_t{256} << 20;  // the whole in-memory copy
        int maxValueBytes = 64 << 20;                     // one text or blob read from the library
        int maxHeaderBytes = 1 << 20;  // one stored header; a larger one is not copied and does not read
        // All definitions expanded, as their stored blocks state: what a walk over every object (the
        // tree's labels) may read at most, so that it ends within seconds.
        std::int64_t maxDefinitionBytes = std::int64_t{1} << 30;
    };

    // The one reader of the process.
    static CSODefDBReader& Instance();

    CSODefDBReader();
    ~CSODefDBReader() override;

    // Opens <folder>/ObjectLibrary.zph3obj with the library key (then without a key, for an
    // unencrypted library), attaches the 3D-drawings database and loads memDB. On success the reader
    // becomes the repository's library source. False when the library cannot be opened or loaded;
    // GetOpenError tells the cause and GetErrorText says it in a sentence for the user naming the
    // library file (it never holds the key).
    [[nodiscard]] bool OpenLibrary(const std::string& folder, std::string_view key);
    // Asked again and again while OpenLibrary runs; when it answers true the open ends (kStopped).
    // Null: never stopped. The function must outlive the opens it is asked in.
    void SetStopCheck(std::function<bool()> stop) { m_stop = std::move(stop); }
    // Asked while a definition is read (LoadObjectArchive), before each page of the library, and while
    // it expands, after each mebibyte; when it answers true the load fails with kArchiveStopped. Null: never
    // stopped. Kept until it is set again.
    void SetReadStopCheck(std::function<bool()> stop) { m_readStop = std::move(stop); }
    void SetLoadLimits(const SLoadLimits& limits) { m_limits = limits; }
    ELibraryOpenError GetOpenError() const { return m_openError; }
    // Closes the connection and forgets the path, so that the library file can be replaced. The
    // library upgrade knows this operation as CloseLibrary.
    void Close();
    // Closes the connection and keeps the path.
    void CloseConnection();
    bool IsOpen() const { return m_db.IsOpen(); }
    const std::string& GetErrorText() const { return m_errorText; }

    int GetLibraryVersion();
    int GetLibraryNumber2();
    std::string GetLibraryDescription();
    bool Has3DDrawings();
    // The drawing property of a key (lower-cased, ";" removed); empty when none.
    std::string GetProperty(const std::string& key);

    // The object's stored definition blob (a compressed block).
    [[nodiscard]] bool ReadObjectData(CVehHandle handle, CSODefArchive& blob);
    // The unpacked definition, its class id peeked into the archive.
    bool LoadObjectArchive(CVehHandle handle, CSODefArchive& definition) override;
    // The object's stored header, whole, from the library.
    [[nodiscard]] bool ReadObjectInfo(CVehHandle handle, CSODefObjectInfo& header) override;
    // Attribute 134 of the object (its group) as lists and the object tree show it: the in-memory
    // copy, its "##<text id>" references replaced by the library texts, so that the object's tree
    // path names the group folder the tree shows.
    std::string GetObjectAttr134(CVehHandle handle);
    // The library text of an id; "CSODefDBReader: Text id <id> not found!" when it has none.
    std::string GetText(int textId);
    // The library text of an id; empty when it has none.
    std::string FindText(int textId) override;
    // The library text of a service-arrangement type; empty for types without one.
    std::string GetServiceArrText(int serviceType) override;

    // Steps the search of the cursor once (building and preparing it on the first call): true with the
    // row filled, false at the end or when the search cannot run.
    bool QueryObjects(SLibQueryCursor& cursor, const SLibQuery& query, SLibQueryRow& row);
    // How many rows the search gives at most (rows whose header does not read are counted); 0 when it
    // cannot run.
    int CountQueryRows(const SLibQuery& query);
    // Reads and parses the library change history (header value 7).
    [[nodiscard]] bool ReadLibraryHistory(SSODefLibHistory& history);

    // The text condition of a query, with "?" where each search value goes; the values (LIKE
    // patterns with %, _ and \ escaped, or exact texts) are appended to parameters in order. Empty
    // when the query has neither a search text nor an exact text.
    static std::string BuildSearchClause(const std::string& prefix, const SLibQuery& query,
                                         std::vector<std::string>& parameters);
    // Reads record 99 (versions 1 to 4) after emptying both lists.
    [[nodiscard]] static bool ParseLibraryHistory(CSODefArchive& ar, SSODefLibHistory& history);

    // State read by the application after a successful open.
    const std::string& GetLibraryPath() const { return m_libraryPath; }
    int GetStoredLibraryVersion() const { return m_libraryVersion; }
    int LibraryBuildNumber() const { return m_libraryBuildNumber; }
    const std::string& GetStoredLibraryDescription() const { return m_libraryDescription; }
    // Counts the libraries opened so far: what was read before the count moved is of another open.
    std::uint64_t OpenCount() const { return m_openCount; }

    void SetHeaderFilter(HeaderFilter filter) { m_headerFilter = std::move(filter); }
    CQMSQLite& Connection() { return m_db; }

private:
    friend struct SDBReaderPeer;  // the tests' view (vehicles/library/testing/peers.h)
    // The whole search statement (first call of a search); empty when there is nothing to search in.
    static std::string BuildSearchStatement(const SLibQuery& query, std::vector<std::string>& parameters);
    // The search statement of the query between the two texts, its values bound; none when there is
    // nothing to search in.
    CQMSQLiteStmt PrepareSearch(const SLibQuery& query, const std::string& wrapBefore,
                                const std::string& wrapAfter);
    [[nodiscard]] bool OpenChecked(std::string_view key);
    [[nodiscard]] bool OpenConnection(std::string_view key, const SLibraryFileFacts& facts);
    void Fail(ELibraryOpenError error, std::string text);
    bool Stopped() const { return m_stop && m_stop(); }
    void AttachDrawingsDatabase();
    bool LoadMemDb();
    // Copies the tables lists and searches read into memDB (LoadMemDb).
    bool CopyTables();
    void ExplainLoadFailure();
    // Copies a table into memDB, `selection` (SQL over the library's table) into `columns` (all of
    // them: "" and "*"), keeping one row per object id.
    bool CopyOneRowPerObject(const std::string& table, const std::string& columns,
                             const std::string& selection);
    // The columns of a table of the library for a copy into memDB, each text shortened to one
    // character more than a page shows: a text of any size costs memory for what is shown of it, and
    // is read only as far as it is kept where nothing long comes before it in its row (`kept`). The
    // `localised` columns (lower-case names) have their "##<text id>" references replaced by the
    // library texts `lookUp` finds.
    std::string ShortenedColumns(const std::string& table, CKeptValues& kept,
                                 const std::set<std::string>& localised = {},
                                 const std::function<std::optional<std::string>(int)>& lookUp = nullptr);
    // The name by which SQL reaches the row ids of a table of the library; "" when it cannot.
    std::string ReachableRowId(const std::string& table);
    // The stored header column within its bound (NULL beyond it), passed through the SQL function
    // when one is named.
    std::string BoundedHeadColumn(const std::string& function) const;
    // Copies tTexts into memDB, its texts shortened.
    bool CopyTextsShortened(CKeptValues& kept);
    bool FilterAttributeTables();
    // The lower-case names of the columns of attribute table `tableNumber` whose values are localised
    // texts; none when the library's texts cannot be looked up.
    std::set<std::string> LocalisedColumns(int tableNumber);
    // The name by which SQL reaches the row id of a table; "" when its columns take every one.
    std::string RowIdName(const std::string& schema, const std::string& table);
    std::string ReadHeaderText(int headerValue);
    void FinalizeKeptStatements();

    CQMSQLite m_db;  // the connection, open for the whole run
    // Lookups pages ask for again and again, kept prepared on m_db (reset after each use, finalized
    // when the library closes or opens anew). The reader serves one thread: the repository's.
    CQMSQLiteStmt m_textStatement;
    CQMSQLiteStmt m_serviceArrStatement;
    CQMSQLiteStmt m_propertyStatement;
    std::string m_libraryPath;              // full path of the library file
    std::string m_drawingsSchema = "main";  // "main" or "dddDB"
    int m_libraryVersion = 0;               // header value 1
    int m_libraryBuildNumber = 0;           // header value 2
    std::string m_libraryDescription;       // header value 10
    std::string m_language = "en";          // selects the text column fText_en
    CQMSQLiteBinary m_binaryDecoder;        // for the history blob
    HeaderFilter m_headerFilter;            // the program's filter accepts every header
    std::function<bool()> m_stop;           // asked during an open; null: never stopped
    std::function<bool()> m_readStop;       // asked while a definition expands; null: never stopped
    std::uint64_t m_openCount = 0;
    SLoadLimits m_limits;
    ELibraryOpenError m_openError = ELibraryOpenError::kNone;
    std::string m_errorText;
};

// The attribute table (1 to 4) that holds an attribute id; 0 for ids beyond the tables.
int GetAttributeTableNumber(int attrId);
