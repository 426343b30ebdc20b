// The object history: what changed in the object library from one library version to the next for
// the selected objects. The library's change history gives the versions and their release dates; each
// object's own revision list is filed under the version during which a revision was made. The result
// is a list of blocks (one per version) of rows, written as text with bold, italic and underlined runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vehicles/library/library_search.h"
#include "vehicles/library/object_info.h"

// The library's change history as the object history reads it: its versions from the newest to the
// oldest, walked one after the other, and its entries found by key or by date. The walk's cursor
// belongs to each history object, so two walks over two objects never disturb one another.
struct SLibraryHistory : SSODefLibHistory {
    // With first the walk starts over. False at the end of the list or at a version numbered 0.
    // nextDate is the following (older) version's release date, or 1 January 1900 01:01:01 for the
    // last version, which sets isLast.
    bool NextVersion(bool first, SSODefLibRelease& version, COleDateValue& nextDate, bool& isLast);
    // The first entry of that key (case-sensitive); false when none.
    bool FindEntry(const std::string& key, SSODefLibChange& entry) const;
    // The entries dated after the ceiling of lower and not after the ceiling of upper (whole days), in
    // list order; true when any.
    bool SelectEntries(const COleDateValue& lower, const COleDateValue& upper,
                       std::vector<SSODefLibChange>& entries) const;

private:
    std::size_t m_nextVersion = 0;  // the version NextVersion reads next
};

// The revisions dated in the same window as SLibraryHistory::SelectEntries, in list order.
bool SelectRevisions(const std::vector<SSODefRevision>& revisions, const COleDateValue& lower,
                     const COleDateValue& upper, std::vector<SSODefRevision>& selected);
// The revision's source text, followed by ", Mar 2016" when its second date is valid and after 1950.
std::string GetRevisionSourceText(const SSODefRevision& revision);
// "05 March 2018": two-digit day, English month name, year.
std::string FormatReleaseDate(const COleDateValue& date);

struct SObjHistoryRow {
    int rowKind = 0;
    std::string idText;
    std::string name;       // first designation
    std::string qualifier;  // second designation
    std::string revisionText;
    int revisionNumber = 0;
    int index = 0;  // rows the block held when this row was started
    int revisionKind = 0;
    int changeKind = 0;  // 1 added data, 2 corrected data, 3 new objects, 4 not shown
    int partNumber = 0;
    std::uint16_t flags = 0;
    std::string key;
    std::string text;
    std::string additionalText;
    bool duplicate = false;  // an equal later row says the same; this one is not printed
};

struct SObjHistoryBlock {
    SSODefLibRelease version;
    std::vector<SObjHistoryRow> rows;
};

// The row kind of an object header, from the low 32 bits of its flag word and its kind number.
int HistoryRowKind(const CSODefObjectInfo& header);

class CObjHistoryBuilder {
public:
    // The builder walks the history's versions; it must outlive the builder.
    CObjHistoryBuilder(SLibraryHistory& history, std::vector<CSODefObjectInfo> headers)
        : m_history(history), m_headers(std::move(headers)) {}
    std::vector<SObjHistoryBlock> Build();

private:
    SLibraryHistory& m_history;
    std::vector<CSODefObjectInfo> m_headers;
};

// One piece of the written history in one style.
struct SStyledRun {
    enum Style : unsigned { kPlain = 0, kBold = 1, kItalic = 2, kUnderline = 4 };
    std::string text;
    unsigned style = kPlain;
};

struct SObjHistoryText {
    std::string caption;
    std::vector<SStyledRun> runs;
};

// The dialog's text and caption for the blocks of the given objects (in selection order).
SObjHistoryText WriteObjectHistory(const std::vector<SObjHistoryBlock>& blocks,
                                   const std::vector<CSODefObjectInfo>& headers);
