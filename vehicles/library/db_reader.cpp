#include "vehicles/library/db_reader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <set>
#include <system_error>

#include "geometry/archive.h"
#include "vehicles/library/data_base.h"
#include "vehicles/library/object_repository.h"

namespace {

constexpr int kLocalisedTextType = 20;  // tAttribInfo.fValueType of localised text attributes
constexpr int kAttributeTables = 4;

std::string AttributeTableName(int number) {
    return "tAttribData_" + std::to_string(number);
}

// A 3D-drawings file name is only taken as a plain name in the library's own folder.
bool IsBareFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

// Template ids and GUID ids are also found by the template id column.
bool IsLookedUpByTemplate(CVehHandle handle) {
    const std::uint32_t id = handle.GetId();
    return id > CVehHandle::kMaxLibraryId ||
           (id >= CVehHandle::kFirstTemplateId && id <= CVehHandle::kLastTemplateId);
}

// The first column of a kept statement's first row ("" without a statement or a row); the statement
// is reset afterwards, so no read stays open between calls.
std::string KeptScalarText(CQMSQLiteStmt* statement) {
    if (!statement) {
        return std::string();
    }
    std::string text = statement->Step() == SQLITE_ROW ? statement->ColumnText(0) : std::string();
    statement->ResetKept();
    return text;
}

}  // namespace

int GetAttributeTableNumber(int attrId) {
    if (attrId >= 0 && attrId <= 153)
        return 1;
    if (attrId >= 154 && attrId <= 216)
        return 2;
    if (attrId >= 217 && attrId <= 320)
        return 3;
    if (attrId >= 321 && attrId <= 419)
        return 4;
    return 0;
}

CSODefDBReader& CSODefDBReader::Instance() {
    static CSODefDBReader reader;
    return reader;
}

CSODefDBReader::CSODefDBReader() : m_headerFilter([](const CSODefObjectInfo&) { return true; }) {}

CSODefDBReader::~CSODefDBReader() {
    if (GetLibrarySource() == this) {
        SetLibrarySource(nullptr);
    }
}

bool CSODefDBReader::OpenLibrary(const std::string& folder, std::string_view key) {
    m_errorText.clear();
    // Objects of a library opened before must not be served for this one.
    ClearObjectRepository();
    FinalizeKeptStatements();
    m_libraryPath = (std::filesystem::path(folder) / kLibraryFileName).string();
    if (!OpenConnection(key)) {
        return false;
    }
    m_drawingsSchema = "main";
    AttachDrawingsDatabase();
    if (!LoadMemDb()) {
        m_errorText = "Could not load the library tables: " + m_db.GetErrorText();
        m_db.Close();
        return false;
    }
    m_libraryVersion = GetLibraryVersion();
    m_libraryNumber2 = GetLibraryNumber2();
    m_libraryDescription = GetLibraryDescription();
    m_has3DDrawings = Has3DDrawings();
    SetLibrarySource(this);
    return true;
}

bool CSODefDBReader::OpenConnection(std::string_view key) {
    // The error_code forms: a path the system refuses (too long, no access) is a failed open, not
    // an exception out of a function that answers with bool.
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(m_libraryPath, ignored)) {
        m_errorText = "Library file not found: " + m_libraryPath;
        return false;
    }
    if (!key.empty() && m_db.Open(m_libraryPath, key, ESQLiteOpenMode::kReadOnly)) {
        return true;
    }
    if (m_db.Open(m_libraryPath, {}, ESQLiteOpenMode::kReadOnly)) {
        return true;
    }
    m_errorText = "Could not open the library " + m_libraryPath + ": " + m_db.GetErrorText();
    return false;
}

void CSODefDBReader::AttachDrawingsDatabase() {
    const std::string name = ReadHeaderText(kHeaderDrawingsFile);
    if (!IsBareFileName(name)) {
        return;
    }
    const std::filesystem::path drawings = std::filesystem::path(m_libraryPath).parent_path() / name;
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(drawings, ignored)) {
        return;
    }
    if (m_db.ExecBound("ATTACH DATABASE ? AS dddDB", drawings.string()) >= 0) {
        m_drawingsSchema = "dddDB";
    }
}

void CSODefDBReader::Close() {
    CloseConnection();
    m_libraryPath.clear();
}

void CSODefDBReader::CloseConnection() {
    FinalizeKeptStatements();
    m_db.Close();
    if (GetLibrarySource() == this) {
        SetLibrarySource(nullptr);
        ClearObjectRepository();
    }
}

void CSODefDBReader::FinalizeKeptStatements() {
    m_textStatement.Finalize();
    m_serviceArrStatement.Finalize();
    m_propertyStatement.Finalize();
}

