#include "services/usage_report_text.h"

#include <json/writer.h>

#include <algorithm>
#include <charconv>
#include <functional>
#include <vector>

#include "services/usage_report.h"

namespace {

// Appends the quoted text as FastWriter writes it: plain printable ASCII as it is, anything else
// through the library's quoting.
void AppendQuoted(std::string& out, const std::string& text) {
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte < 0x80 && c != '"' && c != '\\';
    });
    if (plain) {
        out += '"';
        out += text;
        out += '"';
    } else {
        out += Json::valueToQuotedString(text.c_str());
    }
}

void AppendNumber(std::string& out, long long value) {
    char digits[24];
    const auto [end, error] = std::to_chars(digits, digits + sizeof(digits), value);
    (void)error;
    out.append(digits, end);
}

void AppendIntArray(std::string& out, const std::vector<int>& values) {
    out += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i != 0) {
            out += ',';
        }
        AppendNumber(out, values[i]);
    }
    out += ']';
}

void AppendTextArray(std::string& out, const std::vector<std::string>& values) {
    out += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i != 0) {
            out += ',';
        }
        AppendQuoted(out, values[i]);
    }
    out += ']';
}

// A list object: the members of each entry (`member` writes the suffixes of one entry in byte
// order, each preceded by "," and its key), the entries in the byte order of "<index>_", then "Num".
void AppendList(
    std::string& out, std::size_t count,
    const std::function<void(std::string& out, const std::string& prefix, std::size_t index)>& member) {
    std::vector<std::pair<std::string, std::size_t>> prefixes;
    prefixes.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        prefixes.emplace_back(std::to_string(i) + "_", i);
    }
    std::sort(prefixes.begin(), prefixes.end());
    out += '{';
    for (const auto& [prefix, index] : prefixes) {
        member(out, prefix, index);
    }
    out += out.back() == '{' ? "\"Num\":" : ",\"Num\":";
    AppendNumber(out, static_cast<long long>(count));
    out += '}';
}

// ",\"<prefix><suffix>\":" (no comma right after the opening brace).
void AppendKey(std::string& out, const std::string& prefix, const char* suffix) {
    if (out.back() != '{') {
        out += ',';
    }
    out += '"';
    out += prefix;
    out += suffix;
    out += "\":";
}

bool HasZeroByte(const std::string& text) {
    return text.find('\0') != std::string::npos;
}

bool AnyTextHasZeroByte(const Hv::CHvUsageReport& report) {
    if (HasZeroByte(report.GetWorkstationId())) {
        return true;
    }
    for (const auto* list : {&report.Logins(), &report.ToolUses()}) {
        for (const Hv::UsageTimesEntry& entry : *list) {
            if (HasZeroByte(entry.name)) {
                return true;
            }
        }
    }
    for (const Hv::UsageCustomEntry& entry : report.Custom()) {
        if (HasZeroByte(entry.name) || std::any_of(entry.values.begin(), entry.values.end(), HasZeroByte)) {
            return true;
        }
    }
    return std::any_of(report.Counters().begin(), report.Counters().end(),
                       [](const Hv::UsageCounterEntry& entry) { return HasZeroByte(entry.name); });
}

void AppendTimesList(std::string& out, const std::vector<Hv::UsageTimesEntry>& list, const char* nameSuffix) {
    // "Platform" and "Tool" sort on different sides of "Times".
    const bool nameFirst = std::string(nameSuffix) < "Times";
    AppendList(out, list.size(), [&](std::string& o, const std::string& prefix, std::size_t i) {
        if (nameFirst) {
            AppendKey(o, prefix, nameSuffix);
            AppendQuoted(o, list[i].name);
        }
        AppendKey(o, prefix, "Times");
        AppendIntArray(o, list[i].times);
        if (!nameFirst) {
            AppendKey(o, prefix, nameSuffix);
            AppendQuoted(o, list[i].name);
        }
    });
}

}  // namespace

bool WriteUsageReportText(const Hv::CHvUsageReport& report, bool wrapped, std::string& text) {
    text.clear();
    if (AnyTextHasZeroByte(report)) {
        return false;
    }
    text.reserve(64 + 40 * (report.Counters().size() + report.Custom().size()) + 12 * report.Logins().size());
    if (wrapped) {
        text += "{\"UsageReport\":";
    }
    text += "{\"Counters\":";
    const std::vector<Hv::UsageCounterEntry>& counters = report.Counters();
    AppendList(text, counters.size(), [&](std::string& o, const std::string& prefix, std::size_t i) {
        AppendKey(o, prefix, "Ct");
        AppendNumber(o, counters[i].count);
        AppendKey(o, prefix, "Name");
        AppendQuoted(o, counters[i].name);
    });
    text += ",\"Custom\":";
    const std::vector<Hv::UsageCustomEntry>& custom = report.Custom();
    AppendList(text, custom.size(), [&](std::string& o, const std::string& prefix, std::size_t i) {
        AppendKey(o, prefix, "Dupes");
        o += custom[i].allowDuplicates ? "true" : "false";
        AppendKey(o, prefix, "Name");
        AppendQuoted(o, custom[i].name);
        AppendKey(o, prefix, "Vals");
        AppendTextArray(o, custom[i].values);
    });
    text += ",\"Guid\":";
    AppendQuoted(text, report.GetWorkstationId());
    text += ",\"LastSend\":";
    AppendNumber(text, static_cast<long long>(static_cast<unsigned int>(report.GetLastSend())));
    text += ",\"Logins\":";
    AppendTimesList(text, report.Logins(), "Platform");
    text += ",\"ToolUses\":";
    AppendTimesList(text, report.ToolUses(), "Tool");
    text += ",\"VER\":1}";
    if (wrapped) {
        text += '}';
    }
    text += '\n';
    return true;
}
