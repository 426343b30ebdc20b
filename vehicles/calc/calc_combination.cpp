#include "vehicles/calc/calc_combination.h"

#include <iterator>
#include <memory>
#include <vector>

#include "geometry/list_walk.h"
#include "geometry/qm_angles.h"
#include "vehicles/calc/calc_factory.h"
#include "vehicles/library/factory_registry.h"

namespace {

constexpr std::uint64_t kAirplaneFlag = 0x1;

// Hands out only complete chains: a combination of which a unit could not be built is no
// calculation at all, as its owner would otherwise pose and draw the units around the gap.
struct CSODefCalcCombinationFactory
    : TCSODefCalcFactoryInstance<CSODefCalcCombination, CSODefDataCombination, CSODefAttrCombination> {
    using Base =
        TCSODefCalcFactoryInstance<CSODefCalcCombination, CSODefDataCombination, CSODefAttrCombination>;

    CSODefCalcCombinationFactory() : Base(5) {}

    std::unique_ptr<CSODefCalcBase> Create(const CSODefDataBase& data, int preset) override {
        return IfComplete(Base::Create(data, preset));
    }
    std::unique_ptr<CSODefCalcBase> Create(const CSODefDataBase& data, const CSODefAttrBase& attr) override {
        return IfComplete(Base::Create(data, attr));
    }
    std::unique_ptr<CSODefCalcBase> Create(const CSODefDataBase& data, CSODefAttrBase& attr) override {
        return IfComplete(Base::Create(data, attr));
    }

private:
    static std::unique_ptr<CSODefCalcBase> IfComplete(std::unique_ptr<CSODefCalcBase> calc) {
        const auto* combination = dynamic_cast<const CSODefCalcCombination*>(calc.get());
        return combination != nullptr && combination->IsComplete() ? std::move(calc) : nullptr;
    }
};
CSODefCalcCombinationFactory g_combinationFactory;

bool HasInfoBit0(const CSODefCalcVehicle& unit) {
    return (unit.GetData().m_objectInfo.Flags & kAirplaneFlag) != 0;
}

// A unit built through factory slot 0 with a preset: the unit brings its own attribute object.
std::unique_ptr<CSODefCalcVehicle> MakeWithPreset(const CSODefDataBase& data, int preset) {
    ISODefCalcFactoryInstance* factory = FindFactory(GetCalcFactoryRegistry(), data.GetClassID());
    if (factory == nullptr) {
        return nullptr;
    }
    std::unique_ptr<CSODefCalcBase> object = factory->Create(data, preset);
    if (auto* vehicle = dynamic_cast<CSODefCalcVehicle*>(object.get())) {
        static_cast<void>(object.release());  // the returned pointer owns it now
        return std::unique_ptr<CSODefCalcVehicle>(vehicle);
    }
    return nullptr;
}

// The poses of a chain's units, put back together.
class CKeptChain final : public CKeptPose {
public:
    explicit CKeptChain(const std::vector<std::shared_ptr<CSODefCalcVehicle>>& units) {
        m_units.reserve(units.size());
        for (const std::shared_ptr<CSODefCalcVehicle>& unit : units) {
            m_units.push_back(unit->KeepPose());
        }
    }
    void Restore() override {
        for (const std::unique_ptr<CKeptPose>& unit : m_units) {
            unit->Restore();
        }
    }

private:
    std::vector<std::unique_ptr<CKeptPose>> m_units;
};

// A step of the chain is all or nothing: when a unit refuses it (false), every unit is put back
// where it stood, so that no unit is left hanging off one that did not move.
template <typename TStep>
bool StepWhole(const std::vector<std::shared_ptr<CSODefCalcVehicle>>& units, TStep step) {
    CKeptChain kept(units);
    if (step()) {
        return true;
    }
    kept.Restore();
    return false;
}

}  // namespace

// --- Construction ------------------------------------------------------------------------------------

CSODefCalcCombination::CSODefCalcCombination(const CSODefDataCombination& data,
                                             const TSODefGivenAttr<CSODefAttrCombination>& given)
    : TSODefCalcKind(data, given) {
    Initialise(PresetOf(given));
}

