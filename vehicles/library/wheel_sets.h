// Wheel sets: a gear leg or an axle with its wheels. Every vehicle kind carries a list of them.
// Stored as record 65398 (versions 1 and 2 read, 2 written).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/point2d.h"

class CSODefArchive;

// One wheel, stored as 20 bytes.
struct SSODefWheel {
    std::uint16_t flags = 0;    // bits 0-3: wheel type (1 and 2 are wheels); bits 4-5: mirror mode
    std::uint8_t carried[2]{};  // kept as stored
    float x = 0.0f;             // x offset from the set, m
    float y = 0.0f;             // y offset from the set, m
    float length = 0.0f;        // length along x (tyre diameter), m
    float width = 0.0f;         // width along y, m

    int GetType() const { return flags & 0x0F; }
    bool IsWheel() const { return GetType() == 1 || GetType() == 2; }
    // 1: also mirrored across the x axis; 2: also across the y axis; 3: both.
    int GetMirrorMode() const { return (flags >> 4) & 0x03; }
};
static_assert(sizeof(SSODefWheel) == 20);

class CSODefGadgetDataWheel {
public:
    virtual ~CSODefGadgetDataWheel() = default;

    float x = 0.0f;  // position of the set along the vehicle axis, m
    float y = 0.0f;  // lateral position of the set, m
    std::vector<SSODefWheel> wheels;
    std::vector<CPoint2D> outline;  // points stored with the set (record version 2)

    // The next outer tyre point of the set on one side, in the set's frame: restart moves the
    // cursor to the first wheel. Wheels of other types are passed over. Left: a wheel with y > 0,
    // at y + width / 2. Right: y (negated for a wheel on the left mirrored across the x axis)
    // below 0, at y - width / 2. x is the wheel's x within 0.1 of 0, else a quarter of the tyre
    // length beyond it. False at the end.
    bool NextTyrePoint(bool restart, bool left, CPoint2D& point, std::size_t& cursor) const;
};

// Extent queries over one wheel set.
class CSODefGearGroup : public CSODefGadgetDataWheel {
public:
    // The box of the set's wheels of type 1 or 2, with their mirror images; the length counts
    // 0.3 of itself each way when narrow, else 0.5. False when the set has no such wheel (the corners
    // are then +largest and -largest).
    bool GetWheelExtent(bool narrow, CPoint2D& minCorner, CPoint2D& maxCorner) const;
};

// The wheel-set list with its iteration cursor (not stored).
class CSODefGearList {
public:
    std::vector<CSODefGearGroup> sets;

    // With restart, puts the cursor on set n (false when there is none); then copies the set at the
    // cursor and advances. False at the end. The cursor is the list's own read position, not part
    // of its value: one walk over a list runs at a time.
    bool GetWheelGroup(bool restart, CSODefGearGroup& out, std::size_t n = 0) const;

    // False, writing nothing, when there are more than 255 sets or a set has more than 255 wheels
    // (the stored counts are one byte).
    [[nodiscard]] bool Write(CSODefArchive& ar) const;
    [[nodiscard]] bool Read(CSODefArchive& ar);

private:
    mutable std::size_t m_cursor = 0;  // GetWheelGroup's read position
};

// For each set with wheels: sets found and widens the box [minCorner, maxCorner] by its extent.
void AccumulateWheelExtents(const std::vector<CSODefGearGroup>& sets, bool& found, CPoint2D& minCorner,
                            CPoint2D& maxCorner);

// Over the first set's wheels: the greatest set x + wheel x + half the wheel length; 0 without wheels.
double GetFrontWheelReach(const std::vector<CSODefGearGroup>& sets);

// An element of the wheel lists the trailer and the truck build.
struct SSODefWheelEntry {
    double x = 0.0;          // the set's x plus the group offset, m
    float y = 0.0f;          // the set's y, m
    double halfWidth = 0.0;  // half the greatest wheel length of the set, m
    int groupIndex = 0;      // axle group
    double setX = 0.0;       // the set's own x, m
    int wheelId = 0;
};
