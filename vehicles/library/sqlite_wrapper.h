// The SQLite wrapper of the library database: CQMSQLite, one connection with an optional
// page-codec key; CQMSQLiteStmt, one prepared statement. CQMSQLiteTable and CQMSQLiteBinary are in
// their own headers.
//
// Texts are UTF-8 in memory as in SQLite, so no text conversion is needed.
// Choices made for safety:
// - Open takes a mode. The library is opened kReadOnly (every database file of the connection is
//   read-only and never created; ':memory:' attachments stay writable); only tools that build
//   libraries use kReadWriteCreate.
// - The key goes to the page codec's VFS (platform/sqlite_codec), never into a URI, a log or a text.
// - Formatted SQL (ExecFormat, ExecScalarText, ExecScalar, FormatSql) takes a literal format checked
//   at compile time in which texts are quoted by %q, %Q or %w; %s does not compile (sqlite_format.h).
//   Text made at run time goes into bound parameters (ExecBound, QueryBound, CQMSQLiteStmt::Bind).
// - The table copies quote names that are not plain identifiers and refuse declared types that are
//   not plain type names, since both come from the library file (outside input).
// - Connections and statements are not copied (the reader never
//   copies them), so there is no shared count.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "vehicles/library/sqlite_format.h"
#include "vehicles/library/sqlite_table.h"

using sql_format::SqlFormat;

// One prepared statement, finalized by the destructor.
class CQMSQLiteStmt {
public:
    CQMSQLiteStmt() = default;
    explicit CQMSQLiteStmt(sqlite3_stmt* statement) : m_statement(statement) {}
    ~CQMSQLiteStmt() { Finalize(); }

    CQMSQLiteStmt(CQMSQLiteStmt&& other) noexcept : m_statement(std::exchange(other.m_statement, nullptr)) {}
    CQMSQLiteStmt& operator=(CQMSQLiteStmt&& other) noexcept;
    CQMSQLiteStmt(const CQMSQLiteStmt&) = delete;
    CQMSQLiteStmt& operator=(const CQMSQLiteStmt&) = delete;

    explicit operator bool() const { return m_statement != nullptr; }
    sqlite3_stmt* Get() const { return m_statement; }
    void Finalize();

    // SQLITE_ROW, SQLITE_DONE or an error code (SQLITE_MISUSE when no statement is held).
    int Step();
    // Back to the start, bindings kept.
    bool Reset();
    // Back to the start with every parameter NULL again.
    void ResetKept();

    // Bound parameters, 1-based. Texts and blobs are copied by SQLite.
    bool BindText(int index, std::string_view text);
    bool BindInt64(int index, std::int64_t value);
    bool BindBlob(int index, std::span<const std::uint8_t> bytes);
    // Binds the values to parameters 1, 2, ... in order (texts, integers, byte spans).
    template <class... Values>
    bool BindAll(const Values&... values) {
        int index = 0;
        return (BindValue(++index, values) && ...);
    }

    // Columns of the current row, 0-based.
    int ColumnCount() const;
    bool ColumnIsNull(int column) const;
    // The value as text; the default when it is null.
    std::string ColumnText(int column, const std::string& defaultText = {}) const;
    int ColumnInt(int column) const;
    // The bytes of a blob (or of a text); valid until the next step, reset or finalize.
    std::span<const std::uint8_t> ColumnBlob(int column) const;

private:
    bool BindValue(int index, std::string_view text) { return BindText(index, text); }
    bool BindValue(int index, const std::string& text) { return BindText(index, text); }
    bool BindValue(int index, const char* text) { return BindText(index, text); }
    bool BindValue(int index, std::span<const std::uint8_t> bytes) { return BindBlob(index, bytes); }
    bool BindValue(int index, const std::vector<std::uint8_t>& bytes) { return BindBlob(index, bytes); }
    template <class T>
    requires std::is_integral_v<T>
    bool BindValue(int index, T value) {
        if constexpr (sizeof(T) < sizeof(std::int64_t) || std::is_signed_v<T>) {
            return BindInt64(index, static_cast<std::int64_t>(value));
        } else {
            static_assert(sizeof(T) < sizeof(std::int64_t),
                          "unsigned 64-bit values do not fit SQLite's integers");
            return false;
        }
    }

