// TCSODefCalcAircraft: what the airplane and the helicopter calculations share. Each is built from a
// data object and an attribute object of its kind (or an embedded default attribute object), poses a
// body, a guide point and a turn centre on the line x = 0 of the body frame, and reports that pose
// through the same slots: the part matrices (0 and 1 the body, 2 the guide point), the location and
// the part transform of the body, the answers to the questions every kind is asked, and a copy of
// the pose for a chain whose step one unit refuses.
//
// TData and TAttr are the kind's data and attribute classes; TPose its pose record, whose members
// body, guideMatrix and turnCentre are read here. The kind adds its own constructor (calc_kind.h),
// which runs its construction steps once the members are set, and the rest of its slots.
#pragma once

#include <memory>
#include <vector>

#include "geometry/matrix3d.h"
#include "vehicles/calc/calc_kind.h"
#include "vehicles/library/data_vehicle.h"

template <typename TData, typename TAttr, typename TPose>
class TCSODefCalcAircraft : public TSODefCalcKind<TData, TAttr> {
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
                return CSODefCalcVehicle::GetIdentityMatrix();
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
        transform.part = this->m_coupling.unitCode;
        transform.matrix = m_pose.body;
        transform.centre = m_pose.turnCentre;
        out.push_back(transform);
        return true;
    }

protected:
    TCSODefCalcAircraft(const TData& data, const TSODefGivenAttr<TAttr>& given)
        : TSODefCalcKind<TData, TAttr>(data, given) {}

    // The steering wheelbase (value code 5 of the vehicle).
    double Wheelbase() const {
        return this->m_pData->GetValue(vehicle_value::kSteeringWheelbase, vehicle_part::kSingleVehicle);
    }

    TPose m_pose;
};
