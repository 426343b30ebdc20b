// The callbacks with which the service arrangement page numbers the vehicles around the airplane.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/cad_polyline.h"
#include "vehicles/library/veh_handle.h"

class CBlockDescriptor;
class CSODefCalcAirplane;
class CSODefServiceArr;
class CZephraDoc;

// Appends the vehicle's service type to the list once, when the calculation's attributes show the
// vehicle. Always true, so every vehicle is visited.
bool CollectShownServiceTypes(std::vector<int>& types, const CSODefServiceArr& arrangement,
                              const CSODefCalcAirplane& calc, CVehHandle handle);

// Marks a vehicle whose type is in the list with a light disc 1 m ahead of it, carrying the type's
// number turned by a half turn (the page turns its drawing back). Always true.
bool LabelServiceVehicle(CZephraDoc& doc, const std::vector<int>& types, const CSODefServiceArr& arrangement,
                         CBlockDescriptor& block, const CCadPolyLine& circle, double radius,
                         CVehHandle handle);
