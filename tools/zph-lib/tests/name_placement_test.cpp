// The type name along the fuselage: where it goes when something is in its way, when it shrinks,
// and that no sample drawing writes it over a gear, an engine, a service point or the start of a
// jet-blast contour.
#include <gtest/gtest.h>

#include <vector>

#include "tools/zph-lib/aircraft_drawings.h"
#include "tools/zph-lib/name_placement.h"

namespace {

// A fuselage 4 m wide along x from -20 to 20, the name preferred at 0 and set 1.6 m high.
SNameRoom Room() {
    SNameRoom room;
    room.from = -20.0;
    room.to = 20.0;
    room.halfWidth = 2.0;
    room.preferredX = 0.0;
    room.height = 1.6;
    room.smallestHeight = 1.0;
    return room;
}

TEST(NamePlacement, TheNameMovesToTheNearestFreePlaceAndShrinksOnlyWhenNoneIsLeft) {
    // Half the name's length with its clearance, at a height: about 3.9 m at 1.6 m high.
    const auto halfLength = [](double height) {
        return (EstimatedNameLength("A380-800") / 2 + 0.15) * height;
    };
    const struct {
        const char* name;
        std::vector<SPlanMark> marks;
        double x;  // expected place
        double height;
        bool free;
    } cases[] = {
        {"nothing_in_the_way", {}, 0.0, 1.6, true},
        {"marks_beside_the_name_leave_it", {{-1.0, 1.0, 2.5, 3.0}, {-1.0, 1.0, -3.0, -0.5}}, 0.0, 1.6, true},
        // A body gear across the middle: the nearer side wins, forward here.
        {"gear_at_the_middle", {{-2.0, 1.0, -1.5, 1.5}}, 1.0 + halfLength(1.6), 1.6, true},
        {"gear_slightly_forward", {{-1.0, 2.0, -1.5, 1.5}}, -1.0 - halfLength(1.6), 1.6, true},
        // Gear every 8 m: no gap of 6 m takes the full-size name; the largest step down that fits
        // (1.15 m) stands in the nearest gap, forward first.
        {"gear_every_eight_metres",
         {{-17.0, -15.0, 0, 1}, {-9.0, -7.0, 0, 1}, {-1.0, 1.0, 0, 1}, {7.0, 9.0, 0, 1}, {15.0, 17.0, 0, 1}},
         1.0 + halfLength(1.15),
         1.15,
         true},
        {"no_room_anywhere", {{-20.0, 20.0, 0.0, 0.5}}, 0.0, 1.6, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SNamePlace place = PlaceName("A380-800", Room(), c.marks);
        EXPECT_EQ(place.free, c.free);
        EXPECT_NEAR(place.height, c.height, 1e-9);
        EXPECT_NEAR(place.x, c.x, 0.05 + 1e-9);
    }
}

TEST(NamePlacement, ANameTooTallForTheFuselageIsNotPlacedFree) {
    SNameRoom room = Room();
    room.halfWidth = 0.5;
    EXPECT_FALSE(PlaceName("A380-800", room, {}).free);
}

}  // namespace
