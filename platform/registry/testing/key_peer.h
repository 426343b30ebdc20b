// The tests' view of a settings key beyond what the program uses: the names of its subkeys and
// values, and deleting a value. The program only reads and writes values it names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/settings_hive.h"
#include "platform/registry/settings_tree.h"

namespace settings {

// Names of the direct subkeys of the key, in sorted order; empty when the key does not exist.
inline std::vector<std::string> SubkeyNames(const Tree& tree, const KeyPath& key) {
    std::vector<std::string> names;
    for (const auto& [path, values] : tree.Keys()) {
        if (path.size() == key.size() + 1 && IsSameOrBelow(path, key)) {
            names.push_back(path.back());
        }
    }
    return names;
}

struct SKeyPeer {
    // Names of the key's direct subkeys / of its values, in sorted order.
    static Result ListSubkeys(const Key& key, std::vector<std::string>& names) {
        if (key.hive_ == nullptr) {
            return Result::kNotFound;
        }
        return key.hive_->Read([&](const Tree& tree) {
            if (tree.FindValues(key.path_) == nullptr) {
                return Result::kNotFound;
            }
            names = SubkeyNames(tree, key.path_);
            return Result::kOk;
        });
    }
    static Result ListValues(const Key& key, std::vector<std::string>& names) {
        if (key.hive_ == nullptr) {
            return Result::kNotFound;
        }
        return key.hive_->Read([&](const Tree& tree) {
            const Tree::Values* values = tree.FindValues(key.path_);
            if (values == nullptr) {
                return Result::kNotFound;
            }
            names.clear();
            for (const auto& entry : *values) {
                names.push_back(entry.first);
            }
            return Result::kOk;
        });
    }
    // Removes the value, as a change of the hive (a file hive stores it).
    static Result DeleteValue(Key& key, std::string_view name) {
        if (key.hive_ == nullptr) {
            return Result::kNotFound;
        }
        if (!key.writable_) {
            return Result::kReadOnly;
        }
        return key.hive_->Change([&](Tree& tree) {
            Tree::Values* values = tree.FindValues(key.path_);
            if (values == nullptr) {
                return Result::kNotFound;
            }
            const auto it = values->find(name);
            if (it == values->end()) {
                return Result::kNotFound;
            }
            values->erase(it);
            return Result::kOk;
        });
    }
};

}  // namespace settings
