// TCSODefCalcAircraft: what the airplane and the helicopter calculations share. Each is built from a
// data object and an attribute object of its kind (or an embedded default attribute object), poses a
// body, a guide point and a turn centre on the line x = 0 of the body frame, and reports that pose
// through the same slots: the part matrices (0 and 1 the body, 2 the guide point), the location and
// the part transform of the body, the answers to the questions every kind is asked, and a copy of
// the pose for a chain whose step one unit refuses.
//
// TData and TAttr are the kind's data and attribute classes; TPose its pose record, whose members
// body, guideMatrix and turnCentre are read here. The kind adds its own constructors, which run its
// construction steps once the members are set, and the rest of its slots.
#pragma once

#include <memory>
#include <vector>

#include "geometry/matrix3d.h"
#include "vehicles/calc/calc_vehicle.h"
#include "vehicles/library/data_vehicle.h"

template <typename TData, typename TAttr, typename TPose>
class TCSODefCalcAircraft : private TSODefOwnAttr<TAttr>, public CSODefCalcVehicle {
public:
    // The pose alone: what else the kind keeps about its last request (why it was refused) stays.
    std::unique_ptr<CKeptPose> KeepPose() override { return std::make_unique<TKeptMembers<TPose>>(m_pose); }
    const CMatrix3D& GetPartMatrix(int type) override {
        switch (type) {
            case 0:
            case 1:
                return m_pose.body;
            case 2:
                return m_pose.guideMatrix;
            default:
                return GetIdentityMatrix();
        }
    }
    bool GetLocation(int, SPartLocation& out) override {
        out.location.SetFromMatrix(m_pose.body);
        out.centre = m_pose.turnCentre;
        return true;
    }
    bool QueryInfo(SCalcQuery& query) override {
        switch (query.what) {
            case SCalcQuery::kRearMostPart:
                query.unitCode = vehicle_part::kSingleVehicle;
                return true;
            case SCalcQuery::kUnitByCode:
                query.calc = this;
                return true;
            case SCalcQuery::kFrontAxleX:
                query.value = Wheelbase();
                return true;
            default:
                return false;
        }
    }
    bool GetPartTransforms(std::vector<SPartTransform>& out) override {
        SPartTransform transform;
        transform.part = m_coupling.unitCode;
        transform.matrix = m_pose.body;
        transform.centre = m_pose.turnCentre;
        out.push_back(transform);
        return true;
    }

protected:
    // attr null: the object's own default attribute object, which the calculation may change; else
    // the caller's, changed only through mod (null for a read-only one).
    TCSODefCalcAircraft(const TData& data, const TAttr* attr, TAttr* mod)
        : CSODefCalcVehicle(data, attr ? *attr : this->m_defaultAttr, attr ? mod : &this->m_defaultAttr),
          m_pData(&data),
          m_pAttr(attr ? attr : &this->m_defaultAttr),
          m_pAttrMod(attr ? mod : &this->m_defaultAttr) {}

    // The steering wheelbase (value code 5 of the vehicle).
    double Wheelbase() const {
        return m_pData->GetValue(vehicle_value::kSteeringWheelbase, vehicle_part::kSingleVehicle);
    }

    const TData* m_pData;  // not owned
    const TAttr* m_pAttr;  // not owned unless it is the own default attribute object
    TAttr* m_pAttrMod;     // null for a read-only attribute object
    TPose m_pose;
};
