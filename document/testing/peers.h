// The tests' view of what the document keeps for itself: its colour table, a page drawing's numbered
// discs drawn as large as the built page has them, and where the painter put the drawing on the page.
#pragma once

#include <cstdint>
#include <vector>

#include "document/vpe_painter.h"
#include "document/zephra_doc.h"

struct SZephraDocPeer {
    static const std::vector<COLORREF>& GetColorTable(const CZephraDoc& o) { return o.m_colorTable; }
    // The page drawing the last BuildPage made, with its numbered discs as large as the built page has
    // them (SBuiltPage::markGrowth).
    static void GrowMarks(CZephraDoc& o, const SBuiltPage& page, CBlockDescriptor& drawing) {
        if (o.m_redrawMarks && page.markGrowth != 1.0) {
            o.m_redrawMarks(page.markGrowth, drawing);
        }
    }
};

struct SVpePainterPeer {
    static std::int32_t GetOffsetX(const CVpePainter& o) { return o.m_offsetX; }
    static std::int32_t GetOffsetY(const CVpePainter& o) { return o.m_offsetY; }
    static const CVpePainter::SRect& GetUsed(const CVpePainter& o) { return o.m_used; }
};
