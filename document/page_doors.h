// Helpers of the doors page that tests reach directly.
#pragma once

#include <string>

struct SSODefLabelledItem;

// The fields of a door record the doors page reads.
struct SDoorRecord {
    unsigned number = 0;  // the door position shared by a left and a right door
    double x = 0.0;       // forward of the main-gear centre, m
    double y = 0.0;       // lateral, left > 0, m
    double sillMax = 0.0;
    double sillMin = 0.0;
    double width = 0.0;
    double height = 0.0;
};

SDoorRecord ReadDoorRecord(const SSODefLabelledItem& item);

// "L1", "R2", "UL2": the number modulo 10, the side ("R" also for a door on the centre line) and "U"
// for an upper-deck door (numbers above 10).
std::string GetDoorLabel(const SDoorRecord& door);
