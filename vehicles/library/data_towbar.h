// CSODefDataTowbar (class id 70): a tow-bar between a tractor and the vehicle it tows. Tow-bars are
// never stored in the library: the object repository builds one from an id in 100000 to 199999,
// whose code c = id - 100000 holds the bar's length in millimetres times 4 in c >> 2 and its width
// type in the low two bits (0.05, 0.10, 0.15 or 0.20 m). There is no data factory for this class.
#pragma once

#include <array>

#include "vehicles/library/data_trailer.h"

class CSODefDataTowbar : public CSODefDataTrailer {
public:
    // Builds the tow-bar a handle names: one axle group whose front coupling (code 2) lies at the
    // bar's length, a rear coupling (code 3) that swings up to pi / 2, the header flags of a
    // synthesised tow-bar, and the two drawing elements that the tow-bar drawing scales. A handle
    // outside the tow-bar range gives a bar of length 0.
    explicit CSODefDataTowbar(CVehHandle handle);

    int GetClassID() const override { return 70; }
    const char* GetClassName() const override { return "CSODefDataTowbar"; }
    // "Tow-bar" followed by the length: "4.00m", or "13.1ft" when the current length unit is
    // imperial.
    std::string GetTypeName() const override;
    // An item at the bar's length along x (at 0 for code 2, the rear attachment point) whose code
    // bits hold the code. Part is not touched.
    const SSODefPartItem& FindPartItem(int code, int& part) const override;

    double GetLength() const { return m_length; }
    double GetWidthValue() const { return m_widthValue; }

    // Drawing elements (kind 201) whose extents the tow-bar drawing scales by length and width.
    static constexpr int kUnitLengthElement = 10;  // extent (0, 0, 0) to (1, 0, 0)
    static constexpr int kShortElement = 20;       // extent (0, 0, 0) to (0.275, 0, 0)

private:
    double m_length = 0.0;      // m
    double m_widthValue = 0.0;  // m
    // One generated item per 5-bit code, built once, so that references handed out for one code stay
    // valid and unchanged when another code is asked for.
    std::array<SSODefPartItem, 32> m_generatedItems{};
};
