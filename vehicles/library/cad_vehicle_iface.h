// The interfaces of a vehicle drawing object as the rest of the system calls it: the eleven slots of
// CSODefCadVehicleIface and the shape source of the swept envelope, ISim5EnvelopeCallb.
//
// The records and classes the path and envelope slots take (SPartShape, CSim5Envelope, the path
// context) belong to the modules above the library; the slots only name them.
#pragma once

#include <memory>
#include <vector>

#include "geometry/block_descriptor.h"
#include "geometry/cad_with_attr.h"
#include "geometry/matrix3d.h"
#include "geometry/point2d.h"

class CSim5Envelope;
class CSODefCadPathContext;
class CSODefCadVehicle;
class CSODefSxeUserData;
struct SPartShape;

using TCadBlockList = std::vector<std::shared_ptr<CBlockDescriptor>>;

// The shape source of the swept envelope (CSim5Envelope::DoEnvelope).
class ISim5EnvelopeCallb {
public:
    virtual ~ISim5EnvelopeCallb() = default;
    // Fills the shape of one part; false skips the part. The envelope may be null.
    virtual bool GetPartShape(const int& part, const CSODefSxeUserData& request,
                              const CSim5Envelope* envelope, SPartShape& out) = 0;
};

// Slots answer bool (true = done) and write through their reference arguments. Every kind draws its
// own slots 0 to 3, 5 and 6; until a kind does, they answer false and draw nothing. Slots 4 and 7 are
// false unless the kind draws them (the airplane does); slots 8 to 10 share one body for all kinds
// (CSODefCadVehicle).
class CSODefCadVehicleIface {
public:
    virtual ~CSODefCadVehicleIface() = default;

    // 0: one drawing per layer group of the posed vehicle; pairs index by index with slot 1.
    virtual bool GetLayerDrawings(TCadBlockList& drawings) const {
        (void)drawings;
        return false;
    }
    // 1: the body matrix, then one matrix per part or axle.
    virtual bool GetPartMatrices(std::vector<CMatrix3D>& matrices) const {
        (void)matrices;
        return false;
    }
    // 2: the view of the attribute object's display mode (expand: copy stored drawings instead of
    // referencing them). Nothing drawn (true) unless the attribute object is ready to draw.
    virtual bool DrawView(CBlockDescriptor& target, bool expand) const {
        (void)target;
        (void)expand;
        return false;
    }
    // 3: as slot 2 with everything the kind adds to a full view.
    virtual bool DrawFullView(CBlockDescriptor& target, bool expand) const {
        (void)target;
        (void)expand;
        return false;
    }
    // 4: the polygon of the stored outline drawing.
    virtual bool GetOutlinePolygon(std::vector<CPoint2D>& points) const {
        (void)points;
        return false;
    }
    // 5: the outline alone, placed by the body matrix.
    virtual bool DrawOutline(CBlockDescriptor& target) const {
        (void)target;
        return false;
    }
    // 6: the shape of the dimension or clearance part the entry's code names, for the part code.
    // It has the signature of ISim5EnvelopeCallb::GetPartShape, so one body in a kind answers both.
    virtual bool GetPartShape(const int& part, const CSODefSxeUserData& entry, const CSim5Envelope* envelope,
                              SPartShape& out) {
        (void)part;
        (void)entry;
        (void)envelope;
        (void)out;
        return false;
    }
    // 7: the clearance zone of the entry along the context's placements of one step.
    virtual bool DrawClearanceZone(CSODefCadPathContext& context, const CSODefSxeUserData& entry, int step,
                                   std::vector<CCadAreaWithAttrPtr>& out) {
        (void)context;
        (void)entry;
        (void)step;
        (void)out;
        return false;
    }
    // 8: the area the entry's parts sweep over the envelope's poses.
    virtual bool DrawSweptArea(const CSim5Envelope& envelope, const CSODefSxeUserData& entry,
                               std::vector<CCadAreaWithAttrPtr>& out) = 0;
    // 9: the traced paths of the entry's points over the context's placements of one step.
    virtual bool GetPolylines(CSODefCadPathContext& context, const CSODefSxeUserData& entry, unsigned step,
                              std::vector<CCadPolyLineWithAttrPtr>& out) = 0;
    // 10: gives the areas and polylines the entry's display attributes.
    virtual bool ApplyStyles(const CSODefSxeUserData& entry, std::vector<CCadAreaWithAttrPtr>& areas,
                             std::vector<CCadPolyLineWithAttrPtr>& polylines) = 0;
};

// The shared bodies of slots 8 to 10. They need the envelope and path code above the library, so the
// drawing module installs them at start-up (vehicles/cad/cad_path_slots.cpp); a slot whose body is
// not installed answers false and draws nothing.
struct SCadVehiclePathSlots {
    bool (*drawSweptArea)(CSODefCadVehicle& cad, const CSim5Envelope& envelope,
                          const CSODefSxeUserData& entry, std::vector<CCadAreaWithAttrPtr>& out) = nullptr;
    bool (*getPolylines)(CSODefCadVehicle& cad, CSODefCadPathContext& context, const CSODefSxeUserData& entry,
                         unsigned step, std::vector<CCadPolyLineWithAttrPtr>& out) = nullptr;
    bool (*applyStyles)(const CSODefSxeUserData& entry, std::vector<CCadAreaWithAttrPtr>& areas,
                        std::vector<CCadPolyLineWithAttrPtr>& polylines) = nullptr;
};

SCadVehiclePathSlots& GetCadVehiclePathSlots();
