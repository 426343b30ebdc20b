// Page encryption of the object library over Debian's SQLite: a SQLite VFS per key that decrypts the
// pages of database files when SQLite reads them and encrypts them when SQLite writes them.
//
//   const std::string vfs = sqlite_codec::RegisterKeyedVfs(password, {.readOnly = true});
//   sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE, vfs.c_str());
//
// (Read-write connection flags with a read-only VFS: the database files are read-only, while an
// attached ':memory:' database stays writable, which a read-only connection would not allow.)
//
// What the VFS does:
// - Main and attached database files are decrypted page by page (page 1 in the current or the legacy
//   scheme) and written in the VFS's write scheme. SQLite opens ATTACHed files through the
//   connection's VFS, so an attached database without a key of its own gets the main database's key.
// - Journals, temporary files and in-memory databases pass through unencrypted. Encrypted files offer
//   no shared memory, so SQLite keeps them out of WAL mode.
// - A read-only VFS declares every database file immutable: SQLite takes no locks and neither looks
//   for nor creates a journal, WAL or shared-memory file beside it (a WAL-mode file is read from the
//   main file alone).
// - A wrong key, a key on an unencrypted file, or a file that is not a database reads as a page 1
//   SQLite rejects: the first statement fails with SQLITE_NOTADB ("file is not a database"). A file
//   cut short reads as zero bytes past its last whole 16-byte block, which SQLite reports as not a
//   database or as corrupt (SQLITE_CORRUPT).
// - The key is never stored as text, put into a VFS name, a URI, a log or an error text: the VFS keeps
//   only the derived 16-byte cipher key and its per-page secrets.
//
// Registered VFSs stay alive for the whole run (connections may outlive any owner object); one is made
// per distinct key and options, so registering the same key again returns the same name.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/sqlite_codec/page_cipher.h"

namespace sqlite_codec {

struct VfsOptions {
    // Opens every database file of the connection (main and attached) read-only and immutable,
    // whatever the open flags ask; a missing file is then never created, nor any file beside it.
    // In-memory databases (ATTACH ':memory:') and temporary files stay writable. The program opens
    // the library this way.
    bool readOnly = false;
    // The scheme in which page 1 is written: the current one, the legacy one only for tests.
    PageOneScheme writeScheme = PageOneScheme::kCurrent;

    bool operator==(const VfsOptions&) const = default;
};

// Registers (once per distinct key and options) a VFS over SQLite's default VFS that encrypts database
// pages with this key; returns its name for sqlite3_open_v2. Empty when the key is empty (an empty key
// means no encryption: use RegisterPlainVfs or the default VFS) or the registration failed.
std::string RegisterKeyedVfs(std::string_view key, const VfsOptions& options = {});

// Registers (once per options) a VFS without a cipher, for opening unencrypted files read-only
// (VfsOptions::readOnly) the same way as encrypted ones. Empty when the registration failed.
std::string RegisterPlainVfs(const VfsOptions& options);

// Asked before each read of a database file through these VFSs on the calling thread: when it answers
// true the read fails (SQLITE_IOERR_READ), so that a statement that reads a long value, which no
// progress handler interrupts, ends within a page. Null (as at first): reads never stop. Kept for the
// thread until it is set again.
void SetReadStop(std::function<bool()> stop);

// Writes an encrypted copy of the unencrypted database at plainPath to encryptedPath, page 1 in the
// given scheme, through SQLite's online backup. encryptedPath must not exist yet; on failure nothing is
// left there. errorText (optional) receives SQLite's message; it never holds the key.
bool EncryptDatabaseFile(const std::string& plainPath, const std::string& encryptedPath, std::string_view key,
                         PageOneScheme scheme = PageOneScheme::kCurrent, std::string* errorText = nullptr);

// Writes an unencrypted copy of the encrypted database at encryptedPath to plainPath (which must not
// exist yet). Fails with "file is not a database" when the key does not fit.
bool DecryptDatabaseFile(const std::string& encryptedPath, const std::string& plainPath, std::string_view key,
                         std::string* errorText = nullptr);

}  // namespace sqlite_codec
