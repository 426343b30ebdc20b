// A small vehicle calculation for the tests of the shared calculation services: it answers the
// slots the services call (parameter values and records, the info query, the gear-point and
// surface slots, the side-view step) from fields the test sets, and nothing else.
#pragma once

#include <vector>

#include "geometry/radius_segments.h"
#include "vehicles/calc/calc_vehicle.h"
#include "vehicles/library/attr_truck_trailer.h"
#include "vehicles/library/data_truck.h"

class CTestVehicle : public CSODefCalcVehicle {
public:
    CTestVehicle(const CSODefDataTruck& data, const CSODefAttrTruckAndTrailer& attr,
                 CSODefAttrTruckAndTrailer* modifiable)
        : CSODefCalcVehicle(data, attr, modifiable) {}

    int GetClassID() const override { return 9016; }
    const char* GetClassName() const override { return "CTestVehicle"; }
    void ApplyPreset(int preset) override { presetApplied = preset; }
    bool BuildAttributeList(int) override { return false; }

    bool PlaceAtLocation(const CQM2DLocation&, const CQM2DPoint&, int, SSteeringInput&) override {
        return false;
    }
    bool PlaceWithDirection(bool, const CQM2DLocation&, SSteeringInput&) override { return false; }
    bool FollowPointPath(SPathFollowRequest&) override { return false; }
    void ApplyTransform(const CMatrix3D&) override {}
    std::unique_ptr<CKeptPose> KeepPose() override {
        return std::make_unique<TKeptMembers<CQM2DLocation>>(frontAxle);
    }
    bool GetSteeringState(SSteeringState&) override { return false; }
    bool ReadPose(CSODefArchive&, int) override { return false; }
    bool WritePose(CSODefArchive&) override { return false; }
    const CMatrix3D& GetPartMatrix(int) override { return m_body; }
    bool GetLocation(int, SPartLocation&) override { return false; }
    bool GetPose(int, SPartPose&) override { return false; }
    bool GetDimensionPoints(SCadPlacementRequest&) override { return false; }
    bool GetPartTransforms(std::vector<SPartTransform>&) override { return false; }

    // Tests every gear point in order and stops at the first refused one.
    bool CheckGearPoints(IPlacementRequest& request, const CMatrix3D&) override {
        for (const CPoint2D& point : gearPoints) {
            ++pointsTested;
            if (!request.TestPoint(point)) {
                return false;
            }
        }
        return true;
    }
    bool PlaceOnSurface(IPlacementRequest& request, double defaultHeight, const CMatrix3D&) override {
        std::vector<SSurfaceHeight> heights;
        return FillSurfaceHeights(heights, request, gearPoints, defaultHeight, nullptr);
    }
    bool QueryInfo(SCalcQuery& query) override {
        if (!answersQueries) {
            return false;
        }
        switch (query.what) {
            case SCalcQuery::kRearMostPart:
                query.unitCode = rearMostPart;
                return true;
            case SCalcQuery::kFrontAxleX:
                query.value = frontAxleX;
                return true;
            default:
                return false;
        }
    }
    bool GetParamRecords(std::vector<SParamRecord>& out) override {
        out.insert(out.end(), records.begin(), records.end());
        return true;
    }
    bool GetParamValues(std::vector<SParamRecord>& out) override {
        ++valueFills;
        out.insert(out.end(), values.begin(), values.end());
        return true;
    }
    using CSODefCalcVehicle::GetParamRecords;
    using CSODefCalcVehicle::GetParamValues;
    // Stands the front-most axle on the profile at the position's distance.
    bool FollowPathStep(SPathPosition& position) override {
        bool clamped = false;
        CQM2DLocation at;
        if (stepFails || !position.path ||
            !position.path->GetLocationAt(0.0, position.distance, at, clamped)) {
            return false;
        }
        frontAxle = at;
        return true;
    }

    std::vector<SParamRecord> records;
    std::vector<SParamRecord> values;
    int valueFills = 0;
    std::vector<CPoint2D> gearPoints;
    int pointsTested = 0;
    bool answersQueries = true;
    int rearMostPart = 16;
    double frontAxleX = 0.0;
    CQM2DLocation frontAxle;
    bool stepFails = false;
    int presetApplied = -1;

private:
    CMatrix3D m_body;
};

// A placement request that answers from fields the test sets.
class CTestPlacementRequest : public IPlacementRequest {
public:
    void GetHeights(const std::vector<CPoint2D>& points, std::vector<SSurfaceHeight>& out) override {
        out = heights;
        out.resize(points.size());
    }
    bool TestPoint(const CPoint2D& point) override { return point.x < refuseFromX; }
    bool IsSkipped() override { return skipped; }

    std::vector<SSurfaceHeight> heights;
    double refuseFromX = 1e9;
    bool skipped = false;
};
