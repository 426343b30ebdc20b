// Jet-blast contours of an airplane: for the requested thrust setting every entry of the jet-blast
// table of that setting contributes its stored contour drawing (view 5), styled, and optionally
// turned into filled surfaces. Nothing is computed from engine data.
#pragma once

#include "geometry/block_descriptor.h"
#include "vehicles/cad/cad_callbacks.h"
#include "vehicles/library/attr_airplane_lists.h"
#include "vehicles/library/jet_blast.h"

// Element id of an entry's stored contour: the second 16-bit word of its head.
int GetJetBlastElementId(const SSODefJetBlastEntry& entry);

class CSODefGadgetCadJetblast : public CSODefGadgetCadBase {
public:
    static constexpr std::int16_t kOutlinesOnly = 255;  // fill levels from here on draw no surfaces

    CSODefGadgetCadJetblast(const CSODefJetBlastTable& entries, const CSODefGadgetCadCallb& owner);
    // Nothing beyond the base: the entries and the owner are not owned.
    ~CSODefGadgetCadJetblast() override;

    // The request is the attribute object's style set: state 2 draws, code = thrust setting, value =
    // fill level, text = layer, one style per sub-index 0 to 7 (8 to 15 take the default style).
    // False when a needed stored contour is missing; the target is then unchanged.
    bool Draw(CBlockDescriptor& target, const CSODefStyleSet& request, bool expand) const;

    // Adds the filled surfaces of one contour drawing (lines and arcs about the x axis) to out: each
    // chain on one side becomes its own area; chains crossing the axis are joined pairwise by their
    // free ends into one more area. A chain that cannot become one path adds nothing. Always true.
    static bool BuildSurface(CBlockDescriptor& out, const CBlockDescriptor& contour, const SCadStyle& fill);

private:
    const CSODefJetBlastTable* m_entries;  // not owned
};
