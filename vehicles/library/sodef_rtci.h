// CSODefRTCI: run-time class information of every vehicle-definition class: a small integer class
// id and the class's own name.
//
// Each vehicle kind exists in four roles (data, computation, drawing, attribute), each a class with
// its own id. A stored definition carries its data class id; the computation factory is found by the
// data class id and the drawing factory by the computation class id.
#pragma once

class CSODefRTCI {
public:
    virtual ~CSODefRTCI() = default;
    virtual int GetClassID() const = 0;
    virtual const char* GetClassName() const = 0;
};

// Class ids. They are stored in definitions and must never change.
namespace sodef_class_id {
// Data classes
constexpr int kDataCombination = 5;
constexpr int kDataAirplane = 6;
constexpr int kDataTruck = 15;
constexpr int kDataTrailer = 20;
constexpr int kDataHelicopter = 56;
constexpr int kDataTowbar = 70;
// Computation classes
constexpr int kCalcAirplane = 7;
constexpr int kCalcCombination = 13;
constexpr int kCalcTruck = 16;
constexpr int kCalcTrailer = 21;
constexpr int kCalcHelicopter = 57;
constexpr int kCalcTowbar = 71;
// Drawing classes
constexpr int kCadAirplane = 8;
constexpr int kCadTruck = 18;
constexpr int kCadTrailer = 22;
constexpr int kCadCombination = 24;
constexpr int kCadHelicopter = 58;
constexpr int kCadTowbar = 72;
// Attribute classes (17 is shared by truck, trailer and tow-bar)
constexpr int kAttrAirplane = 9;
constexpr int kAttrCombination = 14;
constexpr int kAttrTruckAndTrailer = 17;
constexpr int kAttrHelicopter = 59;
}  // namespace sodef_class_id
