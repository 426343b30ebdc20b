// The SQL function zephra_kepttext(column, row id): a text of a table of the library ("main") as far as
// the in-memory copy keeps it, its first `keptCharacters` characters, as substr(text, 1, keptCharacters)
// gives them, read through SQLite's blob handle so that the pages past them are not read. A copy that
// keeps a thousand characters of a text of tens of megabytes reads a few kilobytes of it: SQLite
// itself would load the whole value inside one step of its statement, where no stop check runs.
// `column` is the number Column() gave for the table and column; the row must hold a text there.
//
// The characters are counted in the first four bytes per character kept (what any character takes at
// most in UTF-8 and UTF-16) as substr counts them: a byte from 0xC0 up and the continuation bytes that
// follow it, or a UTF-16 unit and a low surrogate after a high one, are one character; a zero
// character ends the text. A text that is no valid UTF-8 may keep fewer characters than substr would.
//
// Each call first asks the stop check: a stopped copy fails with SQLITE_INTERRUPT between two values.
// The function is registered for the program's own statements only (SQLITE_DIRECTONLY) while the
// object lives; its blob handles are kept open between calls (one per column, moved from row to row)
// and closed when it ends.
#pragma once

#include <sqlite3.h>

#include <functional>
#include <string>
#include <vector>

class CKeptTextFunction {
public:
    static constexpr const char* kName = "zephra_kepttext";

    // Registers the function on `db`, keeping `keptCharacters` of each text; `stop` (null: never) is
    // asked before each value.
    CKeptTextFunction(sqlite3* db, int keptCharacters, std::function<bool()> stop);
    ~CKeptTextFunction();
    CKeptTextFunction(const CKeptTextFunction&) = delete;
    CKeptTextFunction& operator=(const CKeptTextFunction&) = delete;

    // False when the function could not be registered.
    bool Registered() const { return m_registered; }
    // The number by which the function's statements name the column of the library's table.
    int Column(const std::string& table, const std::string& column);

private:
    enum class EEncoding { kUtf8, kUtf16le, kUtf16be };  // the library's text encoding

    // A column read: its blob handle, moved from row to row, and the kept text of its last value.
    struct SColumn {
        std::string table;
        std::string column;
        sqlite3_blob* handle = nullptr;    // none until its first value, or after a failed read
        sqlite3_int64 row = -1;            // the row of `bytes`; -1 for none
        std::vector<unsigned char> bytes;  // the value's first bytes, 4 per character kept
        std::size_t kept = 0;              // how many of them the kept characters take
    };

    static void Call(sqlite3_context* context, int count, sqlite3_value** arguments);
    void Read(sqlite3_context* context, SColumn& read, sqlite3_int64 row);
    // How many of the bytes the first m_keptCharacters characters take.
    std::size_t KeptBytes(const std::vector<unsigned char>& bytes) const;

    sqlite3* m_db;
    int m_keptCharacters;
    std::function<bool()> m_stop;
    EEncoding m_encoding = EEncoding::kUtf8;
    std::vector<SColumn> m_columns;  // by the numbers Column() gave
    bool m_registered = false;
};
