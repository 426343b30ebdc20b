#include "vehicles/library/kept_values.h"

#include <algorithm>
#include <charconv>

namespace {

// The library's text encoding as SQLite names it ("UTF-8" when it cannot be read).
std::string EncodingName(sqlite3* db) {
    sqlite3_stmt* statement = nullptr;
    std::string name = "UTF-8";
    if (sqlite3_prepare_v2(db, "PRAGMA main.encoding", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        if (const unsigned char* text = sqlite3_column_text(statement, 0)) {
            name = reinterpret_cast<const char*>(text);
        }
    }
    sqlite3_finalize(statement);
    return name;
}

std::string QuotedName(const std::string& name) {
    std::string quoted = "\"";
    for (const char c : name) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

constexpr int kHeadArguments = 3;

}  // namespace

CKeptValues::CKeptValues(sqlite3* db, int keptCharacters, std::function<bool()> stop)
    : m_db(db), m_keptCharacters(keptCharacters), m_stop(std::move(stop)) {
    const std::string encoding = EncodingName(m_db);
    m_encoding = encoding == "UTF-16le"   ? EEncoding::kUtf16le
                 : encoding == "UTF-16be" ? EEncoding::kUtf16be
                                          : EEncoding::kUtf8;
    m_registered =
        sqlite3_create_function_v2(m_db, kHeadFunction, kHeadArguments, SQLITE_UTF8 | SQLITE_DIRECTONLY, this,
                                   CallHead, nullptr, nullptr, nullptr) == SQLITE_OK &&
        sqlite3_create_function_v2(m_db, kValueFunction, -1, SQLITE_UTF8 | SQLITE_DIRECTONLY, this, CallValue,
                                   nullptr, nullptr, nullptr) == SQLITE_OK;
}

CKeptValues::~CKeptValues() {
    for (SColumn& column : m_columns) {
        sqlite3_blob_close(column.handle);
    }
    sqlite3_create_function_v2(m_db, kHeadFunction, kHeadArguments, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr,
                               nullptr, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(m_db, kValueFunction, -1, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr, nullptr,
                               nullptr, nullptr, nullptr);
}

int CKeptValues::Add(SColumn column) {
    m_columns.push_back(std::move(column));
    return static_cast<int>(m_columns.size() - 1);
}

std::string CKeptValues::TextColumn(const std::string& table, const std::string& column,
                                    const std::string& rowId, TextLookUp lookUp) {
    SColumn added;
    added.kind = EKind::kText;
    added.table = table;
    added.column = column;
    added.headBytes = std::size_t{4} * static_cast<std::size_t>(std::max(m_keptCharacters, 0));
    added.lookUp = std::move(lookUp);
    const std::string number = std::to_string(Add(std::move(added)));
    const std::string value = QuotedName(column);
    const std::string row = rowId.empty() ? std::string("NULL") : QuotedName(table) + "." + rowId;
    const std::string whole = std::string(kValueFunction) + "(" + number + ", " + row + ", " + value + ")";
    if (rowId.empty()) {
        return whole;
    }
    return "coalesce(" + std::string(kHeadFunction) + "(" + number + ", " + row + ", typeof(" + value +
           ")), " + whole + ")";
}

std::string CKeptValues::CountedColumn(const std::string& table, const std::string& column,
                                       const std::string& rowId, std::size_t headBytes, Count count) {
    SColumn added;
    added.kind = EKind::kCounted;
    added.table = table;
    added.column = column;
    added.headBytes = headBytes;
    added.count = std::move(count);
    const std::string number = std::to_string(Add(std::move(added)));
    const std::string value = QuotedName(column);
    const std::string row = rowId.empty() ? std::string("NULL") : QuotedName(table) + "." + rowId;
    const std::string whole = std::string(kValueFunction) + "(" + number + ", " + row + ", " + value + ")";
    // A counted value gives 0, which the column turns into NULL.
    return "nullif(" +
           (rowId.empty() ? whole
                          : "coalesce(" + std::string(kHeadFunction) + "(" + number + ", " + row +
                                ", typeof(" + value + ")), " + whole + ")") +
           ", 0)";
}

std::string CKeptValues::WholeColumn(const std::string& table, const std::string& rowId,
                                     const std::string& valueSql, const std::string& storedSql) {
    SColumn added;
    added.kind = EKind::kWhole;
    added.table = table;
    const std::string number = std::to_string(Add(std::move(added)));
    const std::string row = rowId.empty() ? std::string("NULL") : QuotedName(table) + "." + rowId;
    return std::string(kValueFunction) + "(" + number + ", " + row + ", " + valueSql + ", " + storedSql + ")";
}

std::size_t CKeptValues::KeptBytes(std::span<const std::uint8_t> bytes, int characters) const {
    const std::size_t size = bytes.size();
    std::size_t at = 0;
    if (m_encoding == EEncoding::kUtf8) {
        for (int left = characters; left > 0 && at < size && bytes[at] != 0; --left) {
            if (bytes[at++] >= 0xC0) {
                while (at < size && (bytes[at] & 0xC0) == 0x80) {
                    ++at;
                }
            }
        }
        return at;
    }
    const bool little = m_encoding == EEncoding::kUtf16le;
    const auto unit = [&](std::size_t i) -> unsigned {
        return little ? bytes[i] | (unsigned{bytes[i + 1]} << 8) : (unsigned{bytes[i]} << 8) | bytes[i + 1];
    };
    for (int left = characters; left > 0 && at + 1 < size && unit(at) != 0; --left) {
        const unsigned first = unit(at);
        at += 2;
        if (first >= 0xD800 && first < 0xDC00 && at + 1 < size && unit(at) >= 0xDC00 && unit(at) < 0xE000) {
            at += 2;
        }
    }
    return at;
}

bool CKeptValues::Stopped(sqlite3_context* context) const {
    if (m_stop && m_stop()) {
        sqlite3_result_error_code(context, SQLITE_INTERRUPT);
        return true;
    }
    return false;
}

CKeptValues::SRow& CKeptValues::RowOf(const SColumn& column, sqlite3_int64 row) {
    if (m_row.id != row || m_row.table != column.table) {
        m_row.table = column.table;
        m_row.id = row;
        m_row.bytes = 0;
    }
    return m_row;
}

void CKeptValues::CallHead(sqlite3_context* context, int, sqlite3_value** arguments) {
    auto* self = static_cast<CKeptValues*>(sqlite3_user_data(context));
    const sqlite3_int64 number = sqlite3_value_int64(arguments[0]);
    if (number < 0 || number >= static_cast<sqlite3_int64>(self->m_columns.size()) ||
        sqlite3_value_type(arguments[1]) != SQLITE_INTEGER) {
        sqlite3_result_null(context);
        return;
    }
    if (self->Stopped(context)) {
        return;
    }
    const auto* type = reinterpret_cast<const char*>(sqlite3_value_text(arguments[2]));
    const std::string_view typeName = type != nullptr ? type : "";
    SColumn& column = self->m_columns[static_cast<std::size_t>(number)];
    const bool readable = typeName == "text" || (typeName == "blob" && column.kind == EKind::kCounted);
    if (!readable || !self->ReadHead(context, column, sqlite3_value_int64(arguments[1]),
                                     typeName == "text" ? SQLITE_TEXT : SQLITE_BLOB)) {
        sqlite3_result_null(context);  // the copy's cursor reads it
    }
}

bool CKeptValues::ReadHead(sqlite3_context* context, SColumn& column, sqlite3_int64 row, int type) {
    SRow& current = RowOf(column, row);
    if (current.bytes > kShortRowBytes) {
        return false;
    }
    const int opened = column.handle == nullptr
                           ? sqlite3_blob_open(m_db, "main", column.table.c_str(), column.column.c_str(), row,
                                               0, &column.handle)
                           : sqlite3_blob_reopen(column.handle, row);
    int result = opened;
    std::uint64_t stored = 0;
    if (opened == SQLITE_OK) {
        stored = static_cast<std::uint64_t>(sqlite3_blob_bytes(column.handle));
        // The bound of a value read from the library holds for what the value holds, as if it were
        // read whole.
        if (stored > static_cast<std::uint64_t>(sqlite3_limit(m_db, SQLITE_LIMIT_LENGTH, -1))) {
            sqlite3_result_error_toobig(context);
            return true;
        }
        column.head.resize(std::min<std::size_t>(stored, column.headBytes));
        result =
            sqlite3_blob_read(column.handle, column.head.data(), static_cast<int>(column.head.size()), 0);
    }
    if (result != SQLITE_OK) {
        const std::string why = "the value of " + column.table + "." + column.column + " in row " +
                                std::to_string(row) + " cannot be read: " + sqlite3_errmsg(m_db);
        // SQLite ends a handle whose reopen failed; the next value opens a new one.
        if (opened != SQLITE_OK) {
            sqlite3_blob_close(column.handle);
            column.handle = nullptr;
        }
        sqlite3_result_error(context, why.c_str(), -1);
        sqlite3_result_error_code(context, result);
        return true;
    }
    current.bytes += static_cast<std::int64_t>(stored);
    Keep(context, column, type, column.head, stored, nullptr);
    return true;
}

void CKeptValues::CallValue(sqlite3_context* context, int count, sqlite3_value** arguments) {
    auto* self = static_cast<CKeptValues*>(sqlite3_user_data(context));
    const sqlite3_int64 number = count >= 3 ? sqlite3_value_int64(arguments[0]) : -1;
    if (number < 0 || number >= static_cast<sqlite3_int64>(self->m_columns.size())) {
        sqlite3_result_error(context, "no such kept column", -1);
        return;
    }
    if (self->Stopped(context)) {
        return;
    }
    SColumn& column = self->m_columns[static_cast<std::size_t>(number)];
    sqlite3_value* value = arguments[2];
    const int type = sqlite3_value_type(value);
    std::span<const std::uint8_t> bytes;
    if (type == SQLITE_TEXT) {
        bytes = self->TextBytes(value);
    } else if (type == SQLITE_BLOB) {
        bytes = {static_cast<const std::uint8_t*>(sqlite3_value_blob(value)),
                 static_cast<std::size_t>(sqlite3_value_bytes(value))};
    }
    std::int64_t stored = static_cast<std::int64_t>(bytes.size());
    if (count >= 4 && sqlite3_value_type(arguments[3]) == SQLITE_INTEGER) {
        stored = sqlite3_value_int64(arguments[3]);
    }
    if (sqlite3_value_type(arguments[1]) == SQLITE_INTEGER) {
        self->RowOf(column, sqlite3_value_int64(arguments[1])).bytes += std::max<std::int64_t>(stored, 0);
    }
    self->Keep(context, column, type, bytes, static_cast<std::uint64_t>(std::max<std::int64_t>(stored, 0)),
               value);
}

void CKeptValues::Keep(sqlite3_context* context, SColumn& column, int type,
                       std::span<const std::uint8_t> bytes, std::uint64_t storedBytes, sqlite3_value* whole) {
    switch (column.kind) {
        case EKind::kWhole:
            sqlite3_result_value(context, whole);
            return;
        case EKind::kCounted:
            if (type != SQLITE_TEXT && type != SQLITE_BLOB) {
                sqlite3_result_null(context);
            } else if (!column.count(bytes.first(std::min(bytes.size(), column.headBytes)), storedBytes)) {
                sqlite3_result_error(context, "the copy's count refused a value", -1);
                sqlite3_result_error_code(context, SQLITE_TOOBIG);
            } else {
                sqlite3_result_int(context, 0);
            }
            return;
        case EKind::kText:
            break;
    }
    if (type != SQLITE_TEXT) {
        sqlite3_result_value(context, whole);
        return;
    }
    const std::span<const std::uint8_t> kept = bytes.first(KeptBytes(bytes, m_keptCharacters));
    if (column.lookUp) {
        if (const std::optional<int> textId = ReferencedTextId(kept)) {
            const std::string text = column.lookUp(*textId).value_or(std::string());
            sqlite3_result_text(context, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            return;
        }
    }
    ResultText(context, kept);
}

std::span<const std::uint8_t> CKeptValues::TextBytes(sqlite3_value* value) const {
    // The value as stored: SQLite converts nothing when asked in the library's own encoding.
    switch (m_encoding) {
        case EEncoding::kUtf8: {
            const unsigned char* text = sqlite3_value_text(value);
            return {text, text != nullptr ? static_cast<std::size_t>(sqlite3_value_bytes(value)) : 0};
        }
        case EEncoding::kUtf16le: {
            const auto* text = static_cast<const std::uint8_t*>(sqlite3_value_text16le(value));
            return {text, text != nullptr ? static_cast<std::size_t>(sqlite3_value_bytes16(value)) : 0};
        }
        case EEncoding::kUtf16be: {
            const auto* text = static_cast<const std::uint8_t*>(sqlite3_value_text16be(value));
            return {text, text != nullptr ? static_cast<std::size_t>(sqlite3_value_bytes16(value)) : 0};
        }
    }
    return {};
}

void CKeptValues::ResultText(sqlite3_context* context, std::span<const std::uint8_t> bytes) const {
    const int size = static_cast<int>(bytes.size());
    switch (m_encoding) {
        case EEncoding::kUtf8:
            sqlite3_result_text(context, reinterpret_cast<const char*>(bytes.data()), size, SQLITE_TRANSIENT);
            break;
        case EEncoding::kUtf16le:
            sqlite3_result_text16le(context, bytes.data(), size, SQLITE_TRANSIENT);
            break;
        case EEncoding::kUtf16be:
            sqlite3_result_text16be(context, bytes.data(), size, SQLITE_TRANSIENT);
            break;
    }
}

std::optional<int> CKeptValues::ReferencedTextId(std::span<const std::uint8_t> bytes) const {
    // The text's leading ASCII characters ("##" and the digits after it).
    std::string ascii;
    const std::size_t unitBytes = m_encoding == EEncoding::kUtf8 ? 1 : 2;
    for (std::size_t at = 0; at + unitBytes <= bytes.size(); at += unitBytes) {
        const unsigned unit = m_encoding == EEncoding::kUtf8 ? bytes[at]
                              : m_encoding == EEncoding::kUtf16le
                                  ? bytes[at] | (unsigned{bytes[at + 1]} << 8)
                                  : (unsigned{bytes[at]} << 8) | bytes[at + 1];
        if (unit == 0 || unit >= 0x80) {
            break;
        }
        ascii += static_cast<char>(unit);
    }
    if (ascii.size() < 2 || ascii[0] != '#' || ascii[1] != '#') {
        return std::nullopt;
    }
    int textId = 0;
    static_cast<void>(std::from_chars(ascii.data() + 2, ascii.data() + ascii.size(), textId));
    return textId;
}