void CSODefCalcCombination::Initialise(int preset) {
    BuildUnits();
    if (preset != kNoPreset) {
        ApplyPreset(preset);
    }
    SetOwnGuideDefaults(kGuideCode, kReferenceCode);
    PlaceChain(CMatrix3D(), CPoint3D(), vehicle_part::kSingleVehicle, {}, {});
}

void CSODefCalcCombination::BuildUnits() {
    m_units.clear();
    m_complete = true;
    const int count = m_pData->CountUnits(false);
    for (int n = 0; n < count; ++n) {
        std::unique_ptr<CSODefCalcVehicle> unit = MakeUnit(n);
        if (!unit) {
            // A chain with a unit left out would couple its neighbours to each other: there is no
            // chain at all.
            m_units.clear();
            m_complete = false;
            return;
        }
        CSODefCalcVehicle* previous = LastUnit();
        SCalcCoupling coupling;
        coupling.unitCode = 16 * (static_cast<int>(m_units.size()) + 1);
        coupling.front = previous;
        unit->SetCoupling(coupling);
        if (previous != nullptr) {
            SCalcCoupling previousCoupling = previous->GetCoupling();
            previousCoupling.rear = unit.get();
            previous->SetCoupling(previousCoupling);
        }
        m_units.push_back(std::move(unit));
    }
}

std::unique_ptr<CSODefCalcVehicle> CSODefCalcCombination::MakeUnit(int n) {
    const CSODefDataVehicle* data = m_pData->GetUnit(n);
    if (data == nullptr) {
        return nullptr;
    }
    if (data->HasCapability(vehicle_capability::kAirplane)) {
        if (m_pAttrMod != nullptr) {
            return MakeCalcVehicleAttrRef(*data, m_pAttrMod->GetEmbedded());
        }
        if (m_pAttr->HasEmbedded()) {
            return MakeCalcVehicleAttrCopy(*data, *m_pAttr->GetEmbeddedPtr());
        }
        // No airplane attributes to read: the unit brings its own, with the first preset.
        return MakeWithPreset(*data, 1);
    }
    if (m_pAttrMod != nullptr) {
        return MakeCalcVehicleAttrRef(*data, *m_pAttrMod);
    }
    return MakeCalcVehicleAttrCopy(*data, *m_pAttr);
}

const std::shared_ptr<CSODefCalcVehicle>& CSODefCalcCombination::FindUnitByCode(int code) const {
    static const std::shared_ptr<CSODefCalcVehicle> none;
    for (const std::shared_ptr<CSODefCalcVehicle>& unit : m_units) {
        if ((unit->GetCoupling().unitCode & 0xFFF0) == (code & 0xFFF0)) {
            return unit;
        }
    }
    return none;
}

CSODefCalcVehicle* CSODefCalcCombination::UnitOfCode(int code) const {
    const int index = code / 16 - 1;
    if (index < 0 || index >= static_cast<int>(m_units.size())) {
        return nullptr;
    }
    return m_units[static_cast<std::size_t>(index)].get();
}

// --- Placing the chain -------------------------------------------------------------------------------

bool CSODefCalcCombination::PlaceChain(const CMatrix3D& target, const CPoint3D& guidePoint, int part,
                                       const std::vector<CQMDiffAngle>& angles,
                                       const std::vector<CQM2DPoint>& centres) {
    if (m_units.empty()) {
        return false;
    }
    return StepWhole(m_units, [&] {
        SSteeringInput input(angles, centres);
        CMatrix3D hitch;
        CPoint3D coupling;
        CSODefCalcVehicle* previous = nullptr;
        for (const std::shared_ptr<CSODefCalcVehicle>& unit : m_units) {
            if (previous != nullptr) {
                const SSODefCoupling& front = unit->GetData().GetCoupling(true, vehicle_part::kSingleVehicle);
                coupling = ToPoint3D(front);
                hitch = previous->GetPartMatrix(4);
                if (input.HasAngle()) {
                    hitch.RotateZ(input.NextAngle().GetValue());
                }
            }
            CQM2DLocation location;
            location.SetFromMatrix(hitch);
            location.NormalizeHeading();
            unit->ClearUnplaced();
            if (!unit->PlaceAtLocation(location, CQM2DPoint(coupling.x, coupling.y),
                                       vehicle_part::kSingleVehicle, input)) {
                return false;
            }
            previous = unit.get();
        }

        SPartPose pose;
        if (!GetPose(part, pose)) {
            return false;
        }
        CMatrix3D guide = pose.plan;
        guide.Translate(guidePoint.x, guidePoint.y, guidePoint.z);
        guide.InvertRigid();
        ApplyTransform(target * guide);
        return true;
    });
}

