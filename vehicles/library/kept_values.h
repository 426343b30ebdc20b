// CKeptValues: the SQL functions through which the open copies a table of the library into memory,
// keeping of each value what the copy needs of it and reading each value of a row at most once.
//
// A value that lies past the first page of its row is reached through the pages of the values before
// it (SQLite chains them): a blob handle on a later column, a cursor of its own, walks those pages
// again. So a value is read through a blob handle, only as far as it is needed (a text's first four
// bytes per character kept, a definition's first bytes), only while the values before it in its row
// are short (kShortRowBytes in all); after that the rest of the row is read by the copy's own cursor,
// which has walked its pages once, each value whole (at most SQLite's value bound). A text at the end of
// its row is thus read as far as it is kept however long it is, and a row of long values costs its own
// size once, not once per column.
//
// Each call first asks the stop check: a stopped copy fails with SQLITE_INTERRUPT between two values.
// The functions are registered for the program's own statements only (SQLITE_DIRECTONLY) while the
// object lives; the blob handles are kept open between calls (one per column, moved from row to row)
// and closed when it ends. A statement reads one column of each kind once per row, in column order.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

class CKeptValues {
public:
    static constexpr const char* kHeadFunction = "zephra_keptvaluehead";
    static constexpr const char* kValueFunction = "zephra_keptvalue";
    // The stored bytes of the values before a column, in its row, up to which a blob handle reads it.
    static constexpr std::int64_t kShortRowBytes = 64 * 1024;

    // What a count of a column is told of each text or blob value: its first bytes (all of them when
    // `whole`), and what the value holds in all. False fails the statement (the caller knows why).
    using Count = std::function<bool(std::span<const std::uint8_t> head, std::uint64_t storedBytes)>;
    // A library text by its id, for a "##<text id>" reference: the text, or nothing.
    using TextLookUp = std::function<std::optional<std::string>(int textId)>;

    // Registers the functions on `db`, keeping `keptCharacters` of each text; `stop` (null: never) is
    // asked before each value.
    CKeptValues(sqlite3* db, int keptCharacters, std::function<bool()> stop);
    ~CKeptValues();
    CKeptValues(const CKeptValues&) = delete;
    CKeptValues& operator=(const CKeptValues&) = delete;

    // False when the functions could not be registered.
    bool Registered() const { return m_registered; }

    // SQL for column `column` of the library's table `table` in a statement over that table, whose row
    // id SQL names `rowId` ("" when it cannot: every value is then read whole):
    // - TextColumn: a text keeps its first characters, as substr(text, 1, keptCharacters) gives them;
    //   with `lookUp`, a kept text that is a "##<text id>" reference becomes the library text of that
    //   id ("" when there is none; no number after "##" reads as id 0). Any other value stays whole.
    std::string TextColumn(const std::string& table, const std::string& column, const std::string& rowId,
                           TextLookUp lookUp = nullptr);
    // - CountedColumn: `count` is told each text or blob value's first `headBytes` bytes; the column
    //   gives NULL.
    std::string CountedColumn(const std::string& table, const std::string& column, const std::string& rowId,
                              std::size_t headBytes, Count count);
    // - WholeColumn: the value of `valueSql` (SQL over the row, such as the column's value within a
    //   bound) whole, counted as `storedSql` bytes of the row (the column's length: the value may be
    //   left out).
    std::string WholeColumn(const std::string& table, const std::string& rowId, const std::string& valueSql,
                            const std::string& storedSql);

    // How many bytes of `bytes` (a text in the library's encoding) the first `characters` characters
    // take, as substr counts them: a byte from 0xC0 up and the continuation bytes that follow it, or a
    // UTF-16 unit and a low surrogate after a high one, are one character; a zero character ends the
    // text. A text that is no valid UTF-8 may keep fewer characters than substr would.
    std::size_t KeptBytes(std::span<const std::uint8_t> bytes, int characters) const;

private:
    enum class EEncoding { kUtf8, kUtf16le, kUtf16be };  // the library's text encoding
    enum class EKind { kText, kCounted, kWhole };

    struct SColumn {
        EKind kind = EKind::kWhole;
        std::string table;
        std::string column;
        std::size_t headBytes = 0;       // how much of a value the head route reads
        TextLookUp lookUp;               // kText: references replaced when set
        Count count;                     // kCounted
        sqlite3_blob* handle = nullptr;  // none until its first value, or after a failed read
        std::vector<std::uint8_t> head;  // the bytes the head route read last
    };
    // The row the copy reads now, and the stored bytes of its values so far.
    struct SRow {
        std::string table;
        sqlite3_int64 id = 0;
        std::int64_t bytes = 0;
    };

    int Add(SColumn column);
    static void CallHead(sqlite3_context* context, int count, sqlite3_value** arguments);
    static void CallValue(sqlite3_context* context, int count, sqlite3_value** arguments);
    // Reads the value's head through the column's blob handle when the row's values so far are short;
    // false (nothing done) when the copy's cursor is to read it.
    bool ReadHead(sqlite3_context* context, SColumn& column, sqlite3_int64 row, int type);
    void Keep(sqlite3_context* context, SColumn& column, int type, std::span<const std::uint8_t> bytes,
              std::uint64_t storedBytes, sqlite3_value* whole);
    // The row a call of the column for the row id is in, its byte count begun anew for a new row.
    SRow& RowOf(const SColumn& column, sqlite3_int64 row);
    // The text's bytes in the library's encoding.
    std::span<const std::uint8_t> TextBytes(sqlite3_value* value) const;
    void ResultText(sqlite3_context* context, std::span<const std::uint8_t> bytes) const;
    // The id of a "##<text id>" reference, or nothing.
    std::optional<int> ReferencedTextId(std::span<const std::uint8_t> bytes) const;
    bool Stopped(sqlite3_context* context) const;

    sqlite3* m_db;
    int m_keptCharacters;
    std::function<bool()> m_stop;
    EEncoding m_encoding = EEncoding::kUtf8;
    std::vector<SColumn> m_columns;  // by the numbers the SQL names them
    SRow m_row;
    bool m_registered = false;
};
