// Where the numbered discs of a page drawing go: each disc hangs on a leader from the point it
// marks, in the direction the data gives and at the drawing's leader length, as long as it keeps
// clear of what is already there; otherwise it tries longer leaders and turned directions, the
// nearest to what the data asked for first, until it is free. The leader is always kept, so a
// disc that moved still points at its own mark.
//
// Clear means: the disc overlaps no other disc, no box kept clear (a text, a tyre), no outline kept
// free of discs (a shape the leaders start on), no point's dot and no other leader; its leader
// crosses no other disc and no box kept clear but the one it starts in. Discs are placed in the
// order they were asked for; when one finds no clear place, the placing starts again with it first,
// so that a crowd of points does not shut its last disc in. A disc may also ask to stand on its
// point itself (a vehicle's number) and moves off on a leader only when that place is taken. Units
// are the drawing's (metres, y up); directions are radians counter-clockwise from +x.
#pragma once

#include <array>
#include <vector>

#include "geometry/point2d.h"

class CMarkPlacer {
public:
    // Discs of the radius keep this much more than touching from everything.
    CMarkPlacer(double discRadius, double clearance) : m_radius(discRadius), m_clearance(clearance) {}

    // A box (its corners going round: a text's, a tyre's) that no disc may cover and no leader
    // cross.
    void KeepClear(const std::array<CPoint2D, 4>& corners);
    // A closed outline (a drawing's filled shape, its corners going round) that no disc may cover or
    // stand inside; leaders may cross it, as they run from a point on the shape to a disc beside it.
    void KeepDiscsOff(std::vector<CPoint2D> outline);
    // A point's dot that no disc may cover (every point marked on the page, before any is placed).
    void AddDot(const CPoint2D& centre, double radius);
    // Asks for a disc for the point, with the leader `length` long in `direction`.
    void Ask(const CPoint2D& point, double direction, double length);
    // Asks for a disc standing on the point itself (no leader); where that is not clear, it moves
    // off as Ask would place it, with a leader from the point.
    void AskOn(const CPoint2D& point, double direction, double length);
    // The centres of the asked discs, in the order asked: each the asked place when that is clear,
    // else the nearest clear choice; the asked place when nothing is clear.
    std::vector<CPoint2D> PlaceAll();

private:
    struct SSegment {
        CPoint2D from;
        CPoint2D to;
    };
    struct SAsked {
        CPoint2D point;
        double direction = 0.0;
        double length = 0.0;
        bool onPoint = false;  // the point itself is the first choice
    };

    bool IsClear(const CPoint2D& point, const CPoint2D& centre) const;
    // Places one disc after those placed so far; false when nothing was clear.
    bool Place(const SAsked& asked, CPoint2D& centre);

    double m_radius;
    double m_clearance;
    std::vector<std::array<CPoint2D, 4>> m_kept;      // boxes kept clear
    std::vector<std::vector<CPoint2D>> m_discsOff;    // outlines no disc may cover
    std::vector<std::pair<CPoint2D, double>> m_dots;  // centre, radius
    std::vector<SAsked> m_asked;
    std::vector<CPoint2D> m_discs;    // placed so far in the current try
    std::vector<SSegment> m_leaders;  // placed so far in the current try
};
