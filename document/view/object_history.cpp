#include "document/view/object_history.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>

#include "geometry/list_walk.h"

namespace {

// English month names: the text never follows the user's locale, and nothing process-wide is switched.
constexpr std::array<const char*, 12> kMonths{"January",   "February", "March",    "April",
                                              "May",       "June",     "July",     "August",
                                              "September", "October",  "November", "December"};

constexpr std::uint64_t kBitAirplane = 1u << 0;
constexpr std::uint64_t kBitHelicopter = 1u << 1;
constexpr std::uint64_t kBitThird = 1u << 2;
constexpr std::uint64_t kBitHiddenHigh = 1ull << 32;
constexpr std::uint16_t kItemHidden = 0x80;

// The calendar day of a date value (days since 30 December 1899); nothing for values no calendar holds.
bool CivilDate(const COleDateValue& date, std::chrono::year_month_day& day) {
    if (!std::isfinite(date.m_date) || std::fabs(date.m_date) > 3.0e6) {
        return false;
    }
    using namespace std::chrono;
    const auto days = static_cast<int>(std::floor(date.m_date));
    day = year_month_day{sys_days{year{1899} / December / 30} + std::chrono::days{days}};
    return day.ok();
}

double DayCeiling(const COleDateValue& date) {
    return std::ceil(date.m_date);
}

bool InWindow(const COleDateValue& date, double lower, double upper) {
    return date.m_date > lower && date.m_date <= upper;
}

std::string IdText(const CSODefObjectInfo& header) {
    const std::uint32_t id = header.Handle.GetId();
    return id <= CVehHandle::kMaxLibraryId ? std::to_string(id) : header.Guid.ToString();
}

// Leading decimal digits of the text; 0 when there are none.
unsigned long long LeadingNumber(const std::string& text) {
    unsigned long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9' || value > 1'000'000'000'000ull) {
            break;
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value;
}

}  // namespace

bool SLibraryHistory::NextVersion(bool first, SSODefLibRelease& version, COleDateValue& nextDate,
                                  bool& isLast) {
    if (first) {
        m_nextVersion = 0;
    }
    if (m_nextVersion >= Releases.size() || Releases[m_nextVersion].Version == 0) {
        return false;
    }
    version = Releases[m_nextVersion];
    ++m_nextVersion;
    isLast = m_nextVersion >= Releases.size();
    if (isLast) {
        nextDate = COleDateValue{2.0 + 3661.0 / 86400.0, COleDateValue::kValid};  // 1 January 1900 01:01:01
    } else {
        nextDate = Releases[m_nextVersion].Date;
    }
    return true;
}

bool SLibraryHistory::FindEntry(const std::string& key, SSODefLibChange& entry) const {
    const auto it = std::find_if(Changes.begin(), Changes.end(),
                                 [&key](const SSODefLibChange& change) { return change.Key == key; });
    if (it == Changes.end()) {
        return false;
    }
    entry = *it;
    return true;
}

bool SLibraryHistory::SelectEntries(const COleDateValue& lower, const COleDateValue& upper,
                                    std::vector<SSODefLibChange>& entries) const {
    entries.clear();
    for (const SSODefLibChange& change : Changes) {
        if (InWindow(change.Date, DayCeiling(lower), DayCeiling(upper))) {
            entries.push_back(change);
        }
    }
    return !entries.empty();
}

bool SelectRevisions(const std::vector<SSODefRevision>& revisions, const COleDateValue& lower,
                     const COleDateValue& upper, std::vector<SSODefRevision>& selected) {
    selected.clear();
    for (const SSODefRevision& revision : revisions) {
        if (InWindow(revision.Date, DayCeiling(lower), DayCeiling(upper))) {
            selected.push_back(revision);
        }
    }
    return !selected.empty();
}

std::string GetRevisionSourceText(const SSODefRevision& revision) {
    std::string text = revision.Text;
    std::chrono::year_month_day day;
    if (revision.Date2.m_status == COleDateValue::kValid && CivilDate(revision.Date2, day) &&
        static_cast<int>(day.year()) > 1950) {
        const std::string month = kMonths[static_cast<unsigned>(day.month()) - 1];
        text += ", " + month.substr(0, 3) + " " + std::to_string(static_cast<int>(day.year()));
    }
    return text;
}

