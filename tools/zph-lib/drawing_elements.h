// Stored drawings made by the library tool: elements of primitives (kinds 1 line, 2 arc through
// three points, 3 circle, 4 elliptic arc, 5 text) addressed by (element id, view), put into a data
// object's drawing store with an extent that boxes their primitives. The element ids and views the
// program's drawings read, and what the tool draws into them: vehicles/library/drawing_numbers.h.
#pragma once

#include <string>
#include <vector>

#include "geometry/point2d.h"
#include "vehicles/library/drawing_numbers.h"
#include "vehicles/library/drawing_store.h"

// The element id of a jet-blast contour.
int JetBlastElementId(int thrust, int speedSubType);

struct SDrawingElement {
    int element = 0;
    int view = 0;
    std::vector<SSODefDrawingPrim> prims;
};

// Primitive makers; coordinates in the element's frame, angles in radians.
SSODefDrawingPrim LinePrim(const CPoint2D& from, const CPoint2D& to);
SSODefDrawingPrim ArcPrim(const CPoint2D& start, const CPoint2D& through, const CPoint2D& end);
SSODefDrawingPrim CirclePrim(const CPoint2D& centre, double radius);
SSODefDrawingPrim EllipticArcPrim(const CPoint2D& centre, double majorRadius, double minorRadius,
                                  double axisAngle, double startAngle, double endAngle);
// Width 0: centred on the position.
SSODefDrawingPrim TextPrim(const CPoint2D& position, double angle, double height, const std::string& text);

// Appends the lines of a polyline (closed when its last point equals its first).
void AddPolyline(std::vector<SSODefDrawingPrim>& prims, const std::vector<CPoint2D>& points);
// Appends the closed rectangle with the given corners.
void AddRectangle(std::vector<SSODefDrawingPrim>& prims, const CPoint2D& corner1, const CPoint2D& corner2);
// The same points with x negated (the other side of a front view).
std::vector<CPoint2D> MirroredInX(const std::vector<CPoint2D>& points);

// The box of the points a primitive reaches (texts: their position).
bool ExtendBox(const SSODefDrawingPrim& prim, CPoint2D& minimum, CPoint2D& maximum);

// Replaces the store's content by the elements, each with its key as reference, value 0, the
// identity matrix and an extent boxing its primitives from z = 0 to topZ. False with the error text
// when an element cannot be stored (an id or view beyond the stored sizes, too many primitives).
bool FillDrawingStore(CSODefDrawingStore& store, const std::vector<SDrawingElement>& elements, double topZ,
                      std::string& error);
