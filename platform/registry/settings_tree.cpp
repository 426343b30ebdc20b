#include "platform/registry/settings_tree.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace settings {

KeyPath ParseKeyPath(std::string_view text) {
    KeyPath path;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\\', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        if (end > start) {
            path.emplace_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return path;
}

std::string FormatKeyPath(const KeyPath& path) {
    std::string text;
    for (const std::string& name : path) {
        if (!text.empty()) {
            text += '\\';
        }
        text += name;
    }
    return text;
}

bool IsSameOrBelow(const KeyPath& key, const KeyPath& ancestor) {
    return key.size() >= ancestor.size() && std::equal(ancestor.begin(), ancestor.end(), key.begin());
}

Tree::Tree() {
    keys_.emplace(KeyPath{}, Values{});
}

const Tree::Values* Tree::FindValues(const KeyPath& key) const {
    const auto it = keys_.find(key);
    return it == keys_.end() ? nullptr : &it->second;
}

Tree::Values* Tree::FindValues(const KeyPath& key) {
    const auto it = keys_.find(key);
    return it == keys_.end() ? nullptr : &it->second;
}

bool Tree::CreateKey(const KeyPath& key) {
    KeyPath level;
    bool created = false;
    for (const std::string& name : key) {
        level.push_back(name);
        created = keys_.try_emplace(level).second;
    }
    return created;
}

bool Tree::DeleteKeyTree(const KeyPath& key) {
    const auto first = keys_.find(key);
    if (key.empty() || first == keys_.end()) {
        return false;
    }
    auto last = first;
    while (last != keys_.end() && IsSameOrBelow(last->first, key)) {
        ++last;
    }
    keys_.erase(first, last);
    return true;
}

bool Tree::CopyKeyTree(const KeyPath& from, const KeyPath& to) {
    const auto first = keys_.find(from);
    if (first == keys_.end()) {
        return false;
    }
    std::vector<std::pair<KeyPath, Values>> source;
    for (auto it = first; it != keys_.end() && IsSameOrBelow(it->first, from); ++it) {
        source.push_back(*it);
    }
    for (auto& [path, values] : source) {
        KeyPath target = to;
        target.insert(target.end(),
                      std::make_move_iterator(path.begin() + static_cast<std::ptrdiff_t>(from.size())),
                      std::make_move_iterator(path.end()));
        CreateKey(target);
        Values& targetValues = keys_[target];
        for (auto& [name, value] : values) {
            targetValues.insert_or_assign(name, std::move(value));
        }
    }
    return true;
}

}  // namespace settings
