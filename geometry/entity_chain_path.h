// The path of a chain of line and arc entities, as CBlockDescriptor::ToPolyLine gives it for a block.
#pragma once

#include <cstddef>

#include "geometry/cad_entity.h"
#include "geometry/cad_polyline.h"

inline constexpr double kEntityChainGap = 0.01;  // a larger gap between two entities ends the path

// Makes `path` the chain entityAt(0) .. entityAt(count - 1), placed at the first start point. False when
// the chain is empty, an entity starts more than kEntityChainGap from where the one before ended, or
// an entity is no line or arc. `entityAt` lets callers walk entities in an order of their own without
// copying them into a block.
template <class TEntityAt>
bool ChainToPolyLine(std::size_t count, const TEntityAt& entityAt, CCadPolyLine& path) {
    if (count == 0) {
        return false;
    }
    const CQM2DPoint origin = entityAt(0).GetStartPoint();
    path.ResetToTranslation(origin.x, origin.y);
    path.Reserve(count + 1);
    CQM2DPoint current = origin;
    for (std::size_t i = 0; i < count; ++i) {
        const CCadEntity& entity = entityAt(i);
        if (GetDistance(entity.GetStartPoint(), current) > kEntityChainGap) {
            return false;
        }
        const SCadGeometry& g = entity.GetGeometry();
        if (g.kind == eLine) {
            path.LineTo(g.line.toX - origin.x, g.line.toY - origin.y);
        } else if (g.kind == eArc) {
            path.ArcTo(g.arc.throughX - origin.x, g.arc.throughY - origin.y, g.arc.endX - origin.x,
                       g.arc.endY - origin.y);
        } else {
            return false;
        }
        current = entity.GetEndPoint();
    }
    return true;
}
