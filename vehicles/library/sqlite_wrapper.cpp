#include "vehicles/library/sqlite_wrapper.h"

#include <climits>
#include <optional>

#include "platform/paths/ascii_text.h"
#include "platform/paths/percent_decoding.h"
#include "platform/sqlite_codec/sqlite_codec.h"

namespace sql_format {

// Never called at run time: a format that would call them does not compile.
void InvalidSqlFormat(const char*) {}
void SqlTextsNeedPercentQ_PercentCapitalQ_OrPercentW() {}
void SqlFormatArgumentCountDiffersFromConversions() {}
void SqlFormatArgumentTypeDoesNotFitConversion() {}

}  // namespace sql_format

namespace {

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

// True when the query part of a URI has a parameter named vfs (names compared after %-decoding, as
// SQLite decodes them), or one whose name does not decode: SQLite keeps a bad escape as written and
// ends a name at "%00" ("vfs%00x" is vfs to it), so such a name could be vfs.
bool UriNamesVfs(const std::string& uri) {
    const std::size_t start = uri.find('?');
    if (start == std::string::npos) {
        return false;
    }
    const std::size_t fragment = uri.find('#');
    const std::string_view query = std::string_view(uri).substr(
        start + 1, fragment == std::string::npos ? std::string::npos : fragment - start - 1);
    std::size_t position = 0;
    while (position <= query.size()) {
        const std::size_t end = std::min(query.find('&', position), query.size());
        const std::string_view parameter = query.substr(position, end - position);
        const std::optional<std::string> name =
            paths::PercentDecoded(parameter.substr(0, parameter.find('=')));
        if (!name || *name == "vfs") {
            return true;
        }
        position = end + 1;
    }
    return false;
}

// A declared type as SQLite's grammar reads a type name: words of letters, digits and '_' separated
// by blanks, optionally followed by one "(number)" or "(number, number)". Anything else (quotes,
// semicolons, further parentheses) could carry more SQL than a type and is refused.
bool IsPlainDeclaredType(std::string_view type) {
    const std::size_t open = type.find('(');
    const std::string_view words = type.substr(0, open);
    for (const char c : words) {
        if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '_' && c != ' ') {
            return false;
        }
    }
    if (open == std::string_view::npos) {
        return true;
    }
    const std::string_view rest = type.substr(open + 1);
    const std::size_t close = rest.find(')');
    if (close == std::string_view::npos || close + 1 != rest.size()) {
        return false;
    }
    int commas = 0;
    for (const char c : rest.substr(0, close)) {
        if (c == ',') {
            ++commas;
        } else if (!IsAsciiDigit(c) && c != '+' && c != '-' && c != '.' && c != ' ') {
            return false;
        }
    }
    return commas <= 1;
}

}  // namespace

// --- CQMSQLiteStmt -----------------------------------------------------------------------------------

CQMSQLiteStmt& CQMSQLiteStmt::operator=(CQMSQLiteStmt&& other) noexcept {
    if (this != &other) {
        Finalize();
        m_statement = std::exchange(other.m_statement, nullptr);
    }
    return *this;
}

void CQMSQLiteStmt::Finalize() {
    if (m_statement != nullptr) {
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
    }
}

int CQMSQLiteStmt::Step() {
    return m_statement ? sqlite3_step(m_statement) : SQLITE_MISUSE;
}

bool CQMSQLiteStmt::Reset() {
    return m_statement && sqlite3_reset(m_statement) == SQLITE_OK;
}

void CQMSQLiteStmt::ResetKept() {
    if (m_statement != nullptr) {
        // The result code repeats a failed step's, which that step reported already.
        static_cast<void>(sqlite3_reset(m_statement));
        sqlite3_clear_bindings(m_statement);
    }
}

bool CQMSQLiteStmt::BindText(int index, std::string_view text) {
    return m_statement && sqlite3_bind_text64(m_statement, index, text.data(), text.size(), SQLITE_TRANSIENT,
                                              SQLITE_UTF8) == SQLITE_OK;
}

bool CQMSQLiteStmt::BindInt64(int index, std::int64_t value) {
    return m_statement && sqlite3_bind_int64(m_statement, index, value) == SQLITE_OK;
}

bool CQMSQLiteStmt::BindBlob(int index, std::span<const std::uint8_t> bytes) {
    // A zero-length blob, not NULL, also for an empty span.
    static const std::uint8_t kNone = 0;
    return m_statement && sqlite3_bind_blob64(m_statement, index, bytes.empty() ? &kNone : bytes.data(),
                                              bytes.size(), SQLITE_TRANSIENT) == SQLITE_OK;
}

