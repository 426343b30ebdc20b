// The drawing factories of the ground vehicles, registered for this test program: the service view
// makes each vehicle's drawing through the drawing registry.
#include "vehicles/cad/cad_combination.h"
#include "vehicles/cad/cad_towbar.h"
#include "vehicles/cad/cad_trailer.h"
#include "vehicles/cad/cad_truck.h"
#include "vehicles/library/factory_registry.h"

namespace {

TCSODefCadFactoryInstance<CSODefCadTruck, CSODefCalcTruck> truckFactory(CSODefCalcTruck::kClassId);
TCSODefCadFactoryInstance<CSODefCadTrailer, CSODefCalcTrailer> trailerFactory(CSODefCalcTrailer::kClassId);
TCSODefCadFactoryInstance<CSODefCadTowbar, CSODefCalcTowbar> towbarFactory(CSODefCalcTowbar::kClassId);
TCSODefCadFactoryInstance<CSODefCadCombination, CSODefCalcCombination> combinationFactory(
    CSODefCalcCombination::kClassId);

}  // namespace
