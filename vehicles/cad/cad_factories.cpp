// The drawing factories: one static instance per vehicle kind, registered in the drawing registry
// under the class id of the calculation object it draws. A kind is added with its header and one
// line below.
#include "vehicles/cad/cad_airplane.h"
#include "vehicles/cad/cad_combination.h"
#include "vehicles/cad/cad_helicopter.h"
#include "vehicles/cad/cad_towbar.h"
#include "vehicles/cad/cad_trailer.h"
#include "vehicles/cad/cad_truck.h"
#include "vehicles/library/factory_registry.h"

namespace {

template <class TCad, class TCalc>
class TCadFactory : public TCSODefCadFactoryInstance<TCad, TCalc> {
public:
    TCadFactory() : TCSODefCadFactoryInstance<TCad, TCalc>(TCalc::kClassId) {}
};

struct CSODefCadAirplaneFactory : TCadFactory<CSODefCadAirplane, CSODefCalcAirplane> {
} g_cadAirplaneFactory;
struct CSODefCadHelicopterFactory : TCadFactory<CSODefCadHelicopter, CSODefCalcHelicopter> {
} g_cadHelicopterFactory;
struct CSODefCadTruckFactory : TCadFactory<CSODefCadTruck, CSODefCalcTruck> {
} g_cadTruckFactory;
struct CSODefCadTrailerFactory : TCadFactory<CSODefCadTrailer, CSODefCalcTrailer> {
} g_cadTrailerFactory;
struct CSODefCadTowbarFactory : TCadFactory<CSODefCadTowbar, CSODefCalcTowbar> {
} g_cadTowbarFactory;
struct CSODefCadCombinationFactory : TCadFactory<CSODefCadCombination, CSODefCalcCombination> {
} g_cadCombinationFactory;

}  // namespace