int CQMSQLiteStmt::ColumnCount() const {
    return m_statement ? sqlite3_column_count(m_statement) : 0;
}

bool CQMSQLiteStmt::ColumnIsNull(int column) const {
    return !m_statement || sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

std::string CQMSQLiteStmt::ColumnText(int column, const std::string& defaultText) const {
    if (!m_statement) {
        return defaultText;
    }
    const unsigned char* text = sqlite3_column_text(m_statement, column);
    if (text == nullptr) {
        return defaultText;
    }
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<std::size_t>(sqlite3_column_bytes(m_statement, column)));
}

int CQMSQLiteStmt::ColumnInt(int column) const {
    return m_statement ? sqlite3_column_int(m_statement, column) : 0;
}

std::span<const std::uint8_t> CQMSQLiteStmt::ColumnBlob(int column) const {
    if (!m_statement) {
        return {};
    }
    const void* bytes = sqlite3_column_blob(m_statement, column);
    const int size = sqlite3_column_bytes(m_statement, column);
    if (bytes == nullptr || size <= 0) {
        return {};
    }
    return {static_cast<const std::uint8_t*>(bytes), static_cast<std::size_t>(size)};
}

// --- CQMSQLite ---------------------------------------------------------------------------------------

CQMSQLite::~CQMSQLite() {
    Close();
}

std::optional<std::string> CQMSQLite::AdoptSqliteText(char* text) {
    if (text == nullptr) {
        return std::nullopt;
    }
    std::string copy(text);
    sqlite3_free(text);
    return copy;
}

void CQMSQLite::SetError(int code, const char* message) {
    m_lastResult = code;
    // SQLite's message copied as it is, never used as a format.
    m_errorText = message != nullptr ? message : sqlite3_errstr(code);
    m_errorText += " (";
    m_errorText += std::to_string(code);
    m_errorText += ")";
}

void CQMSQLite::ResetError() {
    m_errorText.clear();
    m_lastResult = SQLITE_OK;
}

bool CQMSQLite::Open(const std::string& path, std::string_view key, ESQLiteOpenMode mode) {
    Close();
    ResetError();

    std::string name = path;
    int flags = mode == ESQLiteOpenMode::kReadWriteCreate ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
                                                          : SQLITE_OPEN_READWRITE;
    const bool uri = paths::StartsWithIgnoringAsciiCase(path, "file:");
    if (uri) {
        // SQLite recognises the scheme only in lower case.
        name.replace(0, 5, "file:");
        flags |= SQLITE_OPEN_URI;
    }

    // The page codec's VFS carries the key; in read-only mode the VFS also keeps every database file
    // of the connection read-only while ':memory:' attachments stay writable.
    const bool readOnly = mode == ESQLiteOpenMode::kReadOnly;
    std::string vfs;
    if (!key.empty()) {
        vfs = sqlite_codec::RegisterKeyedVfs(key, {.readOnly = readOnly});
    } else if (readOnly) {
        vfs = sqlite_codec::RegisterPlainVfs({.readOnly = true});
    }
    if ((!key.empty() || readOnly) && vfs.empty()) {
        SetError(SQLITE_ERROR, "the page codec is not available");
        return false;
    }
    if (!vfs.empty() && uri && UriNamesVfs(name)) {
        SetError(SQLITE_MISUSE, "a URI may not choose the VFS of a keyed or read-only open");
        return false;
    }

    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(name.c_str(), &db, flags, vfs.empty() ? nullptr : vfs.c_str());
    if (rc != SQLITE_OK) {
        SetError(rc, db != nullptr ? sqlite3_errmsg(db) : nullptr);
        sqlite3_close_v2(db);
        return false;
    }
    m_db = db;
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    InstallStopCheck();

    // The check that tells a fitting key (or none) from a wrong one: the schema must read.
    sqlite3_stmt* check = nullptr;
    int result = sqlite3_prepare_v2(m_db, "SELECT COUNT(*) FROM sqlite_master", -1, &check, nullptr);
    if (result == SQLITE_OK) {
        result = sqlite3_step(check);
    }
    sqlite3_finalize(check);
    if (result != SQLITE_ROW) {
        SetError(sqlite3_errcode(m_db), sqlite3_errmsg(m_db));
        Close();
        return false;
    }
    return true;
}

