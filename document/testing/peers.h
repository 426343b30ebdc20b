// The tests' view of what the document keeps for itself: its colour table, and where the painter put
// the drawing on the page.
#pragma once

#include <cstdint>
#include <vector>

#include "document/vpe_painter.h"
#include "document/zephra_doc.h"

struct SZephraDocPeer {
    static const std::vector<COLORREF>& GetColorTable(const CZephraDoc& o) { return o.m_colorTable; }
};

struct SVpePainterPeer {
    static std::int32_t GetOffsetX(const CVpePainter& o) { return o.m_offsetX; }
    static std::int32_t GetOffsetY(const CVpePainter& o) { return o.m_offsetY; }
    static const CVpePainter::SRect& GetUsed(const CVpePainter& o) { return o.m_used; }
};
