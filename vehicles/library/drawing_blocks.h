// Stored drawing elements turned into CAD blocks and polylines for the drawing classes, built on
// first request and kept by the data object for its lifetime.
#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "geometry/block_descriptor.h"
#include "geometry/cad_polyline.h"
#include "vehicles/library/drawing_store.h"

// The element's primitives as a block (style {0, -1, -1, 0xFFF0}, no layer); a kind-0 primitive ends
// the drawing. The element's matrix and extent are not applied: the caller places the block.
CBlockDescriptor MakeDrawingBlock(const SSODefDrawingElem& element);

// The element's joined lines and three-point arcs as one path placed at the first primitive's start;
// false when the pieces do not join within 0.01 m or another kind interrupts them. With close set the
// path is closed back to its start.
bool MakeDrawingPolyline(const SSODefDrawingElem& element, bool close, CCadPolyLine& path);

// The cache of blocks and polylines of one data object, by (element id, kind).
class CSODefDrawingCache {
public:
    const CBlockDescriptor& GetDrawing(const CSODefDrawingStore& store, int elementId, int kind);
    const CCadPolyLine& GetDrawingPolylines(const CSODefDrawingStore& store, int elementId, int kind);
    // The extents of GetDrawing's block, measured once per cached block.
    void GetDrawingExtents(const CSODefDrawingStore& store, int elementId, int kind, CQM2DPoint& minimum,
                           CQM2DPoint& maximum);

private:
    friend struct SDataObjectPeer;  // the tests' view (vehicles/library/testing/peers.h)
    struct SEntry {
        int elementId = 0;
        int kind = 0;
        std::unique_ptr<CBlockDescriptor> block;                   // built on first request
        std::unique_ptr<CCadPolyLine> polyline;                    // built on first request
        std::optional<std::pair<CQM2DPoint, CQM2DPoint>> extents;  // of the block; measured on first request
    };
    SEntry& EntryFor(int elementId, int kind);
    SEntry* FindEntry(int elementId, int kind);

    std::vector<SEntry> m_entries;
};
