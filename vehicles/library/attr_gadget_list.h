// The gadget list of the airplane attribute object: how each service vehicle placed around the
// airplane is shown (show flag, sub-item styles, label), one SSODefGadgetEntry per vehicle id.
//
// Ids are object handle ids. An id whose remainder modulo 100 is 99 is a hundred-group id: it
// stands for every id with the same quotient by 100 (its group number, id / 100).
//
// Stored form: record 20 (versions 1 to 6 read, 6 written); its entry count is one byte, so the
// writer refuses lists of more than 255 entries. The lookups the drawing classes and the data sheet
// use (SetGroupShown to GetGroupSubItemStyle) are implemented in service_vehicle_lookups.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "geometry/cad_style.h"
#include "geometry/qm_values.h"
#include "geometry/style_map.h"
#include "vehicles/library/veh_handle.h"

class CSODefArchive;

inline bool IsHundredGroupId(std::int32_t id) {
    return id % 100 == 99;
}

inline std::int32_t GetHundredGroup(std::int32_t id) {
    return id / 100;
}

struct SSODefGadgetEntry {
    static constexpr std::int32_t kShown = 0;
    static constexpr std::int32_t kHidden = 1;
    static constexpr std::int32_t kShowUnset = -1;

    std::int32_t id = 0;                         // handle id of the service vehicle, or a hundred-group id
    std::int32_t showFlag = kShowUnset;          // 0 shown, 1 hidden, -1 not set
    CStyleMap subItemStyles;                     // by sub-id; one byte per sub-id in the stream
    std::string label;                           // label text; empty = not set
    CVehHandle vehicle;                          // 0 = none
    CQM2DLocation labelLocation{0.0, 0.0, 0.0};  // m and rad, relative to the vehicle
    std::uint8_t transient = 0;                  // never stored: a merge into an unset show flag hides

    // Whether the entry holds a show flag, a label or a sub-item style.
    bool IsSet() const;
    void Merge(const SSODefGadgetEntry& other);
    void Remove(const SSODefGadgetEntry& other);
    void Intersect(const SSODefGadgetEntry& other);
};

class CSODefAttrGadgetList {
public:
    static constexpr std::int32_t kAllGroups = -1;  // SetGroupShown: every entry

    // The entry with the id becomes hidden; without one, a hidden entry with the id is appended.
    void Touch(std::int32_t id);
    // The sub-item styles of the entry with the id, appending a default entry when there is none.
    CStyleMap& Get(std::int32_t id);
    // Erases the first entry with the id; false when there is none.
    bool Remove(std::int32_t id);
    // The ids of all entries, ascending.
    std::vector<std::int32_t> GetSortedKeys() const;
    // Walks the ids in ascending order with the caller's key list and cursor: restart takes the
    // ids anew and starts at the first; false at the end.
    bool NextKey(bool restart, std::int32_t& key, std::vector<std::int32_t>& keys, std::size_t& cursor) const;

    // Enumeration callback over the vehicles of a service arrangement: a vehicle without an entry
    // gets a hidden one with the default sub-item styles of a new vehicle
    // (CSODefSxeUserData::SetDefaultStyles). Always true.
    bool AddVehicle(CVehHandle handle);

    bool IsSet() const;
    // Hundred-group entries of the other list combine with every entry of their group here.
    void Merge(const CSODefAttrGadgetList& other);
    void Remove(const CSODefAttrGadgetList& other);
    void Intersect(const CSODefAttrGadgetList& other);
    void SetDefaultText(const std::string& text);
    // 1 empties every label (true); 10 answers whether any label is set; other codes false.
    bool TextCommand(int command);

    // Record 20 version 6. False, writing nothing, beyond 255 entries.
    [[nodiscard]] bool Write(CSODefArchive& ar) const;
    // Replaces the list; sorted by id afterwards, keeping the first of equal ids. False on a
    // header error or a style map the data cannot hold.
    [[nodiscard]] bool Read(CSODefArchive& ar);

    // --- Lookups (service_vehicle_lookups.cpp) ---------------------------------------------------
    // Every entry of the group (every entry for kAllGroups) becomes shown or hidden.
    void SetGroupShown(std::int32_t group, bool shown);
    bool HasEntry(std::int32_t id) const;
    bool HasGroupEntry(std::int32_t group) const;
    // The first non-empty label of the group's hundred-group entries; the shared empty text otherwise.
    const std::string& GetGroupLabel(std::int32_t group) const;
    // The style under the sub-id in the entry with the id, falling back to the group's entry.
    const SCadStyle& GetSubItemStyle(std::int32_t id, int subId) const;
    // The style under the sub-id in the first hundred-group entry of the group; else the default.
    const SCadStyle& GetGroupSubItemStyle(std::int32_t group, int subId) const;

    std::vector<SSODefGadgetEntry> m_entries;  // at most one entry per id after reading
    std::uint8_t m_legacyFlag = 0;             // 1 when a stored list of versions 1 to 4 carried the marker 2
};
