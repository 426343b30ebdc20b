// SCadGeometry: the geometry part of a CAD entity (its kind, carried codes and the kind's shape).
//
// Conventions: lengths in the drawing's unit (metres), angles in radians, counter-clockwise from +x.
// The shapes of the kinds share storage: only the member that matches `kind` is meaningful. A new
// SCadGeometry is all zeros apart from kind (eNone) and group id (-1); the Add operations of
// CBlockDescriptor fill the one member of their kind. Characters (a text's, an insert's name) are
// held by pointer, so the shapes stay small and an entity copies cheaply.
#pragma once

#include <cstddef>
#include <cstdint>

// Kind of a CAD entity (stored as a signed 32-bit value).
enum ECadKind : std::int32_t {
    eNone = -1,     // default-constructed entity, no geometry
    eLine = 0,      // SCadLine
    eArc = 1,       // SCadArc
    eEllipse = 2,   // SCadEllipse
    eCircle = 3,    // SCadCircle
    eText = 4,      // SCadText
    eInsert = 5,    // SCadInsert
    ePolyLine = 6,  // the entity's CCadPolyLine
    eArea = 7,      // the entity's CCadArea
};

struct SCadLine {
    double fromX;  // start of the line
    double fromY;
    double toX;  // end of the line
    double toY;
};

// A circular arc through three points; the through point is any point of the arc between its ends.
// Start and end closer than 0.001 in x and in y make a full circle.
struct SCadArc {
    double startX;
    double startY;
    double throughX;
    double throughY;
    double endX;
    double endY;
};

// Elliptic arc. Start and end angle are polar angles measured from the major axis: the point at
// angle t lies at r(t) = a b / sqrt(a^2 sin^2 t + b^2 cos^2 t) from the centre, that is at
// centre + R(axisAngle) (r(t) cos t, r(t) sin t), with a the major and b the minor radius.
struct SCadEllipse {
    double centreX;
    double centreY;
    double majorRadius;  // a
    double minorRadius;  // b
    double axisAngle;    // direction of the major axis
    double startAngle;   // polar angle of the first end, from the major axis
    double endAngle;     // polar angle of the second end, from the major axis
};

struct SCadCircle {
    double centreX;
    double centreY;
    double radius;
};

// Width codes of a text.
inline constexpr double kCadTextCentred = 0.0;        // centred on the position
inline constexpr double kCadTextLeftAligned = -1.0;   // starts at the position
inline constexpr double kCadTextRightAligned = -2.0;  // ends at the position

// Text box. A positive width is the width of a box centred on the position, else a width code
// (above). A positive height is in drawing units; 0 or below, negated, is a font size in points.
// Line breaks are the two characters backslash and n.
struct SCadText {
    double x;  // position
    double y;
    double width;     // width or width code
    double height;    // height or negated font size
    double rotation;  // of the text's base line
    // The characters, NUL-terminated; null reads as an empty text. Inside a CCadEntity it designates
    // the entity's own copy (CCadEntity::GetText), so a geometry copied out of an entity is valid
    // only while that entity is unchanged.
    const char* chars;
};

// Room for an insert's name with its terminating NUL: names are cut to at most one byte less.
inline constexpr std::size_t kCadInsertNameSize = 256;

// Insert of another drawing.
struct SCadInsert {
    // Name of the inserted drawing, NUL-terminated; null reads as an empty name. Inside a CCadEntity
    // it designates the entity's own copy, as the characters of a text do.
    const char* name;
    double matrix[16];  // placement, row-major, the element order of CMatrix3D
};

struct SCadGeometry {
    ECadKind kind = eNone;
    std::int16_t code = 0;      // display code carried for the drawings' consumers
    double size = 0.0;          // label size carried for the drawings' consumers (-1 = automatic)
    double elevation = 0.0;     // z of the entity, written by CBlockDescriptor::Transform
    std::int32_t groupId = -1;  // -1 = none; the painter orders its passes by it
    union {
        SCadInsert insert{};  // the largest member first, so a new geometry is all zeros
        SCadLine line;
        SCadArc arc;
        SCadEllipse ellipse;
        SCadCircle circle;
        SCadText text;
    };
};
