// Attribute entries: one CSODefSxeUserData per configurable item of a vehicle drawing, keyed by an
// integer item code, held in the vehicle part's CSODefSxeUserDataList.
//
// Codes with a meaning for this layer: 41 the legacy wing-tip clearance (split by the airplane
// reader into 47, 48 and 49), 43 and 44 the gear-edge clearances, 47 to 49 the wing-tip
// clearances, 42 to 50 styled by their display variant, 111 to 113 with sub-item styles, 130 the
// clearance outline. A first value of -1.0 in a clearance entry means "the regulation's clearance".
//
// Stored form: record 19 (versions 1 to 3 read, 3 written); its entry count is one byte, so the
// writer refuses lists of more than 255 entries.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "geometry/cad_style.h"
#include "geometry/style_map.h"
#include "vehicles/library/attr_display.h"

class CSODefArchive;

class CSODefSxeUserData {
public:
    static constexpr std::int16_t kPositionUnset = -1;  // a per-position value that holds nothing

    std::int32_t state = 0;           // item state; 2 = shown; one byte in the stream
    std::int32_t code = 0;            // item code, the key; 16 bits in the stream
    std::int32_t displayVariant = 0;  // codes 42 to 50: 1 plain, 2 and 3 the variants, 4 both; 0 = not set
    std::string text;                 // the entry's own text (label-text commands and default texts)
    CStyleMap subItemStyles;          // by sub-id; one byte per sub-id in the stream
    std::vector<std::int16_t> positionValues;  // -1 = not set
    SSODefDisplayAttr label;                   // label text, size, code and style
    std::string secondText;                    // empty = not set
    std::array<float, 4> values =
        kUnsetValues;  // m; FLT_MAX = not set; a negative first value is a legacy code

    // Every field back to its default except the state.
    void Reset();
    // Whether any field but the code holds a value.
    bool IsSet() const;
    void Merge(const CSODefSxeUserData& other);
    void Remove(const CSODefSxeUserData& other);
    void Intersect(const CSODefSxeUserData& other);

    // Makes sure the per-position list holds a value (an empty list gets one unset value) and sets
    // the first to 0.
    void ResetShortList();

    // Empties the per-position value at the index; an index outside the array changes nothing.
    void SetPositionUnset(std::size_t index);
    // Whether the index is inside the array and its value is not kPositionUnset.
    bool IsPositionSet(std::size_t index) const;

    // 0 when the first value is FLT_MAX or not negative; otherwise minus its integer part
    // (-1.0 gives 1, -2.5 gives 2), limited to the int range.
    int GetLegacyCode() const;

    // The style of sub-item n, or a copy of the default style {0, -1, -1, 0xFFF0, 0} when the entry
    // has none.
    SCadStyle GetSubStyle(int n) const;
    // The first per-position value as 16 bits; 0xFFFF when there is none.
    std::uint16_t GetFirstCode() const;
    // The sub-item styles a service vehicle's gadget entry gets when it first enters the gadget list:
    // sub-ids 1, 2 and 8 white (0xFFFFFF) with mode 1, 3 yellow (0xFFFF) and 4 red (0xFF) with mode
    // 0. Other sub-ids are kept.
    static void SetDefaultStyles(CStyleMap& styles);
};

class CSODefSxeUserDataList {
public:
    using EntryPtr = std::shared_ptr<CSODefSxeUserData>;

    CSODefSxeUserDataList() = default;
    // Copies hold a new object for every entry: two lists never share an entry.
    CSODefSxeUserDataList(const CSODefSxeUserDataList& other);
    CSODefSxeUserDataList& operator=(const CSODefSxeUserDataList& other);

    // The first entry with the code; otherwise a new one (label size 0.0, label code -2) inserted
    // before the first entry with a greater code.
    CSODefSxeUserData& GetOrAdd(std::int32_t code);
    // GetOrAdd for each code in turn, the entries to entries[i]. The new entries are made together
    // in one allocation, which lives until the last of them has left every list.
    void GetOrAddAll(std::span<const std::int32_t> codes, std::span<CSODefSxeUserData*> entries);
    // The first entry with the code, or the shared empty entry (never changed).
    const CSODefSxeUserData& Find(std::int32_t code) const;
    bool Contains(std::int32_t code) const;
    bool HasSetEntry() const;
    void SetDefaultText(const std::string& text);
    // 1 empties every entry text (false); 10 answers whether any entry text is set.
    bool TextCommand(int command);
    // Removes the first entry with the code, keeping the order of the others; false when no entry
    // has the code.
    bool RemoveEntry(std::int32_t code);
    // Removes every entry.
    void Clear();
    // Room for that many entries in all, so that adding up to them moves no entry.
    void Reserve(std::size_t count) { m_entries.reserve(count); }
    // Deep copy.
    void Assign(const CSODefSxeUserDataList& other);

    void Merge(const CSODefSxeUserDataList& other);
    void Remove(const CSODefSxeUserDataList& other);
    void Intersect(const CSODefSxeUserDataList& other);

    // Record 19 version 3. False, writing nothing, for more than 255 entries.
    [[nodiscard]] bool Write(CSODefArchive& ar) const;
    // Empties the list once the header is accepted, appends the entries in stored order (no
    // re-sorting). False on a header error or a count the data cannot hold.
    [[nodiscard]] bool Read(CSODefArchive& ar);

    const std::vector<EntryPtr>& GetEntries() const { return m_entries; }
    // Walks the entries in list order with the caller's cursor: restart puts it on the first entry;
    // each call gives the entry under the cursor and advances it. False at the end.
    bool Next(bool restart, const CSODefSxeUserData*& entry, std::size_t& cursor) const;

    // The entry shared by every lookup that finds nothing.
    static const CSODefSxeUserData& GetEmptyEntry();

private:
    CSODefSxeUserData* FindMutable(std::int32_t code);
    // The first entry with the code, or null and where GetOrAdd inserts a new one.
    CSODefSxeUserData* FindOrPlace(std::int32_t code, std::vector<EntryPtr>::iterator& before);
    // Inserts a new entry of the code, set as GetOrAdd sets it, at the place.
    CSODefSxeUserData& InsertNew(std::int32_t code, std::vector<EntryPtr>::iterator before, EntryPtr entry);

    std::vector<EntryPtr> m_entries;  // ascending code order as added through GetOrAdd
};
