// What every kind of calculation (airplane, helicopter, truck, trailer, tow-bar, combination) keeps
// of what it is built from, and its three constructors in one.
//
// Every kind is built from a data object of its kind and one of: a preset number (the object then
// works on an attribute object of its own, which it may change, and applies that preset), the
// caller's attribute object read-only (kept, never changed, no preset), or the caller's attribute
// object to change (kept and changed; a fresh one receives preset 1). TSODefGivenAttr takes each of
// the three as its argument converts, so a kind has one constructor (data, given) that the
// calculation factory and the pages call with an int, a const or a non-const attribute object; the
// kind runs its construction steps with PresetOf(given) once its own members are set.
#pragma once

#include "vehicles/calc/calc_vehicle.h"

// The attribute object a calculation object makes for itself when it is given none (built with a
// preset). A kind holds it as a base listed before CSODefCalcVehicle, which keeps its address:
// bases are constructed in the order they are listed and every member only after them, so the
// object exists before CSODefCalcVehicle is built and outlives it.
template <class TAttr>
struct TSODefOwnAttr {
    TAttr m_defaultAttr;  // used when built with a preset
};

// One of the three things a kind is built with; each converts to it.
template <class TAttr>
struct TSODefGivenAttr {
    TSODefGivenAttr(int presetNumber) : preset(presetNumber) {}
    TSODefGivenAttr(const TAttr& readOnly) : attr(&readOnly) {}
    TSODefGivenAttr(TAttr& changeable) : attr(&changeable), modifiable(&changeable) {}

    const TAttr* attr = nullptr;  // the caller's; null: the object's own
    TAttr* modifiable = nullptr;  // the caller's to change; null when it may only be read
    int preset = 0;               // applied to the object's own
};

// TData and TAttr are the kind's data and attribute classes.
template <class TData, class TAttr>
class TSODefCalcKind : private TSODefOwnAttr<TAttr>, public CSODefCalcVehicle {
protected:
    TSODefCalcKind(const TData& data, const TSODefGivenAttr<TAttr>& given)
        : CSODefCalcVehicle(data, given.attr ? *given.attr : this->m_defaultAttr,
                            given.attr ? given.modifiable : &this->m_defaultAttr),
          m_pData(&data),
          m_pAttr(given.attr ? given.attr : &this->m_defaultAttr),
          m_pAttrMod(given.attr ? given.modifiable : &this->m_defaultAttr) {}

    // The preset the construction steps apply: the number given with no attribute object, preset 1
    // to a fresh attribute object given to change (PresetForGiven), none to a read-only one. A kind
    // asks before its steps enter anything into the attribute object. Applied once, there: the
    // factory that builds a kind applies none of its own.
    static int PresetOf(const TSODefGivenAttr<TAttr>& given) {
        if (given.attr == nullptr) {
            return given.preset;
        }
        return given.modifiable != nullptr ? PresetForGiven(*given.modifiable) : kNoPreset;
    }

    const TData* m_pData;  // not owned
    const TAttr* m_pAttr;  // not owned unless it is the own default attribute object
    TAttr* m_pAttrMod;     // null for a read-only attribute object
};
