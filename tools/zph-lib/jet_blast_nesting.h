// The jet-blast contours of one thrust setting nest: the blast is faster nearer the engines, so each
// faster contour lies inside every slower one. A source whose contours cross is refused, naming the
// type, the setting and the two contours.
#pragma once

#include <string>

#include "tools/zph-lib/source_model.h"

// "" when every faster contour of each thrust setting lies inside the slower ones (within
// kContourNestingTolerance), else a sentence naming the type, the contours and where one leaves the
// other, led by the field of the faster contour ("jet_blast[3]: ...").
std::string WhyJetBlastContoursCross(const SAirplaneSource& airplane);

inline constexpr double kContourNestingTolerance = 0.01;  // m
