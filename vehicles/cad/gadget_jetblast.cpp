#include "vehicles/cad/gadget_jetblast.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "vehicles/library/entity_ref.h"
#include "vehicles/library/object_info.h"

namespace {

constexpr double kChainTolerance = 0.01;

// The closed block as one area; nothing when it does not form one path.
void AddClosedArea(CBlockDescriptor& out, CBlockDescriptor& chain, const SCadStyle& fill) {
    chain.CloseOutline();
    CCadPolyLine path;
    if (!chain.ToPolyLine(path)) {
        return;
    }
    path.Close();
    out.AddPolygonArea(fill, std::string(), -1).SetOuter(std::move(path));
}

const SCadStyle& EntryStyle(const CSODefStyleSet& request, int subIndex) {
    static const SCadStyle kDefault;
    const auto index = static_cast<std::size_t>(subIndex);
    return index < request.m_styles.size() ? request.m_styles[index] : kDefault;
}

bool Touch(const CQM2DPoint& a, const CQM2DPoint& b) {
    return std::fabs(a.x - b.x) <= kChainTolerance && std::fabs(a.y - b.y) <= kChainTolerance;
}

// The end points of one contour entity, and whether a chain or a loop has taken it.
struct SContourEnds {
    CQM2DPoint start;
    CQM2DPoint end;
    bool used = false;
};

// One closed loop as a path from its first entity's start: the entities (contour index, walked
// backwards) joined as the loop's block would give them through CloseOutline and ToPolyLine, without
// building that block. False where that gives no path (a gap, or an entity that is no line or arc).
constexpr double kPathGap = 0.01;

bool LoopToPath(const CBlockDescriptor& contour, const std::vector<std::pair<std::size_t, bool>>& loop,
                const std::vector<SContourEnds>& ends, CCadPolyLine& path) {
    const CQM2DPoint origin = ends[loop.front().first].start;
    path.ResetToTranslation(origin.x, origin.y);
    path.Reserve(loop.size() + 1);
    CQM2DPoint current = origin;
    for (const auto& [index, reversed] : loop) {
        const CQM2DPoint& from = reversed ? ends[index].end : ends[index].start;
        if (GetDistance(from, current) > kPathGap) {
            return false;
        }
        const SCadGeometry& g = contour.GetEntity(static_cast<int>(index)).GetGeometry();
        if (g.kind == eLine) {
            const double toX = reversed ? g.line.fromX : g.line.toX;
            const double toY = reversed ? g.line.fromY : g.line.toY;
            path.LineTo(toX - origin.x, toY - origin.y);
        } else if (g.kind == eArc) {
            const double endX = reversed ? g.arc.startX : g.arc.endX;
            const double endY = reversed ? g.arc.startY : g.arc.endY;
            path.ArcTo(g.arc.throughX - origin.x, g.arc.throughY - origin.y, endX - origin.x,
                       endY - origin.y);
        } else {
            return false;
        }
        current = reversed ? ends[index].start : ends[index].end;
    }
    // The closing line from the last end back to the start.
    path.LineTo(origin.x - origin.x, origin.y - origin.y);
    return true;
}

// Entities on closed loops belong to no chain: each loop is walked end to start into its own area.
void AddClosedLoops(CBlockDescriptor& out, const CBlockDescriptor& contour, const std::vector<SChain>& chains,
                    const SCadStyle& fill) {
    const std::size_t count = contour.GetCount();
    std::vector<SContourEnds> ends(count);
    for (std::size_t i = 0; i < count; ++i) {
        const CCadEntity& entity = contour.GetEntity(static_cast<int>(i));
        ends[i].start = entity.GetStartPoint();
        ends[i].end = entity.GetEndPoint();
    }
    for (const SChain& chain : chains) {
        for (const SChainRef& ref : chain) {
            if (ref.index < count) {
                ends[ref.index].used = true;
            }
        }
    }
    std::vector<std::pair<std::size_t, bool>> loop;  // contour index, walked backwards
    loop.reserve(count);
    for (std::size_t first = 0; first < count; ++first) {
        if (ends[first].used) {
            continue;
        }
        ends[first].used = true;
        loop.clear();
        loop.emplace_back(first, false);
        CQM2DPoint end = ends[first].end;
        bool extended = true;
        while (extended) {
            extended = false;
            for (std::size_t i = 0; i < count && !extended; ++i) {
                if (ends[i].used || !(Touch(ends[i].start, end) || Touch(ends[i].end, end))) {
                    continue;
                }
                const bool reversed = !Touch(ends[i].start, end);
                loop.emplace_back(i, reversed);
                end = reversed ? ends[i].start : ends[i].end;
                ends[i].used = true;
                extended = true;
            }
        }
        CCadPolyLine path;
        if (LoopToPath(contour, loop, ends, path)) {
            path.Close();
            out.AddPolygonArea(fill, std::string(), -1).SetOuter(std::move(path));
        }
    }
}

}  // namespace