    sqlite3_stmt* m_statement = nullptr;
};

enum class ESQLiteOpenMode {
    kReadOnly,         // the program's library: database files read-only, never created
    kReadWrite,        // an existing database, written
    kReadWriteCreate,  // tools and tests: created when missing
};

class CQMSQLite {
public:
    static constexpr int kBusyTimeoutMs = 10000;

    CQMSQLite() = default;
    virtual ~CQMSQLite();

    CQMSQLite(const CQMSQLite&) = delete;
    CQMSQLite& operator=(const CQMSQLite&) = delete;

    // Closes any open connection, then opens path (a "file:" URI when its first five characters read
    // so in any case) with the page-codec key (empty: no key) and checks that
    // "SELECT COUNT(*) FROM sqlite_master" gives a row. False leaves no connection, the result code
    // and the error text (e.g. "file is not a database (26)" for a wrong key, a key on an
    // unencrypted file or no key on an encrypted one). A URI may not name a VFS when a key is given
    // or in read-only mode, nor then hold a parameter whose name does not decode (paths::PercentDecoded).
    [[nodiscard]] bool Open(const std::string& path, std::string_view key = {},
                            ESQLiteOpenMode mode = ESQLiteOpenMode::kReadOnly);
    // False when no connection is open.
    bool Close();
    bool IsOpen() const { return m_db != nullptr; }

    // Runs the SQL (one or more statements). The count of rows this call inserted, updated or deleted
    // (0 or more; sqlite3_changes alone would repeat an earlier statement's count after a CREATE), or
    // -1 on failure (and when no connection is open).
    [[nodiscard]] int Exec(std::string_view sql);
    // As Exec of the formatted SQL.
    template <class... Args>
    [[nodiscard]] int ExecFormat(SqlFormat<Args...> format, Args&&... args) {
        if (!IsOpen()) {
            return -1;
        }
        const std::optional<std::string> sql = FormatSql(format, std::forward<Args>(args)...);
        return sql ? Exec(*sql) : -1;
    }
    // Prepares one statement and runs it with the values bound to its parameters 1, 2, ...; as Exec.
    template <class... Values>
    [[nodiscard]] int ExecBound(std::string_view sql, const Values&... values) {
        CQMSQLiteStmt statement = QueryBound(sql, values...);
        return statement ? StepToEnd(statement) : -1;
    }

    // Prepares the (first statement of the) SQL; an empty statement on failure.
    CQMSQLiteStmt Query(std::string_view sql);
    // As Query, then binds the values to parameters 1, 2, ...; an empty statement when that fails.
    template <class... Values>
    CQMSQLiteStmt QueryBound(std::string_view sql, const Values&... values) {
        CQMSQLiteStmt statement = Query(sql);
        if (statement && !statement.BindAll(values...)) {
            SetError(sqlite3_errcode(m_db), sqlite3_errmsg(m_db));
            return {};
        }
        return statement;
    }

    // As QueryBound, for SQL run again and again: kept holds the statement between calls. When it
    // holds this SQL prepared on this connection, it is reset and the values are bound anew;
    // otherwise it is prepared again (a statement of a closed or replaced connection is finalized
    // first). Null, with kept empty, when the SQL does not prepare or a value does not bind. The
    // caller resets kept once it has read its rows (ResetKept), so no read stays open between calls.
    template <class... Values>
    CQMSQLiteStmt* QueryKept(CQMSQLiteStmt& kept, std::string_view sql, const Values&... values) {
        if (!RearmKept(kept, sql)) {
            return nullptr;
        }
        if (!kept.BindAll(values...)) {
            SetError(sqlite3_errcode(m_db), sqlite3_errmsg(m_db));
            kept.Finalize();
            return nullptr;
        }
        return &kept;
    }

