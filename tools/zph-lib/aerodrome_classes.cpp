#include "tools/zph-lib/aerodrome_classes.h"

#include <algorithm>
#include <array>

#include "vehicles/library/aerodrome_codes.h"

namespace {

constexpr double kFoot = 0.3048;

// Upper limits (exclusive) of the classes, in metres, lowest class first.
constexpr std::array<double, 6> kIcaoWingspanLimits = {15.0, 24.0, 36.0, 52.0, 65.0, 80.0};
constexpr std::array<double, 6> kFaaWingspanLimits = {49 * kFoot,  79 * kFoot,  118 * kFoot,
                                                      171 * kFoot, 214 * kFoot, 262 * kFoot};
constexpr std::array<double, 6> kFaaTailHeightLimits = {20 * kFoot, 30 * kFoot, 45 * kFoot,
                                                        60 * kFoot, 66 * kFoot, 80 * kFoot};

// The first class whose limit lies above the value; -1 beyond the last.
int ClassBelow(const std::array<double, 6>& limits, double value) {
    for (std::size_t i = 0; i < limits.size(); ++i) {
        if (value < limits[i]) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

constexpr int kLastTaxiwayDesignGroup = 7;

}  // namespace

int IcaoCodeLetterFromWingspan(double wingspan) {
    return ClassBelow(kIcaoWingspanLimits, wingspan);
}

int FaaDesignGroupFromDimensions(double wingspan, double tailHeight) {
    const int bySpan = ClassBelow(kFaaWingspanLimits, wingspan);
    const int byTail = ClassBelow(kFaaTailHeightLimits, tailHeight);
    return bySpan < 0 || byTail < 0 ? -1 : std::max(bySpan, byTail);
}

int ParseCodeLetter(const std::string& text, int regulation) {
    for (const int key : GetCodeKeys(regulation)) {
        if (GetCodeRowText(key, regulation) == text) {
            return key;
        }
    }
    return -1;
}

std::string CodeLetterText(int index, int regulation) {
    return GetCodeRowText(index, regulation);
}

int ParseTaxiwayDesignGroup(const std::string& text) {
    for (int key = 0; key <= kLastTaxiwayDesignGroup; ++key) {
        if (GetTaxiwayDesignGroupText(key) == text) {
            return key;
        }
    }
    return -1;
}

std::string TaxiwayDesignGroupText(int index) {
    return GetTaxiwayDesignGroupText(index);
}
