// The abstract bases of the computation, drawing and attribute roles, as far as the vehicle library
// needs them: the factory registries create and hand out objects of these types. The classes that
// derive from them (and their interfaces) belong to the kinematics, drawing and attribute modules.
// The attribute base, CSODefAttrBase, is complete in attr_base.h.
#pragma once

#include "vehicles/library/attr_base.h"
#include "vehicles/library/sodef_rtci.h"

class CSODefCalcBase : public CSODefRTCI {};
class CSODefCalcVehicle : public CSODefCalcBase {};

class CSODefCadBase : public CSODefRTCI {};
class CSODefCadVehicle : public CSODefCadBase {};