bool CSODefCalcCombination::PlaceAtLocation(const CQM2DLocation& pose, const CQM2DPoint& guidePoint, int part,
                                            SSteeringInput& steering) {
    return PlaceChain(pose.GetMatrix(), CPoint3D(guidePoint.x, guidePoint.y, 0.0), part, steering.GetAngles(),
                      steering.GetCentres());
}

bool CSODefCalcCombination::PlaceWithDirection(bool forward, const CQM2DLocation& pose,
                                               SSteeringInput& steering) {
    std::vector<CQMDiffAngle> angles = steering.GetAngles();
    std::vector<CQM2DPoint> centres = steering.GetCentres();
    double angle = angles.empty() ? 0.0 : angles.front().GetValue();
    CQM2DPoint guidePoint = GetGuidePoint();
    if (!forward) {
        angle = WrapAngleTwoPi(-angle);
        for (CQM2DPoint& centre : centres) {
            centre.y = -centre.y;
        }
        for (CQMDiffAngle& each : angles) {
            each.SetRadians(-each.GetValue());
        }
        guidePoint.y = -guidePoint.y;
    }
    const CQM2DLocation reference(pose.GetPoint(), pose.heading - angle);
    return PlaceChain(reference.GetMatrix(), CPoint3D(guidePoint.x, guidePoint.y, 0.0), GetGuideUnitCode(),
                      angles, centres);
}

bool CSODefCalcCombination::FollowPointPath(SPathFollowRequest& request) {
    if (m_units.empty()) {
        request.outcome = EStepOutcome::kNoPathFollowing;
        return false;
    }
    // Each unit follows the place the one ahead hands on (from the rear: the one behind, after
    // which the one behind turns with it); a refused step hands back the request as it was asked,
    // but for the refusing unit's reason. A unit held at its limit is told for the whole chain.
    const SPathFollowRequest asked = request;
    request.outcome = EStepOutcome::kDone;
    bool held = false;
    const auto step = [&](CSODefCalcVehicle& unit) {
        unit.ClearUnplaced();
        if (!unit.FollowPointPath(request)) {
            return false;
        }
        held = held || request.outcome == EStepOutcome::kHeldAtLimit;
        return true;
    };
    const bool followed = StepWhole(m_units, [&] {
        if (!request.fromRear) {
            for (const std::shared_ptr<CSODefCalcVehicle>& unit : m_units) {
                if (!step(*unit)) {
                    return false;
                }
            }
            return true;
        }
        for (auto unit = m_units.rbegin(); unit != m_units.rend(); ++unit) {
            if (!step(**unit) ||
                (unit != m_units.rbegin() && !(*std::prev(unit))->TurnWithUnitAhead(request))) {
                return false;
            }
        }
        return true;
    });
    if (!followed) {
        const EStepOutcome outcome = request.outcome;
        request = asked;
        request.outcome = outcome;
    } else if (held) {
        request.outcome = EStepOutcome::kHeldAtLimit;
    }
    return followed;
}

void CSODefCalcCombination::ApplyTransform(const CMatrix3D& transform) {
    for (const std::shared_ptr<CSODefCalcVehicle>& unit : m_units) {
        unit->ClearUnplaced();
        unit->ApplyTransform(transform);
    }
}

std::unique_ptr<CKeptPose> CSODefCalcCombination::KeepPose() {
    return std::make_unique<CKeptChain>(m_units);
}

bool CSODefCalcCombination::GetSteeringState(SSteeringState& out) {
    if (m_units.empty()) {
        return false;
    }
    for (const std::shared_ptr<CSODefCalcVehicle>& unit : m_units) {
        if (!unit->GetSteeringState(out)) {
            return false;
        }
    }
    return true;
}

