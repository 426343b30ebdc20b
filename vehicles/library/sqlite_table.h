// CQMSQLiteTable: a whole result table in memory, as sqlite3_get_table gives it.
#pragma once

#include <string>

class CQMSQLiteTable {
public:
    CQMSQLiteTable() = default;
    // Takes over a result of sqlite3_get_table (freed with sqlite3_free_table).
    CQMSQLiteTable(char** results, int rows, int columns);
    virtual ~CQMSQLiteTable();

    // One holder per result: moves hand it on, copies are not offered.
    CQMSQLiteTable(CQMSQLiteTable&& other) noexcept;
    CQMSQLiteTable& operator=(CQMSQLiteTable&& other) noexcept;
    CQMSQLiteTable(const CQMSQLiteTable&) = delete;
    CQMSQLiteTable& operator=(const CQMSQLiteTable&) = delete;

    int GetRowCount() const { return m_rows; }

    // The row the getters read (0 to row count - 1); callers walk the rows by setting it.
    void SetCurrentRow(int row) { m_currentRow = row; }

    // The value of a column (0-based) in the current row; the default when it is null, and also when
    // the row or the column lies outside the table.
    std::string GetText(int column, const std::string& defaultText) const;
    // The value read as atoi reads it (leading blanks, a sign, digits; 0 when there are none; clamped
    // to the int range); the default when it is null or outside the table.
    int GetInt(int column, int defaultValue) const;
    // The raw text of column 0 in the current row; nullptr when null or outside the table.
    const char* GetRaw() const;

    // Frees the results and resets the counts and the current row (the destructor runs it too).
    void Finalize();

private:
    friend struct SSQLiteTablePeer;  // the tests' view (vehicles/library/testing/peers.h)
    const char* Value(int column) const;

    char** m_results = nullptr;  // column names, then the rows; each value UTF-8 or null
    int m_rows = 0;
    int m_columns = 0;
    int m_currentRow = 0;
};

namespace qm_sqlite {

// atoi's reading of a text without its undefined overflow: leading blanks, an optional sign, then
// digits; 0 when there are none; values beyond the int range clamp to it.
int ParseLeadingInt(const char* text);

}  // namespace qm_sqlite
