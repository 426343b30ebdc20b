#include "vehicles/cad/gadget_jetblast.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "geometry/entity_chain_path.h"
#include "vehicles/library/drawing_numbers.h"
#include "vehicles/library/entity_ref.h"
#include "vehicles/library/object_info.h"

namespace {

constexpr double kChainTolerance = 0.01;

// The entities (in sequence) as one closed path, as a block holding them would give it through
// CloseOutline and ToPolyLine: false where that gives no path (a gap over kEntityChainGap, or an
// entity that is no line or arc).
bool ClosedPath(const std::vector<CCadEntity>& entities, const std::vector<std::size_t>* order,
                CCadPolyLine& path) {
    const auto at = [&](std::size_t i) -> const CCadEntity& {
        return entities[order != nullptr ? (*order)[i] : i];
    };
    if (!ChainToPolyLine(entities.size(), at, path)) {
        return false;
    }
    // The closing line from the last end back to the start: it starts where the path stands.
    const CQM2DPoint origin = at(0).GetStartPoint();
    path.LineTo(origin.x - origin.x, origin.y - origin.y);
    return true;
}

// The chain's entities sorted into one chain (as SortChain in mode 1 would) as one area; when they
// do not sort, as they stand.
void AddSortedArea(CBlockDescriptor& out, const CBlockDescriptor& chain, const SCadStyle& fill) {
    std::vector<CCadEntity> work(chain.GetEntities());
    std::vector<std::size_t> order;
    std::string report;
    CCadPolyLine path;
    bool built = false;
    if (SortChainEntities(work, order, 1, report, kChainTolerance) == eSortDone) {
        built = ClosedPath(work, &order, path);
    } else {
        built = ClosedPath(chain.GetEntities(), nullptr, path);
    }
    if (built) {
        path.Close();
        out.AddPolygonArea(fill, std::string(), -1).SetOuter(std::move(path));
    }
}

bool Touch(const CQM2DPoint& a, const CQM2DPoint& b) {
    return std::fabs(a.x - b.x) <= kChainTolerance && std::fabs(a.y - b.y) <= kChainTolerance;
}

// The end points of one contour entity, and whether a chain or a loop has taken it. The table also
// holds the loop being walked: its n-th step is entity `step` (walked backwards when `stepReversed`)
// in the n-th row, which spares a list of its own per contour.
struct SContourEnds {
    CQM2DPoint start;
    CQM2DPoint end;
    bool used = false;
    bool stepReversed = false;
    std::size_t step = 0;
};

// One closed loop as a path from its first entity's start: the entities (contour index, walked
// backwards) joined as the loop's block would give them through CloseOutline and ToPolyLine, without
// building that block. False where that gives no path (a gap, or an entity that is no line or arc).

bool LoopToPath(const CBlockDescriptor& contour, std::span<const SContourEnds> ends, std::size_t steps,
                CCadPolyLine& path) {
    const CQM2DPoint origin = ends[ends[0].step].start;
    path.ResetToTranslation(origin.x, origin.y);
    path.Reserve(steps + 1);
    CQM2DPoint current = origin;
    for (std::size_t n = 0; n < steps; ++n) {
        const std::size_t index = ends[n].step;
        const bool reversed = ends[n].stepReversed;
        const CQM2DPoint& from = reversed ? ends[index].end : ends[index].start;
        if (GetDistance(from, current) > kEntityChainGap) {
            return false;
        }
        const SCadGeometry& g = contour.GetEntities()[index].GetGeometry();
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
void AddClosedLoops(CBlockDescriptor& out, const CBlockDescriptor& contour, std::span<SContourEnds> ends,
                    const std::vector<SChain>& chains, const SCadStyle& fill) {
    const std::size_t count = contour.GetCount();
    for (const SChain& chain : chains) {
        for (const SChainRef& ref : chain) {
            if (ref.index < count) {
                ends[ref.index].used = true;
            }
        }
    }
    for (std::size_t first = 0; first < count; ++first) {
        if (ends[first].used) {
            continue;
        }
        ends[first].used = true;
        ends[0].step = first;
        ends[0].stepReversed = false;
        std::size_t steps = 1;
        CQM2DPoint end = ends[first].end;
        bool extended = true;
        while (extended) {
            extended = false;
            for (std::size_t i = 0; i < count && !extended; ++i) {
                if (ends[i].used || !(Touch(ends[i].start, end) || Touch(ends[i].end, end))) {
                    continue;
                }
                const bool reversed = !Touch(ends[i].start, end);
                ends[steps].step = i;
                ends[steps].stepReversed = reversed;
                ++steps;
                end = reversed ? ends[i].start : ends[i].end;
                ends[i].used = true;
                extended = true;
            }
        }
        CCadPolyLine path;
        if (LoopToPath(contour, ends, steps, path)) {
            path.Close();
            out.AddPolygonArea(fill, std::string(), -1).SetOuter(std::move(path));
        }
    }
}

// Whether two ends meet so closely that MatchEnds pairs them at once, whatever the other pairings.
bool ExactContact(const CQM2DPoint& a, const CQM2DPoint& b) {
    constexpr double kExact = CCadEntity::kExactEndsDistance;
    return std::fabs(a.x - b.x) < kExact && std::fabs(a.y - b.y) < kExact && GetDistance(a, b) < kExact;
}

// True when every entity is a line or an arc touching two others or more exactly: FindChains then
// finds every entity inside a chain or on a loop and gives no chain, so its search can be left out.
bool OnlyExactLoops(const CBlockDescriptor& contour, std::span<const SContourEnds> ends) {
    for (const CCadEntity& entity : contour.GetEntities()) {
        if (entity.GetKind() != eLine && entity.GetKind() != eArc) {
            return false;
        }
    }
    for (std::size_t i = 0; i < ends.size(); ++i) {
        int touching = 0;
        for (std::size_t k = 0; k < ends.size() && touching < 2; ++k) {
            if (k != i &&
                (ExactContact(ends[i].start, ends[k].start) || ExactContact(ends[i].start, ends[k].end) ||
                 ExactContact(ends[i].end, ends[k].start) || ExactContact(ends[i].end, ends[k].end))) {
                ++touching;
            }
        }
        if (touching < 2) {
            return false;
        }
    }
    return true;
}

}  // namespace

int GetJetBlastElementId(const SSODefJetBlastEntry& entry) {
    return entry.head[2] | (entry.head[3] << 8);
}

CSODefGadgetCadJetblast::CSODefGadgetCadJetblast(const CSODefJetBlastTable& entries,
                                                 const CSODefGadgetCadCallb& owner)
    : CSODefGadgetCadBase(owner), m_entries(&entries) {}

CSODefGadgetCadJetblast::~CSODefGadgetCadJetblast() = default;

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
                room += owner.GetStoredDrawing(GetJetBlastElementId(entry), drawing_view::kOutline, &found)
                            .GetCount();
            }
        }
        result.Reserve(outlinesOnly ? room : 2 * room);
    }
    for (const SSODefJetBlastEntry& entry : m_entries->entries) {
        if (entry.GetSetting() != request.m_code) {
            continue;
        }
        const int elementId = GetJetBlastElementId(entry);
        const SCadStyle& style = request.GetStyle(entry.GetSubIndex());
        if (expand) {
            // The stored contour's entities, restyled, and behind them its surfaces.
            bool found = false;
            const CBlockDescriptor& contour =
                owner.GetStoredDrawing(elementId, drawing_view::kOutline, &found);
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
        const CSODefEntityRef reference(info ? info->Handle : CVehHandle(), elementId,
                                        drawing_view::kOutline);
        CBlockDescriptor block;
        block.AddInsertMatrix(CMatrix3D(), reference, std::string(), SCadStyle());
        if (outlinesOnly) {
            block.SetPenStyle(style);
        } else {
            bool found = false;
            const CBlockDescriptor& contour =
                owner.GetStoredDrawing(elementId, drawing_view::kOutline, &found);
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
    const std::size_t count = contour.GetCount();
    // The end table of a small contour stays on the stack.
    constexpr std::size_t kInlineEnds = 16;
    std::array<SContourEnds, kInlineEnds> inlineEnds;
    std::vector<SContourEnds> heapEnds;
    std::span<SContourEnds> ends(inlineEnds.data(), std::min(count, kInlineEnds));
    if (count > kInlineEnds) {
        heapEnds.resize(count);
        ends = heapEnds;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const CCadEntity& entity = contour.GetEntities()[i];
        ends[i].start = entity.GetStartPoint();
        ends[i].end = entity.GetEndPoint();
    }
    std::vector<SChain> chains;
    if (count >= kMaxChainEntities || !OnlyExactLoops(contour, ends)) {
        if (contour.FindChains(kChainTolerance, chains) != 0) {
            return true;
        }
    }
    AddClosedLoops(out, contour, ends, chains, fill);
    std::vector<CQM2DPoint> freeEnds;  // free ends of the crossing chains, ascending y
    const auto insertSorted = [&freeEnds](const CQM2DPoint& p) {
        const auto at = std::upper_bound(freeEnds.begin(), freeEnds.end(), p,
                                         [](const CQM2DPoint& a, const CQM2DPoint& b) { return a.y < b.y; });
        freeEnds.insert(at, p);
    };
    CBlockDescriptor crossing;  // the chains that cross the axis, one after the other
    for (const SChain& chain : chains) {
        CBlockDescriptor piece(chain.size());  // the chain, each entity turned as the chain walks it
        if (!contour.CopyChain(chain, piece) || piece.IsEmpty()) {
            continue;
        }
        const CQM2DPoint start = piece.GetEntity(0).GetStartPoint();
        const CQM2DPoint end = piece.GetEntity(-1).GetEndPoint();
        if (start.y * end.y < 0.0) {
            crossing.AppendMoved(std::move(piece));
            insertSorted(start);
            insertSorted(end);
        } else {
            AddSortedArea(out, piece, fill);
        }
    }
    if (crossing.IsEmpty()) {
        return true;
    }
    // The lowest two ends stay free, the others are joined by lines in pairs in order of height.
    for (std::size_t i = 1; i + 1 < freeEnds.size(); i += 2) {
        crossing.AddLine(freeEnds[i], freeEnds[i + 1], SCadStyle(), std::string());
    }
    AddSortedArea(out, crossing, fill);
    return true;
}