bool CSODefCalcCombination::RestorePose(const std::vector<SSavedPartPose>* saved) {
    if (m_units.empty()) {
        return false;
    }
    return StepWhole(m_units, [&] {
        for (const std::shared_ptr<CSODefCalcVehicle>& unit : m_units) {
            if (!unit->RestorePose(saved)) {
                return false;
            }
        }
        return true;
    });
}

bool CSODefCalcCombination::FollowPathStep(SPathPosition& position) {
    if (m_units.empty()) {
        return false;
    }
    const SPathPosition asked = position;  // the value each unit hands on goes back too
    const bool stepped = StepWhole(m_units, [&] {
        for (const std::shared_ptr<CSODefCalcVehicle>& unit : m_units) {
            if (!unit->FollowPathStep(position)) {
                return false;
            }
        }
        return true;
    });
    if (!stepped) {
        position = asked;
    }
    return stepped;
}

bool CSODefCalcCombination::SetPose(const CMatrix3D& pose) {
    if (m_units.empty()) {
        return false;
    }
    StraightenOnPose(CMatrix3D());
    ApplyTransform(pose);
    return true;
}

bool CSODefCalcCombination::ReadPose(CSODefArchive& in, int unused) {
    (void)in;
    (void)unused;
    return false;
}

bool CSODefCalcCombination::WritePose(CSODefArchive& out) {
    (void)out;
    return false;
}

// --- Reading -----------------------------------------------------------------------------------------

const CMatrix3D& CSODefCalcCombination::GetPartMatrix(int type) {
    switch (type) {
        case 0:
            return m_units.empty() ? GetIdentityMatrix() : FirstUnit()->GetPartMatrix(0);
        case 1:
        case 2: {
            CSODefCalcVehicle* unit = UnitOfCode(GetGuideUnitCode());
            return unit != nullptr ? unit->GetPartMatrix(type) : GetIdentityMatrix();
        }
        case 4:
            return m_units.empty() ? GetIdentityMatrix() : LastUnit()->GetPartMatrix(4);
        case 5:
            return m_units.empty() ? GetIdentityMatrix() : LastUnit()->GetPartMatrix(0);
        default:
            return GetIdentityMatrix();
    }
}

bool CSODefCalcCombination::GetLocation(int part, SPartLocation& out) {
    CSODefCalcVehicle* unit = UnitOfCode(part);
    return unit != nullptr && unit->GetLocation(part, out);
}

bool CSODefCalcCombination::GetPose(int part, SPartPose& out) {
    if (part == vehicle_part::kLastUnit) {
        return !m_units.empty() && LastUnit()->GetPose(vehicle_part::kSingleVehicle, out);
    }
    CSODefCalcVehicle* unit = UnitOfCode(part);
    return unit != nullptr && unit->GetPose(part, out);
}

bool CSODefCalcCombination::CheckGearPoints(IPlacementRequest& request, const CMatrix3D& placement) {
    for (const std::shared_ptr<CSODefCalcVehicle>& unit : m_units) {
        unit->ClearUnplaced();
        if (!unit->CheckPlacement(request, placement)) {
            return false;
        }
    }
    return true;
}

bool CSODefCalcCombination::PlaceOnSurface(IPlacementRequest& request, double defaultHeight,
                                           const CMatrix3D& placement) {
    bool all = true;
    for (const std::shared_ptr<CSODefCalcVehicle>& unit : m_units) {
        unit->ClearUnplaced();
        if (!unit->PlaceByRequest(defaultHeight, request, placement)) {
            all = false;
        }
    }
    return all;
}

bool CSODefCalcCombination::QueryInfo(SCalcQuery& query) {
    switch (query.what) {
        case SCalcQuery::kRearMostPart: {
            if (m_units.empty()) {
                return false;
            }
            int code = 16 * static_cast<int>(m_units.size());
            SCalcQuery last;
            last.what = SCalcQuery::kRearMostPart;
            if (LastUnit()->QueryInfo(last)) {
                code += last.unitCode & 0xF;
            }
            query.unitCode = code;
            return true;
        }
        case SCalcQuery::kUnitByCode:
            query.calc = UnitOfCode(query.unitCode);
            return query.calc != nullptr;
        case SCalcQuery::kFrontAxleX: {
            SCalcQuery first;
            first.what = SCalcQuery::kFrontAxleX;
            query.value = !m_units.empty() && FirstUnit()->QueryInfo(first) ? first.value : 0.0;
            return true;
        }
        default:
            return false;
    }
}

