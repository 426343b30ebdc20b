// The compare page: the selected airplanes' plan views drawn longest first, so that the smaller
// ones lie on top, each in the compare colour of its place in the selection and moved so that the
// chosen reference points meet; the data table in its compare form below, in selection order.
#include "document/page_compare.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "document/zephra_doc.h"
#include "geometry/block_descriptor.h"
#include "geometry/matrix3d.h"
#include "vehicles/cad/cad_airplane.h"
#include "vehicles/calc/calc_airplane.h"
#include "vehicles/library/data_airplane.h"

namespace {

constexpr int kValuePart = 16;
constexpr int kOverallLength = 10;
constexpr int kNoseGearDistance = 11;
constexpr int kNoseDistance = 17;
constexpr int kDetailItem = 2;
constexpr int kFillItem = 3;
constexpr int kWheelItem = 7;
constexpr int kAlignNose = 0;
constexpr int kAlignNoseGear = 1;

}  // namespace

std::vector<std::size_t> CompareDrawingOrder(const std::vector<double>& lengths) {
    std::vector<std::size_t> order(lengths.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Longer first; any number before one that is not a number. A strict weak order, so the
    // stable sort keeps the selection order among equals (and among lengths that are no number).
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const double la = lengths[a];
        const double lb = lengths[b];
        if (std::isnan(la)) {
            return false;
        }
        return std::isnan(lb) || la > lb;
    });
    return order;
}

double CompareAlignmentShift(int alignment, double noseDistance, double noseGearDistance) {
    switch (alignment) {
        case kAlignNose:
            return -noseDistance;
        case kAlignNoseGear:
            return -noseGearDistance;
        default:
            return 0.0;
    }
}

void ApplyCompareStyles(CSODefAttrAirplane& attr, COLORREF colour, bool filled) {
    const SCadStyle compare(colour, 0);
    attr.ClearItemMode(kDetailItem);
    attr.SetItemStyle(CSODefAttrBase::kDisplayStyleItem, compare);
    if (filled) {
        attr.SetItemStyle(kFillItem, compare);
        attr.ClearItemMode(kWheelItem);
    } else {
        attr.ClearItemMode(kFillItem);
        attr.SetItemStyle(kWheelItem, compare);
    }
}

bool CZephraDoc::BuildComparePage(CBlockDescriptor& page, CVpeTable& table) {
    if (m_airplanes.empty()) {
        return false;
    }
    std::vector<double> lengths;
    lengths.reserve(m_airplanes.size());
    for (const auto& selected : m_airplanes) {
        const auto* data = dynamic_cast<const CSODefDataAirplane*>(selected.get());
        lengths.push_back(data != nullptr ? data->GetValue(kOverallLength, kValuePart)
                                          : std::numeric_limits<double>::quiet_NaN());
    }
    for (const std::size_t index : CompareDrawingOrder(lengths)) {
        const auto* data = dynamic_cast<const CSODefDataAirplane*>(m_airplanes[index].get());
        if (data == nullptr) {
            continue;
        }
        CSODefCalcAirplane calc(*data, 1);
        CSODefCadAirplane cad(&calc);
        CSODefAttrAirplane& attr = *calc.GetModifiableAirplaneAttributes();
        attr.SetDisplayMode(CSODefAttrVehicle::kDisplayModePlan);
        ApplyAirplaneStyles(calc);
        const COLORREF colour = m_settings.m_crCompare[std::min(index, m_settings.m_crCompare.size() - 1)];
        ApplyCompareStyles(attr, colour, m_settings.m_bCompareFilled);

        CBlockDescriptor plan;
        cad.DrawView(plan, true);
        const double shift = CompareAlignmentShift(m_nCompareAlign, data->GetValue(kNoseDistance, kValuePart),
                                                   data->GetValue(kNoseGearDistance, kValuePart));
        // A figure that is not a number would throw every point of the page off; the airplane then
        // stays on its main-gear centre.
        if (shift != 0.0 && std::isfinite(shift)) {
            CMatrix3D move;
            move.ResetToTranslation(shift, 0.0);
            plan.Transform(move);
        }
        page.AppendMoved(std::move(plan));
    }
    BuildAirplaneDataTable(table, true);
    return true;
}
