// The drawing factories: one static instance per vehicle kind, registered in the drawing registry
// under the class id of the calculation object it draws. A kind is added with its header and one
// line below.
#include "vehicles/cad/cad_airplane.h"
#include "vehicles/library/factory_registry.h"

namespace {

template <class TCad, class TCalc>
class TCadFactory : public TCSODefCadFactoryInstance<TCad, TCalc> {
public:
    TCadFactory() : TCSODefCadFactoryInstance<TCad, TCalc>(TCalc::kClassId) {}
};

struct CSODefCadAirplaneFactory : TCadFactory<CSODefCadAirplane, CSODefCalcAirplane> {
} g_cadAirplaneFactory;

}  // namespace
