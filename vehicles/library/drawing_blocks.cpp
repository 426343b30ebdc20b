#include "vehicles/library/drawing_blocks.h"

#include <cmath>

namespace {

constexpr double kJoinTolerance = 0.01;  // m between the end of a piece and the start of the next
constexpr int kClosedOutlineKind = 100;

// The style of every entity made from a stored drawing: no colour, no index, mode not set.
const SCadStyle& StoredDrawingStyle() {
    static const SCadStyle style;
    return style;
}

}  // namespace

CBlockDescriptor MakeDrawingBlock(const SSODefDrawingElem& element) {
    CBlockDescriptor block;
    const SCadStyle& style = StoredDrawingStyle();
    const std::string layer;
    for (const SSODefDrawingPrim& prim : element.primitives.prims) {
        const auto& p = prim.p;
        switch (prim.kind) {
            case SSODefDrawingPrim::kNone:
                return block;  // ends the drawing
            case SSODefDrawingPrim::kLine:
                block.AddLine(CQM2DPoint(p[0], p[1]), CQM2DPoint(p[2], p[3]), style, layer);
                break;
            case SSODefDrawingPrim::kArc3Points:
                block.AddArc(CQM2DPoint(p[0], p[1]), CQM2DPoint(p[4], p[5]), CQM2DPoint(p[2], p[3]), style,
                             layer);
                break;
            case SSODefDrawingPrim::kCircle:
                block.AddCircle(p[2], CQM2DPoint(p[0], p[1]), style, layer);
                break;
            case SSODefDrawingPrim::kEllipticArc:
                block.AddEllipse(p[2], p[3], CQM2DPoint(p[0], p[1]), p[4], p[5], p[6], style, layer);
                break;
            case SSODefDrawingPrim::kText: {
                const CQM2DPoint position(p[0], p[1]);
                const float width = p[4];
                if (width == -1.0f) {
                    block.AddTextLeft(p[3], position, p[2], prim.text, style, layer);
                } else if (width == -2.0f) {
                    block.AddTextAligned(p[3], position, p[2], prim.text, style, layer);
                } else if (width == 0.0f) {
                    block.AddText(p[3], position, p[2], prim.text, style, layer);
                } else {
                    block.AddTextBox(width, p[3], position, p[2], prim.text, style, layer);
                }
                break;
            }
            default:
                break;  // unknown kinds are skipped
        }
    }
    return block;
}

bool MakeDrawingPolyline(const SSODefDrawingElem& element, bool close, CCadPolyLine& path) {
    const std::vector<SSODefDrawingPrim>& prims = element.primitives.prims;
    if (prims.empty() || prims.front().kind == SSODefDrawingPrim::kNone) {
        return false;
    }
    const double originX = prims.front().p[0];
    const double originY = prims.front().p[1];
    CCadPolyLine built;
    built.ResetToTranslation(originX, originY);
    double endX = originX, endY = originY;
    for (std::size_t i = 0; i < prims.size(); ++i) {
        const SSODefDrawingPrim& prim = prims[i];
        if (prim.kind == SSODefDrawingPrim::kNone) {
            break;
        }
        const auto& p = prim.p;
        if (i > 0 && std::hypot(p[0] - endX, p[1] - endY) > kJoinTolerance) {
            return false;
        }
        if (prim.kind == SSODefDrawingPrim::kLine) {
            built.LineTo(p[2] - originX, p[3] - originY);
            endX = p[2];
            endY = p[3];
        } else if (prim.kind == SSODefDrawingPrim::kArc3Points) {
            built.ArcTo(p[2] - originX, p[3] - originY, p[4] - originX, p[5] - originY);
            endX = p[4];
            endY = p[5];
        } else {
            return false;
        }
    }
    if (close) {
        built.Close();
    }
    path = std::move(built);
    return true;
}

CSODefDrawingCache::SEntry* CSODefDrawingCache::FindEntry(int elementId, int kind) {
    for (SEntry& entry : m_entries) {
        if (entry.elementId == elementId && entry.kind == kind) {
            return &entry;
        }
    }
    return nullptr;
}

CSODefDrawingCache::SEntry& CSODefDrawingCache::EntryFor(int elementId, int kind) {
    if (SEntry* entry = FindEntry(elementId, kind)) {
        return *entry;
    }
    m_entries.push_back(SEntry{elementId, kind, nullptr, nullptr, std::nullopt});
    return m_entries.back();
}

const CBlockDescriptor& CSODefDrawingCache::GetDrawing(const CSODefDrawingStore& store, int elementId,
                                                       int kind) {
    if (SEntry* entry = FindEntry(elementId, kind); entry && entry->block) {
        return *entry->block;
    }
    const SSODefDrawingElem& element = store.Find(elementId, kind);
    if (element.primitives.prims.empty()) {
        return CBlockDescriptor::Empty();
    }
    auto block = std::make_unique<CBlockDescriptor>(MakeDrawingBlock(element));
    SEntry& entry = EntryFor(elementId, kind);
    entry.block = std::move(block);
    return *entry.block;
}

const CCadPolyLine& CSODefDrawingCache::GetDrawingPolylines(const CSODefDrawingStore& store, int elementId,
                                                            int kind) {
    if (SEntry* entry = FindEntry(elementId, kind); entry && entry->polyline) {
        return *entry->polyline;
    }
    const SSODefDrawingElem& element = store.Find(elementId, kind);
    auto path = std::make_unique<CCadPolyLine>();
    if (!MakeDrawingPolyline(element, kind == kClosedOutlineKind, *path)) {
        return CCadPolyLine::Empty();  // not cached: asked again, the conversion runs again
    }
    SEntry& entry = EntryFor(elementId, kind);
    entry.polyline = std::move(path);
    return *entry.polyline;
}

void CSODefDrawingCache::GetDrawingExtents(const CSODefDrawingStore& store, int elementId, int kind,
                                           CQM2DPoint& minimum, CQM2DPoint& maximum) {
    const CBlockDescriptor& block = GetDrawing(store, elementId, kind);
    SEntry* entry = FindEntry(elementId, kind);
    if (!entry || entry->block.get() != &block) {
        block.GetExtents(minimum, maximum);  // the shared empty block, not cached
        return;
    }
    if (!entry->extents) {
        CQM2DPoint lo;
        CQM2DPoint hi;
        block.GetExtents(lo, hi);
        entry->extents.emplace(lo, hi);
    }
    minimum = entry->extents->first;
    maximum = entry->extents->second;
}