std::string FormatReleaseDate(const COleDateValue& date) {
    std::chrono::year_month_day day;
    if (!CivilDate(date, day)) {
        return "";
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%02u %s %04d", static_cast<unsigned>(day.day()),
                  kMonths[static_cast<unsigned>(day.month()) - 1], static_cast<int>(day.year()));
    return buffer;
}

int HistoryRowKind(const CSODefObjectInfo& header) {
    const std::uint64_t low = header.Flags & 0xFFFFFFFFull;
    if (low & kBitAirplane) {
        switch (header.Status) {
            case 2:
                return 1;
            case 3:
                return 2;
            case 6:
                return 3;
            case 11:
                return 8;
            case 5:
                return 9;
            case 12:
                return 10;
            default:
                return 0;
        }
    }
    if (low & kBitHelicopter) {
        return 4;
    }
    if (low & kBitThird) {
        return 5;
    }
    return 6;
}

std::vector<SObjHistoryBlock> CObjHistoryBuilder::Build() {
    std::vector<SObjHistoryBlock> blocks;
    SSODefLibRelease version;
    COleDateValue nextDate;
    bool isLast = false;
    CListWalk walk("CObjHistoryBuilder::Build", "the versions of the library's history");
    for (bool first = true;
         walk.Step(m_history.Releases.size()) && m_history.NextVersion(first, version, nextDate, isLast);
         first = false) {
        SObjHistoryBlock& block = blocks.emplace_back();
        block.version = version;
        for (const CSODefObjectInfo& header : m_headers) {
            if (!header.LinkIds.empty() || (header.Flags & kBitHiddenHigh) != 0) {
                continue;
            }
            std::vector<SSODefRevision> revisions;
            if (!SelectRevisions(header.Revisions, nextDate, version.Date, revisions)) {
                continue;
            }
            SObjHistoryRow templ;
            templ.rowKind = HistoryRowKind(header);
            templ.idText = IdText(header);
            templ.name = header.Name;
            templ.qualifier = header.Title;
            for (const SSODefRevision& revision : revisions) {
                templ.revisionText = GetRevisionSourceText(revision);
                templ.revisionNumber = static_cast<int>(revision.Version);
                templ.revisionKind = revision.Kind;
                templ.index = static_cast<int>(block.rows.size());
                if (revision.Items.empty()) {
                    SObjHistoryRow row = templ;
                    // In the oldest version only a first revision is a new object.
                    row.changeKind = (!isLast || revision.Version == 1) ? 3 : 4;
                    block.rows.push_back(std::move(row));
                    continue;
                }
                for (const SSODefRevisionItem& item : revision.Items) {
                    if (item.Value & kItemHidden) {
                        continue;
                    }
                    SObjHistoryRow row = templ;
                    row.changeKind = item.Code1;
                    row.partNumber = item.Code2;
                    row.flags = item.Value;
                    row.key = item.Text1;
                    row.text = item.Text2;
                    row.additionalText = item.Text3;
                    if (item.Text2.empty()) {
                        SSODefLibChange entry;
                        if (item.Text1.empty() || !m_history.FindEntry(item.Text1, entry)) {
                            continue;
                        }
                        row.key.clear();
                        row.text = entry.Text2;
                        row.additionalText = entry.Text3;
                    }
                    block.rows.push_back(std::move(row));
                }
            }
        }
        std::stable_sort(
            block.rows.begin(), block.rows.end(), [](const SObjHistoryRow& a, const SObjHistoryRow& b) {
                return std::tie(a.changeKind, a.qualifier, a.text, a.revisionText, a.rowKind, a.name) <
                       std::tie(b.changeKind, b.qualifier, b.text, b.revisionText, b.rowKind, b.name);
            });
        // Of a run of equal changes only the last is printed.
        for (std::size_t i = 0; i + 1 < block.rows.size(); ++i) {
            SObjHistoryRow& row = block.rows[i];
            const SObjHistoryRow& next = block.rows[i + 1];
            if (!next.text.empty() && row.qualifier == next.qualifier &&
                row.revisionText == next.revisionText && row.changeKind == next.changeKind &&
                row.text == next.text) {
                row.duplicate = true;
                row.revisionText.clear();
            }
        }
    }
    return blocks;
}

