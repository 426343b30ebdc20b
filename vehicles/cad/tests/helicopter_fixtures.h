// Sample helicopters set up for drawing as the helicopter page does: preset 1, the page's styles,
// and optionally every ground area shown; plus stored drawings added to a fresh data object.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/zph-lib/drawing_elements.h"
#include "tools/zph-lib/testing/sample_types.h"
#include "vehicles/cad/cad_helicopter.h"

namespace heli_test {

inline constexpr std::uint32_t kFillColour = 0xC0C0C0;
inline constexpr std::uint32_t kBodyColour = 0x000000;

inline SCadStyle Drawn(std::uint32_t colour) {
    SCadStyle style;
    style.colour = colour;
    style.index = 0;
    style.mode = 1;
    return style;
}

// What the helicopter page does to the attribute object after preset 1.
inline void ApplyPageStyles(CSODefAttrHelicopter& attr) {
    for (const int key : {4, 5}) {
        auto it = attr.GetItemStyles().find(key);
        if (it != attr.GetItemStyles().end()) {
            SCadStyle kept = it->second;
            kept.mode = 0;
            attr.SetItemStyle(key, kept);
        }
    }
    attr.SetItemStyle(3, Drawn(kFillColour));
    attr.m_display.style = Drawn(kBodyColour);
    attr.SetItemStyle(2, Drawn(kBodyColour));
    attr.SetItemStyle(7, Drawn(0x000000));
}

// Every ICAO and FAA area in state 2, styled like preset 1's ICAO areas, on the layers "ICAO" and
// "FAA".
inline void ShowAllAreas(CSODefAttrHelicopter& attr) {
    for (const int id : {2, 3, 4, 5, 6, 7, 21, 22, 23, 24, 25}) {
        attr.GetAreaLabel(id).style = Drawn(0xFF0000);
        attr.GetAreaStyleA(id) = SCadStyle(0xFF0000, 150);
        attr.GetAreaStyleB(id) = Drawn(0x808080);
    }
    for (SSODefHeliAreaItem& item : attr.m_areas) {
        item.state = 2;
        item.text = item.areaId < 20 ? "ICAO" : "FAA";
    }
}

// Replaces the store by its own elements plus the extra ones (same key: the extra one wins). The data
// object must not have drawn anything yet: its drawing cache is not refreshed.
inline void AddStoredDrawings(CSODefDataHelicopter& data, const std::vector<SDrawingElement>& extra) {
    std::vector<SDrawingElement> elements;
    for (const auto& [key, element] : data.m_drawings.Elements()) {
        bool replaced = false;
        for (const SDrawingElement& e : extra) {
            replaced = replaced || (e.element == key.first && e.view == key.second);
        }
        if (!replaced) {
            elements.push_back({key.first, key.second, element.primitives.prims});
        }
    }
    elements.insert(elements.end(), extra.begin(), extra.end());
    std::string error;
    if (!FillDrawingStore(data.m_drawings, elements, 0.0, error)) {
        throw std::runtime_error(error);
    }
}

// A front view (element 9) and a side view (element 8), each with outline, fill and details, for a
// helicopter that has none.
inline std::vector<SDrawingElement> Elevations() {
    std::vector<SDrawingElement> elements;
    for (const int view : {5, 100, 4}) {
        SDrawingElement front{9, view, {}};
        SDrawingElement side{8, view, {}};
        if (view == 4) {
            front.prims.push_back(LinePrim(CPoint2D(-1.0, 1.0), CPoint2D(1.0, 1.0)));
            side.prims.push_back(LinePrim(CPoint2D(-7.0, 1.0), CPoint2D(4.0, 1.0)));
        } else {
            AddRectangle(front.prims, CPoint2D(-1.5, 0.0), CPoint2D(1.5, 4.0));
            AddRectangle(side.prims, CPoint2D(-8.0, 0.0), CPoint2D(5.0, 4.5));
        }
        elements.push_back(front);
        elements.push_back(side);
    }
    return elements;
}

struct SDrawnHelicopter {
    std::unique_ptr<CSODefDataHelicopter> data;
    CSODefAttrHelicopter attr;
    std::unique_ptr<CSODefCalcHelicopter> calc;

    explicit SDrawnHelicopter(const std::string& name, const std::vector<SDrawingElement>& extra = {})
        : data(sample_types::Helicopter(name)) {
        if (!extra.empty()) {
            AddStoredDrawings(*data, extra);
        }
        calc = std::make_unique<CSODefCalcHelicopter>(*data, attr);  // a fresh object gets preset 1
        ApplyPageStyles(attr);
    }
    CSODefCadHelicopter Cad() { return CSODefCadHelicopter(calc.get()); }
    CBlockDescriptor Draw(int mode = 1, bool* ok = nullptr, bool expand = true) {
        attr.SetDisplayMode(mode);
        CSODefCadHelicopter cad(calc.get());
        CBlockDescriptor block;
        const bool drawn = cad.DrawAllLayers(block, expand);
        if (ok != nullptr) {
            *ok = drawn;
        }
        return block;
    }
};

inline int Count(const CBlockDescriptor& block, ECadKind kind, const std::string& layer = "*") {
    int n = 0;
    for (const CCadEntity& e : block.GetEntities()) {
        n += e.GetKind() == kind && (layer == "*" || e.GetLayerText() == layer) ? 1 : 0;
    }
    return n;
}

}  // namespace heli_test
