// The truck as separate part layers with one placement matrix each, its block-reference view, its
// dimension shapes and its hit test.
#include "geometry/box2d.h"
#include "vehicles/cad/cad_truck.h"
#include "vehicles/cad/dimension_shapes.h"
#include "vehicles/library/drawing_numbers.h"
#include "vehicles/library/entity_ref.h"

namespace {

constexpr int kBodySymbol = 50;
constexpr int kSecondBodySymbol = 100;
constexpr int kFrontWheelSymbol = 60;
constexpr int kRearWheelSymbol = 80;

}  // namespace

bool CSODefCadTruck::AddSteeredWheelLayers(int, CCadBlockList& out) const {
    return AddPlanWheelLayers(Data().m_wheelsA.sets, out) && AddPlanWheelLayers(Data().m_wheelsC.sets, out);
}

bool CSODefCadTruck::GetLayerDrawings(CCadBlockList& out) const {
    out.clear();
    switch (CurrentMode()) {
        case 4:
            return GetBlockSetLayers(out);
        case 1:
            return AddPlanGroupLayers(0, out);
        case 3: {
            CBlockDescriptor fill;
            CBlockDescriptor details;
            CBlockDescriptor extra;
            CBlockDescriptor outline;
            DrawSideFill(fill);
            if (!DrawSideDetails(0, details, false)) {
                return false;
            }
            DrawSideExtraLayer(0, extra);
            if (!DrawSideOutline(0, outline, false)) {
                return false;
            }
            auto body = std::make_shared<CBlockDescriptor>();
            for (CBlockDescriptor* layer : {&fill, &details, &extra, &outline}) {
                body->AppendMoved(std::move(*layer));
            }
            out.push_back(body);
            AddCouplingDeviceLayer(0, out);
            AddSideWheelLayers(0, out);
            return true;
        }
        default:
            return true;
    }
}

bool CSODefCadTruck::GetPartMatrices(std::vector<CMatrix3D>& out) const {
    out.clear();
    const int mode = CurrentMode();
    const STruckPose& pose = Truck().GetTruckPose();
    out.push_back(pose.body);
    if (HasCouplingDevice(0, 0)) {
        out.push_back(pose.body * GetCouplingMatrix());
    }
    if (mode == CSODefAttrVehicle::kDisplayModeSide) {
        if (IsActive(style_key::kWheels)) {
            for (const CMatrix3D& axle : pose.axles) {
                out.push_back(pose.body * axle);
            }
        }
        return true;
    }
    if (mode == CSODefAttrVehicle::kDisplayModeAlternate || IsActive(style_key::kWheels)) {
        out.insert(out.end(), pose.frontWheels.begin(), pose.frontWheels.end());
        out.insert(out.end(), pose.rearWheels.begin(), pose.rearWheels.end());
    }
    return true;
}

bool CSODefCadTruck::GetBlockSetLayers(CCadBlockList& out) const {
    const CVehHandle handle = VehicleData().m_objectInfo.Handle;
    const SCadStyle pen = Style(style_key::kBlockSet);
    const CSODefDrawingStore& store = VehicleData().m_drawings;
    auto body = NewLayer(out);
    for (int element : {kBodySymbol, kSecondBodySymbol}) {
        if (element == kSecondBodySymbol && !store.Contains(element, -1)) {
            continue;
        }
        // A symbol may be drawn by another library object, placed by the element's own matrix. A
        // GUID handle (an id from 1000000 on) cannot be named that way; the truck's own symbol stands in.
        const SSODefDrawingElem& stored = store.Find(element, drawing_view::kBlockSet);
        const std::uint32_t linked = stored.value;
        if (linked != 0 && linked < CVehHandle::kFirstGuidId) {
            body->AddInsertMatrix(stored.matrix,
                                  CSODefEntityRef(CVehHandle(linked), element, drawing_view::kBlockSet),
                                  std::string(), pen);
        } else {
            body->AddInsertMatrix(CMatrix3D(), CSODefEntityRef(handle, element, drawing_view::kBlockSet),
                                  std::string(), pen);
        }
    }
    if (HasCouplingDevice(CSODefAttrVehicle::kDisplayModeAlternate, 0)) {
        NewLayer(out)->AddInsert(CQM2DLocation(0.0, 0.0, 0.0),
                                 CSODefEntityRef(handle, m_device.symbol, drawing_view::kBlockSet),
                                 std::string(), pen, 1.0);
    }
    // The wheels of list 3 carry on from what list 1 found.
    SWheelSymbolMemory memory{kFrontWheelSymbol, 1.0};
    const STruckPose& pose = Truck().GetTruckPose();
    AddWheelSymbolLayers(kFrontWheelSymbol, Data().m_wheelsA.sets, pose.frontWheels.size(), memory, out);
    AddWheelSymbolLayers(kRearWheelSymbol, Data().m_wheelsC.sets, pose.rearWheels.size(), memory, out);
    return true;
}

bool CSODefCadTruck::GetContourGroup(int, int& g) const {
    g = 0;
    return true;
}

bool CSODefCadTruck::BuildWheelShape(int, double margin, SPartShape& out) const {
    out.shape = CBlockDescriptor();
    BuildWheelFootprintShape(margin, Data().m_wheelsB.sets, out);
    BuildWheelTurningShapes(margin, Data().m_wheelsA.sets, out);
    BuildWheelTurningShapes(margin, Data().m_wheelsC.sets, out);
    return true;
}

bool CSODefCadTruck::IsPointInside(const CQM2DPoint& point) const {
    SBox2D box{CPoint2D(0.0, 0.0), CPoint2D(0.0, 0.0)};
    SBox2D extent;
    if (VehicleData().m_drawings.Contains(1, drawing_view::kOutline) &&
        VehicleData().m_drawings.Find(1, drawing_view::kOutline).GetExtent2D(extent)) {
        box = extent;
    }
    return IsInPlacedBox(box, Body(), point);
}