namespace {

class CRunWriter {
public:
    void Write(const std::string& text, unsigned style) {
        if (!runs.empty() && runs.back().style == style) {
            runs.back().text += text;
        } else {
            runs.push_back({text, style});
        }
    }
    std::vector<SStyledRun> runs;
};

}  // namespace

SObjHistoryText WriteObjectHistory(const std::vector<SObjHistoryBlock>& blocks,
                                   const std::vector<CSODefObjectInfo>& headers) {
    CRunWriter out;
    bool anySection = false;
    const bool several = headers.size() > 1;
    for (const SObjHistoryBlock& block : blocks) {
        if (block.rows.empty()) {
            continue;
        }
        char number[32];
        std::snprintf(number, sizeof number, "%03u", block.version.Version);
        out.Write("Library 3." + std::string(number) + block.version.Text + " - " +
                      FormatReleaseDate(block.version.Date) + "\n",
                  SStyledRun::kBold);
        int section = 0;
        bool previousPrinted = false;
        const SObjHistoryRow* previous = nullptr;
        for (const SObjHistoryRow& row : block.rows) {
            const bool printedBefore = previousPrinted;
            previousPrinted = false;
            if (printedBefore && previous != nullptr && !previous->revisionText.empty() &&
                row.idText != previous->idText) {
                out.Write("\tSource: " + previous->revisionText + "\n", SStyledRun::kItalic);
            }
            previous = &row;
            if (row.text.empty() && row.changeKind != 3) {
                continue;
            }
            if (row.changeKind != section) {
                static constexpr std::array<const char*, 4> kSections{"UNKNOWN\n", "Added data\n",
                                                                      "Corrected data\n", "New objects\n"};
                const auto index = row.changeKind >= 1 && row.changeKind <= 3
                                       ? static_cast<std::size_t>(row.changeKind)
                                       : 0u;
                out.Write(kSections[index], SStyledRun::kUnderline);
                section = row.changeKind;
            }
            anySection = true;
            std::string indent = "    ";
            if (several) {
                out.Write(indent + row.name + "\n", SStyledRun::kPlain);
                indent = "        ";
            }
            if (row.key.empty() && !row.text.empty() && !row.duplicate) {
                out.Write(indent + row.text + "\n", SStyledRun::kPlain);
                previousPrinted = true;
                if (!row.additionalText.empty()) {
                    out.Write(indent + row.additionalText + "\n", SStyledRun::kPlain);
                }
            }
        }
    }
    if (!anySection) {
        out.runs.clear();
        out.Write(headers.size() == 1 ? "No changes have been made to this object\n"
                                      : "No changes have been made to any of these object\n",
                  SStyledRun::kPlain);
    }

    SObjHistoryText result;
    result.caption = "Source / Revision information";
    if (headers.size() == 1) {
        result.caption += " - " + headers.front().Title + " " + headers.front().Name;
    }

    std::map<unsigned long long, const SObjHistoryRow*> sources;
    for (const SObjHistoryBlock& block : blocks) {
        for (const SObjHistoryRow& row : block.rows) {
            if (!row.revisionText.empty()) {
                sources.emplace(LeadingNumber(row.idText), &row);
            }
        }
    }
    if (!sources.empty()) {
        out.Write(sources.size() == 1 ? "\nData source:\n" : "\nData sources:\n", SStyledRun::kBold);
        for (const auto& [key, row] : sources) {
            if (sources.size() > 1) {
                out.Write(row->name + ": ", SStyledRun::kPlain);
            }
            out.Write(row->revisionText + "\n", SStyledRun::kItalic);
        }
    }
    result.runs = std::move(out.runs);
    return result;
}
