#include "vehicles/library/kept_text_function.h"

#include <algorithm>
#include <cstdint>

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

}  // namespace

CKeptTextFunction::CKeptTextFunction(sqlite3* db, int keptCharacters, std::function<bool()> stop)
    : m_db(db), m_keptCharacters(keptCharacters), m_stop(std::move(stop)) {
    const std::string encoding = EncodingName(m_db);
    m_encoding = encoding == "UTF-16le"   ? EEncoding::kUtf16le
                 : encoding == "UTF-16be" ? EEncoding::kUtf16be
                                          : EEncoding::kUtf8;
    m_registered = sqlite3_create_function_v2(m_db, kName, 2, SQLITE_UTF8 | SQLITE_DIRECTONLY, this, Call,
                                              nullptr, nullptr, nullptr) == SQLITE_OK;
}

CKeptTextFunction::~CKeptTextFunction() {
    for (SColumn& column : m_columns) {
        sqlite3_blob_close(column.handle);
    }
    if (m_registered) {
        sqlite3_create_function_v2(m_db, kName, 2, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr, nullptr, nullptr,
                                   nullptr, nullptr);
    }
}

int CKeptTextFunction::Column(const std::string& table, const std::string& column) {
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].table == table && m_columns[i].column == column) {
            return static_cast<int>(i);
        }
    }
    SColumn added;
    added.table = table;
    added.column = column;
    m_columns.push_back(std::move(added));
    return static_cast<int>(m_columns.size() - 1);
}

void CKeptTextFunction::Call(sqlite3_context* context, int, sqlite3_value** arguments) {
    auto* self = static_cast<CKeptTextFunction*>(sqlite3_user_data(context));
    const sqlite3_int64 column = sqlite3_value_int64(arguments[0]);
    if (column < 0 || column >= static_cast<sqlite3_int64>(self->m_columns.size()) ||
        sqlite3_value_type(arguments[1]) != SQLITE_INTEGER) {
        sqlite3_result_null(context);
        return;
    }
    self->Read(context, self->m_columns[static_cast<std::size_t>(column)], sqlite3_value_int64(arguments[1]));
}

std::size_t CKeptTextFunction::KeptBytes(const std::vector<unsigned char>& bytes) const {
    const std::size_t size = bytes.size();
    std::size_t at = 0;
    if (m_encoding == EEncoding::kUtf8) {
        for (int left = m_keptCharacters; left > 0 && at < size && bytes[at] != 0; --left) {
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
    for (int left = m_keptCharacters; left > 0 && at + 1 < size && unit(at) != 0; --left) {
        const unsigned first = unit(at);
        at += 2;
        if (first >= 0xD800 && first < 0xDC00 && at + 1 < size && unit(at) >= 0xDC00 && unit(at) < 0xE000) {
            at += 2;
        }
    }
    return at;
}

void CKeptTextFunction::Read(sqlite3_context* context, SColumn& read, sqlite3_int64 row) {
    if (m_stop && m_stop()) {
        sqlite3_result_error_code(context, SQLITE_INTERRUPT);
        return;
    }
    // A value asked for again (a statement that shortens it more than once) is read once.
    if (read.handle == nullptr || read.row != row) {
        read.row = -1;
        const int opened = read.handle == nullptr
                               ? sqlite3_blob_open(m_db, "main", read.table.c_str(), read.column.c_str(), row,
                                                   0, &read.handle)
                               : sqlite3_blob_reopen(read.handle, row);
        int result = opened;
        if (opened == SQLITE_OK) {
            const int stored = sqlite3_blob_bytes(read.handle);
            // The bound of a value read from the library holds for what the value holds, as if it were
            // read whole.
            if (stored > sqlite3_limit(m_db, SQLITE_LIMIT_LENGTH, -1)) {
                sqlite3_result_error_toobig(context);
                return;
            }
            read.bytes.resize(std::min(static_cast<std::size_t>(stored),
                                       std::size_t{4} * static_cast<std::size_t>(m_keptCharacters)));
            result =
                sqlite3_blob_read(read.handle, read.bytes.data(), static_cast<int>(read.bytes.size()), 0);
        }
        if (result != SQLITE_OK) {
            const std::string why = "the value of " + read.table + "." + read.column + " in row " +
                                    std::to_string(row) + " cannot be read: " + sqlite3_errmsg(m_db);
            // SQLite ends a handle whose reopen failed; the next value opens a new one.
            if (opened != SQLITE_OK) {
                sqlite3_blob_close(read.handle);
                read.handle = nullptr;
            }
            sqlite3_result_error(context, why.c_str(), -1);
            sqlite3_result_error_code(context, result);
            return;
        }
        read.kept = KeptBytes(read.bytes);
        read.row = row;
    }
    const auto* text = read.bytes.data();
    const int bytes = static_cast<int>(read.kept);
    switch (m_encoding) {
        case EEncoding::kUtf8:
            sqlite3_result_text(context, reinterpret_cast<const char*>(text), bytes, SQLITE_TRANSIENT);
            break;
        case EEncoding::kUtf16le:
            sqlite3_result_text16le(context, text, bytes, SQLITE_TRANSIENT);
            break;
        case EEncoding::kUtf16be:
            sqlite3_result_text16be(context, text, bytes, SQLITE_TRANSIENT);
            break;
    }
}
