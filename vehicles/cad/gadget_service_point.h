// Service-point symbols of an airplane: per drawable point a ring with the type's abbreviation,
// or, when the type's callout style is set, a marker with leader, tag and a bubble holding the
// abbreviation. Sizes come from the style items, in metres of the airplane plan.
#pragma once

#include <vector>

#include "geometry/block_descriptor.h"
#include "vehicles/cad/cad_callbacks.h"
#include "vehicles/library/attr_airplane_lists.h"
#include "vehicles/library/service_points.h"

// Whether the type is an optional connection (drawn with a dashed ring).
bool IsOptionalServicePoint(int type);

// A style kept for one kind and sub-kind of symbol.
struct SKindStyle {
    int kind = 0;
    int subKind = 0;
    SCadStyle style;
};
// Copies the style of the first record of the kind and sub-kind into style; false, style unchanged,
// when there is none.
bool FindKindStyle(const std::vector<SKindStyle>& styles, int kind, int subKind, SCadStyle& style);

class CSODefGadgetCadServicePoint : public CSODefGadgetCadBase {
public:
    CSODefGadgetCadServicePoint(const CSODefServicePointList& points, const CSODefGadgetCadCallb& owner,
                                double scale);

    // Appends one symbol per point whose type's item is in state 2, in list order. Always true.
    bool Draw(CBlockDescriptor& target, const CSODefAttrItemList& items) const;
    // The symbol of one point with its callout angle (negative: no callout direction), placed at the
    // point; Draw passes the label direction the record stores.
    void DrawSymbol(CBlockDescriptor& target, const SSODefServicePoint& point, double calloutAngle,
                    const SSODefAttrItem& item) const;

private:
    const CSODefServicePointList* m_points;  // not owned
    double m_scale;
};
