#include "platform/registry/settings_hive.h"

#include <type_traits>
#include <utility>
#include <variant>

#include "platform/paths/user_variables.h"
#include "platform/registry/settings_file.h"
#include "platform/registry/settings_json.h"

namespace settings {

namespace {

// Reads the value named `name` of `key` as type T.
template <typename T>
Result ReadTyped(const Tree& tree, const KeyPath& key, std::string_view name, T& out) {
    const Tree::Values* values = tree.FindValues(key);
    if (values == nullptr) {
        return Result::kNotFound;
    }
    const auto it = values->find(name);
    if (it == values->end()) {
        return Result::kNotFound;
    }
    if constexpr (std::is_same_v<T, Value>) {
        out = it->second;
    } else {
        const T* typed = std::get_if<T>(&it->second);
        if (typed == nullptr) {
            return Result::kWrongType;
        }
        out = *typed;
    }
    return Result::kOk;
}

}  // namespace

// ---- Key ----

Result Key::ReadString(std::string_view name, std::string& text) const {
    if (hive_ == nullptr) {
        return Result::kNotFound;
    }
    return hive_->Read([&](const Tree& tree) { return ReadTyped(tree, path_, name, text); });
}

Result Key::ReadNumber(std::string_view name, std::uint32_t& number) const {
    if (hive_ == nullptr) {
        return Result::kNotFound;
    }
    return hive_->Read([&](const Tree& tree) { return ReadTyped(tree, path_, name, number); });
}

Result Key::ReadBytes(std::string_view name, Bytes& bytes) const {
    if (hive_ == nullptr) {
        return Result::kNotFound;
    }
    return hive_->Read([&](const Tree& tree) { return ReadTyped(tree, path_, name, bytes); });
}

Result Key::ReadValue(std::string_view name, Value& value) const {
    if (hive_ == nullptr) {
        return Result::kNotFound;
    }
    return hive_->Read([&](const Tree& tree) { return ReadTyped(tree, path_, name, value); });
}

Result Key::WriteString(std::string_view name, std::string_view text) {
    return Write(name, Value{std::string(text)});
}

Result Key::WriteNumber(std::string_view name, std::uint32_t number) {
    return Write(name, Value{number});
}

Result Key::WriteBytes(std::string_view name, const Bytes& bytes) {
    return Write(name, Value{bytes});
}

Result Key::Write(std::string_view name, Value value) {
    if (hive_ == nullptr) {
        return Result::kNotFound;
    }
    if (!writable_) {
        return Result::kReadOnly;
    }
    return hive_->Change([&](Tree& tree) {
        Tree::Values* values = tree.FindValues(path_);
        if (values == nullptr) {
            return Result::kNotFound;
        }
        values->insert_or_assign(std::string(name), std::move(value));
        return Result::kOk;
    });
}

Result Key::WriteValues(const std::vector<std::pair<std::string, Value>>& values) {
    if (hive_ == nullptr) {
        return Result::kNotFound;
    }
    if (!writable_) {
        return Result::kReadOnly;
    }
    return hive_->Change([&](Tree& tree) {
        Tree::Values* stored = tree.FindValues(path_);
        if (stored == nullptr) {
            return Result::kNotFound;
        }
        for (const auto& [name, value] : values) {
            stored->insert_or_assign(name, value);
        }
        return Result::kOk;
    });
}

// ---- Hive ----

std::unique_ptr<Hive> Hive::LoadReadOnly(std::string filePath) {
    return std::unique_ptr<Hive>(new Hive(Kind::kReadOnlyFile, std::move(filePath)));
}

std::unique_ptr<Hive> Hive::LoadWritable(std::string filePath) {
    return std::unique_ptr<Hive>(new Hive(Kind::kWritableFile, std::move(filePath)));
}

Hive::Hive(Kind kind, std::string filePath) : kind_(kind), filePath_(std::move(filePath)) {
    if (kind_ == Kind::kInMemory) {
        return;
    }
    if (filePath_.empty()) {
        // No place for the file (the environment names no folder): nothing to read, nothing is saved.
        loadResult_ = Result::kIoError;
        loadError_ = "there is no settings file";
        storable_ = kind_ != Kind::kWritableFile;
        keepAsideError_ = "there is no settings file";
        return;
    }
    std::string text;
    std::string reason;
    // A run in another user's environment reads that user's settings file, but not through a link:
    // it would read with this run's rights whatever the link leads to.
    const Links links =
        kind_ == Kind::kWritableFile && !paths::WhyNothingIsSaved().empty() ? Links::kRefuse : Links::kFollow;
    loadResult_ = ReadSettingsFile(filePath_, kMaxSettingsFileBytes, text, reason, links);
    if (loadResult_ == Result::kOk && !ParseSettingsJson(text, tree_, reason)) {
        loadResult_ = Result::kIoError;
        reason = "cannot read " + filePath_ + ": " + reason;
    }
    if (loadResult_ != Result::kOk) {
        loadError_ = reason;
    }
    if (kind_ != Kind::kWritableFile) {
        return;
    }
    if (loadResult_ != Result::kOk && loadResult_ != Result::kNotFound) {
        KeepUnreadableFileAside();
    } else if (std::string why = WhyNotOwnSettingsFolder(filePath_); !why.empty()) {
        unsavedReason_ = std::move(why);
        storable_ = false;
    }
}

void Hive::KeepUnreadableFileAside() {
    const Result kept = KeepSettingsFileAside(filePath_, keptFile_, keepAsideError_);
    // Gone in the meantime: nothing is left to overwrite.
    storable_ = kept == Result::kOk || kept == Result::kNotFound;
}

void Hive::SetWriteFailureHandler(std::function<void(const std::string& error)> handler) {
    const std::lock_guard lock(mutex_);
    writeFailureHandler_ = std::move(handler);
}

Result Hive::OpenKey(std::string_view path, Key& key) {
    KeyPath keyPath = ParseKeyPath(path);
    const Result result = Read([&](const Tree& tree) {
        return tree.FindValues(keyPath) == nullptr ? Result::kNotFound : Result::kOk;
    });
    if (result == Result::kOk) {
        key = Key(this, std::move(keyPath), false);
    }
    return result;
}

Result Hive::CreateKey(std::string_view path, Key& key, bool* created) {
    KeyPath keyPath = ParseKeyPath(path);
    bool isNew = false;
    const Result result = Change([&](Tree& tree) {
        isNew = tree.CreateKey(keyPath);
        return Result::kOk;
    });
    if (result == Result::kOk) {
        key = Key(this, std::move(keyPath), true);
        if (created != nullptr) {
            *created = isNew;
        }
    }
    return result;
}

Result Hive::DeleteKeyTree(std::string_view path) {
    const KeyPath keyPath = ParseKeyPath(path);
    if (keyPath.empty()) {
        return Result::kBadArgument;
    }
    return Change([&](Tree& tree) { return tree.DeleteKeyTree(keyPath) ? Result::kOk : Result::kNotFound; });
}

Result Hive::CopyKeyTree(std::string_view from, std::string_view to) {
    const KeyPath source = ParseKeyPath(from);
    const KeyPath target = ParseKeyPath(to);
    return Change(
        [&](Tree& tree) { return tree.CopyKeyTree(source, target) ? Result::kOk : Result::kNotFound; });
}

Result Hive::Read(const std::function<Result(const Tree&)>& read) const {
    const std::lock_guard lock(mutex_);
    return read(tree_);
}

Result Hive::Change(const std::function<Result(Tree&)>& change) {
    if (kind_ == Kind::kReadOnlyFile) {
        return Result::kReadOnly;
    }
    std::unique_lock lock(mutex_);
    Tree next = tree_;
    const Result result = change(next);
    if (result != Result::kOk || next == tree_) {
        return result;
    }
    if (kind_ == Kind::kWritableFile) {
        if (!storable_) {
            return Result::kIoError;  // this run stores nothing (no file, UnsavedReason, KeepAsideError)
        }
        const std::string text = FormatSettingsJson(next);
        std::string reason;
        Result written = Result::kTooLarge;
        if (text.size() > kMaxSettingsFileBytes) {
            reason = "cannot write " + filePath_ + ": the settings would exceed " +
                     std::to_string(kMaxSettingsFileBytes) + " bytes";
        } else {
            written = WriteSettingsFileAtomically(filePath_, text, reason);
        }
        if (written != Result::kOk) {
            // The handler may show a message or touch the hive again: it runs without the lock.
            const std::function<void(const std::string&)> handler = writeFailureHandler_;
            lock.unlock();
            if (handler) {
                handler(reason);
            }
            return written;
        }
    }
    tree_ = std::move(next);
    return Result::kOk;
}

}  // namespace settings
