#include "vehicles/library/writer/library_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "geometry/archive.h"
#include "geometry/zlib_buffer.h"
#include "platform/paths/ascii_text.h"
#include "platform/sqlite_codec/sqlite_codec.h"
#include "vehicles/library/db_reader.h"

namespace {

std::string TableOf(int attrId) {
    return "tAttribData_" + std::to_string(GetAttributeTableNumber(attrId));
}

// The name SQLite opens the path by: never as a URI, which a path starting with "file:" would be.
std::string PlainFileName(const std::string& path) {
    return paths::StartsWithIgnoringAsciiCase(path, "file:") ? "./" + path : path;
}

}  // namespace

bool WriteCompressedBlock(CSODefArchive& out, const std::vector<std::uint8_t>& archiveBytes) {
    std::vector<std::uint8_t> packed(archiveBytes.size() + archiveBytes.size() / 100 + 64);
    std::size_t packedLength = packed.size();
    if (CompressBuffer(packed.data(), &packedLength, archiveBytes.data(), archiveBytes.size()) != 0) {
        return false;
    }
    out.WriteChunkHeader(9148, 1);
    out << std::uint8_t{2} << static_cast<std::uint32_t>(archiveBytes.size())
        << static_cast<std::uint32_t>(packedLength);
    out.AppendRaw(packed.data(), packedLength);
    return true;
}

std::string EncodeSqlite2Binary(const std::vector<std::uint8_t>& bytes) {
    // Each byte is stored shifted by an offset e; the shifted values 0, 1 and 39 (') need a
    // two-byte escape, so e is chosen to need the fewest. e is never 0: it is the text's first byte.
    std::array<std::size_t, 256> counts{};
    for (const std::uint8_t b : bytes) {
        ++counts[b];
    }
    int best = 1;
    std::size_t fewest = SIZE_MAX;
    for (int e = 1; e < 256; ++e) {
        const std::size_t escapes = counts[e & 0xFF] + counts[(e + 1) & 0xFF] + counts[(e + 39) & 0xFF];
        if (escapes < fewest) {
            fewest = escapes;
            best = e;
        }
    }
    std::string text(1, static_cast<char>(best));
    for (const std::uint8_t b : bytes) {
        const auto c = static_cast<std::uint8_t>(b - best);
        if (c == 0) {
            text += "\x01\x01";
        } else if (c == 1) {
            text += "\x01\x02";
        } else if (c == 39) {
            text += "\x01\x03";
        } else {
            text += static_cast<char>(c);
        }
    }
    return text;
}

bool EncryptLibrary(const std::string& plainPath, const std::string& encryptedPath, std::string_view key,
                    sqlite_codec::PageOneScheme scheme, std::string* errorText) {
    return sqlite_codec::EncryptDatabaseFile(plainPath, encryptedPath, key, scheme, errorText);
}

CSODefLibraryWriter::~CSODefLibraryWriter() {
    if (!m_path.empty()) {
        Abandon("the library was not finished");
    }
}

bool CSODefLibraryWriter::Abandon(std::string error) {
    m_errorText = std::move(error);
    static_cast<void>(m_db.Close());
    if (!m_path.empty()) {
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
        std::filesystem::remove(m_path + "-journal", ignored);
        m_path.clear();
    }
    return false;
}

bool CSODefLibraryWriter::Fail(const std::string& step) {
    return Abandon(step + ": " + m_db.GetErrorText());
}

bool CSODefLibraryWriter::Run(const std::string& step, int result) {
    return result >= 0 || Fail(step);
}

bool CSODefLibraryWriter::IsWritable() {
    if (m_db.IsOpen()) {
        return true;
    }
    if (m_errorText.empty()) {
        m_errorText = "no library is being written";
    }
    return false;
}

bool CSODefLibraryWriter::Create(const std::string& path) {
    if (m_db.IsOpen() || !m_path.empty()) {
        m_errorText = "a library is being written already";
        return false;
    }
    // Made here, exclusively and never through a link, so that SQLite opens the file this writer owns.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        m_errorText = errno == EEXIST ? "the library file already exists: " + path
                                      : "create " + path + ": " + std::strerror(errno);
        return false;
    }
    ::close(fd);
    m_path = path;
    if (!m_db.Open(PlainFileName(path), {}, ESQLiteOpenMode::kReadWrite)) {
        return Fail("create " + path);
    }
    std::string schema =
        "BEGIN;"
        "CREATE TABLE tHeader(fDataId INTEGER NOT NULL, fData TEXT, PRIMARY KEY(fDataId));"
        "CREATE TABLE tObjData(fObjId TEXT NOT NULL, fDesignation TEXT, fHead BLOB, fData BLOB, fTemplateId "
        "TEXT,"
        " PRIMARY KEY(fObjId));"
        "CREATE TABLE tAttribInfo(fAttrId INTEGER NOT NULL, fValueType INTEGER, fName TEXT, PRIMARY "
        "KEY(fAttrId));"
        "CREATE TABLE tTexts(fTextId INTEGER NOT NULL, fText_en TEXT, PRIMARY KEY(fTextId));"
        "CREATE TABLE tServiceArr(fType INTEGER NOT NULL, fTextID INTEGER, PRIMARY KEY(fType));"
        "CREATE TABLE tProperties(fKey TEXT, fValue TEXT);"
        "CREATE TABLE tDDDDrawings(fObjId TEXT);";
    for (int n = 1; n <= 4; ++n) {
        schema += "CREATE TABLE tAttribData_" + std::to_string(n) +
                  "(fObjId TEXT NOT NULL, fFilter INTEGER, PRIMARY KEY(fObjId));";
    }
    return Run("create the library tables", m_db.Exec(schema));
}

