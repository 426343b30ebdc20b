// Collections of the airplane attribute object, each with its own record and with the fill-in,
// subtraction and intersection that the airplane part calls:
//
//   service-point settings  one SSODefAttrItem per service-point type    record 40885 (v1)
//   style set               eight styles, a text and key/value pairs     record 49101 (v1-2, writes 2)
//   clearance group         four clearance values of one code letter     untagged group record (v1-3, writes
//   3)
//
// The gadget list, the fourth collection, is in attr_gadget_list.h. Not-set forms and state
// classes are those of attr_conventions.h; the other side of every combination is never changed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "geometry/cad_style.h"
#include "geometry/style_map.h"
#include "vehicles/library/attr_conventions.h"

class CSODefArchive;
struct SSODefAttrDefaults;

// --- Service-point settings ----------------------------------------------------------------------

struct SSODefAttrItem {
    std::int32_t state = 0;   // item state; the presets set 1; one byte in the stream
    std::int32_t type = -1;   // service-point type, the key (1 to 18); one byte in the stream
    CStyleMap subItemStyles;  // by sub-id; one byte per sub-id in the stream
    std::string text;         // label text; empty = not set
    double value = 0.0;       // 0.0 = not set; the presets set 1.0

    // Inserts the style under the sub-id or replaces the stored one.
    void SetStyle(int subId, const SCadStyle& style);
    // The style under the sub-id, or a shared default style (not set).
    const SCadStyle& GetStyle(int subId) const;
    bool IsSet() const;
    void Merge(const SSODefAttrItem& other);
    void Remove(const SSODefAttrItem& other);
    void Intersect(const SSODefAttrItem& other);
    // 1 empties the text (true); 10 answers whether the text is set; other codes false.
    bool TextCommand(int command);
};

class CSODefAttrItemList {
public:
    // The first item of the type; otherwise a new item {state 0, the type} appended.
    SSODefAttrItem& GetOrAdd(std::int32_t type);
    // The first item of the type, or a shared default item {state 0, type -1, no styles, no text,
    // value 0}.
    const SSODefAttrItem& Find(std::int32_t type) const;
    // Erases the first item of the type; false when there is none.
    bool Remove(std::int32_t type);
    bool Contains(std::int32_t type) const;

    std::vector<SSODefAttrItem> m_items;  // in the order added or stored
};

class CSODefGadgetUserDataServicePointList : public CSODefAttrItemList {
public:
    static constexpr std::int32_t kFirstType = 1;  // service-point types visited in type order
    static constexpr std::int32_t kLastType = 18;

    // Record 40885 version 1. False, writing nothing, beyond 65535 items.
    [[nodiscard]] bool Write(CSODefArchive& ar) const;
    // False on a header error or on a count or style map the data cannot hold.
    [[nodiscard]] bool Read(CSODefArchive& ar);

    // With restart the type-order index is rebuilt (the first item of each type 1 to 18, in type
    // order) and the walk starts over; then the next indexed item is handed out. False at the end.
    // The airplane calculation's attribute list knows this walk as CollectByType.
    bool NextInTypeOrder(bool restart, SSODefAttrItem*& item);

    using CSODefAttrItemList::Remove;  // by type, beside the subtraction below

    void Merge(const CSODefGadgetUserDataServicePointList& other);
    // Subtraction and intersection item by item; an item left without any value is erased.
    void Remove(const CSODefGadgetUserDataServicePointList& other);
    void Intersect(const CSODefGadgetUserDataServicePointList& other);
    void SetDefaultText(const std::string& text);
    // 1 empties every item text (false); 10 answers whether any item text is set.
    bool TextCommand(int command);

private:
    template <class TCombine>
    void CombineAndPrune(const CSODefGadgetUserDataServicePointList& other, TCombine combine);

    std::vector<std::size_t> m_typeOrder;  // positions of NextInTypeOrder; working state
    std::size_t m_typeCursor = 0;          // next position in m_typeOrder; working state
};

// --- Style set -----------------------------------------------------------------------------------

class CSODefStyleSet {
public:
    static constexpr std::int16_t kValueUnset = 256;
    static constexpr std::size_t kStyleCount = 8;

    struct SPair {
        std::int32_t key = 0;    // key 0 and key 1 are the airplane's values 12 and 11; a byte in the stream
        std::int32_t value = 0;  // a byte in the stream
    };

    // State, code, pairs, value and styles back to their not-set forms; the text stays.
    void Reset();
    // Whether any field but the text holds a value.
    bool IsSet() const;
    bool HasSetStyle() const;
    // The value of the first pair with the key; false when there is none.
    bool FindPair(std::int32_t key, std::int32_t& value) const;
    // The jet-blast request's override of a key: the value of its first pair, 0 when there is none.
    // The airplane's part shapes and jet-blast gadget know the request as SJetblastRequest, with this
    // GetOverride and GetStyle.
    std::int32_t GetOverride(std::int32_t key) const;
    // The style of a style index (0 to 15, the jet-blast entry's); the default style (not set) for
    // an index beyond the eight held.
    const SCadStyle& GetStyle(int index) const;

    void Merge(const CSODefStyleSet& other);
    void Remove(const CSODefStyleSet& other);
    void Intersect(const CSODefStyleSet& other);
    void SetDefaultText(const SSODefAttrDefaults& defaults);

    // Record 49101 version 2; writes only the content marker 0 when nothing but the text is set.
    // False, writing nothing, beyond 255 pairs.
    [[nodiscard]] bool Write(CSODefArchive& ar) const;
    // Resets first; false only on a header error.
    [[nodiscard]] bool Read(CSODefArchive& ar);

    std::int32_t m_state = 0;            // item state
    std::int32_t m_code = 0;             // 0 = not set; a byte in the stream
    std::vector<SPair> m_pairs;          // in stored order
    std::int16_t m_value = kValueUnset;  // 256 = not set
    std::string m_text;                  // label text; survives a reset, stored only with other content
    std::array<SCadStyle, kStyleCount> m_styles;  // a reset unsets them, keeping colours and codes
};

// --- Clearance group -----------------------------------------------------------------------------

struct SSODefValueGroup {
    static constexpr std::uint8_t kVersion = 3;

    std::array<float, 4> values = kUnsetValues;  // clearances, m; FLT_MAX = not set (or varies)

    bool IsSet() const;
    // Each FLT_MAX value takes the other's value at the same position.
    void Merge(const SSODefValueGroup& other);
    // Each value equal to the other's becomes FLT_MAX.
    void Remove(const SSODefValueGroup& other);
    // Each value that differs from the other's set value becomes FLT_MAX.
    void Intersect(const SSODefValueGroup& other);

    // Group record: version byte 3, values marker, the values when set.
    void Write(CSODefArchive& ar) const;
    // Versions 1 to 3; any other version byte fails with error code 2 and an empty text.
    [[nodiscard]] bool Read(CSODefArchive& ar);

    // The group read for a missing one: four FLT_MAX values.
    static const SSODefValueGroup& GetEmpty();
};