bool CSODefDBReader::LoadMemDb() {
    // Only a reopen finds memDB attached; on a first open the detach fails and that is fine.
    static_cast<void>(m_db.Exec("DETACH DATABASE memDB"));
    if (m_db.Exec("ATTACH DATABASE ':memory:' AS memDB") < 0) {
        return false;
    }
    if (!m_db.CopyTableRows("main", "tAttribInfo", "memDB", "") ||
        !m_db.CopyTableRows("main", "tTexts", "memDB", "")) {
        return false;
    }
    m_db.CopyTableRows("main", "tServiceArr", "memDB", "");  // optional
    if (!m_db.CopyTableSchema("main", "tObjData", "memDB", "") ||
        m_db.Exec("INSERT INTO memDB.tObjData(fObjId, fDesignation, fHead) "
                  "SELECT fObjId, fDesignation, fHead FROM main.tObjData") < 0) {
        return false;
    }
    for (int n = 1; n <= kAttributeTables; ++n) {
        const std::string table = AttributeTableName(n);
        if (!m_db.CopyTableRows("main", table, "memDB", "") ||
            m_db.Exec("CREATE INDEX memDB." + table + "_i1 ON " + table + "(fFilter);") < 0) {
            return false;
        }
        if (!FilterAttributeTable(table)) {
            return false;
        }
    }
    LocaliseTextAttributes();
    return true;
}

bool CSODefDBReader::FilterAttributeTable(const std::string& table) {
    CQMSQLiteStmt statement = m_db.Query("SELECT b.fHead, a.fObjId FROM memDB." + table +
                                         " a INNER JOIN memDB.tObjData b ON a.fObjId=b.fObjId");
    if (!statement) {
        return false;
    }
    std::vector<std::string> rejected;
    while (statement.Step() == SQLITE_ROW) {
        const std::span<const std::uint8_t> head = statement.ColumnBlob(0);
        CSODefArchive ar(head.data(), head.size());
        CSODefObjectInfo header;
        // A header that does not read cannot be filtered, listed or searched: the row goes.
        if (!header.Read(ar) || !m_headerFilter(header)) {
            rejected.push_back(statement.ColumnText(1));
        }
    }
    statement.Finalize();
    for (const std::string& id : rejected) {
        if (m_db.ExecBound("DELETE FROM memDB." + table + " WHERE fObjId=?", id) < 0) {
            return false;
        }
    }
    return true;
}

void CSODefDBReader::LocaliseTextAttributes() {
    std::set<int> ids;
    CQMSQLiteStmt attributes =
        m_db.QueryBound("SELECT fAttrId FROM memDB.tAttribInfo WHERE fValueType=?", kLocalisedTextType);
    while (attributes && attributes.Step() == SQLITE_ROW) {
        ids.insert(attributes.ColumnInt(0));
    }
    attributes.Finalize();
    for (const int id : ids) {
        const int number = GetAttributeTableNumber(id);
        if (number == 0) {
            continue;
        }
        const std::string column = "f" + std::to_string(id);
        const std::string table = "memDB." + AttributeTableName(number);
        CQMSQLiteStmt values = m_db.Query("SELECT " + column + ", _rowid_ FROM " + table);
        std::vector<std::pair<std::int64_t, std::string>> updates;
        while (values && values.Step() == SQLITE_ROW) {
            const std::string value = values.ColumnText(0);
            if (value.rfind("##", 0) != 0) {
                continue;
            }
            int textId = 0;  // no number after "##" (or one beyond the int range) reads as id 0
            static_cast<void>(std::from_chars(value.data() + 2, value.data() + value.size(), textId));
            CQMSQLiteStmt text =
                m_db.QueryBound("SELECT fText_" + m_language + " FROM memDB.tTexts WHERE fTextId=?", textId);
            const std::string localised =
                text && text.Step() == SQLITE_ROW ? text.ColumnText(0) : std::string();
            updates.emplace_back(values.ColumnInt64(1), localised);
        }
        values.Finalize();
        for (const auto& [rowId, text] : updates) {
            // An update of the in-memory copy can only fail for want of memory; the raw
            // reference then stays in the list, which is all that is lost.
            static_cast<void>(
                m_db.ExecBound("UPDATE " + table + " SET " + column + "=? WHERE _rowid_=?", text, rowId));
        }
    }
}

std::string CSODefDBReader::ReadHeaderText(int headerValue) {
    CQMSQLiteStmt statement = m_db.QueryBound("SELECT fData FROM main.tHeader WHERE fDataId=?", headerValue);
    return statement && statement.Step() == SQLITE_ROW ? statement.ColumnText(0) : std::string();
}

int CSODefDBReader::GetLibraryVersion() {
    return m_db.ExecScalar(0, "SELECT fData FROM main.tHeader WHERE fDataId=%u",
                           static_cast<unsigned>(kHeaderVersion));
}

int CSODefDBReader::GetLibraryNumber2() {
    return m_db.ExecScalar(0, "SELECT fData FROM main.tHeader WHERE fDataId=%u",
                           static_cast<unsigned>(kHeaderNumber2));
}

