// The bodies of the drawing slots 8 to 10 that every vehicle kind shares: the swept area of an
// envelope, the traced point paths of a path context and the styling of path drawings from an
// attribute entry. CSODefCadVehicle calls them through SCadVehiclePathSlots, which this module fills
// at start-up.
#pragma once

#include <vector>

#include "geometry/cad_with_attr.h"
#include "vehicles/library/role_bases.h"

bool DrawSweptAreaDefault(CSODefCadVehicle& cad, const CSim5Envelope& envelope,
                          const CSODefSxeUserData& entry, std::vector<CCadAreaWithAttrPtr>& out);
bool GetPolylinesDefault(CSODefCadVehicle& cad, CSODefCadPathContext& context, const CSODefSxeUserData& entry,
                         unsigned step, std::vector<CCadPolyLineWithAttrPtr>& out);
bool ApplyStylesDefault(const CSODefSxeUserData& entry, std::vector<CCadAreaWithAttrPtr>& areas,
                        std::vector<CCadPolyLineWithAttrPtr>& polylines);
