// The key tree of one hive, kept flat: a sorted map from key path (its names, root first) to the
// values of that key. Paths compare name by name, so a key's subtree is one contiguous run starting
// at the key itself; subtrees are found, copied and erased as ranges.
//
// Invariants: the root key (empty path) always exists, and so does the parent of every key.
// Key and value names are compared exactly (case-sensitive).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/settings_value.h"

namespace settings {

using KeyPath = std::vector<std::string>;  // key names from the root down; empty for the root

// Splits path text at backslashes: "Software\\Harvane\\CAD" -> {"Software", "Harvane", "CAD"}.
// Empty names (from leading, trailing or doubled backslashes) are skipped, so "" and "\\" give the root.
KeyPath ParseKeyPath(std::string_view text);

// Joins the names with single backslashes; the root gives "".
std::string FormatKeyPath(const KeyPath& path);

// True when `key` is `ancestor` itself or lies anywhere below it.
bool IsSameOrBelow(const KeyPath& key, const KeyPath& ancestor);

class Tree {
public:
    using Values = std::map<std::string, Value, std::less<>>;

    Tree();

    const Values* FindValues(const KeyPath& key) const;  // null when the key does not exist
    Values* FindValues(const KeyPath& key);

    // Creates the key and any missing parent. Returns true when the key did not exist before.
    bool CreateKey(const KeyPath& key);

    // Removes the key with all its values and subkeys. False when the key does not exist or is the
    // root, which always stays.
    bool DeleteKeyTree(const KeyPath& key);

    // Copies the values and subkeys of `from` into `to`, creating `to` and its parents; values that
    // already exist under the same name in the target are overwritten, others are kept. The source is
    // read in full before anything is written, so `to` may lie inside `from`. False when `from` does
    // not exist.
    bool CopyKeyTree(const KeyPath& from, const KeyPath& to);

    // Every key with its values, parents before children.
    const std::map<KeyPath, Values>& Keys() const { return keys_; }

    // Members of the file's top level that are no keys (not objects), as their compact JSON text by
    // name: nothing reads them, and a rewrite of the file keeps them.
    std::map<std::string, std::string>& OtherMembers() { return otherMembers_; }
    const std::map<std::string, std::string>& OtherMembers() const { return otherMembers_; }

    bool operator==(const Tree& other) const = default;

private:
    std::map<KeyPath, Values> keys_;
    std::map<std::string, std::string> otherMembers_;
};

}  // namespace settings