bool CSODefCalcCombination::GetDimensionPoints(SCadPlacementRequest& request) {
    bool all = true;
    for (const std::shared_ptr<CSODefCalcVehicle>& unit : m_units) {
        all = unit->GetDimensionPoints(request) && all;
    }
    return all;
}

bool CSODefCalcCombination::GetPartTransforms(std::vector<SPartTransform>& out) {
    bool all = true;
    for (const std::shared_ptr<CSODefCalcVehicle>& unit : m_units) {
        all = unit->GetPartTransforms(out) && all;
    }
    return all;
}

bool CSODefCalcCombination::GetParamRecords(std::vector<SParamRecord>& out) {
    if (m_units.empty()) {
        return true;
    }
    if (HasInfoBit0(*LastUnit())) {
        const std::vector<SParamRecord>& last = LastUnit()->GetParamRecords();
        out.insert(out.end(), last.begin(), last.end());
    }
    CSODefParamList::Merge(out, FirstUnit()->GetParamRecords());
    return true;
}

bool CSODefCalcCombination::GetParamValues(std::vector<SParamRecord>& out) {
    if (m_units.empty()) {
        return true;
    }
    const std::vector<SParamRecord>& first = FirstUnit()->GetParamValues();
    out.insert(out.end(), first.begin(), first.end());
    if (m_units.size() < 3 || HasInfoBit0(*LastUnit())) {
        CSODefParamList::MergeValues(out, LastUnit()->GetParamValues());
    }
    return true;
}

void CSODefCalcCombination::PropagateSetting(SGuidePointSettings* settings) {
    for (const std::shared_ptr<CSODefCalcVehicle>& unit : m_units) {
        unit->SetActiveGuideSettings(settings);
        unit->PropagateSetting(settings);
    }
}

// --- Attributes and units ----------------------------------------------------------------------------

void CSODefCalcCombination::ApplyPreset(int preset) {
    if (m_units.empty()) {
        return;
    }
    FirstUnit()->ApplyPreset(preset);
    if (HasAirplaneAttribute() && m_units.size() > 1) {
        LastUnit()->ApplyPreset(preset);
    }
}

bool CSODefCalcCombination::BuildAttributeList(int option) {
    if (m_pAttrMod == nullptr || m_units.empty()) {
        return false;
    }
    if (!FirstUnit()->BuildAttributeList(option)) {
        return false;
    }
    if (HasAirplaneAttribute() && m_units.size() > 1 && !LastUnit()->BuildAttributeList(option)) {
        return false;
    }
    return true;
}

bool CSODefCalcCombination::NextUnit(int& cursor, CSODefCalcVehicle*& unit) {
    if (cursor < 0 || cursor >= static_cast<int>(m_units.size())) {
        return false;
    }
    unit = m_units[static_cast<std::size_t>(cursor)].get();
    ++cursor;
    return true;
}

bool CSODefCalcCombination::NextParamRecord(bool restart, int kind, const SParamRecord*& record) {
    const bool airplaneWalk = kind == 3 && HasAirplaneAttribute() && !m_units.empty();
    const int lastUnitCode = m_units.empty() ? 0 : LastUnit()->GetCoupling().unitCode;
    bool first = true;
    CListWalk walk("CSODefCalcCombination::NextParamRecord", "the parameter records of a combination");
    for (;;) {
        const std::vector<SParamRecord>& values = GetParamValues();
        walk.Step(values.size());
        const SParamRecord* next = nullptr;
        if (!CSODefParamList::NextListed(values, m_paramCursor, restart && first, next)) {
            return false;
        }
        first = false;
        bool accepted = false;
        if (airplaneWalk) {
            accepted = (next->part & 0xFFF0) == (lastUnitCode & 0xFFF0);
        } else {
            const int unitCode = IsReversedGuideCode(GetGuideSettings().guideCode) ? QueryUnitCode() : 16;
            accepted =
                (next->part & 0xFFF0) == (unitCode & 0xFFF0) &&
                ((kind != 1 && IsListedForKind0(next->code)) || (kind != 0 && IsNotCode71To75(next->code)));
        }
        if (accepted) {
            record = next;
            return true;
        }
    }
}
