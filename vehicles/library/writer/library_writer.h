// CSODefLibraryWriter: writes an object library (the SQLite schema the reader expects, with headers,
// definitions, attribute tables, texts and history) from data objects built in memory, using the
// project's own record writers. The library tool and the tests build libraries with it; the program
// itself never writes a library.
//
// Usage: Create, then the Set/Add calls, then Finish (one transaction); EncryptLibrary makes the
// encrypted copy that the program reads. A library is written whole or not at all: a failure leaves
// an error text naming the step (for a definition: the object, the field and the cause) and removes
// the file, and so does a writer that ends before Finish; every later call then fails.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>

#include "platform/sqlite_codec/page_cipher.h"
#include "vehicles/library/data_base.h"
#include "vehicles/library/library_search.h"
#include "vehicles/library/sqlite_wrapper.h"

class CSODefLibraryWriter {
public:
    // Attribute value type of localised text attributes ("##<text id>" values are replaced on load).
    static constexpr int kLocalisedTextType = 20;

    CSODefLibraryWriter() = default;
    CSODefLibraryWriter(const CSODefLibraryWriter&) = delete;
    CSODefLibraryWriter& operator=(const CSODefLibraryWriter&) = delete;
    ~CSODefLibraryWriter();

    // Creates an unencrypted library at path, which must not exist yet, not even as a link: the file
    // is made exclusively and with the umask's mode.
    bool Create(const std::string& path);

    bool SetHeaderValue(int dataId, const std::string& value);
    bool SetHeaderValue(int dataId, int value);
    // Declares an attribute and adds its column f<id> to its attribute table.
    bool AddAttribute(int attrId, int valueType, const std::string& name);
    // Writes the object's header and its definition as a compressed block. The object gets a row in
    // an attribute table (with this fFilter) with its first value there. A record that cannot be
    // stored fails naming the object, the field and the cause ("object 2401 (Train): unit entries:
    // 300, at most 255 can be stored").
    bool AddObject(const CSODefDataBase& data, const std::string& designation,
                   const std::string& templateId = {}, int filter = 0);
    bool SetAttributeValue(CVehHandle handle, int attrId, const std::string& value);
    bool AddText(int textId, const std::string& text);
    bool AddServiceArrType(int type, int textId);
    // Stores the change history as header value 7 (record 99 in the SQLite-2 binary encoding).
    bool SetHistory(const SSODefLibHistory& history);

    // Commits everything and closes the file.
    bool Finish();

    const std::string& GetErrorText() const { return m_errorText; }
    CQMSQLite& Connection() { return m_db; }

private:
    // Ends the library: the error text, the connection closed and the file removed; false.
    bool Abandon(std::string error);
    bool Fail(const std::string& step);
    bool Run(const std::string& step, int result);
    // False, keeping the error text, once the library was abandoned or before it was created.
    bool IsWritable();

    CQMSQLite m_db;
    std::string m_path;                    // the file Create made; empty when there is none to remove
    std::set<int> m_attributes;            // declared attribute ids
    std::map<std::string, int> m_filters;  // fFilter of each object added, by key text
    std::string m_errorText;
};

// Packs an archive's bytes into a zlib compressed block (record 9148, type 2).
[[nodiscard]] bool WriteCompressedBlock(CSODefArchive& out, const std::vector<std::uint8_t>& archiveBytes);

// The SQLite-2 binary encoding of bytes as text (the inverse of CQMSQLiteBinary's decoding).
std::string EncodeSqlite2Binary(const std::vector<std::uint8_t>& bytes);

// Writes an encrypted copy of a finished library (the target must not exist yet).
bool EncryptLibrary(const std::string& plainPath, const std::string& encryptedPath, std::string_view key,
                    sqlite_codec::PageOneScheme scheme, std::string* errorText);
