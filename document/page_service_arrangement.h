// The callbacks with which the service arrangement page numbers the vehicles around the airplane.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/cad_polyline.h"
#include "geometry/qm_values.h"
#include "vehicles/library/veh_handle.h"

class CBlockDescriptor;
class CSODefCalcAirplane;
class CSODefServiceArr;
class CZephraDoc;

// Appends the vehicle's service type to the list once, when the calculation's attributes show the
// vehicle. Always true, so every vehicle is visited.
bool CollectShownServiceTypes(std::vector<int>& types, const CSODefServiceArr& arrangement,
                              const CSODefCalcAirplane& calc, CVehHandle handle);

// Where a vehicle's disc asks to stand: 1 m ahead of its reference point along its heading.
CQM2DPoint ServiceMarkerPlace(const CSODefServiceArr& arrangement, CVehHandle handle);

// Marks a vehicle whose type is in the list with a light disc centred at `centre`, carrying the
// type's number turned by a half turn (the page turns its drawing back). Always true.
bool LabelServiceVehicle(CZephraDoc& doc, const std::vector<int>& types, const CSODefServiceArr& arrangement,
                         CBlockDescriptor& block, const CCadPolyLine& circle, double radius,
                         const CQM2DPoint& centre, CVehHandle handle);
