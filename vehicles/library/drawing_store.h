// Stored drawings of a vehicle definition: elements keyed by (element id, kind), each a list of
// simple primitives (lines, three-point arcs, circles, elliptic arcs, texts) with an optional 3D
// extent and a placement matrix.
//
// Stored forms: the store is record 18943 (versions 1 to 4 read, 4 written), each element's
// primitives record 29607 version 1. Coordinates are single precision in the stream and widened to
// double by the accessors; angles are radians.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "geometry/box2d.h"
#include "geometry/matrix3d.h"
#include "geometry/point3d.h"

class CSODefArchive;

// One stored primitive. Numbers a kind does not use are 0.
struct SSODefDrawingPrim {
    enum EKind { kNone = 0, kLine = 1, kArc3Points = 2, kCircle = 3, kEllipticArc = 4, kText = 5 };

    int kind = kNone;
    std::array<float, 7> p{};  // p1 .. p7, meaning by kind (see the accessors)
    std::string text;          // kind 5 only
};

// The primitives of one element with the cursor that walks them.
class CSODefDrawingPrimList {
public:
    std::vector<SSODefDrawingPrim> prims;

    // False, writing nothing, beyond 65535 primitives (the stored count is 16 bits).
    [[nodiscard]] bool Write(CSODefArchive& ar) const;
    [[nodiscard]] bool Read(CSODefArchive& ar);

    // Moves the cursor to the first primitive (restart) or the next one; returns its kind, or 0 past
    // the last. Walkers stop at 0, so a stored kind-0 primitive also ends a walk. The cursor is the
    // list's read position, not part of its value: one walk over a list runs at a time.
    int Next(bool restart) const;

    // Numbers of the primitive under the cursor; 0 when its kind does not have them.
    double GetStartX() const;
    double GetStartY() const;
    double GetEndX() const;
    double GetEndY() const;
    double GetMidX() const;
    double GetMidY() const;
    double GetCentreX() const;
    double GetCentreY() const;
    double GetRadius() const;
    double GetMajorRadius() const;
    double GetMinorRadius() const;
    double GetAxisAngle() const;
    double GetStartAngle() const;
    double GetEndAngle() const;
    double GetTextX() const;
    double GetTextY() const;
    double GetTextAngle() const;
    double GetTextHeight() const;
    double GetTextWidth() const;
    // 0, 1, 2: plain text of width code -1, -2, 0; 3: a text box (any other width), or not a text.
    int GetTextAlignment() const;
    const std::string& GetText() const;

private:
    // p[index] of the current primitive when its kind is `kind`, else 0.
    double Number(int kind, std::size_t index) const;
    // The same for a number that two kinds hold at their own places. Chosen, not summed, so that a
    // stored -0 stays -0.
    double Number(int kind, std::size_t index, int otherKind, std::size_t otherIndex) const;

    mutable std::size_t m_cursor = 0;  // index of the current primitive; size() when past the end
};

// One stored drawing element.
struct SSODefDrawingElem {
    std::uint16_t refId = 0;                     // reference: element id as stored
    std::uint16_t refKind = 0;                   // reference: kind as stored
    std::optional<std::array<float, 6>> extent;  // x1, y1, z1, x2, y2, z2, m
    std::uint32_t value = 0;                     // kept and written back; 0 below record version 3
    CMatrix3D matrix;                            // identity below record version 4
    CSODefDrawingPrimList primitives;

    void SetExtent(const CPoint3D& corner1, const CPoint3D& corner2);
    // (x1, y1) and (x2, y2) of the extent; false, box untouched, without an extent.
    bool GetExtent2D(SBox2D& box) const;
};

class CSODefDrawingStore {
public:
    using Key = std::pair<int, int>;  // (element id, kind)

    // The element with exactly that key, or a shared empty element.
    const SSODefDrawingElem& Find(int elementId, int kind) const;
    SSODefDrawingElem* FindMutable(int elementId, int kind);
    // Whether an element with that id exists, of the given kind or, with kind -1, of any kind.
    bool Contains(int elementId, int kind) const;
    // Gets or inserts the element (id, 201), the kind that elements made in code carry.
    SSODefDrawingElem& AddElement(int elementId);
    SSODefDrawingElem& AddElement(int elementId, const CPoint3D& corner1, const CPoint3D& corner2);

    // False, writing nothing, beyond 65535 elements or primitives per element.
    [[nodiscard]] bool Write(CSODefArchive& ar) const;
    [[nodiscard]] bool Read(CSODefArchive& ar);
    // Reads past a stored store, keeping none of its elements.
    [[nodiscard]] static bool PassOver(CSODefArchive& ar);

    const std::map<Key, SSODefDrawingElem>& Elements() const { return m_elements; }
    void Clear() { m_elements.clear(); }

    static constexpr int kCodeElementKind = 201;

private:
    // Into `elements`, or into nothing when it is null.
    static bool ReadElements(CSODefArchive& ar, std::map<Key, SSODefDrawingElem>* elements);

    std::map<Key, SSODefDrawingElem> m_elements;
};