int GetJetBlastElementId(const SSODefJetBlastEntry& entry) {
    return entry.head[2] | (entry.head[3] << 8);
}

CSODefGadgetCadJetblast::CSODefGadgetCadJetblast(const CSODefJetBlastTable& entries,
                                                 const CSODefGadgetCadCallb& owner)
    : CSODefGadgetCadBase(owner), m_entries(&entries) {}

bool CSODefGadgetCadJetblast::Draw(CBlockDescriptor& target, const CSODefStyleSet& request,
                                   bool expand) const {
    if (request.m_state != 2) {
        return true;
    }
    const CSODefGadgetCadCallb& owner = GetOwner();
    const bool outlinesOnly = request.m_value >= kOutlinesOnly;
    const SCadStyle contourPen(0x050505, 0);
    CBlockDescriptor result;
    if (expand) {
        // Room for every contour and, with surfaces, at most one area per contour entity.
        std::size_t room = 0;
        bool found = false;
        for (const SSODefJetBlastEntry& entry : m_entries->entries) {
            if (entry.GetSetting() == request.m_code) {
                room += owner.GetStoredDrawing(GetJetBlastElementId(entry), kContourView, &found).GetCount();
            }
        }
        result.Reserve(outlinesOnly ? room : 2 * room);
    }
    for (const SSODefJetBlastEntry& entry : m_entries->entries) {
        if (entry.GetSetting() != request.m_code) {
            continue;
        }
        const int elementId = GetJetBlastElementId(entry);
        const SCadStyle& style = EntryStyle(request, entry.GetSubIndex());
        if (expand) {
            // The stored contour's entities, restyled, and behind them its surfaces.
            bool found = false;
            const CBlockDescriptor& contour = owner.GetStoredDrawing(elementId, kContourView, &found);
            if (!found) {
                return false;
            }
            const SCadStyle& pen = outlinesOnly ? style : contourPen;
            for (const CCadEntity& entity : contour.GetEntities()) {
                result.AddEntity(entity).SetPenStyle(pen);
            }
            if (!outlinesOnly) {
                BuildSurface(result, contour, style);
            }
            continue;
        }
        const CSODefObjectInfo* info = owner.GetObjectHandle();
        const CSODefEntityRef reference(info ? info->Handle : CVehHandle(), elementId, kContourView);
        CBlockDescriptor block;
        block.AddInsertMatrix(CMatrix3D(), reference, std::string(), SCadStyle());
        if (outlinesOnly) {
            block.SetPenStyle(style);
        } else {
            bool found = false;
            const CBlockDescriptor& contour = owner.GetStoredDrawing(elementId, kContourView, &found);
            if (!found) {
                return false;
            }
            SCadStyle levelled = style;
            levelled.code2 = static_cast<std::uint16_t>(request.m_value);
            block.SetPenStyle(contourPen);
            BuildSurface(block, contour, levelled);
        }
        result.AppendMoved(std::move(block));
    }
    result.SetLayerText(request.m_text);
    target.AppendMoved(std::move(result));
    return true;
}

bool CSODefGadgetCadJetblast::BuildSurface(CBlockDescriptor& out, const CBlockDescriptor& contour,
                                           const SCadStyle& fill) {
    std::vector<SChain> chains;
    if (contour.FindChains(kChainTolerance, chains) != 0) {
        return true;
    }
    AddClosedLoops(out, contour, chains, fill);
    CBlockDescriptor crossing;
    std::vector<CQM2DPoint> ends;  // free ends of the crossing chains, ascending y
    const auto insertSorted = [&ends](const CQM2DPoint& p) {
        const auto at = std::upper_bound(ends.begin(), ends.end(), p,
                                         [](const CQM2DPoint& a, const CQM2DPoint& b) { return a.y < b.y; });
        ends.insert(at, p);
    };
    for (const SChain& chain : chains) {
        CBlockDescriptor block;
        if (!contour.CopyChain(chain, block) || block.IsEmpty()) {
            continue;
        }
        const CQM2DPoint start = block.GetEntity(0).GetStartPoint();
        const CQM2DPoint end = block.GetEntity(static_cast<int>(block.GetCount()) - 1).GetEndPoint();
        if (start.y * end.y < 0.0) {
            crossing.AppendMoved(std::move(block));
            insertSorted(start);
            insertSorted(end);
        } else {
            block.SortChainInPlace(kChainTolerance);
            AddClosedArea(out, block, fill);
        }
    }
    // The lowest two ends stay free; the others pair up in order of height.
    for (std::size_t i = 1; i + 1 < ends.size(); i += 2) {
        crossing.AddLine(ends[i], ends[i + 1], SCadStyle(), std::string());
    }
    if (!crossing.IsEmpty()) {
        CBlockDescriptor sorted;
        std::string report;
        if (crossing.SortChain(sorted, 1, report, kChainTolerance) == 0) {
            crossing = std::move(sorted);
        }
        AddClosedArea(out, crossing, fill);
    }
    return true;
}
