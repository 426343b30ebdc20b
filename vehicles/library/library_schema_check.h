// The check that every table the library reader copies or reads is a plain table. The library file is
// outside input: a view, a trigger, an index or a virtual table under a table's name would run
// whatever its definition says when the reader reads it (a recursive view never ends and grows
// without bound), so the reader refuses such a library before it reads any of its tables.
#pragma once

#include <string>
#include <vector>

class CQMSQLite;

enum class ETableCheck {
    kOk,
    kMissing,     // a required table is not there
    kNotATable,   // the name belongs to something else (description says what)
    kUnreadable,  // the schema itself could not be read (description holds SQLite's message)
};

struct STableCheckResult {
    ETableCheck result = ETableCheck::kOk;
    std::string table;        // the name asked for
    std::string description;  // "a view", "a trigger", "an index", "a virtual table", or SQLite's message
};

// Looks up each name in schema's sqlite_master (names compared as SQLite resolves them, without regard
// to ASCII case): a required name must be a plain table, an optional one a plain table or absent. The
// first problem in the order given, or kOk.
STableCheckResult CheckLibraryTables(CQMSQLite& db, const std::string& schema,
                                     const std::vector<std::string>& required,
                                     const std::vector<std::string>& optional);