bool CQMSQLite::Close() {
    if (m_db == nullptr) {
        return false;
    }
    // close_v2: statements still held elsewhere keep the connection until they are finalized.
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    return true;
}

int CQMSQLite::Exec(std::string_view sql) {
    if (!IsOpen()) {
        return -1;
    }
    ResetError();
    const std::string text(sql);
    const sqlite3_int64 before = sqlite3_total_changes64(m_db);
    char* message = nullptr;
    const int rc = sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        SetError(rc, message != nullptr ? message : sqlite3_errmsg(m_db));
        sqlite3_free(message);
        return -1;
    }
    return ChangesSince(before);
}

int CQMSQLite::ChangesSince(sqlite3_int64 before) const {
    const sqlite3_int64 changes = sqlite3_total_changes64(m_db) - before;
    return changes < 0 ? 0 : changes > INT_MAX ? INT_MAX : static_cast<int>(changes);
}

int CQMSQLite::StepToEnd(CQMSQLiteStmt& statement) {
    const sqlite3_int64 before = sqlite3_total_changes64(m_db);
    int rc = SQLITE_ROW;
    while (rc == SQLITE_ROW) {
        rc = statement.Step();
    }
    if (rc != SQLITE_DONE) {
        SetError(rc, sqlite3_errmsg(m_db));
        return -1;
    }
    return ChangesSince(before);
}

CQMSQLiteStmt CQMSQLite::Query(std::string_view sql) {
    if (!IsOpen()) {
        return {};
    }
    ResetError();
    if (sql.size() > static_cast<std::size_t>(INT_MAX)) {
        SetError(SQLITE_TOOBIG, nullptr);
        return {};
    }
    sqlite3_stmt* statement = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
    if (rc != SQLITE_OK) {
        SetError(rc, sqlite3_errmsg(m_db));
        return {};
    }
    m_lastResult = rc;
    return CQMSQLiteStmt(statement);  // none for a text without a statement
}

std::string CQMSQLite::ScalarText(std::string_view sql, const std::string& defaultText) {
    CQMSQLiteStmt statement = Query(sql);
    if (!statement) {
        return defaultText;
    }
    const int rc = statement.Step();
    if (rc == SQLITE_ROW) {
        return statement.ColumnText(0, "");
    }
    if (rc != SQLITE_DONE) {
        SetError(rc, sqlite3_errmsg(m_db));
    }
    return defaultText;
}

bool CQMSQLite::RearmKept(CQMSQLiteStmt& kept, std::string_view sql) {
    // A kept statement holds its connection open (close_v2), so a connection opened since has
    // another handle: comparing handles finds statements of a closed or replaced connection.
    if (kept && (m_db == nullptr || sqlite3_db_handle(kept.Get()) != m_db)) {
        kept.Finalize();
    }
    if (kept) {
        const char* keptSql = sqlite3_sql(kept.Get());
        if (keptSql == nullptr || std::string_view(keptSql) != sql) {
            kept.Finalize();
        }
    }
    if (!IsOpen()) {
        return false;
    }
    if (kept) {
        ResetError();
        kept.ResetKept();
        return true;
    }
    kept = Query(sql);
    return static_cast<bool>(kept);
}

int CQMSQLite::ScalarInt(std::string_view sql, int defaultValue) {
    if (!IsOpen()) {
        return defaultValue;
    }
    CQMSQLiteStmt statement = Query(sql);
    if (!statement) {
        return -1;
    }
    return ScalarInt(statement, defaultValue);
}

int CQMSQLite::ScalarInt(CQMSQLiteStmt& statement, int defaultValue) {
    const int rc = statement.Step();
    if (rc == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(statement.Get(), 0);
        return text != nullptr ? qm_sqlite::ParseLeadingInt(reinterpret_cast<const char*>(text)) : 0;
    }
    if (rc != SQLITE_DONE) {
        SetError(rc, sqlite3_errmsg(m_db));
    }
    return defaultValue;
}

CQMSQLiteTable CQMSQLite::GetTable(std::string_view sql) {
    if (!IsOpen()) {
        return {};
    }
    ResetError();
    const std::string text(sql);
    char** results = nullptr;
    int rows = 0;
    int columns = 0;
    char* message = nullptr;
    const int rc = sqlite3_get_table(m_db, text.c_str(), &results, &rows, &columns, &message);
    m_lastResult = rc;
    if (rc != SQLITE_OK) {
        SetError(rc, message != nullptr ? message : sqlite3_errmsg(m_db));
        sqlite3_free(message);
        sqlite3_free_table(results);
        return {};
    }
    return CQMSQLiteTable(results, rows, columns);
}

