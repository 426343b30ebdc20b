// The trailer as separate part layers with one placement matrix each, its block-reference view,
// its dimension shapes and its hit test.
#include "geometry/box2d.h"
#include "vehicles/cad/cad_trailer.h"
#include "vehicles/cad/dimension_shapes.h"
#include "vehicles/library/drawing_numbers.h"
#include "vehicles/library/entity_ref.h"

namespace {

constexpr int kBodySymbol = 50;
constexpr int kDrawbarSymbol = 51;
constexpr int kFirstWheelSymbol = 55;

}  // namespace

// Steered wheel layers come from the group's B wheel sets, one layer per set, and only when the
// wheel style is active.
bool CSODefCadTrailer::AddSteeredWheelLayers(int g, CCadBlockList& out) const {
    return AddPlanWheelLayers(Data().GetAxleGroup(g).wheelsB.sets, out);
}

// Rebuilds the part layers for the current display mode. The alternate mode hands over to the
// block-set layers, and any mode other than plan, side or alternate leaves the list empty and
// still succeeds. A failing group returns false and leaves the earlier groups' layers in the list.
bool CSODefCadTrailer::GetLayerDrawings(CCadBlockList& out) const {
    out.clear();
    const int mode = CurrentMode();
    if (mode == CSODefAttrVehicle::kDisplayModeAlternate) {
        return GetBlockSetLayers(out);
    }
    if (mode == CSODefAttrVehicle::kDisplayModePlan) {
        for (int g = 0; g < GroupCount(); ++g) {
            if (!AddPlanGroupLayers(g, out)) {
                return false;
            }
        }
        return true;
    }
    if (mode == CSODefAttrVehicle::kDisplayModeSide) {
        for (int g = 0; g < GroupCount(); ++g) {
            CBlockDescriptor bar;
            // The drawbar, when drawn, gets its own layer ahead of the group body, just as
            // GetPartMatrices puts the elevation matrix first for a group with a drawbar.
            if (DrawDrawbar(g, bar, false)) {
                *NewLayer(out) = bar;
            }
            auto groupBlock = std::make_shared<CBlockDescriptor>();
            CBlockDescriptor outline;
            CBlockDescriptor details;
            // Outline and details are required. The extra layer and the fill are optional and join
            // the same group layer only when drawn.
            if (!DrawSideOutline(g, outline, false) || !DrawSideDetails(g, details, false)) {
                return false;
            }
            groupBlock->AppendMoved(std::move(outline));
            groupBlock->AppendMoved(std::move(details));
            CBlockDescriptor scratch;
            if (DrawSideExtraLayer(g, scratch)) {
                groupBlock->AppendMoved(std::move(scratch));
            }
            // The block is reset so the fill draws into an empty block and not into what the move
            // left behind.
            scratch = CBlockDescriptor();
            if (DrawSideFill(g, scratch)) {
                groupBlock->AppendMoved(std::move(scratch));
            }
            out.push_back(groupBlock);
            // The group body is followed by its coupling device layer, if any, and then by one
            // layer per side wheel of the group.
            AddCouplingDeviceLayer(g, out);
            AddSideWheelLayers(g, out);
        }
    }
    return true;
}

// Lists one placement per part, group by group: the drawbar's elevation matrix, the group's plan
// matrix, the coupling device as plan times the coupling matrix, then the wheels. In the alternate
// mode the order and conditions are the ones GetBlockSetLayers uses, so each symbol layer there
// has a matrix in the same position.
bool CSODefCadTrailer::GetPartMatrices(std::vector<CMatrix3D>& out) const {
    out.clear();
    const int mode = CurrentMode();
    for (int g = 0; g < GroupCount(); ++g) {
        const SAxleGroupPose& pose = Group(g);
        const CMatrix3D& plan = pose.plan();
        // Side wheel layers are drawn unplaced, so each gets plan times its axle matrix. The plan
        // and alternate views use the pose's wheel matrices as they stand.
        if (mode == CSODefAttrVehicle::kDisplayModeSide) {
            if (HasDrawbar(g)) {
                out.push_back(pose.elevation());
            }
            out.push_back(plan);
            if (HasCouplingDevice(0, g)) {
                out.push_back(plan * GetCouplingMatrix());
            }
            if (IsActive(style_key::kWheels)) {
                for (const CMatrix3D& axle : pose.axles) {
                    out.push_back(plan * axle);
                }
            }
            continue;
        }
        if (mode == CSODefAttrVehicle::kDisplayModeAlternate && HasDrawbar(g)) {
            out.push_back(pose.elevation());
        }
        out.push_back(plan);
        if (HasCouplingDevice(0, g)) {
            out.push_back(plan * GetCouplingMatrix());
        }
        // The alternate view always lists wheel matrices, because its symbol layers are added
        // whatever the wheel style.
        if (mode == CSODefAttrVehicle::kDisplayModeAlternate || IsActive(style_key::kWheels)) {
            out.insert(out.end(), pose.wheels().begin(), pose.wheels().end());
        }
    }
    return true;
}

