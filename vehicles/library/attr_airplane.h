// CSODefAttrAirplane (class id 9): the airplane's attribute object. On top of the base and the
// vehicle part it holds view options, the outline state and style, clearance values per aerodrome
// code letter, the service-point settings, the style set, the gadget list of the service vehicles,
// the current and previous service configuration, two display groups and the clearance outline
// parameter. The combination attribute object embeds one for the towed airplane.
//
// Stored form: kind record 52216 (versions 1 to 10 read, 10 written). Reading a record older than
// version 7 splits the legacy wing-tip clearance entry 41 into the entries 47, 48 and 49.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "geometry/cad_style.h"
#include "vehicles/library/attr_airplane_lists.h"
#include "vehicles/library/attr_display.h"
#include "vehicles/library/attr_gadget_list.h"
#include "vehicles/library/attr_service_config.h"
#include "vehicles/library/attr_vehicle.h"

// A further display group of the airplane (state, display attributes, a second style and text);
// the drawing classes draw it only in state 2.
struct SSODefDisplayGroup {
    std::int32_t state = 0;     // item state
    SSODefDisplayAttr display;  // text, size, style and code
    SCadStyle secondStyle;      // the default style is not set
    std::string secondText;     // the group's label text for the label-text commands

    bool IsSet() const;
    void Merge(const SSODefDisplayGroup& other);
    void Remove(const SSODefDisplayGroup& other);
    void Intersect(const SSODefDisplayGroup& other);
};

class CSODefAttrAirplane final : public CSODefAttrVehicle {
public:
    static constexpr int kClassId = 9;
    static constexpr std::uint16_t kViewOptionMask = 0x3E;  // bits 1 to 5: one value 1 to 31, 0 = not set
    static constexpr int kFirstDefaultGroup = 0;            // clearance groups filled by the default texts
    static constexpr int kLastDefaultGroup = 6;
    static constexpr int kValueIdKey1 = 11;  // GetKindValue: the style set's pair with key 1
    static constexpr int kValueIdKey0 = 12;  // GetKindValue: the style set's pair with key 0

    CSODefAttrAirplane() = default;

    int GetClassID() const override { return kClassId; }
    const char* GetClassName() const override { return "CSODefAttrAirplane"; }

    std::unique_ptr<CSODefAttrBase> Clone() const override;
    bool Assign(const CSODefAttrBase& other) override;

    // Display mode 1, view options, service points, style set, outline style, display groups
    // (state 1), clearance outline parameter and the configuration changed flag back to their
    // reset forms. Outline state, clearance groups, gadget list and configurations stay.
    void ResetKind() override;
    bool HasKindValues() const override;
    // Record 52216 version 10; false, writing nothing, when a list refuses to be written.
    [[nodiscard]] bool WriteKind(CSODefArchive& ar) const override;
    [[nodiscard]] bool ReadKind(CSODefArchive& ar) override;
    // False (and nothing done) when the other object is not an airplane.
    bool MergeKind(const CSODefAttrBase& other) override;
    void SetDefaultTextKind(const SSODefAttrDefaults& defaults) override;
    void RemoveKind(const CSODefAttrBase& other) override;
    void IntersectKind(const CSODefAttrBase& other) override;
    bool KindTextCommand(int command) override;
    std::int32_t GetKindValue(int valueId) const override;

    // Makes the configuration the current one; a current configuration that is not the default one
    // is kept as the previous one first (for the default one only the previous arrangement is
    // emptied). Marks the configuration changed. Taken by value: the configuration may be one of
    // this object's own, and a temporary one moves in without a copy.
    void AssignServiceConfig(SSODefServiceConfig config);

    // The clearance set of a code letter (its four clearances: front, outline, side, rear), or four
    // FLT_MAX values when the letter has none.
    const SSODefValueGroup& GetClearanceSet(std::int32_t groupIndex) const;
    // The view-option value (bits 1 to 5), 0 when not set.
    int GetViewOptionValue() const { return (m_viewOptions & kViewOptionMask) >> 1; }

    std::uint16_t m_viewOptions = 0;  // bits 1 to 5 the view-option value; other bits carried
    std::int32_t m_outlineState = 0;  // item state of the outline
    SCadStyle m_outlineStyle;         // not set by default
    std::map<std::int32_t, SSODefValueGroup> m_clearanceGroups;  // by code letter index (0 to 6 used)
    CSODefGadgetUserDataServicePointList m_servicePoints;        // one item per service-point type
    CSODefStyleSet m_styleSet;
    CSODefAttrGadgetList m_gadgets;  // one entry per service vehicle
    SSODefServiceConfig m_currentConfig;
    bool m_configChanged = false;  // true after AssignServiceConfig
    SSODefServiceConfig m_previousConfig;
    SSODefDisplayGroup m_displayGroupA;
    SSODefDisplayGroup m_displayGroupB;
    double m_clearanceOutline = -1.0;  // handed to the clearance outline construction; negative = not set
    // Fills that replace a jet-blast entry's fill (codes 11 and 12) when the entry asks for them with
    // colour index 3. Not part of the stored record: they start unset with every object.
    SCadStyle m_code11Style;
    SCadStyle m_code12Style;

private:
    // Erases every clearance group whose four values are FLT_MAX.
    void EraseUnsetClearanceGroups();
};
