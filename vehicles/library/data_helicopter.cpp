#include "vehicles/library/data_helicopter.h"

#include "geometry/archive.h"
#include "vehicles/library/factory_registry.h"

namespace {

constexpr unsigned kHelicopterKindTag = 44017;
constexpr unsigned kHelicopterKindVersion = 2;

struct CSODefDataHelicopterFactory : TCSODefDataFactoryInstance<CSODefDataHelicopter> {
    CSODefDataHelicopterFactory() : TCSODefDataFactoryInstance(sodef_class_id::kDataHelicopter) {}
} s_helicopterFactory;

}  // namespace

bool CSODefDataHelicopter::WriteKind(CSODefArchive& ar) const {
    CSODefArchive kind;
    kind.WriteChunkHeader(kHelicopterKindTag, kHelicopterKindVersion);
    if (!m_towCoupling.Write(kind) || !m_wheelSets.Write(kind)) {
        return ar.PassRefusal(kind);
    }
    kind.AppendRaw(m_block.Data(), m_block.kSize);
    kind << m_extraWord;
    ar.AppendRaw(kind.GetBuffer().data(), kind.GetBuffer().size());
    return true;
}

bool CSODefDataHelicopter::ReadKind(CSODefArchive& ar) {
    const unsigned version = ar.ReadChunkHeader(kHelicopterKindTag, kHelicopterKindVersion);
    if (version == 0 || !m_towCoupling.Read(ar) || !m_wheelSets.Read(ar) || !ar.ReadRaw<44>(m_block.Data())) {
        return false;
    }
    m_extraWord = 0;
    return version < 2 || ar.ReadRaw<4>(&m_extraWord);
}

const SSODefCoupling& CSODefDataHelicopter::GetCoupling(bool front, int part) const {
    (void)part;
    return front ? m_towCoupling : EmptyCoupling();
}

double CSODefDataHelicopter::GetValue(int code, int part) const {
    (void)part;
    using namespace helicopter_block;
    switch (code) {
        case 5:
            return m_block.GetFloat(kWheelbase);
        case 6:
        case 8:
            return m_block.GetFloat(kMaxSteeringAngle);
        case 7:
            return m_block.GetFloat(kSteeringValue);
        case 9:
            return 0.8 * m_block.GetFloat(kMaxSteeringAngle);
        default:
            return 0.0;
    }
}

CQM2DPoint CSODefDataHelicopter::GetGearExtent() const {
    return CQM2DPoint(m_block.GetFloat(helicopter_block::kSkidLength),
                      m_block.GetFloat(helicopter_block::kSkidWidth));
}

bool CSODefDataHelicopter::HasWheels() const {
    return m_wheelSets.sets.size() == 2 && m_block.GetFloat(helicopter_block::kOnWheels) != 0.0f;
}

double CSODefDataHelicopter::GetWheelTrack() const {
    CPoint2D lo, hi;
    if (m_wheelSets.sets.size() < 2 || !m_wheelSets.sets[1].GetWheelExtent(false, lo, hi)) {
        return 0.0;
    }
    return hi.y - lo.y;
}