std::string CQMSQLite::QuoteIdentifier(std::string_view name) {
    bool plain = !name.empty() && (IsAsciiLetter(name[0]) || name[0] == '_');
    for (const char c : name) {
        plain = plain && (IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_');
    }
    if (plain && name.size() <= static_cast<std::size_t>(INT_MAX) &&
        sqlite3_keyword_check(name.data(), static_cast<int>(name.size())) == 0) {
        return std::string(name);
    }
    std::string quoted = "\"";
    for (const char c : name) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    quoted += '"';
    return quoted;
}

bool CQMSQLite::CopyTableSchema(const std::string& sourceSchema, const std::string& table,
                                const std::string& targetSchema, const std::string& targetName) {
    CQMSQLiteTable columns =
        GetTable("PRAGMA " + QuoteIdentifier(sourceSchema) + ".table_info(" + QuoteIdentifier(table) + ")");
    if (columns.GetRowCount() == 0) {
        if (m_errorText.empty() && IsOpen()) {
            const std::string message = "no such table: " + sourceSchema + "." + table;
            SetError(SQLITE_ERROR, message.c_str());
        }
        return false;
    }
    const std::string& name = targetName.empty() ? table : targetName;
    std::string sql = "CREATE TABLE " + QuoteIdentifier(targetSchema) + "." + QuoteIdentifier(name) + "(";
    std::string keys;
    for (int row = 0; row < columns.GetRowCount(); ++row) {
        columns.SetCurrentRow(row);
        const std::string column = columns.GetText(1, "");
        const std::string type = columns.GetText(2, "");
        if (!IsPlainDeclaredType(type)) {
            const std::string message = "unsupported declared type of column " + column + " in " + table;
            SetError(SQLITE_ERROR, message.c_str());
            return false;
        }
        sql += QuoteIdentifier(column) + " " + type;
        if (columns.GetInt(3, 0) != 0) {
            sql += " NOT NULL";
        }
        sql += ",";
        if (columns.GetInt(5, 0) != 0) {
            keys += keys.empty() ? "" : ",";
            keys += QuoteIdentifier(column);
        }
    }
    if (!keys.empty()) {
        sql += " PRIMARY KEY(" + keys + "));";
    } else {
        sql.back() = ')';
        sql += ";";
    }
    return Exec(sql) >= 0;
}

bool CQMSQLite::CopyTableRows(const std::string& sourceSchema, const std::string& table,
                              const std::string& targetSchema, const std::string& targetName,
                              std::int64_t maxRows) {
    if (!CopyTableSchema(sourceSchema, table, targetSchema, targetName)) {
        return false;
    }
    const std::string& name = targetName.empty() ? table : targetName;
    std::string sql = "INSERT INTO " + QuoteIdentifier(targetSchema) + "." + QuoteIdentifier(name) +
                      " SELECT * FROM " + QuoteIdentifier(sourceSchema) + "." + QuoteIdentifier(table);
    if (maxRows >= 0) {
        // One row past the bound tells a table at the bound from a larger one.
        sql += " LIMIT " + std::to_string(maxRows + 1);
    }
    const int copied = Exec(sql);
    if (copied < 0) {
        return false;
    }
    if (maxRows >= 0 && copied > maxRows) {
        const std::string message =
            "table " + table + " holds more than " + std::to_string(maxRows) + " rows";
        SetError(SQLITE_TOOBIG, message.c_str());
        return false;
    }
    return true;
}

void CQMSQLite::SetStopCheck(std::function<bool()> stop) {
    m_stop = stop ? std::make_unique<std::function<bool()>>(std::move(stop)) : nullptr;
    InstallStopCheck();
}

void CQMSQLite::InstallStopCheck() {
    if (m_db == nullptr) {
        return;
    }
    // Often enough that a stop ends a statement within milliseconds, seldom enough to cost nothing.
    constexpr int kStepsBetweenChecks = 4096;
    if (!m_stop) {
        sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
        return;
    }
    sqlite3_progress_handler(
        m_db, kStepsBetweenChecks,
        [](void* stop) { return (*static_cast<std::function<bool()>*>(stop))() ? 1 : 0; }, m_stop.get());
}
