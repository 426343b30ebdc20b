// Hive and Key: a tree of keys holding typed values (see settings_value.h), and handles on its keys.
//
// A hive is one of three kinds:
//   in-memory       writable, never stored (tests);
//   read-only file  loaded once from a settings file; every change is refused with kReadOnly
//                   (the machine settings);
//   writable file   loaded once; every change is written to the file atomically (settings_file.h)
//                   before it becomes visible, and is dropped when that write fails (the user
//                   settings).
// A missing, oversized or malformed file leaves the hive empty, and LoadResult() / LoadError() say
// why, naming the file. A writable hive never overwrites a file it could not read: loading moves it
// aside to a new name beside it (KeptFile()), and the first change writes a fresh file. When it cannot
// be moved, the file stays and every change is refused for the run. A writable hive without a file
// path (the environment names no folder for it) reads as empty and refuses every change alike, and so
// does one whose file lies in a folder that is not this user's (another user's home): it is read, but
// nothing is made or changed there (UnsavedReason()).
//
// Keys are named by path text, names separated by backslashes ("Software\\Harvane\\Zephra\\3.2\\CAD");
// empty names are skipped, so "" names the root key. Key and value names are case-sensitive; a value
// name may be "" (the key's unnamed value).
//
// Each hive guards its tree with its own mutex, so any thread may use it. The hive must outlive
// every Key opened on it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/registry/settings_result.h"
#include "platform/registry/settings_tree.h"
#include "platform/registry/settings_value.h"

namespace settings {

class Hive;

// An open key, like a registry key handle. It names its key by path and does not keep it alive:
// after the key is deleted every call returns kNotFound. A Key from OpenKey only reads (changes give
// kReadOnly); one from CreateKey reads and writes. Outputs are left unchanged when a call fails.
class Key {
public:
    Key() = default;  // names no key: every call returns kNotFound

    bool IsOpen() const { return hive_ != nullptr; }

    // Typed reads: kNotFound when the key or the value is missing, kWrongType when the value holds
    // another type.
    Result ReadString(std::string_view name, std::string& text) const;
    Result ReadNumber(std::string_view name, std::uint32_t& number) const;
    Result ReadBytes(std::string_view name, Bytes& bytes) const;
    // Reads the value whatever its type.
    Result ReadValue(std::string_view name, Value& value) const;

    // Writes create the value or replace it, whatever type it held before.
    Result WriteString(std::string_view name, std::string_view text);
    Result WriteNumber(std::string_view name, std::uint32_t number);
    Result WriteBytes(std::string_view name, const Bytes& bytes);
    // Writes every value in one change, so that a file hive stores all of them or none.
    Result WriteValues(const std::vector<std::pair<std::string, Value>>& values);

private:
    friend class Hive;
    friend struct SKeyPeer;  // the tests' listing (platform/registry/testing/key_peer.h)
    Key(Hive* hive, KeyPath path, bool writable) : hive_(hive), path_(std::move(path)), writable_(writable) {}

    Result Write(std::string_view name, Value value);

    Hive* hive_ = nullptr;   // the hive that holds the key; null for a Key that names nothing
    KeyPath path_;           // the key's names from the root
    bool writable_ = false;  // opened by CreateKey
};

class Hive {
public:
    static std::unique_ptr<Hive> LoadReadOnly(std::string filePath);
    static std::unique_ptr<Hive> LoadWritable(std::string filePath);

    Hive(const Hive&) = delete;
    Hive& operator=(const Hive&) = delete;

    // The settings file; "" in memory.
    const std::string& FilePath() const { return filePath_; }
    // How loading the file went: kOk, kNotFound (no file), kTooLarge or kIoError; kOk in memory.
    Result LoadResult() const { return loadResult_; }
    // Names the file and the reason when LoadResult() is not kOk; never quotes the file's content.
    const std::string& LoadError() const { return loadError_; }
    // Where a writable hive moved the file it could not read; "" when it moved nothing. When loading
    // failed with something other than kNotFound and this is "", the file could not be moved and the
    // hive refuses every change (KeepAsideError() says why).
    const std::string& KeptFile() const { return keptFile_; }
    const std::string& KeepAsideError() const { return keepAsideError_; }
    // Why a writable hive saves nothing in this run although its file was read (or is missing): the
    // settings folder is not this user's (WhyNotOwnSettingsFolder). "" otherwise.
    const std::string& UnsavedReason() const { return unsavedReason_; }
    // Called with the error after each file write that fails or that the size cap refuses, on the
    // thread of the change and after the hive's lock is released; not for changes refused because the
    // hive saves nothing in this run (UnsavedReason, an unreadable file kept). Empty: nobody is told.
    void SetWriteFailureHandler(std::function<void(const std::string& error)> handler);

    // Opens an existing key for reading. kNotFound when it does not exist.
    Result OpenKey(std::string_view path, Key& key);
    // Opens the key for reading and writing, creating it and its parents when missing; `created`
    // (optional) tells whether it was new. kReadOnly in a read-only hive, even for an existing key.
    Result CreateKey(std::string_view path, Key& key, bool* created = nullptr);
    // Deletes the key with all its values and subkeys. kBadArgument for the root.
    Result DeleteKeyTree(std::string_view path);
    // Copies the values and subkeys of `from` into `to` (created when missing); values of the same
    // name in the target are overwritten, other target values stay. `to` may lie inside `from`.
    Result CopyKeyTree(std::string_view from, std::string_view to);

private:
    friend class Key;
    friend struct SKeyPeer;
    friend struct SHivePeer;  // the tests' hive in memory (platform/registry/testing/in_memory_hive.h)
    enum class Kind { kInMemory, kReadOnlyFile, kWritableFile };

    Hive(Kind kind, std::string filePath);

    // Runs `read` on the tree under the lock.
    Result Read(const std::function<Result(const Tree&)>& read) const;
    // Runs `change` on a copy of the tree under the lock; when it succeeds and changed anything, stores
    // the copy (file first) and makes it current.
    Result Change(const std::function<Result(Tree&)>& change);

    // Moves the file that could not be read out of the way of the first write.
    void KeepUnreadableFileAside();

    const Kind kind_;
    const std::string filePath_;  // the settings file; "" in memory
    Result loadResult_ = Result::kOk;
    std::string loadError_;
    std::string keptFile_;        // where the unreadable file went; "" when nothing was moved
    std::string keepAsideError_;  // why it could not be moved
    std::string unsavedReason_;   // why a file that was read is not saved: the folder is not this user's
    bool storable_ = true;        // false: a file that could not be read stays, so nothing is written

    mutable std::mutex mutex_;  // guards the members below
    Tree tree_;
    std::function<void(const std::string&)> writeFailureHandler_;
};

}  // namespace settings
