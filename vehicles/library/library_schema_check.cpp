#include "vehicles/library/library_schema_check.h"

#include "platform/paths/ascii_text.h"
#include "vehicles/library/library_file_check.h"
#include "vehicles/library/sqlite_wrapper.h"

namespace {

// What a schema entry of this type and SQL is, for the user; empty for a plain table.
std::string NonTableKind(const std::string& type, const std::string& sql) {
    if (type == "table") {
        return paths::StartsWithIgnoringAsciiCase(sql, "CREATE VIRTUAL TABLE") ? "a virtual table" : "";
    }
    if (type == "view") {
        return "a view";
    }
    if (type == "trigger") {
        return "a trigger";
    }
    if (type == "index") {
        return "an index";
    }
    return "a schema entry of type \"" + ShownBytes(type) + "\"";
}

// kOk, kMissing, kNotATable or kUnreadable for one name.
STableCheckResult CheckOne(CQMSQLite& db, const std::string& schema, const std::string& name, bool required) {
    STableCheckResult result;
    result.table = name;
    // Names are bound; the schema is one of the reader's own ("main", "dddDB").
    CQMSQLiteStmt statement = db.QueryBound("SELECT type, sql FROM " + CQMSQLite::QuoteIdentifier(schema) +
                                                ".sqlite_master WHERE name=? COLLATE NOCASE",
                                            name);
    if (!statement) {
        result.result = ETableCheck::kUnreadable;
        result.description = db.GetErrorText();
        return result;
    }
    bool found = false;
    int rc = SQLITE_ROW;
    while ((rc = statement.Step()) == SQLITE_ROW) {
        found = true;
        const std::string kind = NonTableKind(statement.ColumnText(0), statement.ColumnText(1));
        if (!kind.empty()) {
            result.result = ETableCheck::kNotATable;
            result.description = kind;
            return result;
        }
    }
    if (rc != SQLITE_DONE) {
        result.result = ETableCheck::kUnreadable;
        result.description = std::string(sqlite3_errmsg(db.GetHandle())) + " (" + std::to_string(rc) + ")";
        return result;
    }
    if (!found && required) {
        result.result = ETableCheck::kMissing;
    }
    return result;
}

}  // namespace

STableCheckResult CheckLibraryTables(CQMSQLite& db, const std::string& schema,
                                     const std::vector<std::string>& required,
                                     const std::vector<std::string>& optional) {
    for (const std::string& name : required) {
        if (STableCheckResult result = CheckOne(db, schema, name, true); result.result != ETableCheck::kOk) {
            return result;
        }
    }
    for (const std::string& name : optional) {
        if (STableCheckResult result = CheckOne(db, schema, name, false); result.result != ETableCheck::kOk) {
            return result;
        }
    }
    return {};
}
