#include "vehicles/library/drawing_blocks.h"

#include <cmath>

#include "geometry/list_walk.h"

namespace {

constexpr double kJoinTolerance = 0.01;  // m between the end of a piece and the start of the next
constexpr int kClosedOutlineKind = 100;

// Alignments of CSODefDrawingPrimList::GetTextAlignment; any other is a text box.
constexpr int kTextLeft = 0;     // width code -1
constexpr int kTextAligned = 1;  // width code -2
constexpr int kTextPlain = 2;    // width code 0

// The style of every entity made from a stored drawing: no colour, no index, mode not set.
const SCadStyle& StoredDrawingStyle() {
    static const SCadStyle style;
    return style;
}

}  // namespace

CBlockDescriptor MakeDrawingBlock(const SSODefDrawingElem& element) {
    CBlockDescriptor block;
    const CSODefDrawingPrimList& list = element.primitives;
    if (list.prims.empty()) {
        return block;  // the shared empty element's cursor stays untouched
    }
    const SCadStyle& style = StoredDrawingStyle();
    const std::string layer;
    // A kind-0 primitive ends the drawing; unknown kinds are skipped.
    CListWalk walk("MakeDrawingBlock", "the primitives of a drawing element");
    for (int kind = list.Next(true); walk.Step(list.prims.size()) && kind != SSODefDrawingPrim::kNone;
         kind = list.Next(false)) {
        switch (kind) {
            case SSODefDrawingPrim::kLine:
                block.AddLine(CQM2DPoint(list.GetStartX(), list.GetStartY()),
                              CQM2DPoint(list.GetEndX(), list.GetEndY()), style, layer);
                break;
            case SSODefDrawingPrim::kArc3Points:
                block.AddArc(CQM2DPoint(list.GetStartX(), list.GetStartY()),
                             CQM2DPoint(list.GetEndX(), list.GetEndY()),
                             CQM2DPoint(list.GetMidX(), list.GetMidY()), style, layer);
                break;
            case SSODefDrawingPrim::kCircle:
                block.AddCircle(list.GetRadius(), CQM2DPoint(list.GetCentreX(), list.GetCentreY()), style,
                                layer);
                break;
            case SSODefDrawingPrim::kEllipticArc:
                block.AddEllipse(list.GetMajorRadius(), list.GetMinorRadius(),
                                 CQM2DPoint(list.GetCentreX(), list.GetCentreY()), list.GetAxisAngle(),
                                 list.GetStartAngle(), list.GetEndAngle(), style, layer);
                break;
            case SSODefDrawingPrim::kText: {
                const CQM2DPoint position(list.GetTextX(), list.GetTextY());
                const double height = list.GetTextHeight();
                const double angle = list.GetTextAngle();
                switch (list.GetTextAlignment()) {
                    case kTextLeft:
                        block.AddTextLeft(height, position, angle, list.GetText(), style, layer);
                        break;
                    case kTextAligned:
                        block.AddTextAligned(height, position, angle, list.GetText(), style, layer);
                        break;
                    case kTextPlain:
                        block.AddText(height, position, angle, list.GetText(), style, layer);
                        break;
                    default:
                        block.AddTextBox(list.GetTextWidth(), height, position, angle, list.GetText(), style,
                                         layer);
                        break;
                }
                break;
            }
            default:
                break;
        }
    }
    return block;
}

bool MakeDrawingPolyline(const SSODefDrawingElem& element, bool close, CCadPolyLine& path) {
    const CSODefDrawingPrimList& list = element.primitives;
    if (list.prims.empty()) {
        return false;  // the shared empty element's cursor stays untouched
    }
    int kind = list.Next(true);
    if (kind == SSODefDrawingPrim::kNone) {
        return false;
    }
    const double originX = list.GetStartX();
    const double originY = list.GetStartY();
    CCadPolyLine built;
    built.ResetToTranslation(originX, originY);
    double endX = originX, endY = originY;
    CListWalk walk("MakeDrawingPolyline", "the primitives of a drawing element");
    for (; walk.Step(list.prims.size()) && kind != SSODefDrawingPrim::kNone; kind = list.Next(false)) {
        if (kind != SSODefDrawingPrim::kLine && kind != SSODefDrawingPrim::kArc3Points) {
            return false;
        }
        if (std::hypot(list.GetStartX() - endX, list.GetStartY() - endY) > kJoinTolerance) {
            return false;
        }
        const double toX = list.GetEndX();
        const double toY = list.GetEndY();
        if (kind == SSODefDrawingPrim::kLine) {
            built.LineTo(toX - originX, toY - originY);
        } else {
            built.ArcTo(list.GetMidX() - originX, list.GetMidY() - originY, toX - originX, toY - originY);
        }
        endX = toX;
        endY = toY;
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