bool CSODefLibraryWriter::SetHeaderValue(int dataId, const std::string& value) {
    return IsWritable() &&
           Run("header value " + std::to_string(dataId),
               m_db.ExecBound("INSERT OR REPLACE INTO tHeader(fDataId, fData) VALUES(?, ?)", dataId, value));
}

bool CSODefLibraryWriter::SetHeaderValue(int dataId, int value) {
    return SetHeaderValue(dataId, std::to_string(value));
}

bool CSODefLibraryWriter::AddAttribute(int attrId, int valueType, const std::string& name) {
    if (!IsWritable()) {
        return false;
    }
    if (GetAttributeTableNumber(attrId) == 0) {
        return Abandon("attribute " + std::to_string(attrId) + " lies beyond the attribute tables");
    }
    if (!Run("attribute " + std::to_string(attrId),
             m_db.ExecBound("INSERT INTO tAttribInfo(fAttrId, fValueType, fName) VALUES(?, ?, ?)", attrId,
                            valueType, name))) {
        return false;
    }
    m_attributes.insert(attrId);
    return Run(
        "column of attribute " + std::to_string(attrId),
        m_db.Exec("ALTER TABLE " + TableOf(attrId) + " ADD COLUMN f" + std::to_string(attrId) + " TEXT"));
}

bool CSODefLibraryWriter::AddObject(const CSODefDataBase& data, const std::string& designation,
                                    const std::string& templateId, int filter) {
    if (!IsWritable()) {
        return false;
    }
    const std::string key = data.m_objectInfo.Handle.ToString();
    const std::string object = "object " + key + (designation.empty() ? "" : " (" + designation + ")") + ": ";
    CSODefArchive header;
    CSODefArchive definition;
    CSODefArchive block;
    if (!data.m_objectInfo.Write(header)) {
        return Abandon(object + "header: " + header.GetErrorText());
    }
    if (!data.Write(definition)) {
        return Abandon(object + definition.GetErrorText());
    }
    if (!WriteCompressedBlock(block, definition.GetBuffer())) {
        return Abandon(object + "the definition could not be compressed");
    }
    if (!Run(
            "object " + key,
            m_db.ExecBound(
                "INSERT INTO tObjData(fObjId, fDesignation, fHead, fData, fTemplateId) VALUES(?, ?, ?, ?, ?)",
                key, designation, header.GetBuffer(), block.GetBuffer(), templateId))) {
        return false;
    }
    m_filters[key] = filter;
    return true;
}

bool CSODefLibraryWriter::SetAttributeValue(CVehHandle handle, int attrId, const std::string& value) {
    if (!IsWritable()) {
        return false;
    }
    if (m_attributes.count(attrId) == 0) {
        return Abandon("attribute " + std::to_string(attrId) + " is not declared");
    }
    // An object has a row in an attribute table only once it has a value there: the lists and the
    // tree take every shown row of a table as an object of that table's kind.
    const std::string key = handle.ToString();
    const auto filter = m_filters.find(key);
    if (filter == m_filters.end()) {
        return Abandon("attribute " + std::to_string(attrId) + " of " + key + ": the object was not added");
    }
    const std::string step = "attribute " + std::to_string(attrId) + " of " + key;
    return Run(step,
               m_db.ExecBound("INSERT OR IGNORE INTO " + TableOf(attrId) + "(fObjId, fFilter) VALUES(?, ?)",
                              key, filter->second)) &&
           Run(step, m_db.ExecBound("UPDATE " + TableOf(attrId) + " SET f" + std::to_string(attrId) +
                                        "=? WHERE fObjId=?",
                                    value, key));
}

bool CSODefLibraryWriter::AddText(int textId, const std::string& text) {
    return IsWritable() &&
           Run("text " + std::to_string(textId),
               m_db.ExecBound("INSERT OR REPLACE INTO tTexts(fTextId, fText_en) VALUES(?, ?)", textId, text));
}

bool CSODefLibraryWriter::AddServiceArrType(int type, int textId) {
    return IsWritable() &&
           Run("service arrangement type " + std::to_string(type),
               m_db.ExecBound("INSERT OR REPLACE INTO tServiceArr(fType, fTextID) VALUES(?, ?)", type,
                              textId));
}

bool CSODefLibraryWriter::SetHistory(const SSODefLibHistory& history) {
    if (!IsWritable()) {
        return false;
    }
    CSODefArchive record;
    if (!WriteLibraryHistory(record, history)) {
        return Abandon("history: " + record.GetErrorText());
    }
    return SetHeaderValue(CSODefDBReader::kHeaderHistory, EncodeSqlite2Binary(record.GetBuffer()));
}

bool CSODefLibraryWriter::Finish() {
    if (!IsWritable() || !Run("commit", m_db.Exec("COMMIT;"))) {
        return false;
    }
    if (!m_db.Close()) {
        return Fail("close");
    }
    m_path.clear();  // finished: the file stays
    return true;
}
