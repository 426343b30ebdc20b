// Lookups of the drawing classes and the data sheet for the service vehicles placed around an
// airplane: how a vehicle is shown (from the airplane attribute object's gadget list) and where the
// units of a placed vehicle attach (from the service arrangement and the units' data objects).
//
// Ids are object handle ids; an id whose remainder modulo 100 is 99 is a hundred-group id standing
// for every id with the same quotient by 100 (attr_gadget_list.h).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "geometry/cad_style.h"
#include "geometry/point2d.h"
#include "geometry/qm_values.h"
#include "vehicles/library/attr_gadget_list.h"
#include "vehicles/library/service_arrangement.h"
#include "vehicles/library/veh_handle.h"

class CSODefDataVehicleIface;

// Whether the vehicle is drawn and listed: the first entry, in list order, that has the id or is
// the hundred-group entry of its group decides (shown when its show flag is 0); false without one.
// The service layout knows this operation as the gadget list's IsShown.
bool IsServicePointShown(const CSODefAttrGadgetList& gadgets, std::int32_t id);

// The label of the entry with the id when it is set (or the entry is a hundred-group entry);
// otherwise the label of the id's group. The service layout knows it as the gadget list's GetLabel.
const std::string& GetServicePointLabel(const CSODefAttrGadgetList& gadgets, std::int32_t id);

// Where a walk over the sub-item styles of one vehicle stands. Each walk holds its own cursor, so
// walks may nest and run over several lists at once.
struct SSODefSubItemStyleCursor {
    std::vector<std::pair<int, SCadStyle>> styles;  // by ascending sub-id, taken when the walk starts
    std::size_t next = 0;                           // the element handed out by the next call
    bool started = false;                           // false until a call with first set
};

// The sub-item styles a vehicle is drawn with, one per call. With first the walk starts over:
// when the vehicle's group has a hundred-group entry, the sub-ids of that entry are visited,
// otherwise those of the vehicle's own entry; each with GetSubItemStyle, so the vehicle's own style
// wins where it has one. False, writing nothing, after the last sub-id. The service layout knows
// it as the gadget list's NextStyle.
bool NextSubItemStyle(const CSODefAttrGadgetList& gadgets, SSODefSubItemStyleCursor& cursor, bool first,
                      std::int32_t id, int& subId, SCadStyle& style);
