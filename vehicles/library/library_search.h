// The library search (a query over the in-memory library, returning stored headers with selected
// attribute values) and the library change history (record 99): their records here, the reader's
// operations that build the search and parse the history (CSODefDBReader) in library_search.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/ole_date.h"
#include "vehicles/library/object_info.h"
#include "vehicles/library/sqlite_wrapper.h"

class CSODefArchive;

struct SLibQueryColumn {
    int AttrId = 0;         // the attribute whose column is selected
    int IsText = 0;         // 0: compared and sorted as a number (cast to REAL); else as stored
    int CondKind = 0;       // 12: Condition is an expression in which "{0}" stands for the column
    int Sort = 0;           // 0 none, negative descending, positive ascending; in column order
    std::string Condition;  // SQL written by the program (never user text); empty: none
};

struct SLibQuery {
    std::vector<int> AttrIds;  // attributes the search text is matched against
    std::string SearchText;    // matched as a substring
    std::string ExactText;     // matched as a whole value, when SearchText is empty
    std::vector<SLibQueryColumn> Columns;
    // The rows' headers are read only up to the name (CSODefObjectInfo::ReadNames): enough for a
    // list of names, and far less work per row. The open has already left out every object whose
    // header does not read in full.
    bool NamesOnly = false;
};

struct SLibQueryValue {
    int AttrId = 0;
    std::string Text;
};

struct SLibQueryRow {
    CSODefObjectInfo Header;
    std::vector<SLibQueryValue> ColumnValues;  // one per query column, in column order
};

// The state of one running search.
struct SLibQueryCursor {
    CQMSQLiteStmt Stmt;
    bool Started = false;
};

struct SSODefLibRelease {
    std::uint32_t Major = 0;
    std::uint32_t Version = 0;
    std::string Text;
    std::uint32_t Number = 0;
    COleDateValue Date;
    std::string Text2;
};

struct SSODefLibChange {
    COleDateValue Date;
    std::string Text1;
    std::string Text2;
    std::string Text3;
    std::string Key;  // the entry's key, by which the history dialog finds it
    std::uint8_t Kind = 0;
    std::uint8_t Flag = 0;  // record version 4
};

struct SSODefLibHistory {
    std::vector<SSODefLibRelease> Releases;
    std::vector<SSODefLibChange> Changes;
};

// Writes record 99 version 4 (for the library tool and tests); false when a list exceeds 65535.
[[nodiscard]] bool WriteLibraryHistory(CSODefArchive& ar, const SSODefLibHistory& history);
