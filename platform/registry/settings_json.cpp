#include "platform/registry/settings_json.h"

#include <json/json.h>

#include <iterator>
#include <memory>
#include <optional>

#include "platform/paths/ascii_text.h"

namespace settings {

namespace {

constexpr const char* kHexMember = "hex";

// The format nests three objects deep; anything much deeper is not a settings file.
constexpr int kJsonDepthLimit = 16;

std::optional<Bytes> DecodeHex(std::string_view text) {
    if (text.size() % 2 != 0) {
        return std::nullopt;
    }
    Bytes bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = paths::HexValue(text[i]);
        const int low = paths::HexValue(text[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return bytes;
}

std::string EncodeHex(const Bytes& bytes) {
    return paths::HexText(bytes, paths::EHexLetters::kLower);
}

// The compact JSON text of a value, as kept for a form the store does not read.
std::string CompactJson(const Json::Value& json) {
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    writer["emitUTF8"] = true;
    return Json::writeString(writer, json);
}

// A value kept as compact JSON text, parsed back for writing. The text was made by CompactJson, so it
// parses; should it not, null stands in.
Json::Value ParseKeptJson(const std::string& text) {
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value json;
    std::string ignored;
    if (!reader->parse(text.data(), text.data() + text.size(), &json, &ignored)) {
        return Json::Value();
    }
    return json;
}

// One stored value from its JSON form, or nothing when the shape is not one of the three known forms.
std::optional<Value> KnownValueFromJson(const Json::Value& json) {
    switch (json.type()) {
        case Json::stringValue:
            return Value{json.asString()};
        case Json::intValue:
        case Json::uintValue:
        case Json::realValue:
            // isUInt() holds for a real only when it is a whole number in the 32-bit range ("2.0").
            if (json.isUInt()) {
                return Value{static_cast<std::uint32_t>(json.asUInt())};
            }
            return std::nullopt;
        case Json::objectValue: {
            const Json::Value& hex = json[kHexMember];
            if (json.size() != 1 || !hex.isString()) {
                return std::nullopt;
            }
            std::optional<Bytes> bytes = DecodeHex(hex.asString());
            if (!bytes) {
                return std::nullopt;
            }
            return Value{std::move(*bytes)};
        }
        default:
            return std::nullopt;
    }
}

// The stored value of a JSON value: a known form, or the JSON kept as it stands.
Value ValueFromJson(const Json::Value& json) {
    if (std::optional<Value> known = KnownValueFromJson(json)) {
        return std::move(*known);
    }
    return Value{UnknownValue{CompactJson(json)}};
}

Json::Value ValueToJson(const Value& value) {
    if (const auto* text = std::get_if<std::string>(&value)) {
        return Json::Value(*text);
    }
    if (const auto* number = std::get_if<std::uint32_t>(&value)) {
        return Json::Value(Json::UInt{*number});
    }
    if (const auto* unknown = std::get_if<UnknownValue>(&value)) {
        return ParseKeptJson(unknown->json);
    }
    Json::Value object(Json::objectValue);
    object[kHexMember] = EncodeHex(std::get<Bytes>(value));
    return object;
}

// The first line of the reader's messages is "* Line L, Column C": numbers only, so it is safe to
// show. The lines after it may quote the file, so they are dropped.
std::string ErrorPosition(const std::string& messages) {
    const std::string prefix = "* Line ";
    if (messages.compare(0, prefix.size(), prefix) != 0) {
        return {};
    }
    const std::size_t end = messages.find('\n');
    return " (" + messages.substr(2, end == std::string::npos ? std::string::npos : end - 2) + ")";
}

}  // namespace

bool ParseSettingsJson(std::string_view text, Tree& tree, std::string& error) {
    tree = Tree();
    Json::CharReaderBuilder builder;
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    builder["stackLimit"] = kJsonDepthLimit;
    // JSON allows a name twice in one object; the reader keeps the last, as the writer of a hand-edited
    // file would expect.
    builder["rejectDupKeys"] = false;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());

    Json::Value root;
    std::string messages;
    bool parsed = false;
    try {
        parsed = reader->parse(text.data(), text.data() + text.size(), &root, &messages);
    } catch (const Json::Exception&) {
        // Thrown when the nesting exceeds the stack limit.
        messages.clear();
    }
    if (!parsed) {
        error = "not valid JSON" + ErrorPosition(messages);
        return false;
    }
    if (!root.isObject()) {
        error = "the top level is not a JSON object";
        return false;
    }

    for (auto key = root.begin(); key != root.end(); ++key) {
        if (!key->isObject()) {
            tree.OtherMembers().insert_or_assign(key.name(), CompactJson(*key));
            continue;
        }
        const KeyPath path = ParseKeyPath(key.name());
        tree.CreateKey(path);
        Tree::Values& values = *tree.FindValues(path);
        for (auto member = key->begin(); member != key->end(); ++member) {
            values.insert_or_assign(member.name(), ValueFromJson(*member));
        }
    }
    // A key of the same name (also one that exists as a parent) takes the member's place.
    for (const auto& key : tree.Keys()) {
        tree.OtherMembers().erase(FormatKeyPath(key.first));
    }
    return true;
}

std::string FormatSettingsJson(const Tree& tree) {
    Json::Value root(Json::objectValue);
    const auto& keys = tree.Keys();
    // A key of the same name, made since the file was read, takes the member's place.
    for (const auto& [name, json] : tree.OtherMembers()) {
        if (keys.find(ParseKeyPath(name)) == keys.end() || FormatKeyPath(ParseKeyPath(name)) != name) {
            root[name] = ParseKeptJson(json);
        }
    }
    for (auto it = keys.begin(); it != keys.end(); ++it) {
        // A subtree follows its key directly, so the next key tells whether this one has subkeys.
        const auto next = std::next(it);
        const bool hasSubkeys = next != keys.end() && IsSameOrBelow(next->first, it->first);
        const bool isRoot = it->first.empty();
        if (!it->second.empty() || (!hasSubkeys && !isRoot)) {
            Json::Value& entry = root[FormatKeyPath(it->first)] = Json::Value(Json::objectValue);
            for (const auto& [name, value] : it->second) {
                entry[name] = ValueToJson(value);
            }
        }
    }

    Json::StreamWriterBuilder writer;
    writer["indentation"] = "  ";
    writer["emitUTF8"] = true;  // keeps the bytes of texts as they are
    return Json::writeString(writer, root) + "\n";
}

}  // namespace settings