    // The first column of the first row as text (null: empty); otherwise the default.
    std::string ScalarText(std::string_view sql, const std::string& defaultText);
    // Formats the SQL, then as ScalarText; the default when there is no connection or the
    // formatting fails.
    template <class... Args>
    std::string ExecScalarText(const std::string& defaultText, SqlFormat<Args...> format, Args&&... args) {
        if (!IsOpen()) {
            return defaultText;
        }
        const std::optional<std::string> sql = FormatSql(format, std::forward<Args>(args)...);
        return sql ? ScalarText(*sql, defaultText) : defaultText;
    }

    // The first column of the first row read as atoi reads it (null: 0); -1 when the SQL does not
    // prepare; otherwise (no row, no connection) the default.
    int ScalarInt(std::string_view sql, int defaultValue);
    // As ScalarInt, stepping a prepared statement once.
    int ScalarInt(CQMSQLiteStmt& statement, int defaultValue);
    template <class... Args>
    [[nodiscard]] int ExecScalar(int defaultValue, SqlFormat<Args...> format, Args&&... args) {
        if (!IsOpen()) {
            return defaultValue;
        }
        const std::optional<std::string> sql = FormatSql(format, std::forward<Args>(args)...);
        return sql ? ScalarInt(*sql, defaultValue) : -1;
    }

    // The whole result; an empty table on failure or with no connection.
    CQMSQLiteTable GetTable(std::string_view sql);

    // Creates targetSchema.name (name: targetName, or table when that is empty) with the columns,
    // declared types, not-null marks and primary key of sourceSchema.table. Defaults, collations and
    // indexes are not copied.
    bool CopyTableSchema(const std::string& sourceSchema, const std::string& table,
                         const std::string& targetSchema, const std::string& targetName);
    // CopyTableSchema, then every row. With maxRows of 0 or more, a source of more rows fails the copy
    // (SQLITE_TOOBIG and an error text naming the table and the bound) after at most maxRows + 1 rows
    // were read.
    bool CopyTableRows(const std::string& sourceSchema, const std::string& table,
                       const std::string& targetSchema, const std::string& targetName,
                       std::int64_t maxRows = -1);

    // While set, every statement asks stop() every few thousand virtual-machine steps and ends with
    // SQLITE_INTERRUPT when it answers true. Null removes it. Kept across Open; the function must
    // outlive its use.
    void SetStopCheck(std::function<bool()> stop);

    // The SQLite result code of the last Exec, Query or GetTable (and of a failed Open).
    int GetLastResult() const { return m_lastResult; }
    // "<SQLite's message> (<code>)" of the last failure; emptied by every Exec, Query and GetTable.
    const std::string& GetErrorText() const { return m_errorText; }
    sqlite3* GetHandle() const { return m_db; }

    // The formatted SQL (sqlite3_mprintf); empty only when memory runs out.
    template <class... Args>
    static std::optional<std::string> FormatSql(SqlFormat<Args...> format, Args&&... args) {
        char* text = sqlite3_mprintf(format.c_str(), sql_format::PassArg(args)...);
        return AdoptSqliteText(text);
    }

    // name as it stands when it is a plain identifier that is not a keyword, else in double quotes.
    static std::string QuoteIdentifier(std::string_view name);

private:
    static std::optional<std::string> AdoptSqliteText(char* text);
    bool RearmKept(CQMSQLiteStmt& kept, std::string_view sql);
    void SetError(int code, const char* message);
    void ResetError();
    int StepToEnd(CQMSQLiteStmt& statement);
    int ChangesSince(sqlite3_int64 before) const;

    void InstallStopCheck();

    sqlite3* m_db = nullptr;
    int m_lastResult = SQLITE_OK;
    std::string m_errorText;
    // The stop check lives on the heap: SQLite holds its address while the connection is open.
    std::unique_ptr<std::function<bool()>> m_stop;
};
