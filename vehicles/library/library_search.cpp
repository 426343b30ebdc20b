#include "vehicles/library/library_search.h"

#include "geometry/archive.h"
#include "vehicles/library/db_reader.h"

namespace {

constexpr unsigned kHistoryTag = 99;
constexpr unsigned kHistoryVersion = 4;

// Escapes the LIKE wildcards so that a search text matches as it stands (ESCAPE '\').
std::string EscapeLike(const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        if (c == '%' || c == '_' || c == '\\') {
            escaped += '\\';
        }
        escaped += c;
    }
    return escaped;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

}  // namespace

std::string CSODefDBReader::BuildSearchClause(const std::string& prefix, const SLibQuery& query,
                                              std::vector<std::string>& parameters) {
    if (query.SearchText.empty() && query.ExactText.empty()) {
        return {};
    }
    std::string terms;
    for (const int id : query.AttrIds) {
        if (!terms.empty()) {
            terms += " OR ";
        }
        terms += "f" + std::to_string(id);
        if (!query.SearchText.empty()) {
            terms += " LIKE ? ESCAPE '\\'";
            parameters.push_back("%" + EscapeLike(query.SearchText) + "%");
        } else {
            terms += " = ?";
            parameters.push_back(query.ExactText);
        }
    }
    const std::string clause = " (" + terms + ")";
    return prefix.empty() ? clause : " " + prefix + " " + clause;
}

std::string CSODefDBReader::BuildSearchStatement(const SLibQuery& query,
                                                 std::vector<std::string>& parameters) {
    std::string selection, condition, ordering;
    int table = 0;
    for (const SLibQueryColumn& column : query.Columns) {
        std::string name = "f" + std::to_string(column.AttrId);
        selection += (selection.empty() ? "" : ",") + name;
        if (column.IsText == 0) {
            name = " CAST(" + name + " AS REAL) ";
        }
        if (column.Sort != 0) {
            ordering += ordering.empty() ? " ORDER BY " + name : "," + name;
            ordering += column.Sort < 0 ? " DESC" : " ASC";
        }
        if (!column.Condition.empty()) {
            condition += condition.empty() ? " where " : " AND ";
            if (column.CondKind == 12) {
                std::string expression = column.Condition;
                ReplaceAll(expression, "{0}", name);
                condition += expression;
            } else {
                condition += name + " " + column.Condition;
            }
        }
        if (table == 0) {
            table = GetAttributeTableNumber(column.AttrId);
        }
    }
    if (table == 0) {
        if (query.AttrIds.empty()) {
            return {};
        }
        table = GetAttributeTableNumber(query.AttrIds.front());
    }
    condition += condition.empty() ? " WHERE " : " AND ";
    condition += " fFilter=0 ";
    condition += BuildSearchClause("AND", query, parameters);
    if (!selection.empty()) {
        selection = "," + selection;
    }
    return "Select b.fHead " + selection + " FROM memDB.tAttribData_" + std::to_string(table) +
           " a   INNER JOIN memDB.tObjData b      ON a.fObjId = b.fObjId " + condition + ordering;
}

CQMSQLiteStmt CSODefDBReader::PrepareSearch(const SLibQuery& query, const std::string& wrapBefore,
                                            const std::string& wrapAfter) {
    std::vector<std::string> parameters;
    const std::string sql = BuildSearchStatement(query, parameters);
    if (sql.empty()) {
        return {};
    }
    CQMSQLiteStmt statement = m_db.Query(wrapBefore + sql + wrapAfter);
    for (std::size_t i = 0; statement && i < parameters.size(); ++i) {
        if (!statement.BindText(static_cast<int>(i + 1), parameters[i])) {
            statement.Finalize();
        }
    }
    return statement;
}

int CSODefDBReader::CountQueryRows(const SLibQuery& query) {
    CQMSQLiteStmt statement = PrepareSearch(query, "SELECT COUNT(*) FROM (", ")");
    return statement && statement.Step() == SQLITE_ROW ? statement.ColumnInt(0) : 0;
}

bool CSODefDBReader::QueryObjects(SLibQueryCursor& cursor, const SLibQuery& query, SLibQueryRow& row) {
    if (!cursor.Started) {
        cursor.Started = true;
        cursor.Stmt = PrepareSearch(query, "", "");
    }
    if (!cursor.Stmt) {
        return false;
    }
    // A row whose stored header does not read is damaged: it is passed over, not handed on half read.
    for (;;) {
        if (cursor.Stmt.Step() != SQLITE_ROW) {
            cursor.Stmt.Finalize();
            return false;
        }
        const std::span<const std::uint8_t> head = cursor.Stmt.ColumnBlob(0);
        CSODefArchive ar(head.data(), head.size());
        if (query.NamesOnly ? row.Header.ReadNames(ar) : row.Header.Read(ar)) {
            break;
        }
    }
    row.ColumnValues.clear();
    for (std::size_t k = 0; k < query.Columns.size(); ++k) {
        row.ColumnValues.push_back(
            {query.Columns[k].AttrId, cursor.Stmt.ColumnText(static_cast<int>(k + 1))});
    }
    return true;
}

bool CSODefDBReader::ParseLibraryHistory(CSODefArchive& ar, SSODefLibHistory& history) {
    history.Releases.clear();
    history.Changes.clear();
    const unsigned version = ar.ReadChunkHeader(kHistoryTag, kHistoryVersion);
    if (version == 0) {
        return false;
    }
    constexpr std::size_t kSmallestRelease = 4 + 4 + 4 + 8 + 4;
    const std::uint16_t releases = ar.ReadUShortOr0();
    if (std::size_t{releases} * kSmallestRelease > ar.GetRemaining() + CSODefArchive::kShortDataSlack) {
        return false;
    }
    history.Releases.resize(releases);
    for (SSODefLibRelease& r : history.Releases) {
        ar >> r.Number;
        r.Major = 2;
        if (version >= 3) {
            ar >> r.Major;
        }
        ar >> r.Version >> r.Text >> r.Date >> r.Text2;
    }
    if (version == 1) {
        return true;
    }
    constexpr std::size_t kSmallestChange = 4 + 8 + 4 + 4 + 4;
    const std::uint16_t changes = ar.ReadUShortOr0();
    if (std::size_t{changes} * kSmallestChange > ar.GetRemaining() + CSODefArchive::kShortDataSlack) {
        return false;
    }
    history.Changes.resize(changes);
    for (SSODefLibChange& c : history.Changes) {
        ar >> c.Key >> c.Date >> c.Text1;
        c.Kind = ar.ReadByteOr(0);
        ar >> c.Text2 >> c.Text3;
        if (version >= 4) {
            c.Flag = ar.ReadByteOr(0);
        }
    }
    return true;
}

bool WriteLibraryHistory(CSODefArchive& ar, const SSODefLibHistory& history) {
    if (!FitsStoredCount(ar, history.Releases.size(), 0xFFFF, "releases") ||
        !FitsStoredCount(ar, history.Changes.size(), 0xFFFF, "changes")) {
        return false;
    }
    ar.WriteChunkHeader(kHistoryTag, kHistoryVersion);
    ar << static_cast<std::uint16_t>(history.Releases.size());
    for (const SSODefLibRelease& r : history.Releases) {
        ar << r.Number << r.Major << r.Version << r.Text << r.Date << r.Text2;
    }
    ar << static_cast<std::uint16_t>(history.Changes.size());
    for (const SSODefLibChange& c : history.Changes) {
        ar << c.Key << c.Date << c.Text1 << c.Kind << c.Text2 << c.Text3 << c.Flag;
    }
    return true;
}
