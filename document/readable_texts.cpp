#include "document/readable_texts.h"

#include <cmath>
#include <cstdint>
#include <numbers>

#include "geometry/block_descriptor.h"
#include "geometry/cad_geometry.h"
#include "geometry/qm_angles.h"

namespace {

constexpr double kQuarterTurn = std::numbers::pi / 2.0;
constexpr double kTolerance = 1e-9;  // radians: a quarter turn computed from a half turn stays one
constexpr std::uint32_t kVerticalAnchorMask = 0x3000;
constexpr std::uint32_t kTextAbovePoint = 0x0000;
constexpr std::uint32_t kTextCentredOnPoint = 0x1000;
constexpr std::uint32_t kTextBelowPoint = 0x2000;

// Both ends of [-pi, pi] read upside down.
bool ReadsUpsideDown(double angle) {
    const double a = WrapToPi(angle);
    return a > kQuarterTurn + kTolerance || a <= -kQuarterTurn + kTolerance;
}

}  // namespace

void TurnTextsUpright(CBlockDescriptor& block) {
    for (std::size_t i = 0; i < block.GetCount(); ++i) {
        CCadEntity& entity = block.GetEntity(static_cast<int>(i));
        if (entity.GetKind() != eText) {
            continue;
        }
        SCadText& text = entity.GetGeometry().text;
        if (!std::isfinite(text.rotation) || !ReadsUpsideDown(text.rotation)) {
            continue;
        }
        // A half turn about the box's centre maps the box onto itself; the point the text hangs
        // from becomes the opposite point of the same box, which the mirrored anchors name.
        text.rotation = WrapToPi(text.rotation + std::numbers::pi);
        if (text.width == kCadTextLeftAligned) {
            text.width = kCadTextRightAligned;
        } else if (text.width == kCadTextRightAligned) {
            text.width = kCadTextLeftAligned;
        }
        const std::uint32_t flags = entity.GetFlags();
        const std::uint32_t vertical = flags & kVerticalAnchorMask;
        if (vertical != kTextCentredOnPoint) {
            const std::uint32_t mirrored = vertical == kTextAbovePoint ? kTextBelowPoint : kTextAbovePoint;
            entity.SetFlags((flags & ~kVerticalAnchorMask) | mirrored);
        }
    }
}