std::string CSODefDBReader::GetLibraryDescription() {
    return ReadHeaderText(kHeaderDescription);
}

bool CSODefDBReader::Has3DDrawings() {
    return !m_db.ScalarText("SELECT fObjId FROM " + m_drawingsSchema + ".tDDDDrawings LIMIT 1", "").empty();
}

std::string CSODefDBReader::GetProperty(const std::string& key) {
    std::string cleaned;
    for (const char c : key) {
        if (c != ';') {
            cleaned += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return KeptScalarText(
        m_db.QueryKept(m_propertyStatement,
                       "SELECT fValue FROM " + m_drawingsSchema + ".tProperties WHERE fKey=?", cleaned));
}

bool CSODefDBReader::ReadObjectData(CVehHandle handle, CSODefArchive& blob) {
    const std::string key = handle.ToString();
    // The definition blobs stay in the file, so every form reads main.tObjData.
    CQMSQLiteStmt statement =
        IsLookedUpByTemplate(handle)
            ? m_db.QueryBound("SELECT fData FROM main.tObjData WHERE fObjId=? OR fTemplateId=?", key, key)
            : m_db.QueryBound("SELECT fData FROM main.tObjData WHERE fObjId=?", key);
    if (!statement || statement.Step() != SQLITE_ROW) {
        return false;
    }
    const std::span<const std::uint8_t> bytes = statement.ColumnBlob(0);
    blob.SetBuffer(bytes.data(), bytes.size());
    return true;
}

bool CSODefDBReader::LoadObjectArchive(CVehHandle handle, CSODefArchive& definition) {
    CSODefArchive blob;
    if (!ReadObjectData(handle, blob) || !definition.ReadBlock(blob)) {
        return false;
    }
    definition.SetClassId(CSODefDataBase::PeekClassId(definition));
    return true;
}

bool CSODefDBReader::ReadObjectInfo(CVehHandle handle, CSODefObjectInfo& header) {
    const std::string key = handle.ToString();
    CQMSQLiteStmt statement =
        m_db.QueryBound("SELECT fHead FROM memDB.tObjData WHERE fObjId=? OR fTemplateId=?", key, key);
    if (!statement || statement.Step() != SQLITE_ROW) {
        return false;
    }
    const std::span<const std::uint8_t> head = statement.ColumnBlob(0);
    CSODefArchive ar(head.data(), head.size());
    return header.Read(ar);
}

std::string CSODefDBReader::GetObjectAttr134(CVehHandle handle) {
    CQMSQLiteStmt statement =
        m_db.QueryBound("SELECT f134 FROM main.tAttribData_1 WHERE fObjId=?", handle.ToString());
    return statement && statement.Step() == SQLITE_ROW ? statement.ColumnText(0) : std::string();
}

std::string CSODefDBReader::GetObjectGroupText(CVehHandle handle) {
    CQMSQLiteStmt statement =
        m_db.QueryBound("SELECT f134 FROM memDB.tAttribData_1 WHERE fObjId=?", handle.ToString());
    return statement && statement.Step() == SQLITE_ROW ? statement.ColumnText(0) : std::string();
}

std::string CSODefDBReader::FindText(int textId) {
    return KeptScalarText(m_db.QueryKept(
        m_textStatement, "SELECT fText_" + m_language + " FROM memDB.tTexts WHERE fTextId=?", textId));
}

std::string CSODefDBReader::GetText(int textId) {
    std::string text = FindText(textId);
    if (text.empty()) {
        text = "CSODefDBReader: Text id " + std::to_string(textId) + " not found!";
    }
    return text;
}

std::string CSODefDBReader::GetServiceArrText(int serviceType) {
    if (!m_db.IsOpen()) {
        return std::string();
    }
    // The type is bound, not formatted: a bound integer compares with the column as the literal did.
    CQMSQLiteStmt* statement = m_db.QueryKept(
        m_serviceArrStatement, "SELECT fTextID FROM memDB.tServiceArr WHERE fType=?", serviceType);
    int textId = -1;  // a library without the table asks for text id -1, as a failed scalar query reads
    if (statement) {
        textId = m_db.ScalarInt(*statement, 0);
        statement->ResetKept();
    }
    return textId == 0 ? std::string() : GetText(textId);
}

bool CSODefDBReader::ReadLibraryHistory(SSODefLibHistory& history) {
    CQMSQLiteTable table = m_db.GetTable("SELECT fData FROM main.tHeader WHERE fDataId=7");
    if (table.GetRowCount() != 1) {
        return false;
    }
    table.SetCurrentRow(0);
    m_binaryDecoder.SetEncoded(table.GetText(0, ""));
    const int length = m_binaryDecoder.GetBinaryLength();
    const std::uint8_t* bytes = m_binaryDecoder.GetBinary();
    if (length < 0 || bytes == nullptr) {
        return false;
    }
    CSODefArchive ar(bytes, static_cast<std::size_t>(length));
    return ParseLibraryHistory(ar, history);
}