bool CSODefCadTrailer::GetBlockSetLayers(CCadBlockList& out) const {
    // Every layer is one block-set insert at the identity matrix, so its position comes only from
    // the part matrix at the same index.
    const CVehHandle handle = VehicleData().m_objectInfo.Handle;
    const SCadStyle pen = Style(style_key::kBlockSet);
    const auto insertMatrix = [&](int element) {
        NewLayer(out)->AddInsertMatrix(CMatrix3D(), CSODefEntityRef(handle, element, drawing_view::kBlockSet),
                                       std::string(), pen);
    };
    for (int g = 0; g < GroupCount(); ++g) {
        if (HasDrawbar(g)) {
            insertMatrix(Element(g, kDrawbarSymbol));
        }
        insertMatrix(Element(g, kBodySymbol));
        if (HasCouplingDevice(CSODefAttrVehicle::kDisplayModeAlternate, g)) {
            insertMatrix(Element(g, m_device.symbol));
        }
        // Each group starts remembering no symbol.
        SWheelSymbolMemory memory;
        // One symbol layer is added per wheel matrix of the pose, numbered from the group's first
        // wheel symbol. Wheels past the stored B sets count as lying at y = 0.
        AddWheelSymbolLayers(Element(g, kFirstWheelSymbol), Data().GetAxleGroup(g).wheelsB.sets,
                             Group(g).wheels().size(), memory, out);
    }
    return true;
}

// Only the last group is offered for the contour: g is always set to it, and the call succeeds
// when the part's low four bits name it. With three groups, part 0x12 gives g = 2 and true, while
// part 0x11 gives false.
bool CSODefCadTrailer::GetContourGroup(int part, int& g) const {
    g = GroupCount() - 1;
    return (part & 0xF) == g;
}

bool CSODefCadTrailer::BuildWheelShape(int part, double margin, SPartShape& out) const {
    // The low four bits pick the group, clamped to the last one, so with two groups part 0x7 uses
    // group 1.
    int g = part & 0xF;
    if (g >= GroupCount()) {
        g = GroupCount() - 1;
    }
    out.shape = CBlockDescriptor();
    BuildWheelFootprintShape(margin, Data().GetAxleGroup(g).wheelsA.sets, out);
    BuildWheelTurningShapes(margin, Data().GetAxleGroup(g).wheelsB.sets, out);
    // Footprints come from the A sets and turning shapes from the B sets, and the call fails when
    // neither adds anything.
    return !out.shape.IsEmpty();
}

bool CSODefCadTrailer::IsPointInside(const CQM2DPoint& point) const {
    if (GroupCount() == 0) {
        return false;
    }
    SBox2D box{CPoint2D(0.0, 0.0), CPoint2D(0.0, 0.0)};
    // A group without a stored outline, or whose outline gives no extent, adds nothing to the box.
    for (int g = 0; g < GroupCount(); ++g) {
        SBox2D extent;
        if (VehicleData().m_drawings.Contains(Element(g, 1), drawing_view::kOutline) &&
            VehicleData().m_drawings.Find(Element(g, 1), drawing_view::kOutline).GetExtent2D(extent)) {
            box.Union(extent);
        }
    }
    // The combined box is placed by the last group's plan matrix alone before the point is tested
    // against it.
    return IsInPlacedBox(box, Group(GroupCount() - 1).plan(), point);
}
