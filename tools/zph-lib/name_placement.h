// Where a drawing puts the type name along the fuselage: on a stretch of the full fuselage width,
// as near the middle of the length as it can lie without any mark of the drawing (gear, engines,
// service points, the start of the jet-blast contours) reaching into the box it is written in.
//
// Frame: the plan frame of the drawings (x forward, y to the left, metres). The name is written
// from its position along +x, centred on it, and stands above it (its box reaches from the
// position's y up by a line height), as the program writes a drawing text of width 0.
#pragma once

#include <string>
#include <vector>

// A box in the plan frame that the name must not reach into.
struct SPlanMark {
    double xMin = 0.0;
    double xMax = 0.0;
    double yMin = 0.0;
    double yMax = 0.0;
};

// The room a fuselage gives a name: the stretch along x where it is wide enough, the height the
// name is given first and the smallest it may be set in when nothing larger finds a free place.
struct SNameRoom {
    double from = 0.0;            // smallest x of the stretch
    double to = 0.0;              // largest x of the stretch
    double halfWidth = 0.0;       // of the fuselage along the stretch
    double preferredX = 0.0;      // where the name would stand with nothing in the way
    double height = 0.0;          // text height the name is set in when there is room
    double smallestHeight = 0.0;  // the name shrinks down to this before it gives up a free place
};

struct SNamePlace {
    double x = 0.0;
    double height = 0.0;
    bool free = false;  // false: no free place, the name stands at the preferred x in its height
};

// The length of the name in ems of the program's drawing font, estimated on the long side.
double EstimatedNameLength(const std::string& name);
// The place and height of the name: the largest height (in steps from `height` down to
// `smallestHeight`) for which a free place exists, and of those places the one nearest the
// preferred x.
SNamePlace PlaceName(const std::string& name, const SNameRoom& room, const std::vector<SPlanMark>& marks);
